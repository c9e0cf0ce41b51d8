// One frame of the city view on the demo city (Harbourton with four cars
// standing on each road piece, after a warm-up) at 1024 x 768: the world's step, the ordered pre-render
// and the drawing (`CityView::process` + `render_ordered` + `render`)
// against a plain `View3D::render_frame` of the same scene with the same
// actors already made and placed (the view's own cost on top of drawing),
// and the pre-render alone with its cars and pedestrians updated through
// the stride against updating every one every frame.
#include <cstdio>

#include "app/sys.h"
#include "app/vga_buf.h"
#include "bench_main.h"
#include "core/game_set.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "gfx/model_dir.h"
#include "gfx/sys3d.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "gfx/video_config.h"
#include "scene/gfx_scene_link.h"
#include "scene/view3d.h"
#include "support/demo_city_tables.h"
#include "support/data_tables.h"
#include "support/demo_city_view.h"
#include "support/demo_restaurant_data.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_file_array.h"
#include "world/city/decor.h"
#include "world/city/map_item.h"
#include "world/city/occupier_array.h"
#include "world/traffic/street_light.h"
#include "world/city/map_item_res.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/group.h"
#include "mesh/actor.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/walker.h"
#include "world/traffic/road_res_2.h"

namespace {

constexpr u32 kFrameMs = 16;
constexpr int kCarsPerPiece = 4;
i32 city_record = 0;

bool start_screen() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  install_gfx_scene_seam(gfx_scene_link);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 1024;
  video_config.height = 768;
  if (sys3d.init() != 1) return false;
  back_buffer.attach(sys3d.back_buffer);
  depth_buffer.attach(sys3d.depth_surface);
  set_screen_mode(kDefaultScreenMode);
  texture_manager.parking = 0;
  return true;
}

// Harbourton as a new game opens it, shown by the city view.
bool open_demo_city() {
  city_record = kvbench::open_demo_city_view(false);
  if (city_record <= 0) return false;
  Camera3D c = *city_view.default_camera;
  world_view3d.set_camera(&c);
  return true;
}

void close_demo_city() { kvbench::close_demo_city_view(false); }

void advance_frame() {
  sys.last_ms += kFrameMs;
  sys.elapsed_ms = kFrameMs;
  sys.game_ms += kFrameMs;
  ++sys.draw_count;
}

// The whole frame as the shell runs it in the city view.
void view_frame(benchmark::State& state) {
  for (auto _ : state) {
    advance_frame();
    city_view.process();
    city_view.render_ordered();
    city_view.render();
  }
}

// The same scene and actors drawn by the 3D view alone.
void plain_frame(benchmark::State& state) {
  for (auto _ : state) {
    advance_frame();
    world_view3d.render_frame(1);
  }
}

// The input step of a frame with the pointer at rest: the camera step,
// every consumer of the input order offered the frame, the hotkeys and the
// tool; against the camera manager's step alone.
void input_step(benchmark::State& state) {
  for (auto _ : state) {
    advance_frame();
    city_view.detect();
  }
}

void input_camera_only(benchmark::State& state) {
  for (auto _ : state) {
    advance_frame();
    if (city_view.cam_man->process()) world_view3d.set_camera(&city_view.cam_man->current);
  }
}

void pre_render_stride(benchmark::State& state) {
  for (auto _ : state) {
    advance_frame();
    city_view.pre_render();
  }
}

// Every car and pedestrian updated in every frame, as visible ones are.
void pre_render_every(benchmark::State& state) {
  City& c = *city_array[city_record];
  for (auto _ : state) {
    advance_frame();
    // Visible objects are updated every frame: mark them all so.
    for (u32 n : c.cars)
      if (Car* car = car_array[i32(n)]; car && car->actor)
        if (Actor* a = view_actor_list[i32(car->actor)]) a->visible = 1;
    for (u32 n : c.walkers)
      if (Walker* w = walker_array[i32(n)]; w && w->f.actor)
        if (Actor* a = view_actor_list[i32(w->f.actor)]) a->visible = 1;
    city_view.pre_render();
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "a city view frame (process + render_ordered + render) of the demo city at 1024 x 768 "
                              "against a plain View3D::render_frame of the same scene, and the pre-render with the "
                              "stride against updating every car and pedestrian every frame, and the input step "
                              "against the camera manager's step alone");
  if (!start_screen() || !open_demo_city()) {
    std::printf("no device or no demo city: nothing measured\n");
    return 0;
  }
  // Cars stand on the road pieces, a few to a piece (their driving is the
  // shell's traffic step, not the view's); then a warm-up of frames makes
  // and places every actor.
  City& c = *city_array[city_record];
  for (u32 n = 1; c.road_system && n <= c.road_system->count(); ++n) {
    RoadPiece* piece = c.road_system->get_piece(i32(n));
    for (int k = 0; k < kCarsPerPiece; ++k) car_array.create_car(piece->x + 30.0f * k, piece->y, piece->z, 1, piece);
  }
  std::printf("demo city: %zu cars, %zu pedestrians\n", c.cars.size(), c.walkers.size());
  sys.speed = 1;
  for (int i = 0; i < (kvbench::smoke() ? 2 : 60); ++i) {
    advance_frame();
    city_view.process();
    city_view.render();
  }
  benchmark::RegisterBenchmark("city_view/frame", view_frame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("city_view/plain_render_frame", plain_frame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("city_view/input_step", input_step)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_view/input_camera_only", input_camera_only)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_view/pre_render_stride", pre_render_stride)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_view/pre_render_every", pre_render_every)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frame_ms = reporter.cpu_times["city_view/frame"];
  if (frame_ms > 0) std::printf("\ndemo city: %.1f frames a second (aim: at least 30)\n", 1000.0 / frame_ms);
  reporter.print_ratio("view frame / plain render_frame (ms)", "city_view/frame", "city_view/plain_render_frame", 2);
  reporter.print_ratio("pre-render, every one / stride (us)", "city_view/pre_render_every",
                       "city_view/pre_render_stride", 2);
  reporter.print_ratio("input step / camera step alone (us)", "city_view/input_step", "city_view/input_camera_only", 2);
  close_demo_city();
  benchmark::Shutdown();
  return 0;
}
