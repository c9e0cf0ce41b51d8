// The tutorial manager: its step files, the panel's placement, starting,
// advancing and leaving tutorials on the demo world of campaign 1; the
// FUNC commands of the scenario number, tutorials, tile games, celebrity
// and mysterious items; and the first scenario's script from the built data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/script_api.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "platform/bytes.h"
#include "platform/input/dik.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/end_cond.h"
#include "game/game_clock.h"
#include "game/message.h"
#include "ui/dlg_sys.h"
#include "game/tables/ingred_res.h"
#include "game/tables/mysterious_item_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/tips_res.h"
#include "platform/timer.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/win_los_in.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/script/campaign_vars.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "play/script/tips_a.h"
#include "play/script/tutorial.h"
#include "support/demo_day.h"
#include "support/demo_day_suite.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/food/inventory_array.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/perform_group.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

using kvtest::DemoDay;

std::unique_ptr<Tutorial> steps_of(const std::string& text) {
  auto t = std::make_unique<Tutorial>();
  t->read_steps(text.data(), text.size());
  return t;
}

// ---- the step file ------------------------------------------------------------

TEST(TutorialSteps, KeywordsTextLinesAndNumbers) {
  auto t = steps_of(
      "[MESSAGE]One   two  three\r\nsecond line\r\n  third  line\r\n[POSITION]120,80\r\nafter position\r\n"
      "[hint]1,2,3,4\r\n[MESSAGE]b\r\n[POSITION] 120,80\r\n[HINT]5,x6,7,8\r\n[MESSAGE\r\n"
      "[message]c\r\n[OTHER]more\r\n[POSITION]7,\r\n[HINT]1,2,,4\r\n[DIMENSIONXYZ]300,40\r\n[MESSAGE]d\r\n"
      "[POSITION]12a,5\r\n");
  ASSERT_EQ(t->step_count(), 4);
  // Blanks of the message run together; text lines join unchanged.
  EXPECT_STREQ(t->step(0)->text, "One two three\n\nsecond line\n\n  third  line");
  EXPECT_EQ(t->step(0)->x, 120);
  EXPECT_EQ(t->step(0)->y, 80);
  EXPECT_EQ(std::vector<i32>(t->step(0)->hint, t->step(0)->hint + 4), (std::vector<i32>{1, 2, 3, 4}));
  // A blank before the numbers, or a bad one, reads 0 for it and the rest.
  EXPECT_EQ(t->step(1)->x, 0);
  EXPECT_EQ(t->step(1)->y, 0);
  EXPECT_EQ(std::vector<i32>(t->step(1)->hint, t->step(1)->hint + 4), (std::vector<i32>{5, 0, 0, 0}));
  // "[MESSAGE" without its bracket is a text line; the keyword is cut to
  // nine characters; another keyword is text while text mode is on.
  EXPECT_STREQ(t->step(1)->text, "b");
  EXPECT_STREQ(t->step(2)->text, "c\n\n[OTHER]more");
  EXPECT_EQ(t->step(2)->x, 7);
  EXPECT_EQ(t->step(2)->y, 0);
  EXPECT_EQ(t->step(2)->width, 300);
  EXPECT_EQ(std::vector<i32>(t->step(2)->hint, t->step(2)->hint + 4), (std::vector<i32>{1, 2, 0, 0}));
  EXPECT_EQ(t->step(3)->x, 0);
  EXPECT_EQ(t->step(3)->y, 0);
}

TEST(TutorialSteps, GrowsInBlocksAndStaysWithinItsRecords) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "[MESSAGE]s" + std::to_string(i) + "\n";
  auto t = steps_of(text);
  EXPECT_EQ(t->step_count(), 25);
  EXPECT_EQ(t->capacity(), 30);
  EXPECT_STREQ(t->step(24)->text, "s24");

  for (int i = 25; i < 140; ++i) text += "[MESSAGE]s" + std::to_string(i) + "\n";
  t = steps_of(text);
  EXPECT_EQ(t->step_count(), Tutorial::kMaxSteps);
  EXPECT_STREQ(t->step(126)->text, "s126");

  // A text is cut at its record, a line at 1,000 characters.
  t = steps_of("[MESSAGE]a\n" + std::string(1200, 'x') + "\n" + std::string(900, 'y') + "\n[MESSAGE]" +
               std::string(1100, 'z') + "\n");
  ASSERT_EQ(t->step_count(), 2);
  EXPECT_EQ(std::strlen(t->step(0)->text), size_t(TutorialStep::kTextSize - 1));
  EXPECT_EQ(std::string(t->step(0)->text).substr(0, 1003), "a\n\n" + std::string(1000, 'x'));
  EXPECT_EQ(std::strlen(t->step(1)->text), 1000u - 9u);
}

TEST(TutorialSteps, ThePanelKeepsItsDistanceFromTheNearerEdge) {
  struct Case {
    i32 x, y, w, h, screen_w, screen_h, want_x, want_y;
  } cases[] = {
      {600, 80, 180, 100, 1024, 768, 823, 80},  // 600 >= (800 - 180) / 2: from the right edge
      {100, 80, 180, 100, 1024, 768, 100, 80},
      {310, 250, 180, 100, 1024, 768, 533, 417},  // exactly at half: from the far edges
      {309, 249, 180, 100, 1024, 768, 309, 249},
      {600, 500, 180, 100, 800, 600, 599, 499},  // the design screen keeps one pixel's shift
  };
  for (const Case& c : cases) {
    TutorialStep s{};
    s.x = c.x, s.y = c.y, s.width = c.w, s.height = c.h;
    const TutorialPanelPlace p = Tutorial::panel_place(s, c.screen_w, c.screen_h);
    EXPECT_EQ(p.x, c.want_x) << c.x;
    EXPECT_EQ(p.y, c.want_y) << c.y;
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
  }
}

TEST(TutorialSteps, NextStepStopsAtTheLastAndMarksItFinished) {
  auto t = steps_of("[MESSAGE]a\n[MESSAGE]b\n[MESSAGE]c\n");
  t->voice_played = 1;
  t->next_step();
  EXPECT_EQ(t->cur_step(), 1);
  EXPECT_FALSE(t->is_finished());
  EXPECT_EQ(t->voice_played, 0);
  t->next_step();
  EXPECT_EQ(t->cur_step(), 2);
  EXPECT_TRUE(t->is_finished());
  const u32 layouts = t->panel_layouts;
  t->voice_played = 1;
  t->next_step();
  EXPECT_EQ(t->cur_step(), 2);
  EXPECT_EQ(t->panel_layouts, layouts);
  EXPECT_EQ(t->voice_played, 1);
  // Without steps nothing moves.
  auto none = steps_of("");
  none->next_step();
  EXPECT_EQ(none->cur_step(), 0);
  EXPECT_FALSE(none->is_finished());
}

TEST(TipsAWrap, TheIntervalHoldsAcrossTheTimersWrap) {
  TipsA tips;
  tips.interval = 60000;
  tips.last_check = 0xFFFFF000u;  // 4,096 ms before the wrap
  tips.offer(50000, true, false, 0);
  EXPECT_EQ(tips.size(), 0);  // 54,096 ms passed
  EXPECT_EQ(tips.last_check, 0xFFFFF000u);
  tips.offer(56000, true, false, 0);
  EXPECT_EQ(tips.last_check, 56000u);  // 60,096 ms passed
}

// The offer's walk with the index of offered tips against a plain walk that
// asks find for each tip, over adds, removals and a saved list read back.
TEST(TipsAWrap, TheOfferedIndexAgreesWithAPlainWalk) {
  std::vector<Tip> table(60);
  u32 seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = Tip{};
    table[i].type_id = i16(next() % 5);
    table[i].number = i16(next() % 4);
    std::strcpy(table[i].text, next() % 7 ? "tip" : "");
  }
  auto plain = [&](const TipsA& tips, i32 stage) {
    for (i32 id = 1; id <= i32(table.size()); ++id) {
      const Tip& t = table[size_t(id - 1)];
      if (tips.find(id) || !t.text[0]) continue;
      if ((t.type_id == TipsA::kCampaignOnly && stage == 0) || (t.type_id == TipsA::kOutsideCampaigns && stage != 0))
        continue;
      if (stage != 0 && t.number > stage) continue;
      return id;
    }
    return 0;
  };
  TipsA tips;
  for (int round = 0; round < 400; ++round) {
    const u32 op = next() % 10;
    if (op < 6) {
      tips.add_at(i32(next() % table.size()) + 1, round);
    } else if (op < 9 && tips.size() > 0) {
      tips.remove(i32(next() % u32(tips.size())) + 1);
    } else {
      ByteWriter w;
      tips.write(w);
      const std::vector<u8> image = w.take();
      tips.clear();
      ByteReader r(image.data(), image.size());
      ASSERT_TRUE(tips.read(r));
    }
    for (i32 stage : {0, 1, 3}) ASSERT_EQ(tips.next_tip(table.data(), i32(table.size()), stage), plain(tips, stage));
  }
}

// ---- on the demo world ----------------------------------------------------------

class TutorialGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kvtest::enter_demo_day_suite("tutorial_game")) return;
    entered_ = true;
    if (!DemoDay::is_up()) return;
    kvtest::start_campaign_world(1, 1);
  }
  static void TearDownTestSuite() {
    if (!entered_) return;
    script_api().finish_tutorial();
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
    now_ = 100000;
    plat::set_time_source([this] { return now_; });
    script_api().finish_tutorial();
    tutorial.start_blocked = 0;
    sys.set_speed(DemoDay::kSpeed, 0);
  }
  void TearDown() override {
    script_api().finish_tutorial();
    game.tutorial_level = 0;
    plat::set_time_source({});
  }

  std::unique_ptr<ScriptStatementCompile> compile(const std::string& text) {
    auto root = std::make_unique<ScriptStatementCompile>();
    EXPECT_TRUE(root->compile(text.c_str(), false)) << root->get_message().c_str();
    return root;
  }
  static i32 frame(ScriptStatementCompile& root) {
    ScriptOwner owner;
    owner.context = kScriptGame;
    owner.game = &game;
    return root.execute(owner);
  }
  // One FUNC statement run as the game's script; its integer result.
  i32 run(const std::string& call) {
    auto root = compile("\"t\" { INT r r = " + call + " }");
    frame(*root);
    return root->find_variable("r")->value().as_int();
  }
  // The newest of the name, as the script commands find it.
  static Firm* pot() {
    const i16 id = restaurant_name_res.search("The Copper Pot");
    for (i32 i = firm_array.size(); i >= 1; --i)
      if (Firm* f = firm_array[i]; f && f->name_id == u16(id)) return f;
    return nullptr;
  }
  // A chef hired into the restaurant by the script command; its record.
  i32 hire(const char* restaurant, const char* first, const char* last) {
    return run(std::string("FUNC ( \"add_staff\" , \"") + restaurant + "\" , \"" + first + "\" , \"" + last +
               "\" , 0 )");
  }
  void let_go(i32 recno) { run("FUNC ( \"del_staff\" , " + std::to_string(recno) + " )"); }
  static UnitChef* chef_at(i32 recno) {
    Unit* u = recno > 0 && !unit_array.is_deleted(recno) ? unit_array[recno] : nullptr;
    return u ? u->as_chef() : nullptr;
  }

  // A scenario played on the running clock changes the frame fields and the
  // walls; put back as the next test expects them, even when an assertion
  // ends the test early.
  struct KeptFrameFields {
    u32 last_ms = sys.last_ms, game_ms = sys.game_ms, elapsed_ms = sys.elapsed_ms, clock_step = sys.clock_step;
    float frame_factor = sys.frame_factor;
    u8 walls = city_view.wall_mode;
    ~KeptFrameFields() {
      sys.last_ms = last_ms, sys.game_ms = game_ms, sys.elapsed_ms = elapsed_ms;
      sys.frame_factor = frame_factor, sys.clock_step = clock_step;
      city_view.wall_mode = walls;
    }
  };

  // A test's saves in a fresh folder of their own; the game's folder and
  // file list put back when done, also when an assertion ends the test.
  class OwnSaveFolder {
   public:
    explicit OwnSaveFolder(const char* name) : dir_(kvtest::fresh_dir(name)) {
      std::memcpy(kept_, save_folder, sizeof save_folder);
      std::filesystem::create_directories(dir_ + "/SAVE");
      std::snprintf(save_folder, sizeof save_folder, "%s/", dir_.c_str());
      game_file_array.init();
    }
    ~OwnSaveFolder() { restore(); }
    OwnSaveFolder(const OwnSaveFolder&) = delete;
    OwnSaveFolder& operator=(const OwnSaveFolder&) = delete;
    void restore() {
      if (restored_) return;
      restored_ = true;
      game_file_array.clear();
      std::memcpy(save_folder, kept_, sizeof save_folder);
    }
    const std::string& dir() const { return dir_; }

   private:
    std::string dir_;
    char kept_[sizeof save_folder];
    bool restored_ = false;
  };

  u32 now_ = 0;
  static inline bool entered_ = false;
};

TEST_F(TutorialGame, StartPausesForbidsSavingAndPlacesThePanelThenLeavingEndsIt) {
  option_menu.enable_save();
  tutorial.voice_played = 1;
  tutorial.start(1);
  ASSERT_TRUE(tutorial.is_running());
  EXPECT_EQ(tutorial.tutorial_id(), 1);
  EXPECT_EQ(tutorial.step_count(), 22);
  EXPECT_EQ(tutorial.cur_step(), 0);
  EXPECT_FALSE(tutorial.is_finished());
  EXPECT_EQ(sys.speed, 0);
  EXPECT_EQ(option_menu.save_allowed, 0);
  EXPECT_EQ(city_view.wall_mode, Tutorial::kWallsFull);
  EXPECT_EQ(tutorial.voice_played, 0);
  // The panel stands where step 0 says, for this screen; its height follows
  // the text, with a row of arrows more under it for the arrows at NEXT.
  const TutorialStep& s = *tutorial.cur_step_rec();
  const TutorialPanelPlace want = Tutorial::panel_place(s, screen_layout.width, screen_layout.height);
  EXPECT_EQ(tutorial.panel.x, want.x);
  EXPECT_EQ(tutorial.panel.y, want.y);
  EXPECT_GT(s.height, Tutorial::kFrameHeight);
  EXPECT_EQ(s.height, Tutorial::panel_height(s.text, s.width) + TutorIn::kArrowSize);
  EXPECT_EQ(tutorial.step(1)->height, Tutorial::panel_height(tutorial.step(1)->text, tutorial.step(1)->width));
  EXPECT_TRUE(script_seam().tutorial_running());
  EXPECT_EQ(script_api().tutorial_id(), 1);

  for (i32 i = 1; i < 22; ++i) tutorial.next_step();
  EXPECT_EQ(script_api().tutorial_step(), 21);
  EXPECT_TRUE(tutorial.is_finished());
  script_api().finish_tutorial();
  EXPECT_FALSE(script_seam().tutorial_running());
  EXPECT_EQ(script_api().tutorial_id(), 0);
  EXPECT_EQ(tutorial.step_count(), 0);
  EXPECT_EQ(option_menu.save_allowed, 1);

  // Every tutorial file of the data reads with its steps.
  const i32 least[] = {22, 20, 24, 17, 13, 35, 11, 6, 3, 2, 4, 2};
  for (i32 n = 1; n <= Tutorial::kTutorials; ++n) {
    tutorial.start(n);
    EXPECT_GE(tutorial.step_count(), least[n - 1]) << n;
    script_api().finish_tutorial();
  }
}

TEST_F(TutorialGame, AMissingStepFileIsFatalAndNamesIt) { EXPECT_FATAL(tutorial.start(13), "TUTORIAL\\tut13.res"); }

TEST_F(TutorialGame, LeavingTutorialsSevenToElevenDeletesTheirVariables) {
  campaign_vars.add_value("Tut7StartTime", 1, "600");
  tutorial.start(7);
  script_api().finish_tutorial();
  for (const char* name : {"Tut7StartTime", "Tut7EndTime", "Tut7Performer"}) EXPECT_EQ(campaign_vars.find(name), 0);

  // Leaving tutorial 4 sets the game speed's first level through the bar.
  tutorial.start(4);
  EXPECT_EQ(sys.speed, 0);
  script_api().finish_tutorial();
  EXPECT_EQ(BotBarIn::speed_level_of(sys.speed), 1);

  campaign_vars.add_value("Tut10Supplier", 1, "SUPP1");
  tutorial.start(10);
  script_api().finish_tutorial();
  EXPECT_EQ(campaign_vars.find("Tut10Supplier"), 0);

  // Tutorial 11 keeps the chef of its variable and shows his restaurant.
  Firm* f = pot();
  ASSERT_NE(f, nullptr);
  const i32 recno = hire("The Copper Pot", "Arno", "Tollan");
  UnitChef* chef = chef_at(recno);
  ASSERT_NE(chef, nullptr);
  city_view.enter_firm_floor(0, 0);
  campaign_vars.add_value("Tut11ChefRecno", 1, std::to_string(chef->f.record_no).c_str());
  tutorial.start(11);
  EXPECT_EQ(tutorial_panel.work.kept.tutorial_chef, chef->f.record_no);
  EXPECT_EQ(city_view.get_viewed_firm(), f);
  EXPECT_EQ(mouse_cursor.shape, Tutorial::kCursorShape);
  script_api().finish_tutorial();
  EXPECT_EQ(campaign_vars.find("Tut11ChefRecno"), 0);
  let_go(recno);
}

TEST_F(TutorialGame, TreizeATableIsFoundAndNamedAsItsTableRowReads) {
  // The table's names are read into the interface's code page: the
  // tutorials' fixed name must be written in it too.
  Firm* f = pot();
  ASSERT_NE(f, nullptr);
  const u16 name = f->name_id;
  const i16 treize = restaurant_name_res.search(Tutorial::kRestaurant2);
  ASSERT_GT(treize, 0);
  f->name_id = u16(treize);
  tutorial.start(2);
  EXPECT_EQ(city_view.get_viewed_firm(), f);
  script_api().finish_tutorial();
  // Tutorial 7 opens by naming the restaurant as the game shows it.
  tutorial.start(7);
  ASSERT_NE(tutorial.cur_step_rec(), nullptr);
  EXPECT_NE(std::strstr(tutorial.cur_step_rec()->text, restaurant_name_res[treize].name), nullptr)
      << tutorial.cur_step_rec()->text;
  script_api().finish_tutorial();
  f->name_id = name;
}

TEST_F(TutorialGame, TutorialSixLendsItsChefCapersAndTakesThemBack) {
  Firm* f = pot();
  ASSERT_NE(f, nullptr);
  const u16 name = f->name_id;
  const i16 cosa = restaurant_name_res.search(Tutorial::kRestaurant6);
  ASSERT_GT(cosa, 0);
  f->name_id = u16(cosa);
  const i32 recno = hire(Tutorial::kRestaurant6, Tutorial::kChefFirst, Tutorial::kChefLast);
  ASSERT_GT(recno, 0);
  Unit* u = unit_array[recno];
  ASSERT_NE(u, nullptr);
  game_config.tutorial_switch = 1;

  tutorial.start(6);
  EXPECT_EQ(city_view.get_viewed_firm(), f);
  ASSERT_EQ(u->inventory_count(), 1);
  const InventoryRecord* r = u->get_inventory(1);
  EXPECT_EQ(r->ingredient, ingred_res.search("CAPER"));
  EXPECT_FLOAT_EQ(r->amount, 100.0f);
  EXPECT_EQ(r->quality, 100);
  EXPECT_FLOAT_EQ(r->unit_price, 100.0f);
  script_api().finish_tutorial();
  EXPECT_EQ(u->inventory_count(), 0);
  EXPECT_EQ(game_config.tutorial_switch, 0);

  // A name the city lacks changes nothing.
  const Firm* viewed = city_view.get_viewed_firm();
  EXPECT_FALSE(tutorial.go_to_restaurant("Harbour Beans"));
  EXPECT_EQ(city_view.get_viewed_firm(), viewed);
  f->name_id = name;
  let_go(recno);
}

TEST_F(TutorialGame, TipsASectionRefusesATipTheTableLacks) {
  ASSERT_TRUE(tips_res.loaded());
  for (u16 bad : {u16(0), u16(tips_res.count() + 1)}) {
    TipsA tips;
    tips.add_at(1, 10);
    tips.add_at(2, 20);
    tips[2]->tip_id = bad;
    ByteWriter w;
    tips.write(w);
    const std::vector<u8> image = w.take();
    TipsA back;
    ByteReader r(image.data(), image.size());
    EXPECT_FALSE(back.read(r)) << bad;
    EXPECT_EQ(back.size(), 0);
    EXPECT_FALSE(back.offered(1));
  }
}

// ---- the FUNC commands ---------------------------------------------------------

TEST_F(TutorialGame, ScriptTutorialScenarioNumberAndRunTutorial) {
  EXPECT_EQ(run("FUNC ( \"get_scenario_id\" )"), 1);
  run("FUNC ( \"run_tutorial\" , 3 )");
  EXPECT_EQ(game.tutorial_level, 3);
  EXPECT_EQ(tutorial.tutorial_id(), 3);
  tutorial.next_step();
  // Running the one that runs keeps its step; the number is set again.
  game.tutorial_level = 0;
  run("FUNC ( \"run_tutorial\" , 3 )");
  EXPECT_EQ(tutorial.cur_step(), 1);
  EXPECT_EQ(game.tutorial_level, 3);
  // Another restarts at step 0; a blocked start leaves the running one.
  run("FUNC ( \"run_tutorial\" , 9 )");
  EXPECT_EQ(tutorial.tutorial_id(), 9);
  EXPECT_EQ(tutorial.cur_step(), 0);
  tutorial.start_blocked = 1;
  run("FUNC ( \"run_tutorial\" , 5 )");
  EXPECT_EQ(tutorial.tutorial_id(), 9);
  EXPECT_EQ(game.tutorial_level, 5);
}

TEST_F(TutorialGame, ScriptTutorialTileGameSlots) {
  RecordingMinigameApi minigames;
  std::vector<std::string> calls;
  minigames.on_start_tile_game = [&](const char* file, i32 slot, i32, u8) {
    calls.push_back(std::string(file) + " " + std::to_string(slot));
  };
  SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
  for (const char* slot : {"3", "-1", "1"}) {
    run("FUNC ( \"set_tile_game\" , \"LEVEL2\" , 1 , 0 )");
    EXPECT_EQ(run(std::string("FUNC ( \"is_tile_game_finished\" , ") + slot + " )"), 1) << slot;
  }
  run("FUNC ( \"set_tile_game\" , \"LEVEL2\" , 1 , 1 )");
  run("FUNC ( \"start_tile_game\" , 1 )");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "tutorial.txt 1");
  EXPECT_EQ(run("FUNC ( \"is_tile_game_finished\" , 1 )"), 0);
  game.finish_tile_game(1, 7);
  EXPECT_EQ(run("FUNC ( \"is_tile_game_finished\" , 1 )"), 1);
  // Cleared slots start nothing until set again.
  run("FUNC ( \"clear_all_tile_game\" )");
  for (const char* slot : {"0", "1", "2"}) run(std::string("FUNC ( \"start_tile_game\" , ") + slot + " )");
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TutorialGame, ScriptTutorialCelebrityRatingAndMysteriousItems) {
  Firm* f = pot();
  ASSERT_NE(f, nullptr);
  const i32 recno = hire("The Copper Pot", "Arno", "Tollan");
  UnitChef* chef = chef_at(recno);
  ASSERT_NE(chef, nullptr);
  const std::string unit = std::to_string(recno);
  const i32 messages = f->messages.count();

  chef->modify_celebrity_rating(90 - chef->celebrity(), -1);
  run("FUNC ( \"modify_celebrity_rating\" , " + unit + " , 30 , \"TVSHOW2\" )");
  EXPECT_EQ(chef->celebrity(), 100);
  ASSERT_EQ(f->messages.count(), messages + 1) << chef->get_firm() << " " << f;
  const Message* m = f->messages.get(f->messages.count());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, 23);
  ASSERT_NE(m->text(), nullptr);
  EXPECT_NE(std::string(m->text()).find("celebrity 10"), std::string::npos) << m->text();

  chef->modify_celebrity_rating(45 - chef->celebrity(), -1);
  run("FUNC ( \"modify_celebrity_rating_multi\" , " + unit + " , -0.5 , \"tvshow1\" )");
  EXPECT_EQ(chef->celebrity(), 23);
  EXPECT_EQ(f->messages.count(), messages + 1);  // the reason is case-sensitive

  // A unit that is no chef, unit 0 and a unit that does not exist: nothing.
  const i32 clerk = hire("The Copper Pot", "Hilde", "Ostrander");
  ASSERT_GT(clerk, 0);
  for (const std::string& other : {std::to_string(clerk), std::string("0"), std::string("99999")})
    run("FUNC ( \"modify_celebrity_rating\" , " + other + " , 5 , \"TVSHOW1\" )");
  EXPECT_EQ(chef->celebrity(), 23);
  EXPECT_EQ(f->messages.count(), messages + 1);
  let_go(clerk);

  const i32 count_before = mysterious_item_array.size();
  ASSERT_GE(mysterious_item_res.count(), 1);
  const std::string code = mysterious_item_res[1].code;
  auto held_of = [] {
    const i32 at = mysterious_item_array.find(1);
    return at ? mysterious_item_array[at].count : 0;
  };
  const i32 held = held_of();
  run("FUNC ( \"add_mysterious_item\" , 0 , \"" + code + "\" )");
  run("FUNC ( \"add_mysterious_item\" , 0 , \"" + code + "\" )");
  run("FUNC ( \"add_mysterious_item\" , 0 , \"NOSUCHITEM\" )");
  EXPECT_EQ(held_of(), held + 2);
  EXPECT_EQ(mysterious_item_array.size(), count_before + (held ? 0 : 1));
  let_go(recno);
}

// ---- the first scenario ------------------------------------------------------------

TEST_F(TutorialGame, TheFirstScenarioWelcomesThenRunsTutorialOne) {
  sys.game_started = 1;
  kvtest::start_campaign_world(1, 1);
  EXPECT_EQ(sys.game_started, 0);  // cleared with the last game's data
  ASSERT_STREQ(game.script_name, "HARBOUR1.TXT");
  // The campaign choice has left the title.
  if (main_menu.is_visible()) main_menu.hide();
  const KeptFrameFields kept;
  DemoDay day;
  day.reset_frames(DemoDay::kSpeed);
  option_menu.enable_save();
  // The main loop's input step moves the camera, then the frame's update.
  for (i32 i = 0; i < 3000 && !tutorial.is_running(); ++i) {
    now_ += DemoDay::kFrameMs;
    city_view.detect();
    day.frame();
  }
  ASSERT_NE(game.script, nullptr) << "HARBOUR1.TXT did not compile";
  ASSERT_TRUE(tutorial.is_running()) << "view " << int(sys.view_mode) << " speed " << sys.speed << " event "
                                     << game.script_word << " moving " << city_view.camera_is_moving() << " dialogs "
                                     << dialog_system.count();
  EXPECT_EQ(script_api().tutorial_id(), 1);
  EXPECT_EQ(tutorial.cur_step(), 0);
  EXPECT_EQ(game.tutorial_level, 1);
  EXPECT_EQ(sys.speed, 0);
  EXPECT_EQ(option_menu.save_allowed, 0);
  EXPECT_EQ(game.script_word, 12);
  EXPECT_EQ(game.win_goal_count, 2);  // the scenario's one and the script's
  EXPECT_EQ(sys.game_started, 1);     // the camera came to rest on the city
  // The game waits while the lesson runs: no tip either.
  const i32 tips = tips_a.size();
  for (i32 i = 0; i < 50; ++i) {
    now_ += 1000;
    city_view.detect();
    day.frame();
  }
  EXPECT_EQ(tips_a.size(), tips);
  EXPECT_EQ(dialog_system.count(), 0);  // nor a line of the scenario's
  while (!tutorial.is_finished()) tutorial.next_step();
  EXPECT_EQ(tutorial.cur_step(), 21);
  script_api().finish_tutorial();
  EXPECT_FALSE(script_seam().tutorial_running());
  EXPECT_EQ(option_menu.save_allowed, 1);
  // The next lesson, the menu's and the recipe book's, comes with the
  // morning's nine o'clock, on the running clock.
  sys.resume_game();
  ASSERT_GT(sys.speed, 0);
  ASSERT_LT(game_clock.minute_of_day(), 540.0f);
  for (i32 i = 0; i < 2000 && !tutorial.is_running(); ++i) {
    now_ += 250;
    city_view.detect();
    day.frame(250);
  }
  ASSERT_TRUE(tutorial.is_running());
  EXPECT_EQ(tutorial.tutorial_id(), 2);
  EXPECT_EQ(game.tutorial_level, 2);
  EXPECT_GE(game_clock.minute_of_day(), 540.0f);
  EXPECT_LT(game_clock.minute_of_day(), 600.0f);
  script_api().finish_tutorial();
}

// A game saved between the first scenario's lessons and loaded again goes
// on from where its script stood: the load compiles the script afresh, and
// it neither welcomes the player again nor starts tutorial 1 again, adds no
// second chef, band or goal, keeps the bar's level, and the next lesson is
// the third at ten o'clock.
TEST_F(TutorialGame, TheFirstScenarioSavedBetweenItsLessonsGoesOnAfterTheLoad) {
  kvtest::start_campaign_world(1, 1);
  if (main_menu.is_visible()) main_menu.hide();
  const KeptFrameFields kept;
  DemoDay day;
  day.reset_frames(DemoDay::kSpeed);
  option_menu.enable_save();
  auto play_to_lesson = [&](i32 frames, u32 step) {
    for (i32 i = 0; i < frames && !tutorial.is_running(); ++i) {
      now_ += step;
      city_view.detect();
      day.frame(step);
    }
    return tutorial.is_running() ? i32(tutorial.tutorial_id()) : 0;
  };
  ASSERT_EQ(play_to_lesson(3000, DemoDay::kFrameMs), 1);
  script_api().finish_tutorial();
  sys.resume_game();
  ASSERT_EQ(play_to_lesson(2000, 250), 2);
  script_api().finish_tutorial();
  sys.resume_game();
  ASSERT_LT(game_clock.minute_of_day(), 600.0f);
  auto staff_count = [] {
    i32 n = 0;
    for (i32 r = 1; r <= unit_array.size(); ++r)
      if (!unit_array.is_deleted(r) && unit_array[r]->as_staff()) ++n;
    return n;
  };
  const i32 staff = staff_count(), bands = perform_group_array.size(), goals = game.win_goal_count;
  const u16 event = game.script_word;

  OwnSaveFolder saves("first_scenario_saved");
  const i32 entry = game_file_array.add("SAVE\\KV0000.SAV");
  ASSERT_TRUE(game_file_array[entry]->save("between the lessons")) << game_file_array.error_text();
  const bool loaded = game_file_array.load_game(entry, 0);
  saves.restore();
  ASSERT_TRUE(loaded) << game_file_array.error_text();
  ASSERT_EQ(game.script_word, event);
  ASSERT_EQ(game.tutorial_level, 2);

  sys.resume_game();
  day.reset_frames(DemoDay::kSpeed);
  const i32 next = play_to_lesson(4000, 250);
  EXPECT_EQ(next, 3) << "event " << game.script_word << " at minute " << game_clock.minute_of_day();
  EXPECT_GE(game_clock.minute_of_day(), 600.0f);
  EXPECT_EQ(staff_count(), staff);
  EXPECT_EQ(perform_group_array.size(), bands);
  EXPECT_EQ(game.win_goal_count, goals);
  script_api().finish_tutorial();
}

// A stage won at the month's close and quick-saved while its end screen
// waits for Next comes back to that screen when the save is loaded from
// the title; its Next sets the second stage up. A save from before the
// win, quick-loaded from that screen, is the running stage without it.
TEST_F(TutorialGame, TheFirstScenarioSavedOnItsWinScreenShowsItAgainWhenLoaded) {
  kvtest::start_campaign_world(1, 1);
  if (main_menu.is_visible()) main_menu.hide();
  option_menu.enable_save();
  // The stage's goals, as one the world already meets: the player's restaurant.
  u8 restaurants = 0;
  for (i32 id = 1; id <= end_cond_res.count() && !restaurants; ++id)
    if (end_cond_res[id].type == goal_type::restaurants) restaurants = u8(id);
  ASSERT_NE(restaurants, 0);
  game.free_end_conds();
  ASSERT_TRUE(game.add_end_cond(restaurants, 0, 1, 0, 0, 0));
  auto quick_key = [](u8 key) {
    mouse.modifiers = key_mod::kLeftCtrl;
    mouse.push_key_event(input_kind::kKeyDown, key, 0);
    sys.process_keys();
    mouse.modifiers = 0;
  };
  auto month_won = [] {
    game_clock.next_month();
    if (end_of_month_report.is_visible()) end_of_month_report.close();
    return win_lose_screen.is_visible() && win_lose_screen.result == 1;
  };

  OwnSaveFolder saves("won_stage_saved");
  const std::string& dir = saves.dir();
  quick_key(dik::S);
  const bool saved_before = game_file_array.search(Sys::kQuickSave) != nullptr;
  const bool won_first = month_won();
  quick_key(dik::L);
  const bool shown_before = win_lose_screen.is_visible();
  const i8 result_before = game.result;
  const bool won_again = month_won();
  std::filesystem::remove(dir + "/SAVE/QUICKSAV.SAV");
  quick_key(dik::S);
  const bool saved_won = std::filesystem::exists(dir + "/SAVE/QUICKSAV.SAV");
  win_lose_screen.quit_to_title();
  quick_key(dik::L);
  const bool shown_won = win_lose_screen.is_visible();
  const i16 result = win_lose_screen.result, mode = win_lose_screen.mode;
  if (shown_won) win_lose_screen.next_scenario();
  saves.restore();
  ASSERT_TRUE(saved_before && won_first && won_again && saved_won);
  EXPECT_FALSE(shown_before);
  EXPECT_EQ(result_before, 0);
  ASSERT_TRUE(shown_won);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mode, 1);
  EXPECT_FALSE(win_lose_screen.is_visible());
  EXPECT_EQ(game.stage, 2);
  EXPECT_STREQ(game.script_name, "HARBOUR2.TXT");
  EXPECT_EQ(game.result, 0);
  kvtest::start_campaign_world(1, 1);
}

}  // namespace
