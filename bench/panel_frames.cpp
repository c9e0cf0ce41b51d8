// One frame of the screens around play at 1024 x 768 on the demo data, the
// program brought up as it starts, each against the bare city view frame of
// the same city and camera (the city view's process, render_ordered and
// render):
// - the title over its circling backdrop, its logo at rest;
// - the bottom bar drawn, given the input step and updated;
// - the credits with three stages held (three model views);
// - the report window open on its reports page, its restaurant list shown
//   over 50 of the player's restaurants in 5 cities.
// program brought up as it starts: the title over its circling backdrop
// (the city view's process + render_ordered + render with the title drawn,
// its logo at rest), against the bare city view frame of the same city and
// camera; and the city view frame with the bottom bar drawn, given the input
// step and updated, against the same bare frame; the same with the mini map
// open over Harbourton; and the mini map's picture made of Harbourton and of
// a 256 x 256 grid of 2,000 occupiers (made on request only, in ms).
#include <cstdio>
#include <string>
#include <vector>

#include "app/seams/game_seam.h"
#include "app/sys.h"
#include "bench_main.h"
#include "core/camera3d.h"
#include "core/display_option.h"
#include "core/game_config.h"
#include "game/game.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/credits.h"
#include "play/panels/bars/city_map_image.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/reports/repo_in.h"
#include "game/tables/city_res.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "scene/view3d.h"
#include "support/title_start.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"

namespace {

constexpr u32 kFrameMs = 16;

Camera3D backdrop;

bool bring_up() { return kvtest::start_at_title() && city_view.view3d != nullptr; }

void advance() {
  sys.last_ms += kFrameMs;
  sys.elapsed_ms = kFrameMs;
  sys.game_ms += kFrameMs;
  ++sys.draw_count;
}

// Both start from the same camera and circle alike: the title's own step
// turns it, the bare frame turns it the same way.
void frames(benchmark::State& state, bool title) {
  city_view.view3d->set_camera(&backdrop);
  bot_menu_bar.hide();
  if (title) {
    main_menu.load_bitmaps();
    main_menu.show();
    main_menu.drop.phase = 0;
    main_menu.drop.offset = main_menu.logo_rest;
  } else {
    main_menu.Panel2D::hide();
  }
  for (auto _ : state) {
    advance();
    if (title) {
      main_menu.update();
    } else {
      Camera3D c;
      city_view.view3d->get_camera(&c);
      MainMenu::turn_camera(c, MainMenu::title_map("Harbourton"), sys.elapsed_ms, sys.speed);
      city_view.view3d->set_camera(&c);
    }
    city_view.process();
    city_view.render_ordered();
    city_view.render();
  }
  city_view.view3d->set_camera(&backdrop);
}

// The bare frame's city and camera with its input step, the bottom bar
// shown (drawn by the city view's render, offered the input and updated) or
// hidden.
void bar_frames(benchmark::State& state, bool bar) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  if (bar)
    bot_menu_bar.show();
  else
    bot_menu_bar.hide();
  for (auto _ : state) {
    advance();
    Camera3D c;
    city_view.view3d->get_camera(&c);
    MainMenu::turn_camera(c, MainMenu::title_map("Harbourton"), sys.elapsed_ms, sys.speed);
    city_view.view3d->set_camera(&c);
    bot_menu_bar.update();
    city_view.process();
    city_view.detect();
    city_view.render_ordered();
    city_view.render();
  }
  bot_menu_bar.hide();
  city_view.view3d->set_camera(&backdrop);
}

// Three stages held at once, each with its model view.
void credits_frames(benchmark::State& state) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  const std::vector<StageInfo> kept = credits_screen.stages;
  credits_screen.stages.clear();
  const char* models[] = {"UNIQ_QUILLET", "UNIQ_ROSSA", "UNIQ_CHEF_A"};
  for (int i = 0; i < 3; ++i) {
    StageInfo s;
    s.number = i16(i + 1);
    s.top_image = "Frame";
    s.bot_image = "Back" + std::to_string(i + 1);
    s.caption1 = "Stage " + std::to_string(i + 1);
    s.offset = i16((i - 1) * 300);
    s.model_name = models[i];
    s.camera_z = 20;
    credits_screen.stages.push_back(s);
  }
  credits_screen.open();
  for (auto& p : credits_screen.players) {
    p->state = StagePlayer::kHolding;
    credits_screen.layout(*p, p->state_start, 1024, 768);
  }
  for (auto _ : state) {
    advance();
    city_view.process();
    city_view.render_ordered();
    city_view.render();
  }
  credits_screen.close();
  credits_screen.stages = kept;
  main_menu.Panel2D::hide();
  city_view.view3d->set_camera(&backdrop);
}

// The player's restaurants made up to 50 over 5 cities (Millbrook's map
// loaded four more times), each like The Copper Pot.
bool fill_company() {
  Group* g = group_array[1];
  Firm* pot = g ? g->get_firm(1) : nullptr;
  if (!pot) return false;
  const i16 millbrook = city_res.search("Millbrook");
  while (city_array.size() < 5)
    if (!millbrook || !city_array.create_city(millbrook)) return false;
  for (i32 i = 0; g->firm_count() < 50; ++i) {
    const i32 city = 1 + i % 5;
    const Vector3 pos{float((10 + 3 * (i / 5)) * 256 + 128), float(44 * 256 + 128), 0};
    if (!occupier_array.add_firm(u16(city), pos, 0, pot->building_type, 1, 1, 1, 1, 0, pot->firm_kind, "Harbour Branch",
                                 0, 0, 0))
      return false;
  }
  return true;
}

// The bare frame's city and camera with its input step and updates, the
// report window open with its list or hidden.
void report_frames(benchmark::State& state, bool window) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  if (window) {
    report_panel.page = RepoIn::reports;
    report_panel.build_firm_list();
    report_panel.open();
    report_panel.list_open = 1;
// The bare frame with the mini map open over the city or closed: drawn by
// the city view's render, offered the input and updated.
void map_frames(benchmark::State& state, bool map) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  if (map) {
    mini_map.open_city_map();
    mini_map.show();
  }
  for (auto _ : state) {
    advance();
    Camera3D c;
    city_view.view3d->get_camera(&c);
    MainMenu::turn_camera(c, MainMenu::title_map("Harbourton"), sys.elapsed_ms, sys.speed);
    city_view.view3d->set_camera(&c);
    report_panel.tick();
    mini_map.update();
    city_view.process();
    city_view.detect();
    city_view.render_ordered();
    city_view.render();
  }
  report_panel.close();
  city_view.view3d->set_camera(&backdrop);
}

  if (mini_map.is_open()) mini_map.hide();
  city_view.view3d->set_camera(&backdrop);
}

// The picture of the shown city made again, as a refresh does.
void map_image_of_city(benchmark::State& state) {
  mini_map.open_city_map();
  mini_map.set_colour_mode(city_map::kByLandValue);
  for (auto _ : state) mini_map.refresh();
  mini_map.set_colour_mode(city_map::kByOwner);
}

// A 256 x 256 grid of 2,000 blocks of 4 x 4 cells, each naming one of the
// shown city's occupiers in turn, over roads: the pure step by land value.
void map_image_of_grid(benchmark::State& state) {
  City* shown = city_view.get_city();
  std::vector<u16> occupiers(shown->buildings.begin(), shown->buildings.end());
  occupiers.insert(occupiers.end(), shown->firms.begin(), shown->firms.end());
  u16 road = 0;
  for (i32 i = 0; i < shown->size_x * shown->size_y && !road; ++i)
    road = *shown->road_cell(i % shown->size_x, i / shown->size_x);
  City grid;
  grid.init(256, 256, shown->city_res_id);
  for (i32 b = 0; b < 2000 && !occupiers.empty(); ++b)
    for (i32 k = 0; k < 16; ++k) {
      const i32 x = (b % 64) * 4 + k % 4, y = (b / 64) * 4 + k / 4;
      *grid.occupier_cell(x, y) = occupiers[size_t(b) % occupiers.size()];
    }
  for (i32 y = 0; y < 256; ++y)
    for (i32 x = 0; x < 256; ++x) *grid.road_cell(x, y) = road;
  std::vector<u32> pixels;
  for (auto _ : state) {
    city_map::pixels(grid, {city_map::kByLandValue, city_map::kAll, false}, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "frames of the screens around play (the title, the bottom bar, the credits, the "
                              "report window) against the bare city view frame of the same city and camera, at "
                              "1024 x 768");
  if (!bring_up()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
                              "a frame of the title over its backdrop city (the city view's process, "
                              "render_ordered and render with the title drawn and its camera step) against the "
                              "bare city view frame of the same city and camera, at 1024 x 768; the same frame "
                              "with the bottom bar drawn, given the input step and updated; the same with the mini map "
                              "open; the mini map's picture of Harbourton and of a 256 x 256 grid (ms)");
  if (!bring_up()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
  city_view.view3d->get_camera(&backdrop);
  sys.speed = 1;
  benchmark::RegisterBenchmark("title/frame", frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("title/bare_city_view_frame", frames, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bottom_bar/frame", bar_frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bottom_bar/bare_frame", bar_frames, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("credits/three_held_stages", credits_frames)->Unit(benchmark::kMillisecond);
  const bool filled = fill_company();
  if (filled) {
    benchmark::RegisterBenchmark("report_window/frame", report_frames, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("report_window/bare_frame", report_frames, false)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("mini_map/frame", map_frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mini_map/bare_frame", map_frames, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mini_map/picture_harbourton", map_image_of_city)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mini_map/picture_256x256_2000", map_image_of_grid)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("title frame / bare city view frame (CPU ms; aim at most 1.5)", "title/frame",
                       "title/bare_city_view_frame", 2, true);
  reporter.print_ratio("bottom bar frame / bare city view frame with input (CPU ms; aim at most 1.1)",
                       "bottom_bar/frame", "bottom_bar/bare_frame", 2, true);
  reporter.print_ratio("credits with three held stages / bare city view frame (CPU ms; aim at most 1.5)",
                       "credits/three_held_stages", "title/bare_city_view_frame", 2, true);
  if (filled)
    reporter.print_ratio(
        "report window with its list over 50 restaurants / bare city view frame (CPU ms; aim at most 2)",
        "report_window/frame", "report_window/bare_frame", 2, true);
  reporter.print_ratio("mini map frame / bare city view frame with input (CPU ms; aim at most 1.1)", "mini_map/frame",
                       "mini_map/bare_frame", 2, true);
  benchmark::Shutdown();
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  return 0;
}
