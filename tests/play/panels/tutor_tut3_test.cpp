// Tutorial 3 over The Copper Pot: what each step lets through, the staff
// census, the desk, the double toggle of the running state, a restaurant
// off view, and the whole lesson played through the staff panel, the
// bottom bar and the report window as a player clicks them.
#include <string>
#include <utility>

#include "core/view_focus.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/tutor_steps_fixture.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace {

using tutortest::arrows_at;

class Tutorial3Test : public tutorsteps::TutorStepsTest {
 protected:
  Tutorial3Test() : TutorStepsTest(3) {}
  void SetUp() override {
    TutorStepsTest::SetUp();
    if (IsSkipped()) return;
    staff_count_ = staff_res.count();
    for (i32 i = 1; i <= staff_count_; ++i) saved_staff_.push_back(*staff_res[i]);
    chef_panel.view = ChefIn::VIEW_MAIN;
    chef_panel.tab = ChefIn::TAB_CHEF;
  }
  // The desk of step 4, placed when an earlier test took the pot's away.
  void ensure_desk() {
    if (pot->count_items_of_type(15, 117) >= 1) return;
    Floor& f = *pot->get_floor(1);
    const i16 id = item_res.search_item("DESK1");
    ASSERT_GT(id, 0);
    for (i16 y = 1; y < f.height() - 1; ++y)
      for (i16 x = 1; x < f.width() - 1; ++x)
        if (f.can_place_item(id, 0, x, y)) {
          f.create_item(id, 0, x, y, false, true);
          return;
        }
  }
  void TearDown() override {
    if (!IsSkipped() && pot) {
      if (chef_panel.is_open()) chef_panel.close_and_stamp();
      chef_panel.view = ChefIn::VIEW_MAIN;
      remove_made_things();
      staff_res.set_count(staff_count_);
      for (i32 i = 1; i <= staff_count_; ++i) *staff_res[i] = saved_staff_[size_t(i - 1)];
    }
    TutorStepsTest::TearDown();
  }
  // A free candidate of the role in the pot's city.
  i32 candidate(i16 role) {
    const i32 id = staff_res.append_candidate(role, i16(pot->city_no), role == kUnitChef ? i16(pot->cuisine_class) : 0);
    EXPECT_GT(id, 0);
    StaffInfo& r = *staff_res[id];
    r.recipe_class = i16(pot->cuisine_class);
    r.city = i16(view_focus().city);
    r.active = 1, r.hired = 0, r.skill = 50;
    return id;
  }
  // A person of the role placed where the restaurant starts its staff.
  u16 place(i16 role) {
    const i32 record = candidate(role);
    i32 x = 0, y = 0, room = 0;
    u16 storey = 0;
    if (!pot->find_staff_start_spot(role, x, y, storey, room)) return 0;
    const StaffInfo& s = *staff_res[record];
    UnitLook l;
    l.model_class = u16(model_res.search_class(s.gender == 'M' ? "STAFF_M" : "STAFF_F"));
    if (role == kUnitChef) l.model_class = u16(model_res.search_class(s.gender == 'M' ? "CHEF_M" : "CHEF_F"));
    l.model_set = u16(s.head), l.model = u16(s.body);
    u8 image[UnitLook::kSize];
    l.to_image(image);
    return floor_array[storey]->create_unit(role, x, y, image, u16(record), 0, 0);
  }
  static void drop(u16 unit) {
    Floor* fl = floor_array[unit_array[unit]->f.floor];
    if (fl && fl->find_unit(unit)) fl->del_unit(fl->find_unit(unit));
  }
  // Hired as a player hires: the candidate's row of the hiring list, then
  // Yes, then the message's OK.
  void hire_through_panel(i16 role) {
    ChefIn& p = chef_panel;
    const HireList& list = p.hire_lists[role - 2];
    ASSERT_GE(list.count, 1) << role;
    click_at(300, ChefIn::kHireTop + ChefIn::kHireRowH * (list.first_row + 1) + 8);
    ASSERT_EQ(p.tab, ChefIn::TAB_STAFF) << role;
    click_at(125, 284);
    if (p.popup_1.is_open()) click(p.popup_1.ok_button);
  }
  static const Button2D& report_tab(i16 page) { return report_panel.tabs[page]; }

  i32 staff_count_ = 0;
  std::vector<StaffInfo> saved_staff_;
};

TEST_F(Tutorial3Test, EachStepLetsThroughOnlyTheButtonItNames) {
  struct Case {
    i32 step;
    const char* over;  // a bottom-bar button, null for the open street
    bool blocked;
  } cases[] = {
      {0, nullptr, true},   {0, "BChef", false}, {0, "BSp2", true},    {5, nullptr, true},  {10, "BOpen", true},
      {11, "BOpen", false}, {12, "BSp2", false}, {13, "BPlay", false}, {22, nullptr, true}, {23, nullptr, false},
  };
  for (const Case& c : cases) {
    go_to_step(c.step);
    if (c.over) {
      const Button2D* b = TutorIn::bottom_button(c.over);
      ASSERT_NE(b, nullptr);
      input.move((b->x1 + b->x2) / 2, (b->y1 + b->y2) / 2);
    } else {
      input.move(500, 400);
    }
    EXPECT_EQ(tutorial_panel.tut3_input(), c.blocked) << c.step << " " << (c.over ? c.over : "street");
  }
}

// The steps call the buttons they point at by their captions: the bottom
// bar's CHF, OPN and REP, the catalogue's MOVE and SELL, the staff panel's
// LIST (its switch button).
TEST_F(Tutorial3Test, TheStepsNameTheButtonsByTheirCaptions) {
  for (const auto& [step, caption] : {std::pair{0, "CHF"}, std::pair{5, "MOVE"}, std::pair{6, "SELL"},
                                      std::pair{8, "LIST"}, std::pair{11, "OPN"}, std::pair{15, "REP"}}) {
    go_to_step(step);
    ASSERT_EQ(tutorial.cur_step(), step);
    const std::string text = tutorial.cur_step_rec() ? tutorial.cur_step_rec()->text : "";
    EXPECT_NE(text.find(caption), std::string::npos) << text;
  }
}

TEST_F(Tutorial3Test, TheReportWindowsOtherPagesAndTheStaffPanelsTransfersAreHeld) {
  go_to_step(15);
  click_bar("BReport");
  ASSERT_TRUE(report_panel.is_visible());
  for (i16 page : {RepoIn::management, RepoIn::lists, RepoIn::reports, RepoIn::goals}) {
    hover(report_tab(page));
    EXPECT_EQ(tutorial_panel.tut3_input(), page == RepoIn::management || page == RepoIn::lists) << page;
  }
  report_panel.close();
  click_bar("BChef");
  ASSERT_TRUE(chef_panel.is_open());
  frame();
  for (const Button2D* b : {&chef_panel.btn_next_rest, &chef_panel.btn_back_rest}) {
    input.move((b->x1 + b->x2) / 2, (b->y1 + b->y2) / 2);
    EXPECT_TRUE(tutorial_panel.tut3_input()) << b->tooltip_code;
  }
  hover(chef_panel.btn_switch);
  EXPECT_FALSE(tutorial_panel.tut3_input());
}

TEST_F(Tutorial3Test, TheCensusWantsAllFourKindsAndNeverForgetsOne) {
  go_to_step(3);
  tutorial_panel.work.kept.staff_kinds = 0;
  ASSERT_NE(place(kUnitChef), 0);
  frame();
  frame();
  EXPECT_EQ(tutorial_panel.work.kept.staff_kinds, 0);  // chefs do not count
  EXPECT_FALSE(next_shown());
  u16 porter = 0;
  for (i16 role : {kUnitCaptain, kUnitServer, kUnitReceptionist, kUnitPorter}) {
    const u16 u = place(role);
    ASSERT_NE(u, 0) << role;
    if (role == kUnitPorter) porter = u;
  }
  frame();
  EXPECT_EQ(tutorial_panel.work.kept.staff_kinds, 15);
  tutorial_panel.arrow_frame = 1;
  frame();
  EXPECT_TRUE(next_shown());
  EXPECT_TRUE(arrows_at(tutorial_panel.button_next));
  EXPECT_EQ(panelstest::listed(tutortest::text_under_arrows()), "");
  // Fired after the count: NEXT stays.
  drop(porter);
  frame();
  EXPECT_TRUE(next_shown());
  city_view.item_dir = 2;
  ensure_desk();
  click(tutorial_panel.button_next);
  EXPECT_FALSE(chef_panel.is_open());
  EXPECT_EQ(city_view.item_dir, 0);
  // The pot stands with its desk: step 4 ended at once, the next frame.
  ASSERT_GE(pot->count_items_of_type(15, 117), 1);
  EXPECT_EQ(tutorial.cur_step(), 5);
}

TEST_F(Tutorial3Test, StepThirteenWantsAChangeAndAChangeBackThenPausesAResumedGame) {
  sys.resume_game();
  go_to_step(12);
  frame();
  ASSERT_TRUE(next_shown());  // the game runs
  click(tutorial_panel.button_next);
  ASSERT_EQ(tutorial.cur_step(), 13);
  EXPECT_EQ(tutorial_panel.work.kept.run_state_seen, 1);
  // Other buttons of the bar are held back.
  click_bar("BSp3");
  EXPECT_EQ(sys.running, 1);
  EXPECT_EQ(tutorial.cur_step(), 13);
  click_bar("BStop");
  ASSERT_EQ(sys.running, 0);
  EXPECT_EQ(tutorial.cur_step(), 13);
  click_bar("BPlay");
  EXPECT_EQ(tutorial.cur_step(), 14);
  EXPECT_EQ(sys.running, 0);
}

TEST_F(Tutorial3Test, OffViewNothingPointsOrAdvancesAndStepEightTakesTheSwitchPage) {
  go_to_step(3);
  tutorial_panel.work.kept.staff_kinds = 15;
  // Left for the street: no restaurant and no storey on view.
  city_view.building = 0, city_view.storey = 0;
  ASSERT_EQ(city_view.get_viewed_firm(), nullptr);
  tutorial_panel.arrow_frame = 1;
  frame();
  EXPECT_FALSE(arrows_at(tutorial_panel.button_next));
  key(widgettest::kKeyEnter);
  EXPECT_EQ(tutorial.cur_step(), 3);
  city_view.enter_firm_floor(pot->record_no, 1);
  // Step 8: the switch page ends it as NEXT does.
  go_to_step(7);
  click_bar("BChef");
  ASSERT_TRUE(chef_panel.is_open());
  ASSERT_EQ(tutorial.cur_step(), 8);
  if (chef_panel.tab == ChefIn::TAB_LIST) click(chef_panel.btn_staff_tab);
  ASSERT_NE(chef_panel.tab, ChefIn::TAB_LIST);
  tutorial_panel.arrow_frame = 1;
  frame();
  EXPECT_FALSE(next_shown());
  EXPECT_TRUE(arrows_at(chef_panel.btn_switch));
  EXPECT_EQ(tutorial.cur_step(), 8);
  click(chef_panel.btn_switch);
  EXPECT_EQ(chef_panel.tab, ChefIn::TAB_LIST);
  EXPECT_EQ(tutorial.cur_step(), 9);
  frame();
  EXPECT_EQ(tutorial.cur_step(), 9);  // no porter selected
}

TEST_F(Tutorial3Test, AShortStepFileEndsOnItsLastStepWithCompleteAlone) {
  std::string text;
  for (i32 i = 0; i < 13; ++i) text += "[MESSAGE]Step.\n[POSITION]20,60\n[DIMENSION]220,0\n[HINT]0,0,0,0\n\n";
  tutorial.read_steps(text.data(), text.size());
  ASSERT_EQ(tutorial.step_count(), 13);
  sys.resume_game();
  go_to_step(12);  // the speeds' step, whose guide shows NEXT while the game runs
  ASSERT_TRUE(tutorial.is_finished());
  frame();
  EXPECT_TRUE(tutorial_panel.button_complete.visible);
  EXPECT_FALSE(next_shown());
  click(tutorial_panel.button_complete);
  EXPECT_FALSE(tutorial.is_running());
}

TEST_F(Tutorial3Test, PlayedToCompleteThroughThePanels) {
  for (i32 i = 1; i <= staff_res.count(); ++i) staff_res[i]->recipe_class = 99;  // only the made ones offered
  for (i16 role : {kUnitCaptain, kUnitServer, kUnitReceptionist, kUnitPorter}) candidate(role);
  ensure_desk();
  report_goal_panel.view = RepoGoal::score_view;
  sys.resume_game();
  frame();
  click_bar("BChef");
  ASSERT_EQ(tutorial.cur_step(), 1);
  click(chef_panel.btn_hire);
  ASSERT_EQ(tutorial.cur_step(), 2);
  chef_panel.build_hire_list();
  click(chef_panel.btn_staff_tab);
  ASSERT_EQ(tutorial.cur_step(), 3);
  for (i16 role : {kUnitCaptain, kUnitServer, kUnitReceptionist, kUnitPorter}) {
    chef_panel.build_hire_list();
    if (chef_panel.view != ChefIn::VIEW_HIRE) click(chef_panel.btn_hire);
    hire_through_panel(role);
  }
  frame();
  ASSERT_EQ(tutorial_panel.work.kept.staff_kinds, 15);
  click_next();
  // The pot's desk ends step 4 at once.
  frame();
  ASSERT_EQ(tutorial.cur_step(), 5);
  click_next();
  click_next();
  ASSERT_EQ(tutorial.cur_step(), 7);
  click_bar("BChef");
  ASSERT_EQ(tutorial.cur_step(), 8);
  click(chef_panel.btn_switch);
  ASSERT_EQ(tutorial.cur_step(), 9);
  // The porter's row of the overview.
  const StaffList& porters = chef_panel.staff_lists[kUnitPorter - 1];
  ASSERT_GE(porters.count, 1);
  click(porters.rows[0].button);
  ASSERT_EQ(tutorial.cur_step(), 10);
  click_next();
  click_bar("BOpen");
  ASSERT_EQ(pot->in_business, 1);
  ASSERT_EQ(tutorial.cur_step(), 12);
  click_next();
  click_bar("BStop");
  click_bar("BPlay");
  ASSERT_EQ(tutorial.cur_step(), 14);
  click_next();
  click_bar("BReport");
  ASSERT_TRUE(report_panel.is_visible());
  // The window opens on the page it showed last; on the reports page
  // step 16 is over at once.
  if (report_panel.page != RepoIn::reports) {
    ASSERT_EQ(tutorial.cur_step(), 16);
    click(report_tab(RepoIn::reports));
  }
  ASSERT_EQ(tutorial.cur_step(), 17);
  for (i32 s = 17; s <= 19; ++s) click_next();
  ASSERT_EQ(tutorial.cur_step(), 20);
  click(report_tab(RepoIn::goals));
  ASSERT_EQ(tutorial.cur_step(), 21);
  click(report_goal_panel.goal_button);
  ASSERT_EQ(tutorial.cur_step(), 22);
  click_next();
  ASSERT_TRUE(tutorial.is_finished());
  frame();
  click(tutorial_panel.button_complete);
  EXPECT_FALSE(tutorial.is_running());
  EXPECT_FALSE(tutorial_panel.is_visible());
}

}  // namespace
