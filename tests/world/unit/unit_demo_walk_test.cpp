// A walker in The Copper Pot of the built demo data, as the new game opens
// Harbourton: a unit of a test class on the restaurant's own storeys, its
// clips from the demo's PERSON set, stepped frame by frame at 16 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_move.h"
#include "world/unit/unit_order.h"

namespace {

using unittest::RecordingUnit;

// A unit type the game gives no class of its own.
constexpr i32 kWalkerType = 10;

class UnitDemoWalkTest : public kvtest::DemoGameSuite {
 protected:
  UnitDemoWalkTest() : DemoGameSuite("unit_demo_walk") {}
  void SetUp() override {
    DemoGameSuite::SetUp();
    if (!entered()) return;
    saved_speed_ = sys.speed, saved_elapsed_ = sys.elapsed_ms;
    register_unit_class(kWalkerType, [] { return static_cast<Unit*>(new RecordingUnit); });
    misc.set_seed(8707);
    kvtest::load_demo_tables();
    GamePlayConst::load();
    // The model classes find their clip sets by name.
    animation_res.init();
    model_res.init();
    firms.load_constants();
    group_array.init();
    game.create_groups();
    GameClock::load_settings();
    visitor_array.init();
    const i32 record = city_array.open_city_file("Harbourton.MAP");
    ASSERT_GT(record, 0);
    for (u16 o : city_array[record]->firms)
      if (Firm* f = restaurant_of(o); f && std::strcmp(f->get_name(), "The Copper Pot") == 0) pot = f;
    ASSERT_NE(pot, nullptr);
    ASSERT_EQ(pot->get_floor_count(), 2);
    pot->open_state = kFirmOpen;
    pot->in_business = 1;
    pot->sim_mode = 1;
    person_class = u16(model_res.search_class("CUST_M_ADULT"));
    ASSERT_GT(person_class, 0);
    sys.speed = 1;
    sys.elapsed_ms = 16;
    unittest::calls().clear();
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    register_unit_class(kWalkerType, nullptr);
    visitor_array.deinit();
    animation_res.deinit();
    sys.speed = saved_speed_, sys.elapsed_ms = saved_elapsed_;
    unittest::calls().clear();
    DemoGameSuite::TearDown();
  }

  // A walker made by the storey, its clips those of the PERSON set.
  Unit& walker(Floor& f, i32 x, i32 y) {
    const u16 r = f.create_unit(kWalkerType, x, y, nullptr, 0, 0, 0);
    EXPECT_GT(r, 0);
    Unit& u = *unit_array[r];
    u.f.look.model_class = person_class;
    u.choose_anim_set();
    EXPECT_NE(u.anim_set, nullptr);
    return u;
  }
  // One frame of the game at 16 ms.
  static void frame(Unit& u) {
    sys.game_ms += 16;
    u.process();
  }

  Firm* pot = nullptr;
  u16 person_class = 0;
  GameTrafficLink traffic;
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  CityGameLink cities;
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, cities};

 private:
  i16 saved_speed_ = 0;
  u32 saved_elapsed_ = 0;
};

// Up from the ground storey and down again from the upper one: the
// staircase has its 8 x 9 footprint at the stair cells, each order's use
// position lies on the landing by the first stair point, every stair point
// is reached at its place, the heights run through the landing, and the
// unit stands on the other storey at the use cell, facing away from the
// stairs.
TEST_F(UnitDemoWalkTest, UnitStairsTheDemoStaircaseIsClimbedPointByPoint) {
  EXPECT_EQ(walkrmul, 48.0f);
  struct Way {
    i32 order, from, to, table;
    float landing, end;
  };
  for (const Way& w : {Way{ORDER_USE_STAIR_UP, 1, 2, 0, 64, 160}, Way{ORDER_USE_STAIR_DOWN, 2, 1, 1, -96, -160}}) {
    SCOPED_TRACE(w.order);
    Floor& from = *pot->get_floor(w.from);
    ItemStairs* stairs = pot->get_floor_stairs(w.from);
    ASSERT_NE(stairs, nullptr);
    EXPECT_EQ(std::vector<i32>({stairs->x1, stairs->y1, stairs->x2, stairs->y2, stairs->direction}),
              std::vector<i32>({15, 5, 22, 13, 0}));
    ItemPlace place;
    stairs->get_place(place);
    i32 ux = 0, uy = 0, udir = 0;
    ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, ux, uy, udir, w.order, 0, 0));
    const auto& table = stair_table(w.table);
    const StairPoint first = stair_world_point(table[0], stairs->x1, stairs->y1, 0);
    // The use block stands on the landing, in line with the first point.
    EXPECT_EQ(float(ux * 16 + 16), first.x);
    EXPECT_GE(uy, stairs->y1 - 3);
    EXPECT_LT(uy + 1, stairs->y1);
    EXPECT_EQ(udir, 0);
    EXPECT_TRUE(from.check_area(ux, uy, ux + 1, uy + 1, false));

    unittest::calls().clear();
    Unit& u = walker(from, ux, uy);
    u.f.task.task = RecordingUnit::kFirstTask;
    ASSERT_EQ(u.go_to(UnitDestination::set(w.order, u32(stairs->item_recno), stairs->x1, stairs->y1, 0)), 2);
    std::vector<i32> reached;
    float last_z = 0;
    bool steady = true;
    i32 frames = 0;
    while (u.f.cur_order.order == w.order && frames++ < 5000) {
      const i32 a = u.f.action.action;
      frame(u);
      if (u.f.cur_order.order != w.order) break;
      steady = steady && (w.end > 0 ? u.f.pos_z >= last_z : u.f.pos_z <= last_z);
      last_z = u.f.pos_z;
      const i32 k = a - (w.table == 0 ? 42 : 49);
      if (u.f.action.action == a || k < 0 || k > 5) continue;
      // The action that has just ended put the unit on its stair point.
      const StairPoint p = stair_world_point(table[size_t(k)], stairs->x1, stairs->y1, 0);
      EXPECT_FLOAT_EQ(u.f.pos_x + 16, p.x) << k;
      EXPECT_FLOAT_EQ(u.f.pos_y + 16, p.y) << k;
      EXPECT_FLOAT_EQ(u.f.pos_z, p.z) << k;
      EXPECT_EQ(u.f.facing, p.dir * 32) << k;
      EXPECT_EQ(p.z, k == 0 ? 0.0f : k == 5 ? w.end : w.landing) << k;
      reached.push_back(k);
    }
    EXPECT_TRUE(steady);
    EXPECT_EQ(reached, (std::vector<i32>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(u.f.cur_order.order, ORDER_STOP);
    EXPECT_EQ(std::count(unittest::calls().begin(), unittest::calls().end(), "done 1 13"), 1);
    EXPECT_EQ(u.f.floor, pot->get_floor(w.to)->floor_recno);
    EXPECT_EQ(u.f.pos_z, 0.0f);
    EXPECT_EQ(u.cell_x(), ux);
    EXPECT_EQ(u.cell_y(), uy);
    EXPECT_EQ(u.f.facing, udir * 32);
    unit_array.clear();
  }
}

}  // namespace
