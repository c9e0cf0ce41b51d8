// One frame of the screens around play at 1024 x 768 on the demo data, the
// program brought up as it starts: the title over its circling backdrop
// (the city view's process + render_ordered + render with the title drawn,
// its logo at rest), against the bare city view frame of the same city and
// camera; and the city view frame with the bottom bar drawn, given the input
// step and updated, against the same bare frame; and the city view frame
// with the load page over it (50 saves listed, the newest selected with its
// picture), against the same bare frame.
#include <cstdio>
#include <filesystem>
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
#include "lib/image_writers.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "core/save_folder.h"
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

// Fifty listed saves, the newest with a 128 x 128 picture in the save
// folder; the list is the panel's, not the files'.
std::string fill_save_list() {
  std::string dir = std::string(save_folder) + "SAVE/";
  for (char& c : dir)
    if (c == '\\') c = '/';
  std::filesystem::create_directories(dir);
  std::vector<u8> pixels(128 * 128 * 4, 255);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 40, pixels[i + 1] = 90, pixels[i + 2] = 160;
  const std::vector<u8> bmp = kvtools::encode_bmp(128, 128, pixels.data());
  const std::string picture = dir + "KV0000.BMP";
  if (FILE* f = std::fopen(picture.c_str(), "wb")) {
    std::fwrite(bmp.data(), 1, bmp.size(), f);
    std::fclose(f);
  }
  for (int i = 0; i < 50; ++i) {
    GameFile* f = game_file_array[game_file_array.add()];
    char name[32];
    std::snprintf(name, sizeof name, "SAVE\\KV%04d.SAV", i);
    f->set_name(name);
    std::snprintf(f->description, sizeof f->description, "Harbour evening, save number %d", i);
    std::snprintf(f->company_name, sizeof f->company_name, "Your restaurants");
    f->day = 2452276 + u32(i);
    f->minute = 600.0f + float(i);
  }
  return picture;
}

// The bare frame's city and camera with its input step and the panel's
// frame step, the load page open over it or closed.
void load_page_frames(benchmark::State& state, bool open) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  if (open) {
    game_option_menu.select_page(GameOptionMenu::load_page);
    game_option_menu.open();
    game_option_menu.build_list(1);
  }
  for (auto _ : state) {
    advance();
    Camera3D c;
    city_view.view3d->get_camera(&c);
    MainMenu::turn_camera(c, MainMenu::title_map("Harbourton"), sys.elapsed_ms, sys.speed);
    city_view.view3d->set_camera(&c);
    game_option_menu.update();
    city_view.process();
    city_view.detect();
    city_view.render_ordered();
    city_view.render();
  }
  if (game_option_menu.is_open()) game_option_menu.close();
  city_view.view3d->set_camera(&backdrop);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "a frame of the title over its backdrop city (the city view's process, "
                              "render_ordered and render with the title drawn and its camera step) against the "
                              "bare city view frame of the same city and camera, at 1024 x 768; the same frame "
                              "with the bottom bar drawn, given the input step and updated; the same frame with "
                              "the load page open over it (50 saves, the newest selected with its picture)");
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
  benchmark::RegisterBenchmark("load_page/frame", load_page_frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load_page/bare_frame", load_page_frames, false)->Unit(benchmark::kMillisecond);
  const std::string picture = fill_save_list();
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("title frame / bare city view frame (CPU ms; aim at most 1.5)", "title/frame",
                       "title/bare_city_view_frame", 2, true);
  reporter.print_ratio("bottom bar frame / bare city view frame with input (CPU ms; aim at most 1.1)",
                       "bottom_bar/frame", "bottom_bar/bare_frame", 2, true);
  reporter.print_ratio("load page with 50 saves and a picture / bare city view frame (CPU ms; aim at most 1.5)",
                       "load_page/frame", "load_page/bare_frame", 2, true);
  benchmark::Shutdown();
  game_file_array.clear();
  std::filesystem::remove(picture);
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  return 0;
}
