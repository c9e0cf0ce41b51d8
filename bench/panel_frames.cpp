// One frame of the screens around play at 1024 x 768 on the demo data, the
// program brought up as it starts: the title over its circling backdrop
// (the city view's process + render_ordered + render with the title drawn,
// its logo at rest), against the bare city view frame of the same city and
// camera; and the city view frame with the bottom bar drawn, given the input
// step and updated, against the same bare frame.
#include <cstdio>
#include <cstring>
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
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/people/chef_in.h"
#include "scene/view3d.h"
#include "support/title_start.h"
#include "core/view_focus.h"
#include "game/tables/staff_res.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"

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

// The Copper Pot's ground storey, as the player enters it.
Firm* copper_pot() {
  City* c = city_view.get_city();
  for (u16 o : c ? c->firms : std::vector<u16>{})
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
      if (std::strcmp(f->get_name(), "The Copper Pot") == 0) return f;
  return nullptr;
}

// Sixty chef candidates of the pot's cuisine and of nine other roles, six
// to a group, offered in the view's city.
void make_hiring_candidates(const Firm& pot) {
  for (i16 role = 2; role <= 11; ++role)
    for (int i = 0; i < 6; ++i) {
      const i32 id = staff_res.append_candidate(role, i16(pot.city_no), i16(pot.cuisine_class));
      if (StaffInfo* r = staff_res[id]) {
        r->role = role, r->recipe_class = i16(pot.cuisine_class), r->city = i16(view_focus().city), r->active = 1;
        r->hired = 0;
      }
    }
}

// A frame inside the pot: process, input, render, the staff panel open on
// its hiring page (drawn by the city view's render, offered the input and
// updated) or closed.
void staff_frames(benchmark::State& state, bool panel) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  chef_panel.close();
  if (panel) {
    chef_panel.select_staff();
    chef_panel.open();
    chef_panel.tab = ChefIn::TAB_CHEF;
    chef_panel.view = ChefIn::VIEW_HIRE;
    chef_panel.pick_cand_chef = chef_panel.pick_cand_staff = 1;
    chef_panel.pick_default_candidates();
    chef_panel.build_hire_list();
  }
  for (auto _ : state) {
    advance();
    chef_panel.update();
    city_view.process();
    city_view.detect();
    city_view.render_ordered();
    city_view.render();
  }
  chef_panel.close();
}

// The panel's update and its draw-time refresh (the layer-2 call draws
// nothing else) over 2,000 staff records and 50 of the player's restaurants
// in the city, a chef and a staff candidate asked for every frame.
void staff_refresh(benchmark::State& state) {
  Firm* pot = copper_pot();
  City* c = city_view.get_city();
  if (!pot || !c) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  const i32 records = staff_res.count();
  staff_res.set_count(2000);
  const std::vector<u16> firms = c->firms;
  while (c->firm_count() < 50) c->firms.push_back(u16(pot->record_no));
  chef_panel.select_staff();
  chef_panel.open();
  chef_panel.tab = ChefIn::TAB_CHEF;
  for (auto _ : state) {
    // Pending: the update's fallback walks every record.
    chef_panel.cand_chef_pending = 1;
    chef_panel.pick_cand_chef = chef_panel.pick_cand_staff = 1;
    chef_panel.update();
    chef_panel.draw(2);
  }
  chef_panel.close();
  c->firms = firms;
  chef_panel.rest_lists_valid = 0;
  staff_res.set_count(records);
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
      "with the staff panel on its hiring page (60 candidates in 10 groups) against the same "
      "frame without it, and the panel's update and refresh over 2,000 staff records and 50 "
      "restaurants against that bare frame");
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
  if (Firm* pot = copper_pot()) make_hiring_candidates(*pot);
  benchmark::RegisterBenchmark("staff_panel/hiring_frame", staff_frames, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("staff_panel/bare_frame", staff_frames, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("staff_panel/update_and_refresh", staff_refresh)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("title frame / bare city view frame (CPU ms; aim at most 1.5)", "title/frame",
                       "title/bare_city_view_frame", 2, true);
  reporter.print_ratio("bottom bar frame / bare city view frame with input (CPU ms; aim at most 1.1)",
                       "bottom_bar/frame", "bottom_bar/bare_frame", 2, true);
  reporter.print_ratio("staff panel hiring frame / bare frame inside the pot (CPU ms; aim at most 1.5)",
                       "staff_panel/hiring_frame", "staff_panel/bare_frame", 2, true);
  reporter.print_ratio("staff panel update and refresh / bare frame inside the pot (CPU ms; aim under 0.02)",
                       "staff_panel/update_and_refresh", "staff_panel/bare_frame", 4, true);
  benchmark::Shutdown();
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  return 0;
}
