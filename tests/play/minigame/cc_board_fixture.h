/*
 * Gives a test a contest with chosen scores, steps time by hand and reads the drawn panels back as
 * pixels. A test calls contest(), opens the panel it wants, moves on with pass(), draws, and
 * counts colours at the places row_y() and col_x() give. The panels, the place view and the clocks
 * are globals, so SetUp starts them from fixed values and TearDown closes the panels before it
 * deletes their contest.
 */
#pragma once
// The score board's and the result panel's tests on the demo arena
// (cc_arena_fixture.h): the arena shown in the place view's contest mode with
// a contest of the test's own results on it, the clock of Misc::get_time
// under the test's hand, and frames drawn into the offscreen back buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/cook_cont_name_res.h"
#include "gfx/sys3d.h"
#include "platform/timer.h"
#include "play/minigame/cc_arena_fixture.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/cc_stage_fixture.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day_suite.h"
#include "ui/widget_test_util.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/group.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace cctest {

// A variable at namespace scope because the time source is a plain function pointer and can carry
// no fixture object.
inline u32 board_clock = 1000000;
inline u32 read_board_clock() { return board_clock; }

class BoardTest : public ArenaTest {
 protected:
  static void SetUpTestSuite() { enter_suite("cc_board"); }
  void SetUp() override {
    ArenaTest::SetUp();
    if (!arena_ready()) return;
    saved_contest_ = place_->cook_cont;
    board_clock = 1000000;
    plat::set_time_source(&read_board_clock);
    sys.last_ms = 500000;
    game.campaign = 0, game.stage = 0;
    place_view.enter_place(place_->floor_recno);
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
    mouse.x = mouse.y = 5;
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp; without a place nothing below was
    // changed.
    if (!place_) return;
    if (board().is_visible()) board().close();
    if (cook_cont_win_lose_panel.is_visible()) cook_cont_win_lose_panel.close();
    if (contest_) cook_cont_array.del(contest_);
    contest_ = 0;
    place_->cook_cont = saved_contest_;
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kNormal));
    plat::set_time_source(nullptr);
    game.campaign = 0, game.stage = 0;
  }

  static ::CCScoreIn& board() { return cook_cont_score_broad; }

  // The arena's contest of two rounds with two rival teams (team size as
  // given), in `round` with these scores for the player and the rivals.
  CookCont& contest(i32 round, std::vector<std::vector<i32>> scores, i32 team_size = 1) {
    // Call once per test: TearDown deletes just the contest whose id is kept here.
    contest_ = cook_cont_array.add(u16(place_->floor_recno));
    place_->cook_cont = contest_;
    CookCont& c = *cook_cont_array[contest_];
    std::strcpy(c.def_name, "TEST");
    c.def = new CookContDef;
    const std::string text = "{REQUIREMENTS}\n[Others]\n<max_team_size>" + std::to_string(team_size) +
                             "\n[Round1]\n<recipe_class>ST\n[Round2]\n<recipe_class>FR\n{COMPETITORS}\n" +
                             cctest::rival_team(10) + cctest::rival_team(14);
    c.def->parse(text.data(), u32(text.size()));
    c.add_chef(chef_);
    c.chef = 1;
    c.round = i8(round);
    c.step = 21;
    c.results.entries.clear();
    // The first score list belongs to team -1, the player, and the next ones to rivals 0 and 1, so
    // three lists give teams -1, 0 and 1.
    for (size_t i = 0; i < scores.size(); ++i) c.results.entries.push_back({i8(i32(i) - 1), scores[i]});
    return c;
  }
  void pass(u32 ms) {
    // Both clocks move together, then each panel updates once: pass(5000) is one long step, not
    // many frames.
    board_clock += ms;
    sys.last_ms += ms;
    board().update();
    cook_cont_win_lose_panel.update();
  }
  static void draw() {
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) board().dispatch_draw(layer);
    view_2d.render();
    sys3d.end_frame();
  }
  static void draw_result() {
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) cook_cont_win_lose_panel.dispatch_draw(layer);
    view_2d.render();
    sys3d.end_frame();
  }
  // Pixels of the rectangle close to the opaque colour.
  static i32 count_colour(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA c) {
    i32 n = 0;
    for (u32 p : kvtest::back_buffer_pixels(x1, y1, x2, y2)) {
      const i32 r = i32((p >> 16) & 255), g = i32((p >> 8) & 255), b = i32(p & 255);
      // Each channel may differ by at most 11, so 200 matches 189 to 211; the comparison adds 1 or
      // 0 to the count.
      n += std::abs(r - c.r) < 12 && std::abs(g - c.g) < 12 && std::abs(b - c.b) < 12;
    }
    return n;
  }
  // A fixed last argument keeps the positions below independent of how far pass() has moved the
  // clock.
  static CCScoreLayout arrived() { return ::CCScoreIn::layout(screen_layout.width, screen_layout.height, 5000); }
  static i32 row_y(i32 i) { return arrived().y0 + 40 + 36 * i; }
  // Rounds count from 1 and rows from 0: round 2 lies at x0 + 260, row 2 at y0 + 112.
  static i32 col_x(i32 round) { return arrived().x0 + 192 + 68 * (round - 1); }
  void click_button() {
    const CCScoreLayout l = arrived();
    const i32 x = l.next_x + 112, y = l.y0 + 225 + 12;
    // A frame is drawn before the press and again before the release, so each input step meets a
    // freshly painted board.
    draw();
    input_.press(x, y);
    board().dispatch_input(0);
    draw();
    input_.release(x, y);
    board().dispatch_input(0);
    input_.quiet();
  }

  // Id 0 stands for no contest, so a test that never calls contest() deletes nothing.
  i32 saved_contest_ = 0, contest_ = 0;
};

}  // namespace cctest
