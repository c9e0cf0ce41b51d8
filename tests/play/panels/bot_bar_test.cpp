// The bottom menu bar and the close-firm panel: the bar's layout and clock lines as tables, the game speed
// steps, then the bar drawn into the offscreen frame through the city view's
// drawing step and driven by clicks and keys through the city view's input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/messag_in.h"
#include "play/panels/bars/tips_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/script/game_event_sys.h"
#include "play/script/tips_a.h"
#include "support/back_buffer_pixel.h"
#include "ui/font_2d.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "view/cam_man.h"
#include "world/unit/unit_types.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit.h"
#include "world/traffic/visitor.h"
#include "world/firm/floor.h"
#include "platform/math/mtk.h"

namespace {

using panelstest::PanelsTest;
using B = BotBarIn;

TEST(BotBarLayout, GroupsAreTheTruncatedSingleFloatSums) {
  const B::Layout wide = B::layout(1024);
  EXPECT_NEAR(wide.s, 12.769f, 0.001f);
  const i16 expected[B::kGroups] = {12, 73, 133, 181, 242, 289, 337, 398, 458, 635, 711, 759, 807, 867, 915, 976};
  for (int g = 0; g < B::kGroups; ++g) EXPECT_EQ(wide.xi[g], expected[g]) << "X" << g;
  // The first spacer sits in the gap after the adventure button.
  EXPECT_EQ(wide.spacer_x[0], 58);
  // Narrower than the design: the gaps are negative and the groups overlap.
  const B::Layout narrow = B::layout(640);
  EXPECT_EQ(narrow.s, -2.0f);
  EXPECT_EQ(narrow.xi[0], -2);
  EXPECT_EQ(narrow.xi[1], 29);
  EXPECT_EQ(narrow.xi[15], 640 - 35 + 2);
}

TEST(BotBarSpeeds, TableLookupsBothWays) {
  const i16 speeds[] = {0, 1, 2, 3, 4, 12, 13};
  const i32 levels[] = {0, 1, 2, 0, 3, 4, 0};
  for (size_t i = 0; i < std::size(speeds); ++i) EXPECT_EQ(B::speed_level_of(speeds[i]), levels[i]) << speeds[i];
  u16 speed = 0;
  u8 skip = 9;
  EXPECT_TRUE(B::speed_of_level(1, &speed, &skip));
  EXPECT_EQ(speed, 1);
  EXPECT_EQ(skip, 0);
  EXPECT_TRUE(B::speed_of_level(4, &speed, &skip));
  EXPECT_EQ(speed, 12);
  EXPECT_EQ(skip, 1);
  EXPECT_FALSE(B::speed_of_level(0, &speed, &skip));
  EXPECT_FALSE(B::speed_of_level(5, &speed, &skip));
  // Speed buttons 2..4 as a bar (bit 0 is button 2).
  const i16 bar_speeds[] = {1, 2, 4, 12, 7};
  const u8 bits[] = {0, 1, 3, 7, 7};
  for (size_t i = 0; i < std::size(bar_speeds); ++i) EXPECT_EQ(B::speed_bar_bits(bar_speeds[i]), bits[i]);
}

class BotBarTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    saved_running_ = sys.running, saved_speed_ = sys.speed, saved_saved_ = sys.saved_speed;
    sys.set_speed(1, 0);
    // A frame the main loop holds back (after a wait or a place view) also
    // holds the hotkeys; the loop does not run here to count it down.
    present_hold = 0;
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    y0_ = i16(screen_layout.height - B::kHeight);
    x8_ = B::layout(i16(screen_layout.width)).xi[8];
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (close_firm_panel.is_visible()) close_firm_panel.close();
      sys.running = saved_running_, sys.speed = saved_speed_, sys.saved_speed = saved_saved_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  // One frame: the bar's drawing steps of the city view, then its input.
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) panels_api().draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
    });
    city_view.detect();
  }
  void click(const Button2D& b) {
    input.press(b.x1 + 3, b.y1 + 3);
    frame();
    input.release(b.x1 + 3, b.y1 + 3);
    frame();
    input.quiet();
    frame();
  }
  widgettest::InputFrames input;
  i16 y0_ = 0, x8_ = 0;

 private:
  u8 saved_running_ = 0;
  i16 saved_speed_ = 0, saved_saved_ = 0;
};

TEST_F(BotBarTest, ClockLinesAtMidnightNoonAndTheLastMinute) {
  struct Case {
    float minute;
    const char* text;
  };
  // Either side of midnight and noon; minute 1440 is where the clock rests
  // while it skips the closed hours, the next midnight, 00 with the
  // afternoon's word as every clock text of the game has it.
  const Case cases[] = {{0, "00:00 AM"},       {0.5f, "00:00 AM"}, {59.9f, "00:59 AM"}, {60, "01:00 AM"},
                        {719.9f, "11:59 AM"},  {720, "12:00 PM"},  {725, "12:05 PM"},   {779, "12:59 PM"},
                        {780, "01:00 PM"},     {787, "01:07 PM"},  {1380, "11:00 PM"},  {1439, "11:59 PM"},
                        {1439.9f, "11:59 PM"}, {1440, "00:00 PM"}};
  char line[64];
  for (const Case& c : cases) {
    B::time_line(line, sizeof line, c.minute);
    EXPECT_STREQ(line, c.text) << c.minute;
  }
  B::date_line(line, sizeof line, u32(Date::julian(2004, 3, 9)));
  EXPECT_STREQ(line, "Mar 9, `04");
}

TEST_F(BotBarTest, GameSpeedPausesResumesAndFollowsTheTable) {
  B& bar = bot_menu_bar;
  PanelsApi& panels = panels_api();
  panels.set_game_speed(0, 0);
  EXPECT_EQ(sys.running, 0);
  EXPECT_TRUE(bar.buttons[B::speed1].pushed);
  panels.set_game_speed(0, 0);  // the toggle resumes
  EXPECT_EQ(sys.running, 1);
  EXPECT_EQ(sys.speed, 1);
  panels.set_game_speed(0, 1);
  panels.set_game_speed(0, 1);  // forced: never resumes
  EXPECT_EQ(sys.running, 0);
  const i16 speeds[] = {1, 2, 4, 12};
  for (i32 level = 1; level <= 4; ++level) {
    panels.set_game_speed(level, 0);
    EXPECT_EQ(sys.speed, speeds[level - 1]);
    EXPECT_EQ(sys.running, 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(bar.buttons[B::speed1 + i - 1].pushed != 0, i <= level) << level << i;
  }
  // Nothing while the pause menu shows.
  option_menu.load_bitmaps();
  option_menu.show();
  panels.set_game_speed(2, 0);
  option_menu.hide();
  EXPECT_EQ(sys.speed, 12);
  // The kept level for a view change: 0 while paused.
  panels.keep_speed_level(4);
  EXPECT_EQ(panels.kept_speed_level(), 3);
  panels.keep_speed_level(0);
  EXPECT_EQ(panels.kept_speed_level(), 0);
  panels.keep_speed_level(2);
}

TEST_F(BotBarTest, TheClocksDateOfEveryMonthReadsInsideItsBox) {
  const u32 start = game_clock.day;
  input.move(0, 0);
  input.quiet();
  for (u32 d = 0; d < 366; d += 29) {
    game_clock.day = start + d;
    frame();
    panelstest::expect_texts_read("day " + std::to_string(game_clock.day));
    // The speed buttons are drawn over whatever of the date reaches them.
    char line[64];
    B::date_line(line, sizeof line, game_clock.day);
    const DrawnLine* date = panelstest::drawn_text(line);
    ASSERT_NE(date, nullptr) << line;
    for (int b = B::speed1; b <= B::speed4; ++b) {
      const Button2D& s = bot_menu_bar.buttons[b];
      EXPECT_FALSE(panelstest::overlaps(*date, s.x1, s.y1, s.x2, s.y2)) << line << " over speed button " << b;
    }
  }
  game_clock.day = start;
}

TEST_F(BotBarTest, DrawsItsStripAndTheClockAtTheBottom) {
  game_clock.minute = 725;
  input.move(0, 0);
  input.quiet();
  frame();
  // The strip's spacer in the first double gap; above the bar the scene.
  EXPECT_EQ(kvtest::back_buffer_pixel(59, y0_ + 10), 0xBE9664u);
  EXPECT_EQ(kvtest::back_buffer_pixel(59, y0_ - 3), 0u);
  // The strip itself between buttons, and its right end cap.
  const u32 strip = kvtest::back_buffer_pixel(50, y0_ + 20);
  EXPECT_GT((strip >> 16) & 0xFF, (strip & 0xFF) + 20);
  EXPECT_EQ(kvtest::back_buffer_pixel(1022, y0_ + 20), 0x3C2614u);
  // The time's white text only between X8 + 75 and X8 + 147 of its field.
  int white_in = 0, white_out = 0;
  for (int y = y0_ + 19; y < y0_ + 34; ++y) {
    for (int x = x8_ + 70; x < x8_ + 151; ++x) {
      const u32 p = kvtest::back_buffer_pixel(x, y);
      const bool white = (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p >> 16) > 200;
      (x >= x8_ + 75 && x <= x8_ + 147 ? white_in : white_out) += white;
    }
  }
  EXPECT_GT(white_in, 30);
  EXPECT_EQ(white_out, 0);
  // Another time of day, other pixels.
  std::vector<u32> noon;
  for (int x = x8_ + 75; x <= x8_ + 147; ++x) noon.push_back(kvtest::back_buffer_pixel(x, y0_ + 25));
  game_clock.minute = 1439;
  frame();
  std::vector<u32> late;
  for (int x = x8_ + 75; x <= x8_ + 147; ++x) late.push_back(kvtest::back_buffer_pixel(x, y0_ + 25));
  EXPECT_NE(noon, late);
  kvtest::dump_back_buffer_if_asked("KV_DUMP_BOT_BAR", 1024, 768);
}

TEST_F(BotBarTest, SpeedButtonsAndKeysThroughTheCityViewsInput) {
  B& bar = bot_menu_bar;
  input.move(0, 0);
  input.quiet();
  frame();
  // Speed 3 pushes buttons 1 to 3 and runs at 4; the drawn bar shows 2 and 3.
  click(bar.buttons[B::speed3]);
  EXPECT_EQ(sys.speed, 4);
  EXPECT_TRUE(bar.buttons[B::speed2].pushed && bar.buttons[B::speed3].pushed);
  EXPECT_FALSE(bar.buttons[B::speed4].pushed);
  // The play button pauses; the stop button that replaces it resumes.
  ASSERT_TRUE(bar.painted[B::play]);
  click(bar.buttons[B::play]);
  EXPECT_EQ(sys.running, 0);
  EXPECT_TRUE(bar.painted[B::stop] && !bar.painted[B::play]);
  // Paused: the bar keeps showing the paused speed.
  EXPECT_TRUE(bar.buttons[B::speed2].pushed && bar.buttons[B::speed3].pushed);
  click(bar.buttons[B::stop]);
  EXPECT_EQ(sys.running, 1);
  EXPECT_EQ(sys.speed, 4);
  // The hotkeys reach the same step: "4", then "0" pauses for good.
  input.key(0x05);
  frame();
  input.key_up(0x05);
  EXPECT_EQ(sys.speed, 12);
  input.key(0x0B);
  frame();
  input.key_up(0x0B);
  input.key(0x0B);
  frame();
  input.key_up(0x0B);
  EXPECT_EQ(sys.running, 0);
  // A click in the bar off every button is the bar's: nothing behind it.
  input.press(x8_ + 100, y0_ + 30);
  EXPECT_TRUE(panels_api().city_panel_input(CityScreenPanel::bot_menu_bar, PanelInput::panel, false));
  input.release(x8_ + 100, y0_ + 30);
  input.press(x8_ + 100, y0_ - 30);
  EXPECT_FALSE(panels_api().city_panel_input(CityScreenPanel::bot_menu_bar, PanelInput::panel, false));
  input.release(x8_ + 100, y0_ - 30);
  EXPECT_EQ(sys.running, 0);
}

TEST_F(BotBarTest, OpenAndReopenARestaurantFromInside) {
  B& bar = bot_menu_bar;
  City* c = city_view.get_city();
  ASSERT_NE(c, nullptr);
  Firm* f = nullptr;
  for (u16 o : c->firms)
    if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr) f = g;
  ASSERT_NE(f, nullptr);
  f->in_business = -1;
  city_view.enter_firm_floor(f->record_no, 1);
  ASSERT_EQ(city_view.get_viewed_firm(), f);
  input.move(0, 0);
  input.quiet();
  frame();
  EXPECT_TRUE(bar.painted[B::open] && !bar.painted[B::close] && !bar.painted[B::reopen]);
  click(bar.buttons[B::open]);
  EXPECT_EQ(f->in_business, 1);
  EXPECT_TRUE(bar.painted[B::close]);
  f->in_business = 0;
  input.quiet();
  frame();
  EXPECT_TRUE(bar.painted[B::reopen]);
  click(bar.buttons[B::reopen]);
  EXPECT_EQ(f->in_business, 1);
  // The wall switch flips the interior's walls.
  const u8 walls = city_view.wall_mode;
  const int shown = walls == 0 ? B::no_wall : B::wall;
  if (walls == 0 || walls == 2) {
    click(bar.buttons[shown]);
    EXPECT_EQ(city_view.wall_mode, walls == 0 ? 2 : 0);
  }
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

TEST_F(BotBarTest, TutorialLocksAsOneTable) {
  B& bar = bot_menu_bar;
  struct Case {
    B::LockState st;
    std::initializer_list<int> enabled;
    std::initializer_list<int> disabled;
    const char* build_tip;
  };
  const Case cases[] = {
      // A free game: nothing locked, the usual tips.
      {{0, 0, 0, false, 0, 0, true, 1}, {B::restaurant, B::recipe, B::report, B::chef}, {}, "DBBuild"},
      // Campaign 2 never locks; campaign 1 only up to stage 5.
      {{3, 2, 0, false, 0, 0, true, 1}, {B::chef, B::build}, {}, "DBBuild"},
      {{6, 1, 0, false, 0, 0, true, 1}, {B::chef, B::build}, {}, "DBBuild"},
      // Stage 1, level 0: everything of the restaurant locked, with the
      // tutorial's tips; adventure follows the tutorial.
      {{1, 1, 0, false, 0, 0, true, 1},
       {B::adventure},
       {B::chef, B::menu, B::restaurant, B::recipe, B::report, B::customer, B::build, B::message, B::interior,
        B::floor_up, B::open, B::close, B::reopen},
       "BTBuild"},
      // Level 1 gives the options and, outside the first tutorial's early
      // steps, the interior.
      {{4, 1, 1, false, 0, 0, true, 1}, {B::option, B::interior}, {B::recipe, B::upgrade}, "DBBuild"},
      {{4, 1, 1, true, 1, 11, true, 1}, {B::option}, {B::interior, B::adventure}, "BTBuild"},
      {{4, 1, 1, true, 1, 12, true, 1}, {B::interior}, {B::adventure}, "BTBuild"},
      // Level 2: recipes and the menu; level 3 the rest, and open, close
      // and reopen follow the restaurant.
      {{4, 1, 2, false, 0, 0, true, 1}, {B::recipe, B::menu}, {B::chef, B::close}, "DBBuild"},
      {{4, 1, 3, false, 0, 0, true, 1}, {B::chef, B::customer, B::report, B::close}, {B::open, B::upgrade}, "DBBuild"},
      {{4, 1, 4, false, 0, 0, true, -1}, {B::open, B::upgrade}, {B::close, B::reopen}, "DBBuild"},
      // Tutorial 3 from its step 8 on, and tutorial 6, free the opening.
      {{4, 1, 0, true, 3, 8, true, -1}, {B::open}, {B::upgrade}, "BTBuild"},
      {{4, 1, 0, true, 3, 7, true, -1}, {}, {B::open}, "BTBuild"},
      // Level 5 in a tutorial stops after the lock itself.
      {{4, 1, 5, true, 6, 0, true, -1}, {}, {B::open, B::recipe}, "BTBuild"},
  };
  for (const Case& c : cases) {
    for (Button2D& b : bar.buttons) b.disable();
    for (int b : {B::chef, B::build, B::option, B::upgrade}) bar.buttons[b].enable();
    bar.buttons[B::build].set_disabled_tooltip("DBBuild");
    bar.apply_tutorial_locks(c.st);
    const std::string at = "stage " + std::to_string(c.st.stage) + " campaign " + std::to_string(c.st.campaign) +
                           " level " + std::to_string(c.st.level) + " tutorial " + std::to_string(c.st.tutorial_id) +
                           " step " + std::to_string(c.st.tutorial_step);
    for (int b : c.enabled) EXPECT_TRUE(bar.buttons[b].enabled) << at << " button " << b;
    for (int b : c.disabled) EXPECT_FALSE(bar.buttons[b].enabled) << at << " button " << b;
    EXPECT_STREQ(bar.buttons[B::build].disabled_tooltip_code, c.build_tip) << at;
  }
  // The bar as the loader makes it, for the tests after.
  bar.deinit();
  bar.init();
}

TEST_F(BotBarTest, MessageButtonBlinksOneTwoThreeTwoOne) {
  uitest::TestClock clock;
  clock.now = 50000;
  B& bar = bot_menu_bar;
  City* c = city_view.get_city();
  ASSERT_NE(c, nullptr);
  Firm* f = nullptr;
  for (u16 o : c->firms)
    if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; g && !f) f = g;
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  if (f->get_message_count() == 0) f->add_message(1, "A test message");
  f->messages.changed = 1;
  bar.message_frame = 1, bar.message_step = 1, bar.message_stamp = 0;
  std::string seen;
  for (int i = 0; i < 6; ++i) {
    frame();
    seen += bar.buttons[B::message].images[Button2D::kUp].name;
    seen += ' ';
    clock.now += 101;
  }
  EXPECT_EQ(seen, "msg_1 msg_2 msg_3 msg_2 msg_1 msg_2 ");
  EXPECT_TRUE(bar.buttons[B::message].enabled);
  // 100 ms after the last step is not yet a step.
  clock.now -= 1;
  frame();
  EXPECT_STREQ(bar.buttons[B::message].images[Button2D::kUp].name, "msg_2");
  f->messages.changed = 0;
  frame();
  EXPECT_STREQ(bar.buttons[B::message].images[Button2D::kUp].name, "MSG_U");
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

// A message waiting in the game event list: the button blinks one, two,
// one and takes the player to its restaurant with the message on view; the
// restaurant viewed goes first when several wait.
TEST_F(BotBarTest, NewEventButtonBlinksAndGoesToTheEvent) {
  uitest::TestClock clock;
  clock.now = 70000;
  B& bar = bot_menu_bar;
  City* c = city_view.get_city();
  ASSERT_NE(c, nullptr);
  std::vector<Firm*> firms;
  for (u16 o : c->firms)
    if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr) firms.push_back(g);
  ASSERT_GE(firms.size(), 2u);
  game_event_sys.deinit();
  game_event_sys.init();
  input.move(0, 0);
  input.quiet();
  frame();
  EXPECT_FALSE(bar.buttons[B::new_event].enabled);
  EXPECT_EQ(B::current_event(), nullptr);

  const i32 first = firms[0]->add_message(1, "First restaurant's news");
  const i32 second = firms[1]->add_message(1, "Second restaurant's news");
  game_event_sys.add_event(first, GameEventSys::kMessage);
  game_event_sys.add_event(second, GameEventSys::kMessage);
  bar.event_frame = 1, bar.event_step = 1, bar.event_stamp = 0;
  std::string seen;
  for (int i = 0; i < 4; ++i) {
    frame();
    seen += bar.buttons[B::new_event].images[Button2D::kUp].name;
    seen += ' ';
    clock.now += 101;
  }
  EXPECT_EQ(seen, "neD1 neD2 neD1 neD2 ");
  EXPECT_TRUE(bar.buttons[B::new_event].enabled);
  // In the city overview the city's first event; inside the second
  // restaurant, its own.
  ASSERT_NE(B::current_event(), nullptr);
  EXPECT_EQ(B::current_event()->message, firms[0]->record_no < firms[1]->record_no ? first : second);
  city_view.enter_firm_floor(firms[1]->record_no, 1);
  EXPECT_EQ(B::current_event()->message, second);
  city_view.enter_firm_floor(firms[0]->record_no, 1);
  EXPECT_EQ(B::current_event()->message, first);

  // Inside the second restaurant the click opens its message.
  city_view.enter_firm_floor(firms[1]->record_no, 1);
  input.quiet();
  frame();
  click(bar.buttons[B::new_event]);
  EXPECT_EQ(city_view.get_viewed_firm(), firms[1]);
  EXPECT_TRUE(message_panel.is_visible());
  EXPECT_EQ(message_panel.mode, MessagIn::kDetail);
  message_panel.close_and_stamp();
  while (game_event_sys.size() > 0) game_event_sys.remove(1);
  input.quiet();
  frame();
  EXPECT_FALSE(bar.buttons[B::new_event].enabled);
  EXPECT_STREQ(bar.buttons[B::new_event].images[Button2D::kUp].name, "neU");
  for (Firm* f : {firms[0], firms[1]}) f->messages.remove(f->messages.count());
  game_event_sys.deinit();
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

// A unit a script marked: the click takes the view into its restaurant and
// the bar's update, once the camera rests, points the camera at the unit
// and waits for its actor.
TEST_F(BotBarTest, NewEventOfAUnitBringsTheCameraToIt) {
  B& bar = bot_menu_bar;
  City* c = city_view.get_city();
  ASSERT_NE(c, nullptr);
  Firm* f = nullptr;
  for (u16 o : c->firms)
    if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; g && !f) f = g;
  ASSERT_NE(f, nullptr);
  Floor* storey = f->get_floor(f->get_main_floor_index());
  ASSERT_NE(storey, nullptr);
  i32 x = 0, y = 0, room = 0;
  ASSERT_TRUE(storey->find_unit_start_spot(kUnitCustomer, x, y, room));
  const u32 v = visitor_array.add(f->city_no);
  const u16 unit = storey->create_unit(kUnitCustomer, x, y, nullptr, 0, v, 0);
  ASSERT_NE(unit, 0);
  visitor_array[i32(v)]->f.unit = unit;
  game_event_sys.deinit();
  game_event_sys.init();
  game_event_sys.add_event(unit, GameEventSys::kUnit);
  input.move(0, 0);
  input.quiet();
  frame();
  ASSERT_TRUE(bar.buttons[B::new_event].enabled);
  click(bar.buttons[B::new_event]);
  EXPECT_EQ(city_view.get_viewed_firm(), f);
  EXPECT_EQ(bar.event_camera_pending, 1);
  if (city_view.cam_man) city_view.cam_man->finish_move();
  const Unit& u = *unit_array[unit];
  bar.update();
  EXPECT_EQ(bar.event_camera_pending, 0);
  EXPECT_EQ(bar.event_waiting_unit, u.f.actor ? 0 : 1);
  D3DMATRIX m;
  std::memcpy(&m, storey->world_matrix, sizeof m);
  D3DVECTOR p{u.f.pos_x, u.f.pos_y, u.f.pos_z};
  point_transform(p, m);
  const Camera3D cam = city_view.installed_camera();
  EXPECT_NEAR(cam.x, p.x, 0.01f);
  EXPECT_NEAR(cam.y, p.y, 0.01f);
  // The event gone, the wait ends.
  game_event_sys.remove(1);
  bar.update();
  EXPECT_EQ(bar.event_waiting_unit, 0);
  game_event_sys.deinit();
  storey->del_unit(storey->find_unit(unit));
  visitor_array.del(v);
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
}

// The tips button: the other panels close, the tips open and the button
// shows pushed; a second click only closes.
TEST_F(BotBarTest, TipsButtonClosesTheOthersAndShowsPushed) {
  B& bar = bot_menu_bar;
  const i32 slot = B::has_live_tip() ? 0 : tips_a.add(1);
  ASSERT_TRUE(B::has_live_tip());
  message_panel.open();
  ASSERT_TRUE(message_panel.is_visible());
  input.move(0, 0);
  input.quiet();
  frame();
  ASSERT_TRUE(bar.buttons[B::tips].enabled);
  click(bar.buttons[B::tips]);
  EXPECT_TRUE(tips_panel.is_visible());
  EXPECT_FALSE(message_panel.is_visible());
  EXPECT_TRUE(bar.buttons[B::tips].pushed);
  click(bar.buttons[B::tips]);
  EXPECT_FALSE(tips_panel.is_visible());
  EXPECT_FALSE(bar.buttons[B::tips].pushed);
  if (slot) tips_a.remove(slot);
}

// ---- the close-firm panel ----------------------------------------------------

TEST(CloseFirm, OrdinalSelectorsAndPictureNames) {
  const i32 positions[] = {1, 2, 3, 4, 9, 10, 11, 19, 20, 21, 30, 112};
  const i32 selectors[] = {1, 2, 3, 4, 9, 4, 4, 4, 0, 1, 0, 2};
  for (size_t i = 0; i < std::size(positions); ++i)
    EXPECT_EQ(CloseIn::ordinal_selector(positions[i]), selectors[i]) << positions[i];
  char name[16];
  CloseIn::picture_name(name, sizeof name, 0, 1);
  EXPECT_STREQ(name, "_STEA");
  CloseIn::picture_name(name, sizeof name, 15, 0);
  EXPECT_STREQ(name, "_RDC_O");
  CloseIn::picture_name(name, sizeof name, 16, 2);
  EXPECT_STREQ(name, "_O");  // outside the table: no picture of it
  CloseIn::picture_name(name, sizeof name, -1, 1);
  EXPECT_STREQ(name, "");
}

class CloseFirmTest : public BotBarTest {
 protected:
  void SetUp() override {
    BotBarTest::SetUp();
    if (IsSkipped()) return;
    City* c = city_view.get_city();
    ASSERT_NE(c, nullptr);
    // The player's own restaurant, else the first.
    for (u16 o : c->firms)
      if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr;
          g && (!firm_ || (players(*g) && !players(*firm_))))
        firm_ = g;
    ASSERT_NE(firm_, nullptr);
    saved_name_ = firm_->name_id;
    firm_->set_name_id(0);
    firm_->in_business = 1;
    city_view.enter_firm_floor(firm_->record_no, 1);
    ASSERT_EQ(city_view.get_viewed_firm(), firm_);
    clock_.now = 100000;
    input.move(0, 0);
    input.quiet();
    frame();
  }
  void TearDown() override {
    if (!IsSkipped()) city_view.set_view_mode(ViewMode(ViewMode::kCity));
    // The restaurant keeps its name for the tests after these.
    if (firm_) firm_->set_name_id(saved_name_);
    BotBarTest::TearDown();
  }
  static bool players(const Firm& f) {
    const Group* owner = group_array[f.group_recno];
    return owner && owner->is_player();
  }
  // A frame with the panel's update and its drawing step too.
  void panel_frame() {
    close_firm_panel.update();
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::close_firm_panel, PanelStage::draw, layer);
      }
    });
    city_view.detect();
  }
  void click_line(int line) {
    i16 r[4];
    close_firm_panel.line_box(line, r);
    input.press(r[0] + 3, r[1] + 5);
    panel_frame();
    input.release(r[0] + 3, r[1] + 5);
    panel_frame();
  }
  void click_button(const Button2D& b) {
    input.press(b.x1 + 3, b.y1 + 3);
    panel_frame();
    input.release(b.x1 + 3, b.y1 + 3);
    panel_frame();
  }
  // Sells the restaurant through the panel, checking each step.
  void sell();

  uitest::TestClock clock_;
  Firm* firm_ = nullptr;
  u16 saved_name_ = 0;
};

void CloseFirmTest::sell() {
  CloseIn& p = close_firm_panel;
  // A restaurant named from a name record: sell and rebuild are neither
  // drawn nor taken.
  firm_->set_name_id(1);
  click(bot_menu_bar.buttons[B::close]);
  ASSERT_TRUE(p.is_visible());
  panel_frame();
  click_line(CloseIn::sell_line);
  EXPECT_FALSE(p.confirm.is_open());
  firm_->set_name_id(0);
  // Cancel shows the menu again and books nothing.
  Group* company = group_array[1];
  ASSERT_NE(company, nullptr);
  const float cash = company->get_cash();
  click_line(CloseIn::sell_line);
  ASSERT_TRUE(p.confirm.is_open());
  panel_frame();
  click_button(p.confirm.cancel_button);
  EXPECT_FALSE(p.confirm.is_open());
  EXPECT_TRUE(p.is_visible());
  EXPECT_EQ(p.arrow_y, 18);
  EXPECT_EQ(company->get_cash(), cash);
  // OK: the land value to the cash, less the building's value booked as
  // the sale's expense; the plot empty again.
  const float land = firm_->land_cost();
  const float building = firm_->build_cost(i16(firm_->storeys), i8(firm_->tile_w), i8(firm_->tile_h - 1), 0);
  const u16 record = firm_->record_no;
  click_line(CloseIn::sell_line);
  ASSERT_TRUE(p.confirm.is_open());
  panel_frame();
  click_button(p.confirm.ok_button);
  EXPECT_FALSE(p.is_visible());
  EXPECT_NEAR(company->get_cash(), cash + land - building, 0.5f);
  ASSERT_NE(occupier_array[record], nullptr);
  EXPECT_EQ(occupier_array[record]->as_firm(), nullptr);
  EXPECT_NE(occupier_array[record]->as_empty_space(), nullptr);
}

TEST_F(CloseFirmTest, CloseChoiceGreysTheLinesAndHidesOnItsTimer) {
  CloseIn& p = close_firm_panel;
  click(bot_menu_bar.buttons[B::close]);
  ASSERT_TRUE(p.is_visible());
  EXPECT_EQ(p.mode, 0);
  panel_frame();
  // The frame is centred and 190 wider than the first line.
  const i16 w = font_verdana_12_bold.text_width(txt_botbar.get_text("BOTBAR", 1));
  EXPECT_EQ(p.x2 - p.x1, 190 + w);
  EXPECT_EQ(p.x1, (1024 - w - 190) / 2);
  EXPECT_EQ(kvtest::back_buffer_pixel(p.x1 + 2, p.y1 + 60), 0x5C3A22u);     // the wooden edge
  EXPECT_EQ(kvtest::back_buffer_pixel(p.x1 + 140, p.y1 + 100), 0xECE2C4u);  // the parchment
  kvtest::dump_back_buffer_if_asked("KV_DUMP_CLOSE_FIRM", 1024, 768);
  // The arrow blinks by 5 every 400 ms.
  const i16 arrow = p.arrow_x;
  clock_.now += 401;
  panel_frame();
  EXPECT_EQ(p.arrow_x, arrow ? 0 : 5);
  // Hovering a line moves the arrow to it.
  i16 r[4];
  p.line_box(CloseIn::leave_line, r);
  input.move(r[0] + 3, r[1] + 5);
  input.quiet();
  panel_frame();
  EXPECT_EQ(p.arrow_y, 93);
  click_line(CloseIn::close_line);
  EXPECT_EQ(firm_->in_business, 0);  // closed at once
  EXPECT_TRUE(p.locked);
  panel_frame();
  for (const ColorRGBA& c : p.line_colours) EXPECT_EQ(c.r, 128);
  clock_.now += 1001;
  panel_frame();
  EXPECT_TRUE(p.show_close);
  EXPECT_TRUE(p.is_visible());
  clock_.now += 1500;
  panel_frame();
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(p.arrow_y, 18);
  EXPECT_FALSE(p.locked);
  // The closed restaurant offers the reopen button, whose notice hides at
  // 3,500 ms with "reopen" from 1,000 ms on.
  input.quiet();
  frame();
  ASSERT_TRUE(bot_menu_bar.painted[B::reopen]);
  click(bot_menu_bar.buttons[B::reopen]);
  EXPECT_EQ(firm_->in_business, 1);
  ASSERT_TRUE(p.is_visible());
  EXPECT_EQ(p.mode, 2);
  clock_.now += 1001;
  panel_frame();
  EXPECT_TRUE(p.show_reopen);
  clock_.now += 2000;
  panel_frame();
  EXPECT_TRUE(p.is_visible());
  clock_.now += 500;
  panel_frame();
  EXPECT_FALSE(p.is_visible());
}

TEST_F(CloseFirmTest, OpeningNoticeShowsOpenAfterASecondAndHides) {
  CloseIn& p = close_firm_panel;
  firm_->in_business = -1;
  input.quiet();
  frame();
  click(bot_menu_bar.buttons[B::open]);
  EXPECT_EQ(firm_->in_business, 1);
  ASSERT_TRUE(p.is_visible());
  EXPECT_EQ(p.mode, 1);
  panel_frame();
  EXPECT_FALSE(p.show_open);
  clock_.now += 1001;
  panel_frame();
  EXPECT_TRUE(p.show_open);
  clock_.now += 1500;
  panel_frame();
  EXPECT_FALSE(p.is_visible());
}

// The sale takes the player's restaurant for good: it runs in a process of
// its own, so the tests after it keep The Copper Pot.
TEST_F(CloseFirmTest, SellOffersOnlyDisposableRestaurantsAndPaysTheLand) {
  ASSERT_TRUE(players(*firm_));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        sell();
        // The world is up: no teardown of the program's globals.
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
