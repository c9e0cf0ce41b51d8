// The city view's hotkeys on Harbourton: the key table's conditions and the
// panel operations each key calls, in order; the reports page's kinds with
// their kept entries; and the hidden combinations.
#include "core/game_config.h"
#include "game/game.h"
#include "view/city_input_fixture.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/food/mysterious_item_array.h"

namespace {

using viewtest::CityInputSuite;
using KP = CityScreenPanel;
using Op = CityPanelOp;
using Q = CityPanelQuery;
using Call = viewtest::InputPanels::Call;

// Key numbers of the keyboard.
constexpr u32 kW = 0x11, kS = 0x1F, kL = 0x26, kO = 0x18, kP = 0x19, kM = 0x32, kA = 0x1E, kG = 0x22, kC = 0x2E,
              kE = 0x12, kV = 0x2F, kSpace = 0x39, kEsc = 0x01, k1 = 0x02, k4 = 0x05, k0 = 0x0B, kF1 = 0x3B, kF2 = 0x3C,
              kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44,
              kF11 = 0x57, kF12 = 0x58, kPageUp = 0xC9, kPageDown = 0xD1;
// The left-hand bits stand for the modifiers here; tests OR them together and pass them to key().
constexpr u16 kShift = key_mod::kLeftShift, kAlt = key_mod::kLeftAlt, kCtrl = key_mod::kLeftCtrl;

// The win/lose screen is asked for too.
class HotkeyPanels : public viewtest::InputPanels {
 public:
  void show_win_lose(int result, int mode) override { results.push_back({result, mode}); }
  // forget() leaves this list alone, so results add up over several strokes, unlike calls, which
  // hold the last stroke's operations.
  std::vector<std::pair<int, int>> results;
};

// Tests set up the view and hk's answers (shown, opened, state), strike a key with key(), then
// compare what hk recorded. The strokes go straight to detect_hotkeys(), so the panel order and
// the modal layers of the full input step play no part.
class CityHotkeysTest : public CityInputSuite {
 protected:
  CityHotkeysTest() : CityInputSuite("city_hotkeys") {}
  void SetUp() override {
    CityInputSuite::SetUp();
    // Without an entered city nothing has been saved, and TearDown skips the restore on the same
    // condition.
    if (!entered()) return;
    saved_tutorial_ = game.tutorial_level, saved_stage_ = game.stage;
    // Tutorial level 0 leaves the keys ungated and stage 0 is outside a campaign; tests that need
    // either set it themselves.
    game.tutorial_level = 0, game.stage = 0;
  }
  void TearDown() override {
    if (entered()) {
      game.tutorial_level = saved_tutorial_, game.stage = saved_stage_;
      dev_city_switch = 0;
      // Ctrl+Alt+A fills this global array in the hidden combinations test, so it is emptied
      // before the next test.
      mysterious_item_array.deinit();
    }
    CityInputSuite::TearDown();
  }
  // One key stroke through the hotkeys alone; what they answer.
  u32 key(u32 dik, u16 modifiers = 0) {
    // Drops the record of the stroke before, so each check sees one stroke. The answers in
    // hk.shown, hk.opened and hk.state stay, and a test has to change them itself between strokes.
    hk.forget();
    hk.closed.clear();
    mouse.modifiers = modifiers;
    event(input_kind::kKeyDown, dik);
    // Back to 0 before the hotkeys run, unlike in press_key(), so the modifiers must reach them
    // through the event that event() made current.
    mouse.modifiers = 0;
    return city_view.detect_hotkeys();
  }
  // Enters floor 1 of a restaurant and gives back its firm, or null when there is none, which
  // callers assert on before they go on.
  Firm* inside() {
    Firm* f = some_firm();
    if (f) city_view.enter_firm_floor(f->record_no, 1);
    return f;
  }

  HotkeyPanels hk;
  // Declared after hk, so it is destroyed first and hk outlives its installation. The base class's
  // members are built earlier, so hk goes in over the fixture's own input panels, and the tests
  // must read hk, not input.
  SeamSwap<PanelsApi> hotkey_swap{panels_api, install_panels_api, hk};

 private:
  u16 saved_tutorial_ = 0;
  i16 saved_stage_ = 0;
};

TEST_F(CityHotkeysTest, WallsSwitchInARestaurantOnly) {
  city_view.wall_mode = 2;
  key(kW);
  EXPECT_EQ(city_view.wall_mode, 2);  // outside: nothing
  ASSERT_NE(inside(), nullptr);
  // W goes back and forth between 0 and 2: from the 2 set above, three strokes give 0, 2, 0.
  const u8 seen[] = {0, 2, 0};
  for (u8 expected : seen) {
    key(kW);
    EXPECT_EQ(city_view.wall_mode, expected);
  }
  // Mode 1 is not part of that switch, so W leaves it as it is.
  city_view.wall_mode = 1;
  key(kW);
  EXPECT_EQ(city_view.wall_mode, 1);
}

TEST_F(CityHotkeysTest, StoreysFollowTheBottomBarsButtons) {
  Firm* f = nullptr;
  // Finds a restaurant with a second floor; empty occupier slots are skipped, and with several
  // matches the last one stays.
  for (u16 o : city().firms)
    if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; g && g->get_floor(2)) f = g;
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  const i16 ground = city_view.storey;
  key(kPageDown);
  key(kPageUp);
  EXPECT_EQ(city_view.storey, ground);  // both buttons disabled
  // A query with no entry in hk.state answers 0, which is why both buttons counted as disabled
  // above.
  hk.state[Q::bot_bar_storey_up] = 1;
  // Ends any move and resets its target, so the move checked below comes from the Page Up stroke.
  install(city_view.installed_camera());
  key(kPageUp);
  ASSERT_NE(city_view.get_floor(), nullptr);
  EXPECT_EQ(city_view.get_floor()->floor_no, 2);
  // The camera is brought into the new storey by a move.
  ASSERT_TRUE(city_view.cam_man->is_moving());
  Camera3D limited = city_view.cam_man->target_camera();
  EXPECT_FALSE(city_view.limit_camera(limited));
  EXPECT_EQ(city_view.followed_unit(), 0);
  hk.state[Q::bot_bar_storey_down] = 1;
  key(kPageDown);
  EXPECT_EQ(city_view.storey, ground);
}

TEST_F(CityHotkeysTest, SpeedKeysWaitForTheTitleScreens) {
  std::vector<std::pair<i32, i32>> set;
  for (u32 k : {k1, k4, k0, kP}) {
    key(k);
    // key() forgets the speeds at every stroke, so they are gathered here one stroke at a time.
    set.insert(set.end(), hk.speeds.begin(), hk.speeds.end());
  }
  // Each pair is level and flag: 1 and 4 ask for their own level, while 0 and P both ask for level
  // 0 and differ in the flag, 1 for 0 and 0 for P.
  EXPECT_EQ(set, (std::vector<std::pair<i32, i32>>{{1, 0}, {4, 0}, {0, 1}, {0, 0}}));
  for (KP screen : {KP::main_menu, KP::select_campaign_panel, KP::sand_box_panel, KP::credits_screen}) {
    hk.shown = {screen};
    for (u32 k : {k1, k0, kP}) key(k);
    EXPECT_TRUE(hk.speeds.empty()) << int(screen);
  }
}

TEST_F(CityHotkeysTest, LoadSaveAndOptionsPages) {
  // Not shown: the panels close, then the page and the menu.
  key(kS);
  EXPECT_FALSE(hk.closed.empty());
  EXPECT_EQ(hk.calls, (std::vector<Call>{{Op::game_option_menu_set_page, 1, 0}, {Op::game_option_menu_show, 0, 0}}));
  // Over the load page S switches to the save page, and S again closes it.
  hk.shown = {KP::game_option_menu};
  hk.state[Q::game_option_menu_page] = 0;
  key(kS);
  EXPECT_TRUE(hk.closed.empty());
  EXPECT_EQ(hk.ops(),
            (std::vector<Op>{Op::game_option_menu_close, Op::game_option_menu_set_page, Op::game_option_menu_show}));
  // Set by hand, since the fixture logs game_option_menu_set_page without changing the page it
  // answers with.
  hk.state[Q::game_option_menu_page] = 1;
  key(kS);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::game_option_menu_close}));
  key(kL);
  // The menu still counts as shown on page 1, so the close comes first and the page change to 0 is
  // the second call.
  EXPECT_EQ(hk.calls[1], (Call{Op::game_option_menu_set_page, 0, 0}));
  // O: the options page 2, or closed when shown.
  key(kO);
  EXPECT_EQ(hk.calls, (std::vector<Call>{{Op::game_option_ex_open, 2, 0}}));
  hk.shown = {KP::game_option_ex};
  key(kO);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::game_option_ex_close}));
}

TEST_F(CityHotkeysTest, EscapeOpensThePauseMenuAndInATutorialKeepsThePanels) {
  key(kEsc);
  EXPECT_FALSE(hk.closed.empty());
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::option_menu_load_bitmaps, Op::option_menu_show}));
  // This is the script's running flag; game.tutorial_level, which leaves single keys out, stays 0
  // here.
  tutorial.running = true;
  key(kEsc);
  EXPECT_TRUE(hk.closed.empty());
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::option_menu_load_bitmaps, Op::option_menu_show}));
  hk.shown = {KP::option_menu};
  key(kEsc);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::option_menu_hide}));
}

TEST_F(CityHotkeysTest, TutorialsOneAndTwoLeaveKeysOut) {
  ASSERT_NE(inside(), nullptr);
  struct Case {
    u32 key;
    Op first;  // the key's first operation
    bool in_tutorial_1, in_tutorial_2;
  };
  // Read with level 0, where every listed key acts: F3, for example, does nothing of its own at
  // level 1 and opens the recipe at level 2.
  const Case cases[] = {
      {kF1, Op::report_build_firm_list, false, false},       {kF2, Op::report_build_firm_list, false, false},
      {kF3, Op::recipe_open_for_selected_firm, false, true}, {kF4, Op::food_menu_open, false, true},
      {kF5, Op::restaurant_panel_set_mode, false, false},    {kF6, Op::bot_bar_staff_button, false, false},
      {kF7, Op::customer_load_bitmaps, false, false},        {kF8, Op::report_build_firm_list, false, false},
      {kF11, Op::report_build_firm_list, false, false},      {kG, Op::report_build_firm_list, false, false},
  };
  for (const Case& c : cases)
    for (u16 t : {u16(0), u16(1), u16(2)}) {
      game.tutorial_level = t;
      key(c.key);
      const bool acts = t == 0 || (t == 1 ? c.in_tutorial_1 : c.in_tutorial_2);
      EXPECT_EQ(!hk.calls.empty() && hk.calls[0].op == c.first, acts) << "key " << c.key << " tutorial " << t;
    }
  // F4, F6 and F7 want a game mode; F5 over the city shows the whole city.
  game.tutorial_level = 0;
  // Leaves the restaurant, so the same keys are now tried over the city.
  city_view.set_city(record);
  for (u32 k : {kF4, kF6, kF7}) {
    key(k);
    EXPECT_TRUE(hk.calls.empty()) << k;
  }
  key(kF5);
  EXPECT_EQ(hk.calls[0], (Call{Op::restaurant_panel_set_mode, 0, 0}));
}

TEST_F(CityHotkeysTest, TheOverviewInARestaurantNamesItsPlaceInTheCity) {
  Firm* f = inside();
  ASSERT_NE(f, nullptr);
  // The panel's entry counts from 1 in the city's list of firms: a restaurant at index 2 is entry
  // 3.
  i32 at = 0;
  for (i32 i = 1; i <= city().firm_count(); ++i)
    if (city().firms[size_t(i - 1)] == f->record_no) at = i;
  key(kF5);
  EXPECT_EQ(hk.calls, (std::vector<Call>{{Op::restaurant_panel_set_mode, 1, 0},
                                         {Op::restaurant_panel_enable_switch, 0, 0},
                                         {Op::restaurant_panel_set_city, record, 0},
                                         {Op::restaurant_panel_set_entry, at, 0},
                                         {Op::restaurant_panel_open, 0, 0},
                                         {Op::restaurant_panel_show, 0, 0}}));
  // This panel's toggle asks whether it is open, not whether it is visible, so opened is set
  // rather than shown.
  hk.opened = {KP::restaurant_panel};
  key(kF5);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::restaurant_panel_hide}));
}

TEST_F(CityHotkeysTest, ReportKindsKeepTheirEntries) {
  // The page's kind and entries before, the key, then the kind and entries.
  struct Case {
    i32 kind, entry, kept, kept4;
    u32 key;
    i32 new_kind, new_entry, new_kept, new_kept4;
    Op last;
  };
  // Kind 4 has its own kept entry, and kinds 1 and 2 share the other. First row: G leaves kind 2
  // at entry 5, so 5 is kept, and kind 4 takes up its 9. Second row: F9 leaves kind 4 at 7, so 7
  // goes to kept4 and kind 1 takes up 3. Going from 1 to 2 or 3 carries entry 6 along and keeps
  // nothing.
  const Case cases[] = {
      {2, 5, 3, 9, kG, 4, 9, 5, 9, Op::report_build_sections},
      {4, 7, 3, 9, kF9, 1, 3, 3, 7, Op::report_build_sections},
      {4, 7, 3, 9, kF10, 2, 3, 3, 7, Op::report_build_sections},
      {4, 7, 3, 9, kF11, 3, 0, 3, 9, Op::report_build_sections},
      {1, 6, 3, 9, kF10, 2, 6, 3, 9, Op::report_build_sections},
      {1, 6, 3, 9, kF11, 3, 6, 3, 9, Op::report_build_sections},
      {3, 6, 3, 9, kF8, 0, 0, 3, 9, Op::report_set_entry},
      {1, 6, 3, 9, kF12, 5, 0, 3, 9, Op::report_build_graph_section},
  };
  for (const Case& c : cases) {
    // Replaces the whole map, so the page reads 0 in every case. The fixture writes the report
    // operations back into it, which makes it both the starting point and the result.
    hk.state = {{Q::report_kind, c.kind},
                {Q::report_entry, c.entry},
                {Q::report_entry_kept, c.kept},
                {Q::report_entry_kept_4, c.kept4}};
    key(c.key);
    EXPECT_EQ(hk.state[Q::report_kind], c.new_kind) << "key " << c.key << " from " << c.kind;
    EXPECT_EQ(hk.state[Q::report_entry], c.new_entry) << "key " << c.key << " from " << c.kind;
    EXPECT_EQ(hk.state[Q::report_entry_kept], c.new_kept) << "key " << c.key << " from " << c.kind;
    EXPECT_EQ(hk.state[Q::report_entry_kept_4], c.new_kept4) << "key " << c.key << " from " << c.kind;
    // Stops the test before calls[1] and back() could read past a short list.
    ASSERT_GE(hk.calls.size(), 4u);
    EXPECT_EQ(hk.calls[1], (Call{Op::report_set_page, 2, 0}));
    EXPECT_EQ(hk.calls.back().op, c.last) << "key " << c.key;
  }
  // F8 again over kind 0 on the reports page closes the window.
  hk.shown = {KP::report_report_panel};
  hk.state[Q::report_page] = 2;
  hk.state[Q::report_kind] = 0;
  key(kF8);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::report_close}));
  // Shift keeps F10, F12 and G from acting.
  hk.shown.clear();
  for (u32 k : {kF10, kF12, kG}) {
    key(k, kShift);
    EXPECT_TRUE(hk.calls.empty()) << k;
  }
  // F1: the goals page, closed again when it shows them.
  key(kF1);
  EXPECT_EQ(hk.calls.back(), (Call{Op::goal_set_view, 1, 0}));
  hk.shown = {KP::report_panel};
  hk.state[Q::report_page] = 3;
  hk.state[Q::goal_view] = 1;
  key(kF1);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::report_close}));
}

TEST_F(CityHotkeysTest, TheCityMapAndTheAdventuresGoOutOverTheRestaurant) {
  Firm* f = inside();
  ASSERT_NE(f, nullptr);
  key(kM);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kCity);
  EXPECT_EQ(city_view.get_floor(), nullptr);
  ASSERT_TRUE(city_view.cam_man->is_moving());
  // The middle of the restaurant in x, with 256 units to a tile: tiles 10 to 12 give (10 + 12 + 1)
  // * 128 = 2944, or 11.5 tiles.
  EXPECT_NEAR(city_view.cam_man->target_camera().x, float(f->tile_x + f->last_tile_x() + 1) * 128, 1);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::mini_map_open_city_map, Op::mini_map_show}));
  hk.opened = {KP::mini_map};
  key(kM);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::mini_map_hide}));
  // The adventures: only in a campaign stage.
  key(kA);
  EXPECT_TRUE(hk.calls.empty());
  game.stage = 1;
  key(kA);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::adventure_set_open, Op::adventure_open}));
  // Replaces the set, so the mini map no longer counts as open.
  hk.opened = {KP::adventure_panel};
  key(kA);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::adventure_close}));
  // Space goes round the player's restaurants, unless the adventures show.
  key(kSpace);
  EXPECT_TRUE(hk.calls.empty());
  hk.opened.clear();
  key(kSpace);
  key(kSpace, kShift);
  EXPECT_EQ(hk.ops(), (std::vector<Op>{Op::top_bar_prev_firm}));
}

TEST_F(CityHotkeysTest, HiddenCombinationsAndTheInputPause) {
  Group* company = group_array[1];
  ASSERT_NE(company, nullptr);
  const float cash = company->cash;
  key(kC, kShift | kAlt);
  EXPECT_FLOAT_EQ(company->cash, cash + 100000);
  // With Ctrl held as well the combination no longer matches, and the cash stays at the first
  // stroke's sum.
  key(kC, kShift | kAlt | kCtrl);
  EXPECT_FLOAT_EQ(company->cash, cash + 100000);
  const u16 count = game_config.sandbox_count;
  key(kW, kShift | kAlt);
  EXPECT_EQ(game_config.sandbox_count, count + 1);
  // The count lives in the global configuration, which TearDown does not restore, so it is put
  // back here.
  game_config.sandbox_count = count;
  key(kE, kCtrl | kAlt);
  EXPECT_EQ(hk.calls, (std::vector<Call>{{Op::upgrade_exterior_toggle_list_flag, 0, 0},
                                         {Op::upgrade_exterior_set_list_pos, 0, 0},
                                         {Op::upgrade_exterior_rebuild_list, 0, 0}}));
  key(kA, kCtrl | kAlt);
  EXPECT_GT(mysterious_item_array.size(), 0);
  // The forced win wants the debug flag.
  game.stage = 1;
  key(kV, kShift | kAlt);
  EXPECT_TRUE(hk.results.empty());
  // The stage is already 1, so this flag is the one thing that differs between the two strokes.
  dev_city_switch = 1;
  key(kV, kShift | kAlt);
  EXPECT_EQ(hk.results, (std::vector<std::pair<int, int>>{{1, 1}}));
  // While the input pause runs nothing acts.
  present_hold = 2;
  // A held input answers 0; once the hold is back at 0 the same key answers with its character.
  EXPECT_EQ(key(kS), 0u);
  EXPECT_TRUE(hk.calls.empty());
  present_hold = 0;
  EXPECT_EQ(key(kS), u32('s'));
}

}  // namespace
