// One frame of the screens around play at 1024 x 768 on the demo data, the
// program brought up as it starts: the title over its circling backdrop
// (the city view's process + render_ordered + render with the title drawn,
// its logo at rest), against the bare city view frame of the same city and
// camera.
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

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "a frame of the title over its backdrop city (the city view's process, "
                              "render_ordered and render with the title drawn and its camera step) against the "
                              "bare city view frame of the same city and camera, at 1024 x 768");
  if (!bring_up()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
  city_view.view3d->get_camera(&backdrop);
  sys.speed = 1;
  benchmark::RegisterBenchmark("title/frame", frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("title/bare_city_view_frame", frames, false)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("title frame / bare city view frame (CPU ms; aim at most 1.5)", "title/frame",
                       "title/bare_city_view_frame", 2, true);
  benchmark::Shutdown();
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  return 0;
}
