// The dialogue box of the event scripts: entries and choices, the typing,
// clicks and Space, choosing, the growing layout, the frame and dots read
// back from the screen, the texture's release, and the shell's link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/sys.h"
#include "gfx/texture_manager.h"
#include "set_test_util.h"
#include "support/recording_seams.h"
#include "ui/dlg_sys.h"
#include "ui/pop_up_win.h"
#include "ui/txt_box_2d.h"
#include "ui/ui_link.h"
#include "support/test_support.h"

namespace {

using namespace txttest;

// Each image is one flat colour that no other image uses, so a single pixel read back from the
// screen tells which image was drawn there. The sizes matter as well: the tests derive positions
// from the 16 pixel left column, the 32 pixel top row and the 10 by 10 lamps. Each _hl dot is its
// _up dot with 100 added to the red.
constexpr const char* kDlgSource = R"(
image topL 16 32
  fill 255 0 0
image top1 4 32
  fill 0 255 0
image top2 32 32
  fill 0 0 255
image top3 4 32
  fill 255 255 0
image topR 24 32
  fill 0 255 255
image L 16 4
  fill 255 0 255
image middle1 4 4
  fill 128 128 128
image R 24 4
  fill 255 128 0
image botL 16 24
  fill 0 128 255
image bot 4 24
  fill 128 0 255
image botR 24 24
  fill 255 255 255
image selecbar 4 4
  fill 64 64 64
image light_r 10 10
  fill 200 0 0
image light_y 10 10
  fill 200 200 0
image dot1_up 37 17
  fill 10 20 30
image dot2_up 37 17
  fill 20 30 40
image dot3_up 37 17
  fill 30 40 50
image dot1_hl 37 17
  fill 110 20 30
image dot2_hl 37 17
  fill 120 30 40
image dot3_hl 37 17
  fill 130 40 50
image arrdn_up 16 16
  fill 1 2 3
image arrdn_hl 16 16
  fill 4 5 6
)";

// With alpha in the top byte, as the glyph quads carry their colours. Pixels read back with at()
// are compared without it, as in 0xFF0000.
constexpr u32 kDlgSysYellow = 0xFFFFFF00u, kBlack = 0xFF000000u, kDlgSysRed = 0xFFFF0000u;

// Runs a box of its own against recorded seams, made-up fonts and a made-up image set. Time moves
// only when a test sets it: sys.elapsed_ms drives the typing, sys.last_ms the texture's release,
// and clock.now the dots and the key repeat.
class DlgSysTest : public settest::SetSuite {
 protected:
  // The fonts, the image set, the seam callbacks and the view mode are in place before init(),
  // which picks the box's height on the screen from the view mode.
  void SetUp() override {
    SetSuite::SetUp();
    load(font_verdana_12, "v12", fonttest::kLayout, 1);
    load(font_verdana_10_bold, "v10b", fonttest::kLayout, 1);
    load_sets({{&dialog_system_res, {"DLGSYS", kDlgSource}}});
    // Only unit 7 has a name. For other units the seam answers null, which the box must store as
    // an empty name.
    units.on_speaker_name = [](i32 unit) { return unit == 7 ? "Ann" : nullptr; };
    // Packs the three arguments into one decimal number, so a call with 1, 1, 0 is recorded as
    // 110.
    views.on_close_city_interfaces = [this](u8 a, u8 b, u8 c) { closes.push_back(a * 100 + b * 10 + c); };
    sys.view_mode = 0;
    sys.elapsed_ms = 0;
    sys.last_ms = 1;
    in.move(0, 0);
    dlg.init();
  }
  // The box goes first, while the fonts and the image set it draws with still exist. Some tests
  // have called deinit() themselves by then, so a second call has to be harmless.
  void TearDown() override {
    dlg.deinit();
    font_verdana_12.release();
    font_verdana_10_bold.release();
    sys.view_mode = 0;
    sys.elapsed_ms = sys.last_ms = 0;
    SetSuite::TearDown();
  }
  // One frame of input: a left press at (x, y).
  i32 click(int px, int py) {
    // The 0 given to detect() says that nobody has taken this frame's input yet; a test that
    // passes 1 gets no click.
    in.press(px, py);
    return dlg.detect(0);
  }
  // One frame drawn with `ms` elapsed.
  void frame(u32 ms, u8 layer = 7) {
    // The batch is emptied before drawing, so quads() afterwards holds this frame alone. The layer
    // is a set of bits: 4 draws and types the text, 1 draws the frame and lamps, and the default 7
    // includes both.
    sys.elapsed_ms = ms;
    sys.last_ms += ms;
    view_2d.clear_batch();
    dlg.draw(layer);
  }
  // The box's references (the batch's dropped first).
  i32 uses_of_texture() const {
    // The batch holds a reference to the texture it last drew with, which would be counted as the
    // box's. Emptying it also discards the quads, so read those before calling this.
    view_2d.clear_batch();
    Texture* t = texture_manager.find_texture("DLGSYS");
    return t ? t->ref_count : 0;
  }

  // The recorders stand before the swaps that refer to them. Members are destroyed in reverse
  // order, so the recorders outlive the swaps, and dlg, declared last, goes while the seams are
  // still in place.
  RecordingUiUnitSeam units;
  RecordingUiViewSeam views;
  SeamSwap<UiUnitSeam> unit_swap{ui_unit_seam, install_ui_unit_seam, units};
  SeamSwap<UiViewSeam> view_swap{ui_view_seam, install_ui_view_seam, views};
  std::vector<int> closes;
  DlgSys dlg;
};

TEST_F(DlgSysTest, InitPlacesTheBoxHigherOverTheCity) {
  EXPECT_EQ(std::vector<int>({dlg.x, dlg.y, dlg.w, dlg.h}), std::vector<int>({15, 320, 400, 150}));
  EXPECT_EQ(dlg.speed, 40.0f);
  EXPECT_EQ(dlg.debug, 0);
  EXPECT_EQ(dlg.count(), 0);
  // init() does nothing on a box already set up, so the view mode can only take effect after a
  // deinit().
  dlg.deinit();
  EXPECT_FALSE(dlg.initialised);
  sys.view_mode = 3;
  dlg.init();
  EXPECT_EQ(dlg.y, 280);
  // A value init() would not choose: if the second call did any work, y would be back at 280.
  dlg.y = 5;
  dlg.init();  // once only
  EXPECT_EQ(dlg.y, 5);
}

TEST_F(DlgSysTest, EntriesTakeTheSpeakersNameAndStableNumbers) {
  EXPECT_EQ(dlg.add_dialog(7, "Hello"), 1);
  // Adding an entry asks for the city interfaces to be closed once, with the arguments 1, 1, 0.
  EXPECT_EQ(closes, std::vector<int>({110}));
  const DlgEntry* e = dlg.entry(1);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "Ann");
  EXPECT_STREQ(e->text, "Hello");
  EXPECT_EQ(std::vector<int>({e->x, e->y, e->w}), std::vector<int>({15, 30, 356}));
  EXPECT_EQ(e->normal, 1);
  EXPECT_FALSE(e->shown);
  // The entry keeps its right edge but not its left one. The text area ends at 15 + 356 = 371, so
  // a start at 40 leaves a width of 371 - 40 = 331, and x is then moved to 15.
  EXPECT_EQ(dlg.add_dialog(3, "Who?", 40, 50, 139, 99), 2);
  EXPECT_STREQ(dlg.entry(2)->name, "");
  // Laid out: at the text area's corner, its width from where it stood.
  EXPECT_EQ(std::vector<int>({dlg.entry(2)->x, dlg.entry(2)->y, dlg.entry(2)->w}), std::vector<int>({15, 30, 331}));
  EXPECT_EQ(dlg.count(), 2);
  dlg.remove_dialog(1);
  // Removing a number that is already free changes nothing: the count stays at 1.
  dlg.remove_dialog(1);
  EXPECT_EQ(dlg.count(), 1);
  EXPECT_EQ(dlg.entry(1), nullptr);
  // The freed number 1 is given out again while entry 2 keeps its own, so scripts can hold on to
  // the numbers of living entries.
  EXPECT_EQ(dlg.add_dialog(0, "again"), 1);
  dlg.del_all_dialogs();
  EXPECT_EQ(dlg.count(), 0);
  EXPECT_EQ(dlg.add_dialog(0, "fresh"), 1);
  // Numbers that name no entry.
  EXPECT_EQ(dlg.entry(0), nullptr);
  EXPECT_EQ(dlg.entry(9), nullptr);
  EXPECT_EQ(dlg.add_choice(9, "no", 1), 0);
  EXPECT_EQ(dlg.selected_choice(9), 0);
  EXPECT_FALSE(dlg.choice_clicked(9));
}

TEST_F(DlgSysTest, TextTypesAtFortyCharactersASecond) {
  const std::string text(100, 'a');
  dlg.add_dialog(0, text.c_str());
  u32 ms = 0;
  // 100 characters at 40 a second take 2.5 seconds, which is 25 frames of 100 ms. The limit of
  // 10000 ms ends the loop if the typing gets stuck.
  while (!dlg.entry(1)->shown && ms < 10000) {
    frame(100);
    ms += 100;
  }
  EXPECT_EQ(ms, 2500u);
  EXPECT_EQ(dlg.entry(1)->typed, 100.0f);
  // Only the typed glyphs are drawn: 40 after one second.
  dlg.del_all_dialogs();
  dlg.add_dialog(0, text.c_str());
  frame(1000);
  // No time passes in this frame, so it draws just what the frame before has typed: 1000 ms at 40
  // a second.
  frame(0, 4);
  EXPECT_EQ(quads().size(), 40u);
  // Text is drawn on layer 4 only, so other passes do not type.
  frame(1000, 1);
  EXPECT_EQ(dlg.entry(1)->typed, 40.0f);
}

// Passing a line takes two clicks with a draw between them. The first sets typed to the full
// length, the draw marks the entry as shown, and only a click on a shown entry advances.
TEST_F(DlgSysTest, AClickFinishesTheTypingAndTheNextOneAdvances) {
  dlg.add_dialog(0, "A line to read");
  frame(100);
  EXPECT_EQ(click(600, 10), 1);  // anywhere on the screen
  EXPECT_TRUE(dlg.clicked);
  // All 14 characters of the line, although 100 ms of typing had reached only the fourth.
  EXPECT_EQ(dlg.entry(1)->typed, 14.0f);
  EXPECT_FALSE(dlg.advanced());  // typing ended, but it is not shown yet
  frame(0);
  EXPECT_TRUE(dlg.entry(1)->shown);
  in.quiet();
  EXPECT_EQ(dlg.detect(0), 0);
  EXPECT_FALSE(dlg.advanced());
  click(600, 10);
  EXPECT_TRUE(dlg.advanced());
  // Input someone else took is not looked at.
  in.press(600, 10);
  // A frame whose input is taken also clears the click remembered from the frame before, so
  // advanced() does not answer true twice for one click.
  EXPECT_EQ(dlg.detect(1), 0);
  EXPECT_FALSE(dlg.clicked);
  EXPECT_FALSE(dlg.advanced());
  // A right click does not count.
  in.press(600, 10, 1);
  EXPECT_EQ(dlg.detect(0), 0);
}

TEST_F(DlgSysTest, SpaceCountsOnceWhileHeld) {
  dlg.add_dialog(0, "Space to go on");
  frame(100);
  press(kKeySpace);
  EXPECT_EQ(dlg.detect(0), 1);
  frame(0);
  const u32 t0 = clock.now;
  // However long the key stays down, 100, 600 or 2000 ms, it gives no second press, so holding
  // Space cannot run through several lines.
  for (u32 t : {t0 + 100, t0 + 600, t0 + 2000}) {
    clock.now = t;
    in.quiet();
    EXPECT_EQ(dlg.detect(0), 0) << t;
    EXPECT_FALSE(dlg.advanced());
  }
  // A Space press met only after the repeat delay is a held key too.
  in.key(kKeySpace);
  clock.now = mouse.repeat_time + 600;
  EXPECT_EQ(dlg.detect(0), 0);
  press(kKeySpace);
  EXPECT_EQ(dlg.detect(0), 1);
  EXPECT_TRUE(dlg.advanced());
}

// A choice can be picked only once it has been drawn, by a click in its row. Rows are stacked from
// the question's bottom with gaps of 4 pixels, and debug choices are left out of the stack.
TEST_F(DlgSysTest, ChoicesAppearAtOnceAndTheLampAreaPicksThem) {
  const i32 q = dlg.add_dialog(0, "Which one?");
  EXPECT_EQ(dlg.add_choice(q, "First", 1), 1);
  EXPECT_EQ(dlg.add_choice(q, "Hidden", 0), 2);
  EXPECT_EQ(dlg.add_choice(q, "Third", 1), 3);
  DlgEntry& e = *dlg.entry(q);
  // Adding a choice completes the question at once: "Which one?" has 10 characters and no frame
  // has been drawn yet.
  EXPECT_EQ(e.typed, 10.0f);  // the question stops typing
  const DlgEntry &c1 = *e.choice(1), &c2 = *e.choice(2), &c3 = *e.choice(3);
  EXPECT_EQ(c1.typed, 5.0f);
  EXPECT_EQ(std::vector<int>({c1.x, c1.w}), std::vector<int>({30, 350}));
  // The debug choice takes no room: the third follows the first.
  EXPECT_EQ(c1.y, 30 + e.h + 4);
  EXPECT_EQ(c3.y, c1.y + c1.h + 4);
  // A choice that is not laid out keeps y at 0.
  EXPECT_EQ(c2.y, 0);
  // Not drawn yet: no choice can be picked.
  click(dlg.x + c1.x, dlg.y + c1.y);
  EXPECT_FALSE(dlg.choice_clicked(q));
  frame(0);
  EXPECT_TRUE(e.shown);
  EXPECT_TRUE(c1.shown);
  EXPECT_TRUE(c3.shown);
  EXPECT_FALSE(c2.shown);  // never drawn, and it holds nothing up
  // The clickable row starts 20 pixels left of the choice's text, at 15 + 30 - 20 = 25, to take in
  // the lamp.
  const int left = dlg.x + c1.x - 20;
  struct Case {
    int x, y;
    bool picked;
    i32 selected;
  };
  const Case cases[] = {
      {left, dlg.y + c1.y, true, 1},                   // the lamp area's corner
      {left - 1, dlg.y + c1.y + 2, false, 0},          // just left of it
      {left + 30, dlg.y + c1.y + c1.h + 3, true, 1},   // the last row of the first
      {left + 30, dlg.y + c3.y, true, 3},              // the first row of the next
      {dlg.x + c3.x + c3.w, dlg.y + c3.y, false, 0},   // right of the text area
      {left + 30, dlg.y + c3.y + c3.h + 4, false, 0},  // under the last
      {left + 30, dlg.y + 32, false, 0},               // on the question
  };
  // The gap of 4 pixels under a choice belongs to that choice: c1.y + c1.h + 3 still picks the
  // first, and one pixel lower is c3.y, which picks the third. The right edge, x + w, is already
  // outside.
  for (const Case& c : cases) {
    // Cleared so that an expected 0 is the result of this click and not left over from the last
    // pick.
    e.selected = 0;
    click(c.x, c.y);
    EXPECT_EQ(dlg.choice_clicked(q), c.picked) << c.x << "," << c.y;
    EXPECT_EQ(dlg.selected_choice(q), c.selected) << c.x << "," << c.y;
  }
  in.quiet();
  dlg.detect(0);
  EXPECT_FALSE(dlg.choice_clicked(q));  // no click this frame
  // An entry without choices answers any click.
  const i32 plain = dlg.add_dialog(0, "plain");
  click(5, 5);
  EXPECT_TRUE(dlg.choice_clicked(plain));
}

TEST_F(DlgSysTest, TheChoiceUnderTheCursorIsLit) {
  const i32 q = dlg.add_dialog(0, "Pick");
  dlg.add_choice(q, "One", 1);
  dlg.add_choice(q, "Two", 1);
  frame(0);
  const DlgEntry &c1 = *dlg.entry(q)->choice(1), &c2 = *dlg.entry(q)->choice(2);
  in.move(dlg.x + c2.x + 40, dlg.y + c2.y + 1);
  const std::vector<u32> s = drawn([&] { dlg.draw(1); });
  // A lamp is 10 by 10 and starts 15 pixels left of the text and 2 below its top, so adding 5
  // reads its middle.
  EXPECT_EQ(at(s, dlg.x + c1.x - 15 + 5, dlg.y + c1.y + 2 + 5), 0xC8C800u);  // yellow lamp
  EXPECT_EQ(at(s, dlg.x + c2.x - 15 + 5, dlg.y + c2.y + 2 + 5), 0xC80000u);  // red lamp
  EXPECT_EQ(at(s, dlg.x + c2.x + 100, dlg.y + c2.y + 1), 0x404040u);         // the bar
  EXPECT_EQ(at(s, dlg.x + c1.x + 100, dlg.y + c1.y + 1), 0x808080u);
  // The lit choice's text is drawn once more over the bar.
  view_2d.clear_batch();
  dlg.draw(4);
  // The question's 4 glyphs, 3 for each choice, and the lit choice's 3 again: 13 quads.
  EXPECT_EQ(quads().size(), std::string("Pick").size() + 3 + 3 + 3);
}

TEST_F(DlgSysTest, TheFrameAndTheDotsLandInTheirPlaces) {
  dlg.add_dialog(0, "Hi");
  // The last column and row inside the box: 15 + 400 - 1 and 320 + 150 - 1.
  const int right = 414, bottom = 469;
  frame(100);
  std::vector<u32> s = drawn([&] { dlg.draw(1); });
  // With no speaker the tab has no width, so the blue top2 starts at x 31, right after the 16
  // pixels of topL. Row 351 is the last of the 32 pixel top row. The final two points lie just
  // outside the box, where nothing may be drawn.
  const struct {
    int x, y;
    u32 colour;
  } expect[] = {
      {15, 320, 0xFF0000},    {30, 320, 0xFF0000},     {31, 320, 0x0000FF},       {100, 351, 0xFFFF00},
      {right, 320, 0x00FFFF}, {15, 400, 0xFF00FF},     {200, 400, 0x808080},      {right, 400, 0xFF8000},
      {15, bottom, 0x0080FF}, {200, bottom, 0x8000FF}, {right, bottom, 0xFFFFFF}, {14, 400, 0},
      {right + 1, 400, 0},
  };
  for (const auto& e : expect) EXPECT_EQ(at(s, e.x, e.y), e.colour) << e.x << "," << e.y;
  // Typed out: the dots go round every half second, lit under the cursor.
  frame(1000);
  clock.now = 10000;
  s = drawn([&] { dlg.draw(1); });
  const u32 first = at(s, right - 60, bottom - 35);
  // Which dot comes first is left open, so the up colour of any of the three will do.
  EXPECT_TRUE(first == 0x0A141E || first == 0x141E28 || first == 0x1E2832) << std::hex << first;
  s = drawn([&] { dlg.draw(1); });
  EXPECT_EQ(at(s, right - 60, bottom - 35), first);
  // 501 ms after the last change, just over the half second a dot stays.
  clock.now = 10501;
  s = drawn([&] { dlg.draw(1); });
  const u32 second = at(s, right - 60, bottom - 35);
  EXPECT_NE(second, first);
  in.move(right - 40, bottom - 25);
  s = drawn([&] { dlg.draw(1); });
  // The same dot in its lit form: 100 more red is 0x64 in the top colour byte.
  EXPECT_EQ(at(s, right - 60, bottom - 35), second + 0x640000);
  // A speaker's tab grows with the name.
  dlg.del_all_dialogs();
  dlg.add_dialog(7, "Hi");
  const int nw = font_verdana_10_bold.text_width("Ann");
  s = drawn([&] { dlg.draw(1); });
  // The green top1 is stretched over the name's width from x 31. The 32 pixels of top2 follow, and
  // top3 begins at 31 + nw + 32 = 63 + nw.
  EXPECT_EQ(at(s, 31 + nw - 1, 320), 0x00FF00u);
  EXPECT_EQ(at(s, 31 + nw, 320), 0x0000FFu);
  EXPECT_EQ(at(s, 63 + nw, 351), 0xFFFF00u);
}

TEST_F(DlgSysTest, TheSpeakersNameIsYellowWithAColon) {
  dlg.add_dialog(7, "x");
  frame(0, 4);
  const std::vector<fonttest::Quad> q = quads();
  ASSERT_EQ(q.size(), 4u);  // "Ann:", the text not typed yet
  for (const fonttest::Quad& g : q) EXPECT_EQ(g.colour, kDlgSysYellow);
  EXPECT_EQ(q[0].x1, 15 + 15);
  EXPECT_EQ(q[3].x1, 15 + 15 + font_verdana_10_bold.text_width("Ann") + 1);
  frame(1000, 4);
  // Draws what the frame before has typed, so the last quad now belongs to the text and not to the
  // name.
  frame(0, 4);
  EXPECT_EQ(quads().back().colour, kBlack);
  // A debug entry is red, and only shown in debug mode.
  const i32 q2 = dlg.add_dialog(0, "dbg");
  dlg.entry(q2)->normal = 0;
  // Set by hand to the full length of "dbg", since the next frame adds no time and would type
  // nothing.
  dlg.entry(q2)->typed = 3;
  frame(0, 4);
  EXPECT_EQ(quads().back().colour, kDlgSysRed);
}

// The box grows in a fixed order: first its width, in steps of 20 from 400 to 540, then its top
// edge upwards, also in steps of 20. The bottom stays at 470, so the height follows from y.
TEST_F(DlgSysTest, ALongTextWidensTheBoxThenRaisesItsTopButNotPastTheScreen) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  dlg.add_dialog(0, words.c_str());
  EXPECT_GT(dlg.w, 400);
  EXPECT_EQ(dlg.w % 20, 0);
  EXPECT_LE(dlg.w, 540);
  if (dlg.w < 540) {
    EXPECT_EQ(dlg.y, 320);
  }
  // Much more: as wide as it gets, then taller in steps of 20.
  std::string more;
  for (int i = 0; i < 80; ++i) more += "WWWW ";
  dlg.del_all_dialogs();
  dlg.add_dialog(0, more.c_str());
  EXPECT_EQ(dlg.w, 540);
  EXPECT_LT(dlg.y, 320);
  EXPECT_EQ((320 - dlg.y) % 20, 0);
  EXPECT_EQ(dlg.y + dlg.h, 470);
  // 67 pixels of the box's height are not available to the text.
  EXPECT_GT(dlg.h - 67, dlg.entry(1)->h);
  // Far too much: the top stops at the screen's and the text is cut.
  for (int i = 0; i < 5; ++i) dlg.add_dialog(0, more.c_str());
  EXPECT_EQ(dlg.y, 0);
  EXPECT_EQ(dlg.h, 470);
  // Finishes the typing, so the frame below draws as much text as fits and the check on the lower
  // edge means something.
  click(5, 5);
  frame(0, 4);
  const std::vector<fonttest::Quad> q = quads();
  ASSERT_FALSE(q.empty());
  for (const fonttest::Quad& g : q) EXPECT_LE(g.y2, 470 - 38);
}

TEST_F(DlgSysTest, TheTextureGoesTenSecondsAfterTheLastEntry) {
  // Counts are compared with this one, because others may hold the texture too.
  const i32 before = uses_of_texture();
  frame(0);
  EXPECT_EQ(uses_of_texture(), before);  // nothing to draw, nothing taken
  dlg.add_dialog(0, "hold");
  frame(16);
  EXPECT_EQ(uses_of_texture(), before + 1);
  frame(16);
  EXPECT_EQ(uses_of_texture(), before + 1);
  const u32 last = sys.last_ms;
  dlg.del_all_dialogs();
  // Exactly 10000 ms after the last draw with an entry the texture is still held; it goes at
  // 10001.
  sys.last_ms = last + 10000;
  dlg.draw(7);
  EXPECT_EQ(uses_of_texture(), before + 1);
  sys.last_ms = last + 10001;
  dlg.draw(7);
  EXPECT_EQ(uses_of_texture(), before);
  EXPECT_EQ(dlg.last_draw_time, 0u);
  dlg.add_dialog(0, "again");
  frame(16);
  EXPECT_EQ(uses_of_texture(), before + 1);
  // deinit() gives the texture back at once, without the ten seconds' wait.
  dlg.deinit();
  EXPECT_EQ(uses_of_texture(), before);
}

TEST_F(DlgSysTest, TheDebugSwitchIsNeverShownAndNeverFires) {
  dlg.add_dialog(0, "x");
  const i32 q = dlg.add_dialog(0, "y");
  dlg.add_choice(q, "secret", 0);
  frame(0);
  EXPECT_FALSE(dlg.debug_button.is_visible());
  in.press(2, 2);
  dlg.detect(0);
  in.release(2, 2);
  dlg.detect(0);
  EXPECT_EQ(dlg.debug, 0);
  EXPECT_EQ(dlg.entry(q)->choice(1)->y, 0);
}

TEST_F(DlgSysTest, EntriesOnTheFirstOnesRow) {
  dlg.add_dialog(0, "a");
  dlg.add_dialog(0, "b");
  dlg.add_dialog(0, "c");
  // Leaves a gap in the numbers, which the search has to step over: 3 follows 1. A result of 0
  // means there is no further entry.
  dlg.remove_dialog(2);
  EXPECT_EQ(dlg.next_same_row(1), 3);
  EXPECT_EQ(dlg.next_same_row(3), 0);
  EXPECT_EQ(dlg.prev_same_row(3), 1);
  EXPECT_EQ(dlg.prev_same_row(1), 0);
  dlg.entry(3)->y = 99;
  EXPECT_EQ(dlg.next_same_row(1), 0);
}

// UiLink looks at the global dialog_system, rt_popup_window[0] and the focused text box, not at
// the fixture's dlg. Whatever is set up here must be taken down again, or it would stay for later
// tests.
TEST_F(DlgSysTest, TheShellAsksTheGlobalBoxAndTheFirstPopUp) {
  UiLink link;
  EXPECT_EQ(link.dialog_count(), 0);
  dialog_system.init();
  dialog_system.add_dialog(0, "shell");
  EXPECT_EQ(link.dialog_count(), 1);
  // Emptied so that any vertices counted next come from draw_dialogs().
  view_2d.clear_batch();
  link.draw_dialogs(7);
  EXPECT_GT(view_2d.batch()->vertex_count, 0);
  dialog_system.deinit();
  EXPECT_EQ(link.dialog_count(), 0);

  EXPECT_FALSE(link.popup_open());
  rt_popup_window[0].create(100, 100, 200, 100, 0, &font, 1, 10);
  rt_popup_window[0].open();
  EXPECT_TRUE(link.popup_open());
  in.press(150, 150);
  EXPECT_EQ(link.popup_detect(), 2);
  rt_popup_window[0].destroy();
  EXPECT_FALSE(link.popup_open());

  EXPECT_FALSE(link.text_box_focus());
  TxtBox2D field;
  field.create(0, 0, 99, nullptr, 5, &font, ColorRGBA(0, 0, 0, 255), 1, 2, 0, 1, 0);
  field.set_focus();
  EXPECT_TRUE(link.text_box_focus());
  // Gone before the multi-line box is tried, so that the next answer depends on that box alone.
  field.destroy();
  TxtBox2DMulti multi;
  multi.create(0, 0, 99, 99, nullptr, 5, &font, ColorRGBA(0, 0, 0, 255), 1, 2, 0, 1, 0);
  multi.set_focus();
  EXPECT_TRUE(link.text_box_focus());
  multi.destroy();
  EXPECT_FALSE(link.text_box_focus());
}

// Checks the image set in the content folder against the sizes the layout counts on: one width for
// each side column and one height for each of the top and bottom rows, or the frame's pieces would
// not meet.
TEST(DlgSysDemoSet, HoldsEveryImageTheBoxDraws) {
  const std::string root = kvtest::source_dir();
  const std::filesystem::path path = std::filesystem::path(root) / "content/RESOURCE/INTERFAC.SET.d/DLGSYS.bmpset";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no content folder";
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  const kvtools::BmpSetBuild b = kvtools::compile_bmpset("DLGSYS", text.str());
  // A name that is not in the set gives 0 by 0, so a missing image fails the size checks below.
  auto size_of = [&](const std::string& name) {
    for (const kvtools::BmpSetRow& r : b.rows)
      if (r.name == name) return std::make_pair(r.width, r.height);
    return std::make_pair(0, 0);
  };
  for (const char* n : {"topL", "L", "botL"}) EXPECT_EQ(size_of(n).first, 16) << n;
  for (const char* n : {"topR", "R", "botR"}) EXPECT_EQ(size_of(n).first, 24) << n;
  EXPECT_EQ(size_of("top2").first, 32);
  for (const char* n : {"topL", "top1", "top2", "top3", "topR"}) EXPECT_EQ(size_of(n).second, 32) << n;
  for (const char* n : {"botL", "bot", "botR"}) EXPECT_EQ(size_of(n).second, 24) << n;
  for (const char* n : {"middle1", "selecbar", "light_r", "light_y", "arrdn_up", "arrdn_hl"})
    EXPECT_GT(size_of(n).first, 0) << n;
  for (int i = 1; i <= 3; ++i)
    for (const char* k : {"_up", "_hl"})
      EXPECT_EQ(size_of("dot" + std::to_string(i) + k), std::make_pair(37, 17)) << i << k;
}

}  // namespace
