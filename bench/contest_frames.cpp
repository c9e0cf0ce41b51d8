// The contest's frames in the demo arena at 1024 x 768 on the software
// renderer, each against the bare place view frame of the same scene (the
// ARENA.FLM grid, the arena's inside, a light, 40 avatars walking):
// - registration step 2: the stage's orbit, the registration panel's
//   carousel of three chefs turning from one to the next and its drawing;
// - stage step 11: the player's team walking to its stations with the
//   camera following the first chef;
// - the score board during its reveal (reopened when the last row is in);
// - the result panel on its skill page, three chefs' cards and bars.
// Aim: at most 1.5 x the bare frame.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "gfx/sys3d.h"
#include "headless_screen.h"
#include "support/demo_arena.h"
#include "lib/content_build.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/minigame/minigame_link.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/data_tables.h"
#include "support/demo_restaurant_data.h"
#include "support/demo_city_tables.h"
#include "view/base_view.h"
#include "view/cam_man.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_types.h"

namespace {

constexpr u32 kContestFrameMs = 16;
constexpr i32 kCrowd = 40, kCarousel = 3;

MinigameLink contest_link;
Place* contest_arena = nullptr;
CookCont* stage = nullptr;
std::vector<Unit*> crowd;
std::vector<UnitPlayer*> team;

void contest_advance() { kvbench::advance_place_frame(kContestFrameMs); }

bool open_contest_arena() {
  contest_arena = kvbench::open_bench_arena(contest_link, 20240620);
  if (!contest_arena) return false;
  contest_arena->cook_cont = cook_cont_array.add(u16(contest_arena->floor_recno));
  stage = cook_cont_array[contest_arena->cook_cont];
  std::strcpy(stage->def_name, "BENCH");
  stage->def = new CookContDef;
  const std::string text =
      "{REQUIREMENTS}\n[Others]\n<max_team_size>3\n{PLAYER}\n[PlayerPos]\n<player_pos>10,10,s,30,40,s\n"
      "<player_pos>12,10,s,34,40,s\n<player_pos>14,10,s,38,40,s\n[Round1]\n<recipe_class>ST\n[Round2]\n"
      "<recipe_class>FR\n";
  stage->def->parse(text.data(), u32(text.size()));
  sys.view_mode = 4;
  place_view.enter_place(contest_arena->floor_recno);
  place_view.enter();
  kvbench::dress_demo_arena();
  crowd = kvbench::add_walking_crowd(*contest_arena, kCrowd);
  kvbench::watch_arena();

  // The registration's chefs: chef records of their own, off every floor.
  cook_cont_reg_panel.Init();
  cook_cont_score_res.load("CCSCORE");
  cook_cont_winlose_res.load("CCWINLOS");
  cook_cont_winlose_chef_res.load("CCWLCHEF");
  cook_cont_score_broad.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
  cook_cont_win_lose_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
  const i16 model = model_res.search_unique("UNIQ_QUILLET", 0);
  for (i32 i = 0; i < kCarousel; ++i) {
    const i32 record = unit_array.add(kUnitChef);
    if (Unit* u = record ? unit_array[record] : nullptr) {
      u->f.look.unique_model = u16(model);
      cook_cont_reg_panel.chefs.push_back({u16(record), 0});
    }
  }
  cook_cont_reg_panel.show();
  cook_cont_reg_panel.cook_cont = stage;
  cook_cont_reg_panel.def = stage->def;
  cook_cont_reg_panel.step = 2;
  cook_cont_reg_panel.selected = 1;
  cook_cont_reg_panel.build_preview_carousel();
  std::printf("demo arena: %zu avatars, %d carousel chefs\n", crowd.size(), kCarousel);
  return true;
}

void crowd_on() { kvbench::keep_walking(*contest_arena, crowd); }

void place_frame() {
  contest_advance();
  place_view.process();
  place_view.render_ordered();
  place_view.render();
  crowd_on();
}

// The renderer may hold a frame's drawing until a fence: every measured
// frame ends with one, so each pays for its own drawing.
void fence() { plat::gfx_finish(sys3d.device); }

void bare_frame(benchmark::State& state) {
  stage->step = 0;
  for (auto _ : state) {
    place_frame();
    fence();
  }
}

// Step 4 with the panel: the carousel turns to the next chef whenever the
// last turn has ended.
void registration_frame(benchmark::State& state) {
  CCRegIn& reg = cook_cont_reg_panel;
  stage->step = 4;
  for (auto _ : state) {
    if (!reg.preview_camera->is_moving()) reg.select_chef(i16(reg.selected % kCarousel + 1));
    place_frame();
    if (reg.preview_camera->process()) reg.preview_view->set_camera(&reg.preview_camera->current);
    reg.render_preview();
    for (u8 layer : {1, 2, 4}) {
      reg.dispatch_draw(layer);
      reg.draw_skill_table(layer);
    }
    view_2d.clear_batch();
    fence();
  }
}

// Step 11: the team sent from the start cells to its stations, again each
// time it arrived, the camera following its first chef.
void walking_frame(benchmark::State& state) {
  for (auto _ : state) {
    bool arrived = true;
    for (UnitPlayer* a : team) arrived = arrived && a->f.task.state == UnitPlayer::kStateContestWait;
    if (arrived) {
      for (UnitPlayer* a : team) {
        a->set_location(a->f.floor, 10 + 2 * (a->p.contest_slot - 1), 10);
        a->f.task.state = UnitPlayer::kStateToStation;
      }
      place_view.camera_follow_unit(team.empty() ? 0 : team.front()->f.record_no, 500.0f, 0.2f);
    }
    stage->step = 11;
    stage->unit = team.empty() ? 0 : u16(team.front()->f.record_no);
    place_frame();
    fence();
  }
}

// The board of round 1 with three entries, its reveal running.
void score_board_frame(benchmark::State& state) {
  CCScoreIn& board = cook_cont_score_broad;
  stage->step = 21;
  stage->round = 1;
  stage->results.entries = {{-1, {30, 0}}, {0, {30, 0}}, {1, {20, 0}}};
  board.open();
  for (auto _ : state) {
    if (Misc::get_time() - board.open_time > CCScoreIn::kSlideMs + 4 * CCScoreIn::kRowMs) board.open();
    place_frame();
    board.update();
    for (u8 layer : {1, 2, 4}) board.dispatch_draw(layer);
    view_2d.clear_batch();
    fence();
  }
  board.close();
  stage->results.entries.clear();
}

// The result panel's skill page for the three carousel chefs.
void result_page_frame(benchmark::State& state) {
  CCWinLosIn& result = cook_cont_win_lose_panel;
  stage->step = 25;
  stage->results.entries = {{-1, {50, 40}}, {0, {30, 20}}};
  for (const CCRegInChef& c : cook_cont_reg_panel.chefs) stage->add_chef(c.unit);
  CookContPrize prize;
  prize.skill_points = 10;
  prize.skill_class = 1, prize.skill_type = 4;
  stage->def->prizes = {prize};
  result.show();
  result.page = 4, result.prev_page = 3;
  for (auto _ : state) {
    if (Misc::get_time() - result.page_time > CCWinLosIn::kBarDelayMs + CCWinLosIn::kBarMs)
      result.page_time = Misc::get_time();
    place_frame();
    for (u8 layer : {1, 2, 4}) result.dispatch_draw(layer);
    view_2d.clear_batch();
    fence();
  }
  result.close();
  stage->chefs.clear(1);
  stage->def->prizes.clear();
  stage->results.entries.clear();
}

void make_team() {
  for (i32 i = 1; i <= kCarousel; ++i) {
    const i32 made = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", i16(8 + 2 * i), 10, 4, "", "Team");
    UnitPlayer* a = made ? unit_array[made]->as_player() : nullptr;
    if (!a) continue;
    a->p.contest_kitchen = -1;
    a->p.contest_slot = i16(i);
    a->set_task(UnitPlayer::kTaskCookContest, 0);
    team.push_back(a);
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "the contest's frames in the demo arena at 1024 x 768: registration step 2 with the "
                              "carousel turning, and stage step 11 with the team walking and the camera following, "
                              "each against the bare place view frame");
  if (!open_contest_arena()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
  install_minigame_api(contest_link);
  make_team();
  for (int i = 0; i < (kvbench::smoke() ? 2 : 60); ++i) place_frame();
  benchmark::RegisterBenchmark("contest/bare_place_frame", bare_frame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contest/registration_step2", registration_frame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contest/stage_step11", walking_frame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contest/score_board_reveal", score_board_frame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contest/result_skill_page", result_page_frame)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("registration step 2 / bare frame (ms)", "contest/registration_step2",
                       "contest/bare_place_frame", 2);
  reporter.print_ratio("stage step 11 / bare frame (ms)", "contest/stage_step11", "contest/bare_place_frame", 2);
  reporter.print_ratio("score board reveal / bare frame (ms)", "contest/score_board_reveal", "contest/bare_place_frame",
                       2);
  reporter.print_ratio("result skill page / bare frame (ms)", "contest/result_skill_page", "contest/bare_place_frame",
                       2);
  cook_cont_reg_panel.close();
  cook_cont_reg_panel.Release();
  cook_cont_score_broad.Panel2D::close();
  cook_cont_win_lose_panel.Panel2D::close();
  cook_cont_score_res.release();
  cook_cont_winlose_res.release();
  cook_cont_winlose_chef_res.release();
  place_view.leave();
  place_view.deinit();
  cook_cont_array.deinit();
  floor_array.deinit();
  unit_array.clear();
  BaseView::deinit_globals();
  kvtest::release_cities_and_city_tables();
  group_array.deinit();
  animation_res.deinit();
  GamePlayConst::reset();
  kvbench::release_set_and_tables();
  benchmark::Shutdown();
  return 0;
}
