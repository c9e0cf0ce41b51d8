// The message window and the name prompt: size and button places, the
// frame read back from the screen, Enter, Escape and clicks, the tutorial
// block, the game's two windows, and the images of the demo set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/mem.h"
#include "gfx/texture_manager.h"
#include "set_test_util.h"
#include "support/recording_seams.h"
#include "ui/input_box.h"
#include "ui/pop_up_win.h"
#include "support/test_support.h"

namespace {

using namespace txttest;

// Every piece its own colour.
constexpr const char* kPopupSource = R"(
frame top 24 24 8
  fill 255 0 0
  rect 0 0 8 8 255 128 0
  rect 16 16 8 8 0 128 255
image panel_10 16 4
  fill 0 255 0
image panel_11 4 4
  fill 0 0 255
image panel_12 24 4
  fill 255 255 0
image panel_13 16 25
  fill 0 255 255
image panel_14 4 25
  fill 255 0 255
image panel_15 24 25
  fill 255 255 255
image OKU 28 28
  fill 128 0 0
image okD 28 28
  fill 0 128 0
image OKH 28 28
  fill 0 0 128
image cancelU 28 28
  fill 128 128 0
image cancelD 28 28
  fill 0 128 128
image cancelH 28 28
  fill 128 0 128
)";

// The colours, as 0xRRGGBB, of the OKU and cancelU images above: 128 is 0x80, so 128 0 0 becomes
// 0x800000.
constexpr u32 kOkUp = 0x800000, kCancelUp = 0x808000;

// Gives each test an unopened window and input box over the painted set. Tests feed one frame of
// input through `in` and `press`, then call detect, so the order of those pairs matters.
class PopUpTest : public settest::SetSuite {
 protected:
  void SetUp() override {
    SetSuite::SetUp();
    // The name must stay POPUPWIN, because uses_of_texture looks the texture up by it.
    load_sets({{&popup_win_res, {"POPUPWIN", kPopupSource}}});
    // Parks the cursor outside the windows the tests draw at (100, 100), so a button there starts
    // in its up image and not its hover one.
    in.move(0, 0);
  }
  // The windows go first, while the texture they hold a reference to is still loaded. The focus
  // pointer and the clock are globals: the focus may point into `box`, which dies with the
  // fixture, and a leftover time would reach the next test.
  void TearDown() override {
    win.destroy();
    box.destroy();
    txtbox_focus = nullptr;
    sys.last_ms = 0;
    SetSuite::TearDown();
  }
  // Opens the window and draws it once, so its buttons take input.
  void open_drawn(PopUpWin& w) {
    // paint takes a mask of layers: 1 draws the frame, 4 the text, and 7 includes both. The quads
    // are dropped afterwards so that a test starts from an empty batch.
    w.open();
    w.paint(7);
    view_2d.clear_batch();
  }
  // Reference count of the set's texture, or 0 when it is not loaded. Tests compare it before and
  // after a call, so they do not depend on how many references others hold.
  i32 uses_of_texture() const {
    Texture* t = texture_manager.find_texture("POPUPWIN");
    return t ? t->ref_count : 0;
  }

  PopUpWin win;
  InputBox box;
};

// Sizes below 269 x 127 are raised to that minimum. From (100, 100) this gives x2 = 100 + 269 - 1
// = 368 and y2 = 100 + 127 - 1 = 226. Buttons hang from the far corner: the rightmost starts at x2
// - 45 = 323, and with Cancel there OK moves 30 further left to 293.
TEST_F(PopUpTest, CreateSizesTheWindowAndPlacesItsButtons) {
  struct Case {
    i16 w, h;
    u8 cancel;
    i16 x2, y2, ok_x;
  };
  const Case cases[] = {{200, 100, 0, 368, 226, 323}, {200, 100, 1, 368, 226, 293}, {300, 200, 1, 399, 299, 324}};
  for (const Case& c : cases) {
    // The same window is created three times with no destroy between, so create has to cope with a
    // window that already holds its resources.
    win.create(100, 100, c.w, c.h, c.cancel, &font, 1, 50);
    EXPECT_EQ(std::vector<int>({win.w, win.h, win.x2, win.y2}),
              std::vector<int>({std::max<int>(c.w, 269), std::max<int>(c.h, 127), c.x2, c.y2}));
    EXPECT_EQ(win.ok_button.x1, c.ok_x);
    EXPECT_EQ(win.ok_button.y1, c.y2 - 45);
    EXPECT_EQ(win.cancel_button.x1, c.x2 - 45);
    EXPECT_EQ(win.cancel_button.is_visible(), c.cancel != 0);
    EXPECT_STREQ(win.ok_button.tooltip_code, "okD");
    EXPECT_STREQ(win.cancel_button.tooltip_code, "cancelD");
    EXPECT_FALSE(win.is_open());
  }
  // Created again, the old buffer and texture reference are given back.
  const u32 blocks = mem.block_count();
  // Taken while the window holds its reference, so later checks read `uses` for one holder and
  // `uses - 1` for none.
  const i32 uses = uses_of_texture();
  win.create(0, 0, 300, 300, 1, &font, 1, 80);
  EXPECT_EQ(mem.block_count(), blocks);
  EXPECT_EQ(uses_of_texture(), uses);
  win.destroy();
  // One memory block belongs to a created window, and destroy gives back exactly that one.
  EXPECT_EQ(mem.block_count(), blocks - 1);
  EXPECT_EQ(uses_of_texture(), uses - 1);
  // So are the input box's prompt, field buffer and texture reference.
  box.create(0, 0, 300, 300, 20, &font, 1);
  // The second create asks for a prompt of 40 instead of 20, so the buffers change size but their
  // number must not.
  const u32 box_blocks = mem.block_count();
  box.create(10, 10, 300, 300, 40, &font, 0);
  EXPECT_EQ(mem.block_count(), box_blocks);
  EXPECT_EQ(uses_of_texture(), uses);
  EXPECT_FALSE(box.cancel_button.is_visible());
  box.destroy();
  EXPECT_EQ(mem.block_count(), blocks - 1);
  EXPECT_EQ(uses_of_texture(), uses - 1);
}

TEST_F(PopUpTest, TheFramePiecesLandInTheirPlaces) {
  win.create(100, 100, 200, 100, 1, &font, 1, 50);
  open_drawn(win);
  // Just the frame layer is painted, so no text can cover a sampled pixel.
  const std::vector<u32> s = drawn([&] { win.paint(1); });
  const struct {
    int x, y;
    u32 colour;
  } expect[] = {
      {100, 100, 0xFF8000},       // top0 at the corner
      {368, 176, 0x0080FF},       // top8 ends at y2 - 50
      {200, 150, 0xFF0000},       // the middle of the top part
      {102, 178, 0x00FF00},       // panel_10
      {120, 201, 0x0000FF},       // panel_11, down to y2 - 24
      {366, 178, 0xFFFF00},       // panel_12
      {102, 224, 0x00FFFF},       // panel_13
      {120, 226, 0xFF00FF},       // panel_14
      {368, 226, 0xFFFFFF},       // panel_15 at the far corner
      {293 + 5, 181 + 5, kOkUp},  // OK, left of Cancel
      {323 + 5, 181 + 5, kCancelUp}, {99, 100, 0}, {369, 226, 0},
  };
  // The last two points lie one pixel outside the window, left of x1 and right of x2, and must
  // still read 0.
  for (const auto& e : expect) EXPECT_EQ(at(s, e.x, e.y), e.colour) << e.x << "," << e.y;
  // Text is a layer of its own.
  win.set_text("Hello there");
  // Emptied so that quads() returns the text layer alone.
  view_2d.clear_batch();
  win.paint(4);
  const std::vector<fonttest::Quad> text = quads();
  view_2d.clear_batch();
  // The reference drawing: the same text put straight through the font, in the window's rectangle
  // inset by 20 at the top and sides and ending 60 above y2, so 120 .. 348 by 120 .. 166.
  font.put_paragraph_vcentre(120, 120, 348, 166, "Hello there", ColorRGBA(0, 0, 0, 255), 2, 0, 1, 2, 0, 1.0f, 1.0f, 2);
  const std::vector<fonttest::Quad> same = quads();
  ASSERT_EQ(text.size(), same.size());
  EXPECT_EQ(text[0].x1, same[0].x1);
  EXPECT_EQ(text[0].y1, same[0].y1);
}

// Follows detect's results through a press and its release: 3 and 4 report Enter and Escape going
// down, 2 a click the window took, 1 that OK fired, -1 that Cancel fired, and 0 nothing. The
// window closes on the release, never on the press.
TEST_F(PopUpTest, EnterPressesOkAndItsReleaseCloses) {
  win.create(100, 100, 200, 100, 1, &font, 1, 50);
  EXPECT_EQ(win.detect(), 0);  // closed
  open_drawn(win);
  press(kKeyEnter);
  EXPECT_EQ(win.detect(), 3);
  EXPECT_TRUE(win.is_open());
  in.quiet();
  EXPECT_EQ(win.detect(), 0);  // still held
  in.key_up(kKeyEnter);
  EXPECT_EQ(win.detect(), 1);
  EXPECT_FALSE(win.is_open());
  // Escape likewise through Cancel.
  open_drawn(win);
  press(kKeyEscape);
  EXPECT_EQ(win.detect(), 4);
  in.key_up(kKeyEscape);
  EXPECT_EQ(win.detect(), -1);
  EXPECT_FALSE(win.is_open());
  // The mouse: OK fires on its release inside.
  open_drawn(win);
  // OK covers (293, 181) .. (320, 208) here, so the point is on the button, yet the press only
  // counts as taken.
  in.press(300, 190);
  EXPECT_EQ(win.detect(), 2);
  in.release(300, 190);
  EXPECT_EQ(win.detect(), 1);
}

TEST_F(PopUpTest, AClickInsideIsSwallowedAndOutsideIsNot) {
  win.create(100, 100, 200, 100, 0, &font, 1, 50);
  open_drawn(win);
  // On the window but clear of OK, which starts at (323, 181). Both the press and the release must
  // be taken, or they would reach whatever lies below.
  in.press(150, 120);
  EXPECT_EQ(win.detect(), 2);
  in.release(150, 120);
  EXPECT_EQ(win.detect(), 2);
  // One pixel left of x1. The press at (368, 226) further down is the far corner, which still
  // belongs to the window.
  in.press(99, 120);
  EXPECT_EQ(win.detect(), 0);
  in.press(368, 226);
  EXPECT_EQ(win.detect(), 2);
  // Without Cancel, Escape is only reported.
  press(kKeyEscape);
  EXPECT_EQ(win.detect(), 4);
  in.key_up(kKeyEscape);
  // The release has no Cancel button to fire, so nothing is reported and the window stays open.
  EXPECT_EQ(win.detect(), 0);
  EXPECT_TRUE(win.is_open());
}

// With the OK argument 0 the button is hidden, and neither the key nor a click at its place may
// fire it.
TEST_F(PopUpTest, WithoutOkEnterNeverCloses) {
  win.create(100, 100, 200, 100, 0, &font, 0, 50);
  EXPECT_FALSE(win.ok_button.is_visible());
  open_drawn(win);
  // Two rounds show that the first press and release leave no state behind that would let the
  // second one close the window.
  for (int round = 0; round < 2; ++round) {
    press(kKeyEnter);
    EXPECT_EQ(win.detect(), 3);
    in.key_up(kKeyEnter);
    EXPECT_EQ(win.detect(), 0);
  }
  // The spot where OK would be, at (323, 181) .. (350, 208). The window itself takes the click, so
  // the result is 2 and never 1.
  in.press(330, 190);
  EXPECT_EQ(win.detect(), 2);
  in.release(330, 190);
  EXPECT_EQ(win.detect(), 2);
  EXPECT_TRUE(win.is_open());
  // Closed by its owner.
  win.clear_open_flag();
  EXPECT_FALSE(win.is_open());
}

TEST_F(PopUpTest, ATutorialUnderTheOptionsMenuBlocksTheWindow) {
  RecordingScriptSeam script;
  RecordingUiOptionsSeam options;
  SeamSwap<ScriptSeam> s(script_seam, install_script_seam, script);
  SeamSwap<UiOptionsSeam> o(ui_options_seam, install_ui_options_seam, options);
  // The seams' lambdas capture these by reference, so changing a flag changes the answer at the
  // next paint or detect.
  bool tutorial = true, menu = true;
  script.on_tutorial_running = [&] { return tutorial; };
  options.on_option_menu_visible = [&] { return menu; };

  win.create(100, 100, 200, 100, 0, &font, 1, 50);
  win.open();
  view_2d.clear_batch();
  win.paint(7);
  // A blocked window adds no quads and takes no clicks, although it is open.
  EXPECT_EQ(view_2d.batch()->vertex_count, 0);
  in.press(150, 120);
  EXPECT_EQ(win.detect(), 0);
  // Either alone does not block.
  for (bool* one : {&tutorial, &menu}) {
    *one = false;
    // One flag is false in this round and the other true. The window must be painted again before
    // the click is tested, and the batch emptied for the next round.
    win.paint(7);
    EXPECT_GT(view_2d.batch()->vertex_count, 0);
    view_2d.clear_batch();
    in.press(150, 120);
    EXPECT_EQ(win.detect(), 2);
    *one = true;
  }
  // A window allowed over the pause menu is never blocked.
  win.allow_over_pause_menu();
  in.press(150, 120);
  EXPECT_EQ(win.detect(), 2);
  // Created again, it is blocked again.
  win.create(100, 100, 200, 100, 0, &font, 1, 50);
  // create has dropped the permission to show over the pause menu, so an owner that needs it must
  // ask again after every create.
  win.open();
  in.press(150, 120);
  EXPECT_EQ(win.detect(), 0);
}

// While open, the window registers an empty code and an empty title and text over its whole
// rectangle, so help set by things underneath does not show through it. The recorder keeps the two
// kinds in separate lists.
TEST_F(PopUpTest, TheWindowClearsTheHoverHelpBelowIt) {
  win.create(100, 100, 200, 100, 0, &font, 1, 50);
  win.paint(7);
  EXPECT_TRUE(help.code_calls.empty());  // closed: nothing
  win.open();
  win.paint(7);
  ASSERT_FALSE(help.code_calls.empty());
  EXPECT_EQ(help.code_calls[0].code, "");
  EXPECT_EQ(
      std::vector<int>({help.code_calls[0].x1, help.code_calls[0].y1, help.code_calls[0].x2, help.code_calls[0].y2}),
      std::vector<int>({100, 100, 368, 226}));
  ASSERT_FALSE(help.calls.empty());
  EXPECT_EQ(help.calls[0].title, "");
  EXPECT_EQ(help.calls[0].text, "");
  EXPECT_EQ(help.calls[0].x2, 368);
}

TEST_F(PopUpTest, TextAndPlacement) {
  win.create(100, 100, 200, 100, 1, &font, 1, 5);
  win.set_text("abcdefgh");
  // The limit of 5 given to create counts characters without the terminator, and longer text is
  // cut, not refused.
  EXPECT_STREQ(win.text, "abcde");
  // Moving keeps the size and carries the buttons along: x2 = 10 + 269 - 1 = 278, and with Cancel
  // shown OK stands at 278 - 75 = 203.
  win.set_x(10);
  win.set_y(20);
  EXPECT_EQ(std::vector<int>({win.x1, win.y1, win.x2, win.y2}), std::vector<int>({10, 20, 278, 146}));
  EXPECT_EQ(std::vector<int>({win.ok_button.x1, win.ok_button.y1, win.cancel_button.x1}),
            std::vector<int>({203, 101, 233}));
  // Centring also sets the size, within the 640 x 480 design: (640 - 300) / 2 = 170. The height of
  // 100 is raised to 127, and (480 - 127) / 2 rounds down to 176.
  win.centre_horizontally(300);
  win.centre_vertically(100);  // at least the minimum height
  EXPECT_EQ(std::vector<int>({win.x1, win.x2, win.y1, win.y2}), std::vector<int>({170, 469, 176, 302}));
  EXPECT_EQ(std::vector<int>({win.ok_button.x1, win.ok_button.y1, win.cancel_button.x1}),
            std::vector<int>({394, 257, 424}));
  // Fitted to a long text: its wrapped height plus 80, centred.
  win.create(100, 100, 300, 100, 0, &font, 1, 200);
  std::string long_text;
  // 40 times five characters is 200, exactly the text limit, so nothing is cut.
  for (int i = 0; i < 40; ++i) long_text += "WWWW ";
  win.set_text(long_text.c_str());
  win.fit_to_text();
  // wrapped_height is given no text, so this call has to come first. The wrap width is the
  // window's 300 less a margin of 20 on each side.
  font.text_width(win.text, -1, i16(300 - 40));
  const int height = font.wrapped_height(2) + 80;
  // At or below the minimum height the next check could not tell fitting from clamping.
  ASSERT_GT(height, 127);
  EXPECT_EQ(win.h, height);
  EXPECT_EQ(win.y1, (480 - height) / 2);
  // A null font is ignored and the old one kept.
  win.set_font(nullptr);
  EXPECT_EQ(win.font, &font);
}

// Both windows are centred: (640 - 311) / 2 = 164 and (480 - 150) / 2 = 165, each rounded down.
TEST_F(PopUpTest, TheGameKeepsTwoWindowsInTheMiddle) {
  create_rt_popup_windows();
  for (PopUpWin& w : rt_popup_window) {
    EXPECT_EQ(std::vector<int>({w.x1, w.y1, w.w, w.h}), std::vector<int>({164, 165, 311, 150}));
    EXPECT_EQ(w.font, &font_verdana_12_bold);
    EXPECT_EQ(w.text_max, 200);
    EXPECT_FALSE(w.cancel_button.is_visible());
    EXPECT_TRUE(w.ok_button.is_visible());
  }
  destroy_rt_popup_windows();
  EXPECT_EQ(rt_popup_window[0].text, nullptr);
}

// ---- the input box ------------------------------------------------------------

TEST_F(PopUpTest, TheInputBoxAnswersOnlyWhenOkFires) {
  box.create(100, 100, 200, 100, 40, &font, 1);
  EXPECT_EQ(std::vector<int>({box.x2, box.y2, box.ok_button.x1, box.cancel_button.x1}),
            std::vector<int>({368, 226, 293, 323}));
  // The field keeps the 20 pixel side margins, 120 .. 348. Its limit is 100 characters, apart from
  // the prompt's limit of 40 passed to create.
  EXPECT_EQ(std::vector<int>({box.field.x1, box.field.y1, box.field.x2, box.field.max_length, box.field.alignment}),
            std::vector<int>({120, 170, 348, 100, 2}));
  EXPECT_STREQ(box.ok_button.tooltip_code, "PopUpOk");
  EXPECT_STREQ(box.cancel_button.tooltip_code, "PopUpCan");
  EXPECT_EQ(box.detect(), 0);
  box.open();
  EXPECT_EQ(txtbox_focus, &box.field);
  box.paint(7);
  // The comma expression presses the key first and then reads detect, which returns the typed
  // character itself.
  for (char c : std::string("bob")) EXPECT_EQ((press(key_of(c)), box.detect()), c);
  // Enter is held: the box stays open until OK fires on its release.
  press(kKeyEnter);
  // The codes differ from PopUpWin's: -1 comes both while a key is held and when the box is
  // cancelled, and -2 alone means an answer is ready. A caller must ask is_open to tell the first
  // two apart.
  EXPECT_EQ(box.detect(), -1);
  EXPECT_TRUE(box.is_open());
  // Set before the release, because closing stamps close_time from this clock.
  sys.last_ms = 777;
  in.key_up(kKeyEnter);
  EXPECT_EQ(box.detect(), -2);
  EXPECT_FALSE(box.is_open());
  EXPECT_STREQ(box.field.text, "bob");
  // Closing hides the field and gives up the focus, so later keys do not go into a closed box. The
  // text stays readable for the caller.
  EXPECT_FALSE(box.field.is_visible());
  EXPECT_EQ(txtbox_focus, nullptr);
  EXPECT_EQ(box.close_time, 777u);
  // Escape, and Cancel, close without an answer; Escape never clears the field.
  box.open();
  box.paint(7);
  press(kKeyEscape);
  EXPECT_EQ(box.detect(), -1);
  EXPECT_STREQ(box.field.text, "bob");
  in.key_up(kKeyEscape);
  EXPECT_EQ(box.detect(), -1);
  EXPECT_FALSE(box.is_open());
}

TEST_F(PopUpTest, TheInputBoxPromptIsCutToFit) {
  box.create(100, 100, 200, 100, 200, &font, 0);
  EXPECT_FALSE(box.cancel_button.is_visible());
  // As long as the prompt limit of 200, so the cut below comes from the width and not from the
  // count.
  std::string wide(200, 'W');
  box.set_prompt(wide.c_str());
  const size_t n = std::strlen(box.prompt);
  ASSERT_GT(n, 0u);
  EXPECT_LT(font.text_width(box.prompt), 269);
  // One more letter would reach the window's width of 269, so the prompt kept is the longest that
  // fits.
  EXPECT_GE(font.text_width((std::string(box.prompt) + "W").c_str()), 269);
  box.create(100, 100, 200, 100, 3, &font, 0);
  box.set_prompt("Name?");
  EXPECT_STREQ(box.prompt, "Nam");
  box.set_field_text("Ann");
  EXPECT_STREQ(box.field.text, "Ann");
  // The prompt stands centred above the field.
  box.open();
  view_2d.clear_batch();
  box.paint(4);
  const std::vector<fonttest::Quad> drawn_text = quads();
  view_2d.clear_batch();
  font.put_centre(120, 120, 348, 170, "Nam", ColorRGBA(0, 0, 0, 255));
  const std::vector<fonttest::Quad> prompt = quads();
  // The three extra quads are the letters of Ann in the field. They come after the prompt, which
  // is why the first quads can be compared.
  ASSERT_EQ(drawn_text.size(), prompt.size() + 3);
  EXPECT_EQ(drawn_text[0].x1, prompt[0].x1);
  EXPECT_EQ(drawn_text[0].y1, prompt[0].y1);
}

// The box holds one texture reference from create. update gives it back once more than 10000 ms
// have passed since closing: closed at 1000, it still holds it at 11000 and lets go at 11001.
TEST_F(PopUpTest, TheInputBoxLetsItsTextureGoTenSecondsAfterClosing) {
  const i32 before = uses_of_texture();
  box.create(100, 100, 200, 100, 10, &font, 1);
  EXPECT_EQ(uses_of_texture(), before + 1);
  box.open();
  sys.last_ms = 1000;
  box.close();
  sys.last_ms = 11000;
  box.update();
  EXPECT_EQ(uses_of_texture(), before + 1);
  sys.last_ms = 11001;
  box.update();
  EXPECT_EQ(uses_of_texture(), before);
  EXPECT_EQ(box.close_time, 0u);
  // Open again, the box takes it back; while open it keeps it.
  box.open();
  EXPECT_EQ(uses_of_texture(), before + 1);
  // Far beyond the ten seconds, to show that the time does not count while the box is open.
  sys.last_ms = 50000;
  box.update();
  EXPECT_EQ(uses_of_texture(), before + 1);
  // Moved and resized, its buttons and field follow.
  box.set_x1(0);
  box.set_y1(10);
  box.set_w(300);
  // Raised to the minimum of 127, so y2 = 10 + 127 - 1 = 136 and OK's top is 136 - 45 = 91.
  box.set_h(50);
  EXPECT_EQ(std::vector<int>({box.x1, box.y1, box.x2, box.y2, box.field.x1, box.field.y1, box.field.x2}),
            std::vector<int>({0, 10, 299, 136, 20, 80, 279}));
  EXPECT_EQ(std::vector<int>({box.ok_button.x1, box.ok_button.y1, box.cancel_button.x1}),
            std::vector<int>({224, 91, 254}));
  box.destroy();
  EXPECT_EQ(uses_of_texture(), before);
}

// ---- the handler list -----------------------------------------------------------

// Writes its mark into a shared log; detect takes what the mark says.
class Mark : public Handler {
 public:
  Mark(std::string* log, char c, i32 takes) : log_(log), c_(c), takes_(takes) {}
  void paint() override { *log_ += c_; }
  // Logs the mark, then what it was told as one digit, so the values used must stay within 0 .. 9.
  i32 detect(i32 handled) override {
    *log_ += c_;
    *log_ += char('0' + handled);
    return takes_;
  }

 private:
  // Borrowed: the log must outlive the marks that write to it.
  std::string* log_;
  char c_;
  i32 takes_;
};

TEST(HandlerListTest, InsertsAroundMembersAndRunsFromTheLast) {
  std::string log;
  // b and c take different bits, so the combined result shows that both were asked.
  Mark a(&log, 'a', 0), b(&log, 'b', 1), c(&log, 'c', 2), stranger(&log, 'x', 0);
  HandlerList list;
  list.add(&a);
  list.insert_after(&c, &a);          // a c
  list.insert_before(&b, &c);         // a b c
  list.insert_before(&b, &stranger);  // absent: nothing
  list.insert_after(&stranger, &stranger);
  EXPECT_EQ(list.count(), 3);
  // Positions count from 1, which leaves 0 to mean absent. get follows the same count and returns
  // null outside it.
  EXPECT_EQ(std::vector<i32>({list.index_of(&a), list.index_of(&b), list.index_of(&c), list.index_of(&stranger)}),
            std::vector<i32>({1, 2, 3, 0}));
  EXPECT_EQ(list.get(2), &b);
  EXPECT_EQ(list.get(0), nullptr);
  EXPECT_EQ(list.get(4), nullptr);

  list.paint_all();
  EXPECT_EQ(log, "cba");
  log.clear();
  // Each is told what the later ones took; the results are OR-ed.
  EXPECT_EQ(list.dispatch(0), 3);
  EXPECT_EQ(log, "c0b2a3");

  list.remove(&b);
  list.remove(&stranger);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.index_of(&c), 2);
  list.clear();
  EXPECT_EQ(list.count(), 0);
  // With no members the value passed in comes back unchanged.
  EXPECT_EQ(list.dispatch(4), 4);
}

// ---- the demo data ----------------------------------------------------------------

TEST(PopUpDemoSet, HoldsEveryImageTheWindowsDraw) {
  const std::string root = kvtest::source_dir();
  const std::filesystem::path path = std::filesystem::path(root) / "content/RESOURCE/INTERFAC.SET.d/POPUPWIN.bmpset";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no content folder";
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  const kvtools::BmpSetBuild b = kvtools::compile_bmpset("POPUPWIN", text.str());
  // A missing image yields 0 x 0, so every check below also fails when the name is absent.
  auto size_of = [&](const std::string& name) {
    for (const kvtools::BmpSetRow& r : b.rows)
      if (r.name == name) return std::make_pair(r.width, r.height);
    return std::make_pair(0, 0);
  };
  for (const char* n : {"OKU", "okD", "OKH", "cancelU", "cancelD", "cancelH"})
    EXPECT_EQ(size_of(n), std::make_pair(28, 28)) << n;
  // The top frame is cut into nine pieces, top0 .. top8, and each must exist.
  for (int i = 0; i <= 8; ++i) EXPECT_GT(size_of("top" + std::to_string(i)).first, 0) << i;
  // The corner pieces have fixed widths, 16 left and 24 right, and the bottom row is 25 high. Of
  // the middle pieces only the height of panel_14 is fixed, and panel_11 merely has to exist.
  EXPECT_EQ(size_of("panel_10").first, 16);
  EXPECT_EQ(size_of("panel_13"), std::make_pair(16, 25));
  EXPECT_EQ(size_of("panel_12").first, 24);
  EXPECT_EQ(size_of("panel_15"), std::make_pair(24, 25));
  EXPECT_EQ(size_of("panel_14").second, 25);
  EXPECT_GT(size_of("panel_11").first, 0);
}

}  // namespace
