// Button input: arming, click and push modes, auto-repeat, hot keys and key
// slots, double clicks, hit shapes, click sounds, hover help and the text
// fields. Custom buttons stand in for drawn ones; drawing is in
// button_2d_draw_test.cpp.
#include "ui/button_2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen_mode.h"
#include "font_test_util.h"
#include "support/recording_seams.h"
#include "widget_test_util.h"

namespace {

using widgettest::kKeyA;
using widgettest::kKeyEnter;
using widgettest::kKeyEscape;
using widgettest::kKeyF1;

constexpr ColorRGBA kButton2dWhite(255, 255, 255, 255);
constexpr ColorRGBA kButton2dRed(255, 0, 0, 255);

// Stands in for a painter: returning true is what arms the button, even though nothing reaches the
// screen.
bool drew(Button2D*, u8) { return true; }

// Holds one button with scripted input, a settable clock, and recorders for sounds and help in
// place of the real ones. Each recorder is declared before the swap that refers to it, so it is
// built first and destroyed last.
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layout is global, so it is saved before the mode changes and put back in TearDown() for
    // the tests that follow.
    saved_ = screen_layout;
    set_screen_mode(0);
    sound.on_play_sound = [this](const char* code) { played.push_back(code); };
  }
  void TearDown() override { screen_layout = saved_; }

  // A custom button over (10, 10) .. (49, 29), painted once.
  void make(u8 push_mode) {
    ASSERT_TRUE(b.create_custom(10, 10, 49, 29, drew, push_mode, 0, 0, 1, 1));
    // An unpainted button ignores input, so the helper paints it. A failed ASSERT here leaves only
    // make(), not the calling test.
    ASSERT_TRUE(b.paint(7));
  }

  widgettest::InputFrames in;
  uitest::TestClock clock;
  RecordingUiSoundSeam sound;
  SeamSwap<UiSoundSeam> sound_swap{ui_sound_seam, install_ui_sound_seam, sound};
  fonttest::RecordingHelp help;
  SeamSwap<UiHelpSeam> help_swap{ui_help_seam, install_ui_help_seam, help};
  std::vector<std::string> played;
  Button2D b;
  ScreenMode saved_{};
};

TEST_F(ButtonTest, FiresOnlyOnceDrawnSinceLastShown) {
  ASSERT_TRUE(b.create_custom(10, 10, 49, 29, drew, 0, 0, 0, 1, 1));
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);  // never painted
  b.paint(7);
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 1);
  // Hiding and showing again drops the earlier paint: the button must be drawn once more before it
  // reacts.
  b.hide();
  b.show();
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);
  // A paint while invisible disarms as well.
  b.paint(7);
  // Set directly, not through hide(), so that the paint itself has to do the disarming.
  b.visible = 0;
  EXPECT_FALSE(b.paint(7));
  b.visible = 1;
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);
  // A painter that drew nothing does not arm.
  b.draw_callback = [](Button2D*, u8) { return false; };
  EXPECT_FALSE(b.paint(7));
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);
  // Disabled: painted, yet no reaction.
  b.draw_callback = drew;
  b.disable();
  b.paint(7);
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);
  EXPECT_EQ(b.detect_double_click(), 0);
}

TEST_F(ButtonTest, PushModeFiresOnReleaseInsideOnly) {
  make(1);
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);
  EXPECT_TRUE(b.pushed);
  EXPECT_EQ(b.press_source, Button2D::kSourceLeft);
  in.move(100, 100);
  in.quiet();
  // A held press stays with the button after the pointer leaves; only where the release happens
  // decides between click and cancel.
  EXPECT_EQ(b.detect(), 0);
  EXPECT_TRUE(b.pushed);
  in.release(100, 100);
  EXPECT_EQ(b.detect(), 0);  // released elsewhere: cancelled
  EXPECT_FALSE(b.pushed);

  in.press(20, 20);
  b.detect();
  in.move(100, 100);
  in.quiet();
  EXPECT_EQ(b.detect(), 0);
  in.move(25, 25);
  in.quiet();
  EXPECT_EQ(b.detect(), 0);
  in.release(25, 25);
  EXPECT_EQ(b.detect(), 1);
  EXPECT_FALSE(b.pushed);

  // The right button only where allowed: 2.
  in.press(20, 20, 1);
  EXPECT_EQ(b.detect(), 0);
  EXPECT_FALSE(b.pushed);
  // The fourth argument admits the right button. The press is still there in the same frame
  // because the call before ignored it.
  EXPECT_EQ(b.detect(0, 0, -1, 1), 0);
  EXPECT_TRUE(b.pushed);
  in.release(20, 20, 1);
  EXPECT_EQ(b.detect(0, 0, -1, 1), 2);
}

TEST_F(ButtonTest, AutoRepeatWhileHeldInside) {
  make(1);
  clock.now = 1000;
  in.press(20, 20);
  EXPECT_EQ(b.detect(0, 0, -1, 0, 0, 1), 0);
  // Pressed at 1000, the button first repeats 500 later and then at steps of 100: 1499 is too
  // early, 1500 fires, 1599 is too early again, 1600 fires.
  const struct {
    u32 now;
    i32 want;
  } frames[] = {{1100, 0}, {1499, 0}, {1500, -1}, {1550, 0}, {1599, 0}, {1600, -1}, {1700, -1}};
  for (const auto& f : frames) {
    clock.now = f.now;
    in.quiet();
    EXPECT_EQ(b.detect(0, 0, -1, 0, 0, 1), f.want) << f.now;
  }
  // Held outside: nothing; released inside: the click.
  clock.now = 2500;
  in.move(100, 100);
  in.quiet();
  // A repeat is long overdue at 2500, but none is reported while the pointer is outside.
  EXPECT_EQ(b.detect(0, 0, -1, 0, 0, 1), 0);
  in.release(20, 20);
  // The release still gives an ordinary click after the repeats.
  EXPECT_EQ(b.detect(0, 0, -1, 0, 0, 1), 1);
  // Without repeat a held button stays quiet.
  in.press(20, 20);
  b.detect();
  clock.now = 9000;
  in.quiet();
  EXPECT_EQ(b.detect(), 0);
  in.release(20, 20);
  b.detect();
  // The right button repeats as -2.
  clock.now = 10000;
  in.press(20, 20, 1);
  b.detect(0, 0, -1, 1, 0, 1);
  clock.now = 10500;
  in.quiet();
  EXPECT_EQ(b.detect(0, 0, -1, 1, 0, 1), -2);
}

TEST_F(ButtonTest, ClickModeFiresOnThePressAndToggles) {
  make(0);
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 1);
  EXPECT_TRUE(b.pushed);
  in.release(20, 20);
  EXPECT_EQ(b.detect(), 0);
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 1);
  EXPECT_FALSE(b.pushed);
  for (int i = 0; i < 2; ++i) {
    in.press(20, 20);
    // With the fifth argument set, a press leaves the button pushed instead of toggling it; the
    // second round would otherwise pop it.
    EXPECT_EQ(b.detect(0, 0, -1, 0, 1), 1);
    EXPECT_TRUE(b.pushed);
  }
  // The corner (49, 29) belongs to the button, so x = 50 is the first column outside.
  in.press(50, 20);  // just outside
  EXPECT_EQ(b.detect(), 0);
}

TEST_F(ButtonTest, HotKeysPushAndFireOnTheirRelease) {
  make(1);
  in.key(kKeyEnter);
  // A key acts like a press in push mode: the button goes down now, remembers the character as its
  // source, and reports 3 when that key comes up.
  EXPECT_EQ(b.detect(13), 0);
  EXPECT_TRUE(b.pushed);
  EXPECT_EQ(b.press_source, 13u);
  in.quiet();
  EXPECT_EQ(b.detect(13), 0);  // held
  in.key_up(kKeyEnter);
  EXPECT_EQ(b.detect(13), 3);
  EXPECT_FALSE(b.pushed);

  // A lower-case letter matches its capital and stays pushed while held.
  in.key(kKeyA);
  EXPECT_EQ(b.detect('A'), 0);
  EXPECT_TRUE(b.pushed);
  in.quiet();
  EXPECT_EQ(b.detect('A'), 0);
  in.key_up(kKeyA);
  EXPECT_EQ(b.detect('A'), 3);

  // key2 and the button's own hot key.
  in.key(kKeyEscape);
  EXPECT_EQ(b.detect(13, 27), 0);
  EXPECT_TRUE(b.pushed);
  in.key_up(kKeyEscape);
  EXPECT_EQ(b.detect(13, 27), 3);
  b.hotkey_char = 'A';
  in.key(kKeyA);
  // No key is passed in, so the match comes from hotkey_char alone.
  EXPECT_EQ(b.detect(), 0);
  EXPECT_TRUE(b.pushed);

  // Click mode fires on the key event itself.
  b.push_mode = 0;
  // The A press above was never released, so the pushed state is cleared by hand before the mode
  // changes.
  b.pushed = 0;
  b.hotkey_char = 0;
  in.key(kKeyEnter);
  EXPECT_EQ(b.detect(13), 3);
  in.key(kKeyA);
  EXPECT_EQ(b.detect(13), 0);
}

TEST_F(ButtonTest, KeySlotPushesUntilItsKeyIsLetGo) {
  make(1);
  key_slot_map.bind(2, kKeyF1);
  in.key(kKeyF1);
  EXPECT_EQ(b.detect(0, 0, 3), 0);  // another, unbound slot
  // With -1 no slot is asked for, so the bound key has no effect.
  EXPECT_EQ(b.detect(0, 0, -1), 0);
  EXPECT_FALSE(b.pushed);
  EXPECT_EQ(b.detect(0, 0, 2), 0);
  EXPECT_TRUE(b.pushed);
  EXPECT_EQ(b.press_source, Button2D::kSourceSlot);
  in.quiet();
  EXPECT_EQ(b.detect(0, 0, 2), 0);
  in.key_up(kKeyF1);
  // A slot reports 4, which tells it apart from a hot key's 3.
  EXPECT_EQ(b.detect(0, 0, 2), 4);
  EXPECT_FALSE(b.pushed);
}

TEST_F(ButtonTest, DoubleClicksInsideReportTheirButton) {
  make(1);
  in.press(20, 20);
  EXPECT_EQ(b.detect_double_click(), 0);
  in.release(20, 20);
  in.press(21, 21, 0, 100);
  // The second press itself reports the double click, without waiting for its release.
  EXPECT_EQ(b.detect_double_click(), 1);
  EXPECT_TRUE(b.pushed);
  b.pop();
  in.press(20, 20, 1);
  in.release(20, 20, 1);
  in.press(20, 20, 1, 100);
  EXPECT_EQ(b.detect_double_click(0), 0);
  // The refusal just before does not use the double click up, so asking again with the right
  // button allowed still finds it.
  EXPECT_EQ(b.detect_double_click(1), 2);
  EXPECT_EQ(b.press_source, Button2D::kSourceRight);
  // One sound for each double click reported; the single presses and the refused call stay silent.
  EXPECT_EQ(played.size(), 2u);
}

TEST_F(ButtonTest, ClickSoundOncePerTrigger) {
  make(1);
  in.press(20, 20);
  b.detect();
  EXPECT_EQ(played, std::vector<std::string>{"I_BUTTON"});  // on the press
  in.quiet();
  b.detect();
  in.release(20, 20);
  EXPECT_EQ(b.detect(), 1);
  // The release reports the click without a second sound.
  EXPECT_EQ(played.size(), 1u);

  b.push_mode = 0;
  b.set_click_sound("I_OTHER");
  in.press(20, 20);
  b.detect();
  in.press(20, 20);
  b.detect();
  EXPECT_EQ(played, (std::vector<std::string>{"I_BUTTON", "I_OTHER", "I_OTHER"}));
  // An empty code silences the button but does not stop it from firing.
  b.set_click_sound("");
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 1);
  EXPECT_EQ(played.size(), 3u);
}

TEST_F(ButtonTest, TriangleHitArea) {
  make(0);
  // The last argument 1 makes the points offsets from the button's corner (10, 10). For (45, 25)
  // that gives 35 / 40 + 15 / 20 = 1.625, above 1 and so past the slant; (12, 12) gives 0.15.
  b.set_hit_triangle(0, 0, 40, 0, 0, 20, 1);  // (10, 10), (50, 10), (10, 30)
  EXPECT_EQ(b.hit_shape, 1);
  in.press(45, 25);  // inside the rectangle, beyond the slant
  EXPECT_EQ(b.detect(), 0);
  in.press(12, 12);
  EXPECT_EQ(b.detect(), 1);
  // Without the last argument the corners are absolute, so the hit area now lies outside the drawn
  // rectangle and (12, 12) misses.
  b.set_hit_rect(0, 0, 5, 5);
  in.press(12, 12);
  EXPECT_EQ(b.detect(), 0);
  in.press(5, 5);
  EXPECT_EQ(b.detect(), 1);
}

TEST_F(ButtonTest, ScaledButtonIsHitAtItsScreenPosition) {
  set_screen_mode(2);
  ASSERT_TRUE(b.create_custom(100, 100, 199, 149, drew, 0, 0, 1, 1, 1));
  b.paint(7);
  // Inside the rectangle as created, but outside the scaled one: mode 2 multiplies by 1.6, so the
  // left edge 100 becomes 160.
  in.press(120, 120);
  EXPECT_EQ(b.detect(), 0);
  in.press(318, 238);  // the screen rectangle is (160, 160) .. (319, 239)
  EXPECT_EQ(b.detect(), 1);
}

TEST_F(ButtonTest, AreaButtonArmsWhenPainted) {
  ASSERT_TRUE(b.create_area(10, 10, 49, 29, 0, 0, 0, 1, 1));
  EXPECT_FALSE(b.paint(2));
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);
  // An area button arms on layer 1 although paint() returns false, unlike a custom painter that
  // returns false.
  EXPECT_FALSE(b.paint(1));  // nothing to draw, yet seen
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 1);
  EXPECT_EQ(b.destroy(), 1);
  EXPECT_FALSE(b.created);
  EXPECT_FALSE(b.paint(7));
  in.press(20, 20);
  EXPECT_EQ(b.detect(), 0);
}

TEST_F(ButtonTest, PaintRegistersTheHelpOfItsState) {
  make(0);
  // make() has already painted once, so the record is emptied before counting.
  help.code_calls.clear();
  b.set_tooltip("HLP_OK");
  b.paint(2);  // whatever the layer
  ASSERT_EQ(help.code_calls.size(), 1u);
  const fonttest::HelpCall& c = help.code_calls[0];
  EXPECT_EQ(c.code, "HLP_OK");
  // The third point is -1, -1 for a rectangle; a triangle fills in all three.
  EXPECT_EQ(std::vector<int>({c.x1, c.y1, c.x2, c.y2, c.x3, c.y3}), std::vector<int>({10, 10, 49, 29, -1, -1}));
  b.set_help_text("Title", "Text");
  b.paint(1);
  ASSERT_EQ(help.calls.size(), 1u);
  EXPECT_EQ(help.calls[0].title + "/" + help.calls[0].text, "Title/Text");

  // Disabled: its own help, none until set.
  b.disable();
  b.paint(7);
  b.set_disabled_tooltip("HLP_NO");
  b.paint(7);
  // Two and not three: the first disabled paint registered nothing, and the enabled state's help
  // was not used in its place.
  ASSERT_EQ(help.code_calls.size(), 2u);
  EXPECT_EQ(help.code_calls[1].code, "HLP_NO");
  b.set_disabled_help_text("Why", "Because");
  b.paint(7);
  ASSERT_EQ(help.calls.size(), 2u);
  EXPECT_EQ(help.calls[1].title + "/" + help.calls[1].text, "Why/Because");

  // A triangle registers its three points; a hidden button nothing.
  b.enable();
  b.set_tooltip("TRI");
  b.set_hit_triangle(10, 10, 50, 10, 10, 30);
  b.paint(7);
  ASSERT_EQ(help.code_calls.size(), 3u);
  const fonttest::HelpCall& t = help.code_calls[2];
  EXPECT_EQ(std::vector<int>({t.x1, t.y1, t.x2, t.y2, t.x3, t.y3}), std::vector<int>({10, 10, 50, 10, 10, 30}));
  b.hide();
  b.paint(7);
  EXPECT_EQ(help.code_calls.size(), 3u);
}

TEST_F(ButtonTest, TextsAreTakenWithinTheirFields) {
  Button2D fresh;
  fresh.set_label("x", nullptr, kButton2dWhite);
  fresh.set_tooltip("x");
  EXPECT_EQ(fresh.label[0], 0);
  EXPECT_EQ(fresh.tooltip_mode, 0);  // not created: ignored

  make(0);
  // Each pair is a text that just fits its field and one a character too long. Names, codes and
  // labels that are too long are refused whole and the old value stays, while help texts are cut
  // to 80 and 200 characters.
  const std::string c8(8, 'C'), c9(9, 'C'), s32(32, 'S'), s33(33, 'S'), l256(256, 'L'), l257(257, 'L');
  b.set_image(2, c8.c_str(), kButton2dWhite, 1, 2, 1);
  EXPECT_EQ(b.images[2].name, c8);
  b.set_image(2, c9.c_str(), kButton2dRed);
  EXPECT_EQ(b.images[2].name, c8);
  EXPECT_EQ(b.images[2].colour, kButton2dRed);  // the rest is always taken
  b.set_image(4, "X", kButton2dRed);            // no such slot

  b.set_click_sound(s32.c_str());
  b.set_click_sound(s33.c_str());
  EXPECT_EQ(b.click_sound, s32);

  b.set_tooltip(c8.c_str());
  b.tooltip_mode = 0;
  b.set_tooltip(c9.c_str());
  EXPECT_EQ(b.tooltip_code, c8);
  EXPECT_EQ(b.tooltip_mode, 1);  // set even for a code too long
  b.set_disabled_tooltip(nullptr);
  // A null code still sets the mode.
  EXPECT_EQ(b.disabled_tooltip_mode, 1);

  b.set_help_text(std::string(100, 'T').c_str(), std::string(300, 'X').c_str());
  EXPECT_EQ(std::string(b.help_title), std::string(80, 'T'));
  EXPECT_EQ(std::string(b.help_text), std::string(200, 'X'));
  // A null title leaves the stored one alone, so the text can be changed by itself.
  b.set_help_text(nullptr, "short");
  EXPECT_EQ(std::string(b.help_title), std::string(80, 'T'));
  EXPECT_EQ(std::string(b.help_text), "short");
  EXPECT_EQ(b.tooltip_mode, 2);

  b.set_label(l256.c_str(), nullptr, kButton2dRed, 1, 2, 0, 3, 4);
  b.set_label(l257.c_str(), nullptr, kButton2dWhite, 1, 2, 0, 5, 6);
  EXPECT_EQ(b.label, l256);
  // The long label was refused, yet its colour and push offset were taken.
  EXPECT_EQ(b.label_colour, kButton2dWhite);
  EXPECT_EQ(b.label_push_dx, 5);
}

TEST_F(ButtonTest, SetRectKeepsTheSizeForMinusOne) {
  make(0);  // 40 x 20
  auto rects = [&] { return std::vector<int>{b.x1, b.y1, b.x2, b.y2, b.hit_x1, b.hit_y1, b.hit_x2, b.hit_y2}; };
  b.set_rect(100, 50, -1, -1);
  // The width stays 40, so the right edge is 100 + 40 - 1 = 139, and the hit rectangle moves
  // along.
  EXPECT_EQ(rects(), (std::vector<int>{100, 50, 139, 69, 100, 50, 139, 69}));
  b.set_rect(0, 0, 200, -1);
  EXPECT_EQ(rects(), (std::vector<int>{0, 0, 200, 19, 0, 0, 200, 19}));
  b.set_hit_rect(5, 5, 10, 10, 1);
  // With the last argument 1 the values are added to the present corners: the bottom goes from 19
  // to 19 + 5 = 24, while -1 keeps the width of 201 and gives 210. The hit rectangle, 5 to 10 both
  // ways, changes by the same amounts to 15, 15, 20, 15.
  b.set_rect(10, 10, -1, 5, 1);
  EXPECT_EQ(rects(), (std::vector<int>{10, 10, 210, 24, 15, 15, 20, 15}));
}

}  // namespace
