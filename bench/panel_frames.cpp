// One frame of the screens around play at 1024 x 768 on the demo data, the
// program brought up as it starts: the title over its circling backdrop
// (the city view's process + render_ordered + render with the title drawn,
// its logo at rest), against the bare city view frame of the same city and
// camera; and the city view frame with the bottom bar drawn, given the input
// step and updated, against the same bare frame; a frame inside The Copper
// Pot with the interior build strip on its fullest page and its preview
// turning, against the same interior frame without panels, and the tab
// click that rebuilds the categories, the tiles and the preview.
#include <cstdio>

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
#include "play/panels/bars/inter_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/progress_in.h"
#include "scene/view3d.h"
#include "support/title_start.h"
#include "view/city_view.h"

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

// Inside The Copper Pot's kitchen: the strip on the kitchen's page (the
// demo's fullest) with its preview turning, or no panel at all.
bool enter_kitchen() {
  const i32 pot = city_view.goto_firm_by_name("The Copper Pot", 1);
  if (!pot) return false;
  city_view.enter_firm_floor(pot, 1);
  city_view.record_viewed_firm();
  return city_view.get_viewed_firm() != nullptr;
}

void interior_frames(benchmark::State& state, bool strip) {
  main_menu.Panel2D::hide();
  if (!enter_kitchen()) {
    state.SkipWithError("no Copper Pot");
    return;
  }
  if (strip) {
    bot_menu_bar.show();
    interior_panel.open(1);
    interior_panel.show_panel();
  } else {
    bot_menu_bar.hide();
    interior_panel.hide();
  }
  auto frame = [] {
    advance();
    bot_menu_bar.update();
    interior_panel.update();
    city_view.record_viewed_firm();
    city_view.process();
    city_view.detect();
    city_view.render_ordered();
    city_view.render();
  };
  // The storey's models and textures load in the first frames.
  for (int i = 0; i < 10; ++i) frame();
  for (auto _ : state) frame();
  interior_panel.hide();
  bot_menu_bar.hide();
}

// A page tab's click: the categories, the tiles and the preview rebuilt.
void tab_rebuilds(benchmark::State& state) {
  main_menu.Panel2D::hide();
  if (!enter_kitchen()) {
    state.SkipWithError("no Copper Pot");
    return;
  }
  interior_panel.open(1);
  interior_panel.show_panel();
  for (auto _ : state) {
    interior_panel.build_category_tabs(false);
    interior_panel.build_item_list();
    interior_panel.build_preview();
  }
  benchmark::DoNotOptimize(interior_panel.tile_count());
  interior_panel.hide();
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext(
      "measures",
      "a frame of the title over its backdrop city (the city view's process, "
      "render_ordered and render with the title drawn and its camera step) against the "
      "bare city view frame of the same city and camera, at 1024 x 768; the same frame "
      "with the bottom bar drawn, given the input step and updated; a frame inside The Copper Pot "
      "with the interior build strip on the kitchen's page and its preview turning against "
      "the same frame without panels, and a tab click's rebuild (aim under 2 ms)");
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
  benchmark::RegisterBenchmark("interior_strip/frame", interior_frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("interior_strip/bare_frame", interior_frames, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("interior_strip/tab_click", tab_rebuilds)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("title frame / bare city view frame (CPU ms; aim at most 1.5)", "title/frame",
                       "title/bare_city_view_frame", 2, true);
  reporter.print_ratio("bottom bar frame / bare city view frame with input (CPU ms; aim at most 1.1)",
                       "bottom_bar/frame", "bottom_bar/bare_frame", 2, true);
  reporter.print_ratio("interior strip frame / bare interior frame (CPU ms; aim at most 1.3)", "interior_strip/frame",
                       "interior_strip/bare_frame", 2, true);
  benchmark::Shutdown();
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  return 0;
}
