// The stage panels inside The Copper Pot: the detail panel opened by a
// double click on STAGE1, its height, labels and schedule buttons; the
// booking panel's list, scrolling and booking; the turning stage preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "game/tables/item_res.h"
#include "game/game.h"
#include "game/tables/perform_group_res.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/people/pdetai_in.h"
#include "play/panels/people/perf_in.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/key_light_look.h"
#include "ui/panel_actor_list.h"
#include "ui/ui_test_util.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_finance.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"

namespace {

using panelstest::PanelsTest;

class StagePanelsTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    clock_.now = 800000;
    reset_mouse();
    pot_ = city_view.goto_firm_by_name("The Copper Pot", 2);
    if (!pot_) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    city_view.enter_firm_floor(pot_, 2);
    firm_ = city_view.get_viewed_firm();
    storey_ = city_view.get_floor();
    ASSERT_TRUE(firm_ && storey_);
    city_view.record_viewed_firm();
    company_ = group_array[1];
    ASSERT_NE(company_, nullptr);
    for (i32 i = 1; i <= storey_->item_count(); ++i)
      if (Item* it = storey_->get_item2(i); it && it->as_stage() && !std::strcmp(item_res[it->item_id].name, "STAGE1"))
        stage_ = storey_->get_item2_recno(i);
    ASSERT_GT(stage_, 0);
    trio_ = perform_group_res.search("TRIO1"), juggle_ = perform_group_res.search("JUGGLE1");
    mill_ = perform_group_res.search("MILL1");
    ASSERT_TRUE(trio_ && juggle_ && mill_);
    for (i32 i = 1; i <= company_->get_perform_group_count(); ++i)
      saved_list_.push_back(company_->get_perform_group(i));
    company_->perform_group_list.clear(0);
    company_->add_perform_group(u16(trio_));
    company_->add_perform_group(u16(juggle_));
    // The groups hired before the test stay; a group on the stage steps
    // off until the test ends.
    for (i32 k = 1; k <= company_->firm_count(); ++k)
      if (Firm* f = company_->get_firm(k))
        for (i32 i = 1; i <= f->perform_group_count(); ++i) kept_groups_.push_back(f->get_perform_group(i));
    kept_on_stage_ = stage()->get_perform_group();
    if (PerformGroup* g = perform_group_array[kept_on_stage_]) g->clear_stage();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (perf_detail_panel.is_visible()) perf_detail_panel.close();
      if (performance_panel.is_visible()) performance_panel.close();
      perf_detail_panel.close_time = performance_panel.close_time = 0;
      for (auto& [item, was] : saved_items_) *item = was;
      release_groups();
      if (PerformGroup* g = perform_group_array[kept_on_stage_]) g->set_stage(stage_);
      if (company_) {
        company_->perform_group_list.clear(0);
        for (u16 id : saved_list_) company_->add_perform_group(id);
      }
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      reset_mouse();
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  // The groups the test hired go, off their stages.
  void release_groups() {
    for (i32 k = company_->firm_count(); k >= 1; --k)
      if (Firm* f = company_->get_firm(k))
        for (i32 i = f->perform_group_count(); i >= 1; --i) {
          const u16 recno = f->get_perform_group(i);
          if (std::find(kept_groups_.begin(), kept_groups_.end(), recno) != kept_groups_.end()) continue;
          if (PerformGroup* g = perform_group_array[recno]) g->clear_stage();
          f->del_perform_group(i);
        }
  }
  static void reset_mouse() {
    mouse.queue_read = mouse.queue_write = 0;
    mouse.next_event();
    mouse.held[0] = mouse.held[1] = 0;
    mouse.button[0] = mouse.button[1] = ButtonRecord{};
    mouse.x = mouse.y = 0;
  }
  ItemStage* stage() const { return item_array[stage_]->as_stage(); }
  // A group of the record hired by the restaurant and put on STAGE1.
  PerformGroup* book(i32 record) {
    const i32 g = firm_->hire_perform_group(u16(record));
    perform_group_array[g]->set_stage(stage_);
    EXPECT_EQ(stage()->get_perform_group(), g);
    return perform_group_array[g];
  }
  // A prop record of the group changed for the test and put back after.
  PerformGroupItem& prop_of(i32 record, i32 i) {
    auto* item = const_cast<PerformGroupItem*>(perform_group_res[record].get_item(i));
    saved_items_.emplace_back(item, *item);
    return *item;
  }
  // One frame as the game runs it: the updates, both panels' draw passes
  // and the preview, then the city view's input.
  void frame(u32 ms = 20) {
    clock_.now += ms;
    sys.elapsed_ms = ms;
    perf_detail_panel.update();
    performance_panel.update();
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (auto panel : {CityScreenPanel::performance_panel, CityScreenPanel::perf_detail_panel})
        for (int layer : {1, 2, 4}) p.draw_city_panel(panel, PanelStage::draw, layer);
      view_2d.render();
      p.draw_city_panel(CityScreenPanel::perf_detail_panel, PanelStage::preview, 7);
    });
    kvtest::dump_back_buffer_if_asked("KV_DUMP_STAGE_PANELS", 1024, 768);
    city_view.detect();
    mouse.next_event();
  }
  void event(u32 kind, u32 later = 0) { mouse.push_mouse_event(kind, clock_.now + later); }
  void click_at(i32 x, i32 y) {
    mouse.x = x, mouse.y = y;
    event(input_kind::kLeftDown);
    mouse.next_event();
    frame();
    event(input_kind::kLeftUp);
    mouse.next_event();
    frame();
    frame(400);
  }
  void click(const Button2D& b) { click_at(b.x1 + 3, b.y1 + 3); }
  void open_detail() {
    panels_api().city_panel_op(CityPanelOp::perf_detail_open, stage_, 0);
    ASSERT_TRUE(perf_detail_panel.is_visible());
    frame();
  }
  // The booking panel as a player reaches it: the detail panel's wide button.
  void open_booking() {
    open_detail();
    click(perf_detail_panel.change_button);
    ASSERT_TRUE(performance_panel.is_visible());
    ASSERT_FALSE(perf_detail_panel.is_visible());
    frame();
  }
  std::vector<u16> row_ids() const {
    std::vector<u16> out;
    for (const auto& r : performance_panel.rows) out.push_back(r->group_id);
    return out;
  }

  uitest::TestClock clock_;
  i32 pot_ = 0, stage_ = 0, trio_ = 0, juggle_ = 0, mill_ = 0;
  Firm* firm_ = nullptr;
  Floor* storey_ = nullptr;
  Group* company_ = nullptr;
  std::vector<u16> saved_list_, kept_groups_;
  i32 kept_on_stage_ = 0;
  std::vector<std::pair<PerformGroupItem*, PerformGroupItem>> saved_items_;
};

using PDetaiInTest = StagePanelsTest;
using PerfInTest = StagePanelsTest;
using StagePreviewTest = StagePanelsTest;

u32 pixel_of(i32 x, i32 y) { return kvtest::back_buffer_pixel(x, y); }

// ---- the detail panel -------------------------------------------------------------

TEST_F(PDetaiInTest, TheStagesTextsReadInsideTheirBoxes) {
  panels_api().city_panel_op(CityPanelOp::perf_detail_open, stage_, 0);
  ASSERT_TRUE(perf_detail_panel.is_visible());
  reset_mouse();
  frame();
  frame();
  panelstest::expect_texts_read("stage detail");
}

TEST_F(PDetaiInTest, OpensOnTheStageWithItsPicture) {
  PDetaiIn& p = perf_detail_panel;
  // What the interior's double click on an item of class 16 asks.
  panels_api().city_panel_op(CityPanelOp::perf_detail_open, stage_, 0);
  ASSERT_TRUE(p.is_visible());
  EXPECT_EQ(p.stage_recno, stage_);
  EXPECT_EQ(p.h, PDetaiIn::kHeightBare);
  reset_mouse();
  frame();
  frame();
  // The title band's corner piece, and the stage drawn over the preview's
  // background: the picture without the model differs.
  EXPECT_EQ(pixel_of(p.x1, p.y1), 0x96683Cu);
  auto samples = [&] {
    std::vector<u32> out;
    for (i32 y = p.y1 + 44; y < p.y1 + 148; y += 3)
      for (i32 x = p.x1 + 24; x < p.x1 + 216; x += 3) out.push_back(pixel_of(x, y));
    return out;
  };
  const std::vector<u32> with_stage = samples();
  kvtest::face_start_angle(*p.preview_view);
  // Its key light lights the stage, no ambient light on.
  const kvtest::KeyLightLook k = kvtest::key_light_look(
      p.preview_scene, [&] { frame(0); }, p.x1 + 24, p.y1 + 44, p.x1 + 215, p.y1 + 147);
  EXPECT_GT(k.lit, k.area / 20) << "the key light lit " << k.lit << " of " << k.area;
  p.remove_preview_actors();
  frame();
  const std::vector<u32> without = samples();
  i32 changed = 0, background = 0;
  for (size_t i = 0; i < without.size(); ++i) {
    changed += with_stage[i] != without[i];
    background += without[i] == 0x181C28u;
  }
  EXPECT_GT(background, 50) << "the preview's background";
  EXPECT_GT(changed, 50) << "the stage model";
}

TEST_F(PDetaiInTest, HeightLabelsAndButtonFollowTheBookedGroup) {
  PDetaiIn& p = perf_detail_panel;
  open_detail();
  EXPECT_EQ(p.h, PDetaiIn::kHeightBare);
  EXPECT_EQ(p.details_height, PDetaiIn::kDetailsBare);
  EXPECT_STREQ(p.change_button.label, txt_pdetail.get_text("PDSTAGE", 10));
  EXPECT_EQ(p.change_button.y2, p.y1 + PDetaiIn::kHeightBare - 1 - 51);
  p.close();
  PerformGroup* g = book(trio_);
  g->start_minute = 1230, g->end_minute = 1380;
  open_detail();
  EXPECT_EQ(p.h, PDetaiIn::kHeightBooked);
  EXPECT_EQ(p.y2, p.y1 + PDetaiIn::kHeightBooked - 1);
  EXPECT_EQ(p.tick_button.y1, p.y2 - 38);
  EXPECT_STREQ(p.change_button.label, txt_pdetail.get_text("PDSTAGE", 9));
  EXPECT_EQ(p.start_label(), "20:30");
  EXPECT_EQ(p.length_label(), std::string("2 ") + txt_pdetail.get_text("PDSTAGE", 7));
  // The tick closes it.
  click(p.tick_button);
  EXPECT_FALSE(p.is_visible());
  EXPECT_TRUE(p.actor_ids.empty());
  // A record that is no stage opens nothing.
  panels_api().city_panel_op(CityPanelOp::perf_detail_open, 0, 0);
  EXPECT_FALSE(p.is_visible());
}

TEST_F(PDetaiInTest, ScheduleButtonsMoveTheWindowAnHourWithinTheDay) {
  PDetaiIn& p = perf_detail_panel;
  const float e = firm_const.eopen, l = firm_const.lclose;
  ASSERT_GT(l - e, 240.0f);
  PerformGroup* g = book(trio_);
  open_detail();
  struct Case {
    Button2D* button;
    float start, end, want_start, want_end;
  };
  const Case cases[] = {
      {&p.start_up_button, e + 60, e + 180, e + 120, e + 240},
      {&p.start_down_button, e, e + 120, e, e + 120},             // before opening: moved back, length kept
      {&p.start_up_button, l - 120, l, l - 120, l},               // ends at closing: nothing
      {&p.length_up_button, l - 60, l, l - 120, l},               // past closing: starts earlier
      {&p.length_down_button, e + 60, e + 120, e + 60, e + 120},  // an hour: nothing
      {&p.length_down_button, e + 60, e + 240, e + 60, e + 180},
  };
  for (const Case& c : cases) {
    g->start_minute = c.start, g->end_minute = c.end;
    frame();
    click(*c.button);
    EXPECT_FLOAT_EQ(g->start_minute, c.want_start) << c.start << "-" << c.end;
    EXPECT_FLOAT_EQ(g->end_minute, c.want_end) << c.start << "-" << c.end;
  }
  // Without a group the buttons do nothing and the panel stays.
  g->clear_stage();
  frame();
  click_at(p.x1 + 193, p.y1 + 350);
  EXPECT_TRUE(p.is_visible());
  EXPECT_EQ(stage()->get_perform_group(), 0);
}

TEST_F(PDetaiInTest, StarsDrawInHalfSteps) {
  struct Case {
    float rating;
    int full;
    bool half;
  };
  const Case cases[] = {{70, 3, true}, {0, 0, false}, {100, 5, false}, {90, 4, true}};
  // The stars' pictures are the panel's: loaded once it has opened.
  open_detail();
  for (const Case& c : cases) {
    panelstest::draw_frame([&] { draw_perf_stars(300, 300, c.rating, 12); });
    const u32 empty = pixel_of(290, 290);
    for (int k = 0; k < 6; ++k) {
      const bool full = k < c.full, half = k == c.full && c.half;
      EXPECT_EQ(pixel_of(300 + 12 * k + 2, 305) != empty, full || half) << c.rating << " star " << k;
      EXPECT_EQ(pixel_of(300 + 12 * k + 8, 305) != empty, full) << c.rating << " star " << k;
    }
  }
}

// ---- the booking panel ------------------------------------------------------------

TEST_F(PerfInTest, ListHoldsTheGroupsTheStageCanTake) {
  PerfIn& p = performance_panel;
  // MILL1, hired by a restaurant of the company, is left out.
  company_->add_perform_group(u16(mill_));
  Firm* other = nullptr;
  for (i32 k = 1; k <= company_->firm_count() && !other; ++k)
    if (Firm* f = company_->get_firm(k); f && f != firm_) other = f;
  (other ? other : firm_)->hire_perform_group(u16(mill_));
  open_booking();
  EXPECT_EQ(row_ids(), (std::vector<u16>{0, u16(trio_), u16(juggle_)}));
  EXPECT_STREQ(p.rows[0]->cells[0].text, txt_pdetail.get_text("PERFIN", 10));
  const PerfListCell* c = p.rows[1]->cells;
  EXPECT_STREQ(c[0].text, perform_group_res.get_type(perform_group_res[trio_].type_id)->name);
  EXPECT_STREQ(c[1].text, perform_group_res[trio_].name);
  EXPECT_STREQ(c[2].text, item_res.get_item_type(perform_group_res[trio_].stage_type).name);
  EXPECT_STREQ(c[3].text, "$10");
  EXPECT_EQ(c[4].kind, PerfListCell::kStars);
  EXPECT_EQ(p.scroll_bar.last, 3);
  // A group needing another kind of stage, and a record the table lacks.
  i16& need = perform_group_res[juggle_].stage_type;
  const i16 was = need;
  need = 1;
  company_->add_perform_group(u16(perform_group_res.count() + 5));
  p.build_list();
  need = was;
  EXPECT_EQ(row_ids(), (std::vector<u16>{0, u16(trio_)}));
  // Cancel leaves everything as it was.
  click(p.cancel_button);
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(stage()->get_perform_group(), 0);
}

TEST_F(PerfInTest, EachGroupsRatingShowsItsStars) {
  // A group's environment value is a rating of 0 to 100, the stars its
  // half steps: the demo's groups rate three stars and more.
  open_booking();
  frame();
  const PerfIn& p = performance_panel;
  ASSERT_GE(p.rows.size(), 3u);
  for (size_t r = 1; r < 3; ++r) {
    const Button2D& row = p.rows[r]->button;
    bool half = false;
    const i32 stars = i32(Game::rating_to_stars(perform_group_res[p.rows[r]->group_id].environment, &half));
    EXPECT_GE(stars, 3) << r;
    i32 gold = 0;
    for (u32 c : kvtest::back_buffer_pixels(row.x1 + 455, row.y1, row.x2, row.y2)) gold += c == 0xF0BE28u;
    // Each star a disc of some 80 pixels.
    EXPECT_GE(gold, 60 * stars) << "row " << r << ": " << stars << " stars";
  }
}

TEST_F(PerfInTest, OkBooksReplacesAndRemovesTheGroup) {
  PerfIn& p = performance_panel;
  // OK without a row only closes.
  open_booking();
  click(p.ok_button);
  EXPECT_FALSE(p.is_visible());
  EXPECT_EQ(firm_->perform_group_count(), 0);
  // Booking TRIO1 on the empty stage.
  open_booking();
  click(p.rows[1]->button);
  EXPECT_EQ(p.selected_row, 2);
  click(p.ok_button);
  PerformGroup* trio = perform_group_array[stage()->get_perform_group()];
  ASSERT_NE(trio, nullptr);
  EXPECT_EQ(trio->group_id, trio_);
  EXPECT_EQ(firm_->perform_group_count(), 1);
  // Replacing it keeps its window exactly, outside the opening hours too,
  // and books its cost.
  const i32 trio_recno = trio->recno;
  trio->start_minute = 30, trio->end_minute = 95;
  trio->accrued_cost = 40;
  const float firm_before = firm_->month_totals[FIN_PERFORMERS];
  const float company_before = company_->month_totals[FIN_PERFORMERS];
  open_booking();
  EXPECT_EQ(row_ids(), (std::vector<u16>{0, u16(juggle_)}));  // the booked group is hired
  click(p.rows[1]->button);
  click(p.ok_button);
  PerformGroup* jo = perform_group_array[stage()->get_perform_group()];
  ASSERT_NE(jo, nullptr);
  EXPECT_EQ(jo->group_id, juggle_);
  EXPECT_FLOAT_EQ(jo->start_minute, 30);
  EXPECT_FLOAT_EQ(jo->end_minute, 95);
  EXPECT_EQ(perform_group_array[trio_recno], nullptr);
  EXPECT_EQ(firm_->perform_group_count(), 1);
  EXPECT_FLOAT_EQ(firm_->month_totals[FIN_PERFORMERS], firm_before + 40);
  EXPECT_FLOAT_EQ(company_->month_totals[FIN_PERFORMERS], company_before + 40);
  // The same record again changes nothing.
  const i32 jo_recno = jo->recno;
  p.open(stage_);
  p.add_row(u16(juggle_));
  p.selected_row = i16(p.rows.size());
  p.apply_booking();
  EXPECT_EQ(stage()->get_perform_group(), jo_recno);
  // The first row removes the group and books its cost.
  jo->accrued_cost = 12;
  p.close();
  open_booking();
  click(p.rows[0]->button);
  // Another row chosen, then the first again: one row pushed.
  click(p.rows[1]->button);
  click(p.rows[0]->button);
  EXPECT_TRUE(p.rows[0]->button.pushed);
  EXPECT_FALSE(p.rows[1]->button.pushed);
  click(p.ok_button);
  EXPECT_EQ(stage()->get_perform_group(), 0);
  EXPECT_EQ(perform_group_array[jo_recno], nullptr);
  EXPECT_EQ(firm_->perform_group_count(), 0);
  EXPECT_FLOAT_EQ(firm_->month_totals[FIN_PERFORMERS], firm_before + 52);
  // A stage gone since the list was built books nothing.
  open_booking();
  p.selected_row = 2;
  p.stage_recno = 0;
  p.apply_booking();
  EXPECT_EQ(firm_->perform_group_count(), 0);
}

TEST_F(PerfInTest, RowsPastEightShowAndAnswerOnlyAfterScrolling) {
  PerfIn& p = performance_panel;
  open_booking();
  while (p.rows.size() < 10) p.add_row(u16(trio_));
  p.scroll_bar.set_range(1, 10, 1);
  frame();
  const i32 row9_y = p.rows[8]->button.y1;
  EXPECT_EQ(row9_y, p.y1 + 30 + 20 * 9);
  EXPECT_FALSE(p.rows[8]->button.armed);
  EXPECT_FALSE(p.rows[9]->button.armed);
  EXPECT_TRUE(p.rows[7]->button.armed);
  // A click where row 9 lies selects nothing.
  click_at(p.x1 + 200, row9_y + 5);
  EXPECT_EQ(p.selected_row, 0);
  // The track's foot scrolls to the end: two steps of 20 pixels.
  click_at(p.scroll_bar.x1 + 4, p.scroll_bar.y2 - 2);
  ASSERT_EQ(p.scroll_bar.pos, 3);
  EXPECT_EQ(p.rows[8]->button.y1, row9_y - 40);
  EXPECT_EQ(p.rows[2]->button.y1, p.y1 + 50);
  frame();
  EXPECT_TRUE(p.rows[8]->button.armed);
  EXPECT_TRUE(p.rows[9]->button.armed);
  click(p.rows[8]->button);
  EXPECT_EQ(p.selected_row, 9);
}

TEST_F(PerfInTest, TheListDrawnKindByKindShowsWhatRowByRowShowed) {
  // Ten rows scrolled by one, one row chosen and the pointer over another:
  // the frames, stars and texts of every state, the header and the bar.
  PerfIn& p = performance_panel;
  open_booking();
  while (p.rows.size() < 10) p.add_row(u16(p.rows.size() % 2 ? trio_ : juggle_));
  p.scroll_bar.set_range(1, 10, 1);
  frame();
  click_at(p.scroll_bar.x1 + 4, p.scroll_bar.y2 - 2);
  click(p.rows[3]->button);
  ASSERT_EQ(p.selected_row, 4);
  mouse.x = p.rows[5]->button.x1 + 40, mouse.y = p.rows[5]->button.y1 + 6;
  frame();
  const std::vector<u32> grouped = kvtest::back_buffer_pixels(p.x1, p.y1, p.x2, p.y2);
  p.grouped_rows = false;
  frame();
  p.grouped_rows = true;
  const std::vector<u32> plain = kvtest::back_buffer_pixels(p.x1, p.y1, p.x2, p.y2);
  ASSERT_EQ(grouped.size(), plain.size());
  EXPECT_GT(std::count_if(plain.begin(), plain.end(), [](u32 c) { return c != 0; }), i64(plain.size() / 2));
  size_t differ = 0;
  for (size_t i = 0; i < plain.size(); ++i) differ += grouped[i] != plain[i];
  EXPECT_EQ(differ, 0u);
}

// ---- the preview ------------------------------------------------------------------

TEST_F(StagePreviewTest, StageAndPropsAreBuiltWithTheLookAtHeight) {
  PDetaiIn& p = perf_detail_panel;
  struct Case {
    const char* group;
    size_t actors;
    float look_at;
  };
  // TRIO1's two props stand on the stage outside the show, JUGGLE1's not.
  const Case cases[] = {{nullptr, 1, 0}, {"JUGGLE1", 1, 0}, {"TRIO1", 3, PDetaiIn::kLookHeight}};
  for (const Case& c : cases) {
    release_groups();
    if (c.group) book(perform_group_res.search(c.group));
    open_detail();
    ASSERT_EQ(p.actor_ids.size(), c.actors) << (c.group ? c.group : "none");
    for (i32 slot : p.actor_ids) EXPECT_NE((*p.preview_actors)[slot], nullptr);
    Camera3D cam;
    p.preview_view->get_camera(&cam);
    EXPECT_EQ(cam.z, c.look_at) << (c.group ? c.group : "none");
    p.close();
    EXPECT_TRUE(p.actor_ids.empty());
  }
}

TEST_F(StagePreviewTest, PropsArePlacedAndTurnedByTheirRecord) {
  PDetaiIn& p = perf_detail_panel;
  // MILL1's prop faces west; it is made to stand outside the show.
  PerformGroupItem& prop = prop_of(mill_, 1);
  prop.shown_outside = 1;
  book(mill_);
  open_detail();
  ASSERT_EQ(p.actor_ids.size(), 2u);
  const Actor& a = *(*p.preview_actors)[p.actor_ids[1]];
  const Matrix4& turn = facing_matrix(6);
  const Matrix4& local = a.node->local;
  EXPECT_NEAR(local._11, turn._11, 1e-5f);
  EXPECT_NEAR(local._12, turn._12, 1e-5f);
  EXPECT_NEAR(local._21, turn._21, 1e-5f);
  const ItemInfo &st = item_res[stage()->item_id], &it = item_res[prop.item];
  const float x = (float(it.get_width(0) - st.get_width(0)) / 2 + float(st.get_width(0) / 2 + prop.x_offset)) * 16;
  const float y = (float(it.get_height(0) - st.get_height(0)) / 2 + float(st.get_height(0) / 2 + prop.y_offset)) * 16;
  EXPECT_FLOAT_EQ(local._41, x);
  EXPECT_FLOAT_EQ(local._42, y);
  EXPECT_FLOAT_EQ(local._43, float(st.top_height + prop.height_offset));
  p.close();
  // A prop without a model ends the building; the camera stays.
  prop.item = i16(item_res.count() + 1);
  Camera3D set_before;
  p.preview_view->get_camera(&set_before);
  set_before.dist = 123, set_before.z = 7;
  p.preview_view->set_camera(&set_before);
  p.open(stage_);
  ASSERT_EQ(p.actor_ids.size(), 2u);
  EXPECT_NE(p.actor_ids[0], 0);
  EXPECT_EQ(p.actor_ids[1], 0);
  Camera3D after;
  p.preview_view->get_camera(&after);
  EXPECT_EQ(after.dist, 123.0f);
  EXPECT_EQ(after.z, 7.0f);
}

TEST_F(StagePreviewTest, CameraFitsTurnsAndDrags) {
  PDetaiIn& p = perf_detail_panel;
  open_detail();
  View3D& v = *p.preview_view;
  auto span = [&](float dist, float radius) {
    Camera3D cam;
    v.get_camera(&cam);
    cam.dist = dist;
    v.set_camera(&cam);
    i32 ax = 0, ay = 0, bx = 0, by = 0;
    float depth = 0;
    v.project_point(D3DVECTOR{0, 0, -radius}, &ax, &ay, &depth);
    v.project_point(D3DVECTOR{0, 0, radius}, &bx, &by, &depth);
    return std::hypot(float(bx - ax), float(by - ay));
  };
  EXPECT_EQ(p.fit_camera(0.01f), PDetaiIn::kFitNearest);
  const float d = p.fit_camera(40);
  ASSERT_GT(d, PDetaiIn::kFitNearest);
  ASSERT_LT(d, PDetaiIn::kFitStart);
  EXPECT_GE(span(d, 40), 103.5f);
  EXPECT_LT(span(d + 5, 40), 103.5f);
  // The turn: 0.0003 radians a millisecond, the elevation held.
  Camera3D before, after;
  v.get_camera(&before);
  sys.elapsed_ms = 1000;
  p.update();
  v.get_camera(&after);
  EXPECT_NEAR(before.h_dir - after.h_dir, 0.3f, 1e-4f);
  EXPECT_NEAR(after.v_dir, PDetaiIn::kPitch, 1e-6f);
  // A drag inside the view turns and tilts it, the tilt kept within its
  // range; the next frame's turn puts the elevation back.
  const i32 px = p.x1 + 120, py = p.y1 + 96;
  mouse.x = px, mouse.y = py;
  event(input_kind::kLeftDown);
  mouse.next_event();
  struct Drag {
    i32 dx, dy;
    float pitch;
  };
  const Drag drags[] = {
      {0, -100, PDetaiIn::kPitch + 0.25f}, {0, -4000, PDetaiIn::kPitchMax}, {0, 4000, PDetaiIn::kPitch}};
  for (const Drag& dr : drags) {
    mouse.x = px + dr.dx, mouse.y = py + dr.dy;
    v.get_camera(&before);
    before.v_dir = PDetaiIn::kPitch;
    v.set_camera(&before);
    EXPECT_TRUE(p.HandleInput(0));
    v.get_camera(&after);
    EXPECT_NEAR(after.v_dir, dr.pitch, 1e-5f) << dr.dy;
  }
  mouse.x = px - 80, mouse.y = py;
  v.get_camera(&before);
  p.HandleInput(0);
  v.get_camera(&after);
  EXPECT_NEAR(after.h_dir, before.h_dir - 0.2f, 1e-5f);
  sys.elapsed_ms = 0;
  p.update();
  v.get_camera(&after);
  EXPECT_NEAR(after.v_dir, PDetaiIn::kPitch, 1e-6f);
  event(input_kind::kLeftUp);
  mouse.next_event();
}

}  // namespace
