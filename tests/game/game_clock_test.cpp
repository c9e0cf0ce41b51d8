// The game clock: the per-frame advance, day steps and roll-overs with
// their hooks, skipping closed hours, meal periods and section 1; the
// economy index.
#include <algorithm>
#include <cmath>

#include "app/seams/panel_seam.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/economy.h"
#include "game_fixture.h"
#include "platform/local_time.h"
#include "support/recording_game_seams.h"

namespace {

using gametest::GameTest;

class GameClockTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The clock's sums below are worked out for 4 game minutes a second.
    gametest::parse_demo_constants("{PROGAME}\n[PROSPEED]4\n~");
    sys.speed = 1;
    sys.view_mode = 3;
    firms.on_firm_next_day = [this](i32 days) { log("firm day " + std::to_string(days)); };
    firms.on_franchise_next_day = [this](i32 days) { log("franchise day " + std::to_string(days)); };
    firms.on_group_next_day = [this](i32 days) { log("group day " + std::to_string(days)); };
    firms.on_firm_next_month = [this] { log("firm month"); };
    firms.on_franchise_next_month = [this] { log("franchise month"); };
    firms.on_group_next_month = [this] { log("group month"); };
    firms.on_firm_next_year = [this] { log("firm year"); };
    firms.on_franchise_next_year = [this] { log("franchise year"); };
    firms.on_group_next_year = [this] { log("group year"); };
    food.on_food_menu_next_month = [this] { log("food menus month"); };
    traffic.on_visitor_next_month = [this] { log("visitors month"); };
    panels.on_open_end_month_report = [this] { log("end of month report"); };
    panels.on_show_win_lose = [this](int result, int mode) {
      log("win/lose " + std::to_string(result) + " " + std::to_string(mode));
    };
    light_clock.on_minutes_since = [this](float m) {
      log(m == -1.0f ? "lights from the day's start" : "lights");
      return 0.0f;
    };
  }
  void log(const std::string& what) { calls.push_back(what); }
  int count(const std::string& what) const { return int(std::count(calls.begin(), calls.end(), what)); }

  std::vector<std::string> calls;
  RecordingGameFirmSeam firms;
  RecordingGameFoodSeam food;
  RecordingGameTrafficSeam traffic;
  RecordingPanelsApi panels;
  RecordingSceneClockSeam light_clock;
  RecordingScriptApi scripts;
  RecordingPanelSeam shell_panels;
  RecordingScriptSeam shell_scripts;
  SeamSwap<GameFirmSeam> firms_swap{game_firm_seam, install_game_firm_seam, firms};
  SeamSwap<GameFoodSeam> food_swap{game_food_seam, install_game_food_seam, food};
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  SeamSwap<PanelsApi> panels_swap{panels_api, install_panels_api, panels};
  SeamSwap<SceneClockSeam> light_clock_swap{scene_clock_seam, install_scene_clock_seam, light_clock};
  SeamSwap<ScriptApi> scripts_swap{script_api, install_script_api, scripts};
  SeamSwap<PanelSeam> shell_panels_swap{panel_seam, install_panel_seam, shell_panels};
  SeamSwap<ScriptSeam> shell_scripts_swap{script_seam, install_script_seam, shell_scripts};
};

TEST_F(GameClockTest, InitStartsTheDateAtTheStartHour) {
  game_clock.init(2002, 1, 1);
  EXPECT_EQ(game_clock.day, u32(Date::julian(2002, 1, 1)));
  EXPECT_EQ(game_clock.start_day, game_clock.day);
  EXPECT_EQ(game_clock.year, 2002u);
  EXPECT_EQ(game_clock.day_of_month, 1u);
  EXPECT_FLOAT_EQ(game_clock.minute, 480.0f);  // INITTIME 8
  EXPECT_EQ(game_clock.skipping_allowed, 1);
  EXPECT_FLOAT_EQ(clock_settings.pro_speed, 4.0f);
  EXPECT_FLOAT_EQ(clock_settings.periods[size_t(MealPeriod::peak_dinner)].length, 180.0f);
}

TEST_F(GameClockTest, AdvanceByFrameTimeSpeedAndNight) {
  struct Case {
    const char* what;
    i16 speed;
    u32 clock_step;  // the frame's game milliseconds
    float from, to;
  } cases[] = {
      {"paused: the minute stands", 0, 1000, 600, 600},
      {"10:00, one second at speed 1", 1, 1000, 600, 604},
      {"03:00: four times as fast", 1, 1000, 180, 196},
      {"level 4, 100 ms at 10:00: 1.2 x PROSPEED", 4, 1200, 600, 604.8f},
      {"level 4, 100 ms at 03:00: 4.8 x PROSPEED", 4, 1200, 180, 199.2f},
  };
  for (const Case& c : cases) {
    game_clock.init(2002, 1, 1);
    sys.speed = c.speed;
    sys.clock_step = c.clock_step;
    game_clock.minute = c.from;
    game_clock.advance();
    EXPECT_NEAR(game_clock.minute, c.to, 1e-3) << c.what;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(GameClockTest, MidnightStartsANewDayOnlyInTheCityMode) {
  for (i8 mode : {3, 2}) {
    calls.clear();
    game_clock.init(2002, 3, 10);
    const u32 day = game_clock.day;
    sys.view_mode = mode;
    sys.clock_step = 500;  // two game minutes
    game_clock.minute = 1439;
    game_clock.advance();
    EXPECT_NEAR(game_clock.minute, 1.0f, 1e-3) << int(mode);
    if (mode == 3) {
      EXPECT_EQ(count("firm day 22"), 1);  // to the first of April
      EXPECT_GT(game_clock.day, day);
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(game_clock.day, day);
    }
  }
}

TEST_F(GameClockTest, DayStepCoversTheDaysToTheNextStop) {
  struct Case {
    u32 setting;
    int day;
    i16 days;
  } cases[] = {{0, 20, 12}, {0, 1, 31}, {0, 31, 1}, {1, 20, 12}, {1, 3, 12}, {1, 14, 1}, {2, 20, 1}, {7, 5, 1}};
  for (const Case& c : cases) {
    game_config.clock_setting = c.setting;
    game_clock.init(2002, 1, c.day);
    EXPECT_EQ(game_clock.days_to_next_stop(), c.days) << c.setting << " " << c.day;
    // Announcements follow the day-1 stops whatever the clock setting, the
    // 15th only when asked.
    GameClock::announce_twice_a_month = c.setting == 1;
    if (c.setting <= 1) {
      EXPECT_EQ(game_clock.days_to_announcement(), c.days) << c.day;
    }
    GameClock::announce_twice_a_month = false;
  }
  game_config.clock_setting = 7;
  game_clock.init(2002, 1, 20);
  EXPECT_EQ(game_clock.days_to_announcement(), 12);
}

TEST_F(GameClockTest, ANewDayRunsTheHooksOnceAndTheMonthOnce) {
  game_config.clock_setting = 0;
  game_clock.init(2002, 1, 20);
  game_clock.next_day();
  const std::vector<std::string> expected = {"firm day 12",      "franchise day 12", "group day 12",
                                             "firm month",       "franchise month",  "group month",
                                             "food menus month", "visitors month",   "end of month report"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(game_clock.day, u32(Date::julian(2002, 2, 1)));
  EXPECT_EQ(game_clock.month, 2u);
  EXPECT_EQ(game_clock.day_of_month, 1u);
  EXPECT_EQ(game_clock.day_index, 12u);
  EXPECT_EQ(game_clock.month_index, 1u);
  EXPECT_EQ(game_clock.weekday, game_clock.day % 7);
}

TEST_F(GameClockTest, DayOfMonthStopsAtThirty) {
  game_clock.init(2002, 1, 30);
  game_clock.add_day();  // the 31st
  EXPECT_EQ(game_clock.day_of_month, 30u);
  EXPECT_EQ(game_clock.month, 1u);
  game_clock.add_day();  // 1 February
  EXPECT_EQ(game_clock.day_of_month, 1u);
  EXPECT_EQ(game_clock.month, 2u);
}

TEST_F(GameClockTest, MonthEndScreensFollowTheGameState) {
  struct Case {
    i8 result;
    i16 stage;
    bool tutorial;
    int reports, win_lose;
  } cases[] = {{0, 0, false, 1, 0}, {0, 4, false, 1, 1}, {1, 4, false, 1, 1}, {-1, 4, false, 0, 0}, {0, 4, true, 0, 0}};
  for (const Case& c : cases) {
    calls.clear();
    game.result = c.result;
    game.stage = c.stage;
    shell_scripts.on_tutorial_running = [&] { return c.tutorial; };
    game_clock.init(2002, 5, 31);
    game_clock.add_day();
    EXPECT_EQ(count("end of month report"), c.reports);
    EXPECT_EQ(count("win/lose 0 2"), c.win_lose);
  }
}

TEST_F(GameClockTest, ANewYear) {
  game_clock.init(2002, 12, 31);
  game_clock.add_day();
  EXPECT_EQ(game_clock.year, 2003u);
  EXPECT_EQ(game_clock.month, 1u);
  EXPECT_EQ(game_clock.years_passed, 1u);
  EXPECT_EQ(game_clock.year_index, 1u);
  EXPECT_EQ(game_clock.decade_index, 1u);
  EXPECT_EQ(count("firm year"), 1);
  EXPECT_EQ(count("group year"), 1);
  EXPECT_LT(std::find(calls.begin(), calls.end(), "firm month"), std::find(calls.begin(), calls.end(), "firm year"));
}

TEST_F(GameClockTest, MinutesSinceAndMealPeriods) {
  game_clock.init(2002, 1, 1);
  game_clock.minute = 20;
  EXPECT_FLOAT_EQ(game_clock.minutes_since(1400), 60.0f);
  EXPECT_FLOAT_EQ(game_clock.minutes_since(10), 10.0f);
  EXPECT_TRUE(game_clock.is_night());
  game_clock.minute = 660;  // 11:00
  EXPECT_TRUE(game_clock.is_lunch_time());
  EXPECT_FALSE(game_clock.is_breakfast_time());
  EXPECT_FLOAT_EQ(game_clock.hours(), 11.0f);
  game_clock.minute = 840;  // 14:00: lunch has ended, tea begins
  EXPECT_FALSE(game_clock.is_lunch_time());
  EXPECT_TRUE(game_clock.is_afternoon_tea_time());
  game_clock.minute = 1140;  // 19:00
  EXPECT_TRUE(game_clock.is_peak_dinner());
  EXPECT_FALSE(game_clock.is_peak_lunch());
}

TEST_F(GameClockTest, ClosedHoursAreSkipped) {
  PlayerHours all_closed{360, true, true, true, 480, 1380};  // opening 480 and 540, closing 1,320 and 1,380
  struct Case {
    const char* what;
    PlayerHours hours;
    float from;
    bool skipped;
    float to;
  } cases[] = {
      {"after closing: to midnight", all_closed, 1420, true, 1440},
      {"in the night: to the morning", all_closed, 200, true, 420},
      {"in business hours", all_closed, 600, false, 600},
      {"a player restaurant is open", {360, true, true, false, 480, 1380}, 200, false, 200},
      {"no restaurant (the Null answer)", PlayerHours{}, 200, false, 200},
  };
  for (const Case& c : cases) {
    calls.clear();
    game_clock.init(2002, 1, 1);
    firms.on_player_hours = [&] { return c.hours; };
    game_clock.minute = c.from;
    EXPECT_EQ(game_clock.skip_closed_hours(), c.skipped) << c.what;
    EXPECT_FLOAT_EQ(game_clock.minute, c.to) << c.what;
  }
  EXPECT_EQ(count("lights from the day's start"), 0);
  // The jump to the morning moves the lighting with it: two updates, each
  // catching up from the start of the day.
  firms.on_player_hours = [&] { return all_closed; };
  game_clock.minute = 200;
  game_clock.skip_closed_hours();
  EXPECT_EQ(count("lights from the day's start"), 2);
  EXPECT_EQ(count("lights"), 0);
}

TEST_F(GameClockTest, NothingIsSkippedWhileNotAllowedOrOnATitleScreen) {
  firms.on_player_hours = [] { return PlayerHours{360, true, true, true, 480, 1380}; };
  game_clock.init(2002, 1, 1);
  game_clock.minute = 200;
  game_clock.skipping_allowed = 0;
  EXPECT_FALSE(game_clock.skip_closed_hours());
  game_clock.skipping_allowed = 1;
  for (int step : {panel_step::main_menu, panel_step::select_campaign_panel, panel_step::sand_box_panel,
                   panel_step::credits_screen}) {
    shell_panels.on_visible = [step](int s) { return s == step; };
    EXPECT_FALSE(game_clock.skip_closed_hours()) << step;
  }
  shell_panels.on_visible = nullptr;
  RecordingGameSeam demo;
  demo.on_demo_screen_open = [] { return true; };
  SeamSwap<GameSeam> demo_swap{game_seam, install_game_seam, demo};
  EXPECT_FALSE(game_clock.skip_closed_hours());
  EXPECT_FLOAT_EQ(game_clock.minute, 200.0f);
}

TEST_F(GameClockTest, SectionOneKeepsThePlayTime) {
  u32 now = 1000;
  plat::set_calendar_seconds_source([&] { return now; });
  game_clock.init(2002, 7, 14);
  EXPECT_EQ(game_clock.real_start_time, 1000u);
  game_clock.minute = 777.5f;
  now = 1060;
  ByteWriter w;
  game_clock.write(w);
  EXPECT_EQ(w.size(), 2u + GameClock::kSize);
  EXPECT_EQ(game_clock.real_seconds_carried, 60u);
  EXPECT_EQ(game_clock.real_start_time, 1060u);

  GameClock loaded;
  now = 5000;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(loaded.read(r));
  EXPECT_EQ(loaded.real_start_time, 5000u);  // the time between saving and loading is no play time
  EXPECT_EQ(loaded.real_seconds_carried, 60u);
  EXPECT_EQ(loaded.day, game_clock.day);
  EXPECT_FLOAT_EQ(loaded.minute, 777.5f);
  plat::set_calendar_seconds_source({});
}

TEST_F(GameClockTest, SectionOneRefusesFieldsOutOfRange) {
  game_clock.init(2002, 7, 14);
  struct Case {
    u32 offset;
    u32 value;
  } cases[] = {{8, 0},
               {8, 0x7FFFFFFF},
               {20, 0},
               {20, 13},
               {16, 0},
               {16, 31},
               {12, 0x44B48000 /* 1,444.0 */},
               {12, 0x7FC00000 /* NaN */},
               {28, 30},
               {32, 30},
               {36, 30},
               {40, 10},
               {44, 6},
               {48, 12},
               {60, 7}};
  for (const Case& c : cases) {
    ByteWriter w;
    game_clock.write(w);
    std::vector<u8> bytes(w.data(), w.data() + w.size());
    le::put(bytes.data() + 2 + c.offset, c.value);
    GameClock loaded;
    loaded.init(2010, 2, 2);
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(loaded.read(r)) << c.offset << " " << c.value;
    EXPECT_EQ(loaded.year, 2010u);  // unchanged
  }
  ByteWriter short_image;
  short_image.put_u16(GameClock::kSize);
  short_image.put_u32(0);
  GameClock loaded;
  ByteReader r(short_image.data(), short_image.size());
  EXPECT_FALSE(loaded.read(r));
}

TEST_F(GameClockTest, EconomyDriftsInsideItsRange) {
  const u32 seed = misc.get_seed();
  misc.set_seed(12345);
  economy.init();
  EXPECT_FLOAT_EQ(economy.index, 5.0f);
  float low = 5, high = 5;
  for (int month = 0; month < 10000; ++month) {
    economy.next_month();
    ASSERT_GE(economy.index, 2.0f);
    ASSERT_LE(economy.index, 8.0f);
    low = std::min(low, economy.index);
    high = std::max(high, economy.index);
  }
  EXPECT_LT(low, 4.0f);  // it does move
  EXPECT_GT(high, 6.0f);

  ByteWriter w;
  economy.write(w);
  Economy loaded;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(loaded.read(r));
  EXPECT_FLOAT_EQ(loaded.index, economy.index);
  misc.set_seed(seed);
}

TEST_F(GameClockTest, EconomyWithoutARangeKeepsItsDefault) {
  gametest::parse_demo_constants("{ECONOMY}\n[MAXDI]0\n~");
  economy.init();
  economy.index = 6.5f;
  economy.next_month();
  EXPECT_FLOAT_EQ(economy.index, 5.0f);
  EXPECT_FALSE(std::isnan(economy.index));
}

}  // namespace
