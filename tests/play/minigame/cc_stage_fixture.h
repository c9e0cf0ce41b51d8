#pragma once
// The contest place on the demo world (cc_arena_fixture.h): the arena's
// own contest given the test's definition and the arena shown in the place
// view; the clock of Misc::get_time under the test's hand, the stage panels
// recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/sys.h"
#include "platform/timer.h"
#include "play/minigame/cc_arena_fixture.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cc_stage.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "view/cam_man.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace cctest {

// What the stage asked of the panels that follow it.
class StagePanels : public CCStagePanels {
 public:
  bool cooking_stage_open() override { return cooking_open; }
  void open_cooking_stage() override { ++cooking_opened, cooking_open = true; }
  void open_cooking_end_dialog() override { ++end_dialogs; }
  bool minigame_open() override { return minigame; }
  void close_minigames() override { ++minigames_closed, minigame = false; }
  bool score_board_open() override { return false; }
  void open_score_board() override { ++score_boards; }
  void open_result_panel() override { ++results, result_open = true; }
  bool result_panel_open() override { return result_open; }
  void reopen_result_panel() override { ++results_reopened, result_open = true; }

  bool cooking_open = false, minigame = false, result_open = false;
  i32 cooking_opened = 0, end_dialogs = 0, minigames_closed = 0, score_boards = 0, results = 0;
  i32 results_reopened = 0;
};

inline u32 test_clock = 1000000;
inline u32 read_test_clock() { return test_clock; }

class StageTest : public ArenaTest {
 protected:
  static void SetUpTestSuite() { enter_suite("cc_stage"); }
  void SetUp() override {
    ArenaTest::SetUp();
    if (!arena_ready()) return;
    contest_ = cook_cont_array[place_->cook_cont];
    ASSERT_NE(contest_, nullptr);
    test_clock = 1000000;
    plat::set_time_source(&read_test_clock);
    set_cc_stage_panels(&panels_);
    saved_mode_ = sys.view_mode;
    place_view.enter_place(place_->floor_recno);
    sys.set_view_mode(4, 1);
    ASSERT_EQ(place_view.get_place(), place_);
    sys.elapsed_ms = 20;
  }
  void TearDown() override {
    set_cc_stage_panels(nullptr);
    plat::set_time_source(nullptr);
    if (sys.view_mode == 4) place_view.exit();
    sys.set_view_mode(saved_mode_, 0);
    cook_cont_reg_panel.chefs.clear();
  }

  // The arena's contest on this definition, registration open.
  CookCont& use(const std::string& text) {
    CookCont& c = *contest_;
    c.free_def();
    c.start(u16(place_->floor_recno));
    std::strcpy(c.def_name, "TEST");
    c.def = new CookContDef;
    c.def->parse(text.data(), u32(text.size()));
    c.chefs.clear(1);
    return c;
  }
  // A frame of the stage: the camera mover, then the contest.
  void frame() {
    if (place_view.cam_man && place_view.cam_man->process(test_clock, sys.elapsed_ms))
      place_view.view3d->set_camera(&place_view.cam_man->current);
    contest_->process();
    test_clock += sys.elapsed_ms;
    sys.last_ms += sys.elapsed_ms;
  }
  // Frames until the step is reached (false after `max` frames).
  bool run_to(i16 step, i32 max = 2000) {
    for (i32 i = 0; i < max; ++i) {
      if (contest_->step == step) return true;
      frame();
    }
    return contest_->step == step;
  }
  void quick_click() {
    input_.press(500, 400);
    input_.release(500, 400);
  }
  // The contest avatars of the arena of a team (-1 the player's).
  std::vector<UnitPlayer*> avatars(i32 team) const {
    std::vector<UnitPlayer*> out;
    for (i32 i = place_->unit_count(); i >= 1; --i)
      if (Unit* u = unit_array[place_->get_unit(i)]; u && u->as_player() && u->as_player()->p.contest_kitchen == team)
        out.push_back(u->as_player());
    return out;
  }
  Camera3D camera() const {
    Camera3D c;
    place_view.view3d->get_camera(&c);
    return c;
  }

  CookCont* contest_ = nullptr;
  StagePanels panels_;
  i8 saved_mode_ = 0;
};

// Two rounds; the player's record at (6, 4) working at (6, 8); rival
// teams as given.
inline std::string stage_def(const std::string& teams) {
  return "{REQUIREMENTS}\n[Others]\n<max_team_size>1\n<reg_fee>500\n[Round1]\n<recipe_class>ST\n[Round2]\n"
         "<recipe_class>FR\n{PLAYER}\n[PlayerPos]\n<player_pos>6,4,s,6,8,s\n<finish_pos>8,14,n,4,14,n\n"
         "<player_recipe_pos>6,12\n<active_area>4,6,8,10\n{COMPETITORS}\n" +
         teams;
}

inline std::string rival_team(i32 x) {
  const std::string a = std::to_string(x), b = std::to_string(x + 2);
  return "[Team]\n<team_name>QUILLET\n<competitor>Valdor,QUILLET,55,80,5\n<comp_pos>" + a + ",4,s," + a +
         ",8,s\n<round_admit>1,STEAK1\n<comp_active_area>" + std::to_string(x - 2) + ",6," + b +
         ",10\n<comp_recipe_pos>" + a + ",12\n";
}

}  // namespace cctest
