// The end-of-scenario screen and its goal list on a campaign 2 world: the
// three states and the buttons each answers, restart with and without the
// easier choice, retry and easier on the first and on a later scenario
// (the save looked up first, a refused load keeping the game), next with
// the automatic save and the carried score, the end of the campaign, the
// texture kept after a close; the goal list's ranges, cells, headings,
// months left and gauge, with its stripes and gauge read back.
#include <cmath>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/scenario_def.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/campaign_res.h"
#include "platform/timer.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/win_los_in.h"
#include "play/panels/panels_fixture.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day_suite.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;
using W = WinLosIn;

const SaveSection kWinLoseSections[] = {
    {1, "game clock", [](ByteWriter& w) { return (game_clock.write(w), true); },
     [](ByteReader& r) { return game_clock.read(r); }},
};

// The first ECOND record of a goal type.
u8 goal_of_type(u8 type) {
  for (i32 id = 1; id <= end_cond_res.count(); ++id)
    if (end_cond_res[id].type == type) return u8(id);
  return 0;
}

class WinLoseTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    // Swapped once the program is up: swapped earlier, the end of the test
    // would put back the seams from before the program's own were installed.
    minigame_swap_.emplace(minigame_api, install_minigame_api, minigames_);
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    saved_sandbox_ = game_config.sandbox_count;
    running_ = sys.running, speed_ = sys.speed, saved_speed_ = sys.saved_speed, last_draw_ = sys.last_draw_ms;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    clear_saves();
    start_stage(1);
    plat::set_time_source([this] { return now_; });
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (win_lose_screen.is_visible()) win_lose_screen.close();
      if (end_of_month_report.is_visible()) end_of_month_report.close();
      plat::set_time_source(nullptr);
      set_save_sections({});
      clear_saves();
      auto_save_name.clear();
      game.deinit_ingame_data();
      game.init_ingame_data();
      game.new_game();
      sys.set_view_mode(3, 1);
      game.stage = saved_stage_, game.campaign = saved_campaign_;
      game_config.sandbox_count = saved_sandbox_;
      sys.running = running_, sys.speed = speed_, sys.saved_speed = saved_speed_, sys.last_draw_ms = last_draw_;
      main_menu.show();
      minigame_swap_.reset();
    }
    PanelsTest::TearDown();
  }
  void start_stage(i16 stage) {
    kvtest::start_campaign_world(2, stage);
    game.free_end_conds();
    game.result = 0;
    game.ingame_ready = 1;
    sys.set_view_mode(3, 1);
    main_menu.hide();
  }
  static std::string saves_dir() {
    std::string p = std::string(save_folder) + "SAVE/";
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  static void clear_saves() {
    std::filesystem::remove_all(saves_dir());
    std::filesystem::create_directories(saves_dir());
    game_file_array.scan(GameFileArray::kFolder, false);
  }
  static void add_goal(u8 type, int list, float target, float points = 0, u16 restaurant = 0) {
    const u8 goal = goal_of_type(type);
    ASSERT_NE(goal, 0) << int(type);
    ASSERT_TRUE(game.add_end_cond(goal, list, target, 0, points, restaurant));
  }
  void draw() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::win_lose_screen, PanelStage::draw, layer);
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::win_lose_screen, PanelStage::overlay, layer);
    });
  }
  void frame() {
    draw();
    city_view.detect();
    panel_seam().update(panel_step::win_lose_screen);
  }
  void click(const Button2D& b) {
    panelstest::click_frames(input, b.x1 + 5, b.y1 + 5, [this] { frame(); });
  }
  void key(u32 k) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  // The screen opened and drawn once, so its buttons take clicks.
  void open(int result, int mode) {
    win_lose_screen.open(result, mode);
    frame();
  }

  widgettest::InputFrames input;
  RecordingMinigameApi minigames_;
  std::optional<SeamSwap<MinigameApi>> minigame_swap_;
  u32 now_ = 7000000;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  u32 saved_sandbox_ = 0;
  u8 running_ = 0;
  i16 speed_ = 0, saved_speed_ = 0;
  u32 last_draw_ = 0;
};

class EndScenario : public WinLoseTest {};
class GoalList : public WinLoseTest {};

TEST(GoalListMath, SplitDigitsMonthsLeftAndTheGauge) {
  struct Digits {
    i32 n, tens, units;
  };
  for (const Digits& d : {Digits{5, 0, 5}, Digits{7, 0, 7}, Digits{10, 1, 0}, Digits{12, 1, 2}, Digits{99, 9, 9}}) {
    i32 tens = -1, units = -1;
    W::split_digits(d.n, &tens, &units);
    EXPECT_EQ(tens, d.tens) << d.n;
    EXPECT_EQ(units, d.units) << d.n;
  }
  const u32 jan10 = u32(Date::julian(2024, 1, 10));
  struct Left {
    u32 deadline;
    i32 months;
  };
  const Left lefts[] = {
      {u32(Date::julian(2024, 1, 31)), 0}, {u32(Date::julian(2024, 2, 1)), 1},  {u32(Date::julian(2024, 12, 1)), 11},
      {u32(Date::julian(2025, 1, 1)), 12}, {u32(Date::julian(2026, 3, 5)), 26},
  };
  for (const Left& l : lefts) EXPECT_EQ(W::months_left(jan10, l.deadline), l.months) << l.deadline;
  EXPECT_EQ(W::gauge_width(100, 100, 200), 0);    // the first day: empty
  EXPECT_EQ(W::gauge_width(150, 100, 200), 231);  // half-way: int(463 × 0.5)
  EXPECT_EQ(W::gauge_width(200, 100, 200), 463);
  EXPECT_EQ(W::gauge_width(120, 100, 100), 463);  // a deadline not after the start: full
  EXPECT_EQ(W::gauge_width(120, 100, 90), 463);
}

TEST_F(EndScenario, AWinsALosssAndTheMonthsTextsReadInsideTheirBoxes) {
  struct Case {
    int result, mode;
  };
  for (const Case c : {Case{1, 1}, Case{0, 1}, Case{0, 2}}) {
    open(c.result, c.mode);
    frame();
    panelstest::expect_texts_read("result " + std::to_string(c.result) + " mode " + std::to_string(c.mode));
    win_lose_screen.close();
  }
}

TEST_F(EndScenario, OpenWhileShownChangesNothingAndTheMonthModeAnswersOnlyItsPopUp) {
  W& s = win_lose_screen;
  open(1, 1);
  s.open(0, 2);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.mode, 1);
  s.close();

  open(0, 2);
  EXPECT_EQ(s.shift, 15);
  EXPECT_TRUE(s.month_popup.is_open());
  EXPECT_EQ(sys.speed, 0);
  // No page button is painted: the next and restart places take nothing.
  click(s.next_button);
  click(s.restart_button);
  key(widgettest::kKeyEscape);
  EXPECT_TRUE(s.is_visible());
  EXPECT_EQ(game.stage, 1);
  key(widgettest::kKeyEnter);
  EXPECT_FALSE(s.is_visible());
  EXPECT_NE(sys.speed, 0);
  EXPECT_EQ(game_clock.skipping_allowed, 1);
}

TEST_F(EndScenario, AWinAnswersOnlyNextALossRestartAndQuitAtTheSamePlace) {
  W& s = win_lose_screen;
  open(-1, 1);
  EXPECT_TRUE(s.restart_button.enabled);  // the first scenario may always restart
  EXPECT_TRUE(s.quit_button.enabled);
  EXPECT_FALSE(s.next_button.enabled);
  s.close();

  kvtest::dump_back_buffer_if_asked("KV_LOSS_PAGE_PICTURE", 1024, 768);
  // A later scenario without its restart save: no restart.
  game.stage = 2;
  open(-1, 1);
  EXPECT_FALSE(s.restart_button.enabled);
  click(s.restart_button);
  EXPECT_TRUE(s.is_visible());
  // Quit stands where next does and leads to the title.
  click(s.quit_button);
  EXPECT_FALSE(s.is_visible());
  EXPECT_TRUE(main_menu.is_visible());
  EXPECT_EQ(game.stage, 0);
}

TEST_F(EndScenario, HasEasierGoalByTheGoalTypes) {
  struct Case {
    std::vector<u8> types;
    bool easier;
  };
  const Case cases[] = {
      {{}, false},
      {{goal_type::star_chef_ranking, goal_type::celebrity_rating, goal_type::custom}, false},
      {{goal_type::star_chef_ranking, goal_type::food_rating}, true},
      {{goal_type::complaints}, true},
      {{goal_type::fully_satisfied}, true},
      {{goal_type::cooking_competition}, true},
  };
  for (const Case& c : cases) {
    game.free_end_conds();
    for (u8 t : c.types) add_goal(t, 0, 1);
    // The bonus list does not count.
    add_goal(goal_type::food_rating, 1, 3);
    EXPECT_EQ(W::has_easier_goal(), c.easier) << c.types.size();
  }
}

TEST_F(EndScenario, RestartOffersTheChoiceWhoseCancelClosesOnlyThePopUp) {
  W& s = win_lose_screen;
  add_goal(goal_type::food_rating, 0, 4);
  open(-1, 1);
  click(s.restart_button);
  ASSERT_TRUE(s.choice_popup.is_open());
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(s.choice_popup.is_open());
  EXPECT_TRUE(s.is_visible());

  // Easier from the choice: the first scenario afresh one level easier.
  game.difficulty = 2;
  click(s.restart_button);
  ASSERT_TRUE(s.choice_popup.is_open());
  frame();
  click(s.easier_button);
  EXPECT_FALSE(s.is_visible());
  EXPECT_EQ(game.stage, 1);
  EXPECT_EQ(game.difficulty, 3);
  EXPECT_EQ(game.ingame_ready, 1);
}

TEST_F(EndScenario, RetryOnTheFirstScenarioStartsAfreshAtLevelZero) {
  W& s = win_lose_screen;
  add_goal(goal_type::custom, 0, 1);
  game.difficulty = 2;
  const Group* before = group_array[1];
  open(-1, 1);
  click(s.restart_button);  // no easier choice: retried at once
  EXPECT_FALSE(s.is_visible());
  EXPECT_EQ(game.stage, 1);
  EXPECT_EQ(game.difficulty, 0);
  EXPECT_EQ(game.result, 0);
  EXPECT_NE(group_array[1], nullptr);
  (void)before;
}

TEST_F(EndScenario, RetryOnALaterScenarioNeedsItsSaveAndARefusedLoadKeepsTheGame) {
  start_stage(2);
  game.difficulty = 1;
  Group* company = group_array[1];
  const float cash = company->cash;
  const u32 day = game_clock.day;
  // Nothing listed: nothing released, nothing loaded.
  W::retry();
  EXPECT_EQ(group_array[1], company);
  EXPECT_EQ(game.stage, 2);
  EXPECT_FALSE(W::restart_offered());

  // A real automatic save of the clock alone, which the game's own
  // sections do not read: the save list's text in a message box, the
  // running game kept.
  set_save_sections(kWinLoseSections);
  ASSERT_TRUE(game_file_array.autosave()) << game_file_array.error_text();
  ASSERT_NE(game_file_array.search(W::kAutoSave), nullptr);
  EXPECT_TRUE(W::restart_offered());
  set_save_sections({});
  kvtest::BoxRecorder boxes;
  W::easier();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, game_file_array.error_text());
  ASSERT_NE(group_array[1], nullptr);
  EXPECT_EQ(group_array[1]->cash, cash);
  EXPECT_EQ(game.stage, 2);
  EXPECT_EQ(game.difficulty, 1);
  EXPECT_EQ(game_clock.day, day);
}

TEST_F(EndScenario, NextWritesTheAutoSaveCarriesTheScoreAndSetsUpScenarioTwo) {
  W& s = win_lose_screen;
  add_goal(goal_type::restaurants, 0, 1, 7);
  ASSERT_TRUE(game.win_goals[0].is_met(kLatestDay));
  game.goal_points_base = 3;
  game.difficulty = 2;
  set_save_sections(kWinLoseSections);
  open(1, 1);
  EXPECT_FALSE(s.restart_button.enabled);
  EXPECT_FALSE(s.quit_button.enabled);
  click(s.next_button);
  EXPECT_FALSE(s.is_visible());
  EXPECT_NE(game_file_array.search(W::kAutoSave), nullptr);
  EXPECT_EQ(game.stage, 2);
  EXPECT_EQ(game.difficulty, 0);
  EXPECT_FLOAT_EQ(game.goal_points_base, 10);

  // A refused automatic save says why; the next scenario comes all the same.
  set_save_sections({});
  if (first_unsaved_section() && campaign_res.get_current()->scenario_count() >= 3) {
    kvtest::BoxRecorder boxes;
    open(1, 1);
    click(s.next_button);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, game_file_array.error_text());
    EXPECT_EQ(game.stage, 3);
  }
}

TEST_F(EndScenario, NextOnTheLastScenarioEndsTheCampaignWithoutAnotherWin) {
  W& s = win_lose_screen;
  const i16 last = i16(campaign_res.get_current()->scenario_count());
  start_stage(last);
  add_goal(goal_type::restaurants, 0, 1);
  add_goal(goal_type::restaurants, 1, 1);
  set_save_sections(kWinLoseSections);
  const u32 sandbox = game_config.sandbox_count;
  open(1, 1);
  click(s.next_button);
  EXPECT_FALSE(s.is_visible());
  EXPECT_EQ(game.stage, last);
  EXPECT_EQ(game.win_goal_count, 0);
  EXPECT_EQ(game.lose_goal_count, 0);
  EXPECT_EQ(game_config.sandbox_count, sandbox + 1);
  game_clock.next_month();
  EXPECT_TRUE(end_of_month_report.is_visible());  // the report stays
  EXPECT_EQ(s.mode, 2);                           // the month pop-up, not a win
  EXPECT_EQ(s.result, 0);
}

// The pause menu's restart row: its confirmation, then the choice when a
// goal eases, whose retry restarts the first scenario at level 0; with
// goals that do not ease the confirmation retries at once.
TEST_F(EndScenario, ThePauseMenuRestartsThroughTheScreensRetry) {
  OptionMenu& m = option_menu;
  auto menu_frame = [this] {
    panelstest::draw_frame([] {
      for (u8 layer : {1, 2, 4}) option_menu.dispatch_draw(layer);
      for (u8 layer : {1, 2, 4}) option_menu.paint_popups(layer);
    });
    city_view.detect();
  };
  auto click_restart_row = [&] {
    m.update();  // the restart row's state, as every hidden frame sets it
    m.load_bitmaps();
    m.show();
    menu_frame();
    i16 r[4];
    OptionMenu::row_rect(m.x1, OptionMenu::layout(m.y1, true, m.vertical_offset).row_y[OptionMenu::restart], r);
    panelstest::click_frames(input, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2, menu_frame);
    ASSERT_TRUE(m.popups[OptionMenu::restart_confirm].is_open());
    input.key(widgettest::kKeyEnter);
    menu_frame();
    input.key_up(widgettest::kKeyEnter);
    menu_frame();
  };
  add_goal(goal_type::food_rating, 0, 4);
  game.difficulty = 2;
  click_restart_row();
  ASSERT_TRUE(m.popups[OptionMenu::choice].is_open());
  menu_frame();
  panelstest::click_frames(input, m.retry_button.x1 + 5, m.retry_button.y1 + 5, menu_frame);
  EXPECT_FALSE(m.is_visible());
  EXPECT_EQ(game.stage, 1);
  EXPECT_EQ(game.difficulty, 0);

  game.free_end_conds();
  add_goal(goal_type::custom, 0, 1);
  game.difficulty = 1;
  click_restart_row();
  EXPECT_FALSE(m.popups[OptionMenu::choice].is_open());
  EXPECT_FALSE(m.is_visible());
  EXPECT_EQ(game.difficulty, 0);
}

TEST_F(EndScenario, TheTextureIsKeptTenSecondsAfterAClose) {
  W& s = win_lose_screen;
  open(0, 2);
  s.close();
  Texture* held = s.texture;
  ASSERT_NE(held, nullptr);
  now_ += W::kTextureHoldMs - 1;
  frame();
  open(0, 2);
  EXPECT_EQ(s.texture, held);
  s.close();
  now_ += W::kTextureHoldMs + 1;
  frame();
  EXPECT_EQ(s.texture, nullptr);
}

TEST_F(EndScenario, TheWinPageByPixel) {
  add_goal(goal_type::restaurants, 0, 1, 5);
  add_goal(goal_type::cooking_competition, 1, 2);
  open(1, 1);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_WIN_PAGE_PICTURE", 1024, 768);
  const W& s = win_lose_screen;
  EXPECT_EQ(kvtest::back_buffer_pixel((1023 - 389) / 2 + 6, s.box_y() + 228 + 6), 0x28783Cu);  // "congrats"
  EXPECT_EQ(kvtest::back_buffer_pixel(5, 5), 0x000000u);                                       // the black strip
  EXPECT_EQ(kvtest::back_buffer_pixel(s.next_button.x1 + 3, s.next_button.y2 - 3), 0x966E3Cu);
}

TEST_F(GoalList, RangesAndStripesOfEmptyAndScrolledLists) {
  W& s = win_lose_screen;
  open(0, 2);
  const i32 x = s.box_x() + 8 + 100, top = s.box_y() - s.shift + 56;
  constexpr u32 kDark = 0x34405A, kLight = 0x485878;
  // An empty list: two striped rows, dark then light; 0 of 0.
  EXPECT_EQ(kvtest::back_buffer_pixel(x, top + 16), kDark);
  EXPECT_EQ(kvtest::back_buffer_pixel(x, top + 32 + 16), kLight);
  EXPECT_EQ(std::string(W::list_heading(0)), "Goals: 0 of 0 met");
  s.close();

  for (int i = 0; i < 3; ++i) add_goal(goal_type::restaurants, 0, float(i == 2 ? 50 : 1));
  open(0, 2);
  EXPECT_EQ(s.goal_bar.first, 0);
  EXPECT_EQ(s.goal_bar.last, 2);
  EXPECT_EQ(s.bonus_bar.last, 1);
  s.goal_bar.set_pos(1);
  frame();
  EXPECT_EQ(s.goal_bar.pos, 1);
  EXPECT_EQ(kvtest::back_buffer_pixel(x, top + 16), kLight);  // goal 1
  EXPECT_EQ(kvtest::back_buffer_pixel(x, top + 32 + 16), kDark);
  // The heading counts the met goals of the whole list.
  EXPECT_EQ(std::string(W::list_heading(0)), "Goals: 2 of 3 met");
}

TEST_F(GoalList, CellsByGoalType) {
  const W& s = win_lose_screen;
  struct Case {
    u8 type;
    float target, value;
    u16 restaurant;
    const char *target_text, *value_text;
    bool two_lines;
  };
  const Case cases[] = {
      {goal_type::cooking_competition, 2, 0, 0, "Second place", "Not yet", false},
      {goal_type::cooking_competition, 1, -1, 0, "First place", "Won", false},
      {goal_type::cooking_competition, 4, 1, 0, "", "Won", false},  // no text for a fourth place
      {goal_type::custom, 0, 0, 0, "See goal", "See goal", false},
      {goal_type::custom, 0, 0, 1, "See goal", "See goal", true},
      {goal_type::seat_occupancy, 75.9f, 40.2f, 0, "75%", "40%", true},
      {goal_type::monthly_profit, 1500, -20.7f, 0, "$1,500", "($20)", true},
      {goal_type::star_chef_ranking, 3, 5, 0, "3", "5", false},
      {goal_type::employees, 12, 3.9f, 0, "12", "3", true},
      // A target made in play may be no number or beyond i32.
      {goal_type::employees, std::nanf(""), 2, 0, "0", "2", true},
      {goal_type::cooking_competition, 3e9f, 0, 0, "", "Not yet", false},
  };
  for (const Case& c : cases) {
    EndCond g;
    g.set(goal_of_type(c.type), c.target, 0, 0, c.restaurant);
    const W::GoalCells cells = s.goal_cells(g, c.type, c.value);
    EXPECT_STREQ(cells.target, c.target_text) << int(c.type);
    EXPECT_STREQ(cells.value, c.value_text) << int(c.type);
    EXPECT_EQ(cells.two_lines, c.two_lines) << int(c.type);
  }
  EXPECT_EQ(std::string(W::months_left_text(0)), "0 months left");
  EXPECT_EQ(std::string(W::months_left_text(1)), "One month left");
  EXPECT_EQ(std::string(W::months_left_text(3)), "Three months left");
  EXPECT_EQ(std::string(W::months_left_text(4)), "4 months left");
}

TEST_F(GoalList, TheGaugeFilledWidthByPixel) {
  W& s = win_lose_screen;
  game.start_day = game_clock.day;
  game.end_day = game_clock.day + 100;
  game_clock.day += 50;
  add_goal(goal_type::monthly_revenue, 0, 20000);
  open(0, 2);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_MONTH_POPUP_PICTURE", 1024, 768);
  const i32 x = s.box_x() + 39, y = s.box_y() - s.shift + 234;
  constexpr u32 kFill = 0x3CC850;
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 2, y), kFill);
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 229, y), kFill);
  EXPECT_NE(kvtest::back_buffer_pixel(x + 233, y), kFill);
  game_clock.day -= 50;
}

}  // namespace

// The demo's campaigns walked from their first stage to their last as a
// won stage's Next goes on: each stage sets up its own scenario (its script
// and goals), every goal tied to a restaurant names one of the player's in
// that stage, and the last stage's Next ends the campaign.
TEST_F(EndScenario, TheDemoCampaignsLeadFromTheirFirstStageToTheirLast) {
  W& s = win_lose_screen;
  for (i16 campaign : {i16(1), i16(2)}) {
    kvtest::start_campaign_world(campaign, 1);
    game.result = 0;
    game.ingame_ready = 1;
    sys.set_view_mode(3, 1);
    main_menu.hide();
    set_save_sections(kWinLoseSections);
    const i32 count = campaign_res.get_current()->scenario_count();
    ASSERT_GE(count, 2) << "campaign " << campaign;
    for (i16 stage = 1; stage <= count; ++stage) {
      const std::string at = "campaign " + std::to_string(campaign) + " stage " + std::to_string(stage);
      ASSERT_EQ(game.stage, stage) << at;
      const ScenarioDef* def = campaign_res.get_current_scenario();
      ASSERT_NE(def, nullptr) << at;
      EXPECT_STRCASEEQ(game.script_name, def->script_name) << at;
      // A stage's goals come from its scenario, or from its script as it
      // starts (campaign 2's fifth: the satisfaction its lesson's day reaches).
      if (game.win_goal_count == 0) {
        const std::vector<unsigned char> text = kvtest::read_file(std::string("SCRIPT/RPG/") + game.script_name);
        EXPECT_NE(std::string(text.begin(), text.end()).find("\"add_end_condition\""), std::string::npos)
            << at << ": no goal in the scenario or its script";
      }
      for (i32 g = 0; g < game.win_goal_count; ++g) {
        const u16 name = game.win_goals[g].restaurant;
        if (name == 0) continue;
        bool held = false;
        for (i32 i = 1; i <= firm_array.size(); ++i)
          if (const Firm* f = firm_array[i]; f && f->name_id == name && f->group_recno == 1) held = true;
        // Or the stage's script builds it for the player as it starts.
        const std::vector<unsigned char> text = kvtest::read_file(std::string("SCRIPT/RPG/") + game.script_name);
        const std::string built = "\"add_firm\"";
        const std::string script(text.begin(), text.end());
        const std::string quoted = std::string("\"") + restaurant_name_res[name].name + "\"";
        for (size_t at_add = script.find(built); !held && at_add != std::string::npos;
             at_add = script.find(built, at_add + 1))
          held = script.find(quoted, at_add) < script.find('\n', at_add);
        EXPECT_TRUE(held) << at << ": goal " << g << " names a restaurant the player lacks";
      }
      open(1, 1);
      click(s.next_button);
      EXPECT_FALSE(s.is_visible()) << at;
    }
    // Past the last stage the world goes on without goals.
    EXPECT_EQ(game.stage, count);
    EXPECT_EQ(game.win_goal_count, 0);
  }
}
