// The Copper Pot of the built demo data as its units use it: every dining
// chair is sat on by a walker that comes in at the door (upstairs by the
// stairs), and every place where staff or guests stand to use a chair, a
// counter, a sink, a dishwasher, the desk or the food lift is free and
// reached from where the unit comes from.
#include <gtest/gtest.h>

#include <vector>

#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "support/copper_pot_suite.h"
#include "world/firm/item.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_order.h"

namespace {

constexpr i32 kReachWalkerType = 10;

class UnitDemoReachTest : public kvtest::CopperPotSuite {
 protected:
  UnitDemoReachTest() : CopperPotSuite("unit_demo_reach", 8707) {}
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    register_unit_class(kReachWalkerType, [] { return static_cast<Unit*>(new unittest::RecordingUnit); });
    // The walking speed the data gives.
    saved_walk_ = walkrmul;
    walkrmul = float(gameplay_real(game_play_res.value("UNIT", "WALKRMUL")));
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    register_unit_class(kReachWalkerType, nullptr);
    walkrmul = saved_walk_;
    unittest::calls().clear();
    CopperPotSuite::TearDown();
  }
  Unit& walker(Floor& f, i32 x, i32 y) { return person(f, kReachWalkerType, x, y); }
  // The first cell of the door's waiting area where a unit's block is free.
  void door_cell(i32& x, i32& y) const {
    i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
    const Floor& ground = *pot->get_floor(1);
    for (y = y1; y < y2; ++y)
      for (x = x1; x < x2; ++x)
        if (ground.check_area(x, y, x + 1, y + 1, true)) return;
    FAIL() << "the door's waiting area is taken";
  }
  // The cell upstairs where a unit stands once it has climbed.
  void stair_exit(i32& x, i32& y) const {
    ItemStairs* stairs = pot->get_floor_stairs(2);
    ASSERT_NE(stairs, nullptr);
    ItemPlace place;
    stairs->get_place(place);
    i32 dir = 0;
    ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, x, y, dir, ORDER_USE_STAIR_DOWN, 0, 0));
  }
  // Frames of 16 ms until `done` holds; false when it never did.
  template <class Done>
  static bool run(Unit& u, Done done, i32 limit = 30000) {
    for (i32 i = 0; i < limit; ++i) {
      if (done()) return true;
      sys.game_ms += 16;
      u.process();
    }
    return done();
  }
  // Every item of the storey that passes the test.
  template <class Test>
  static std::vector<ItemPlace> items_of(const Floor& f, Test test) {
    std::vector<ItemPlace> out;
    for (i32 i = 1; i <= f.item_count(); ++i)
      if (Item* it = f.get_item2(i); it && test(*it)) {
        it->get_place(out.emplace_back());
      }
    return out;
  }

 private:
  float saved_walk_ = 0;
};

// Each dining chair from behind, as the tables stand: the walker comes in
// at the door, climbs the stairs for a chair upstairs, sits and ends on the
// chair.
TEST_F(UnitDemoReachTest, EveryDiningChairIsSatOnFromTheDoor) {
  i32 chairs = 0;
  for (i32 n = 1; n <= 2; ++n) {
    Floor& storey = *pot->get_floor(n);
    for (const ItemPlace& chair : items_of(storey, [](Item& it) { return it.as_dining_chair() != nullptr; })) {
      SCOPED_TRACE(testing::Message() << "storey " << n << " chair at " << chair.x1 << "," << chair.y1);
      ++chairs;
      i32 x = 0, y = 0;
      door_cell(x, y);
      Unit& u = walker(*pot->get_floor(1), x, y);
      if (n == 2) {
        ItemStairs* stairs = pot->get_floor_stairs(1);
        ASSERT_NE(stairs, nullptr);
        ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_USE_STAIR_UP, u32(stairs->item_recno), stairs->x1, stairs->y1, 0)),
                  2);
        ASSERT_TRUE(run(u, [&] { return u.f.cur_order.order != ORDER_USE_STAIR_UP; }));
        ASSERT_EQ(u.f.floor, storey.floor_recno);
      }
      ASSERT_EQ(u.sit_on(chair, 0), 2);
      EXPECT_EQ(u.f.cur_order.order, ORDER_SIT_BACK);  // the table stands in front
      run(u, [&] { return (u.f.flags & Unit::kSeated) || u.f.cur_order.order == ORDER_STOP; });
      EXPECT_TRUE(u.f.flags & Unit::kSeated);
      EXPECT_EQ(u.f.seat_item, u32(chair.item->item_recno));
      EXPECT_EQ(u.f.floor, storey.floor_recno);
      remove_units();
    }
  }
  EXPECT_EQ(chairs, 8);
}

// Where a unit stands to use the things of the service: the use block is
// free and a walker reaches it from the door (in a walled room, from a spot
// of that room; upstairs, from the top of the stairs).
TEST_F(UnitDemoReachTest, ServiceUseCellsAreFreeAndReachable) {
  struct Use {
    i16 type;  // item type; 0 for a dining chair
    i32 order, slot;
    const char* what;
  };
  const Use uses[] = {
      {0, 42, 0, "serving at a dining chair"},
      {12, 41, 0, "taking food from the counter"},
      {12, 0, 0, "putting food on the counter"},
      {21, 48, 0, "washing at the sink"},
      {13, 49, 0, "loading the dishwasher"},
      {117, 0, 0, "a guest at the desk"},
      {117, 0, 1, "the receptionist behind the desk"},
      {66, 57, 0, "the food lift below"},
      {67, 56, 0, "the food lift above"},
  };
  for (const Use& use : uses) {
    i32 found = 0;
    for (i32 n = 1; n <= 2; ++n) {
      Floor& storey = *pot->get_floor(n);
      const auto wanted = [&](Item& it) {
        return use.type ? it.item_type == use.type : it.as_dining_chair() != nullptr;
      };
      for (const ItemPlace& place : items_of(storey, wanted)) {
        SCOPED_TRACE(testing::Message() << use.what << " on storey " << n << " at " << place.x1 << "," << place.y1);
        ++found;
        i32 ux = 0, uy = 0, dir = 0;
        ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, ux, uy, dir, use.order, 0, use.slot));
        EXPECT_TRUE(storey.check_area(ux, uy, ux + 1, uy + 1, true)) << ux << "," << uy;
        i32 x = 0, y = 0;
        if (const u16 room = storey.get_room_at(ux, uy); room && room_array[room]->wall_texture != 0) {
          ASSERT_TRUE(storey.find_random_spot(x, y, room));
        } else if (n == 1) {
          door_cell(x, y);
        } else {
          stair_exit(x, y);
        }
        Unit& u = walker(storey, x, y);
        EXPECT_TRUE((x == ux && y == uy) || u.search_path(ux, uy, true))
            << "from " << x << "," << y << " to " << ux << "," << uy;
        remove_units();
      }
    }
    EXPECT_GT(found, 0) << use.what;
  }
}

}  // namespace
