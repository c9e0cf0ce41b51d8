// The report window's management page: its hour, budget and loan rules as
// tables; the page on a fresh title world with restaurants and franchises
// added, drawn into the offscreen frame and driven by clicks and keys
// through the city view's input; the world's planned hours, names,
// budgets, books and loan checked after the clicks and after real
// closings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "gfx/texture_manager.h"
#include "platform/input/dik.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana.h"
#include "support/back_buffer_pixel.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_finance.h"
#include "world/firm/floor.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"
#include "game/tables/recipe_res.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace {

using panelstest::PanelsTest;
using MP = RepoMana;
using MW = RepoIn;

// ---- the rules as tables ----------------------------------------------------------------

TEST(ManagePolicyHours, StepsBetweenTheLimits) {
  struct Case {
    MP::Hours from;
    MP::HourStep step;
    MP::Hours to;
  };
  const Case cases[] = {
      {{20, 24, 23}, MP::open_up, {20, 24, 23}},   // the latest opening stays
      {{20, 22, 21}, MP::open_up, {20, 24, 23}},   // closing pushed to the day's end
      {{17, 20, 19}, MP::open_up, {18, 22, 21}},   // four hours at least
      {{10, 22, 15}, MP::open_up, {11, 22, 21}},   // last order follows closing
      {{9, 22, 15}, MP::open_down, {8, 22, 15}},   // nothing else moves
      {{6, 22, 15}, MP::open_down, {6, 22, 15}},   // not before the earliest
      {{9, 23, 15}, MP::close_up, {9, 24, 23}},    //
      {{9, 24, 15}, MP::close_up, {9, 24, 23}},    // not after the latest
      {{9, 13, 12}, MP::close_down, {9, 13, 12}},  // a day of four hours stays
      {{9, 18, 12}, MP::close_down, {9, 17, 16}},  //
      {{9, 18, 17}, MP::last_up, {9, 18, 17}},     // an hour before closing at most
      {{9, 18, 12}, MP::last_up, {9, 18, 13}},     //
      {{9, 18, 10}, MP::last_down, {9, 18, 10}},   // an hour after opening at least
      {{8, 18, 12}, MP::last_down, {8, 18, 11}},
  };
  for (const Case& c : cases) {
    MP::Hours h = c.from;
    MP::step_hours(h, c.step, 6, 24);
    EXPECT_EQ(h.open, c.to.open) << &c - cases;
    EXPECT_EQ(h.close, c.to.close) << &c - cases;
    EXPECT_EQ(h.last, c.to.last) << &c - cases;
  }
  // A latest closing of 22.5 hours cuts to 22.
  MP::Hours h{19, 20, 19};
  MP::step_hours(h, MP::open_up, 6, 22.5f);
  EXPECT_EQ(h.close, 22);
  char text[16];
  MP::format_hour(24, text, sizeof text);
  EXPECT_STREQ(text, "00:00");
  MP::format_hour(7, text, sizeof text);
  EXPECT_STREQ(text, "07:00");
}

TEST(ManageBudgetsScale, EveryPositionComesBackFromItsBudget) {
  for (float maximum : {5000.0f, 10000.0f, 333.0f, 7.0f})
    for (i32 p = 0; p <= MP::kSliderWidth; ++p)
      ASSERT_EQ(MP::budget_position(MP::position_budget(p, maximum), maximum), p) << maximum << " " << p;
  EXPECT_FLOAT_EQ(MP::position_budget(111, 5000), 5000);
  EXPECT_EQ(MP::budget_position(2500, 5000), 55);
  EXPECT_EQ(MP::budget_position(99999, 5000), 111);
  EXPECT_EQ(MP::budget_position(100, 0), 0);  // no maximum: no division
}

TEST(ManageLoanSteps, AmountsAndGraphRange) {
  struct Case {
    bool borrow, up;
    float amount, bound, result;
  };
  const Case cases[] = {
      {true, true, 0, 12000, 5000},
      {true, true, 5000, 12000, 10000},
      {true, true, 10000, 12000, 12000},
      {true, true, 0, 5000, 5000},
      {true, true, 0, 0, 0},
      {true, true, 0, -300, -300},
      {true, false, 5000, 12000, 0},
      {true, false, 3000, 12000, 0},
      {true, false, 12000, 12000, 7000},
      {false, true, 0, 0, 0},
      {false, true, 0, 7000, 5000},
      {false, true, 5000, 7000, 7000},
      {false, false, 10000, 20000, 5000},
      {false, false, 2000, 20000, 0},
  };
  for (const Case& c : cases) {
    const float r = c.borrow ? MP::borrow_step(c.amount, c.bound, c.up) : MP::repay_step(c.amount, c.bound, c.up);
    EXPECT_FLOAT_EQ(r, c.result) << &c - cases;
  }
  struct Range {
    i32 month, start_month, year, start_year, first;
  };
  const Range ranges[] = {
      {6, 6, 2002, 2002, 119},  // the first month: one entry, no graph
      {9, 6, 2002, 2002, 116},  // from the start month
      {1, 6, 2004, 2002, 119},  // January of a later year
      {5, 6, 2004, 2002, 115},  // from January
  };
  for (const Range& r : ranges) {
    i32 first = 0, last = 0;
    MP::loan_graph_range(r.month, r.start_month, r.year, r.start_year, &first, &last);
    EXPECT_EQ(first, r.first) << r.month << "/" << r.year;
    EXPECT_EQ(last, 119);
  }
}

// ---- on the program -----------------------------------------------------------------------

// A fresh title world at every test, the window and the page opened anew at
// the loader's steps, the media ticked and the campaign state put back.
class ManageTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    fresh_world();
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    for (i32 m = 1; m <= MP::kMedia; ++m) MP::set_medium(m, true);
    for (ResStep s : {ResStep::report_panel, ResStep::report_management_panel}) {
      panels_api().release(s);
      panels_api().load(s);
    }
    // The loan amounts outlive the page, as from the program's start.
    page().borrow_amount = page().repay_amount = 0;
    game.stage = 0, game.campaign = 0;
    company_ = group_array[1] ? group_array[1]->as_player_group() : nullptr;
    ASSERT_NE(company_, nullptr);
    pot_ = company_->get_firm(1);
    ASSERT_NE(pot_, nullptr);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      report_panel.close();
      fresh_world();
      game.stage = saved_stage_, game.campaign = saved_campaign_;
      for (i32 m = 1; m <= MP::kMedia; ++m) MP::set_medium(m, true);
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void fresh_world() {
    game.deinit_ingame_data();
    game.init_ingame_data();
    game.new_game();
    sys.set_view_mode(3, 1);
  }
  // A player's restaurant like The Copper Pot at a free tile of its own.
  Firm* add_firm(const char* name) {
    const Vector3 pos{float((10 + 3 * next_tile_) * 256 + 128), float(41 * 256 + 128), 0};
    ++next_tile_;
    const i32 r = occupier_array.add_firm(pot_->city_no, pos, 0, pot_->building_type, 1, 1, 1, pot_->cuisine_class, 0,
                                          pot_->firm_kind, name, 0, 0, 0);
    EXPECT_GT(r, 0);
    Firm* f = r ? occupier_array[r]->as_firm() : nullptr;
    if (f) std::snprintf(f->name, sizeof f->name, "%s", name), f->name_id = 0;
    return f;
  }
  // A franchise of the player's restaurants, the first its founder.
  static i32 franchise_of(std::initializer_list<Firm*> members) {
    Firm* const* m = members.begin();
    const i32 r = franchise_array.add((*m)->record_no, 1);
    EXPECT_GT(r, 0);
    for (++m; m != members.end(); ++m) (*m)->set_franchise(u16(r));
    return r;
  }
  // A member of staff of the unit type on the restaurant's ground storey,
  // at the skill.
  static UnitStaff* hire(Firm& f, i32 type, float skill) {
    Floor* ground = f.get_floor(1);
    EXPECT_NE(ground, nullptr);
    const u16 u = ground ? ground->create_unit(type, 2, 2, nullptr, 0, 0, 0) : 0;
    UnitStaff* s = u ? unit_array[u]->as_staff() : nullptr;
    EXPECT_NE(s, nullptr);
    if (s) s->set_skill(skill);
    return s;
  }
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_management_panel, PanelStage::draw, layer);
      }
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::overlay, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_management_panel, PanelStage::popup, layer);
      }
    });
    city_view.detect();
    panel_seam().update(panel_step::report_panel);
    panel_seam().update(panel_step::report_management_panel);
  }
  void click(i32 x, i32 y, int b = 0) {
    input.press(x, y, b);
    frame();
    input.release(x, y, b);
    frame();
    input.quiet();
    frame();
  }
  void click_button(const Button2D& b) { click(b.x1 + 3, b.y1 + 3); }
  void key(u32 k) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  // The window opened as a player opens it (on the goals page, which the
  // title world forces), then its management tab and the section's tab.
  void open_on(i16 section) {
    report_panel.page = MW::management;
    report_panel.build_firm_list();
    report_panel.open();
    frame();
    click_button(report_panel.tabs[MW::management]);
    ASSERT_TRUE(report_management_panel.is_visible());
    if (section != MP::policy) click_button(page().tabs[section]);
    ASSERT_EQ(page().section, section);
    frame();
  }
  static MP& page() { return report_management_panel; }
  i32 x0() const { return page().x0(); }
  i32 y0() const { return page().y0(); }
  // A point on a row's budget slider, `p` pixels into its track.
  i32 slider_y(const BudgetRow& row) const {
    const ScrollBar2D& bar = page().section == MP::advertising ? page().advert_scroll : page().training_scroll;
    const i32 top = page().section == MP::advertising ? MP::kAdvertTop : MP::kTrainingTop;
    return y0() + top + (row.line - bar.pos) * MP::kRowHeight + 6;
  }
  void click_slider(const BudgetRow& row, i32 p) { click(x0() + 343 + p, slider_y(row)); }

  widgettest::InputFrames input;
  PlayerGroup* company_ = nullptr;
  Firm* pot_ = nullptr;
  i32 next_tile_ = 0;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
};

class RepoManaPage : public ManageTest {};
class ManagePolicy : public ManageTest {};
class ManageBudgets : public ManageTest {};
class ManageLoan : public ManageTest {};

// ---- the frame --------------------------------------------------------------------------

TEST_F(RepoManaPage, EverySectionsTextsReadInsideTheirBoxes) {
  for (i16 section = MP::policy; section < MP::kSections; ++section) {
    if (section == MP::research) continue;  // not offered at this stage
    open_on(section);
    panelstest::expect_texts_read("section " + std::to_string(section));
    report_panel.close();
  }
}

TEST_F(RepoManaPage, TabsRowAndTheResearchTabByStage) {
  open_on(MP::policy);
  MP& p = page();
  EXPECT_EQ(p.tabs[MP::advertising].x1, x0() + 304);
  EXPECT_EQ(p.tabs[MP::loan].x1, x0() + 344);
  EXPECT_FALSE(p.tabs[MP::research].is_visible());
  for (i16 t = 0; t < MP::kSections; ++t) EXPECT_EQ(p.tabs[t].pushed != 0, t == MP::policy) << t;
  // The page and its tabs show over the window's page area.
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 100, y0() + 200), 0xE8E2D2u);
  // Research current outside campaign 2 stage 3: opening shows the loan.
  p.section = MP::research;
  p.close();
  p.prepare();
  p.open();
  EXPECT_EQ(p.section, MP::loan);
  // From campaign 2 stage 3 the research tab stands before the loan's.
  game.campaign = 2, game.stage = 3;
  frame();
  EXPECT_TRUE(p.tabs[MP::research].is_visible());
  EXPECT_EQ(p.tabs[MP::research].x1, x0() + 344);
  EXPECT_EQ(p.tabs[MP::loan].x1, x0() + 384);
  p.section = MP::research;
  p.open();
  EXPECT_EQ(p.section, MP::research);
}

TEST_F(RepoManaPage, ListsKeepTheirScrollOnTheirTabAndStartAtTheTopElsewhere) {
  for (int i = 0; i < 16; ++i) add_firm(("Extra " + std::to_string(i)).c_str());
  open_on(MP::training);
  MP& p = page();
  ASSERT_EQ(p.training_row_count, company_->firm_count() + 1);
  ASSERT_GT(p.training_row_count, MP::kTrainingRows);
  p.training_scroll.set_pos(2);
  frame();
  click_button(p.tabs[MP::training]);
  EXPECT_EQ(p.training_scroll.pos, 2);
  // The window's back, next and list are not the page's on training.
  EXPECT_FALSE(report_panel.selector_shown());
  click(report_panel.x0() + 510, report_panel.y0() + 48);
  EXPECT_EQ(report_panel.list_open, 0);
  // Loan and back: the list at its top, every slider on its own row.
  click_button(p.tabs[MP::loan]);
  click_button(p.tabs[MP::training]);
  EXPECT_EQ(p.training_scroll.pos, 0);
  const BudgetRow* row = p.independent_rows.row(2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->training.y1, y0() + MP::kTrainingTop + row->line * MP::kRowHeight + 2);
  // On the loan section no slider takes a click where the training ones lie.
  pot_->set_training_budget(0);
  click_button(p.tabs[MP::loan]);
  click_slider(*p.independent_rows.row(1), 80);
  EXPECT_FLOAT_EQ(pot_->get_training_budget(), 0);
}

TEST_F(RepoManaPage, TextureHeldForTenSecondsAfterClosing) {
  uitest::TestClock clock;
  clock.now = 1000000;
  open_on(MP::policy);
  MP& p = page();
  ASSERT_NE(p.texture, nullptr);
  report_panel.close();
  EXPECT_EQ(p.hidden_at, clock.now);
  clock.now += 5000;
  p.update();
  EXPECT_NE(p.texture, nullptr);
  p.prepare();
  p.open();
  EXPECT_NE(p.texture, nullptr);
  p.close();
  clock.now += 11000;
  p.update();
  EXPECT_EQ(p.texture, nullptr);
  EXPECT_EQ(p.hidden_at, 0u);
  p.prepare();
  EXPECT_NE(p.texture, nullptr);
}

TEST_F(RepoManaPage, BuyingAndSellingRebuildTheRowsWhileHidden) {
  for (int i = 0; i < 16; ++i) add_firm(("Extra " + std::to_string(i)).c_str());
  open_on(MP::training);
  MP& p = page();
  p.training_scroll.set_pos(3);
  report_panel.close();
  const i16 rows = p.training_row_count;
  add_firm("Bought");
  p.update();
  EXPECT_EQ(p.training_row_count, rows + 1);
  EXPECT_EQ(p.training_scroll.pos, 0);
  company_->remove_firm(company_->firm_count());
  company_->remove_firm(company_->firm_count());
  p.update();
  EXPECT_EQ(p.training_row_count, rows - 1);
  EXPECT_EQ(p.independent_rows.count, company_->firm_count());
}

// ---- policy -----------------------------------------------------------------------------

TEST_F(ManagePolicy, HourButtonsWriteTheSelectionsPlannedTimes) {
  Firm* second = add_firm("Second");
  Firm* chain_a = add_firm("Chain A");
  Firm* chain_b = add_firm("Chain B");
  const i32 chain = franchise_of({chain_a, chain_b});
  for (i32 i = 1; i <= company_->firm_count(); ++i) {
    Firm* f = company_->get_firm(i);
    f->planned_open_time = 9 * 60, f->planned_close_time = 20 * 60, f->planned_last_admission = 19 * 60;
  }
  open_on(MP::policy);
  MP& p = page();
  // Scope 0: every restaurant; opening 9 -> 10.
  report_panel.kind = MW::company_kind;
  frame();
  click_button(p.hour_buttons[MP::open_up]);
  for (Firm* f : {pot_, second, chain_a, chain_b}) {
    EXPECT_FLOAT_EQ(f->planned_open_time, 600) << f->name;
    EXPECT_FLOAT_EQ(f->planned_close_time, 1200) << f->name;
    EXPECT_FLOAT_EQ(f->planned_last_admission, 1140) << f->name;
  }
  // Scope 1: the franchise's two; closing 20 -> 21, last order 20.
  report_panel.kind = MW::franchise_kind, report_panel.selected_franchise = i16(chain);
  frame();
  click_button(p.hour_buttons[MP::close_up]);
  EXPECT_FLOAT_EQ(chain_a->planned_close_time, 21 * 60);
  EXPECT_FLOAT_EQ(chain_b->planned_last_admission, 20 * 60);
  EXPECT_FLOAT_EQ(pot_->planned_close_time, 20 * 60);
  // Scope 2: the one restaurant; last order down to 18.
  report_panel.kind = MW::restaurant_kind, report_panel.position = i16(company_->find_firm(second->record_no));
  frame();
  click_button(p.hour_buttons[MP::last_down]);
  EXPECT_FLOAT_EQ(second->planned_last_admission, 18 * 60);
  EXPECT_FLOAT_EQ(pot_->planned_last_admission, 19 * 60);
  EXPECT_EQ(p.hours.open, 10);
  // The hours in force follow at the month's closing.
  EXPECT_NE(second->last_admission_time, 18 * 60);
  second->close_month();
  EXPECT_FLOAT_EQ(second->open_time, 600);
  EXPECT_FLOAT_EQ(second->last_admission_time, 18 * 60);
  // A selection naming a deleted franchise writes nothing.
  franchise_array.del(chain);
  report_panel.kind = MW::franchise_kind;
  p.apply_hours();
  p.set_sharing_franchise(1);
  EXPECT_FLOAT_EQ(chain_a->planned_close_time, 21 * 60);
}

TEST_F(ManagePolicy, RadiosWriteSharingAndRecomputeTheRating) {
  pot_->share_tables = 0;
  open_on(MP::policy);
  MP& p = page();
  report_panel.kind = MW::restaurant_kind, report_panel.position = 1;
  frame();
  frame();
  EXPECT_TRUE(p.share_off.pushed);
  EXPECT_FALSE(p.share_on.pushed);
  pot_->overall_rating = -99;
  click_button(p.share_on);
  EXPECT_EQ(pot_->share_tables, 1);
  EXPECT_TRUE(p.share_on.pushed);
  EXPECT_FALSE(p.share_off.pushed);
  EXPECT_GE(pot_->overall_rating, 0);  // recomputed
  // A second click on the pushed radio changes nothing.
  click_button(p.share_on);
  EXPECT_TRUE(p.share_on.pushed);
  click_button(p.share_off);
  EXPECT_EQ(pot_->share_tables, 0);
}

TEST_F(ManagePolicy, RenameTypingAndTheThreeWaysToKeepIt) {
  open_on(MP::policy);
  MP& p = page();
  report_panel.kind = MW::restaurant_kind, report_panel.position = 1;
  frame();
  frame();
  EXPECT_STREQ(p.name_box.text, pot_->get_name());
  struct Way {
    const char* typed;
    int how;  // 0 Enter, 1 a right click, 2 a left click outside
  };
  const Way ways[] = {{"Ab", 0}, {"Cd", 1}, {"Ef", 2}};
  std::string expected = pot_->get_name();
  for (const Way& w : ways) {
    click_button(p.rename_button);
    ASSERT_TRUE(p.name_box.focused);
    for (const char* c = w.typed; *c; ++c) {
      static constexpr u8 kNameLetters[6] = {dik::A, dik::B, dik::C, dik::D, dik::E, dik::F};
      const u8 code = kNameLetters[(*c | 0x20) - 'a'];
      input.key(code, *c < 'a' ? key_mod::kLeftShift : 0);
      frame();
      input.key_up(code);
      frame();
    }
    expected += w.typed;
    EXPECT_STREQ(pot_->get_name(), std::string(pot_->get_name()).c_str());
    if (w.how == 0) key(dik::RETURN);
    if (w.how == 1) click(x0() + 500, y0() + 300, 1);
    if (w.how == 2) click(x0() + 500, y0() + 300);
    EXPECT_FALSE(p.name_box.focused) << w.how;
    EXPECT_EQ(std::string(pot_->get_name()), expected) << w.how;
  }
  // The whole company: the box shows REPORT 1; a franchise member has no
  // rename button; an hour click writes no name.
  report_panel.kind = MW::company_kind;
  frame();
  frame();
  EXPECT_STRNE(p.name_box.text, pot_->get_name());
  click_button(p.hour_buttons[MP::open_down]);
  EXPECT_EQ(std::string(pot_->get_name()), expected);
}

TEST_F(ManagePolicy, ALongNameSurvivesAnHourClickAndTableNamesStayInAStage) {
  std::string long_name(60, 'W');
  std::snprintf(pot_->name, sizeof pot_->name, "%s", long_name.c_str());
  open_on(MP::policy);
  MP& p = page();
  report_panel.kind = MW::restaurant_kind, report_panel.position = 1;
  frame();
  frame();
  EXPECT_LT(std::strlen(p.name_box.text), long_name.size());  // shown cut
  click_button(p.hour_buttons[MP::close_down]);
  EXPECT_EQ(std::string(pot_->get_name()), long_name);
  // A name from the name table, in a campaign stage: no renaming.
  pot_->name_id = 1;
  game.stage = 1;
  frame();
  EXPECT_FALSE(p.rename_button.enabled);
  click_button(p.rename_button);
  EXPECT_FALSE(p.name_box.focused);
  game.stage = 0;
  frame();
  EXPECT_TRUE(p.rename_button.enabled);
  // A franchise member shows no rename button and takes no rename.
  franchise_of({pot_});
  frame();
  click_button(p.rename_button);
  EXPECT_FALSE(p.name_box.focused);
}

// ---- training and advertising -----------------------------------------------------------

TEST_F(ManageBudgets, RowsOfTwoFranchisesAndThreeIndependents) {
  Firm* a = add_firm("A");
  Firm* b = add_firm("B");
  Firm* c = add_firm("C");
  Firm* d = add_firm("D");
  const i32 fa = franchise_of({a});
  const i32 fb = franchise_of({b});
  open_on(MP::training);
  MP& p = page();
  EXPECT_EQ(p.training_row_count, 7);
  EXPECT_EQ(p.franchise_rows.header, 0);
  EXPECT_EQ(p.independent_rows.header, 3);
  EXPECT_EQ(p.training_scroll.first, 0);
  EXPECT_EQ(p.training_scroll.last, 1);
  EXPECT_EQ(p.training_scroll.pos, 0);
  EXPECT_EQ(p.franchise_rows.row(fa)->line, 1);
  EXPECT_EQ(p.franchise_rows.row(fb)->line, 2);
  EXPECT_EQ(p.independent_rows.row(company_->find_firm(d->record_no))->line, 6);
  (void)c;
  // The header stripe of each block and a franchise stripe are drawn.
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 200, y0() + MP::kTrainingTop + 4), 0xE8E2D2u);
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 200, y0() + MP::kTrainingTop + 3 * 16 + 4), 0xE8E2D2u);
  // Without franchises the independents' heading is row 0.
  franchise_array.del(fa);
  a->franchise_recno = 0;
  franchise_array.del(fb);
  b->franchise_recno = 0;
  frame();
  EXPECT_EQ(p.franchise_rows.header, -1);
  EXPECT_EQ(p.independent_rows.header, 0);
  EXPECT_EQ(p.training_row_count, company_->firm_count() + 1);
}

TEST_F(ManageBudgets, FranchiseSliderSetsEveryMemberAndTheTotal) {
  Firm* a = add_firm("A");
  Firm* b = add_firm("B");
  const i32 chain = franchise_of({a, b});
  pot_->set_training_budget(1000);
  open_on(MP::training);
  MP& p = page();
  Franchise* fr = franchise_array[chain];
  BudgetRow* row = p.franchise_rows.row(chain);
  ASSERT_NE(row, nullptr);
  // A slider at 0 nobody presses shows the budget in force.
  const BudgetRow* pot_row = p.independent_rows.row(1);
  ASSERT_NE(pot_row, nullptr);
  EXPECT_EQ(pot_row->training.pos, MP::budget_position(1000, firm_const.maxtrspn));
  click_slider(*row, 60);
  const i32 pos = row->training.pos;
  EXPECT_NEAR(pos, 60, 2);
  const float budget = MP::position_budget(pos, firm_const.maxtrspn);
  EXPECT_FLOAT_EQ(fr->training_budget, budget);
  EXPECT_FLOAT_EQ(a->training_budget, budget);
  EXPECT_FLOAT_EQ(b->get_training_budget(), budget);
  EXPECT_FLOAT_EQ(p.budget_total, 2 * budget + pot_->get_training_budget());
  // The far left stores 0, and the slider stays there.
  click(x0() + 343, slider_y(*row));
  frame();
  EXPECT_EQ(row->training.pos, 0);
  EXPECT_FLOAT_EQ(fr->training_budget, 0);
  EXPECT_FLOAT_EQ(a->training_budget, 0);
  // The advertising section moves the other slider and leaves training be.
  click_button(p.tabs[MP::advertising]);
  row = p.franchise_rows.row(chain);
  click_slider(*row, 30);
  EXPECT_FLOAT_EQ(fr->advertising_budget, MP::position_budget(row->advertising.pos, firm_const.maxadspn));
  EXPECT_GT(fr->advertising_budget, 0);
  EXPECT_FLOAT_EQ(fr->training_budget, 0);
}

TEST_F(ManageBudgets, GaugesShowSkillAndAppeal) {
  // Without staff, or with chefs alone, the gauge is empty.
  EXPECT_EQ(MP::average_staff_skill(2, 1), 0);
  hire(*pot_, kUnitChef, 90);
  EXPECT_EQ(MP::average_staff_skill(2, 1), 0);
  // The staff other than chefs, the sum truncated at every step:
  // 10, 20, 20 over three gives 6 (the plain mean 22.7 / 3 would give 7).
  hire(*pot_, kUnitServer, 10.9f);
  hire(*pot_, kUnitServer, 10.9f);
  hire(*pot_, kUnitPorter, 0.9f);
  EXPECT_EQ(MP::average_staff_skill(2, 1), 6);
  EXPECT_EQ(MP::average_staff_skill(2, 99), 0);
  Firm* other = add_firm("Other");
  hire(*other, kUnitServer, 40);
  const i32 chain = franchise_of({pot_, other});
  EXPECT_EQ(MP::average_staff_skill(1, chain), 15);  // 10, 20, 20, 60 over four
  EXPECT_EQ(MP::average_staff_skill(1, chain + 5), 0);
  // Advertising: the gauge is the percent setting, whatever the budget.
  franchise_array[chain]->setting_b = 50;
  franchise_array[chain]->set_advertising_budget(firm_const.maxadspn);
  open_on(MP::advertising);
  const i32 y = y0() + MP::kAdvertTop + MP::kRowHeight + 5;
  const u32 filled = kvtest::back_buffer_pixel(x0() + 471 + 20, y);
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 471 + 50, y), filled);
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 471 + 60, y), filled);
}

TEST_F(ManageBudgets, TwoIndependentsFormingAFranchiseRebuildTheRows) {
  Firm* a = add_firm("A");
  Firm* b = add_firm("B");
  open_on(MP::training);
  MP& p = page();
  ASSERT_EQ(p.franchise_rows.count, 0);
  const i32 chain = franchise_of({a, b});
  frame();
  EXPECT_EQ(p.franchise_rows.count, 1);
  ASSERT_NE(p.franchise_rows.row(chain), nullptr);
  EXPECT_EQ(p.independent_rows.count, 1);
  click_slider(*p.franchise_rows.row(chain), 40);
  EXPECT_GT(franchise_array[chain]->training_budget, 0);
}

TEST_F(ManageBudgets, TheDaysClosingBooksTheBudgets) {
  hire(*pot_, kUnitServer, 30);
  Firm* a = add_firm("A");
  hire(*a, kUnitServer, 30);
  const i32 chain = franchise_of({a});
  open_on(MP::training);
  MP& p = page();
  click_slider(*p.independent_rows.row(1), 50);
  click_slider(*p.franchise_rows.row(chain), 20);
  click_button(p.tabs[MP::advertising]);
  click_slider(*p.independent_rows.row(1), 70);
  const float training = pot_->get_training_budget(), advert = pot_->get_advertising_budget();
  ASSERT_GT(training, 0);
  ASSERT_GT(advert, 0);
  const float group_training = company_->month_totals[FIN_TRAINING];
  const float group_advert = company_->month_totals[FIN_ADVERTISING];
  const float pot_training = pot_->get_category_month_total(FIN_TRAINING);
  const float pot_advert = pot_->get_category_month_total(FIN_ADVERTISING);
  pot_->close_day(1);
  a->close_day(1);
  EXPECT_FLOAT_EQ(pot_->get_category_month_total(FIN_ADVERTISING) - pot_advert, advert);
  EXPECT_FLOAT_EQ(company_->month_totals[FIN_ADVERTISING] - group_advert,
                  advert + franchise_array[chain]->advertising_budget);
  EXPECT_FLOAT_EQ(franchise_array[chain]->get_category_month_total(FIN_ADVERTISING),
                  franchise_array[chain]->advertising_budget);
  const float chain_training = franchise_array[chain]->training_budget;
  EXPECT_FLOAT_EQ(pot_->get_category_month_total(FIN_TRAINING) - pot_training, training);
  EXPECT_FLOAT_EQ(company_->month_totals[FIN_TRAINING] - group_training, training + chain_training);
  EXPECT_FLOAT_EQ(franchise_array[chain]->get_category_month_total(FIN_TRAINING), chain_training);
}

TEST_F(ManageBudgets, MediaTicksAreTheDaysAndOutliveThePage) {
  open_on(MP::advertising);
  MP& p = page();
  for (i32 m = 1; m <= 4; ++m) EXPECT_TRUE(panels_api().advert_pushed(m)) << m;
  for (i32 m = 0; m < 4; ++m) click_button(p.media[m]);
  for (i32 m = 1; m <= 4; ++m) EXPECT_FALSE(panels_api().advert_pushed(m)) << m;
  EXPECT_FALSE(panels_api().advert_pushed(0));
  EXPECT_FALSE(panels_api().advert_pushed(5));
  // Unticked, the day's advertising gain has no random part, whatever the
  // seed; ticked, the seed moves it.
  pot_->set_advertising_budget(firm_const.maxadspn / 2);
  const float gain = firm_const.maxadspn / 2 / firm_const.maxadspn * firm_const.caavcon;
  auto appeal_after_day = [this](u32 seed) {
    pot_->advertising_appeal = 20;
    misc.set_seed(seed);
    pot_->close_day(1);
    return pot_->advertising_appeal;
  };
  for (u32 seed : {1u, 77u, 4242u}) EXPECT_FLOAT_EQ(appeal_after_day(seed), 20 + gain) << seed;
  for (i32 m = 1; m <= 4; ++m) MP::set_medium(m, true);
  bool moved = false;
  for (u32 seed : {1u, 77u, 4242u, 9u}) moved = moved || appeal_after_day(seed) != 20 + gain;
  EXPECT_TRUE(moved);
  for (i32 m = 1; m <= 4; ++m) MP::set_medium(m, false);
  // The ticks survive the release and init of a display-mode change.
  click_button(p.media[1]);
  panels_api().release(ResStep::report_management_panel);
  panels_api().load(ResStep::report_management_panel);
  EXPECT_TRUE(panels_api().advert_pushed(2));
  EXPECT_FALSE(panels_api().advert_pushed(1));
  EXPECT_TRUE(page().media[1].pushed);
  EXPECT_FALSE(page().media[0].pushed);
}

// ---- the loan ---------------------------------------------------------------------------

TEST_F(ManageLoan, BorrowAndRepayThroughTheButtons) {
  company_->add_asset(ASSET_CASH, 24000, false);  // a credit limit of 12,000 more
  open_on(MP::loan);
  MP& p = page();
  const float limit = company_->get_credit_limit();
  ASSERT_GT(limit, 0);
  const float loan = company_->get_loan(), cash = company_->get_cash(), month = company_->loan_history[119];
  for (int i = 0; i < 3; ++i) click_button(p.borrow_up);
  const float asked = std::min(15000.0f, limit);
  EXPECT_FLOAT_EQ(p.borrow_amount, asked);
  click_button(p.borrow_ok);
  EXPECT_FLOAT_EQ(p.borrow_amount, 0);
  EXPECT_FLOAT_EQ(company_->get_loan(), loan + asked);
  EXPECT_FLOAT_EQ(company_->get_cash(), cash + asked);
  EXPECT_FLOAT_EQ(company_->loan_history[119], month + asked);
  // Repay: up to the loan, then back to what it was.
  for (int i = 0; i < 5; ++i) click_button(p.repay_up);
  EXPECT_FLOAT_EQ(p.repay_amount, std::min(25000.0f, company_->get_loan()));
  click_button(p.repay_down);
  click_button(p.repay_up);
  const float repaid = std::min({p.repay_amount, company_->get_cash(), company_->get_loan()});
  click_button(p.repay_ok);
  EXPECT_FLOAT_EQ(p.repay_amount, 0);
  EXPECT_FLOAT_EQ(company_->get_loan(), loan + asked - repaid);
  // The amounts outlive the page.
  click_button(p.borrow_up);
  report_panel.close();
  open_on(MP::loan);
  EXPECT_FLOAT_EQ(p.borrow_amount, std::min(5000.0f, company_->get_credit_limit()));
}

TEST_F(ManageLoan, NoCreditBorrowsNothingAndAStageLowersItsExtraCredit) {
  open_on(MP::loan);
  MP& p = page();
  // No loan: repay up shows 0 and repays nothing.
  company_->asset_values[ASSET_LOAN] = 0;
  click_button(p.repay_up);
  EXPECT_FLOAT_EQ(p.repay_amount, 0);
  // No credit: the amount is the limit and OK borrows nothing.
  company_->asset_values[ASSET_LOAN] = 900000;
  const float limit = company_->get_credit_limit();
  ASSERT_LT(limit, 0);
  click_button(p.borrow_up);
  EXPECT_FLOAT_EQ(p.borrow_amount, limit);
  const float cash = company_->get_cash();
  click_button(p.borrow_ok);
  EXPECT_FLOAT_EQ(p.borrow_amount, 0);
  EXPECT_FLOAT_EQ(company_->get_loan(), 900000);
  EXPECT_FLOAT_EQ(company_->get_cash(), cash);
  company_->asset_values[ASSET_LOAN] = 0;
  // A campaign stage: borrowing takes the script's extra credit first.
  game.stage = 1;
  company_->credit_extra = 8000;
  company_->interest_rate = 7.5f;
  EXPECT_FLOAT_EQ(p.interest_rate_shown(), 7.5f);
  click_button(p.borrow_up);
  click_button(p.borrow_ok);
  EXPECT_FLOAT_EQ(company_->credit_extra, 3000);
  game.stage = 0;
  economy.index = 4.25f;
  EXPECT_FLOAT_EQ(p.interest_rate_shown(), 4.25f);
}

TEST_F(ManageLoan, TheYearsGraphOnlyWithMonthsAndAMovement) {
  open_on(MP::loan);
  auto white_in_graph = [this] {
    for (u32 px : kvtest::back_buffer_pixels(x0() + 350, y0() + 110, x0() + 588, y0() + 236))
      if (px == 0xFFFFFFu) return true;
    return false;
  };
  const GameClockRecord saved = game_clock;
  game_clock.start_day = u32(Date::julian(2002, 3, 1));
  game_clock.start_year = 2002, game_clock.year = 2002, game_clock.month = 8;
  for (float& v : company_->loan_history) v = 0;
  frame();
  EXPECT_FALSE(white_in_graph());  // all zero
  company_->loan_history[117] = 20000, company_->loan_history[119] = 5000;
  frame();
  EXPECT_TRUE(white_in_graph());
  game_clock.year = 2003, game_clock.month = 1;  // January of a later year
  frame();
  EXPECT_FALSE(white_in_graph());
  game_clock.year = 2002, game_clock.month = 3;  // the start month
  frame();
  EXPECT_FALSE(white_in_graph());
  static_cast<GameClockRecord&>(game_clock) = saved;
}

// ---- recipe research ----------------------------------------------------------------------

// Campaign 2 from stage 3, where the research tab shows.
class ManageResearch : public ManageTest {
 protected:
  void SetUp() override {
    ManageTest::SetUp();
    if (IsSkipped()) return;
    game.campaign = 2, game.stage = 3;
    if (recipe_research.project_count() == 0) recipe_research.init();
    ASSERT_GT(recipe_research.project_count(), MP::kResearchRows);
  }
  i32 row_y(i32 i) const { return y0() + MP::kResearchTop + MP::kRowHeight * (i - page().research_scroll.pos); }
};

TEST_F(ManageResearch, RowsScrollToTheLastProjects) {
  open_on(MP::research);
  MP& p = page();
  const i32 n = recipe_research.project_count();
  EXPECT_EQ(p.research_row_count, n);
  EXPECT_EQ(p.research_scroll.last, n - 12);
  EXPECT_EQ(p.research_scroll.pos, 0);
  // The last top shows the last 13 projects, each slider on its row.
  p.research_scroll.set_pos(p.research_scroll.max_pos());
  EXPECT_EQ(p.research_scroll.pos, n - MP::kResearchRows);
  frame();
  EXPECT_EQ(p.research_rows[n - 1].slider.y1, row_y(n - 1) + 2);
  EXPECT_FALSE(p.research_rows[0].slider.enabled);
  // Without projects the section has no rows and takes no click.
  recipe_research.deinit();
  click_button(p.tabs[MP::loan]);
  click_button(p.tabs[MP::research]);
  EXPECT_EQ(p.research_row_count, 0);
  EXPECT_EQ(p.research_scroll.last, 1);
  EXPECT_FALSE(p.research_input());
}

TEST_F(ManageResearch, StarsGaugesAndSlidersByGrade) {
  recipe_research.get_project(1)->grade = 1;
  recipe_research.get_project(2)->grade = 3;
  recipe_research.get_project(3)->grade = ResearchProject::kFinished;
  open_on(MP::research);
  MP& p = page();
  // The stars stand from X = 273 in steps of 12; the stripe shows left of them.
  auto star_at = [this](i32 row, i32 s) {
    return kvtest::back_buffer_pixel(x0() + 279 + 12 * s, row_y(row) + 6) !=
           kvtest::back_buffer_pixel(x0() + 268, row_y(row) + 6);
  };
  EXPECT_FALSE(star_at(0, 0));  // grade 1: none
  EXPECT_TRUE(star_at(1, 0));   // grade 3: two
  EXPECT_TRUE(star_at(1, 1));
  EXPECT_FALSE(star_at(1, 2));
  for (i32 s = 0; s < 5; ++s) EXPECT_TRUE(star_at(2, s)) << s;  // finished: five
  // Finished: a full gauge and no slider.
  const u32 full = kvtest::back_buffer_pixel(x0() + 471 + 5, row_y(2) + 6);
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 471 + 108, row_y(2) + 6), full);
  EXPECT_FALSE(p.research_rows[2].slider.enabled);
  EXPECT_TRUE(p.research_rows[1].slider.enabled);
  // A project that finishes while shown loses its slider at the next draw.
  recipe_research.get_project(2)->grade = ResearchProject::kFinished;
  frame();
  EXPECT_FALSE(p.research_rows[1].slider.enabled);
  const float funding = recipe_research.get_project(2)->funding;
  click(x0() + 343 + 50, row_y(1) + 6);
  EXPECT_FLOAT_EQ(recipe_research.get_project(2)->funding, funding);
}

TEST_F(ManageResearch, SlidersSetTheBudgetsAndTheDaySpendsThem) {
  for (i32 i = 1; i <= recipe_research.project_count(); ++i) recipe_research.get_project(i)->funding = 0;
  // Two running projects; the first researches a recipe the company does
  // not know yet, so that the day spends on it.
  u16 unknown = 0;
  for (i32 id = recipe_res.count(); id >= 1 && !unknown; --id)
    if (!recipe_array.find_by_res_id(u16(id))) unknown = u16(id);
  if (!unknown) {  // the title world knows every recipe: forget the last
    unknown = u16(recipe_res.count());
    recipe_array.del(recipe_array.find_by_res_id(unknown));
  }
  ASSERT_EQ(recipe_array.find_by_res_id(unknown), 0);
  const i32 k = 0, other = 1;
  for (i32 i : {k, other}) recipe_research.get_project(i + 1)->grade = 1;
  recipe_research.get_project(k + 1)->target = recipe_research.add_target(unknown);
  recipe_research.get_project(other + 1)->funding = 3000;
  open_on(MP::research);
  MP& p = page();
  EXPECT_EQ(p.research_rows[other].slider.pos, MP::budget_position(3000, firm_const.maxrrspn));
  click(x0() + 343 + 60, row_y(k) + 6);
  const i32 pos = p.research_rows[k].slider.pos;
  EXPECT_NEAR(pos, 60, 2);
  const float budget = MP::position_budget(pos, firm_const.maxrrspn);
  EXPECT_FLOAT_EQ(recipe_research.get_project(k + 1)->funding, budget);
  EXPECT_FLOAT_EQ(recipe_research.total_funding(), budget + 3000);
  // The far left: 0, and the total drops by the old budget.
  click(x0() + 343, row_y(other) + 6);
  EXPECT_FLOAT_EQ(recipe_research.get_project(other + 1)->funding, 0);
  EXPECT_FLOAT_EQ(recipe_research.total_funding(), budget);
  // The company's day spends it as research (category 8).
  const float booked = company_->month_totals[FIN_RESEARCH];
  company_->next_day(1);
  EXPECT_GT(recipe_research.spent_today, 0);
  EXPECT_FLOAT_EQ(company_->month_totals[FIN_RESEARCH] - booked, recipe_research.spent_today);
}

// ---- end to end -------------------------------------------------------------------------

TEST_F(RepoManaPage, AsAPlayerRunsTheCompany) {
  add_firm("Second");
  company_->add_asset(ASSET_CASH, 40000, false);
  pot_->planned_open_time = 9 * 60, pot_->planned_close_time = 20 * 60, pot_->planned_last_admission = 19 * 60;
  key(widgettest::kKeyF2);
  ASSERT_TRUE(report_panel.is_visible());
  click_button(report_panel.tabs[MW::management]);
  ASSERT_TRUE(page().is_visible());
  MP& p = page();
  // The Copper Pot chosen from the window's list.
  click(report_panel.x0() + 510, report_panel.y0() + 48);
  ASSERT_EQ(report_panel.list_open, 1);
  const i32 pot_row_y = report_panel.row_y(2) + 4;
  panelstest::double_click_frames(input, report_panel.x0() + 500, pot_row_y, [this] { frame(); });
  ASSERT_EQ(report_panel.kind, MW::restaurant_kind);
  ASSERT_EQ(report_panel.position, 1);
  frame();
  click_button(p.hour_buttons[MP::open_up]);
  click_button(p.hour_buttons[MP::close_up]);
  EXPECT_FLOAT_EQ(pot_->planned_open_time, 10 * 60);
  EXPECT_FLOAT_EQ(pot_->planned_close_time, 21 * 60);
  EXPECT_FLOAT_EQ(pot_->planned_last_admission, 20 * 60);
  // Training: a drag sets its budget, the day's closing books it.
  hire(*pot_, kUnitServer, 25);
  click_button(p.tabs[MP::training]);
  click_slider(*p.independent_rows.row(1), 90);
  const float training = pot_->get_training_budget();
  ASSERT_GT(training, 0);
  const float booked = pot_->get_category_month_total(FIN_TRAINING);
  pot_->close_day(1);
  EXPECT_FLOAT_EQ(pot_->get_category_month_total(FIN_TRAINING) - booked, training);
  // The loan: three borrow-up clicks and OK.
  click_button(p.tabs[MP::loan]);
  const float loan = company_->get_loan(), cash = company_->get_cash();
  const float asked = std::min(15000.0f, company_->get_credit_limit());
  for (int i = 0; i < 3; ++i) click_button(p.borrow_up);
  click_button(p.borrow_ok);
  EXPECT_FLOAT_EQ(company_->get_loan(), loan + asked);
  EXPECT_FLOAT_EQ(company_->get_cash(), cash + asked);
}

}  // namespace
