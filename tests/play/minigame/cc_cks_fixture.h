#pragma once
// The cooking stage panel's tests on the demo arena (cc_arena_fixture.h):
// the arena shown in the place view's contest mode, a contest of
// the test's own definition on it with the player's chef entered, and the
// panel opened as the stage run opens it. Frames are drawn into the
// offscreen back buffer; input goes through the input object's queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/recipe_res.h"
#include "gfx/sys3d.h"
#include "play/minigame/cc_arena_fixture.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cc_mgame.h"
#include "play/panels/people/chef_as_in.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/manage/recipe_in.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day_suite.h"
#include "ui/widget_test_util.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_types.h"

namespace ckstest {

using kvtest::DemoDay;

// Two rounds by class, as the demo contest has them.
inline const char* kTwoRounds = "[Round1]\n<recipe_class>ST\n[Round2]\n<recipe_class>FR\n";

class CksTest : public cctest::ArenaTest {
 protected:
  static void SetUpTestSuite() { enter_suite("cc_cks_in"); }
  void SetUp() override {
    ArenaTest::SetUp();
    if (!arena_ready()) return;
    saved_contest_ = place_->cook_cont;
    cc_cks_others.reset();
    reset_mini_game_play_counts(5);
    game.campaign = 0, game.stage = 0;
    misc.set_seed(77);
    Unit::waiting_time = 0;
    place_view.enter_place(place_->floor_recno);
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
    mouse.x = mouse.y = 500;
  }
  void TearDown() override {
    if (!place_) return;
    if (cook_cont_cs_panel.is_visible()) cook_cont_cs_panel.close();
    recipe_menu_interface.close();
    recipe_menu_interface.reset();
    if (sys.running == 0) sys.resume_game();
    cc_cks_others.reset();
    if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
    chef_assignment_panel.contest_entry = nullptr;
    for (i32 k = 1; k <= 5; ++k)
      if (cc_mini_game_panel(k)->is_visible()) cc_mini_game_panel(k)->close();
    reset_mini_game_play_counts(5);
    if (contest_) cook_cont_array.del(contest_);
    contest_ = 0;
    place_->cook_cont = saved_contest_;
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kNormal));
    game.campaign = 0, game.stage = 0;
  }

  // The arena's contest of the definition, entered with the chef `chefs`
  // times, in round 1 of the choosing phase, and the panel opened.
  CookCont& start_contest(const std::string& text, i32 chefs = 1) {
    contest_ = cook_cont_array.add(u16(place_->floor_recno));
    place_->cook_cont = contest_;
    CookCont& c = *cook_cont_array[contest_];
    std::strcpy(c.def_name, "TEST");
    c.def = new CookContDef;
    c.def->parse(text.data(), u32(text.size()));
    for (i32 i = 0; i < chefs; ++i) c.add_chef(chef_);
    c.round = 1;
    c.phase = kContestEntered;
    c.step = 14;
    cook_cont_cs_panel.open();
    return c;
  }

  // An avatar on the arena: -1 the player's side with its chef position,
  // else the rival team and its cook index.
  UnitPlayer& avatar(i16 team, i16 slot, i32 state = UnitPlayer::kStateCooking) {
    UnitPlayer& u = *unit_array[unit_array.add(kUnitPlayer1)]->as_player();
    UnitLook look;
    u.init(kUnitPlayer1, u16(place_->floor_recno), 3, 3, look, 0);
    place_->add_unit(u16(u.f.record_no), true);
    u.p.contest_kitchen = team;
    u.p.contest_slot = slot;
    u.f.task.state = state;
    return u;
  }

  // One frame: the panel's three layers drawn into the cleared back buffer
  // (which arms what it paints), then its input step.
  bool frame() {
    draw();
    return cook_cont_cs_panel.HandleInput(0);
  }
  static void draw() {
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) cook_cont_cs_panel.dispatch_draw(layer);
    for (u8 layer : {1, 2, 4}) cook_cont_cs_panel.draw_dialog(layer);
    view_2d.render();
    sys3d.end_frame();
    kvtest::dump_back_buffer_if_asked("KV_CKS_FRAME", screen_layout.width, screen_layout.height);
  }
  // A quick left click at the point; whether any of its frames was taken.
  bool click(i32 x, i32 y) {
    frame();
    input_.press(x, y);
    bool taken = frame();
    input_.release(x, y);
    taken = frame() || taken;
    input_.quiet();
    return frame() || taken;
  }
  bool click(const Button2D& b) { return click((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2); }
  // Chef button i, by its top edge: on the demo day's small screen the
  // quit button reaches up over the buttons' lower half.
  bool chef_click(i32 i) {
    const Button2D& b = *(*cook_cont_cs_panel.chef_buttons)[size_t(i - 1)];
    return click((b.x1 + b.x2) / 2, b.y1 + 3);
  }

  i32 saved_contest_ = 0, contest_ = 0;
};

}  // namespace ckstest
