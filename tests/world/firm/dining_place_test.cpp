// Dining places: what replaces what when tableware is attached, the dish
// held back under a cover, the hot-drink plates, shared tableware at a
// table, the reset, the chairs' saved blocks and the factory's classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/tables/item_res.h"
#include "gfx/matrix4.h"
#include "mesh/actor.h"
#include "game/tables/recipe_res.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_tableware.h"

namespace {

// Steakhouse tableware: the plate always set; the glass, the cover, the
// dish and the saucer each in the place's own space.
constexpr const char* kRows =
    "PLATE,PLATE1,ST,0,0,N,Y,N,,\n"
    "SPOON,SPOON1,ST,0,0,N,N,N,,\n"
    "FORK,FORK1,ST,0,1,W,N,N,,\n"
    "CUP,COFFEE_PL,ST,1,0,E,N,N,,\n"
    "KNIFE,KNIFE1,ST,1,1,N,N,N,,\n"
    "GLASS,GLASS1,ST,1,0,E,N,Y,,\n"
    "BOWL,BOWL1,ST,0,0,N,N,Y,,\n"
    "DISH,,ST,0,0,N,N,Y,,\n"
    "SAUCER,,ST,1,1,N,N,Y,,\n";

// Gives each test a steakhouse storey laid by the rows above. Chairs are made on the real floor,
// so attaching and detaching tableware creates and removes items there, and the tests check both
// the place's own fields and the floor's counts.
class DiningPlaceTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    // The rows must be in the table before a place asks it for tableware. The call also marks the
    // table as changed, which makes the base TearDown load the demo's own again.
    use_tableware(kRows);
    // The rows name their types by text and the tests by constant, so the two have to agree before
    // a result means anything.
    ASSERT_EQ(item_res.search_item_type("SAUCER"), ItemDChair::kHotDrinkPlate);
    ASSERT_EQ(item_res.search_item_type("DISH"), ItemDChair::kDish);
    floor = &firm_floor();
  }
  void TearDown() override {
    // The recipe table outlives the test, so an altered eating code is put back. A dish_recipe of
    // 0 means that none was altered.
    if (dish_recipe) recipe_res[dish_recipe].eating.code = code_before;
    DiningTest::TearDown();
  }

  ItemDChair& place_at(i16 x, i16 y, i8 dir) {
    ItemDChair* place = as<ItemDChair>(floor->create_item(id_of("CHAIR1"), dir, x, y, false, true));
    EXPECT_NE(place, nullptr);
    return *place;
  }
  // The first recipe's dish item, the recipe eaten with `code`.
  i16 dish_eaten_with(i16 code) {
    // The code is saved on the first call alone; a later call would otherwise save the altered
    // code, and TearDown would restore the wrong one.
    if (!dish_recipe) {
      dish_recipe = 1;
      code_before = recipe_res[dish_recipe].eating.code;
    }
    recipe_res[dish_recipe].eating.code = code;
    const i16 dish = i16(item_res.get_dish_item(dish_recipe, 1));
    EXPECT_EQ(item_res.get_dish_recipe(dish), dish_recipe);
    return dish;
  }
  Floor* floor = nullptr;
  i32 dish_recipe = 0;
  i16 code_before = 0;
};

// The spoon takes over the plate's slot and clears the cup's, so after it the place answers a
// request for its plate with the spoon.
TEST_F(DiningPlaceTest, DiningPlaceSpoonReplacesCupAndPlate) {
  ItemDChair& place = place_at(5, 5, 0);
  const i32 cup = place.attach_item(id_of("COFFEE_PL"), false, true);
  ASSERT_NE(cup, 0);
  EXPECT_EQ(place.cup_item, cup);
  // The plate is made on the floor and put in its slot by hand, so that cup and plate are both
  // there when the spoon arrives.
  const i32 plate = floor->create_item(id_of("PLATE1"), 0, 5, 5, false, true);
  place.plate_item = plate;
  const i32 spoon = place.attach_item(id_of("SPOON1"), false, true);
  ASSERT_NE(spoon, 0);
  // Freed record numbers are handed out again: count by type.
  EXPECT_EQ(floor->count_items(0, ItemDChair::kCup), 0);
  EXPECT_EQ(floor->count_items(0, ItemDChair::kPlate), 0);
  EXPECT_EQ(floor->count_items(0, ItemDChair::kSpoon), 1);
  EXPECT_EQ(place.cup_item, 0);
  EXPECT_EQ(place.plate_item, spoon);
  EXPECT_EQ(place.get_attached_item(ItemDChair::kPlate), item_array[spoon]);
  // Tableware remembers its place; other types go to the list.
  EXPECT_EQ(as<ItemTableware>(spoon)->place, place.item_recno);
  const i32 glass = place.attach_item(id_of("GLASS1"), false, true);
  EXPECT_EQ(place.other_items.size(), 0);  // glasses have a slot
  EXPECT_EQ(place.glass_item, glass);
  // A bowl has no slot of its own: it goes to other_items and is found there by its type.
  // Detaching returns how many items went, hence 1 and then 0.
  const i32 bowl = place.attach_item(id_of("BOWL1"), false, true);
  EXPECT_EQ(place.other_items.size(), 1);
  EXPECT_EQ(place.get_attached_item(ItemDChair::kDishCover), item_array[bowl]);
  EXPECT_EQ(place.detach_item(ItemDChair::kDishCover, true), 1);
  EXPECT_EQ(place.other_items.size(), 0);
  EXPECT_EQ(place.detach_item(ItemDChair::kDishCover, true), 0);
}

// The row's offset is turned about the place's cell. At (5, 5) the knife's (1, 1) stays (1, 1) for
// direction 0, and becomes (-1, 1) for 2, (-1, -1) for 4 and (1, -1) for 6. The knife's row faces
// N, so it takes the place's own direction.
TEST_F(DiningPlaceTest, DiningPlaceTablewareTurnsWithThePlace) {
  // The knife's placement is (1, 1) facing north.
  struct Case {
    i8 dir;
    i32 x, y;
  } cases[] = {{0, 6, 6}, {2, 4, 6}, {4, 4, 4}, {6, 6, 4}};
  for (const Case& c : cases) {
    ItemDChair& place = place_at(5, 5, c.dir);
    i32 x = 0, y = 0, dir = -1;
    ASSERT_TRUE(place.tableware_position(ItemDChair::kKnife, x, y, dir));
    EXPECT_EQ(x, c.x) << int(c.dir);
    EXPECT_EQ(y, c.y) << int(c.dir);
    EXPECT_EQ(dir, c.dir);
    // The item itself has to land on the cell that tableware_position reported.
    const Item* knife = item_array[place.attach_item(id_of("KNIFE1"), false, true)];
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife->x1, c.x);
    EXPECT_EQ(knife->y1, c.y);
  }
  // A type the cuisine does not lay is never attached.
  ItemDChair& place = place_at(3, 3, 0);
  // The rows have no JUG, so the check says no, and attaching by item or by type returns 0.
  EXPECT_FALSE(place.can_place_tableware(item_res.search_item_type("JUG")));
  EXPECT_EQ(place.attach_item(id_of("JUG1"), false, true), 0);
  EXPECT_EQ(place.attach_tableware(item_res.search_item_type("JUG"), false, true), 0);
}

// The cover and the dish exclude each other on the table. While the cover is there, the dish is
// kept as an item id in pending_dish and has no item on the floor.
TEST_F(DiningPlaceTest, DiningPlaceDishWaitsUnderItsCover) {
  ItemDChair& place = place_at(5, 5, 0);
  const i16 served = dish_eaten_with(20);
  place.attach_item(id_of("BOWL1"), false, true);
  const i32 items = floor->item_count();
  // The 0 here means held back, not lost: no record was made, so the floor's count stays the same,
  // but the id is remembered.
  EXPECT_EQ(place.attach_item(served, false, true), 0);
  EXPECT_EQ(place.pending_dish, served);
  EXPECT_EQ(floor->item_count(), items);
  // Taking the cover off creates the waiting dish and clears pending_dish. The return value counts
  // the cover alone.
  EXPECT_EQ(place.detach_item(ItemDChair::kDishCover, true), 1);
  ASSERT_NE(place.get_attached_item(ItemDChair::kDish), nullptr);
  EXPECT_EQ(place.get_attached_item(ItemDChair::kDish)->item_id, served);
  EXPECT_EQ(place.pending_dish, 0);
  // A cover put over a served dish takes it back until it goes.
  place.attach_item(id_of("BOWL1"), false, true);
  EXPECT_EQ(place.get_attached_item(ItemDChair::kDish), nullptr);
  EXPECT_EQ(place.pending_dish, served);
}

TEST_F(DiningPlaceTest, DiningPlaceHotDrinksComeOnTheirPlate) {
  // The demo's own saucer items, each for its way of drinking.
  const struct {
    i16 code;
    const char* plate;
  } cases[] = {{ItemDChair::kHotDrink1, "DRINK_HOT_PL_1"},
               {ItemDChair::kHotDrink2, "DRINK_HOT_PL_2"},
               {ItemDChair::kMugDrink, "DRINK_MUG_PL"}};
  i16 x = 2;
  for (const auto& c : cases) {
    ItemDChair& place = place_at(x, 5, 0);
    x = i16(x + 2);
    const i32 laid = place.attach_item(id_of("PLATE1"), false, true);
    ASSERT_NE(laid, 0) << c.plate;
    // The recipe is the same in all three cases and only its eating code changes, so the code is
    // what picks the saucer.
    const i32 dish_recno = place.attach_item(dish_eaten_with(c.code), false, true);
    ASSERT_NE(dish_recno, 0) << c.plate;
    const Item* plate = place.get_attached_item(ItemDChair::kHotDrinkPlate);
    ASSERT_NE(plate, nullptr) << c.plate;
    EXPECT_EQ(plate->item_id, id_of(c.plate));
    EXPECT_LT(plate->item_recno, dish_recno);  // the plate first
    // The saucer stands beside the laid plate, not in its stead.
    EXPECT_EQ(place.plate_item, laid) << c.plate;
    // A dish eaten otherwise clears the plate away.
    place.attach_item(dish_eaten_with(20), false, true);
    EXPECT_EQ(place.get_attached_item(ItemDChair::kHotDrinkPlate), nullptr) << c.plate;
  }
}

// Tableware that is not in a place's own space is refused where a linked corner neighbour would
// reach it. A place opposite does not prevent it until it holds such a piece itself.
TEST_F(DiningPlaceTest, DiningPlaceSharesTablewareOnlyWhereNoNeighbourReaches) {
  ItemSetHead* head = as<ItemSetHead>(floor->create_item(id_of("TABLE1"), 0, 7, 7, false, true));
  ASSERT_NE(head, nullptr);
  // The head is created singly here, not as part of a whole set, so it is given its set record by
  // hand.
  head->item_set = item_set_array.create_set(item_set_res.search("TABLE4"), 0, 7, 7);
  ItemDChair& a = place_at(5, 6, 0);
  ItemDChair& corner = place_at(6, 5, 6);  // at a's left corner
  ItemDChair& facing = place_at(5, 5, 4);  // opposite a
  const i16 fork = ItemDChair::kFork, glass = ItemDChair::kGlass;
  // Without a head the place knows no neighbours, so nothing stands against the fork.
  EXPECT_TRUE(a.can_place_tableware(fork));  // no head yet
  // Linking also writes the head's record number into the place, which is how a place finds the
  // others at its table.
  head->link_place(a.item_recno);
  head->link_place(corner.item_recno);
  EXPECT_EQ(a.set_head, head->item_recno);
  EXPECT_TRUE(a.is_corner_left(corner));
  EXPECT_FALSE(a.can_place_tableware(fork));
  EXPECT_TRUE(a.can_place_tableware(glass));  // its own space
  EXPECT_EQ(a.attach_item(id_of("FORK1"), false, true), 0);

  // Emptying the corner place's slot takes it out of the reckoning, and the place opposite is
  // linked as the one neighbour left.
  head->seat_slots[1] = 0;
  head->link_place(facing.item_recno);
  EXPECT_TRUE(a.is_opposite(facing));
  EXPECT_TRUE(a.can_place_tableware(fork));
  // The fork across the table now serves both places, so a second one is refused.
  ASSERT_NE(facing.attach_item(id_of("FORK1"), false, true), 0);
  EXPECT_FALSE(a.can_place_tableware(fork));
  // Places are related through a common head; the head itself is not a place and is related to
  // none.
  EXPECT_TRUE(ItemDChair::related(a.item_recno, facing.item_recno));
  EXPECT_FALSE(ItemDChair::related(a.item_recno, head->item_recno));
}

// Closing the firm resets the places on its storeys and adds the pieces taken to dirty_tableware.
TEST_F(DiningPlaceTest, FirmHoursClosingResetsEveryPlacesTableware) {
  Firm& firm = *floor->get_firm();
  // The floor was made apart from the firm, so the firm's list is set to this storey alone for
  // close to find the places.
  firm.storey_list.clear(0);
  firm.storey_list.add(&floor->floor_recno);
  firm.dirty_tableware = 1;
  ItemDChair& a = place_at(5, 5, 0);
  ItemDChair& b = place_at(9, 5, 0);
  ASSERT_NE(a.attach_item(id_of("FORK1"), false, true), 0);
  ASSERT_NE(b.attach_item(id_of("FORK1"), false, true), 0);
  ASSERT_NE(b.attach_item(id_of("KNIFE1"), false, true), 0);
  firm.close();
  // The 1 from before plus three loose pieces, a fork from a and a fork and a knife from b. The
  // plates laid by the reset do not count.
  EXPECT_EQ(firm.dirty_tableware, 4);
  EXPECT_EQ(floor->count_items(0, ItemDChair::kFork), 0);
  EXPECT_NE(a.get_attached_item(ItemDChair::kPlate), nullptr);
  EXPECT_NE(b.get_attached_item(ItemDChair::kPlate), nullptr);
  EXPECT_EQ(firm.open_state, kFirmClosed);
}

TEST_F(DiningPlaceTest, DiningPlaceResetTakesLooseItemsAndLaysFixedOnes) {
  ItemDChair& place = place_at(5, 5, 0);
  ASSERT_NE(place.attach_item(id_of("FORK1"), false, true), 0);
  ASSERT_NE(place.attach_item(id_of("KNIFE1"), false, true), 0);
  // The result counts the loose pieces taken, here the fork and the knife. The plate was not there
  // before: its row is marked as always set, so the reset lays it.
  EXPECT_EQ(place.reset_tableware(true), 2);
  EXPECT_EQ(floor->count_items(0, ItemDChair::kFork), 0);
  EXPECT_EQ(floor->count_items(0, ItemDChair::kKnife), 0);
  const Item* plate = place.get_attached_item(ItemDChair::kPlate);
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->item_id, id_of("PLATE1"));
  EXPECT_EQ(as<ItemTableware>(plate->item_recno)->place, place.item_recno);
  // Users gone: units, the pending dish and the beverage cleared, the
  // setting reset.
  place.seated_unit = 3, place.order_unit = 4, place.serving_unit = 5;
  place.pending_dish = 9, place.beverage = 2;
  place.offset_x = 1, place.turn = 30;
  place.attach_item(id_of("FORK1"), false, true);
  // Purging ends with the same reset, so the fork goes and the plate stays.
  place.purge_users();
  EXPECT_EQ(place.seated_unit + place.order_unit + place.serving_unit, 0);
  EXPECT_EQ(place.pending_dish + place.beverage, 0);
  EXPECT_EQ(place.offset_x + place.turn, 0);
  EXPECT_EQ(place.get_attached_item(ItemDChair::kFork), nullptr);
  // Unlike the reset, this takes the always-set plate too, the one piece left after the purge.
  EXPECT_EQ(place.detach_all_tableware(true), 1);
  EXPECT_EQ(place.get_attached_item(ItemDChair::kPlate), nullptr);
}

// The offsets run along the actor's axes as they were before the turn is added. A quarter turned,
// its x axis is the world's y and its y axis the world's -x, so offsets 2 and 3 move (10, 20) to
// (10 - 3, 20 + 2) = (7, 22). Turning first would end at (8, 17).
TEST_F(DiningPlaceTest, DiningPlaceChairOffsetsMoveItsActorAlongItsOwnAxes) {
  ItemChair* stool = as<ItemChair>(floor->create_item(id_of("STOOL1"), 0, 2, 2, false, true));
  ASSERT_NE(stool, nullptr);
  stool->offset_x = 1;
  stool->apply_offsets();  // no actor: nothing
  Actor actor;
  actor.init();
  Matrix4 quarter;
  matrix_rotation_z(quarter, 1.5707964f);
  actor.set_matrix(quarter);  // its x axis along the world's y
  actor.set_position_xyz(10, 20, 0);
  stool->actor = 5;
  // The chair holds an actor number, not a pointer, and the view seam answers for number 5 alone.
  views.on_city_actor = [&actor](u32 n) { return n == 5 ? &actor : nullptr; };
  views.on_release_city_actor = [](u32) {};
  stool->offset_x = 2, stool->offset_y = 3, stool->turn = 90;
  stool->apply_offsets();
  Vector3 p;
  actor.get_position(p);
  EXPECT_NEAR(p.x, 7, 1e-4);
  EXPECT_NEAR(p.y, 22, 1e-4);
  Matrix4 m;
  actor.get_matrix(m);
  D3DVECTOR ax;
  matrix_get_x_axis(ax, m);
  EXPECT_NEAR(ax.x, -1, 1e-4);  // a further quarter turn
  EXPECT_NEAR(ax.y, 0, 1e-4);
  stool->purge_users();
  EXPECT_EQ(stool->offset_x + stool->offset_y + stool->turn, 0);
  // The actor is a local of this test and is gone when TearDown empties the item array, so the
  // chair must let go of its number first.
  stool->actor = 0;
}

// The as_ methods tell the classes apart without a cast. They nest: a dining chair is also a
// chair, and a dish is also tableware.
TEST_F(DiningPlaceTest, DiningPlaceFactoryMakesEachClassItsObject) {
  struct Case {
    const char* name;
    bool chair, dining, tableware, dish, class1;
  } cases[] = {
      {"STOOL1", true, false, false, false, false}, {"CHAIR1", true, true, false, false, false},
      {"PLATE1", false, false, true, false, true},  {"KNIFE1", false, false, true, false, false},
      {"JUG1", false, false, true, false, false},   {"TABLE1", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    Item* item = ItemArray::factory(id_of(c.name));
    EXPECT_EQ(item->as_chair() != nullptr, c.chair) << c.name;
    EXPECT_EQ(item->as_dining_chair() != nullptr, c.dining) << c.name;
    EXPECT_EQ(item->as_tableware() != nullptr, c.tableware) << c.name;
    EXPECT_EQ(item->as_dish() != nullptr, c.dish) << c.name;
    EXPECT_EQ(item->as_class1() != nullptr, c.class1) << c.name;
    // The factory's object is not in the item array, so the test owns and deletes it.
    delete item;
  }
  Item* dish_item = ItemArray::factory(dish_eaten_with(20));
  EXPECT_NE(dish_item->as_dish(), nullptr);
  EXPECT_NE(dish_item->as_tableware(), nullptr);
  delete dish_item;
  // Bottles (type 135) are plain items.
  i16 bottle = item_res.search_item("TESTBOTTLE");
  // The record is added just when the table has none of that name.
  if (!bottle) bottle = i16(item_res.add_item_record(21, 135, "TESTBOTTLE", 1, 1, ""));
  Item* plain = ItemArray::factory(bottle);
  EXPECT_EQ(plain->as_tableware(), nullptr);
  delete plain;
}

// Checks the size of each class's saved block, that reading gives the values back, and that a
// short or unfitting image is refused.
TEST_F(DiningPlaceTest, DiningPlaceSavedBlocksRoundTrip) {
  const auto image_size = [](const Item& item) {
    ByteWriter w;
    item.write_image(w);
    return w.take().size();
  };
  // The image of the item's own fields alone.
  const auto base_size = [](const Item& item) {
    ByteWriter w;
    // The qualified call bypasses the override, so the bytes that a derived class adds are left
    // out.
    item.Item::write_image(w);
    return w.take().size();
  };

  ItemDChair& place = place_at(5, 5, 2);
  const size_t base = base_size(place);
  place.offset_x = 1.5f, place.offset_y = -2, place.turn = 45;
  place.set_head = 7, place.seated_unit = 3, place.serving_unit = 4;
  place.attach_item(id_of("KNIFE1"), false, true);
  // The bowl goes to other_items and gives the saved list one element.
  place.attach_item(id_of("BOWL1"), false, true);
  place.pending_dish = 12, place.beverage = 5;
  ByteWriter w;
  place.write_image(w);
  const std::vector<u8> bytes = w.take();
  // After the item's own fields come 12 bytes for the three offsets, 46 for the place's fields,
  // the list's header and 4 for its single record number.
  EXPECT_EQ(bytes.size(), base + 12 + 46 + DynArray::kImageSize + 4);

  ItemDChair copy;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(copy.read_image(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(copy.offset_x, 1.5f);
  EXPECT_EQ(copy.turn, 45);
  EXPECT_EQ(copy.set_head, 7);
  EXPECT_EQ(copy.serving_unit, 4);
  EXPECT_EQ(copy.knife_item, place.knife_item);
  EXPECT_EQ(copy.pending_dish, 12);
  EXPECT_EQ(copy.beverage, 5);
  ASSERT_EQ(copy.other_items.size(), 1);
  // Both lists hold the same record number, so the lookup in the item array ends at the same bowl.
  EXPECT_EQ(copy.get_attached_item(ItemDChair::kDishCover), place.get_attached_item(ItemDChair::kDishCover));

  // Cut anywhere in the chair's blocks, or a list of another element size.
  for (size_t cut : {base + 6, base + 30, bytes.size() - 1}) {
    ItemDChair damaged;
    ByteReader c(bytes.data(), cut);
    EXPECT_FALSE(damaged.read_image(c)) << cut;
  }
  std::vector<u8> wide = bytes;
  // Skips the offsets and the place's fields to reach byte 16 of the list's header, which holds
  // the element size. The elements are 4 bytes, so 8 does not fit.
  wide[base + 12 + 46 + 16] = 8;
  ItemDChair damaged;
  ByteReader c(wide.data(), wide.size());
  EXPECT_FALSE(damaged.read_image(c));

  // A plain chair adds its offsets; tableware its place, classes 1 and 8
  // nothing more.
  ItemChair* stool = as<ItemChair>(floor->create_item(id_of("STOOL1"), 0, 2, 2, false, true));
  ASSERT_NE(stool, nullptr);
  EXPECT_EQ(image_size(*stool), base_size(*stool) + 12);
  for (const char* name : {"PLATE1", "KNIFE1"}) {
    ItemTableware* ware = as<ItemTableware>(floor->create_item(id_of(name), 0, 2, 3, false, true));
    ASSERT_NE(ware, nullptr);
    ware->place = 77;
    ByteWriter tw;
    ware->write_image(tw);
    const std::vector<u8> tb = tw.take();
    EXPECT_EQ(tb.size(), base_size(*ware) + 4) << name;
    // The image does not choose the class: the factory makes the object from the item id first,
    // and that object then reads its own block.
    std::unique_ptr<Item> back(ItemArray::factory(ware->item_id));
    ByteReader tr(tb.data(), tb.size());
    ASSERT_TRUE(back->read_image(tr));
    EXPECT_EQ(back->as_tableware()->place, 77);
    ByteReader shorter(tb.data(), tb.size() - 1);
    EXPECT_FALSE(back->read_image(shorter));
  }
}

}  // namespace
