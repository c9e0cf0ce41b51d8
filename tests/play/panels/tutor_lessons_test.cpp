// Tutorials 7 to 12 over the real panels inside The Copper Pot: tutorial 7
// played from its first step to COMPLETE with the player's clicks and keys,
// its hours and rows checked apart, tutorial 8's room and furniture tests,
// the management page, the furniture supplier rows and the two staff-panel
// lessons, their arrows read back from the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "game/game.h"
#include "game/tables/firm_res.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/item_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/staff_fixture.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/pdetai_in.h"
#include "play/panels/people/perf_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_list.h"
#include "play/panels/reports/repo_mana.h"
#include "play/panels/reports/repo_repo.h"
#include "play/script/campaign_vars.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/firm/room.h"
#include "world/staff/perform_group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

using tutortest::arrows_at;
using widgettest::kKeyEnter;

const Button2D& lesson_bottom(BotBarIn::Button b) { return bot_menu_bar.buttons[b]; }

class TutorLessonTest : public tutortest::TutorTest<> {
 protected:
  // The tutorial started as its script starts it, inside the pot's second
  // storey.
  TutorLessonTest() : TutorTest({.storey = 2}) {}
  void SetUp() override {
    TutorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kept_ = true;
    company_ = group_array[1];
    ASSERT_TRUE(pot && company_);
  }
  void TearDown() override {
    if (kept_) {
      for (Panel2D* p : std::initializer_list<Panel2D*>{&perf_detail_panel, &performance_panel})
        if (p->is_visible()) p->hide();
      if (report_panel.is_visible()) report_panel.close();
      if (recipe_menu_interface.is_open()) recipe_menu_interface.close();
      if (chef_panel.is_open()) chef_panel.close();
      chef_panel.view = ChefIn::VIEW_MAIN;
      chef_panel.popup_3.clear_open_flag();
      if (interior_panel.is_visible()) interior_panel.hide();
      stop_tutorial();
      // Latest first: a piece changed twice gets back its first value.
      for (auto it = saved_item_types_.rbegin(); it != saved_item_types_.rend(); ++it)
        if (!item_array.is_deleted(it->first)) item_array[it->first]->item_type = it->second;
      for (auto it = saved_room_kinds_.rbegin(); it != saved_room_kinds_.rend(); ++it)
        if (!room_array.is_deleted(it->first)) room_array[it->first]->kind = it->second;
    }
    if (read_texts_ && !IsSkipped()) EXPECT_EQ(text_faults_, "") << "the texts of the lesson's frames";
    TutorTest::TearDown();
  }

  // One frame as the city view runs it: the panels drawn in their passes
  // with the help panel last, the input, then every panel's update; with
  // read_texts_ its texts are read, the help panel over the bars as the
  // player sees it.
  void frame() {
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      using P = CityScreenPanel;
      for (int layer : {1, 2, 4})
        for (P panel : {P::bot_menu_bar, P::top_menu_bar, P::interior_panel, P::recipe_menu_interface, P::chef_panel,
                        P::report_panel, P::report_management_panel, P::report_list_panel, P::report_report_panel,
                        P::perf_detail_panel, P::performance_panel})
          p.draw_city_panel(panel, PanelStage::draw, layer);
      for (int layer : {1, 2, 4})
        for (P panel : {P::report_panel, P::report_list_panel}) p.draw_city_panel(panel, PanelStage::overlay, layer);
      for (int layer : {1, 2, 4}) p.draw_city_panel(P::tutorial_panel, PanelStage::draw, layer);
    });
    if (read_texts_)
      if (const std::vector<std::string> f = panelstest::text_faults(); !f.empty())
        text_faults_ += "step " + std::to_string(tutorial.cur_step()) + ":\n" + panelstest::listed(f);
    // The input, then the updates, as the main loop takes them.
    city_view.detect();
    namespace s = panel_step;
    for (int step :
         {s::interior_panel, s::recipe_menu_interface, s::chef_panel, s::report_panel, s::report_management_panel,
          s::report_list_panel, s::report_report_panel, s::perf_detail_panel, s::performance_panel, s::tutorial_panel})
      panel_seam().update(step);
  }
  void click(const Button2D& b) {
    panelstest::click_frames(input, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, [this] { frame(); });
  }
  void key(u32 k) {
    panelstest::key_frames(input, k, [this] { frame(); });
  }
  // An item's type (a room's kind) changed for the test and put back after.
  void set_item_type(i32 recno, i16 type) {
    saved_item_types_.emplace_back(recno, item_array[recno]->item_type);
    item_array[recno]->item_type = type;
  }
  void set_room_kind(u16 recno, i16 kind) {
    saved_room_kinds_.emplace_back(recno, room_array[recno]->kind);
    room_array[recno]->kind = kind;
  }
  // Every item of the restaurant, storey by storey, those in rooms first.
  std::vector<i32> firm_items() const {
    std::vector<i32> out;
    for (bool in_room : {true, false})
      for (i32 s = 1; s <= pot->get_floor_count(); ++s)
        if (const Floor* f = pot->get_floor(s))
          for (i32 i = 1; i <= f->item_count(); ++i)
            if (const Item* item = f->get_item2(i); item && (item->room_recno != 0) == in_room)
              out.push_back(item->item_recno);
    return out;
  }

  Group* company_ = nullptr;
  bool kept_ = false;
  bool read_texts_ = true;
  std::string text_faults_;
  std::vector<std::pair<i32, i16>> saved_item_types_;
  std::vector<std::pair<u16, i16>> saved_room_kinds_;
};

// ---- tutorial 7 ----

class Tutorial7Test : public TutorLessonTest {
 protected:
  void SetUp() override {
    TutorLessonTest::SetUp();
    if (IsSkipped()) return;
    trio_ = perform_group_res.search("TRIO1"), juggle_ = perform_group_res.search("JUGGLE1");
    ASSERT_TRUE(trio_ && juggle_);
    for (i32 i = 1; i <= company_->get_perform_group_count(); ++i)
      saved_list_.push_back(company_->get_perform_group(i));
    company_->perform_group_list.clear(0);
    company_->add_perform_group(u16(trio_));
    company_->add_perform_group(u16(juggle_));
    for (i32 i = 1; i <= pot->perform_group_count(); ++i) kept_groups_.push_back(pot->get_perform_group(i));
    ASSERT_FALSE(company_->uses_perform_group(u16(trio_))) << "the demo has hired the group already";
    const Floor* storey = pot->get_floor(2);
    for (i32 i = 1; storey && i <= storey->item_count2(); ++i)
      if (Item* it = storey->get_item(i); it && it->as_stage() && !std::strcmp(item_res[it->item_id].name, "STAGE1"))
        stage_ = it->item_recno;
    ASSERT_GT(stage_, 0);
    kept_on_stage_ = stage()->get_perform_group();
    if (PerformGroup* g = perform_group_array[kept_on_stage_]) g->clear_stage();
    campaign_vars.add_value("Tut7Performer", 3, "TRIO1");
    campaign_vars.add_value("Tut7StartTime", 1, "1200");
    campaign_vars.add_value("Tut7EndTime", 1, "1380");
  }
  void TearDown() override {
    if (!IsSkipped() && stage_) {
      for (i32 i = pot->perform_group_count(); i >= 1; --i) {
        const u16 recno = pot->get_perform_group(i);
        if (std::find(kept_groups_.begin(), kept_groups_.end(), recno) != kept_groups_.end()) continue;
        if (PerformGroup* g = perform_group_array[recno]) g->clear_stage();
        pot->del_perform_group(i);
      }
      if (PerformGroup* g = perform_group_array[kept_on_stage_]) g->set_stage(stage_);
      company_->perform_group_list.clear(0);
      for (u16 id : saved_list_) company_->add_perform_group(id);
    }
    TutorLessonTest::TearDown();
  }
  ItemStage* stage() const { return item_array[stage_]->as_stage(); }
  // The list page's row of a group record.
  static const Button2D* group_row(i32 id) {
    for (const auto& r : report_list_panel.group_rows)
      if (i32(r->tag) == id) return r.get();
    return nullptr;
  }
  // What the city view does on a double click at the stage.
  void double_click_stage() {
    panels_api().city_panel_op(CityPanelOp::perf_detail_open, stage_, 0);
    frame();
  }

  i32 trio_ = 0, juggle_ = 0, stage_ = 0, kept_on_stage_ = 0;
  std::vector<u16> saved_list_, kept_groups_;
};

TEST_F(Tutorial7Test, RunsFromTheFirstStepToCompleteThroughThePanels) {
  set_item_type(stage_, 119);
  start_tutorial(7);
  ASSERT_EQ(tutorial.step_count(), 11);
  const std::string name = perform_group_res[trio_].name;
  TutorIn& t = tutorial_panel;

  // 0: the report window, then its lists tab.
  frame();
  EXPECT_FALSE(t.button_next.visible);
  EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::report)));
  click(lesson_bottom(BotBarIn::report));
  ASSERT_TRUE(report_panel.is_visible());
  if (!report_list_panel.is_visible()) {
    frame();
    EXPECT_TRUE(arrows_at(report_panel.tabs[RepoIn::lists]));
    click(report_panel.tabs[RepoIn::lists]);
  }
  frame();
  ASSERT_EQ(tutorial.cur_step(), 1);
  EXPECT_NE(std::string(tutorial.cur_step_rec()->text).find(name), std::string::npos);

  // 1: the performance-group list, then NEXT.
  if (report_list_panel.current != RepoList::perform_groups) {
    frame();
    EXPECT_TRUE(arrows_at(report_list_panel.tabs[RepoList::perform_groups]));
    click(report_list_panel.tabs[RepoList::perform_groups]);
  }
  frame();
  EXPECT_TRUE(t.button_next.visible);
  key(kKeyEnter);
  ASSERT_EQ(tutorial.cur_step(), 2);
  EXPECT_NE(std::string(tutorial.cur_step_rec()->text).find(name), std::string::npos);

  // 2: another row selected brings the arrows to the group's row; the
  // group's row selected shows NEXT without them.
  const Button2D *trio_row = group_row(trio_), *juggle_row = group_row(juggle_);
  ASSERT_TRUE(trio_row && juggle_row);
  click(*juggle_row);
  frame();
  EXPECT_TRUE(juggle_row->pushed);
  EXPECT_FALSE(t.button_next.visible);
  EXPECT_TRUE(arrows_at(*trio_row));
  click(*trio_row);
  frame();
  EXPECT_TRUE(trio_row->pushed);
  EXPECT_TRUE(t.button_next.visible);
  EXPECT_FALSE(arrows_at(*trio_row));
  key(kKeyEnter);
  ASSERT_EQ(tutorial.cur_step(), 3);

  // 3: the stage stands: NEXT.
  frame();
  EXPECT_TRUE(t.button_next.visible);
  key(kKeyEnter);
  ASSERT_EQ(tutorial.cur_step(), 4);

  // 4: the window closed, the stage double-clicked: its detail panel.
  click(report_panel.close_button);
  EXPECT_FALSE(report_panel.is_visible());
  EXPECT_EQ(tutorial.cur_step(), 4);
  double_click_stage();
  frame();
  ASSERT_EQ(tutorial.cur_step(), 5);

  // 5: the change button opens the booking panel.
  frame();
  EXPECT_TRUE(arrows_at(perf_detail_panel.change_button));
  click(perf_detail_panel.change_button);
  ASSERT_TRUE(performance_panel.is_visible());
  frame();
  ASSERT_EQ(tutorial.cur_step(), 6);
  EXPECT_NE(std::string(tutorial.cur_step_rec()->text).find(name), std::string::npos);

  // 6: the group's entry, then OK books it.
  const PerfListRow* entry = nullptr;
  for (const auto& r : performance_panel.rows)
    if (r->group_id == trio_) entry = r.get();
  ASSERT_NE(entry, nullptr);
  frame();
  EXPECT_TRUE(arrows_at(entry->button));
  click(entry->button);
  frame();
  EXPECT_TRUE(arrows_at(performance_panel.ok_button));
  click(performance_panel.ok_button);
  frame();
  ASSERT_EQ(tutorial.cur_step(), 7);
  EXPECT_TRUE(company_->uses_perform_group(u16(trio_)));

  // 7: the detail panel again.
  double_click_stage();
  frame();
  ASSERT_EQ(tutorial.cur_step(), 8);
  EXPECT_NE(std::string(tutorial.cur_step_rec()->text).find("20 hours 00 minutes and to last 3 hours"),
            std::string::npos)
      << tutorial.cur_step_rec()->text;

  // 8: the time buttons set the hours the scenario asks; then NEXT.
  const PerformGroup* g = perform_group_array[stage()->get_perform_group()];
  ASSERT_NE(g, nullptr);
  PDetaiIn& d = perf_detail_panel;
  for (int i = 0; i < 24 && g->start_minute != 1200; ++i)
    click(g->start_minute < 1200 ? d.start_up_button : d.start_down_button);
  for (int i = 0; i < 24 && g->end_minute != 1380; ++i)
    click(g->end_minute < 1380 ? d.length_up_button : d.length_down_button);
  ASSERT_EQ(g->start_minute, 1200.0f);
  ASSERT_EQ(g->end_minute, 1380.0f);
  frame();
  EXPECT_TRUE(t.button_next.visible);
  key(kKeyEnter);
  ASSERT_EQ(tutorial.cur_step(), 9);

  // 9: the reports page of the report window.
  click(d.tick_button);
  frame();
  EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::report)));
  click(lesson_bottom(BotBarIn::report));
  if (tutorial.cur_step() == 9) click(report_panel.tabs[RepoIn::reports]);
  frame();
  ASSERT_EQ(tutorial.cur_step(), 10);

  // The last step: COMPLETE ends the lesson and takes its variables.
  EXPECT_TRUE(t.button_complete.visible);
  EXPECT_FALSE(t.button_next.visible);
  key(kKeyEnter);
  EXPECT_FALSE(tutorial.is_running());
  EXPECT_FALSE(t.is_visible());
  EXPECT_EQ(campaign_vars.find("Tut7Performer"), 0);
}

// The lesson's stage is the demo's: a big stage (type 119) in the
// catalogue's page and category the lesson points at, which takes the
// group the valley's first stage names for the lesson.
TEST_F(Tutorial7Test, TheDemoCatalogueOffersABigStageForTheLessonsGroup) {
  const i16 stage = item_res.search_item("BIGSTAGE1");
  ASSERT_GT(stage, 0) << "no big stage in the demo";
  EXPECT_EQ(item_res[stage].type, 119);
  const i32 category = 13;
  EXPECT_TRUE(FurniRes::in_category(category, stage));
  bool on_page = false;
  for (const InterIn::Tab& t : InterIn::categories_of(6, 0, true)) on_page |= t.id == category;
  EXPECT_TRUE(on_page) << "the stage category not on the catalogue's page 6";
  const i32 quartet = perform_group_res.search("QUART1");
  ASSERT_GT(quartet, 0);
  EXPECT_TRUE(FurniRes::item_suits_perform_group(stage, perform_group_res[quartet].stage_type));
  // The small stage keeps its own groups.
  EXPECT_FALSE(FurniRes::item_suits_perform_group(stage, perform_group_res[trio_].stage_type));
}

TEST_F(Tutorial7Test, StepEightShowsNextOnlyAtBothHours) {
  set_item_type(stage_, 119);
  start_tutorial(7);
  go_to_step(7);
  const i32 g = pot->hire_perform_group(u16(trio_));
  perform_group_array[g]->set_stage(stage_);
  PerformGroup& booked = *perform_group_array[g];
  // Step 7 ends on the detail panel; the text of step 8 is filled then.
  double_click_stage();
  ASSERT_EQ(tutorial.cur_step(), 8);
  EXPECT_NE(std::string(tutorial.cur_step_rec()->text).find("20 hours 00 minutes"), std::string::npos);
  const PDetaiIn& d = perf_detail_panel;
  struct Case {
    float start, end;
    bool next;
  } cases[] = {{1200, 1380, true}, {1201, 1380, false}, {1199, 1380, false}, {1200, 1379, false}, {1200, 1381, false}};
  for (const Case& c : cases) {
    booked.start_minute = c.start, booked.end_minute = c.end;
    frame();
    EXPECT_EQ(tutorial_panel.button_next.visible != 0, c.next) << c.start << "-" << c.end;
    EXPECT_EQ(arrows_at(d.start_up_button.x1, d.start_up_button.y1, d.length_down_button.x2, d.length_down_button.y2),
              !c.next)
        << c.start << "-" << c.end;
  }
  // A time the scenario never set keeps NEXT hidden, whatever the booking.
  campaign_vars.del_value("Tut7EndTime");
  booked.start_minute = 1200, booked.end_minute = 0;
  frame();
  EXPECT_FALSE(tutorial_panel.button_next.visible);
}

TEST_F(Tutorial7Test, AFilledNameThatWrapsFurtherGrowsThePanel) {
  start_tutorial(7);
  go_to_step(1);
  char(&name)[33] = perform_group_res[trio_].name;
  const std::string was = name;
  std::memset(name, 'W', sizeof name - 1);
  name[sizeof name - 1] = 0;
  const i32 before = tutorial_panel.y2 - tutorial_panel.y1 + 1;
  TutorIn::fill_tut7_text();
  const TutorialStep& s = *tutorial.cur_step_rec();
  EXPECT_NE(std::string(s.text).find(name), std::string::npos);
  EXPECT_GT(s.height, before);
  EXPECT_EQ(tutorial_panel.y2 - tutorial_panel.y1 + 1, s.height);
  std::strcpy(name, was.c_str());
}

TEST_F(Tutorial7Test, OutsideARestaurantTutorialsSevenAndEightPointAtNothing) {
  for (i32 n : {7, 8}) {
    start_tutorial(n);
    go_to_step(n == 7 ? 0 : 1);
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    frame();
    // NEXT stays as the frame shows it.
    EXPECT_TRUE(tutorial_panel.button_next.visible) << n;
    EXPECT_FALSE(arrows_at(lesson_bottom(n == 7 ? BotBarIn::report : BotBarIn::recipe))) << n;
    tutorial_panel.hide();
    tutorial.stop();
  }
}

TEST_F(Tutorial7Test, StepsFourToEightLetThroughOnlyTheStagePanels) {
  start_tutorial(7);
  const TopBar& top = top_menu_bar;
  auto blocked_at = [](i32 x, i32 y) {
    mouse.x = x, mouse.y = y;
    return tutorial_panel.tut7_input();
  };
  go_to_step(3);
  EXPECT_TRUE(blocked_at(500, 400));
  go_to_step(4);
  EXPECT_TRUE(blocked_at(500, 400));  // the open floor, no double click
  panels_api().city_panel_op(CityPanelOp::perf_detail_open, stage_, 0);
  ASSERT_TRUE(perf_detail_panel.is_visible());
  EXPECT_FALSE(blocked_at(perf_detail_panel.x1 + 20, perf_detail_panel.y2 - 5));
  EXPECT_TRUE(blocked_at((top.strip[0] + top.strip[1]) / 2, top.strip[2] + 2));
  go_to_step(9);
  EXPECT_TRUE(blocked_at(perf_detail_panel.x1 + 20, perf_detail_panel.y2 - 5));
}

// ---- tutorial 8 ----

class Tutorial8Test : public TutorLessonTest {};

TEST_F(Tutorial8Test, TheRoomAndAllFiveFurnitureTypesShowNext) {
  start_tutorial(8);
  TutorIn& t = tutorial_panel;
  // 1: the recipe book's button, then its row of kinds and NEXT.
  go_to_step(1);
  frame();
  EXPECT_FALSE(t.button_next.visible);
  EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::recipe)));
  click(lesson_bottom(BotBarIn::recipe));
  ASSERT_TRUE(recipe_menu_interface.is_open());
  frame();
  EXPECT_TRUE(t.button_next.visible);
  recipe_menu_interface.close();

  // 2: no room of the fourth kind, then one.
  for (i32 s = 1; s <= pot->get_floor_count(); ++s)
    if (const Floor* f = pot->get_floor(s))
      for (i32 i = 1; i <= f->room_count(); ++i)
        if (room_array[f->get_room(i)]->kind == 4) set_room_kind(f->get_room(i), 1);
  go_to_step(2);
  frame();
  EXPECT_FALSE(t.button_next.visible);
  EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::interior)));
  const Floor* storey = pot->get_floor(2);
  ASSERT_TRUE(storey && storey->room_count() >= 1);
  set_room_kind(storey->get_room(1), 4);
  frame();
  EXPECT_TRUE(t.button_next.visible);

  // 3 and 4: the furniture, type by type.
  const std::vector<i32> items = firm_items();
  ASSERT_GE(items.size(), 5u);
  for (i32 recno : items)
    for (i32 type : {12, 155, 151, 180, 149})
      if (item_array[recno]->item_type == type) set_item_type(recno, 1);
  go_to_step(3);
  frame();
  EXPECT_FALSE(t.button_next.visible);
  // A kitchen piece stands in a room: it counts as the storey's free
  // pieces do.
  ASSERT_NE(item_array[items[0]]->room_recno, 0);
  set_item_type(items[0], 12);
  frame();
  EXPECT_TRUE(t.button_next.visible);
  go_to_step(4);
  const i16 rest[] = {155, 151, 180, 149};
  for (size_t k = 0; k < 4; ++k) {
    frame();
    EXPECT_FALSE(t.button_next.visible) << k << " of the other four";
    EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::interior))) << k;
    set_item_type(items[k + 1], rest[k]);
  }
  frame();
  EXPECT_TRUE(t.button_next.visible);
  // The input: the top bar is held back in steps 2 to 4 only.
  const TopBar& top = top_menu_bar;
  mouse.x = (top.strip[0] + top.strip[1]) / 2, mouse.y = top.strip[2] + 2;
  EXPECT_TRUE(t.tut8_input());
  mouse.x = 500, mouse.y = 400;
  EXPECT_FALSE(t.tut8_input());
  go_to_step(5);
  EXPECT_TRUE(t.tut8_input());
}

// The cafe the lesson is played in is offered, on its open kitchen's page,
// a piece of each type the lesson waits for.
TEST_F(Tutorial8Test, TheDemoSellsEachPieceOfTheLessonToACafesOpenKitchen) {
  const i32 cafe = firm_res.search("CAFE");
  const i32 drinks = recipe_res.search_class("DR");
  ASSERT_GE(cafe, 0);
  ASSERT_GT(drinks, 0);
  const i32 category = 17;
  bool on_page = false;
  for (const InterIn::Tab& t : InterIn::categories_of(10, 4, true)) on_page |= t.id == category;
  EXPECT_TRUE(on_page) << "the counter category not on the open kitchen's page";
  for (i32 type : {12, 155, 151, 180, 149}) {
    bool sold = false;
    for (i32 e = 1; e <= FurniRes::category_size(category) && !sold; ++e)
      sold = FurniRes::in_category(category, e) && item_res[e].type == type &&
             FurniRes::fits_room_kind(category, e, drinks) && FurniRes::is_offered(category, e, 4, cafe, 1, 1, false);
    EXPECT_TRUE(sold) << "no piece of type " << type << " for sale";
  }
}

// ---- tutorials 9, 10 and 12: COMPLETE in place of NEXT ----

class Tutorial9Test : public TutorLessonTest {};

TEST_F(Tutorial9Test, TheResearchSectionEndsTheFirstStepAndCompleteTheLast) {
  game.campaign = 2, game.stage = 3;  // the research section is shown from here
  start_tutorial(9);
  ASSERT_EQ(tutorial.step_count(), 3);
  frame();
  EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::report)));
  click(lesson_bottom(BotBarIn::report));
  ASSERT_TRUE(report_panel.is_visible());
  if (!report_management_panel.is_visible()) click(report_panel.tabs[RepoIn::management]);
  ASSERT_TRUE(report_management_panel.is_visible());
  RepoMana& page = report_management_panel;
  if (page.section == RepoMana::research) click(page.tabs[RepoMana::policy]);
  frame();
  EXPECT_TRUE(arrows_at(page.tabs[RepoMana::research]));
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  click(page.tabs[RepoMana::research]);
  frame();
  ASSERT_EQ(tutorial.cur_step(), 1);
  EXPECT_TRUE(tutorial_panel.button_next.visible);
  key(kKeyEnter);
  ASSERT_EQ(tutorial.cur_step(), 2);
  frame();
  EXPECT_TRUE(tutorial_panel.button_complete.visible);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  // Away from the section COMPLETE hides again.
  click(page.tabs[RepoMana::policy]);
  frame();
  EXPECT_FALSE(tutorial_panel.button_complete.visible);
}

class Tutorial10Test : public TutorLessonTest {
 protected:
  void TearDown() override {
    if (!IsSkipped() && company_) {
      for (auto& [id, code] : saved_codes_) std::memcpy(furni_supplier_res[id].code, code.c_str(), code.size() + 1);
      company_->furni_supplier_list.clear(0);
      for (u16 id : saved_list_) company_->add_furni_supplier(id);
    }
    TutorLessonTest::TearDown();
  }
  std::vector<std::pair<i32, std::string>> saved_codes_;
  std::vector<u16> saved_list_;
};

TEST_F(Tutorial10Test, EachRowOfTheSupplierGetsItsOwnTreatment) {
  ASSERT_GE(furni_supplier_res.count(), 3);
  for (i32 i = 1; i <= company_->furni_supplier_count(); ++i) saved_list_.push_back(company_->get_furni_supplier(i));
  // Suppliers 1 and 3 share a code; 2 has its own.
  saved_codes_.emplace_back(3, furni_supplier_res[3].code);
  std::strcpy(furni_supplier_res[3].code, furni_supplier_res[1].code);
  company_->furni_supplier_list.clear(0);
  for (u16 id : {1, 2, 3}) company_->add_furni_supplier(id);
  campaign_vars.add_value("Tut10Supplier", 3, furni_supplier_res[1].code);
  start_tutorial(10);
  ASSERT_EQ(tutorial.step_count(), 2);
  click(lesson_bottom(BotBarIn::report));
  if (!report_list_panel.is_visible()) click(report_panel.tabs[RepoIn::lists]);
  ASSERT_TRUE(report_list_panel.is_visible());
  if (report_list_panel.current == RepoList::furni_suppliers) click(report_list_panel.tabs[RepoList::restaurants]);
  frame();
  EXPECT_TRUE(arrows_at(report_list_panel.tabs[RepoList::furni_suppliers]));
  click(report_list_panel.tabs[RepoList::furni_suppliers]);
  frame();
  ASSERT_EQ(tutorial.cur_step(), 1);
  const auto& rows = report_list_panel.furni_rows;
  ASSERT_EQ(rows.size(), 3u);
  // The rows lie closer than the arrows reach: the pointed rectangles are
  // read from the panel's log.
  std::vector<std::array<i32, 4>> log;
  auto pointed = [&](const Button2D& b) {
    return std::find(log.begin(), log.end(), std::array<i32, 4>{b.x1, b.y1, b.x2, b.y2}) != log.end();
  };
  tutorial_panel.point_log = &log;
  frame();
  EXPECT_FALSE(tutorial_panel.button_complete.visible);
  EXPECT_TRUE(pointed(*rows[0]));
  EXPECT_TRUE(pointed(*rows[2]));
  EXPECT_FALSE(pointed(*rows[1]));
  click(*rows[2]);
  log.clear();
  frame();
  tutorial_panel.point_log = nullptr;
  EXPECT_TRUE(tutorial_panel.button_complete.visible);
  EXPECT_TRUE(pointed(*rows[0]));
  EXPECT_FALSE(pointed(*rows[2]));
}

class Tutorial12Test : public TutorLessonTest {};

TEST_F(Tutorial12Test, HireThenTheItemPageEndsTheFirstStep) {
  start_tutorial(12);
  ASSERT_EQ(tutorial.step_count(), 2);
  ChefIn& p = chef_panel;
  frame();
  EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::chef)));
  p.open();
  frame();
  p.tab = ChefIn::TAB_LIST;
  frame();
  EXPECT_TRUE(arrows_at(p.btn_chef_tab.x1, p.btn_chef_tab.y1, p.btn_staff_tab.x2, p.btn_staff_tab.y2));
  p.tab = ChefIn::TAB_CHEF;
  p.view = ChefIn::VIEW_HIRE;
  frame();
  EXPECT_TRUE(arrows_at(p.btn_hire));
  EXPECT_EQ(tutorial.cur_step(), 0);
  p.view = ChefIn::VIEW_ITEM;
  frame();
  ASSERT_EQ(tutorial.cur_step(), 1);
  frame();
  EXPECT_TRUE(tutorial_panel.button_complete.visible);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
}

// ---- tutorial 11 ----

// On the staff panel's fixture, which makes and takes back its people.
class Tutorial11Test : public tutortest::TutorTest<stafftest::StaffPanelTest> {
 protected:
  Tutorial11Test() : TutorTest({.storey = 1}) {}
  void TearDown() override {
    if (pot) chef_panel.popup_3.clear_open_flag();
    TutorTest::TearDown();
  }
  void start_with(i32 chef) {
    if (chef) campaign_vars.add_value("Tut11ChefRecno", 1, std::to_string(chef).c_str());
    start_tutorial(11);
  }
  // The staff panel's frame with the help panel drawn last and updated.
  void lesson_frame() {
    panel_seam().update(panel_step::chef_panel);
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::chef_panel, PanelStage::draw, layer);
      }
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::tutorial_panel, PanelStage::draw, layer);
    });
    panel_seam().update(panel_step::tutorial_panel);
    city_view.detect();
  }
};

TEST_F(Tutorial11Test, TheChefsNamesFillStepOneAndFiringIsNeverLetThrough) {
  const u16 unit = hire_new(kUnitChef);
  ASSERT_GT(unit, 0);
  UnitChef* chef = unit_array[unit]->as_chef();
  ASSERT_NE(chef, nullptr);
  start_with(unit);
  ASSERT_EQ(tutorial_panel.work.kept.tutorial_chef, unit);
  EXPECT_EQ(city_view.get_viewed_firm(), pot);
  ChefIn& p = chef_panel;
  lesson_frame();
  EXPECT_TRUE(arrows_at(lesson_bottom(BotBarIn::chef)));
  p.open();
  lesson_frame();
  ASSERT_EQ(tutorial.cur_step(), 1);
  const StaffInfo* info = staff_res[chef->staff.staff_id];
  ASSERT_NE(info, nullptr);
  const std::string want = std::string("Choose ") + unit_name_res[info->first_name].display + " " +
                           unit_name_res[info->last_name].display + " ";
  EXPECT_EQ(std::string(tutorial.cur_step_rec()->text).rfind(want, 0), 0u) << tutorial.cur_step_rec()->text;
  // Another chef shown: the arrows step through the chefs; the chef
  // shown: the apprentice button.
  std::vector<std::array<i32, 4>> log;
  tutorial_panel.point_log = &log;
  lesson_frame();
  tutorial_panel.point_log = nullptr;
  if (p.sel_chef == unit && (p.btn_take_apprentice.is_active() || p.btn_release_apprentice.is_active())) {
    const Button2D& b = p.btn_take_apprentice;
    EXPECT_NE(std::find(log.begin(), log.end(), std::array<i32, 4>{b.x1, b.y1, b.x2, b.y2}), log.end());
  }
  // The assignment's flag with its message still up keeps the step.
  const u8 was = chef->c.apprentice_flag;
  chef->c.apprentice_flag = 1;
  p.popup_3.open();
  lesson_frame();
  EXPECT_EQ(tutorial.cur_step(), 1);
  p.popup_3.clear_open_flag();
  lesson_frame();
  EXPECT_EQ(tutorial.cur_step(), 2);
  chef->c.apprentice_flag = was;
  // "FireBut" is held at every step, the panel's other buttons are not.
  mouse.x = p.btn_fire.x1 + 3, mouse.y = p.btn_fire.y1 + 3;
  tutorial.start(11);
  for (i32 s = 0; s < tutorial.step_count(); ++s) {
    while (tutorial.cur_step() < s) tutorial.next_step();
    EXPECT_TRUE(tutorial_panel.tut11_input()) << s;
  }
  mouse.x = p.btn_switch.x1 + 3, mouse.y = p.btn_switch.y1 + 3;
  EXPECT_FALSE(tutorial_panel.tut11_input());
}

TEST_F(Tutorial11Test, WithoutItsChefStepOneNeverEnds) {
  start_with(0);  // no "Tut11ChefRecno": no unit at the chef's field
  ASSERT_EQ(tutorial_panel.work.kept.tutorial_chef, 0);
  chef_panel.open();
  lesson_frame();
  ASSERT_EQ(tutorial.cur_step(), 1);
  chef_panel.tab = ChefIn::TAB_LIST;
  for (int i = 0; i < 3; ++i) lesson_frame();
  EXPECT_EQ(tutorial.cur_step(), 1);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  // A record number past the field names no unit either.
  tutorial_panel.hide();
  tutorial.stop();
  start_with(99999);
  EXPECT_EQ(tutorial_panel.work.kept.tutorial_chef, 0);
}

}  // namespace
