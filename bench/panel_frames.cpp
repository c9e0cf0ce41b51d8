// One frame of the screens around play at 1024 x 768 on the demo data, the
// program brought up as it starts: the title over its circling backdrop
// (the city view's process + render_ordered + render with the title drawn,
// its logo at rest), against the bare city view frame of the same city and
// camera; and the city view frame with the bottom bar drawn, given the input
// step and updated, against the same bare frame; and that frame with the
// building-site panel open over 30 site rows.
#include <cstdio>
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
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/progress_in.h"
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
void bar_frames(benchmark::State& state, bool bar, bool site_panel) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  if (bar)
    bot_menu_bar.show();
  else
    bot_menu_bar.hide();
  BuilBdIn& sites = building_resturant_building_detail_panel;
  std::vector<u16> plots;
  if (site_panel) {
    // Site rows enough to fill the list and scroll: 30 with the city's own.
    City* city = city_view.get_city();
    const i32 own = city ? city->empty_space_count() + sites.count_offered_buildings() : 30;
    for (i32 i = own; i < 30; ++i)
      plots.push_back(
          u16(occupier_array.add_empty_space(u16(city_view.city), Vector3{float(300 + 64 * i), 300, 0}, 0, 2, 2, 50)));
    sites.clear_selection();
    sites.open();
  }
  for (auto _ : state) {
    advance();
    Camera3D c;
    city_view.view3d->get_camera(&c);
    MainMenu::turn_camera(c, MainMenu::title_map("Harbourton"), sys.elapsed_ms, sys.speed);
    city_view.view3d->set_camera(&c);
    bot_menu_bar.update();
    sites.update();
    city_view.process();
    city_view.detect();
    city_view.render_ordered();
    city_view.render();
  }
  bot_menu_bar.hide();
  sites.close();
  for (u16 p : plots)
    if (p) occupier_array.del(p);
  city_view.view3d->set_camera(&backdrop);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "a frame of the title over its backdrop city (the city view's process, "
                              "render_ordered and render with the title drawn and its camera step) against the "
                              "bare city view frame of the same city and camera, at 1024 x 768; the same frame "
                              "with the bottom bar drawn, given the input step and updated, and with the building-site "
                              "panel open over 30 site rows");
  if (!bring_up()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
  city_view.view3d->get_camera(&backdrop);
  sys.speed = 1;
  benchmark::RegisterBenchmark("title/frame", frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("title/bare_city_view_frame", frames, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bottom_bar/frame", bar_frames, true, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bottom_bar/bare_frame", bar_frames, false, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("building_site/frame", bar_frames, true, true)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("title frame / bare city view frame (CPU ms; aim at most 1.5)", "title/frame",
                       "title/bare_city_view_frame", 2, true);
  reporter.print_ratio("bottom bar frame / bare city view frame with input (CPU ms; aim at most 1.1)",
                       "bottom_bar/frame", "bottom_bar/bare_frame", 2, true);
  reporter.print_ratio("building-site panel over 30 rows / bare city view frame with input (CPU ms; aim at most 1.3)",
                       "building_site/frame", "bottom_bar/bare_frame", 2, true);
  benchmark::Shutdown();
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  return 0;
}
