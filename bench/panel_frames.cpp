// One frame of the screens around play at 1024 x 768 on the demo data, the
// program brought up as it starts, each against the bare city view frame of
// the same city and camera (the city view's process, render_ordered and
// render):
// - the title over its circling backdrop, its logo at rest;
// - the bottom bar drawn, given the input step and updated (its frames and
//   the building-site panel's timed in turn with the bare frame's);
// - the credits with three stages held (three model views);
// - the report window open on its reports page, its restaurant list shown
//   over 50 of the player's restaurants in 5 cities;
// - the reports page for the whole company of those 50 restaurants (one
//   class group, every recipe and drink on their menus, sold in every
//   month): the sales page since the start, and the rating page; the graph
//   page since the start with all twelve curves, and the complaints page
//   over 100 opinions in each restaurant (500 distinct), its list rebuilt
//   every frame;
// - the restaurant overview over the city: its list of those 50
//   restaurants, and its detail view of The Copper Pot with both curves;
// - the mini map open over Harbourton (its frames timed in turn with the bare
//   frame's), and its picture made of Harbourton
//   and of a 256 x 256 grid of 2,000 occupiers (made on request only);
// - inside The Copper Pot, the staff panel on its hiring page (60 candidates
//   in 10 groups) against the bare frame there, and the panel's update and
//   refresh over 2,000 staff records and 50 restaurants; the panel on a
//   chef's main page (the skill grid, 30 recipe-skill rows, the figure);
//   the panel on the chef's status page over a queue of 40 orders;
// - the building-site panel open over 30 site rows;
// - the load page over the city, 50 saves listed, the newest selected with
//   its picture;
// - the active end-of-month report and the month-progress pop-up of the
//   end-of-scenario screen over the city, each drawn, offered the input and
//   updated, the clock's pause they keep taken back every frame;
// - inside The Copper Pot's kitchen, the interior build strip on its fullest
//   page with its preview turning, against the same frame without panels,
//   and a tab click's rebuild of the categories, the tiles and the preview;
// - inside The Copper Pot, the food menu designer open on a spread of six
//   dish lines, one marked, against the bare frame there; the start of an
//   animated page turn there (page model, front capture, back render and
//   crop), and a frame during the turn against the still book's frame.
// - inside The Copper Pot, the item detail panel's table pane on a table
// - upstairs in The Copper Pot, the stage's detail panel with its turning
//   preview, and the booking panel over 20 rows, against the frame without;
// - inside The Copper Pot, the customer dialogue open with a 400-character
//   line typing and both speakers' figures rendering, against the frame
//   there with the same chef and no panel.
// - the tile-game panel over the city during a cascade on LEVEL2 (the
//   game's and the panel's steps, input and three layers).
// - the report window's lists page: the restaurant list of those 50
//   restaurants with all 26 kinds ticked, its rows rebuilt and sorted every
//   frame, and the supplier list over 200 ingredient rows.
// - inside The Copper Pot with its guests and a chef, the offer-a-dish panel
//   with its three previews and the chef assignment with its figure;
// - inside The Copper Pot with 60 guests, the customer panel's list (its
//   rows made every frame) and its single guest with the portrait, against
//   the same frame without panels.
//   set of five with its preview turning, against the same frame without it;
// - inside The Copper Pot, the top bar with its satisfaction box over 50 of
//   the player's restaurants in 5 cities, against the same frame without it.
// - the report window's management page over those 50 restaurants: on
//   training, 51 rows with their budgets written every frame and the skills
//   of three staff in each restaurant averaged; on the loan; and on recipe
//   research (campaign 2 from stage 3) over the company's projects; on
//   the uniforms with the selected restaurant's four figures turning.
// - tutorial 1's panel with its text and four arrows over the city, and its
//   input handler with the gate, 10,000 calls; tutorial 8's furniture step's
//   guide inside The Copper Pot against one pass over its items;
// - tutorial 6's guide inside The Copper Pot, 1,000 calls: its furnishing
//   census over 200 room items and its dish scan over the food menu
//   designer's groups, against a step's plain guide;
// - tutorials 3 and 4's heaviest steps, the handlers one frame calls (the
//   input, the guide's and the overlay's passes without arrows, the
//   update): tutorial 3's staff census with 60 more people of none of its
//   four kinds, tutorial 4's whole-set count over up to 200 set items (as
//   many as the storey holds) of the storey shown; against the same
//   handlers on a free step;
// - the goals page over the city: the goal view with two lists of 10 goals
//   (every type's value measured at every draw, the monthly-profit goals of
//   The Copper Pot's books), and the score view with this year's graph.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "play/panels/people/cust4_dlg.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/manage/offer_fd.h"
#include "app/seams/game_seam.h"
#include "core/misc.h"
#include "core/save_folder.h"
#include "core/view_focus.h"
#include "game/tables/supplier_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "lib/image_writers.h"
#include "play/panels/bars/city_map_image.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/ug_ext_in.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/perform_group_res.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/game_option_pages.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/custom_in.h"
#include "api/minigame_api.h"
#include "app/seams/panel_seam.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_in.h"
#include "play/panels/people/pdetai_in.h"
#include "play/panels/people/perf_in.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "world/city/city.h"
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
#include "app/mouse.h"
#include "play/panels/bars/tutor_in.h"
#include "play/script/tutorial.h"
#include "play/panels/menus/credits.h"
#include "api/panels_api.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/win_los_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "world/unit/unit_customer.h"
#include "ui/dlg_sys.h"
#include "play/panels/reports/repo_list.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/reports/rest_pane.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "game/tables/city_res.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_types.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_types.h"
#include "world/staff/opinion_array.h"
#include "game/tables/recipe_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "world/firm/floor.h"
#include "scene/view_2d.h"
#include "world/firm/room.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_set.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_types.h"
#include "game/tables/opinion_res.h"
#include "scene/view3d.h"
#include "support/title_start.h"
#include "view/city_view.h"
#include "play/panels/bars/messag_in.h"
#include "play/panels/bars/tips_in.h"
#include "play/panels/manage/bingre_in.h"
#include "play/script/campaign_vars.h"
#include "play/script/tips_a.h"
#include "play/minigame/cc_mgame.h"

namespace {

constexpr u32 kFrameMs = 16;

// Rounds of alternating samples (see register_alternating).
int rounds() { return kvbench::smoke() ? 1 : 5; }
// Frames of a sample, the same on both sides: timed to a minimum time, one
// side's sample ran 30 frames where the other's ran 240, and the two met the
// running world and the machine's load over unequal spans.
constexpr benchmark::IterationCount kSampleFrames = 50;

Camera3D backdrop;

bool bring_up() { return kvtest::start_at_title() && city_view.view3d != nullptr; }

void advance() {
  sys.last_ms += kFrameMs;
  sys.elapsed_ms = kFrameMs;
  sys.game_ms += kFrameMs;
  ++sys.draw_count;
}

// The circling camera's step of the bare frame.
void turn_backdrop() {
  Camera3D c;
  city_view.view3d->get_camera(&c);
  MainMenu::turn_camera(c, MainMenu::title_map("Harbourton"), sys.elapsed_ms, sys.speed);
  city_view.view3d->set_camera(&c);
}

// The renderer holds a frame's drawing until a fence: every measured frame
// ends with one, so each side pays for its own drawing and none leaves its
// frame queued for the next sample to pay.
void fence() { plat::gfx_finish(sys3d.device); }

// The city view's frame with its input step.
void city_frame_with_input() {
  city_view.process();
  city_view.detect();
  city_view.render_ordered();
  city_view.render();
  fence();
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
    fence();
  }
  city_view.view3d->set_camera(&backdrop);
}

// The options window on its video page over the title, its lists closed or
// the overall preset's list open.
void options_frames(benchmark::State& state, bool list_open) {
  city_view.view3d->set_camera(&backdrop);
  bot_menu_bar.hide();
  main_menu.load_bitmaps();
  main_menu.show();
  main_menu.drop.phase = 0;
  main_menu.drop.offset = main_menu.logo_rest;
  game_option_ex.open(1);
  game_option_ex.select_page(GameOptionEx::video_page);
  PopBox& box = game_option_ex.pages[GameOptionEx::video_page]->boxes[GameOptionVideo::quality];
  for (auto _ : state) {
    advance();
    main_menu.update();
    box.set_open(list_open ? 1 : 0);
    city_view.process();
    city_view.detect();
    city_view.render_ordered();
    city_view.render();
    fence();
  }
  box.set_open(0);
  game_option_ex.close();
  city_view.view3d->set_camera(&backdrop);
}

// A change of resolution from the title and back, each rebuilding every
// panel: the milliseconds of one change.
void display_mode_changes(benchmark::State& state) {
  main_menu.show();
  game_option_ex.open(1);
  game_option_ex.select_page(GameOptionEx::video_page);
  auto& video = static_cast<GameOptionVideo&>(*game_option_ex.pages[GameOptionEx::video_page]);
  int row = 1;
  for (auto _ : state) {
    video.select_resolution(row);
    video.Apply(1);
    row = 1 - row;
  }
  if (row == 0) {
    video.select_resolution(0);
    video.Apply(1);
  }
  game_option_ex.close();
}

// Samples timed frame by frame in turn (see bar_frames_in_turn), by the
// name of the side each stands for; the ratios read them as they read the
// alternating samples.
std::map<std::string, std::vector<double>> turn_samples;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Frames over the city timed in turn, frame by frame (this thread's CPU
// time): there the same frame's time jumped between 0.9 and 2.7 ms from one
// sample to the next on a shared machine, which no pairing of whole samples
// evens out. `show(k)` puts side k's panels up, `frame()` runs one frame;
// each round of kSampleFrames frames a side gives the sample of the side's
// name.
template <class Show, class Frame>
void time_in_turn(benchmark::State& state, const std::vector<const char*>& sides, Show show, Frame frame) {
  const size_t n = sides.size();
  // The panels' textures load in the first frames.
  for (int i = 0; i < 5; ++i)
    for (size_t k = 0; k < n; ++k) show(k), frame();
  const i32 frames = kvbench::smoke() ? 1 : i32(kSampleFrames);
  for (auto _ : state)
    for (int round = 0; round < rounds(); ++round) {
      std::vector<double> ms(n, 0.0);
      for (i32 i = 0; i < frames; ++i)
        for (size_t k = 0; k < n; ++k) {
          show(k);
          const double start = thread_cpu_ms();
          frame();
          ms[k] += thread_cpu_ms() - start;
        }
      for (size_t k = 0; k < n; ++k) turn_samples[sides[k]].push_back(ms[k] / frames);
    }
}

// The bare city frame, the bottom bar's frame (drawn by the city view's
// render, offered the input and updated) and the building-site panel's over
// 30 rows with the bar, timed in turn.
void bar_frames_in_turn(benchmark::State& state) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  BuilBdIn& sites = building_resturant_building_detail_panel;
  std::vector<u16> plots;
  City* city = city_view.get_city();
  const i32 own = city ? city->empty_space_count() + sites.count_offered_buildings() : 30;
  for (i32 i = own; i < 30; ++i)
    plots.push_back(
        u16(occupier_array.add_empty_space(u16(city_view.city), Vector3{float(300 + 64 * i), 300, 0}, 0, 2, 2, 50)));
  sites.clear_selection();
  sites.open();
  // No close pending: the hidden frames keep its texture, as the panel left
  // open keeps it (an earlier close would drop it after 10 s of frames).
  sites.closed_at = 0;
  // The panel's visible flag alone: it stays drawn, so its input step runs
  // as on any frame after its first.
  auto show = [&](size_t side) {
    if (side == 0)
      bot_menu_bar.hide();
    else
      bot_menu_bar.show();
    sites.visible = u8(side == 2);
  };
  time_in_turn(state, {"bottom_bar/bare_frame", "bottom_bar/frame", "building_site/frame"}, show, [&] {
    advance();
    turn_backdrop();
    bot_menu_bar.update();
    sites.update();
    city_frame_with_input();
  });
  bot_menu_bar.hide();
  sites.close();
  for (u16 p : plots)
    if (p) occupier_array.del(p);
  city_view.view3d->set_camera(&backdrop);
}

// The sandbox set-up over the parked city: page 1 with the chef turning in
// its preview, or page 2 with the type's building and upgrades.
void sandbox_frames(benchmark::State& state, int page) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  sand_box_panel.open();
  if (page == 2) sand_box_panel.enter_page(2);
  for (auto _ : state) {
    advance();
    sand_box_panel.update();
    city_frame_with_input();
  }
  sand_box_panel.close();
  city_view.view3d->set_camera(&backdrop);
}

// The play button's start to the first frame of the city view, then back
// to a fresh title (not timed).
void sandbox_start(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    main_menu.Panel2D::hide();
    sand_box_panel.open();
    sand_box_panel.enter_page(2);
    state.ResumeTiming();
    sand_box_panel.play();
    advance();
    city_frame_with_input();
    state.PauseTiming();
    option_menu.return_to_title();
    progress_bar.finish();
    state.ResumeTiming();
  }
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
    fence();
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
  }
  for (auto _ : state) {
    advance();
    turn_backdrop();
    report_panel.tick();
    city_frame_with_input();
  }
  report_panel.close();
  city_view.view3d->set_camera(&backdrop);
}

// The bare frame's city and camera with its input step and updates, the
// report window open on the goals page in a view, over two lists of 10
// goals of every type (the monthly ones named after The Copper Pot).
void goals_page_frames(benchmark::State& state, i16 view) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  const i8 kept_win = game.win_goal_count, kept_lose = game.lose_goal_count;
  const u16 pot_name = group_array[1] && group_array[1]->get_firm(1) ? group_array[1]->get_firm(1)->name_id : 0;
  for (int list = 0; list < 2; ++list)
    for (int i = 0; i < 10; ++i) {
      const u8 type = u8(1 + (list * 10 + i) % 26);
      const u16 named = type == 8 || type == 9 ? pot_name : 0;
      game.add_end_cond(type, list, 100, 0, 0, named);
    }
  for (i32 m = 0; m < 120; ++m) game.score_history[m] = float((m * 37) % 200 - 50);
  report_panel.page = RepoIn::goals;
  report_panel.build_firm_list();
  report_panel.open();
  report_goal_panel.view = view;
  for (auto _ : state) {
    advance();
    turn_backdrop();
    report_panel.tick();
    report_goal_panel.update();
    city_frame_with_input();
  }
  report_panel.close();
  report_goal_panel.view = RepoGoal::score_view;
  // The added goals dropped from the lists' ends.
  game.win_goal_count = kept_win, game.lose_goal_count = kept_lose;
  city_view.view3d->set_camera(&backdrop);
}

// The bare frame's city and camera with its input step and updates, the
// management page open on a section; three waiters in each restaurant while
// it runs.
void management_frames(benchmark::State& state, i16 section) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Group* g = group_array[1];
  std::vector<std::pair<Floor*, u16>> hired;
  for (i32 p = 1; g && p <= g->firm_count(); ++p)
    if (Floor* ground = g->get_firm(p) ? g->get_firm(p)->get_floor(1) : nullptr)
      for (i32 k = 0; k < 3; ++k)
        if (const u16 u = ground->create_unit(kUnitServer, 2, 2, nullptr, 0, 0, 0)) hired.emplace_back(ground, u);
  // The research tab shows in campaign 2 from stage 3.
  const i16 kept_campaign = game.campaign, kept_stage = game.stage;
  if (section == RepoMana::research) game.campaign = 2, game.stage = 3;
  if (recipe_research.project_count() == 0) recipe_research.init();
  report_panel.build_firm_list();
  report_panel.open();
  report_panel.page = RepoIn::management;
  report_management_panel.section = section;
  report_management_panel.prepare();
  report_management_panel.open();
  for (auto _ : state) {
    advance();
    turn_backdrop();
    report_panel.tick();
    report_management_panel.update();
    city_frame_with_input();
  }
  report_panel.close();
  game.campaign = kept_campaign, game.stage = kept_stage;
  report_management_panel.section = RepoMana::policy;
  for (auto it = hired.rbegin(); it != hired.rend(); ++it)
    if (const i32 i = it->first->find_unit(it->second)) it->first->del_unit(i);
  city_view.view3d->set_camera(&backdrop);
}

// The bare frame's city and camera with its input step and updates, the
// report window's lists page shown on a list: the restaurant list rebuilt
// and sorted every frame, or the supplier list with every demo supplier's
// entries repeated up to 200 rows (put back after).
void list_page_frames(benchmark::State& state, i16 list) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  PlayerGroup* company = group_array[1] ? group_array[1]->as_player_group() : nullptr;
  std::vector<i32> kept;
  for (i32 s = 1; s <= supplier_res.count(); ++s) kept.push_back(supplier_res[s].ingredients.size());
  if (list == RepoList::suppliers && company && supplier_res.count() > 0) {
    for (i32 s = 1; s <= supplier_res.count(); ++s) company->add_supplier(u16(s));
    i32 total = 0, grown = 0;
    for (i32 k = 1; k <= supplier_res.count(); ++k) {
      if (supplier_res[k].t_flag) continue;
      total += supplier_res[k].ingredients.size();
      if (!grown && supplier_res[k].ingredients.size() > 0) grown = k;
    }
    const SupplierIngredient entry = grown ? supplier_res[grown].ingredients[0] : SupplierIngredient{};
    for (; grown && total < 200; ++total) supplier_res[grown].ingredients.push_back(entry);
  }
  RepoList& page = report_list_panel;
  for (Button2D& b : page.column_boxes) b.push();
  page.derive_column_keys();
  page.current = list;
  page.supplier_total_valid = 0;
  report_panel.open();
  report_panel.page = RepoIn::lists;
  page.prepare();
  page.open();
  for (auto _ : state) {
    advance();
    turn_backdrop();
    if (list == RepoList::restaurants) {
      page.refresh_rows(true);
      page.sort_rows(0);
    }
    report_panel.tick();
    page.update();
    city_frame_with_input();
  }
  report_panel.close();
  for (i32 s = 1; s <= supplier_res.count(); ++s) supplier_res[s].ingredients.resize(kept[size_t(s - 1)]);
  city_view.view3d->set_camera(&backdrop);
}

// Every catalogue recipe and drink on each of the company's menus, sold in
// every month of the histories.
void fill_menus() {
  Group* g = group_array[1];
  for (i32 p = 1; g && p <= g->firm_count(); ++p) {
    Firm* f = g->get_firm(p);
    FoodMenu* m = f && !food_menu_array.is_deleted(f->food_menu_recno) ? food_menu_array[f->food_menu_recno] : nullptr;
    if (!m) continue;
    for (i32 id = 1; id <= recipe_res.count(); ++id) {
      i32 rec = recipe_array.find_by_res_id(u16(id));
      if (!rec) rec = recipe_array.add(u16(id), false, 0);
      if (FoodMenuDish* d = m->get_dish(m->add_dish(u16(rec), 8, 1, 0, 0)))
        for (i32 k = 0; k < kMenuMonths; ++k)
          d->sold[k] = u16(1 + (k + id) % 7), d->average_price[k] = 8, d->rating[k] = 70;
    }
    for (i32 id = 1; id <= beverage_res.count(); ++id)
      if (FoodMenuBeverage* b = m->get_beverage(m->add_beverage(u16(id), 3)))
        for (i32 k = 0; k < kMenuMonths; ++k) b->sold[k] = u16(2 + k % 5), b->average_price[k] = 3;
  }
}

// The bare frame's city and camera with its input step and updates, the
// report window open on a reports sub-page for the whole company.
void reports_page_frames(benchmark::State& state, i16 sub_page) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  report_panel.page = RepoIn::reports;
  report_panel.build_firm_list();
  report_panel.kind = RepoIn::company_kind;
  report_report_panel.page = sub_page;
  report_report_panel.period = RepoRepo::since_start;
  report_panel.open();
  for (auto _ : state) {
    advance();
    turn_backdrop();
    report_panel.tick();
    report_report_panel.tick();
    city_frame_with_input();
  }
  report_panel.close();
  report_report_panel.period = RepoRepo::this_month;
  city_view.view3d->set_camera(&backdrop);
}

// 100 opinions in each of the company's restaurants, 500 distinct ones in
// all.
void fill_opinions() {
  Group* g = group_array[1];
  for (i32 p = 1; g && p <= g->firm_count(); ++p) {
    Firm* f = g->get_firm(p);
    if (!f) continue;
    for (i32 k = 0; k < 100; ++k) {
      const i32 id = 1 + k % std::max<i32>(opinion_res.count, 1);
      Opinion* o = opinion_array[opinion_array.add(id, 0, f->record_no)];
      if (!o) continue;
      o->sub_opinion = 1;
      o->own_text = "Bench opinion " + std::to_string((p * 100 + k) % 500);
    }
  }
}

void graph_page_frames(benchmark::State& state) {
  for (Button2D& b : report_report_panel.check_boxes) b.push();
  reports_page_frames(state, RepoRepo::graph);
}

// The bare frame with the mini map open over the city or closed (drawn by
// the city view's render, offered the input and updated), timed in turn.
void map_frames_in_turn(benchmark::State& state) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  mini_map.open_city_map();
  // Put away without the stamp of a hide, which would give its textures
  // back after a while: the map comes up again on the next frame.
  auto show = [](size_t side) {
    if (side)
      mini_map.show();
    else
      mini_map.open = 0;
  };
  time_in_turn(state, {"mini_map/bare_frame", "mini_map/frame"}, show, [] {
    advance();
    turn_backdrop();
    mini_map.update();
    city_frame_with_input();
  });
  mini_map.show();
  mini_map.hide();
  city_view.view3d->set_camera(&backdrop);
}

// The bare frame with tutorial 1's panel on its step 1: the step text and
// the four arrows around the panel itself, drawn, offered the input and
// updated by the city view's frame; against the same frame without it.
// Both sides first draw unmeasured frames (the city's textures stream in,
// the panel takes its texture), then the same number of frames along the
// same arc of the circling camera: a side that ran first, or longer, would
// otherwise pay for the streaming or see another part of the city.
constexpr int kTutorialWarmFrames = 60;
constexpr int kTutorialFrames = 300;

void tutorial_frames(benchmark::State& state, bool panel) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  if (panel) {
    tutorial.start(1);
    tutorial.next_step();
    tutorial_panel.open();
  }
  auto one_frame = [panel] {
    advance();
    turn_backdrop();
    if (panel) panel_seam().update(panel_step::tutorial_panel);
    city_frame_with_input();
  };
  city_view.view3d->set_camera(&backdrop);
  for (int i = 0; i < kTutorialWarmFrames; ++i) one_frame();
  city_view.view3d->set_camera(&backdrop);
  for (auto _ : state) one_frame();
  if (panel) {
    tutorial_panel.hide();
    tutorial.cleanup();
    tutorial.stop();
    sys.resume_game();
  }
  city_view.view3d->set_camera(&backdrop);
}

// Tutorial 1's input handler (with the gate under it) on a blocked step,
// 10,000 calls an iteration.
void tutorial_gate_calls(benchmark::State& state) {
  tutorial.start(1);
  tutorial.next_step();
  mouse.x = 500, mouse.y = 400;
  i32 blocked = 0;
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) blocked += tutorial_panel.tut1_input() ? 1 : 0;
  benchmark::DoNotOptimize(blocked);
  tutorial.cleanup();
  tutorial.stop();
  sys.resume_game();
}

// The bare frame with the month's screens: 0 none, 1 the end-of-month
// report active (every restaurant closed), 2 the month pop-up. Both pause
// the clock as they draw; the pause is taken back so that every variant
// runs the city at speed.
void month_end_frames(benchmark::State& state, int screen) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Group* company = group_array.size() >= 1 ? group_array[1] : nullptr;
  std::vector<i32> states;
  for (i32 i = 1; company && i <= company->firm_count(); ++i)
    if (Firm* f = company->get_firm(i)) states.push_back(f->open_state), f->open_state = kFirmClosed;
  if (screen == 1) {
    panels_api().open_end_month_report();
    end_of_month_report.update();
  }
  if (screen == 2) win_lose_screen.open(0, 2);
  for (auto _ : state) {
    advance();
    turn_backdrop();
    end_of_month_report.update();
    win_lose_screen.update();
    city_frame_with_input();
    sys.resume_game();
  }
  if (end_of_month_report.is_visible()) end_of_month_report.close();
  if (win_lose_screen.is_visible()) win_lose_screen.close();
  size_t k = 0;
  for (i32 i = 1; company && i <= company->firm_count(); ++i)
    if (Firm* f = company->get_firm(i)) f->open_state = states[k++];
  city_view.view3d->set_camera(&backdrop);
}

// The bare frame and the frame with the concentration game open in the
// middle of the screen (its point running), timed in turn frame by frame as
// the tips' are (whole samples one after the other met different loads):
// the five mini-games' updates, the open one's input and both its drawing
// stages queued into the frame.
void mini_game_frames_in_turn(benchmark::State& state) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  const u8 help = game_config.minigame_bits;
  game_config.minigame_bits = 0;
  CCMGame1& g = cc_mini_game1_panel;
  g.open();
  if (!g.is_visible()) {
    state.SkipWithError("the concentration game did not open");
  } else {
    // The visible flag alone: the game stays open, its point running.
    auto show = [&g](size_t side) { g.visible = u8(side == 1); };
    time_in_turn(state, {"mini_game/bare_frame", "mini_game/concentration_frame"}, show, [&g] {
      advance();
      turn_backdrop();
      for (i32 n = 1; n <= 5; ++n) cc_mini_game_panel(n)->process();
      if (g.is_visible()) {
        g.dispatch_input(0);
        for (u8 layer : {1, 2, 4}) g.dispatch_draw(layer);
        for (u8 layer : {1, 2, 4}) g.draw_message_box(layer);
      }
      city_frame_with_input();
    });
  }
  g.visible = 1;
  g.hide();
  game_config.minigame_bits = help;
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

// The Copper Pot's ground storey, as the player enters it. A tutorial's
// run leaves the view on no city, so the pot is found among every
// restaurant when the viewed city does not list it.
Firm* copper_pot() {
  auto is_pot = [](Firm* f) { return f && std::strcmp(f->get_name(), "The Copper Pot") == 0; };
  City* c = city_view.get_city();
  for (u16 o : c ? c->firms : std::vector<u16>{})
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; is_pot(f)) return f;
  for (i32 i = firm_array.size(); i >= 1; --i)
    if (is_pot(firm_array[i])) return firm_array[i];
  return nullptr;
}

// Tutorial 8's furniture step inside The Copper Pot, the guide's five
// item-type searches over every storey on each draw pass (10,000 calls);
// against the plain alternative, one pass over the items noting the five.
void lesson_furniture_calls(benchmark::State& state, bool guide) {
  Firm* pot = copper_pot();
  if (!pot) {
    state.SkipWithError("no Copper Pot");
    return;
  }
  city_view.enter_firm_floor(pot->record_no, 1);
  tutorial.start(8);
  while (tutorial.cur_step() < 4) tutorial.next_step();
  i32 found = 0;
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) {
      if (guide) {
        found += tutorial_panel.tut8_guide(2) ? 1 : 0;
        continue;
      }
      static constexpr i32 kTypes[5] = {12, 155, 151, 180, 149};
      u8 seen = 0;
      for (i32 s = pot->get_floor_count(); s >= 1; --s)
        if (const Floor* storey = pot->get_floor(s))
          for (i32 k = storey->item_count2(); k >= 1; --k)
            if (const Item* item = storey->get_item(k))
              for (i32 t = 0; t < 5; ++t)
                if (item->item_type == kTypes[t]) seen |= u8(1 << t);
      found += seen == 31;
    }
  benchmark::DoNotOptimize(found);
  tutorial.cleanup();
  tutorial.stop();
  sys.resume_game();
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

// The handlers of one frame of the running tutorial: the input, the guide
// and the overlay on the passes that draw no arrows, and the update.
void tutorial_handlers_once() {
  const TutorIn::Handlers* row = TutorIn::handlers(tutorial.tutorial_id());
  if (!row) return;
  benchmark::DoNotOptimize(row->input(tutorial_panel));
  for (u8 layer : {u8(2), u8(4)}) {
    benchmark::DoNotOptimize(row->guide(tutorial_panel, layer));
    benchmark::DoNotOptimize(row->overlay(tutorial_panel, layer));
  }
  row->update(tutorial_panel);
}

// Tutorial 3 on step 3 (or a free step) inside The Copper Pot with 60
// guests: none is of the census' kinds, so it walks them every frame.
void tutorial3_census_frames(benchmark::State& state, bool census) {
  Firm* pot = copper_pot();
  if (!pot) {
    state.SkipWithError("no Copper Pot");
    return;
  }
  city_view.enter_firm_floor(pot->record_no, 1);
  Floor& storey = *city_view.get_floor();
  std::vector<u16> made;
  for (i32 i = 0; i < 60; ++i)
    if (const u16 u = storey.create_unit(kUnitCustomer, 3 + i % 6, 3 + i / 6 % 6, nullptr, 0, 0, 0)) made.push_back(u);
  tutorial.start(3);
  while (tutorial.cur_step() < (census ? 3 : 23)) tutorial.next_step();
  tutorial_panel.work.kept.staff_kinds = 0;
  mouse.x = 500, mouse.y = 400;
  for (auto _ : state) tutorial_handlers_once();
  state.counters["people"] = double(pot->unit_count());
  tutorial.cleanup();
  tutorial.stop();
  sys.resume_game();
  for (u16 u : made)
    if (Floor* fl = unit_array[u] ? floor_array[unit_array[u]->f.floor] : nullptr; fl && fl->find_unit(u))
      fl->del_unit(fl->find_unit(u));
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

// Tutorial 4 on step 7 (or a free step) on The Copper Pot's ground storey
// holding 200 items, every one of a set of type 1.
void tutorial4_set_count_frames(benchmark::State& state, bool count) {
  Firm* pot = copper_pot();
  // The row of rugs, the demo's set of type 1.
  const i16 rugs = item_set_res.search("RUGROW"), plant = item_res.search_item("PLANT1");
  if (!pot || rugs <= 0 || plant <= 0) {
    state.SkipWithError("no Copper Pot, row of rugs or plant");
    return;
  }
  city_view.enter_firm_floor(pot->record_no, 1);
  Floor& storey = *city_view.get_floor();
  const i32 before = storey.item_count();
  i32 set = 0;
  for (i16 y = 0; y < storey.height() && !set; ++y)
    for (i16 x = 0; x < storey.width() && !set; ++x)
      if (storey.can_place_item_set(rugs, 0, x, y)) set = storey.create_item_set(rugs, 0, x, y, false, true);
  for (i16 y = 1; y < storey.height() - 1 && storey.item_count() < 200; ++y)
    for (i16 x = 1; x < storey.width() - 1 && storey.item_count() < 200; ++x)
      if (storey.can_place_item(plant, 0, x, y)) storey.create_item(plant, 0, x, y, false, true);
  // Every item counted as one of the row's: the count's longest walk.
  std::vector<std::pair<Item*, i32>> kept;
  for (i32 i = 1; i <= storey.item_count(); ++i)
    if (Item* it = storey.get_item2(i)) {
      kept.emplace_back(it, it->item_set);
      if (set > 0) it->item_set = set;
    }
  tutorial.start(4);
  while (tutorial.cur_step() < (count ? 7 : 16)) tutorial.next_step();
  tutorial_panel.work.kept.set_count_seen = 1000;  // NEXT never shows
  mouse.x = 500, mouse.y = 400;
  for (auto _ : state) tutorial_handlers_once();
  state.counters["items"] = double(storey.item_count());
  state.counters["sets"] = double(TutorIn::tut4_set_count());
  tutorial.cleanup();
  tutorial.stop();
  sys.resume_game();
  for (auto& [item, old] : kept) item->item_set = old;
  for (i32 i = storey.item_count(); i > before; --i) storey.remove_item(i, false, true);
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

// The bare frame's city and camera with its input step and updates, the
// restaurant overview open on its list or on The Copper Pot's details.
void overview_frames(benchmark::State& state, bool detail) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  RestPane& p = restaurant_panel;
  p.view = RestPane::list_view;
  if (Firm* pot = detail ? copper_pot() : nullptr) {
    for (i32 i = 0; i < 120; ++i) pot->revenue_history[i] = float(2000 + 37 * i), pot->expense_history[i] = 1500;
    City* c = city_array[pot->city_no];
    for (i32 i = 1; c && i <= c->firm_count(); ++i)
      if (c->get_firm(i) == pot) p.shown_city = i16(pot->city_no), p.shown_position = i16(i);
    p.view = RestPane::detail_view;
  }
  p.open();
  p.show();
  for (auto _ : state) {
    advance();
    turn_backdrop();
    p.tick();
    city_frame_with_input();
  }
  p.hide();
  p.view = RestPane::list_view;
  city_view.view3d->set_camera(&backdrop);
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
    city_frame_with_input();
  }
  chef_panel.close();
}

// The bare city frame with the buy-ingredients panel open on three offers
// and its preview turning, or without it.
// The tile-game panel over the city during a cascade (the hint swapped
// whenever the game waits, a shuffle let through at once): the game's and
// the panel's steps, the panel's input step and its three layers, against
// the bare frame. LEVEL2: a 10 x 10 board with ice and a clock.
void tile_game_frames(benchmark::State& state, bool panel) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  auto start = [] {
    game.set_tile_game(0, "LEVEL2", 0, false);
    game.start_tile_game(0);
  };
  const bool noted = campaign_vars.find("frozen") != 0;
  if (!noted) campaign_vars.add("frozen");
  if (panel) start();
  for (auto _ : state) {
    advance();
    turn_backdrop();
    if (panel) {
      if (tile_game.finished()) start();
      if (tile_game_panel.notice) tile_game_panel.spin_running = 1, tile_game_panel.notice_wait = 0;
      TileCell* a = tile_game.hint_cell(0);
      TileCell* b = tile_game.hint_cell(1);
      if (tile_game.waiting_for_player() && a && b) tile_game.start_swap(a->row, a->col, b->row, b->col);
      panel_seam().update(panel_step::tile_game);
      panel_seam().update(panel_step::tile_game_panel);
    }
    city_view.process();
    city_view.detect();
    if (panel) minigame_api().contest_panel_input(ContestPanel::tile_game);
    city_view.render_ordered();
    if (panel)
      for (int layer : {1, 2, 4}) minigame_api().draw_contest_panel(ContestPanel::tile_game, PanelStage::draw, layer);
    city_view.render();
    fence();
  }
  if (panel) tile_game_panel.close_game();
  game.clear_tile_games();
  if (!noted) campaign_vars.del_value("frozen");
  city_view.view3d->set_camera(&backdrop);
}

void shop_frames(benchmark::State& state, bool shop) {
  city_view.view3d->set_camera(&backdrop);
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  const i32 seller = unit_array.add(kUnitChef);
  Unit* u = unit_array[seller];
  if (!u) return state.SkipWithError("no seller");
  for (int i = 1; i <= 3; ++i) u->add_inventory(1, u16(i), 5.0f, u16(40 * i), 1.5f);
  if (shop) {
    buy_ingredients_panel.open_ingredients_panel(seller);
    city_frame_with_input();
    buy_ingredients_panel.set_up_preview();
    buy_ingredients_panel.preview_window.open();
  }
  for (auto _ : state) {
    advance();
    turn_backdrop();
    buy_ingredients_panel.update();
    city_frame_with_input();
  }
  buy_ingredients_panel.close();
  while (u->inventory_count() > 0) u->del_inventory(1);
  unit_array.del(seller);
  city_view.view3d->set_camera(&backdrop);
}

// Frames inside the pot with the message log open in its list mode on
// three of the day's messages, the tips panel open with its option bar, or
// neither, timed in turn frame by frame: whole samples of 50 frames taken
// one after the other gave the tips' frame 1.09 to 1.28 times the bare one
// on a loaded machine, where its own drawing is a few hundredths of it.
void news_frames_in_turn(benchmark::State& state) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  std::vector<i32> posted;
  for (int i = 0; i < 3; ++i) posted.push_back(pot->add_message(1, "A guest praised the soup of the day."));
  for (int i = 1; i <= 5; ++i) tips_a.add_at(i, u32(i));
  message_panel.open();
  tips_panel.option_bar_open = 1;
  tips_panel.open();
  // The bar offers the other categories only when the tips fall in more
  // than one: without them it is not drawn and the frame measures less.
  i32 offered = 0;
  for (i32 c = 1; c <= TipsIn::kCategories; ++c) offered += c != tips_panel.category && tips_panel.has_tips(c);
  if (!message_panel.is_visible())
    state.SkipWithError("the message log did not open");
  else if (!tips_panel.is_visible() || !tips_panel.option_bar_open || !tips_panel.shown_entry() || offered < 1)
    state.SkipWithError("the tips panel shows no tip or its bar offers no other category");
  else {
    // The panels' visible flags alone: each stays open, as a panel left up
    // is, and no close starts the release of its texture.
    auto show = [](size_t side) {
      message_panel.visible = u8(side == 1);
      tips_panel.visible = u8(side == 2);
    };
    time_in_turn(state, {"news/bare_frame", "news/message_log_frame", "news/tips_frame"}, show, [] {
      advance();
      message_panel.update();
      tips_panel.update();
      city_frame_with_input();
    });
  }
  message_panel.visible = tips_panel.visible = 1;
  message_panel.close_and_stamp();
  tips_panel.close();
  tips_a.clear();
  for (i32 i = pot->messages.count(); i >= 1; --i)
    for (i32 n : posted)
      if (pot->messages.number(i) == n) pot->messages.remove(i);
}

// The log's per-draw list checks over 5,000 messages of the pot with
// nothing changed: both lists are counted and found valid.
void news_list_checks(benchmark::State& state) {
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  const i32 before = pot->messages.count();
  for (int i = 0; i < 5000; ++i) pot->add_message(1, nullptr);
  message_panel.open();
  message_panel.build_recent();
  message_panel.build_day_list();
  for (auto _ : state) {
    message_panel.build_recent();
    message_panel.build_day_list();
    benchmark::DoNotOptimize(message_panel.recent_count);
  }
  message_panel.close_and_stamp();
  while (pot->messages.count() > before) pot->messages.remove(pot->messages.count());
}

// The food menu designer open inside the pot on a spread of six dish lines
// (three soups on the left page, three steaks on the right), the first
// marked, while `run` measures; the dishes and their recipes go again at
// the end.
template <class Run>
void with_food_menu_book(benchmark::State& state, Run&& run) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  FoodMenu* menu = pot ? food_menu_array[pot->food_menu_recno] : nullptr;
  if (!menu) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  city_view.record_viewed_firm();
  std::vector<i32> made;
  for (const char* code : {"SOUP1", "SOUP1", "SOUP1", "STEAK1", "STEAK1", "STEAK1"}) {
    made.push_back(recipe_array.add(u16(recipe_res.search(code)), false, 0));
    menu->add_dish(u16(made.back()), 5, 1, 0, 0);
  }
  FdMenuIn& designer = food_menu_interface;
  designer.set_menu(pot->food_menu_recno);
  designer.set_open_flag();
  designer.open();
  designer.current_page = 1;
  for (auto& group : designer.groups)
    if (!group.lines.empty() && group.first_page == 1) {
      group.lines.front()->main.push();
      break;
    }
  run(designer);
  designer.close_and_stamp();
  for (i32 r : made) {
    if (const i32 d = menu->find_dish(u16(r))) menu->remove_dish(d, true);
    recipe_array.del(r);
  }
}

// A chef of the pot's cuisine with 30 recipe skills (fewer when the
// catalogue holds fewer), made once from the first chef candidate.
u16 bench_chef(Firm& pot) {
  static u16 unit = 0;
  if (unit && unit_array[unit]) return unit;
  i32 record = 0;
  for (i32 i = staff_res.table_count() + 1; i <= staff_res.count() && !record; ++i)
    if (const StaffInfo* r = staff_res[i]; r && r->role == kUnitChef && !r->hired) record = i;
  i32 x = 0, y = 0, room = 0;
  u16 storey = 0;
  if (!record || !pot.find_staff_start_spot(kUnitChef, x, y, storey, room)) return 0;
  const StaffInfo& r = *staff_res[record];
  UnitLook look;
  look.model_class = u16(model_res.search_class(r.gender == 'M' ? "CHEF_M" : "CHEF_F"));
  look.model = u16(r.body), look.model_set = u16(r.head);
  if (r.head == 0) look.unique_model = u16(r.body), look.model = 0;
  u8 image[UnitLook::kSize];
  look.to_image(image);
  unit = floor_array[storey]->create_unit(kUnitChef, x, y, image, u16(record), 0, 0);
  if (UnitChef* ch = unit ? unit_array[unit]->as_chef() : nullptr)
    for (i32 id = 1; id <= recipe_res.count() && ch->skill_entry_count() < 30; ++id) ch->add_recipe_skill(id, 60.0f);
  return unit;
}

// A frame inside the pot with the panel on one of the chef's pages, or
// without the panel.
void chef_frames(benchmark::State& state, bool panel, i16 view, u16 chef) {
  chef_panel.close();
  if (panel) {
    chef_panel.select_staff();
    chef_panel.open();
    chef_panel.tab = ChefIn::TAB_CHEF;
    chef_panel.view = view;
    chef_panel.sel_chef = i16(chef), chef_panel.chef_auto_selected = 1;
    chef_panel.refresh_skill_lists();
    chef_panel.refresh_preview();
  }
  for (auto _ : state) {
    advance();
    chef_panel.update();
    city_frame_with_input();
  }
  chef_panel.close();
}

// The chef's main page (the skill grid, the recipe-skill rows and the
// figure).
void chef_page_frames(benchmark::State& state, bool panel) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  const u16 chef = bench_chef(*pot);
  if (!chef) return state.SkipWithError("no chef for the pot");
  chef_frames(state, panel, ChefIn::VIEW_MAIN, chef);
}

// The status page with the chef cooking a dish over a queue of 40 waiting
// orders of it; the orders and the dish go again at the end.
void status_page_frames(benchmark::State& state, bool panel) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  FoodMenu* menu = pot ? food_menu_array[pot->food_menu_recno] : nullptr;
  if (!menu) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  const u16 chef = bench_chef(*pot);
  if (!chef) return state.SkipWithError("no chef for the pot");
  const i32 recipe = recipe_array.add(u16(recipe_res.search("SOUP1")), true, 0);
  const i32 dish = menu->add_dish(u16(recipe), 5, 1, 0, 0);
  std::vector<u16> orders;
  for (int i = 0; i < 41; ++i) {
    FoodOrder o;
    o.live = 1;
    o.dish = menu->get_dish(dish);
    o.recipe = u16(recipe);
    o.firm = u16(pot->record_no);
    o.ordered_at = float(1000 + i);
    o.state = i == 0 ? 2 : 0;
    orders.push_back(u16(pot->add_food_order(o)));
  }
  UnitChef* ch = unit_array[chef]->as_chef();
  ch->c.order = orders.front(), ch->c.order_minute = 1000;
  chef_frames(state, panel, ChefIn::VIEW_STATUS, chef);
  ch->c.order = 0;
  for (i32 i = pot->get_food_order_count(); i >= 1; --i)
    if (std::count(orders.begin(), orders.end(), pot->get_food_order(i))) pot->del_food_order(i);
  if (const i32 d = menu->find_dish(u16(recipe))) menu->remove_dish(d, true);
  recipe_array.del(recipe);
}

// Sixty guests on the pot's ground storey, each with a visitor of its city.
void make_bench_guests(Firm& pot) {
  Floor* storey = floor_array[pot.get_floor_recno(1)];
  i32 x = 0, y = 0, room = 0;
  if (!storey || !storey->find_unit_start_spot(kUnitCustomer, x, y, room)) return;
  for (int i = 0; i < 60; ++i) {
    const u32 v = visitor_array.add(u16(pot.city_no));
    if (Visitor* vis = visitor_array[i32(v)]) vis->f.gender = i8(1 + i % 2);
    storey->create_unit(kUnitCustomer, x, y, nullptr, 0, v, 0);
  }
}

// Inside the pot with its guests: the customer panel on its list (1), on
// its first guest with the portrait (2), or closed (0).
void customer_frames(benchmark::State& state, int mode) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  CustomIn& p = customer_panel;
  if (p.is_open()) p.close();
  if (mode) {
    p.load_bitmaps();
    p.set_open_flag();
    p.open_with_list();
    p.build_list();
  }
  if (mode == 2 && p.list_count > 0) {
    p.unit_recno = p.entries[1].unit_recno;
    p.list_index = 1;
    p.open_with_customer();
    p.setup_portrait_scene();
    p.build_portrait();
  }
  for (auto _ : state) {
    advance();
    p.update();
    city_frame_with_input();
  }
  if (p.is_open()) p.close_and_stamp();
}

// Inside the pot with its guests and a chef: the offer-a-dish panel on a
// guest with its three previews (1), the chef assignment on the chef with
// its figure (2), or neither (0).
void chef_pick_frames(benchmark::State& state, int mode) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  const u16 chef = bench_chef(*pot);
  if (!chef) return state.SkipWithError("no chef for the pot");
  UnitCustomer* guest = nullptr;
  for (i32 i = 1; i <= pot->unit_count() && !guest; ++i)
    if (Unit* u = unit_array[pot->get_unit(i)]) guest = u->as_customer();
  i32 recipe = 1;
  while (recipe <= recipe_array.size() && recipe_array.is_deleted(recipe)) ++recipe;
  if (!guest || recipe > recipe_array.size()) return state.SkipWithError("no guest or no recipe");
  guest->set_favourite_recipe(i16(recipe_array[recipe]->catalogue_id));
  if (mode == 1) {
    customer_panel.unit_recno = i16(guest->f.record_no);
    offer_favor_food_panel.open();
    offer_favor_food_panel.chef_unit = i16(chef);
    offer_favor_food_panel.build_chef_preview();
  }
  if (mode == 2) chef_assignment_panel.open_for_offer(chef);
  for (auto _ : state) {
    advance();
    offer_favor_food_panel.update();
    chef_assignment_panel.update();
    city_frame_with_input();
  }
  if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
  if (offer_favor_food_panel.is_visible()) offer_favor_food_panel.close();
}

// Inside the pot with the customer dialogue open: a customer's 400-character
// line typing (started again whenever it is done) beside the figures of the
// customer and the pot's chef.
void dialogue_frames(benchmark::State& state) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  if (!bench_chef(*pot)) return state.SkipWithError("no chef for the pot");
  const i32 guest = unit_array.add(kUnitCustomer);
  if (guest <= 0) return state.SkipWithError("no customer");
  UnitLook& look = unit_array[guest]->f.look;
  look.model_class = u16(model_res.search_class("CUST_M_ADULT"));
  look.model = u16(model_res.search_body("BODY_CUST_M2", 0));
  look.model_set = u16(model_res.search_head("HEAD_CUST_M", 0));
  Cust4Dlg& dialogue = customer_dialog_panel;
  open_customer_dialog_panel();
  std::string line;
  while (line.size() < 400) line += "a fine recipe ";
  dialogue.set_entry(Cust4Dlg::kCustomer, guest, line.substr(0, 400).c_str());
  for (auto _ : state) {
    advance();
    if (DlgEntry* e = dialogue.customer_entry; e && e->finished) e->typed = 0, e->finished = 0;
    dialogue.update();
    city_frame_with_input();
  }
  dialogue.close();
  unit_array.del(guest);
}

// Inside the pot with the recipe book open on a tab of 30 recipes, the
// drop-down open and the dish turning, or no panel at all; the recipes go
// again afterwards.
void recipe_book_frames(benchmark::State& state, bool open) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot->record_no, 1);
  city_view.record_viewed_firm();
  std::vector<i32> made;
  for (int i = 0; i < 30; ++i) made.push_back(recipe_array.add(u16(recipe_res.search("STEAK1")), true, 0));
  RecipeIn& book = recipe_menu_interface;
  if (open) {
    book.open_for_selected_firm();
    book.set_open_flag();
    book.select_recipe(made.front());
    book.dropdown_open = 1;
  }
  for (auto _ : state) {
    advance();
    book.update();
    city_frame_with_input();
  }
  if (book.is_open()) book.close();
  book.reset();
  for (i32 r : made) recipe_array.del(r);
}

void food_menu_frames(benchmark::State& state) {
  with_food_menu_book(state, [&state](FdMenuIn& designer) {
    for (auto _ : state) {
      advance();
      designer.update();
      city_frame_with_input();
    }
  });
}

// Tutorial 6's guide of one step inside the pot, 1,000 calls an iteration:
// step 9's furnishing census over two rooms of kinds 3 and 2 holding 100
// items each, step 18's scan of the food menu designer's groups for the
// dish "SPICYMAR" on the shown spread, and step 12's guide, which only
// reads the detail panel's flag, as the plain alternative.
void tutorial6_guide_calls(benchmark::State& state, int step) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  Floor* storey = pot ? floor_array[pot->get_floor_recno(1)] : nullptr;
  if (!storey) return state.SkipWithError("no Copper Pot");
  auto guide = [&state, step, pot] {
    tutorial.start(6);
    city_view.enter_firm_floor(pot->record_no, 1);
    while (tutorial.cur_step() < step) tutorial.next_step();
    i32 shown = 0;
    for (auto _ : state) {
      for (int i = 0; i < 1000; ++i) shown += tutorial_panel.tut6_guide(1) ? 1 : 0;
      view_2d.clear_batch();
    }
    benchmark::DoNotOptimize(shown);
    tutorial.cleanup();
    tutorial.stop();
    sys.resume_game();
  };
  if (step != 9) {
    if (step == 12) return guide();
    // The designer's spread with the dish among the pot's.
    const i32 spicy = recipe_array.add(u16(recipe_res.search("SPICYMAR")), false, 0);
    FoodMenu* menu = food_menu_array[pot->food_menu_recno];
    const i32 dish = menu ? menu->add_dish(u16(spicy), 5, 1, 0, 0) : 0;
    with_food_menu_book(state, [&guide](FdMenuIn&) { guide(); });
    if (dish) menu->remove_dish(menu->find_dish(u16(spicy)), true);
    recipe_array.del(spicy);
    return;
  }
  // Two rooms in the storey's far corner, each listing one floor item 100
  // times: the census reads every entry.
  i32 item = 0;
  for (i32 i = storey->item_count2(); i >= 1 && !item; --i)
    if (storey->get_item(i)) item = storey->get_item(i)->item_recno;
  if (!item) return state.SkipWithError("no item in the pot");
  std::vector<u16> rooms;
  for (i16 kind : {i16(3), i16(2)}) {
    const i16 x = i16(storey->grid_width - 4 - 3 * i32(rooms.size())), y = i16(storey->grid_height - 4);
    const u16 r = storey->add_room(kind, x, y, i16(x + 1), i16(y + 1));
    if (!r) return state.SkipWithError("no room");
    rooms.push_back(r);
    for (int k = 0; k < 100; ++k) {
      u32 record = u32(item);
      room_array[r]->items.add(&record);
    }
  }
  guide();
  for (u16 r : rooms) {
    room_array[r]->items.clear(0);
    for (i32 i = storey->room_count(); i >= 1; --i)
      if (storey->get_room(i) == r) storey->del_room(i);
  }
}

// The start of a forward turn from (1, 2), taken back after each.
void page_turn_starts(benchmark::State& state) {
  with_food_menu_book(state, [&state](FdMenuIn& designer) {
    for (auto _ : state) {
      designer.current_page = 1;
      designer.set_page_turn(FdMenuIn::kForward);
      designer.start_page_turn();
      state.PauseTiming();
      if (!designer.page_actor) state.SkipWithError("no page model");
      designer.release_page_actor();
      designer.set_page_turn(FdMenuIn::kNoTurn);
      state.ResumeTiming();
    }
  });
}

// Frames during a forward turn, held mid-way so that it never ends.
void page_turn_frames(benchmark::State& state) {
  with_food_menu_book(state, [&state](FdMenuIn& designer) {
    designer.set_page_turn(FdMenuIn::kForward);
    designer.start_page_turn();
    if (!designer.page_actor) return state.SkipWithError("no page model");
    for (auto _ : state) {
      advance();
      designer.turn_start = Misc::get_time() - 300;
      designer.update();
      city_frame_with_input();
    }
    designer.release_page_actor();
    designer.set_page_turn(FdMenuIn::kNoTurn);
  });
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
    turn_backdrop();
    game_option_menu.update();
    city_frame_with_input();
  }
  if (game_option_menu.is_open()) game_option_menu.close();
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
    city_frame_with_input();
  };
  // The storey's models and textures load in the first frames.
  for (int i = 0; i < 10; ++i) frame();
  for (auto _ : state) frame();
  interior_panel.hide();
  bot_menu_bar.hide();
}

// The city view's frame with the upgrade panel on The Copper Pot's page 0:
// every row the demo lists for it, the upgrade preview turning and the
// building of the default upgrades and four ticked ones pulsing (both
// previews rendered); or the bare frame.
void upgrade_frames(benchmark::State& state, bool panel) {
  main_menu.Panel2D::hide();
  city_view.view3d->set_camera(&backdrop);
  bot_menu_bar.hide();
  Firm* pot = copper_pot();
  if (!pot) {
    state.SkipWithError("no Copper Pot");
    return;
  }
  UgExtIn& ug = upgrade_exterior_panel;
  if (panel) {
    ug.unlock_all = 1;
    ug.set_firm(pot->record_no);
    ug.page = 0;
    ug.open();
    for (i32 i = 1; i <= ug.row_count(); ++i) {
      UgExtIn::UpgradeRow& r = *ug.upgrade_rows[size_t(i - 1)];
      if (r.state != UgExtIn::kFree) continue;
      const FirmUpgradeItem& u = firm_upgrade_item_res[r.upgrade];
      if (std::strcmp(u.model_name, "CPAWNING1") == 0) continue;
      r.state = UgExtIn::kTicked;
      ug.selected_row = i16(i);
    }
    ug.build_upgrade_preview();
    ug.build_building_preview();
  }
  auto frame = [] {
    advance();
    turn_backdrop();
    upgrade_exterior_panel.update();
    city_frame_with_input();
  };
  for (int i = 0; i < 5; ++i) frame();
  for (auto _ : state) frame();
  if (panel) {
    ug.close();
    ug.unlock_all = 0;
    ug.set_firm(0);
  }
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

// Inside The Copper Pot: the table pane of a set of five (its preview
// turning), or no panel at all.
void item_detail_frames(benchmark::State& state, bool panel) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  if (!enter_kitchen()) return state.SkipWithError("no Copper Pot");
  i32 table = 0;
  const Floor* storey = city_view.get_floor();
  for (i32 i = 1; storey && i <= storey->item_count() && !table; ++i) {
    const Item* it = storey->get_item2(i);
    const ItemSet* set = it && it->item_class == IDetaiIn::kSetHeadClass ? item_set_array[it->item_set] : nullptr;
    if (set && set->item_count == 5) table = storey->get_item2_recno(i);
  }
  if (!table) return state.SkipWithError("no table set of five");
  if (panel) item_detail_panel.open(IDetaiIn::PANE_TABLE, table);
  auto frame = [] {
    advance();
    item_detail_panel.update();
    city_view.record_viewed_firm();
    city_frame_with_input();
  };
  for (int i = 0; i < 10; ++i) frame();
  for (auto _ : state) frame();
  if (item_detail_panel.is_visible()) item_detail_panel.close();
}

// Upstairs in The Copper Pot with TRIO1 booked on STAGE1: the stage's
// detail panel with its turning preview (1), the booking panel over 20
// rows (2), or no panel (0).
void stage_panel_frames(benchmark::State& state, int panel) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  const i32 pot = city_view.goto_firm_by_name("The Copper Pot", 2);
  if (!pot) return state.SkipWithError("no Copper Pot");
  city_view.enter_firm_floor(pot, 2);
  city_view.record_viewed_firm();
  Firm* firm = city_view.get_viewed_firm();
  const Floor* storey = city_view.get_floor();
  i32 stage = 0;
  for (i32 i = 1; storey && i <= storey->item_count() && !stage; ++i)
    if (Item* it = storey->get_item2(i); it && it->as_stage()) stage = storey->get_item2_recno(i);
  if (!firm || !stage) return state.SkipWithError("no stage");
  const i32 group = firm->hire_perform_group(u16(perform_group_res.search("TRIO1")));
  if (PerformGroup* g = perform_group_array[group]) g->set_stage(stage);
  if (panel == 1) perf_detail_panel.open(stage);
  if (panel == 2) {
    performance_panel.open(stage);
    while (performance_panel.rows.size() < 20) performance_panel.add_row(u16(perform_group_res.search("JUGGLE1")));
    performance_panel.scroll_bar.set_range(1, 20, 1);
  }
  auto frame = [] {
    advance();
    perf_detail_panel.update();
    performance_panel.update();
    city_view.record_viewed_firm();
    city_frame_with_input();
  };
  for (int i = 0; i < 10; ++i) frame();
  for (auto _ : state) frame();
  if (perf_detail_panel.is_visible()) perf_detail_panel.close();
  if (performance_panel.is_visible()) performance_panel.close();
  if (PerformGroup* g = perform_group_array[group]) g->clear_stage();
  for (i32 i = firm->perform_group_count(); i >= 1; --i)
    if (firm->get_perform_group(i) == group) firm->del_perform_group(i);
}

// Inside The Copper Pot: the top bar shown (its rows counted in each of its
// three draws) with the satisfaction box, or no panel at all.
void top_bar_frames(benchmark::State& state, bool bar) {
  main_menu.Panel2D::hide();
  bot_menu_bar.hide();
  if (!enter_kitchen()) return state.SkipWithError("no Copper Pot");
  if (bar)
    top_menu_bar.show();
  else
    top_menu_bar.hide();
  auto frame = [] {
    advance();
    city_view.record_viewed_firm();
    city_frame_with_input();
  };
  for (int i = 0; i < 10; ++i) frame();
  for (auto _ : state) frame();
  top_menu_bar.hide();
}

// ---- alternating samples ------------------------------------------------------------
// A panel's frame and the frame it is compared with are timed as alternating
// short samples (bare, panel, bare, panel...), and a ratio is the median of
// the rounds' ratios: on a loaded machine the two sides then meet the same
// load, where timed minutes apart they differed by a quarter between runs.

struct Pending {
  std::string name;
  std::function<void(benchmark::State&)> run;
  benchmark::TimeUnit unit = benchmark::kNanosecond;
  benchmark::IterationCount fixed = 0;
  Pending* Unit(benchmark::TimeUnit u) {
    unit = u;
    return this;
  }
  Pending* Iterations(benchmark::IterationCount n) {
    fixed = n;
    return this;
  }
};
std::vector<std::unique_ptr<Pending>> pending;

template <class Fn, class... Args>
Pending* later(const char* name, Fn fn, Args... args) {
  auto p = std::make_unique<Pending>();
  p->name = name;
  p->run = [fn, args...](benchmark::State& state) { fn(state, args...); };
  pending.push_back(std::move(p));
  return pending.back().get();
}

struct Ratio {
  std::string what, a, b;
  int places;
};
std::vector<Ratio> ratios;
void ratio(const char* what, const char* a, const char* b, int places, bool) { ratios.push_back({what, a, b, places}); }

// Benchmarks tied by a ratio (directly or through a shared side) form one
// group, run as `rounds()` rounds of all its members in their registered
// order, where its first member was registered; the rest run once, in place.
void register_alternating() {
  std::map<std::string, std::string> group_of;  // name -> its group's root
  std::function<std::string(const std::string&)> root = [&](const std::string& n) {
    auto it = group_of.find(n);
    if (it == group_of.end() || it->second == n) return n;
    return it->second = root(it->second);
  };
  for (const Ratio& r : ratios) {
    group_of.try_emplace(r.a, r.a);
    group_of.try_emplace(r.b, r.b);
    group_of[root(r.a)] = root(r.b);
  }
  auto add = [](const Pending& p, bool sample) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(p.name.c_str(), p.run)->Unit(p.unit);
    if (p.fixed)
      b->Iterations(p.fixed);
    else if (sample && !kvbench::smoke())
      b->Iterations(kSampleFrames);
  };
  std::set<std::string> done;
  for (const auto& p : pending) {
    if (!group_of.count(p->name)) {
      add(*p, false);
      continue;
    }
    const std::string g = root(p->name);
    if (!done.insert(g).second) continue;
    for (int round = 0; round < rounds(); ++round)
      for (const auto& q : pending)
        if (group_of.count(q->name) && root(q->name) == g) add(*q, true);
  }
}

// Keeps every sample's CPU time, in the order of the rounds.
class SampleReporter : public kvbench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        // A sample's name carries its frame count: the ratios name the frame.
        std::string name = r.benchmark_name();
        for (const char* tail : {"/min_time:", "/iterations:"})
          if (const size_t at = name.find(tail); at != std::string::npos) name.erase(at);
        samples[name].push_back(r.GetAdjustedCPUTime());
      }
    RatioReporter::ReportRuns(runs);
  }
  static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  // "what  a / b = ratio": the sides' medians, and the median of the
  // rounds' own ratios (each panel sample over the other side's sample of
  // the same round, so a drift of the running world between rounds cancels).
  void print_round_ratio(const Ratio& r) {
    const auto a = samples.find(r.a), b = samples.find(r.b);
    if (a == samples.end() || b == samples.end() || a->second.empty() || b->second.empty()) return;
    std::vector<double> per_round;
    for (size_t k = 0; k < std::min(a->second.size(), b->second.size()); ++k)
      if (b->second[k] > 0) per_round.push_back(a->second[k] / b->second[k]);
    std::printf("  %-48s %10.3f / %10.3f = %.*f\n", r.what.c_str(), median(a->second), median(b->second), r.places,
                median(per_round));
  }
  std::map<std::string, std::vector<double>> samples;
};

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext(
      "measures",
      "frames of the screens around play (the title, the bottom bar, the credits, the report window, its "
      "reports, goals and management pages, the mini map, the staff panel, the building-site panel, the load page, the "
      "interior "
      "build strip, the upgrade panel, the food menu designer, the recipe book, the customer panel, the top bar, the "
      "sandbox set-up, the "
      "month-end report and "
      "pop-up) against the bare city view frame of the same city and camera, at 1024 x 768");
  if (!bring_up()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
  city_view.view3d->get_camera(&backdrop);
  sys.speed = 1;
  later("upgrade_panel/frame", upgrade_frames, true)->Unit(benchmark::kMillisecond);
  later("upgrade_panel/bare_frame", upgrade_frames, false)->Unit(benchmark::kMillisecond);
  top_menu_bar.hide();  // each measurement that wants it shows it
  later("title/frame", frames, true)->Unit(benchmark::kMillisecond);
  later("title/bare_city_view_frame", frames, false)->Unit(benchmark::kMillisecond);
  later("options/video_page_frame", options_frames, false)->Unit(benchmark::kMillisecond);
  later("options/video_page_list_open_frame", options_frames, true)->Unit(benchmark::kMillisecond);
  later("options/display_mode_change", display_mode_changes)->Unit(benchmark::kMillisecond)->Iterations(4);
  later("bottom_bar/bare_bar_and_site_frames_in_turn", bar_frames_in_turn)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  later("mini_map/bare_and_map_frames_in_turn", map_frames_in_turn)->Unit(benchmark::kMillisecond)->Iterations(1);
  later("tutorial/panel_frame", tutorial_frames, true)->Iterations(kTutorialFrames)->Unit(benchmark::kMillisecond);
  later("tutorial/bare_frame", tutorial_frames, false)->Iterations(kTutorialFrames)->Unit(benchmark::kMillisecond);
  later("tutorial/gate_and_input_10000", tutorial_gate_calls)->Unit(benchmark::kMicrosecond);
  later("tutorial/lesson8_furniture_guide_10000", lesson_furniture_calls, true)->Unit(benchmark::kMicrosecond);
  later("tutorial/lesson8_one_scan_10000", lesson_furniture_calls, false)->Unit(benchmark::kMicrosecond);
  later("tutorial6/census_guide_1000", tutorial6_guide_calls, 9)->Unit(benchmark::kMicrosecond);
  later("tutorial6/dish_scan_guide_1000", tutorial6_guide_calls, 18)->Unit(benchmark::kMicrosecond);
  later("tutorial6/plain_guide_1000", tutorial6_guide_calls, 12)->Unit(benchmark::kMicrosecond);
  later("tutorial/3_census_step_60_people", tutorial3_census_frames, true)->Unit(benchmark::kMicrosecond);
  later("tutorial/3_free_step", tutorial3_census_frames, false)->Unit(benchmark::kMicrosecond);
  later("tutorial/4_set_count_step_200_items", tutorial4_set_count_frames, true)->Unit(benchmark::kMicrosecond);
  later("tutorial/4_free_step", tutorial4_set_count_frames, false)->Unit(benchmark::kMicrosecond);
  later("mini_game/bare_and_concentration_frames_in_turn", mini_game_frames_in_turn)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  later("mini_map/picture_harbourton", map_image_of_city)->Unit(benchmark::kMillisecond);
  later("mini_map/picture_256x256_2000", map_image_of_grid)->Unit(benchmark::kMillisecond);
  if (Firm* pot = copper_pot()) make_hiring_candidates(*pot);
  later("staff_panel/hiring_frame", staff_frames, true)->Unit(benchmark::kMillisecond);
  later("staff_panel/bare_frame", staff_frames, false)->Unit(benchmark::kMillisecond);
  later("customer_dialog/frame", dialogue_frames)->Unit(benchmark::kMillisecond);
  later("news/bare_log_and_tips_frames_in_turn", news_frames_in_turn)->Unit(benchmark::kMillisecond)->Iterations(1);
  later("news/list_checks_5000", news_list_checks)->Unit(benchmark::kMicrosecond);
  later("shop/frame", shop_frames, true)->Unit(benchmark::kMillisecond);
  later("tile_game/cascade_frame", tile_game_frames, true)->Unit(benchmark::kMillisecond);
  later("tile_game/bare_frame", tile_game_frames, false)->Unit(benchmark::kMillisecond);
  later("shop/bare_frame", shop_frames, false)->Unit(benchmark::kMillisecond);
  later("staff_panel/update_and_refresh", staff_refresh)->Unit(benchmark::kMillisecond);
  later("food_menu/spread_frame", food_menu_frames)->Unit(benchmark::kMillisecond);
  later("staff_panel/chef_page_frame", chef_page_frames, true)->Unit(benchmark::kMillisecond);
  later("staff_panel/chef_page_bare_frame", chef_page_frames, false)->Unit(benchmark::kMillisecond);
  later("staff_panel/status_page_frame", status_page_frames, true)->Unit(benchmark::kMillisecond);
  later("staff_panel/status_page_bare_frame", status_page_frames, false)->Unit(benchmark::kMillisecond);
  if (Firm* pot = copper_pot()) make_bench_guests(*pot);
  later("customer_panel/list_frame", customer_frames, 1)->Unit(benchmark::kMillisecond);
  later("customer_panel/guest_frame", customer_frames, 2)->Unit(benchmark::kMillisecond);
  later("customer_panel/bare_frame", customer_frames, 0)->Unit(benchmark::kMillisecond);
  later("offer_dish/frame", chef_pick_frames, 1)->Unit(benchmark::kMillisecond);
  later("chef_assignment/frame", chef_pick_frames, 2)->Unit(benchmark::kMillisecond);
  later("chef_pick/bare_frame", chef_pick_frames, 0)->Unit(benchmark::kMillisecond);
  later("recipe_book/frame", recipe_book_frames, true)->Unit(benchmark::kMillisecond);
  later("recipe_book/bare_frame", recipe_book_frames, false)->Unit(benchmark::kMillisecond);
  later("food_menu/page_turn_start", page_turn_starts)->Unit(benchmark::kMillisecond);
  later("food_menu/page_turn_frame", page_turn_frames)->Unit(benchmark::kMillisecond);
  later("load_page/frame", load_page_frames, true)->Unit(benchmark::kMillisecond);
  later("load_page/bare_frame", load_page_frames, false)->Unit(benchmark::kMillisecond);
  const std::string picture = fill_save_list();
  later("interior_strip/frame", interior_frames, true)->Unit(benchmark::kMillisecond);
  later("interior_strip/bare_frame", interior_frames, false)->Unit(benchmark::kMillisecond);
  later("interior_strip/tab_click", tab_rebuilds)->Unit(benchmark::kMillisecond);
  later("item_detail/table_frame", item_detail_frames, true)->Unit(benchmark::kMillisecond);
  later("item_detail/bare_frame", item_detail_frames, false)->Unit(benchmark::kMillisecond);
  later("stage_panels/detail_frame", stage_panel_frames, 1)->Unit(benchmark::kMillisecond);
  later("stage_panels/booking_frame", stage_panel_frames, 2)->Unit(benchmark::kMillisecond);
  later("stage_panels/bare_frame", stage_panel_frames, 0)->Unit(benchmark::kMillisecond);
  later("credits/three_held_stages", credits_frames)->Unit(benchmark::kMillisecond);
  later("sandbox/page1_frame", sandbox_frames, 1)->Unit(benchmark::kMillisecond);
  later("sandbox/page2_frame", sandbox_frames, 2)->Unit(benchmark::kMillisecond);
  later("month_end/bare_frame", month_end_frames, 0)->Unit(benchmark::kMillisecond);
  later("month_end/report_frame", month_end_frames, 1)->Unit(benchmark::kMillisecond);
  later("month_end/month_popup_frame", month_end_frames, 2)->Unit(benchmark::kMillisecond);
  const bool filled = fill_company();
  if (filled) {
    later("report_window/frame", report_frames, true)->Unit(benchmark::kMillisecond);
    later("report_window/bare_frame", report_frames, false)->Unit(benchmark::kMillisecond);
    later("lists_page/restaurant_frame", list_page_frames, RepoList::restaurants)->Unit(benchmark::kMillisecond);
    later("lists_page/supplier_frame", list_page_frames, RepoList::suppliers)->Unit(benchmark::kMillisecond);
    later("management_page/training_frame", management_frames, RepoMana::training)->Unit(benchmark::kMillisecond);
    later("management_page/loan_frame", management_frames, RepoMana::loan)->Unit(benchmark::kMillisecond);
    later("management_page/research_frame", management_frames, RepoMana::research)->Unit(benchmark::kMillisecond);
    later("management_page/uniforms_frame", management_frames, RepoMana::uniforms)->Unit(benchmark::kMillisecond);
    later("goals_page/goal_view_frame", goals_page_frames, RepoGoal::goal_view)->Unit(benchmark::kMillisecond);
    later("goals_page/score_view_frame", goals_page_frames, RepoGoal::score_view)->Unit(benchmark::kMillisecond);
    later("top_bar/frame", top_bar_frames, true)->Unit(benchmark::kMillisecond);
    later("top_bar/bare_frame", top_bar_frames, false)->Unit(benchmark::kMillisecond);
    later("restaurant_overview/list_frame", overview_frames, false)->Unit(benchmark::kMillisecond);
    later("restaurant_overview/detail_frame", overview_frames, true)->Unit(benchmark::kMillisecond);
    fill_menus();
    later("reports_page/sales_frame", reports_page_frames, RepoRepo::sales)->Unit(benchmark::kMillisecond);
    later("reports_page/rating_frame", reports_page_frames, RepoRepo::rating)->Unit(benchmark::kMillisecond);
    later("reports_page/graph_frame", graph_page_frames)->Unit(benchmark::kMillisecond);
    fill_opinions();
    later("reports_page/complaints_frame", reports_page_frames, RepoRepo::complaints)->Unit(benchmark::kMillisecond);
  }
  // Last: the start replaces the title world.
  later("sandbox/start", sandbox_start)->Unit(benchmark::kMillisecond)->Iterations(3);
  ratio("title frame / bare city view frame (CPU ms; aim at most 1.5)", "title/frame", "title/bare_city_view_frame", 2,
        true);
  ratio("customer dialogue typing with both figures / bare frame inside the pot (CPU ms; aim at most 1.3)",
        "customer_dialog/frame", "staff_panel/chef_page_bare_frame", 2, true);
  ratio("options window, video page over the title / bare city view frame (CPU ms; aim at most 1.5)",
        "options/video_page_frame", "title/bare_city_view_frame", 2, true);
  ratio("options window, video page with a list open / bare city view frame (CPU ms; aim at most 1.5)",
        "options/video_page_list_open_frame", "title/bare_city_view_frame", 2, true);
  ratio("customer panel list over 60 guests / bare frame inside the pot (CPU ms; aim at most 1.3)",
        "customer_panel/list_frame", "customer_panel/bare_frame", 2, true);
  ratio("customer panel guest with its portrait / bare frame inside the pot (CPU ms; aim at most 1.3)",
        "customer_panel/guest_frame", "customer_panel/bare_frame", 2, true);
  ratio("bottom bar frame / bare city view frame with input (CPU ms; aim at most 1.1)", "bottom_bar/frame",
        "bottom_bar/bare_frame", 2, true);
  ratio("credits with three held stages / bare city view frame (CPU ms; aim at most 1.5)", "credits/three_held_stages",
        "title/bare_city_view_frame", 2, true);
  ratio("building-site panel over 30 rows / bare city view frame with input (CPU ms; aim at most 1.3)",
        "building_site/frame", "bottom_bar/bare_frame", 2, true);
  ratio("mini map frame / bare city view frame with input (CPU ms; aim at most 1.1)", "mini_map/frame",
        "mini_map/bare_frame", 2, true);
  ratio("concentration mini-game open / bare city view frame with input (CPU ms; aim at most 1.2)",
        "mini_game/concentration_frame", "mini_game/bare_frame", 2, true);
  ratio("staff panel hiring frame / bare frame inside the pot (CPU ms; aim at most 1.5)", "staff_panel/hiring_frame",
        "staff_panel/bare_frame", 2, true);
  ratio("staff panel on a chef's main page / bare frame inside the pot (CPU ms; aim at most 1.5)",
        "staff_panel/chef_page_frame", "staff_panel/chef_page_bare_frame", 2, true);
  ratio("buy-ingredients panel with its turning preview / bare city view frame (CPU ms; aim at most 1.5)", "shop/frame",
        "shop/bare_frame", 2, true);
  ratio("tile-game panel during a cascade / bare city view frame (CPU ms; aim at most 1.5)", "tile_game/cascade_frame",
        "tile_game/bare_frame", 2, true);
  ratio("offer-a-dish panel with its three previews / the same frame without it (CPU ms; aim at most 1.5)",
        "offer_dish/frame", "chef_pick/bare_frame", 2, true);
  ratio("chef assignment panel with its figure / the same frame without it (CPU ms; aim at most 1.5)",
        "chef_assignment/frame", "chef_pick/bare_frame", 2, true);
  ratio("stage detail panel with its turning stage / the same frame without it (CPU ms; aim at most 1.3)",
        "stage_panels/detail_frame", "stage_panels/bare_frame", 2, true);
  ratio("booking panel over 20 rows / the same frame without it (CPU ms; aim at most 1.15)",
        "stage_panels/booking_frame", "stage_panels/bare_frame", 2, true);
  ratio("message log in list mode / bare frame inside the pot (CPU ms; aim at most 1.15)", "news/message_log_frame",
        "news/bare_frame", 2, true);
  ratio("tips panel with its option bar / bare frame inside the pot (CPU ms; aim at most 1.15)", "news/tips_frame",
        "news/bare_frame", 2, true);
  ratio("staff panel update and refresh / bare frame inside the pot (CPU ms; aim under 0.02)",
        "staff_panel/update_and_refresh", "staff_panel/bare_frame", 4, true);
  ratio("food menu designer on a spread of six lines / bare frame inside the pot (CPU ms; aim at most 1.5)",
        "food_menu/spread_frame", "staff_panel/bare_frame", 2, true);
  ratio("food menu frame during a page turn / still book frame (CPU ms; aim at most 1.3)", "food_menu/page_turn_frame",
        "food_menu/spread_frame", 2, true);
  ratio("load page with 50 saves and a picture / bare city view frame (CPU ms; aim at most 1.5)", "load_page/frame",
        "load_page/bare_frame", 2, true);
  ratio("item detail table pane with its preview / bare interior frame (CPU ms; aim at most 1.5)",
        "item_detail/table_frame", "item_detail/bare_frame", 2, true);
  ratio("interior strip frame / bare interior frame (CPU ms; aim at most 1.3)", "interior_strip/frame",
        "interior_strip/bare_frame", 2, true);
  ratio("upgrade panel with both previews and the pulse / bare city view frame with input (CPU ms; aim at most 2)",
        "upgrade_panel/frame", "upgrade_panel/bare_frame", 2, true);
  ratio("sandbox set-up page 1 with the chef / bare city view frame (CPU ms; aim at most 2)", "sandbox/page1_frame",
        "title/bare_city_view_frame", 2, true);
  ratio("sandbox set-up page 2 with the building / bare city view frame (CPU ms; aim at most 2)", "sandbox/page2_frame",
        "title/bare_city_view_frame", 2, true);
  ratio("active end-of-month report / bare city view frame with input (CPU ms; aim at most 1.5)",
        "month_end/report_frame", "month_end/bare_frame", 2, true);
  ratio("month-progress pop-up / bare city view frame with input (CPU ms; aim at most 1.5)",
        "month_end/month_popup_frame", "month_end/bare_frame", 2, true);
  if (filled)
    ratio("report window with its list over 50 restaurants / bare city view frame (CPU ms; aim at most 2)",
          "report_window/frame", "report_window/bare_frame", 2, true);
  if (filled) {
    ratio("goals page, goal view over two lists of 10 goals / bare city view frame (CPU ms; aim at most 2)",
          "goals_page/goal_view_frame", "report_window/bare_frame", 2, true);
    ratio("goals page, score view with its graph / bare city view frame (CPU ms; aim at most 2)",
          "goals_page/score_view_frame", "report_window/bare_frame", 2, true);
    ratio("top bar and satisfaction box over 50 restaurants / bare frame inside the pot (CPU ms; aim at most 1.1)",
          "top_bar/frame", "top_bar/bare_frame", 2, true);
    ratio("reports page, sales of 50 restaurants since the start / bare city view frame (CPU ms; aim at most 2)",
          "reports_page/sales_frame", "report_window/bare_frame", 2, true);
    ratio("management page, training over 50 restaurants / bare city view frame (CPU ms; aim at most 2)",
          "management_page/training_frame", "report_window/bare_frame", 2, true);
    ratio("management page, loan / bare city view frame (CPU ms; aim at most 2)", "management_page/loan_frame",
          "report_window/bare_frame", 2, true);
    ratio("management page, recipe research / bare city view frame (CPU ms; aim at most 2)",
          "management_page/research_frame", "report_window/bare_frame", 2, true);
    ratio("management page, uniforms with four figures / bare city view frame (CPU ms; aim at most 2)",
          "management_page/uniforms_frame", "report_window/bare_frame", 2, true);
    ratio("reports page, rating of 50 restaurants / bare city view frame (CPU ms; aim at most 2)",
          "reports_page/rating_frame", "report_window/bare_frame", 2, true);
    ratio("reports page, graph with twelve curves / bare city view frame (CPU ms; aim at most 2)",
          "reports_page/graph_frame", "report_window/bare_frame", 2, true);
    ratio("restaurant overview list of 50 restaurants / bare city view frame (CPU ms; aim at most 2)",
          "restaurant_overview/list_frame", "report_window/bare_frame", 2, true);
    ratio("restaurant overview detail view / bare city view frame (CPU ms; aim at most 2)",
          "restaurant_overview/detail_frame", "report_window/bare_frame", 2, true);
    ratio("reports page, complaints of 50 restaurants x 100 opinions / bare city view frame (CPU ms; aim at most 2)",
          "reports_page/complaints_frame", "report_window/bare_frame", 2, true);
  }
  register_alternating();
  benchmark::Initialize(&argc, argv);
  SampleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A panel whose set-up failed measured nothing: named, and the program fails.
  for (const std::string& failed : reporter.failed_runs) std::printf("  NOT MEASURED: %s\n", failed.c_str());
  kvbench::expect_setup("panel benchmarks that measured", double(reporter.reported - int(reporter.failed_runs.size())),
                        double(reporter.reported));
  for (const auto& [name, taken] : turn_samples) {
    std::vector<double>& into = reporter.samples[name];
    into.insert(into.end(), taken.begin(), taken.end());
  }
  std::printf(
      "\nmedians of %d alternating samples of each side (the bottom bar's, the building-site panel's and the mini "
      "map's frames timed in turn with the bare city frame), and the median of the rounds' ratios\n",
      rounds());
  for (const Ratio& r : ratios) reporter.print_round_ratio(r);
  game_file_array.clear();
  std::filesystem::remove(picture);
  benchmark::Shutdown();
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  return kvbench::exit_status();
}
