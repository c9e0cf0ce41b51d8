// Tutorial 4 over The Copper Pot (two storeys, the kitchen on the lower):
// a restaurant off view, the clicks into rooms of a kind, the item counts
// behind NEXT, the whole-set count, the recipe found and the storey below,
// the copy's confirmation, and the lesson played to COMPLETE.
#include <cstdio>

#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/tutor_steps_fixture.h"
#include "scene/view3d.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace {

using tutortest::arrow_red_in;
using tutortest::arrows_at;

constexpr i16 kKitchen = 1;
constexpr i32 kTut4Desserts = 4;  // the book's dessert course

class Tutorial4Test : public tutorsteps::TutorStepsTest {
 protected:
  Tutorial4Test() : TutorStepsTest(4) {}
  // The demo's row of three rugs is its set of type 1.
  void SetUp() override {
    TutorStepsTest::SetUp();
    if (IsSkipped()) return;
    rugs_ = item_set_res.search("RUGROW");
    ASSERT_GT(rugs_, 0);
    ASSERT_GT(recipe_res.search("CREPESMA"), 0);
  }
  i16 rugs_ = 0;

  static Floor& storey() { return *city_view.get_floor(); }
  // The restaurant's storey by number, shown.
  void show_storey(i32 n) {
    city_view.enter_firm_floor(pot->record_no, n);
    city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
    settle_camera();
  }
  // The first room of the kind on the shown storey, 0 for none.
  static u16 room_of_kind(i16 kind) {
    for (i32 i = 1; i <= storey().room_count(); ++i)
      if (const u16 r = storey().get_room(i); room_array[r]->kind == kind) return r;
    return 0;
  }
  // A screen point over a cell in the room (0: outside every room); the
  // camera brought over the restaurant when another test left it away.
  static bool point_in_room(u16 room, i32* sx, i32* sy) {
    if (screen_point_in_room(room, sx, sy)) return true;
    city_view.fly_to_building(city_view.building, true, false);
    return screen_point_in_room(room, sx, sy);
  }
  static bool screen_point_in_room(u16 room, i32* sx, i32* sy) {
    const View3D& v = *city_view.view3d;
    for (i32 y = v.y1 + 60; y < v.y2 - 60; y += 6)
      for (i32 x = v.x1 + 40; x < v.x2 - 40; x += 6) {
        // Not under the help panel, which takes the click for itself.
        const TutorIn& t = tutorial_panel;
        if (x >= t.x1 - 4 && x <= t.x2 + 4 && y >= t.y1 - 4 && y <= t.y2 + 4) continue;
        i32 cx = 0, cy = 0;
        if (!city_view.screen_to_floor_loc(x, y, &cx, &cy, storey().floor_no, nullptr)) continue;
        // The cell and its neighbours of the room, whatever the camera's
        // last pixel of drift.
        if (cx < 1 || cy < 1 || cx >= storey().width() - 1 || cy >= storey().height() - 1) continue;
        bool all = true;
        for (i32 dy = -1; dy <= 1; ++dy)
          for (i32 dx = -1; dx <= 1; ++dx) all = all && storey().get_room_at(cx + dx, cy + dy) == room;
        if (all) {
          *sx = x, *sy = y;
          return true;
        }
      }
    return false;
  }
  // The item of the name where it fits on the shown storey, turned the way
  // the player holds pieces (the lesson turns them at step 2).
  static i32 place_item(const char* name) {
    const i16 id = item_res.search_item(name);
    EXPECT_GT(id, 0) << name;
    const i8 dir = i8(city_view.item_dir);
    for (i16 y = 1; y < storey().height() - 1; ++y)
      for (i16 x = 1; x < storey().width() - 1; ++x)
        if (storey().can_place_item(id, dir, x, y)) return storey().create_item(id, dir, x, y, false, true);
    ADD_FAILURE() << "no room for " << name;
    return 0;
  }
  // The row of rugs, a set of three items of type 1, where it fits.
  i32 place_set_of_three() const {
    const i16 id = rugs_;
    EXPECT_EQ(item_set_res[id].type_id, 1);
    for (i16 y = 0; y < storey().height(); ++y)
      for (i16 x = 0; x < storey().width(); ++x)
        if (storey().can_place_item_set(id, 0, x, y)) return storey().create_item_set(id, 0, x, y, false, true);
    ADD_FAILURE() << "no room for a set";
    return 0;
  }
  // One item of a set taken away again.
  static void remove_one_set_item() {
    for (i32 i = storey().item_count(); i >= 1; --i)
      if (storey().get_item2(i)->item_set > 0) {
        storey().remove_item(i, false, true);
        return;
      }
  }
  // The restaurant's items of a class hidden for the test (their class
  // set to 0), and given back.
  struct HiddenClass {
    Firm* firm;
    i16 item_class;
    std::vector<Item*> items;
    HiddenClass(Firm* f, i16 c) : firm(f), item_class(c) {
      for (i32 s = 1; s <= f->get_floor_count(); ++s)
        for (i32 i = 1; i <= f->get_floor(s)->item_count(); ++i)
          if (Item* it = f->get_floor(s)->get_item2(i); it->item_class == c) items.push_back(it), it->item_class = 0;
    }
    ~HiddenClass() {
      for (Item* it : items) it->item_class = item_class;
    }
  };
  // The book open on the recipe with the code.
  void show_in_book(const char* code) {
    RecipeIn& book = recipe_menu_interface;
    if (!book.is_open()) click_bar("BRecipe");
    ASSERT_TRUE(book.is_open());
    const i16 id = recipe_res.search(code);
    for (i32 r = 1; r <= recipe_array.size(); ++r)
      if (!recipe_array.is_deleted(r) && recipe_array[r]->catalogue_id == u16(id)) book.select_recipe(r);
  }
};

TEST_F(Tutorial4Test, OffViewOnlyTheGatePassesAndNothingAdvances) {
  ASSERT_EQ(storey().floor_no, pot->get_floor_count() - 1);
  const u16 kitchen = room_of_kind(kKitchen);
  ASSERT_NE(kitchen, 0);
  city_view.select_room(kitchen);
  city_view.item_dir = 2;
  const i16 building = city_view.building, shown = city_view.storey;
  city_view.building = 0, city_view.storey = 0;
  frame();
  EXPECT_EQ(tutorial.cur_step(), 0);
  input.move(500, 400);
  EXPECT_TRUE(tutorial_panel.tut4_input());
  const Button2D* option = TutorIn::bottom_button("BOption");
  input.move(option->x1 + 2, option->y1 + 2);
  EXPECT_FALSE(tutorial_panel.tut4_input());
  EXPECT_EQ(TutorIn::tut4_set_count(), 0);
  city_view.building = building, city_view.storey = shown;
  frame();
  EXPECT_EQ(tutorial.cur_step(), 1);
  EXPECT_EQ(city_view.item_dir, 0);
}

TEST_F(Tutorial4Test, StepZeroLetsAClickThroughOnlyIntoAKitchenBelowTheTop) {
  i32 kx = 0, ky = 0, ox = 0, oy = 0, nx = 0, ny = 0;
  const u16 kitchen = room_of_kind(kKitchen), other = room_of_kind(4);
  // All three under one camera: the flight that finds a missing one moves
  // the view under the points found before it.
  auto find_all = [&] {
    return screen_point_in_room(kitchen, &kx, &ky) && screen_point_in_room(other, &ox, &oy) &&
           screen_point_in_room(0, &nx, &ny);
  };
  if (!find_all()) city_view.fly_to_building(city_view.building, true, false);
  ASSERT_TRUE(find_all());
  city_view.select_room(0);
  for (auto [x, y] : {std::pair{ox, oy}, std::pair{nx, ny}}) {
    click_at(x, y);
    EXPECT_EQ(city_view.room, 0) << x << "," << y;
    EXPECT_EQ(tutorial.cur_step(), 0);
  }
  // Hovering passes nothing either: only a click is judged.
  input.move(kx, ky);
  frame();
  EXPECT_TRUE(tutorial_panel.tut4_input());
  click_at(kx, ky);
  EXPECT_EQ(city_view.room, kitchen);
  EXPECT_EQ(tutorial.cur_step(), 1);
}

TEST_F(Tutorial4Test, NextWaitsForTheItemsItCounts) {
  go_to_step(1);
  {
    HiddenClass no_lifts(pot, 9);
    frame();
    EXPECT_FALSE(next_shown());
  }
  frame();
  EXPECT_TRUE(next_shown());  // the top storey's lift
  city_view.item_dir = 0;
  click(tutorial_panel.button_next);
  EXPECT_EQ(city_view.item_dir, 2);
  go_to_step(3);
  frame();
  EXPECT_FALSE(next_shown());
  ASSERT_NE(place_item("HOTPASS1"), 0);
  frame();
  EXPECT_TRUE(next_shown());
  // Step 4 then points at the storey buttons until the top is shown.
  click(tutorial_panel.button_next);
  ASSERT_EQ(tutorial.cur_step(), 4);
  interior_panel.open(kKitchen);
  interior_panel.show_panel();
  tutorial_panel.arrow_frame = 1;
  frame();
  const Button2D& up = *TutorIn::bottom_button("BFup");
  EXPECT_TRUE(arrow_red_in(up.x1 - 24, up.y1 - 24, up.x1 - 1, up.y1 - 1));
  click_bar("BFup");
  EXPECT_EQ(storey().floor_no, pot->get_floor_count());
  EXPECT_FALSE(interior_panel.is_visible());
  EXPECT_EQ(tutorial.cur_step(), 5);
}

TEST_F(Tutorial4Test, StepSevenCountsWholeSetsSinceStepFive) {
  show_storey(pot->get_floor_count());
  struct Case {
    i32 sets_first;
    bool one_less_first;  // a rug of the first row taken away
    i32 seen;
  } cases[] = {{1, true, 0}, {1, false, 1}};
  for (const Case& c : cases) {
    remove_made_things();
    for (i32 i = 0; i < c.sets_first; ++i) ASSERT_NE(place_set_of_three(), 0);
    if (c.one_less_first) remove_one_set_item();
    tutorial.start(4);
    go_to_step(5);
    interior_panel.open(Floor::kAreaOutside);
    interior_panel.show_panel();
    frame();
    ASSERT_EQ(tutorial.cur_step(), 6);
    EXPECT_EQ(tutorial_panel.work.kept.set_count_seen, c.seen);
    go_to_step(7);
    frame();
    EXPECT_FALSE(next_shown());
    // Three items more: from 2 a whole set more, from 3 not until the
    // third.
    ASSERT_NE(place_set_of_three(), 0);
    remove_one_set_item();
    frame();
    EXPECT_EQ(next_shown(), c.seen == 0) << c.seen;
    ASSERT_NE(place_set_of_three(), 0);
    frame();
    EXPECT_TRUE(next_shown());
  }
}

TEST_F(Tutorial4Test, StepElevenFindsTheCrepesThenTakesTheStoreyBelow) {
  show_storey(pot->get_floor_count());
  go_to_step(11);
  // The Copper Pot's book lists the maple crepes among its desserts.
  click_bar("BRecipe");
  RecipeIn& book = recipe_menu_interface;
  ASSERT_TRUE(book.is_open());
  click(book.slots[kTut4Desserts].tab);
  ASSERT_EQ(book.type_index, kTut4Desserts);
  const i16 crepes = recipe_res.search("CREPESMA");
  EXPECT_STREQ(recipe_res[crepes].name, "Maple crepes");
  bool listed = false;
  for (const auto& row : book.slots[kTut4Desserts].rows)
    listed = listed || recipe_array[i32(row->tag)]->catalogue_id == u16(crepes);
  EXPECT_TRUE(listed);
  show_in_book("CREPESMA");
  ASSERT_EQ(recipe_menu_interface.recipe != 0, true);
  recipe_menu_interface.close();
  tutorial_panel.arrow_frame = 1;
  frame();
  // The book closed, the recipe still chosen: the arrows at BFdown.
  EXPECT_TRUE(arrows_at(*TutorIn::bottom_button("BFdown")));
  show_in_book("CREPESMA");
  frame();
  EXPECT_EQ(tutorial.cur_step(), 11);  // the top storey
  click_bar("BFdown");
  EXPECT_EQ(tutorial.cur_step(), 12);
  EXPECT_FALSE(recipe_menu_interface.is_open());
  EXPECT_EQ(recipe_menu_interface.type_index, -1);
  ASSERT_NE(city_view.room, 0);
  EXPECT_EQ(room_array[city_view.room]->kind, kKitchen);
  EXPECT_TRUE(interior_panel.is_visible());
  EXPECT_EQ(interior_panel.room_kind, kKitchen);
  // Another dessert leaves the step waiting.
  tutorial.start(4);
  show_in_book("MOUSSE1");
  go_to_step(11);
  frame();
  EXPECT_EQ(tutorial.cur_step(), 11);
}

TEST_F(Tutorial4Test, StepFifteenWaitsForTheCopysConfirmationToClose) {
  // A deleted recipe's slot, which the copy takes again.
  recipe_array.del(recipe_array.add(u16(recipe_res.search("CREPESMA")), false, 0));
  const i32 slots = recipe_array.size();
  show_in_book("CREPESMA");
  go_to_step(14);
  click_next();
  ASSERT_EQ(tutorial.cur_step(), 15);
  frame();
  EXPECT_FALSE(next_shown());
  RecipeIn& book = recipe_menu_interface;
  click(book.duplicate);
  ASSERT_TRUE(book.confirm.is_open());
  frame();
  EXPECT_FALSE(next_shown());
  // The copy made and its confirmation left open (two boxes at once, which
  // no player meets: their texts are not read).
  read_texts_ = false;
  book.duplicate_recipe();
  frame();
  EXPECT_FALSE(next_shown());
  EXPECT_EQ(recipe_array.size(), slots);
  book.confirm.clear_open_flag();
  read_texts_ = true;
  frame();
  EXPECT_TRUE(next_shown());
  tutorial_panel.arrow_frame = 1;
  frame();
  EXPECT_TRUE(tutortest::arrows_at(tutorial_panel.button_next));
  EXPECT_EQ(panelstest::listed(tutortest::text_under_arrows()), "");
  click(tutorial_panel.button_next);
  EXPECT_EQ(tutorial.cur_step(), 16);
}

TEST_F(Tutorial4Test, PlayedToCompleteThroughThePanels) {
  i32 kx = 0, ky = 0;
  ASSERT_TRUE(point_in_room(room_of_kind(kKitchen), &kx, &ky));
  frame();
  click_at(kx, ky);
  ASSERT_EQ(tutorial.cur_step(), 1);
  click_next();  // the top storey's lift stands
  click_next();
  ASSERT_EQ(tutorial.cur_step(), 3);
  ASSERT_NE(place_item("HOTPASS1"), 0);
  click_next();
  click_bar("BFup");
  ASSERT_EQ(tutorial.cur_step(), 5);
  click_bar("BInter");
  ASSERT_EQ(tutorial.cur_step(), 6);
  InterIn& cat = interior_panel;
  for (const Button2D* tab : cat.page_tabs)
    if (tab->tag == 1) click(*tab);
  for (const Button2D* tab : cat.category_tabs)
    if (tab->tag == 1 && !tab->pushed) click(*tab);
  frame();
  ASSERT_EQ(tutorial.cur_step(), 7);
  ASSERT_NE(place_set_of_three(), 0);
  click_next();
  click_next();
  ASSERT_EQ(tutorial.cur_step(), 9);
  click_bar("BRecipe");
  ASSERT_EQ(tutorial.cur_step(), 10);
  click_next();
  RecipeIn& book = recipe_menu_interface;
  click(book.slots[kTut4Desserts].tab);
  ASSERT_EQ(book.type_index, kTut4Desserts);
  show_in_book("CREPESMA");
  click_bar("BFdown");
  ASSERT_EQ(tutorial.cur_step(), 12);
  // A fridge, when an earlier test took the pot's away.
  if (pot->count_items_of_type(0, 14) < 1) ASSERT_NE(place_item("BLENDER1"), 0);
  click_bar("BRecipe");
  ASSERT_EQ(tutorial.cur_step(), 13);
  click_next();
  click_next();
  ASSERT_EQ(tutorial.cur_step(), 15);
  click(book.duplicate);
  ASSERT_TRUE(book.confirm.is_open());
  click(book.confirm.ok_button);
  if (book.message.is_open()) click(book.message.ok_button);
  click_next();
  ASSERT_TRUE(tutorial.is_finished());
  frame();
  click(tutorial_panel.button_complete);
  EXPECT_FALSE(tutorial.is_running());
}

}  // namespace
