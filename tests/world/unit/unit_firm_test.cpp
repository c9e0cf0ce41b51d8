// Units in restaurants: the uniform a unit takes on moving between
// restaurants, moving by storey level, and the items units look for, use,
// sit on and drop.
#include "game/tables/model_res.h"
#include "game/tables/uniform_res.h"
#include "game/tables/unit_res.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/item_place.h"
#include "world/unit/unit_fixture.h"

namespace {

using unittest::RecordingUnit;

// Adds recording units to the dining fixture: chefs and servers are both built as RecordingUnit,
// so the tests exercise the shared Unit code without a chef's or waiter's own class. A test takes
// a floor from the fixture, puts units on it with unit_on, then checks the unit, item or firm
// state that a call leaves behind.
class UnitFirmTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    for (i32 type : {kUnitChef, kUnitServer})
      register_unit_class(type, [] { return static_cast<Unit*>(new RecordingUnit); });
  }
  // Undoes SetUp in reverse: units go first, while the base fixture's state still stands, then the
  // two constructors are withdrawn, and the base is torn down last.
  void TearDown() override {
    unit_array.clear();
    for (i32 type : {kUnitChef, kUnitServer}) register_unit_class(type, nullptr);
    DiningTest::TearDown();
  }
  // Keeps three records in step: the unit array's entry, the unit's own floor and cell, and the
  // floor's list of units. The type is passed to both add and init, so the constructor chosen and
  // the type stored agree.
  static Unit& unit_on(Floor& f, i32 type, i32 x, i32 y, u16 model) {
    Unit& u = *unit_array[unit_array.add(type)];
    UnitLook look;
    look.model_class = 5;
    look.model = model;
    u.init(type, f.floor_recno, x, y, look);
    f.add_unit(u16(u.f.record_no), false);
    return u;
  }
  static u16 body(const char* name) { return u16(model_res.search_body(name, 0)); }
  // The restaurant's one storey is the test's floor.
  Floor& only_floor() {
    // With the list emptied and this floor added alone, level 1 is the only storey a unit can
    // reach by level.
    Floor& f = firm_floor();
    Firm& firm = *f.get_firm();
    firm.storey_list.clear(0);
    firm.storey_list.add(&f.floor_recno);
    return f;
  }
};

TEST_F(UnitFirmTest, UnitMovingToAnotherRestaurantWearsItsUniform) {
  Floor& first = only_floor();
  Floor& second = only_floor();
  Firm& to = *second.get_firm();
  const u16 waiter_type = u16(unit_res.search("USERVER"));
  ASSERT_EQ(waiter_type, kUnitServer);
  // The uniforms array holds pairs: a unit type in the even slot, its uniform in the odd slot
  // after it. Here slots 0 and 1 serve chefs, 2 and 3 servers.
  to.uniforms[0] = u16(kUnitChef), to.uniforms[1] = u16(uniform_res.search("Chef whites"));
  to.uniforms[2] = waiter_type, to.uniforms[3] = u16(uniform_res.search("Captain coat"));
  Unit& waiter = unit_on(first, kUnitServer, 3, 3, body("BODY_VEST_M"));
  Unit& chef = unit_on(first, kUnitChef, 6, 3, body("BODY_VEST_M"));
  ASSERT_TRUE(waiter.transfer_to_floor(second.floor_recno, 3, 3));
  EXPECT_EQ(waiter.f.look.model, body("BODY_COAT_M"));
  ASSERT_TRUE(chef.transfer_to_floor(second.floor_recno, 6, 3));
  EXPECT_EQ(chef.f.look.model, body("BODY_VEST_M"));  // a chef keeps its look
  // Within the restaurant no uniform is put on.
  waiter.f.look.model = body("BODY_VEST_M");
  // Level 1 is the floor the waiter already stands on, so only the cell changes, from x 3 to 8.
  // The vest set by hand would turn back into the coat if a uniform were applied.
  ASSERT_TRUE(waiter.transfer_to_level(1, 8, 3));
  EXPECT_EQ(waiter.f.look.model, body("BODY_VEST_M"));
  EXPECT_EQ(waiter.cell_x(), 8);
  EXPECT_FALSE(waiter.transfer_to_level(5, 8, 3));  // no such storey
  EXPECT_EQ(waiter.get_firm(), &to);
}

TEST_F(UnitFirmTest, UnitFindsFreeItemsAndChecksTheFrontOfASeat) {
  Floor& f = only_floor();
  const i32 chair_a = f.create_item(id_of("CHAIR1"), 0, 4, 4, false, true);
  const i32 chair_b = f.create_item(id_of("CHAIR1"), 0, 8, 4, false, true);
  const i32 table = f.create_item(id_of("TABLE1"), 0, 10, 8, false, true);
  // The product is zero if any one of the three record numbers is zero, so one check covers all
  // the items.
  ASSERT_NE(chair_a * chair_b * table, 0);
  Unit& u = unit_on(f, kUnitServer, 2, 10, 0);
  ItemPlace place;
  const i16 chair_class = item_array[chair_a]->item_class;
  EXPECT_EQ(u.find_free_item(chair_class, 0, &place, false), chair_b);  // the last listed first
  EXPECT_EQ(place.item, item_array[chair_b]);
  EXPECT_EQ(u.find_free_item(0, 0, &place, false), 0);
  // Marking chair_b as used takes it out of the searches, which then fall back to chair_a; the
  // second call with false releases it.
  u.use_item(chair_b, true, -1);
  EXPECT_TRUE(u.item_in_use(chair_b));
  EXPECT_EQ(u.find_free_item_on_floor(f, chair_class, 0, nullptr, false), chair_a);
  EXPECT_EQ(u.find_free_item_in_room(0, chair_class, 0, nullptr, true), chair_a);  // the only free one
  u.use_item(chair_b, false, -1);
  EXPECT_FALSE(u.item_in_use(chair_b));

  // The seat's front: taken, free, then taken by another unit.
  item_array[chair_a]->get_place(place);
  i32 fx = 0, fy = 0, dir = 0;
  ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, fx, fy, dir, 4, 0, 0));
  // The block before the chair: free, taken by an item's cell, free again.
  EXPECT_EQ(std::vector<i32>({fx, fy}), std::vector<i32>({4, 2}));
  EXPECT_FALSE(u.front_seat_blocked(place));
  // Only the far corner of the 2 by 2 block is taken, cell (5, 3) for a front at (4, 2), which
  // shows that the check covers more than the first cell.
  f.set_cells(i16(fx + 1), i16(fy + 1), i16(fx + 1), i16(fy + 1), StoreyGrid::BLOCKED_ITEM);
  EXPECT_TRUE(u.front_seat_blocked(place));
  f.open_cells(i16(fx), i16(fy), i16(fx + 1), i16(fy + 1));
  EXPECT_FALSE(u.front_seat_blocked(place));
  Unit& other = unit_on(f, kUnitServer, fx, fy, 0);
  EXPECT_TRUE(u.front_seat_blocked(place));
  EXPECT_FALSE(other.front_seat_blocked(place));  // standing there itself
  item_array[table]->get_place(place);
  EXPECT_FATAL(u.front_seat_blocked(place), "Can't check sit-side!!");
}

TEST_F(UnitFirmTest, UnitDropsHeldItemsThatBelongToNoStorey) {
  Floor& f = firm_floor();
  const i32 kept = f.create_item(id_of("CHAIR1"), 0, 4, 4, false, true);
  const i32 loose = f.create_item(id_of("CHAIR1"), 0, 8, 4, false, true);
  // A floor number of 0 marks the item as belonging to no storey; deinit deletes such an item,
  // while the other chair is merely let go.
  item_array[loose]->floor_recno = 0;
  Unit& u = unit_on(f, kUnitServer, 2, 10, 0);
  u.f.held_items[0] = u32(kept);
  u.f.held_items[1] = u32(loose);
  u.deinit();
  EXPECT_EQ(u.f.held_items[0], 0u);
  EXPECT_EQ(u.f.held_items[1], 0u);
  EXPECT_NE(item_array[kept], nullptr);
  EXPECT_EQ(item_array[loose], nullptr);
}

TEST_F(UnitFirmTest, UnitStaffOfARestaurantAreItsUnitsThatAreNoCustomers) {
  register_unit_class(kUnitCustomer, [] { return static_cast<Unit*>(new RecordingUnit); });
  Floor& f = only_floor();
  Firm& firm = *f.get_firm();
  firm.in_business = 1;
  firm.open_state = kFirmOpen;
  // Two of the four units are customers, so the firm counts 4 units but 2 staff.
  for (i32 type : {kUnitChef, kUnitServer, kUnitCustomer, kUnitCustomer})
    ASSERT_NE(f.create_unit(type, 3, 3, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(firm.unit_count(), 4);
  FirmGameLink link;
  EXPECT_EQ(link.firm_staff_count(firm.record_no), 2);
  EXPECT_EQ(link.firm_staff_count(0), 0);
  f.del_unit(1);
  EXPECT_EQ(link.firm_staff_count(firm.record_no), 1);
  // The fixture's TearDown withdraws only the chef and server constructors, so the customer's is
  // withdrawn here.
  register_unit_class(kUnitCustomer, nullptr);
}

}  // namespace
