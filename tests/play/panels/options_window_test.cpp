// The options window: its drop-down boxes fed clicks directly, then the
// window on the program brought up at its title, drawn and driven by the
// player's clicks through the city view's input chain, its settings checked
// in the two records and the files it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/help.h"
#include "game/game.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/input/dik.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_pages.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/music_volume_steps.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "app/interface_texts.h"
#include "ui/font_2d.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"

namespace {

using Video = GameOptionVideo;

// ---- the drop-down box alone -------------------------------------------------------

// A box at (100, 100) to (249, 119) whose list of three rows of 14 starts
// at y 120 and ends at 161, x 100 to 225.
void make_box(PopBox& b, i16 y = 100) {
  // Three rows of 14 pixels make the 42 rows from y 120 to 161. A box made at y 130 has its list
  // from y 150.
  b.create(3);
  b.set_rect(100, y, 249, i16(y + 19));
  b.set_list_size(126, 14);
}

// One click and what it must leave behind. `out` is the row picked, or -1 when the click misses
// the list. `open_after` is the box's open flag once the click is handled.
struct BoxClick {
  i32 x, y;
  int consumed;
  i32 out;
  u8 open_after;
};

TEST(PopBox, ClosedBoxOpensAndASecondClickClosesWithoutAChange) {
  widgettest::InputFrames input;
  PopBox b;
  make_box(b);
  b.set_selected(1);
  // 5 is neither a row of this box nor -1, so the later checks for -1 show that handle_input wrote
  // the value itself.
  i32 out = 5;
  input.press(120, 110);
  EXPECT_EQ(b.handle_input(PopBox::kListPass, &out), 0) << "the list pass ignores a closed box";
  EXPECT_EQ(b.handle_input(PopBox::kBoxPass, &out), 1);
  EXPECT_EQ(b.open, 1);
  EXPECT_EQ(out, -1);
  input.press(120, 110);
  // Both passes run on one click here. The point lies on the box's face and not in its list, so
  // the click closes the list and row 1 stays selected.
  EXPECT_EQ(b.handle_input(PopBox::kBoxPass | PopBox::kListPass, &out), 1);
  EXPECT_EQ(b.open, 0);
  EXPECT_EQ(b.selected, 1);
  EXPECT_EQ(out, -1);
}

// The row is the click's depth in the list divided by 14: y 161 gives 41 / 14 = 2 and y 134 gives
// 14 / 14 = 1. At y 162 the result would be 3, which is past the last row.
TEST(PopBox, ListRowsAndTheirEdges) {
  const BoxClick cases[] = {
      {150, 161, 1, 2, 0},   // last pixel row of the list: the last row
      {225, 120, 1, 0, 0},   // last column, first row
      {150, 134, 1, 1, 0},   // first pixel of the second row
      {150, 162, 0, -1, 1},  // one below the list
      {226, 130, 0, -1, 1},  // one right of the list
      {400, 400, 0, -1, 1},  // elsewhere: the list stays open
  };
  widgettest::InputFrames input;
  for (const BoxClick& c : cases) {
    PopBox b;
    make_box(b);
    // The list is opened directly, with no click on the face, so the list pass is tested alone.
    b.set_open(1);
    i32 out = 7;
    input.press(c.x, c.y);
    EXPECT_EQ(b.handle_input(PopBox::kListPass, &out), c.consumed) << c.x << "," << c.y;
    EXPECT_EQ(out, c.out) << c.x << "," << c.y;
    EXPECT_EQ(b.open, c.open_after) << c.x << "," << c.y;
    // A new box has nothing selected, which reads as -1. A click that misses the list must leave
    // it so, while a click on a row must store the same row that `out` reports.
    EXPECT_EQ(b.selected, c.consumed ? c.out : -1);
  }
}

TEST(PopBox, DisabledBoxIgnoresClicksAndKeepsOut) {
  widgettest::InputFrames input;
  PopBox b;
  make_box(b);
  b.set_open(1);
  b.disable();
  EXPECT_EQ(b.open, 0) << "disabling closes the list";
  i32 out = 9;
  input.press(120, 110);
  EXPECT_EQ(b.handle_input(PopBox::kBoxPass | PopBox::kListPass, &out), 0);
  // A disabled box leaves `out` as the caller set it, unlike an enabled one, which writes -1 when
  // no row is picked. A caller must therefore set `out` before the call.
  EXPECT_EQ(out, 9);
  EXPECT_EQ(b.open, 0);
  b.clear();
  EXPECT_EQ(b.enabled, 0) << "clear keeps the enabled flag";
  EXPECT_EQ(b.selected_item(), nullptr);
}

// An item's id is separate from its row: row 1 carries id 4 here, so find_id(4) gives 1, and an id
// that no item has gives -1.
TEST(PopBox, ItemsIdsAndSelection) {
  PopBox b;
  b.create(0);
  EXPECT_EQ(b.count, 0);
  EXPECT_EQ(b.enabled, 1);
  b.clear();
  b.create(2);
  b.set_item_id(1, 4);
  EXPECT_EQ(b.find_id(4), 1);
  EXPECT_EQ(b.find_id(2), -1);
  // set_selected takes a row past the end without cutting it back, so callers of selected_item
  // have to check for null. The antialias cap test below relies on this.
  b.set_selected(2);
  EXPECT_EQ(b.selected_item(), nullptr) << "a selection beyond the count";
  b.set_selected(1);
  ASSERT_NE(b.selected_item(), nullptr);
  EXPECT_EQ(b.selected_item()->id, 4);
}

// Two boxes, the second under the first's open list.
class TwoBoxPage final : public GameOptionPage {
 public:
  void OnHide() override {}
  void OnShow() override { show_once(); }
  bool HandleInput(u8) override { return false; }
  bool Draw(u8) override { return true; }
  void Apply(u8) override {}
  void LoadSettings() override { ++loads; }
  void Layout() override {}
  // Makes the page's shared click handling callable from the test. It returns the index of the box
  // that took the click, and `changed` gets the newly picked row or -1.
  i32 input(i32* changed) { return box_input(changed); }
  void show() { OnShow(); }
  // Counts the loads, so the test can tell that showing the page twice reads the settings once.
  int loads = 0;
};

// Box 0's open list covers x 100 to 225 and y 120 to 161, and box 1's face covers x 100 to 249 and
// y 130 to 149. Where they overlap the click belongs to the list, as the player sees the list on
// top.
TEST(PopBox, OpenListsTakeAClickBeforeAnyClosedBox) {
  widgettest::InputFrames input;
  TwoBoxPage page;
  page.create_controls(0, 2, 0);
  page.create_controls(0, 5, 0);
  EXPECT_EQ(page.box_count, 2) << "a second create does nothing";
  make_box(page.boxes[0], 100);
  make_box(page.boxes[1], 130);
  page.boxes[0].set_open(1);
  i32 changed = 0;
  // Box 1's face under box 0's list row 1: the list takes it.
  input.press(150, 140);
  // The return value is box 0's index and not a failure. The row comes from (140 - 120) / 14 = 1.
  EXPECT_EQ(page.input(&changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(page.boxes[1].open, 0);
  // Open box 0 again, then click box 1's face right of the list: box 1
  // opens and box 0's list closes.
  page.boxes[0].set_open(1);
  // x 240 is past the list's last column, 225, but still on box 1's face, which reaches 249.
  input.press(240, 140);
  EXPECT_EQ(page.input(&changed), 1);
  EXPECT_EQ(changed, -1);
  EXPECT_EQ(page.boxes[1].open, 1);
  EXPECT_EQ(page.boxes[0].open, 0);
  // The row already selected is no change.
  page.boxes[1].set_selected(0);
  // Box 1's list starts at y 150, so y 156 falls in row 0, the row selected just above. Box 1
  // still takes the click, but `changed` stays -1.
  input.press(150, 136 + 20);
  EXPECT_EQ(page.input(&changed), 1);
  EXPECT_EQ(changed, -1);
  page.show();
  page.show();
  EXPECT_EQ(page.loads, 1) << "loaded once until the window asks again";
  page.destroy_controls();
  EXPECT_EQ(page.box_count, 0);
  EXPECT_FALSE(page.is_created());
}

// ---- the window on the brought-up program ------------------------------------------

class OptionsWindowTest : public panelstest::PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    // A skip raised in the base SetUp only leaves that function, so it is asked about again here
    // before the program's globals are touched.
    if (IsSkipped()) return;
    // The tests write straight into these global records, so whole copies are kept and put back in
    // TearDown.
    config_ = game_config;
    video_ = video_config;
    running_ = sys.running, speed_ = sys.speed;
    if (!main_menu.is_visible()) main_menu.show();
    // The title's texture may have gone while an earlier test kept it hidden.
    main_menu.load_bitmaps();
    if (option_menu.is_visible()) option_menu.hide();
    ASSERT_TRUE(game_option_ex.is_created());
    // Opening the window in the mode it already has keeps its old place. Mode 0 makes the next
    // open a change of mode, so each test starts from the standard position.
    game_option_ex.mode = 0;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // Closing can start a clock that the window paused, so it comes before the clock's saved
      // values are put back.
      game_option_ex.close();
      game_option_ex.mode = 0;
      game_config = config_;
      video_config = video_;
      sys.running = running_, sys.speed = speed_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  // The cast is unchecked: it relies on the page at index video_page being a GameOptionVideo.
  static Video& video() { return static_cast<Video&>(*game_option_ex.pages[GameOptionEx::video_page]); }
  static GameOptionPage& page(int i) { return *game_option_ex.pages[i]; }

  // One turn of the program: the menus are drawn, then the options window over them in its three
  // layers, and after that the view handles the input. What a click changes is therefore seen in
  // the next frame drawn.
  void frame() {
    panelstest::draw_frame([] {
      panelstest::draw_menus();
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::game_option_ex, PanelStage::draw, layer);
    });
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  // Clicks three pixels inside the button's top left corner, read from its present rectangle, so
  // it still hits after the window has moved.
  void click_button(const Button2D& b) { click(b.x1 + 3, b.y1 + 3); }
  // The key gets one frame held down and one released, so that a second press of the same key
  // comes as a new press.
  void key(u32 code) {
    input.key(code);
    frame();
    input.key_up(code);
    frame();
  }
  // Opens box b and picks its row.
  void choose(int b, int row) {
    const PopBox& box = video().boxes[b];
    click(box.x1 + 20, box.y1 + 8);
    // A failed ASSERT leaves only this helper and not the test that called it, so the checks after
    // the call still run and may fail as well.
    ASSERT_EQ(box.open, 1) << "box " << b;
    // Aims five pixels below the top edge of the wanted row, using the box's own list position and
    // row height.
    click(box.x1 + 20, box.list_top() + row * box.row_height + 5);
    ASSERT_EQ(box.open, 0) << "box " << b;
  }
  void open_title() {
    game_option_ex.open(1);
    frame();
  }

  widgettest::InputFrames input;

 private:
  GameConfig config_{};
  VideoConfig video_{};
  u8 running_ = 0;
  i16 speed_ = 0;
};

TEST_F(OptionsWindowTest, EveryPagesTextsReadInsideTheirBoxes) {
  open_title();
  for (int i = 0; i < GameOptionEx::kPages; ++i) {
    click_button(game_option_ex.tabs[i]);
    // The text check reads the last frame drawn, so one more frame is drawn to be sure that it
    // shows the page just chosen.
    frame();
    panelstest::expect_texts_read("page " + std::to_string(i));
  }
  click_button(game_option_ex.tabs[GameOptionEx::video_page]);  // the window reopens on it
}

TEST_F(OptionsWindowTest, OptionPagesOverallPresetFillsGroupsAndTouchedSettingsTurnCustom) {
  open_title();
  // A preset is more than one number copied to each control: preset 2 puts most boxes on row 2,
  // but view_fx and antialias on row 1 and the far slider on 60.
  choose(Video::quality, 2);
  Video& v = video();
  EXPECT_EQ(v.box(Video::quality), 2);
  EXPECT_EQ(v.box(Video::interior), 2);
  EXPECT_EQ(v.box(Video::city), 2);
  EXPECT_EQ(v.box(Video::floor_refl), 2);
  EXPECT_EQ(v.box(Video::interior_shadow), 2);
  EXPECT_EQ(v.pair(Video::interior_pair), 1);
  EXPECT_EQ(v.box(Video::water_refl), 2);
  EXPECT_EQ(v.box(Video::view_fx), 1);
  EXPECT_EQ(v.box(Video::effects), 2);
  EXPECT_EQ(v.box(Video::city_shadow), 2);
  EXPECT_EQ(v.box(Video::filter), 2);
  EXPECT_EQ(v.box(Video::antialias), 1);
  EXPECT_EQ(v.pair(Video::render_pair), 1);
  EXPECT_EQ(v.sliders[Video::far_slider].pos, 60);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_OPTIONS_FRAME", screen_layout.width, screen_layout.height);

  // The city shadow belongs to the city group. Touching it turns that group and the overall preset
  // custom, while the interior group keeps its preset.
  choose(Video::city_shadow, 3);
  EXPECT_EQ(v.box(Video::city), Video::kCustom);
  EXPECT_EQ(v.box(Video::quality), Video::kCustom);
  EXPECT_EQ(v.box(Video::interior), 2);
  EXPECT_EQ(v.box(Video::floor_refl), 2);
  EXPECT_EQ(v.box(Video::interior_shadow), 2);

  // The camera pair leaves the presets; the interior pair turns two custom.
  choose(Video::quality, 1);
  // The second button of a pair reads back as 0 and the first as 1.
  click_button(v.buttons[Video::camera_pair + 1]);
  EXPECT_EQ(v.pair(Video::camera_pair), 0);
  EXPECT_EQ(v.box(Video::quality), 1);
  click_button(v.buttons[Video::interior_pair + 1]);
  EXPECT_EQ(v.pair(Video::interior_pair), 0);
  EXPECT_EQ(v.box(Video::quality), Video::kCustom);
  EXPECT_EQ(v.box(Video::interior), Video::kCustom);

  // Custom reloads from the saved settings, not from the controls.
  game_config.video_setting_193 = 4;
  game_config.terrain_detail = 3;
  game_config.interior_extras = 1;
  game_config.interior_detail = 1;
  game_config.video_setting_194 = 0;
  game_config.texture_filter = 2;
  game_config.max_anisotropy = 8;
  game_config.view_distance = 20000;
  const u16 held = main_menu.saved_view_distance;
  // While this value is not zero, the far slider loads from it in place of
  // game_config.view_distance. Zero lets the 20000 set above reach the slider.
  main_menu.saved_view_distance = 0;
  // The overall box already stands on custom, and picking the selected row counts as no change.
  // Going through preset 0 makes the next pick a real change and also overwrites the controls, so
  // what is read afterwards must come from the saved settings.
  choose(Video::quality, 0);
  choose(Video::quality, 4);
  main_menu.saved_view_distance = held;
  EXPECT_EQ(v.box(Video::floor_refl), 3);
  EXPECT_EQ(v.pair(Video::interior_pair), 1);
  EXPECT_EQ(v.box(Video::interior_shadow), 1);
  EXPECT_EQ(v.box(Video::city), 0);
  // An anisotropy of 8 is row 3, as the rows go up by doubling: a device limit of 4 ends the list
  // at row 2 and one of 16 at row 4.
  EXPECT_EQ(v.box(Video::filter), 3);
  EXPECT_EQ(v.sliders[Video::far_slider].pos, 99);
}

// A box's face under the cursor: the hover image while enabled, the plain
// one dimmed by half-white while disabled.
TEST_F(OptionsWindowTest, PopBoxFacesReadBack) {
  open_title();
  PopBox b;
  make_box(b, 300);
  input.move(150, 310);
  input.quiet();
  // Draws a frame with this box alone and reads a pixel of its face near the left edge. The cursor
  // rests at (150, 310), which is on the face too.
  const auto face = [&] {
    panelstest::draw_frame([&] { b.draw(PopBox::kImages | PopBox::kTexts | PopBox::kClosedLayer); });
    return kvtest::back_buffer_pixel(110, 310);
  };
  EXPECT_EQ(face(), 0x505F96u) << "popbox_O";
  b.disable();
  const u32 dimmed = face();
  const u32 r = dimmed >> 16, g = (dimmed >> 8) & 0xFF, bl = dimmed & 0xFF;
  // The plain face colour is 60, 70, 110. Mixed half and half with white it gives about 157, 162
  // and 182, and the margin of 3 allows for rounding.
  EXPECT_NEAR(r, (60 + 255) / 2, 3) << std::hex << dimmed;
  EXPECT_NEAR(g, (70 + 255) / 2, 3);
  EXPECT_NEAR(bl, (110 + 255) / 2, 3);
  b.set_open(1);
  b.enable();
  b.set_open(1);
  EXPECT_EQ(face(), 0x283255u) << "popbox_D";
}

TEST_F(OptionsWindowTest, OptionPagesSlidersAndEmptySpace) {
  open_title();
  Video& v = video();
  choose(Video::quality, 1);
  const Slider2D& gamma = v.sliders[Video::gamma_slider];
  // A click near the right end of the track moves the knob there, past the middle. The far slider
  // below is clicked near its left end.
  click(gamma.x2 - 2, gamma.y1 + 10);
  EXPECT_GT(gamma.pos, 50);
  EXPECT_EQ(v.box(Video::quality), 1) << "gamma leaves the presets";
  const Slider2D& far = v.sliders[Video::far_slider];
  click(far.x1 + 2, far.y1 + 10);
  EXPECT_EQ(v.box(Video::quality), Video::kCustom);
  // An open list closes on a click on empty space in the window.
  const PopBox& b = v.boxes[Video::effects];
  click(b.x1 + 20, b.y1 + 8);
  ASSERT_EQ(b.open, 1);
  click(game_option_ex.x1 + 100, game_option_ex.y1 + 300);
  EXPECT_EQ(b.open, 0);
}

TEST_F(OptionsWindowTest, OptionPagesHardwareCapsShortenTheLists) {
  // The first five values are the device limits written to game_config, and the other five are the
  // list lengths they must give. A limit of n for the shadows leaves n + 1 rows, so 2 gives 3.
  struct Caps {
    u8 anisotropy, antialias;
    i8 shadows;
    u8 effects, water;
    i32 filter_n, antialias_n, water_n, effects_n, shadow_n;
  };
  const Caps cases[] = {
      {4, 1, 2, 1, 1, 3, 1, 2, 2, 3},
      {255, 255, -1, 255, 255, 1, 1, 4, 3, 5},  // no caps
      {16, 4, 4, 2, 3, 5, 4, 4, 3, 5},
  };
  for (const Caps& c : cases) {
    game_config.device_anisotropy = c.anisotropy;
    game_config.multisample_levels = c.antialias;
    game_config.max_quality_level = c.shadows;
    game_config.shader_capability = c.effects;
    game_config.stage_capability = c.water;
    // Init builds the lists from the limits, so each case needs a new page made after they are
    // set. The window's own page was built earlier.
    GameOptionVideo page;
    page.Init(8, 12, 3);
    EXPECT_EQ(page.boxes[Video::filter].count, c.filter_n);
    EXPECT_EQ(page.boxes[Video::antialias].count, c.antialias_n);
    EXPECT_EQ(page.boxes[Video::water_refl].count, c.water_n);
    EXPECT_EQ(page.boxes[Video::effects].count, c.effects_n);
    EXPECT_EQ(page.boxes[Video::interior_shadow].count, c.shadow_n);
    EXPECT_EQ(page.boxes[Video::city_shadow].count, c.shadow_n);
    // Both sizes the game runs at, 1024 x 768 first.
    ASSERT_EQ(page.boxes[Video::resolution].count, 2);
    // The id does not follow the row: row 0 has id 2 and row 1 has id 4.
    EXPECT_EQ(page.boxes[Video::resolution].items[0].id, 2);
    EXPECT_EQ(page.boxes[Video::resolution].items[1].id, 4);
    EXPECT_STREQ(page.boxes[Video::resolution].items[0].text, "1024 x 768");
    page.Release();
  }
}

TEST_F(OptionsWindowTest, OptionPagesSoundAndInputMappings) {
  const MusicVolumeSteps kept = music_volume_steps;
  // The slider's position is an index into these eleven steps. A volume of 45 loads as index 5,
  // the step of 40, and is stored as 40 when applied.
  music_volume_steps.set({0, 5, 10, 20, 30, 40, 50, 60, 70, 80, 100});
  GameOptionPage& sound = page(GameOptionEx::sound_page);
  GameOptionPage& in = page(GameOptionEx::input_page);
  game_config.effects_volume = 55;
  game_config.music_volume = 45;  // between the steps 40 and 50
  sound.LoadSettings();
  // The effects volume goes in tens: 55 loads as position 5 and is written back as 50.
  EXPECT_EQ(sound.sliders[0].pos, 5);
  EXPECT_EQ(sound.sliders[1].pos, 5);
  sound.Apply(1);
  EXPECT_EQ(game_config.effects_volume, 50);
  EXPECT_EQ(game_config.music_volume, 40);

  game_config.mouse_speed = 1;
  game_config.help_text_mode = 2;
  in.LoadSettings();
  EXPECT_EQ(in.sliders[0].pos, 3);
  EXPECT_EQ(in.boxes[0].selected, 2);
  // The speed is the position less 2, but at least 1: position 9 gives 7 and positions 0 to 3 all
  // give 1. Loading adds the 2 again, so speed 1 shows at position 3.
  const std::pair<i32, u8> speeds[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {9, 7}};
  for (auto [pos, speed] : speeds) {
    in.sliders[0].set_pos(pos);
    in.Apply(1);
    EXPECT_EQ(game_config.mouse_speed, speed) << "position " << pos;
  }
  // Placing the window again keeps the slider where it is.
  in.sliders[0].set_pos(6);
  game_option_ex.move_to(20, 40);
  EXPECT_EQ(in.sliders[0].pos, 6);
  music_volume_steps = kept;
}

TEST_F(OptionsWindowTest, OptionsWindowPlacesByModeAndSwitchesTheResolutionBox) {
  set_screen_mode(1);  // 800 x 600
  game_option_ex.open(1);
  // The window is 500 wide and centred, so (800 - 500) / 2 = 150. The negative top is also from
  // centring, as the window is taller than the 600 rows of this screen.
  EXPECT_EQ(game_option_ex.x1, 150);
  EXPECT_EQ(game_option_ex.y1, -50);
  EXPECT_EQ(game_option_ex.x2, 649);
  EXPECT_EQ(video().boxes[Video::resolution].enabled, 1);
  set_screen_mode(2);
  game_option_ex.close();
  game_option_ex.move_to(30, 30);
  game_option_ex.open(1);
  EXPECT_EQ(game_option_ex.x1, 30) << "the same mode keeps the place";
  game_option_ex.close();

  // With the clock stopped beforehand, the window must not record a pause of its own, or closing
  // it would start a clock that it did not stop.
  sys.running = 0;
  game_option_ex.open(2);
  EXPECT_EQ(game_option_ex.x1, 8);
  EXPECT_EQ(game_option_ex.y1, 32);
  EXPECT_EQ(video().boxes[Video::resolution].enabled, 0);
  EXPECT_EQ(game_option_ex.paused_game, 0) << "an already paused clock";
  // Resting on the disabled box registers its help.
  const PopBox& res = video().boxes[Video::resolution];
  // Cleared first, so that a code left by an earlier frame cannot pass the check.
  std::memset(help.help_code, 0, sizeof help.help_code);
  input.move(res.x1 + 10, res.y1 + 5);
  input.quiet();
  frame();
  EXPECT_STREQ(help.help_code, "OpSrnRes");
  game_option_ex.close();
  EXPECT_EQ(sys.running, 0) << "nothing resumed";
}

// The title plate ends in the frame's own colours: its end piece once
// stood beside the title as a light tan block.
TEST_F(OptionsWindowTest, TheTitlePlateEndsInTheFramesColours) {
  open_title();
  const char* title = txt_gameop.get_raw("GMOPTIIN", 44);
  const i32 t = font_verdana_10_bold_outline.text_width(title);
  // The strip starts where the title's text ends, 23 pixels in from the window's edge plus the
  // width of the text.
  const i32 x = game_option_ex.x1 + 23 + t, y = game_option_ex.y1;
  int light = 0;
  for (u32 c : kvtest::back_buffer_pixels(x, y + 4, x + 27, y + 20))
    light += (c >> 16 & 0xFF) > 170 && (c >> 8 & 0xFF) > 130;
  EXPECT_EQ(light, 0) << "a light block beside the title";
}

TEST_F(OptionsWindowTest, OptionsWindowDefaultThenCancelLeavesBothRecords) {
  game_config.video_preset = 1;
  game_config.gamma = 0.7f;
  video_config.windowed = 1;
  // The records are compared as the bytes that go into their files, so padding in the structures
  // cannot upset the comparison.
  u8 before[GameConfig::kFileSize], vbefore[VideoConfig::kFileSize];
  game_config.to_image(before);
  video_config.to_image(vbefore);
  open_title();
  choose(Video::quality, 3);
  // Defaults changes the controls only, and the records wait for Apply or OK. Cancel must
  // therefore drop both the preset picked and the defaults.
  click_button(game_option_ex.actions[GameOptionEx::defaults]);
  click_button(game_option_ex.actions[GameOptionEx::cancel]);
  EXPECT_FALSE(game_option_ex.is_visible());
  u8 after[GameConfig::kFileSize], vafter[VideoConfig::kFileSize];
  game_config.to_image(after);
  video_config.to_image(vafter);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(std::memcmp(vbefore, vafter, sizeof vbefore), 0);
}

TEST_F(OptionsWindowTest, OptionsWindowOpensFromTheTitleTheOKeyAndThePauseMenu) {
  main_menu.drop.phase = 0;
  frame();
  const Button2D& b = main_menu.buttons[MainMenu::options];
  click_button(b);
  EXPECT_TRUE(game_option_ex.is_visible());
  EXPECT_EQ(game_option_ex.mode, 1);
  // The window stands over the title's column: Cancel closes it.
  click_button(game_option_ex.actions[GameOptionEx::cancel]);
  EXPECT_FALSE(game_option_ex.is_visible());

  // In play the O key opens it in mode 2 with the clock paused, and a
  // second press closes it and resumes the clock.
  main_menu.hide();
  sys.running = 1;
  sys.speed = 1;
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
  present_hold = 0;
  input.move(5, 400);
  input.quiet();
  frame();
  frame();
  key(dik::O);
  EXPECT_TRUE(game_option_ex.is_visible());
  EXPECT_EQ(game_option_ex.mode, 2);
  EXPECT_EQ(sys.running, 0);
  key(dik::O);
  EXPECT_FALSE(game_option_ex.is_visible());
  EXPECT_EQ(sys.running, 1);

  // The pause menu's options row: the menu goes, the window opens in mode 2.
  OptionMenu& m = option_menu;
  m.load_bitmaps();
  m.show();
  frame();
  // The row positions come from the menu's own layout function, given the menu's present state, so
  // the click follows the row wherever the menu places it.
  const OptionMenu::Layout l = OptionMenu::layout(m.y1, game.stage != 0, m.vertical_offset);
  click(m.x1 + 100, l.row_y[OptionMenu::options] + 10);
  EXPECT_FALSE(m.is_visible());
  EXPECT_TRUE(game_option_ex.is_visible());
  EXPECT_EQ(game_option_ex.mode, 2);
  EXPECT_EQ(sys.running, 0);
  click_button(game_option_ex.actions[GameOptionEx::cancel]);
  // The clock was running when the window opened, so the window paused it and resumes it on
  // closing.
  EXPECT_EQ(sys.running, 1);
}

TEST_F(OptionsWindowTest, VideoApplyRoundTripsTheSlidersAndKeepsThePlayersFarDistanceAtTheTitle) {
  open_title();
  Video& v = video();
  v.set_box(Video::quality, Video::kCustom);
  v.sliders[Video::far_slider].set_pos(38);
  v.sliders[Video::gamma_slider].set_pos(50);
  const u16 held = main_menu.saved_view_distance;
  // At the title the live view distance is the title's own, and the player's is held here. Apply
  // must write the slider's value to this field and to the file, and leave the live value alone.
  main_menu.saved_view_distance = 9000;
  const u32 override_distance = game_config.view_distance = 16385;
  const i32 layout_before = screen_layout.index;
  click_button(game_option_ex.actions[GameOptionEx::apply]);
  EXPECT_EQ(main_menu.saved_view_distance, 11989);
  EXPECT_EQ(game_config.view_distance, override_distance) << "the title keeps its own";
  // Position 50 gives 2 * 50 / 99 = 1.0101.
  EXPECT_NEAR(game_config.gamma, 1.0101f, 1e-4);
  EXPECT_EQ(screen_layout.index, layout_before) << "no change of mode";
  GameConfig stored;
  ASSERT_EQ(stored.load(), 1);
  EXPECT_EQ(stored.view_distance, 11989u);
  // Loading what was just applied must bring back the same positions, so rounding must not shift a
  // slider by a step on each visit.
  v.LoadSettings();
  EXPECT_EQ(v.sliders[Video::far_slider].pos, 38);
  EXPECT_EQ(v.sliders[Video::gamma_slider].pos, 50);
  // TearDown does not restore this field, so the test puts it back itself.
  main_menu.saved_view_distance = held;
}

TEST_F(OptionsWindowTest, VideoApplyAntialiasCapStoresTheCap) {
  // The stored pair already is the capped one: no display reset, whose
  // device would put back its own.
  game_config.multisample_levels = 1;
  video_config.multisample = 1;
  video_config.multisample_level = 1;
  GameOptionVideo page;
  page.Init(8, 12, 3);
  page.set_windowed_pair(video_config.windowed);
  // Preset 3 asks for antialias row 2, but a cap of 1 leaves a list of one item. The selection
  // then has no item behind it, and Apply has to store the cap.
  page.apply_quality_preset(3);
  EXPECT_EQ(page.box(Video::antialias), 2);
  EXPECT_EQ(page.boxes[Video::antialias].selected_item(), nullptr) << "beyond the one item";
  page.select_resolution(-1);
  page.Apply(0);
  EXPECT_EQ(video_config.multisample, 1u);
  EXPECT_EQ(video_config.multisample_level, 1);
  page.Release();
}

TEST_F(OptionsWindowTest, DisplayModeChangeRebuildsEveryPanelForTheNewSize) {
  open_title();
  Video& v = video();
  // With fewer rows, the click on row 1 would land below the list and change nothing.
  ASSERT_EQ(v.boxes[Video::resolution].count, 2);
  ASSERT_EQ(screen_layout.width, 1024);
  const Button2D& exit = main_menu.buttons[MainMenu::exit];
  // The button's place is kept relative to the menu column, so the same offsets must hold at the
  // new size if the column was laid out again.
  const i32 dx = exit.x1 - MainMenu::column_x(1024), dy = exit.y1 - MainMenu::column_top(768);
  const auto change_to = [&](int row) {
    choose(Video::resolution, row);
    click_button(game_option_ex.actions[GameOptionEx::apply]);
  };
  change_to(1);
  EXPECT_EQ(screen_layout.width, 1280);
  EXPECT_EQ(screen_layout.height, 1024);
  EXPECT_EQ(sys3d.present_params.BackBufferWidth, 1280u);
  EXPECT_EQ(video_config.width, 1280u);
  EXPECT_EQ(main_menu.w, 1280) << "the title made again at the screen's size";
  EXPECT_EQ(exit.x1 - MainMenu::column_x(1280), dx) << "the title's column laid out anew";
  EXPECT_EQ(exit.y1 - MainMenu::column_top(1024), dy);
  EXPECT_TRUE(game_option_ex.is_visible());
  // Centred again for 1280 x 1024: (1280 - 500) / 2 = 390.
  EXPECT_EQ(game_option_ex.x1, 390);
  EXPECT_EQ(game_option_ex.y1, 162);
  VideoConfig stored;
  ASSERT_EQ(stored.load(), 1);
  EXPECT_EQ(stored.width, 1280u);
  EXPECT_EQ(stored.height, 1024u);
  // Back, by OK: the window placed for 1024 x 768 and then closed.
  choose(Video::resolution, 0);
  // OK applies and then closes, so the window is already placed for the restored size while
  // hidden: (1024 - 500) / 2 = 262. Changing back also leaves later tests the display size they
  // expect.
  click_button(game_option_ex.actions[GameOptionEx::ok]);
  EXPECT_EQ(screen_layout.width, 1024);
  EXPECT_EQ(sys3d.present_params.BackBufferHeight, 768u);
  EXPECT_EQ(game_option_ex.x1, 262);
  EXPECT_EQ(game_option_ex.y1, 34);
  EXPECT_FALSE(game_option_ex.is_visible());
  EXPECT_EQ(main_menu.w, 1024);
}

}  // namespace
