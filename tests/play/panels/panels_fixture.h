#pragma once
// The program brought up once per process on a copy of the built demo data
// at 1024 x 768 (the program's seams, the shell, every resource, the title
// backdrop), as the game has it when the title first shows; the panels'
// frames drawn into the offscreen back buffer and read back.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "api/city_panels.h"
#include "game/game.h"
#include "world/firm/firm.h"
#include "play/panels/menus/end_month_in.h"
#include "platform/types.h"
#include "ui/dlg_sys.h"
#include "ui/font_2d.h"
#include "ui/txt_box_2d.h"
#include "ui/widget_test_util.h"

namespace panelstest {

// False (the test skipped) when there is no demo data or no device.
bool bring_up();
// The 2D layer's batch of `draw` rendered alone into a cleared frame
// (not presented).
void draw_frame(const std::function<void()>& draw);
// The faults of the texts the last draw_frame put on the screen, one line
// each: a line out of the screen, two lines whose ink overlaps or touches
// on a row, a line hidden by what was drawn after it, a line whose
// colour stands on its background at a contrast below 3 : 1 or which runs
// for most of a row onto a ground it cannot be read on, and a paragraph
// whose box ends before its text. Lines cut with dots fit by
// their cut; a line under a box another drawer drew after it (a panel on
// top, the tutorial box over a bar) is that box's to hide, not read. Empty
// when every text reads.
std::vector<std::string> text_faults();
// The faults as one message, for a failing check.
std::string listed(const std::vector<std::string>& faults);
// The lines of text the last draw_frame drew, in drawing order.
const std::vector<DrawnLine>& drawn_texts();
// The first line of the last frame that reads `text`, or null.
const DrawnLine* drawn_text(const std::string& text);
// True when the line's rectangle and the screen rectangle share a pixel.
bool overlaps(const DrawnLine& l, i32 x1, i32 y1, i32 x2, i32 y2);
// A failure naming `what` and listing the faults of the last frame's texts.
void expect_texts_read(const std::string& what);

// The listed panels drawn in the city view's own passes and order (each
// pass's layers in turn), the others left out.
void draw_city_passes(std::initializer_list<CityScreenPanel> panels);
// Every pass and layer of the three title-side panels.
void draw_menus();
// Presents counted while `run` goes.
u32 count_presents(const std::function<void()>& run);
// Into play: the title's menus put away, and no hold a place view an
// earlier test entered left on the hotkeys.
void leave_title_menus();
// The player's Copper Pot in the viewed city; null once a test sold it.
Firm* copper_pot();

// A click at a screen point as a player makes it: the press, the release
// and a quiet frame, each shown by `frame`.
template <class Frame>
void click_frames(widgettest::InputFrames& input, i32 x, i32 y, Frame&& frame) {
  input.press(x, y);
  frame();
  input.release(x, y);
  frame();
  input.quiet();
  frame();
}

// A key pressed and let go as a player does it, each frame shown by `frame`.
template <class Frame>
void key_frames(widgettest::InputFrames& input, u32 key, Frame&& frame) {
  input.key(key);
  frame();
  input.key_up(key);
  frame();
}

// Two clicks 50 ms apart at the point, each frame shown by `frame`.
template <class Frame>
void double_click_frames(widgettest::InputFrames& input, i32 x, i32 y, Frame&& frame) {
  input.press(x, y);
  frame();
  input.release(x, y);
  frame();
  input.press(x, y, 0, 50);
  frame();
  input.release(x, y);
  frame();
  input.quiet();
  frame();
}

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bring_up()) GTEST_SKIP() << "no demo data or no device";
    // A month an earlier test closed leaves its report up, holding the input.
    if (end_of_month_report.active || end_of_month_report.is_visible()) end_of_month_report.close();
    // A scenario an earlier test started keeps its script running, whose
    // lines would come up in this test's day and hold its input: none runs.
    if (game.script_name[0]) game.set_script_name("");
    if (dialog_system.count() > 0) dialog_system.del_all_dialogs();
    // A text box an earlier test typed into keeps the keys from the hotkeys.
    txtbox_focus = nullptr;
    txtbox_multi_focus = nullptr;
  }
  // A panel closed as the game closes it gives its text box's keys back.
  void TearDown() override {
    if (!IsSkipped()) EXPECT_EQ(txtbox_focus, nullptr) << "a text box still holds the keys";
  }
};

}  // namespace panelstest
