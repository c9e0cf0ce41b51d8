// The single-line text field: editing keys, the width and length limits,
// key repeat, the mouse (caret, drag, double click), placement, and the
// caret's blink read back from the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "txt_box_test_util.h"
#include "ui/txt_box_2d.h"

namespace {

using namespace txttest;
using fonttest::kWhite;

class TxtBoxTest : public FieldSuite {
 protected:
  void TearDown() override {
    box.destroy();
    txtbox_focus = nullptr;
    FieldSuite::TearDown();
  }
  void make(i16 x2 = 299, i16 max_length = 20, u8 alignment = 1, const char* t = nullptr) {
    box.create(100, 100, x2, t, max_length, &font, kWhite, 1, 2, 0, alignment, 0);
  }
  // One key frame through the field.
  i32 key(u32 k, u16 modifiers = 0, u8 allow_escape = 0) {
    press(k, modifiers);
    return box.detect(allow_escape);
  }
  void type(const std::string& s) {
    for (char c : s) key(key_of(c));
  }
  std::string text() const { return box.text; }

  TxtBox2D box;
};

TEST_F(TxtBoxTest, TypingFillsTheFieldUpToItsLength) {
  make(299, 5);
  box.set_focus();
  type("abc");
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(box.caret, 3);
  EXPECT_EQ(key(key_of('d'), key_mod::kLeftShift), 'D');
  type("e");
  EXPECT_EQ(text(), "abcDe");
  // Full: a key changes nothing but is still reported.
  EXPECT_EQ(key(key_of('x')), 'x');
  EXPECT_EQ(text(), "abcDe");
  // Shift+Left twice selects the last two; a key then replaces them.
  key(kKeyLeft, key_mod::kLeftShift);
  key(kKeyLeft, key_mod::kRightShift);
  EXPECT_EQ(box.sel_start(), 3);
  EXPECT_EQ(box.sel_end(), 5);
  EXPECT_EQ(box.sel_length(), 3 - 5);
  type("x");
  EXPECT_EQ(text(), "abcx");
  EXPECT_EQ(box.caret, 4);
  EXPECT_EQ(box.anchor, 4);
  // Without the focus the field takes no key.
  box.kill_focus();
  EXPECT_EQ(key(key_of('q')), 0);
  EXPECT_EQ(text(), "abcx");
}

TEST_F(TxtBoxTest, TextAsWideAsTheFieldIsRefused) {
  const i16 w = width("HHHH");
  for (i16 extra : {0, 1}) {
    // A field as wide as four letters takes three; one pixel wider, four.
    make(i16(100 + w - 1 + extra), 20);
    box.set_focus();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(key(key_of('h'), key_mod::kLeftShift), 'H');
    EXPECT_EQ(text(), extra ? "HHHH" : "HHH");
    EXPECT_EQ(box.caret, extra ? 4 : 3);
  }
  // set_text cuts from the end until the text is narrower than the field.
  make(i16(100 + w - 1), 20);
  box.set_text("HHHHHH");
  EXPECT_EQ(text(), "HHH");
  box.set_text(nullptr);
  EXPECT_EQ(text(), "");
}

TEST_F(TxtBoxTest, EditingKeys) {
  struct Case {
    const char* text;
    i16 caret, anchor;
    u32 key;
    u16 modifiers;
    const char* after;
    i16 caret_after, anchor_after;
  };
  const Case cases[] = {
      {"abc", 0, 0, kKeyBackspace, 0, "abc", 0, 0},  // nothing before the caret
      {"abc", 3, 3, kKeyDelete, 0, "abc", 3, 3},     // nothing after it
      {"abc", 2, 2, kKeyBackspace, 0, "ac", 1, 1},
      {"abc", 1, 1, kKeyDelete, 0, "ac", 1, 1},
      {"abcd", 3, 1, kKeyBackspace, 0, "ad", 1, 1},  // a selection goes whole
      {"abcd", 1, 3, kKeyDelete, 0, "ad", 1, 1},
      {"abc", 0, 0, kKeyLeft, 0, "abc", 0, 0},
      {"abc", 3, 3, kKeyRight, 0, "abc", 3, 3},
      {"abc", 1, 1, kKeyRight, 0, "abc", 2, 2},
      {"abc", 1, 1, kKeyEnd, key_mod::kLeftShift, "abc", 3, 1},
      {"abc", 2, 2, kKeyHome, key_mod::kRightShift, "abc", 0, 2},
      {"abc", 2, 0, kKeyHome, 0, "abc", 0, 0},
  };
  make();
  for (const Case& c : cases) {
    box.set_focus();
    box.set_text(c.text);
    box.caret = c.caret;
    box.anchor = c.anchor;
    key(c.key, c.modifiers);
    EXPECT_EQ(text(), c.after) << c.text << " key " << c.key;
    EXPECT_EQ(box.caret, c.caret_after) << c.text << " key " << c.key;
    EXPECT_EQ(box.anchor, c.anchor_after) << c.text << " key " << c.key;
  }
}

TEST_F(TxtBoxTest, EnterDropsTheFocusAndEscapeClearsWhenAllowed) {
  make(299, 20, 1, "name");
  box.set_focus();
  EXPECT_EQ(txtbox_focus, &box);
  EXPECT_EQ(key(kKeyEscape), 0);
  EXPECT_EQ(text(), "name");
  EXPECT_EQ(key(kKeyEscape, 0, 1), 27);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(box.caret, 0);
  EXPECT_EQ(key(kKeyEnter), 13);
  EXPECT_FALSE(box.focused);
  EXPECT_EQ(txtbox_focus, nullptr);
  // Hidden or disabled, the field does nothing.
  box.set_focus();
  box.deactivate();
  EXPECT_FALSE(box.focused);
  EXPECT_EQ(key(key_of('a')), 0);
}

TEST_F(TxtBoxTest, AHeldKeyRepeatsOnceAFrameAfterTheDelay) {
  make();
  box.set_focus();
  mouse.repeat_delay = 500;
  mouse.repeat_interval = 100;
  key(key_of('a'));
  const u32 t0 = clock.now;
  auto frame = [&](u32 at) {
    clock.now = at;
    in.quiet();
    return box.detect(0);
  };
  EXPECT_EQ(frame(t0 + 499), 0);
  EXPECT_EQ(text(), "a");
  EXPECT_EQ(frame(t0 + 500), 'a');
  EXPECT_EQ(text(), "aa");
  EXPECT_EQ(frame(t0 + 599), 0);
  // The input object's counter ran three repeats ahead: one a frame.
  EXPECT_EQ(frame(t0 + 800), 'a');
  EXPECT_EQ(frame(t0 + 800), 'a');
  EXPECT_EQ(frame(t0 + 800), 'a');
  EXPECT_EQ(frame(t0 + 800), 0);
  EXPECT_EQ(text(), "aaaaa");
  // Let go: no more.
  in.key_up(key_of('a'));
  EXPECT_EQ(frame(t0 + 2000), 0);
  EXPECT_EQ(text(), "aaaaa");
}

TEST_F(TxtBoxTest, TheMousePlacesTheCaretDragsAndSelectsAll) {
  make(299, 20, 1, "abcdef");
  // A click focuses the field and puts the caret before the character it hits.
  const i16 after_c = box.char_x(3);
  in.press(after_c + 1, 105);
  EXPECT_EQ(box.detect(0), 1);
  EXPECT_EQ(txtbox_focus, &box);
  EXPECT_EQ(box.caret, 3);
  EXPECT_EQ(box.anchor, 3);
  EXPECT_FALSE(box.selecting);
  // A click outside does nothing.
  in.press(50, 105);
  EXPECT_EQ(box.detect(0), 0);
  // Focused: a press starts a drag that extends the selection till release.
  in.press(box.char_x(1), 105);
  EXPECT_EQ(box.detect(0), 1);
  EXPECT_TRUE(box.selecting);
  EXPECT_EQ(box.anchor, 1);
  in.move(box.char_x(4) + 1, 105);
  in.quiet();
  EXPECT_EQ(box.detect(0), 1);
  EXPECT_EQ(box.caret, 4);
  in.release(box.char_x(5) + 1, 105);
  EXPECT_EQ(box.detect(0), 1);
  EXPECT_FALSE(box.selecting);
  EXPECT_EQ(box.caret, 5);
  EXPECT_EQ(box.anchor, 1);
  // Left of the text: the caret goes to 0.
  in.press(101, 105);
  box.detect(0);
  in.release(101, 105);
  box.detect(0);
  EXPECT_EQ(box.caret, 0);
  // A double click selects everything.
  in.press(120, 105);
  box.detect(0);
  in.release(120, 105);
  box.detect(0);
  in.press(120, 105, 0, 50);
  EXPECT_EQ(box.detect(0), 1);
  EXPECT_EQ(box.caret, 6);
  EXPECT_EQ(box.anchor, 0);
  // A key replaces the whole selection.
  type("z");
  EXPECT_EQ(text(), "z");
}

TEST_F(TxtBoxTest, CharacterColumnsFollowTheAlignment) {
  const i16 whole = width("abc");
  struct Case {
    u8 alignment;
    i16 at0, at3;
  };
  const Case cases[] = {{1, 100, i16(100 + whole)},
                        {2, i16(100 + (199 - whole) / 2), i16(100 + (199 - whole) / 2 + whole)},
                        {3, i16(299 - whole), 299},
                        {4, -1, -1}};
  for (const Case& c : cases) {
    make(299, 20, c.alignment, "abc");
    EXPECT_EQ(box.char_x(0), c.at0) << int(c.alignment);
    EXPECT_EQ(box.char_x(3), c.at3) << int(c.alignment);
    if (c.alignment == 4) continue;
    box.caret_from_x(c.at3);
    EXPECT_EQ(box.caret, 3);
    box.caret_from_x(i16(c.at3 - 1));
    EXPECT_EQ(box.caret, 2);
    box.caret_from_x(0);
    EXPECT_EQ(box.caret, 0);
  }
}

TEST_F(TxtBoxTest, CreateAlignedPlacesTheLine) {
  const i16 lh = font.line_height;
  struct Case {
    u8 flags;
    i16 y1;
    u8 alignment;
  };
  const Case cases[] = {{0x11, 50, 1},
                        {0x22, i16(50 + (100 - lh) / 2), 2},
                        {0x33, i16(149 - lh + 1), 3},
                        {0x02, 0, 2}};  // no placement: the top of the screen
  for (const Case& c : cases) {
    box.create_aligned(10, 50, 200, 149, "x", 8, &font, kWhite, 1, 2, 0, c.flags, 0);
    EXPECT_EQ(box.y1, c.y1) << int(c.flags);
    EXPECT_EQ(box.alignment, c.alignment) << int(c.flags);
    EXPECT_EQ(box.bottom(), c.y1 + lh - 1);
  }
}

TEST_F(TxtBoxTest, CreateAgainFreesTheOldBufferAndDestroyDropsTheFocus) {
  make();
  const u32 blocks = mem.block_count();
  box.set_focus();
  make(299, 40, 1, "again");
  EXPECT_EQ(mem.block_count(), blocks);
  EXPECT_FALSE(box.focused);
  EXPECT_EQ(txtbox_focus, nullptr);
  EXPECT_EQ(text(), "again");
  EXPECT_EQ(box.max_length, 40);
  box.set_focus();
  box.destroy();
  EXPECT_EQ(txtbox_focus, nullptr);
  EXPECT_EQ(mem.block_count(), blocks - 1);
  // A destroyed field is left alone.
  EXPECT_EQ(box.detect(0), 0);
  box.paint(1, 1, 7);
}

TEST_F(TxtBoxTest, TheCaretShowsAtOnceAndBlinks) {
  make(299, 20, 1, "ab");
  box.set_focus();
  box.caret = box.anchor = 2;
  const int cx = box.char_x(2), mid = 100 + font.line_height / 2;
  // The caret alone: layer 2 draws no text.
  auto caret_lit = [&](u32 t) {
    clock.now = t;
    clear_screen(0xFF000000u);
    view_2d.clear_batch();
    box.paint(1, 1, 2);
    view_2d.render();
    const std::vector<u32> s = screen();
    const bool on = at(s, cx, mid) != 0;
    if (!on) {
      EXPECT_EQ(lit(s, 0), 0) << t;
    }
    return on;
  };
  key(kKeyEnd);
  const u32 t0 = clock.now;
  EXPECT_TRUE(caret_lit(t0));
  EXPECT_TRUE(caret_lit(t0 + 199));
  EXPECT_TRUE(caret_lit(t0 + 200));  // the period ends: a new one starts
  EXPECT_FALSE(caret_lit(t0 + 201));
  EXPECT_FALSE(caret_lit(t0 + 399));
  EXPECT_TRUE(caret_lit(t0 + 400));
  EXPECT_TRUE(caret_lit(t0 + 600));
  EXPECT_FALSE(caret_lit(t0 + 601));
  // Any key shows it again at once.
  key(kKeyEnd);
  EXPECT_TRUE(caret_lit(clock.now));
  // Layer 4 draws the text only; layer 1 alone nothing.
  view_2d.clear_batch();
  box.paint(1, 1, 1);
  EXPECT_EQ(view_2d.batch()->vertex_count, 0);
  box.paint(1, 1, 4);
  EXPECT_EQ(quads().size(), 2u);
}

TEST_F(TxtBoxTest, ASelectionIsUnderlined) {
  make(299, 20, 1, "abcd");
  box.set_focus();
  box.caret = 3;
  box.anchor = 1;
  clock.now = 100000;
  txtbox_blink_start = clock.now;  // the caret hidden
  clear_screen(0xFF000000u);
  view_2d.clear_batch();
  box.paint(1, 1, 2);
  view_2d.render();
  const std::vector<u32> s = screen();
  const int row = box.bottom();
  EXPECT_NE(at(s, box.char_x(1) + 1, row), 0u);
  EXPECT_NE(at(s, box.char_x(3) - 1, row), 0u);
  EXPECT_EQ(at(s, box.char_x(3) + 2, row), 0u);
  EXPECT_EQ(at(s, box.char_x(2), row - 2), 0u);
}

// ---- the multi-line box ------------------------------------------------------

class MultiBoxTest : public FieldSuite {
 protected:
  void TearDown() override {
    box.destroy();
    txtbox_multi_focus = nullptr;
    FieldSuite::TearDown();
  }
  // Three lines high, `w` pixels wide.
  void make(i16 w, i16 max_length = 40, const char* t = nullptr) {
    const i16 step = i16(font.line_height + TxtBox2DMulti::kLineGap);
    box.create(100, 100, i16(100 + w - 1), i16(100 + 3 * step - 1), t, max_length, &font, kWhite, 1, 2, 0, 1, 0);
  }
  i32 key(u32 k, u16 modifiers = 0) {
    press(k, modifiers);
    return box.detect(0);
  }
  std::vector<int> starts() const {
    std::vector<int> out;
    for (i16 i = 0; i < box.line_count(); ++i) out.push_back(box.line_start(i));
    return out;
  }
  std::string text() const { return box.text; }

  TxtBox2DMulti box;
};

TEST_F(MultiBoxTest, LinesBreakAtNewlinesAndAfterTheLastBlankThatFits) {
  make(i16(width("aaa bbb") + 2));
  EXPECT_EQ(box.max_lines, 3);
  box.set_text("aaa bbb ccc\nd");
  EXPECT_EQ(starts(), std::vector<int>({0, 8, 12}));
  // A word wider than the box breaks after what fits.
  make(i16(width("hhh") + 1));
  box.set_text("hhhhhhh");
  EXPECT_EQ(starts(), std::vector<int>({0, 3, 6}));
  EXPECT_EQ(box.line_of(3), 1);
  EXPECT_EQ(box.line_of(2), 0);
}

TEST_F(MultiBoxTest, TheTextKeepsToItsLines) {
  make(200);
  box.set_text("a\nb\nc\nd");
  EXPECT_EQ(text(), "a\nb\nc");  // cut at the fourth line with its newline
  // Enter adds a line while fewer than max_lines - 1 are there.
  box.set_text("a");
  box.set_focus();
  EXPECT_EQ(txtbox_multi_focus, &box);
  box.caret = box.anchor = 1;
  EXPECT_EQ(key(kKeyEnter), 13);
  EXPECT_EQ(text(), "a\n");
  EXPECT_EQ(key(kKeyEnter), 13);
  EXPECT_EQ(text(), "a\n");
  EXPECT_TRUE(box.focused);
  // A key that would need a fourth line is refused.
  make(i16(width("hhh") + 1), 40, "hhhhhhhhh");
  box.set_focus();
  box.caret = box.anchor = 9;
  EXPECT_EQ(key(key_of('h')), 'h');
  EXPECT_EQ(text(), "hhhhhhhhh");
  // And so is one past the length.
  make(200, 3, "abc");
  box.set_focus();
  box.caret = box.anchor = 3;
  key(key_of('d'));
  EXPECT_EQ(text(), "abc");
  key(kKeyBackspace);
  key(key_of('d'));
  EXPECT_EQ(text(), "abd");
}

TEST_F(MultiBoxTest, UpAndDownKeepTheColumn) {
  make(200, 40, "abcd\nef\nghij");
  box.set_focus();
  box.caret = box.anchor = 3;
  key(kKeyDown);
  EXPECT_EQ(box.caret, 7);  // the end of "ef"
  key(kKeyDown);
  EXPECT_EQ(box.caret, 10);
  key(kKeyDown);
  EXPECT_EQ(box.caret, 10);  // no line below
  key(kKeyUp, key_mod::kLeftShift);
  EXPECT_EQ(box.caret, 7);
  EXPECT_EQ(box.anchor, 10);
  key(kKeyUp);
  EXPECT_EQ(box.caret, 2);
  EXPECT_EQ(box.anchor, 2);
  key(kKeyDelete);
  EXPECT_EQ(text(), "abd\nef\nghij");
  EXPECT_EQ(starts(), std::vector<int>({0, 4, 7}));
}

TEST_F(MultiBoxTest, TheMouseFindsLineAndColumn) {
  make(200, 40, "abcd\nef");
  const i16 step = i16(font.line_height + TxtBox2DMulti::kLineGap);
  i16 x, y;
  box.char_xy(6, &x, &y);
  EXPECT_EQ(x, 100 + width("e"));
  EXPECT_EQ(y, 100 + step);
  in.press(x + 1, y + 2);
  EXPECT_EQ(box.detect(0), 1);
  EXPECT_EQ(txtbox_multi_focus, &box);
  EXPECT_EQ(box.caret, 6);
  // Right of a line's end: the end of that line.
  in.press(290, 102);
  box.detect(0);
  EXPECT_EQ(box.caret, 4);
  // Each line is drawn: one glyph a character.
  view_2d.clear_batch();
  box.paint(1, 0, 4);
  EXPECT_EQ(quads().size(), 6u);
  box.destroy();
  EXPECT_EQ(txtbox_multi_focus, nullptr);
}

}  // namespace
