// The restaurant lesson in The Copper Pot: what each step holds back and
// lets through, the room steps that count rooms, the furnishing census of
// both room kinds, the item detail panel's chair steps and its confirmed
// change, the guest step that pauses the game, and a run from the first
// step to COMPLETE through the player's clicks and keys with each step's
// result made through the panels' and the storey's own operations.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/sys.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/customer_fixture.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/tutor_fixture.h"
#include "play/panels/people/chef_as_in.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "scene/view3d.h"
#include "world/firm/floor_rules.h"
#include "world/firm/room.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_chef.h"

namespace {

using tutortest::arrow_red_in;

// The first ITEM record of an item type; 0 when the demo has none.
i32 tut6_item_of_type(i32 type) {
  for (i32 id = 1; item_res.has_id(id); ++id)
    if (item_res[id].type == type) return id;
  return 0;
}

// A placeable floor item of the demo (a floor lamp).
constexpr i32 tut6_stand_in_type = 71;

// The lesson's own restaurant is not in the title world: the pot.
class Tutorial6Test : public tutortest::TutorTest<customertest::CustomerPanelTest> {
 protected:
  Tutorial6Test() : TutorTest({.tutorial = 6, .storey = 1, .select_interior = true}) {}
  void SetUp() override {
    TutorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kept_ = true;
    rooms_before_ = pot->get_room_count();
  }
  void TearDown() override {
    if (kept_) {
      stop_tutorial();
      if (interior_panel.is_visible()) interior_panel.hide();
      if (item_detail_panel.is_visible()) item_detail_panel.close();
      for (u16 r : added_rooms_)
        for (i32 i = storey->room_count(); i >= 1; --i)
          if (storey->get_room(i) == r) storey->del_room(i);
      city_view.select_room(0);
      EXPECT_EQ(text_faults_, "") << "the texts of the lesson's frames";
    }
    TutorTest::TearDown();
  }
  // One frame as the city view runs it: the catalogue, the detail panel
  // (whose buttons answer once drawn) and the help panel drawn in the
  // city view's passes and read, then the tutorial's update and the input.
  void tut_frame() {
    interior_panel.update();
    panelstest::draw_frame([] {
      using P = CityScreenPanel;
      panelstest::draw_city_passes(
          {P::top_menu_bar, P::bot_menu_bar, P::interior_panel, P::item_detail_panel, P::tutorial_panel});
    });
    read_frame();
    panel_seam().update(panel_step::tutorial_panel);
    city_view.detect();
    sys.last_ms += 20;
  }
  // The last frame's text faults kept, each once with the step it was first
  // seen on.
  void read_frame() {
    for (const std::string& f : panelstest::text_faults())
      if (seen_faults_.insert(f).second)
        text_faults_ += "step " + std::to_string(tutorial.cur_step()) + ": " + f + "\n";
  }
  void tut_click(const Button2D& b) {
    panelstest::click_frames(input, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, [&] { tut_frame(); });
  }
  void enter_key() {
    panelstest::key_frames(input, widgettest::kKeyEnter, [&] { tut_frame(); });
  }
  // A small room of the kind in the storey's far corner.
  u16 add_room(i16 kind) {
    const i16 x = i16(storey->grid_width - 4 - 3 * i32(added_rooms_.size())), y = i16(storey->grid_height - 4);
    const u16 r = storey->add_room(kind, x, y, i16(x + 1), i16(y + 1));
    EXPECT_NE(r, 0);
    added_rooms_.push_back(r);
    return r;
  }
  // An item of the type in the room.
  bool furnish(u16 room, i32 type) {
    // The demo lacks some of the lesson's types and the placing rules of
    // others: a floor lamp stands for each, given the type asked for.
    const i32 id = tut6_item_of_type(tut6_stand_in_type);
    if (!id) return false;
    Room& r = *room_array[room];
    const i32 before = r.item_count();
    const i32 rec = storey->create_item(i16(id), 0, i16(r.x1 + before % 2), i16(r.y1 + before / 2 % 2), false, true);
    if (!rec) return false;
    if (r.item_count() == before) {
      u32 record = u32(rec);
      r.items.add(&record);
    }
    item_array[rec]->item_type = i16(type);
    return true;
  }
  // A dining table of the pot's storey; 0 none.
  i32 pot_table() const {
    for (i32 i = storey->item_count(); i >= 1; --i)
      if (Item* it = storey->get_item2(i); it && it->item_type == 123 && !it->is_removing() && it->item_set)
        return storey->get_item2_recno(i);
    return 0;
  }
  // Whether a piece of type 70 stands on the table, and takes it away.
  bool table_lamp_on(i32 table) {
    const Item& t = *item_array[table];
    bool found = false;
    for (i32 i = storey->item_count(); i >= 1; --i) {
      Item* it = storey->get_item2(i);
      if (!it || it->item_type != 70 || it->is_removing()) continue;
      if (it->x2 < t.x1 || it->x1 > t.x2 || it->y2 < t.y1 || it->y1 > t.y2) continue;
      found = true;
      storey->remove_item(i, false, true);
    }
    return found;
  }
  const Button2D& bottom(const char* code) const {
    const Button2D* b = TutorIn::bottom_button(code);
    EXPECT_NE(b, nullptr) << code;
    return *b;
  }

  bool kept_ = false;
  std::set<std::string> seen_faults_;
  std::string text_faults_;
  i32 rooms_before_ = 0;
  std::vector<u16> added_rooms_;
};

TEST_F(Tutorial6Test, StepsHoldBackWhatTheyDoNotAskFor) {
  struct Case {
    i32 step;
    i32 y;  // the cursor's height at x 500: in the 3D view or over the top bar
    bool held;
  } cases[] = {
      {0, 400, true},   {4, 400, true},  {7, 400, true},  {9, 400, false},  {9, 5, true},
      {10, 400, true},  {12, 400, true}, {14, 400, true}, {20, 400, true},  {24, 400, true},
      {25, 400, false}, {26, 400, true}, {33, 400, true}, {34, 400, false},
  };
  for (const Case& c : cases) {
    go_to_step(c.step);
    input.move(500, c.y);
    EXPECT_EQ(tutorial_panel.tut6_input(), c.held) << c.step << " y " << c.y;
  }
  // Outside any restaurant the steps hold everything the gate does not
  // allow, and nothing points.
  go_to_step(9);
  input.move(500, 400);
  const i16 building = city_view.building;
  city_view.building = 0;
  EXPECT_TRUE(tutorial_panel.tut6_input());
  EXPECT_TRUE(tutorial_panel.tut6_guide(1));
  city_view.building = building;
}

TEST_F(Tutorial6Test, RoomStepsEndByTheRoomCountAndTheCensusNeedsBothKinds) {
  const u16 extra = add_room(3);
  go_to_step(7);
  tut_frame();
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 8);
  EXPECT_EQ(tutorial_panel.work.kept.room_count_seen, pot->get_room_count());
  // A moved room keeps the count: the step goes on.
  storey->resize_room(extra, room_array[extra]->x1 - 1, room_array[extra]->y1, room_array[extra]->x2 - 1,
                      room_array[extra]->y2);
  tut_frame();
  EXPECT_EQ(tutorial.cur_step(), 8);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  tutorial_panel.minimize();
  for (i32 i = storey->room_count(); i >= 1; --i)
    if (storey->get_room(i) == extra) storey->del_room(i);
  added_rooms_.clear();
  tut_frame();
  ASSERT_EQ(tutorial.cur_step(), 9);
  EXPECT_EQ(city_view.current_mode().get(), 1);
  // The census: each kind's three item types, one by one; the panel the
  // player minimised comes back when the last is in.
  tutorial_panel.minimize();
  tutorial_panel.work.kept.restore_pending = 1;
  const u16 ladies = add_room(3), gents = add_room(2);
  struct Piece {
    u16 room;
    i32 type;
  } pieces[] = {{ladies, 127}, {ladies, 126}, {gents, 127}, {gents, 126}, {gents, 59}, {gents, 60}, {ladies, 59}};
  for (const Piece& p : pieces) {
    EXPECT_FALSE(TutorIn::furnishing_complete());
    if (!furnish(p.room, p.type)) GTEST_SKIP() << "no demo item of type " << p.type;
  }
  EXPECT_TRUE(TutorIn::furnishing_complete());
  EXPECT_TRUE(tutorial_panel.is_minimised());
  tut_frame();
  EXPECT_TRUE(tutorial_panel.is_full_size());
  EXPECT_EQ(tutorial_panel.work.kept.restore_pending, 0);
  EXPECT_TRUE(tutorial_panel.button_next.visible);
  city_view.select_room(ladies);
  enter_key();
  // Step 10 ends at once in the pot, which holds a table and a floor lamp.
  EXPECT_GE(tutorial.cur_step(), 10);
  EXPECT_EQ(city_view.room, 0);
}

// The census's pieces are the demo's: an item of each type, placeable in
// the room kind that counts it (the pass door in the ladies' room, the wall
// door in the gents').
TEST_F(Tutorial6Test, EveryPieceOfTheCensusStandsInItsRoom) {
  const struct { i32 room_kind, type; } pieces[] = {{3, 127}, {3, 126}, {3, 59}, {2, 127}, {2, 126}, {2, 60}};
  for (const auto& p : pieces) {
    EXPECT_NE(tut6_item_of_type(p.type), 0) << "no demo item of type " << p.type;
    EXPECT_TRUE(item_res.get_item_type(p.type).allows_room(p.room_kind))
        << "type " << p.type << " not in rooms of kind " << p.room_kind;
  }
}

TEST_F(Tutorial6Test, TheRoomPickLetsADoubleClickOnAChangeableRoomOfKind3Through) {
  const View3D* v = city_view.view3d;
  ASSERT_NE(v, nullptr);
  // The cell under the view's middle gets a small room of kind 3; the
  // screen point of a cell inside it is searched for.
  i32 cx = 0, cy = 0;
  const i32 mx = (v->x1 + v->x2) / 2, my = (v->y1 + v->y2) / 2;
  ASSERT_TRUE(city_view.screen_to_floor_loc(mx, my, &cx, &cy, storey->floor_no, pot));
  const u16 room = storey->add_room(3, i16(cx - 1), i16(cy - 1), i16(cx + 1), i16(cy + 1));
  ASSERT_NE(room, 0);
  added_rooms_.push_back(room);
  go_to_step(8);
  // What the frames of a double click at the point answer.
  auto held_by_double_click = [&](i32 x, i32 y) {
    bool held = true;
    panelstest::double_click_frames(input, x, y, [&] {
      if (mouse.double_click_in_area(v->x1, v->y1, v->x2, v->y2, 0)) held = tutorial_panel.tut6_input();
      sys.last_ms += 20;
    });
    return held;
  };
  floor_rules::last_refusal().clear();
  EXPECT_FALSE(held_by_double_click(mx, my));
  EXPECT_TRUE(floor_rules::last_refusal().empty());
  // Of another kind: held.
  room_array[room]->kind = 1;
  EXPECT_TRUE(held_by_double_click(mx, my));
  room_array[room]->kind = 3;
  // A guest standing in it: the storey's refusal is shown, the click held.
  const u32 visitor = visitor_array.add(u16(pot->city_no));
  visitors.push_back(visitor);
  const u16 unit = storey->create_unit(kUnitCustomer, cx, cy, nullptr, 0, visitor, 0);
  ASSERT_NE(unit, 0);
  guests.push_back(unit);
  if (storey->can_remove_room(room)) GTEST_SKIP() << "the guest does not hold the room";
  floor_rules::last_refusal().clear();
  EXPECT_TRUE(held_by_double_click(mx, my));
  EXPECT_FALSE(floor_rules::last_refusal().empty());
  // A plain click is no pick: held.
  input.move(mx, my);
  EXPECT_TRUE(tutorial_panel.tut6_input());
}

TEST_F(Tutorial6Test, DetailStepsWaitForTheTableLampAndTheConfirmedChange) {
  IDetaiIn& d = item_detail_panel;
  const i32 table = pot_table();
  ASSERT_NE(table, 0);
  go_to_step(13);
  d.open(IDetaiIn::PANE_TABLE, table);
  tut_frame();
  ASSERT_EQ(d.chosen_kind(), 0);
  // The list the panel built from the demo, walked by its name box and its
  // arrows: only the piece of type 70, the table lamp, with the list closed
  // again, ends the step.
  const i32 nx = (d.chair_prev_button.x2 + d.chair_next_button.x1) / 2, ny = d.chair_next_button.y1 + 9;
  enum Act { kName, kNext };
  const struct {
    Act act;
    bool list_open;
    i32 type;  // of the chosen piece, 0 none
    i32 step;
  } acts[] = {{kName, true, 0, 13},  {kNext, true, 43, 13}, {kName, false, 43, 13}, {kNext, false, 68, 13},
              {kName, true, 68, 13}, {kNext, true, 70, 13}, {kName, false, 70, 14}};
  for (const auto& a : acts) {
    if (a.act == kName)
      panelstest::click_frames(input, nx, ny, [&] { tut_frame(); });
    else
      tut_click(d.chair_next_button);
    const i32 kind = d.chosen_kind();
    EXPECT_EQ(d.is_chair_list_open(), a.list_open) << a.type;
    EXPECT_EQ(kind ? item_res[kind].type : 0, a.type);
    EXPECT_EQ(tutorial.cur_step(), a.step) << a.type;
  }
  ASSERT_EQ(tutorial.cur_step(), 14);
  // NEXT on 14 forgets an earlier confirmation; 15 ends by the panel's own
  // confirmation only, which puts the lamps on the table.
  tutorial_panel.work.kept.detail_confirmed = 1;
  tut_frame();
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 15);
  EXPECT_EQ(tutorial_panel.work.kept.detail_confirmed, 0);
  tut_frame();
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  enter_key();
  EXPECT_EQ(tutorial.cur_step(), 15);
  tut_click(d.ok_button);
  EXPECT_EQ(tutorial.cur_step(), 16);
  EXPECT_FALSE(d.is_visible());
  ASSERT_TRUE(table_lamp_on(table));
}

TEST_F(Tutorial6Test, AFlaggedGuestPausesTheGameAndHoldsThePlayButtons) {
  go_to_step(25);
  sys.resume_game();
  tut_frame();
  // No flagged guest: nothing changes, NEXT stays hidden, play is free.
  EXPECT_EQ(sys.running, 1);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  const Button2D& play = bottom("BPlay");
  input.move((play.x1 + play.x2) / 2, (play.y1 + play.y2) / 2);
  EXPECT_FALSE(tutorial_panel.tut6_input());
  UnitCustomer& guest = add_guest();
  guest.f.flags |= 4;
  tutorial_panel.minimize();
  tutorial_panel.work.kept.restore_pending = 1;
  tut_frame();
  EXPECT_EQ(sys.running, 0);
  EXPECT_TRUE(tutorial_panel.is_full_size());
  EXPECT_TRUE(tutorial_panel.button_next.visible);
  for (const char* code : {"BPlay", "BStop", "BSp1", "BSp4"}) {
    const Button2D& b = bottom(code);
    input.move((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
    EXPECT_TRUE(tutorial_panel.tut6_input()) << code;
  }
  input.move(500, 400);
  EXPECT_FALSE(tutorial_panel.tut6_input());
  sys.resume_game();
  enter_key();
  EXPECT_EQ(tutorial.cur_step(), 26);
  EXPECT_EQ(sys.running, 0);
}

TEST_F(Tutorial6Test, TheDishStepPointsAtTheStartersEntryOrItsChefButton) {
  const i16 spicy = recipe_res.search("SPICYMAR");
  ASSERT_GT(spicy, 0);
  const i32 record = recipe_array.add(u16(spicy), false, 0);
  const i32 dish = menu->add_dish(u16(record), 7.5f, 1, 0, 0);
  ASSERT_GT(dish, 0);
  FdMenuIn& designer = food_menu_interface;
  designer.set_menu(pot->food_menu_recno);
  designer.set_open_flag();
  designer.open();
  designer.current_page = 1;
  FdMenuLine* line = nullptr;
  for (auto& g : designer.groups)
    for (auto& l : g.lines)
      if (l->kind == FdMenuLine::kDish && menu->get_dish(i32(l->main.tag)) &&
          menu->get_dish(i32(l->main.tag))->recipe == record)
        line = l.get();
  ASSERT_NE(line, nullptr);
  ASSERT_LE(line->page, 2) << "the dish is not on the first spread";
  go_to_step(18);
  // The designer's lines laid out by its drawing, then the guide's arrows.
  // The drawing lays the lines out, so a line's place is read after it;
  // without a line, where it last stood.
  auto pointed_at = [&](const Button2D* b, i32 x1, i32 y1) {
    tutorial_panel.arrow_frame = 1;
    panelstest::draw_frame([&] {
      for (u8 layer : {1, 2, 4}) designer.draw(layer, true);
      view_2d.clear_batch();
      tutorial_panel.tut6_guide(1);
    });
    if (b) x1 = b->x1, y1 = b->y1;
    return arrow_red_in(x1 - 24, y1 - 24, x1 - 1, y1 - 1);
  };
  auto pointed = [&](const Button2D& b) { return pointed_at(&b, 0, 0); };
  tut_frame();  // the tutorial panel takes its set's texture
  EXPECT_TRUE(pointed(line->main));
  line->main.push();
  EXPECT_TRUE(pointed(line->assign_chef));
  line->main.pop();
  // A closed designer (its lines gone with it): nothing to point at where
  // the entry stood.
  const i32 x1 = line->main.x1, y1 = line->main.y1;
  designer.close_and_stamp();
  EXPECT_FALSE(pointed_at(nullptr, x1, y1));
  menu->remove_dish(menu->find_dish(u16(record)), true);
  recipe_array.del(record);
}

TEST_F(Tutorial6Test, RunFromTheFirstStepToComplete) {
  InterIn& cat = interior_panel;
  auto tab_of = [](const std::vector<Button2D*>& list, u32 id) -> const Button2D* {
    for (const Button2D* b : list)
      if (b->tag == id) return b;
    return nullptr;
  };
  auto at = [](i32 s) { return tutorial.cur_step() == s; };
  // 0-2: the catalogue, its rooms page and the room types by clicks.
  tut_click(bottom("BInter"));
  ASSERT_TRUE(cat.is_visible());
  const Button2D* rooms_page = tab_of(cat.page_tabs, 4);
  ASSERT_NE(rooms_page, nullptr);
  tut_click(*rooms_page);
  tut_frame();
  ASSERT_TRUE(at(1));
  const Button2D* room_types = tab_of(cat.category_tabs, 8);
  ASSERT_NE(room_types, nullptr);
  tut_click(*room_types);
  tut_frame();
  ASSERT_TRUE(tutorial_panel.button_next.visible);
  enter_key();
  enter_key();
  ASSERT_TRUE(at(3));
  // 3-5: the room tile of entry 3, the room drawn, the room tool.
  const Button2D* tile = nullptr;
  for (i32 t = cat.first_tile; t >= 1 && t <= cat.tile_count() && !tile; ++t)
    if (cat.tiles[size_t(t - 1)]->tag == 3) tile = cat.tiles[size_t(t - 1)];
  ASSERT_NE(tile, nullptr);
  tut_click(*tile);
  tut_frame();
  // The pot has a room of kind 3 already: step 4 ends at once, else when
  // one is drawn.
  if (at(4)) {
    add_room(3);
    tut_frame();
  }
  ASSERT_TRUE(at(5));
  tut_click(cat.add_room);
  tut_frame();
  ASSERT_TRUE(at(6));
  enter_key();
  add_room(3);
  enter_key();
  ASSERT_TRUE(at(8));
  // 8: the new room deleted.
  for (i32 i = storey->room_count(); i >= 1; --i)
    if (storey->get_room(i) == added_rooms_.back()) storey->del_room(i);
  added_rooms_.pop_back();
  tut_frame();
  ASSERT_TRUE(at(9));
  // 9: both kinds furnished.
  const u16 ladies = add_room(3), gents = add_room(2);
  for (i32 type : {127, 126, 59})
    if (!furnish(ladies, type)) GTEST_SKIP() << "no demo item of type " << type;
  for (i32 type : {127, 126, 60})
    if (!furnish(gents, type)) GTEST_SKIP() << "no demo item of type " << type;
  tut_frame();
  enter_key();
  // 10: a table and a floor lamp in the restaurant (the pot has both).
  if (at(10)) {
    for (i32 type : {123, 71})
      if (!furnish(ladies, type)) GTEST_SKIP() << "no demo item of type " << type;
    tut_frame();
  }
  ASSERT_TRUE(at(11));
  // 11-16: the detail panel opened, its chairs chosen, the change confirmed.
  IDetaiIn& d = item_detail_panel;
  const i32 table = pot_table();
  ASSERT_NE(table, 0);
  d.open(IDetaiIn::PANE_TABLE, table);
  tut_frame();
  ASSERT_TRUE(at(12));
  enter_key();
  for (size_t k = 1; k < d.chair_kinds.size() && !at(14); ++k) tut_click(d.chair_next_button);
  ASSERT_TRUE(at(14));
  enter_key();
  tut_click(d.ok_button);
  ASSERT_TRUE(at(16));
  EXPECT_TRUE(table_lamp_on(table));
  enter_key();
  ASSERT_TRUE(at(17));
  // 17: the starter on the menu.
  const i16 spicy = recipe_res.search("SPICYMAR");
  ASSERT_GT(spicy, 0);
  i32 record = recipe_array.find_by_res_id(u16(spicy));
  if (!record) record = recipe_array.add(u16(spicy), true, 0);
  const i32 dish = menu->add_dish(u16(record), 7.5f, 1, 0, 0);
  ASSERT_GT(dish, 0);
  tut_frame();
  ASSERT_TRUE(at(18));
  // 18-20: the chef assignment panel for the dish, its chef button, a row.
  ChefAsIn& as = chef_assignment_panel;
  as.open_for_dish(dish);
  tut_frame();
  ASSERT_TRUE(at(19));
  as.btn_assign.push();
  tut_frame();
  ASSERT_TRUE(at(20));
  auto row = std::make_unique<Button2D>();
  row->push();
  as.rows.push_back(std::move(row));
  tut_frame();
  ASSERT_TRUE(at(21));
  as.rows.pop_back();
  enter_key();
  // 22: a chef cooks the dish.
  const i32 chef = unit_array.add(kUnitChef);
  ASSERT_GT(chef, 0);
  menu->get_dish(dish)->unit = u16(chef);
  tut_frame();
  ASSERT_TRUE(at(23));
  as.close();
  enter_key();
  // 24: the supplier panel opened from the book's buy button.
  supplier_panel.Panel2D::show();
  tut_frame();
  ASSERT_TRUE(at(25));
  supplier_panel.Panel2D::hide();
  EXPECT_EQ(tutorial_panel.work.kept.restore_pending, 1);
  // 25: a guest who needs help.
  UnitCustomer& guest = add_guest();
  guest.f.flags |= 4;
  tut_frame();
  enter_key();
  ASSERT_TRUE(at(26));
  // 26-30: the customer panel by the player's clicks and keys.
  tut_click(bottom("BCust"));
  tut_frame();
  ASSERT_TRUE(customer_panel.is_open());
  ASSERT_TRUE(at(27));
  customer_panel.list_index = 1;
  customer_panel.unit_recno = i16(guest.f.record_no);
  customer_panel.open_with_customer();
  tut_frame();
  ASSERT_TRUE(at(28));
  customer_panel.page = CustomIn::kProfile;
  tut_frame();
  ASSERT_TRUE(at(29));
  enter_key();
  customer_panel.page = CustomIn::kComplaint;
  tut_frame();
  EXPECT_TRUE(tutorial_panel.button_next.visible);
  for (i32 s = 30; s <= 33; ++s) {
    ASSERT_TRUE(at(s));
    enter_key();
  }
  ASSERT_TRUE(at(34));
  ASSERT_TRUE(tutorial.is_finished());
  tut_frame();
  EXPECT_TRUE(tutorial_panel.button_complete.visible);
  enter_key();
  EXPECT_FALSE(tutorial.is_running());
  EXPECT_FALSE(tutorial_panel.is_visible());
  menu->remove_dish(dish, true);
  unit_array.del(chef);
}

}  // namespace
