// Carried props: taking and refusing them, the two lists and their hands,
// fades in and out over game time, kept props and the unwatched restaurant.
#include "world/firm/dining_fixture.h"
#include "world/unit/unit_fixture.h"

#include <vector>

#include "support/recording_game_seams.h"

namespace {

using unittest::RecordingUnit;

class UnitPropTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new RecordingUnit); });
    cup = id_of("TEA_PL");
    cup_type = item_res[cup].type;
    // The cup stands in for a carried type: its type's carry flag is raised.
    flags = &const_cast<ItemTypeInfo&>(item_res.get_item_type(cup_type)).flags;
    saved_flags = *flags;
    *flags |= ItemTypeInfo::kUnitFlag;
    saved_speed = sys.speed, saved_elapsed = sys.elapsed_ms;
  }
  void TearDown() override {
    *flags = saved_flags;
    sys.speed = saved_speed, sys.elapsed_ms = saved_elapsed;
    unit_array.clear();
    register_unit_class(kUnitServer, nullptr);
    DiningTest::TearDown();
  }
  // A unit in a watched restaurant.
  Unit& watched_unit() {
    Floor& f = firm_floor();
    f.get_firm()->sim_mode = 1;
    Unit& u = *unit_array[unit_array.add(kUnitServer)];
    u.init(kUnitServer, f.floor_recno, 3, 3, UnitLook{});
    return u;
  }
  static void frames(Unit& u, i32 n) {
    for (i32 i = 0; i < n; ++i) u.fade_props();
  }

  i16 cup = 0, cup_type = 0;
  u8* flags = nullptr;
  u8 saved_flags = 0;
  i16 saved_speed = 0;
  u32 saved_elapsed = 0;
};

TEST_F(UnitPropTest, UnitPropAttachRefusesBadRecordsAndAFifthPerList) {
  Unit& u = watched_unit();
  EXPECT_EQ(u.attach_prop(0, 1, 10, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(u.attach_prop(item_res.count() + 1, 1, 10, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(u.attach_prop(id_of("TABLE1"), 1, 10, nullptr, 0, 0, 0, 0), 0);  // not a carried type
  const float offset[3] = {1, 2, 3};
  const i32 first = u.attach_prop(cup, UnitProp::kLeftHand, 25, offset, 0, 4, 5, 6);
  ASSERT_GT(first, 0);
  EXPECT_EQ(u.props[0][0].fade, 10);  // clamped
  EXPECT_EQ(u.props[0][0].offset[2], 3.0f);
  EXPECT_EQ(u.props[0][0].angles[1], 5);
  EXPECT_TRUE(item_array[first]->flags & Item::kHeld);
  EXPECT_EQ(item_array[first]->alpha, 255);  // step 10 shows at once
  EXPECT_GT(u.carry_item_by_name("TEA_PL", 'h', 3), 0);
  EXPECT_EQ(item_array[i32(u.props[0][1].item)]->alpha, 0);  // fades in
  EXPECT_GT(u.carry_item(cup_type, 'x', 3), 0);
  EXPECT_GT(u.carry_item(cup_type, 'l', 3), 0);
  const i32 items = item_array.size();
  EXPECT_EQ(u.carry_item(cup_type, 'l', 3), 0);  // a fifth in the first list
  EXPECT_EQ(item_array.size(), items);
  EXPECT_GT(u.carry_item(cup_type, 'r', 3), 0);  // the right hand's list has room
  EXPECT_EQ(u.carried_item_count_1(), 4);
  EXPECT_EQ(u.carried_item_count_2(), 1);
  u32 found = 0;
  char hand = 0;
  EXPECT_TRUE(u.find_carried_item(cup_type, found, hand));
  EXPECT_EQ(hand, 'l');
  EXPECT_EQ(found, u.props[0][3].item);
  EXPECT_FALSE(u.find_carried_item(cup_type + 1, found, hand));
  EXPECT_EQ(found, 0u);

  // The head prop lives in the first list: releasing the left hand takes it.
  u.release_hand('l', -10, true);
  EXPECT_EQ(u.carried_item_count_1(), 0);
  EXPECT_EQ(u.carried_item_count_2(), 1);
  EXPECT_EQ(item_array[first], nullptr);
}

TEST_F(UnitPropTest, UnitPropLeavingTheStoreyReleasesTheUnitsActors) {
  RecordingViewApi views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  std::vector<u32> released;
  views.on_actor_listed = [](u32 a) { return a != 0 && a != 45; };
  views.on_release_city_actor = [&](u32 a) { released.push_back(a); };
  Unit& u = watched_unit();
  Floor& f = firm_floor();
  f.add_unit(u16(u.f.record_no), false);
  const u32 left = u32(u.carry_item(cup_type, 'l', 10)), right = u32(u.carry_item(cup_type, 'r', 10));
  const u32 gone = u32(u.carry_item(cup_type, 'l', 10));
  item_array[i32(left)]->actor = 41, item_array[i32(right)]->actor = 42, item_array[i32(gone)]->actor = 45;
  u.f.actor = 40, u.f.head_actor = 43;
  f.remove_unit(f.find_unit(u16(u.f.record_no)), false);
  // The body, then each list's items from the last, then the head; an actor
  // the view no longer lists is only forgotten.
  EXPECT_EQ(released, (std::vector<u32>{40, 41, 42, 43}));
  EXPECT_EQ(u.f.actor, 0u);
  EXPECT_EQ(u.f.head_actor, 0u);
  EXPECT_EQ(item_array[i32(left)]->actor, 0);
  EXPECT_EQ(f.find_unit(u16(u.f.record_no)), 0);
}

TEST_F(UnitPropTest, UnitPropFadesOverGameTimeAndKeptPropsStay) {
  Unit& u = watched_unit();
  sys.elapsed_ms = 16;
  sys.speed = 1;
  const u32 a = u32(u.carry_item(cup_type, 'l', 10));
  const u32 b = u32(u.carry_item(cup_type, 'l', 10, nullptr, 1));  // kept
  const u32 c = u32(u.carry_item(cup_type, 'l', 10));
  // A kept prop outlives releases that are not forced.
  u.release_carried_items(-10, false);
  ASSERT_EQ(u.carried_item_count_1(), 1);
  EXPECT_EQ(u.props[0][0].item, b);
  EXPECT_EQ(item_array[i32(a)], nullptr);
  EXPECT_EQ(item_array[i32(c)], nullptr);
  // Step -1 fades over ten seconds of game time at speed 1.
  u.release_prop(b, 1, -1, true);
  EXPECT_TRUE(item_array[i32(b)]->flags & Item::kRemoving);
  frames(u, 600);  // 9.6 s
  ASSERT_NE(item_array[i32(b)], nullptr);
  EXPECT_GT(item_array[i32(b)]->alpha, 0);
  frames(u, 30);
  EXPECT_EQ(item_array[i32(b)], nullptr);
  EXPECT_EQ(u.carried_item_count_1(), 0);
  // At speed 4 a step-1 fade-in takes a quarter of the time.
  sys.speed = 4;
  const u32 d = u32(u.carry_item(cup_type, 'r', 1));
  frames(u, 150);  // 2.4 s, four times 0.6 s of fade
  EXPECT_LT(item_array[i32(d)]->alpha, 255);
  frames(u, 10);
  EXPECT_EQ(item_array[i32(d)]->alpha, 255);
  EXPECT_EQ(u.props[1][0].fade, 0);
}

TEST_F(UnitPropTest, UnitPropUnwatchedShowsAndDropsAtOnceAndListsStayPacked) {
  Unit& u = watched_unit();
  u.get_firm()->sim_mode = 2;
  const u32 a = u32(u.carry_item(cup_type, 'l', 1));
  const u32 b = u32(u.carry_item(cup_type, 'l', 1));
  const u32 c = u32(u.carry_item(cup_type, 'x', 1));
  EXPECT_EQ(item_array[i32(a)]->alpha, 255);
  u.release_prop(b, 1, -1, false);  // unwatched: gone at once
  EXPECT_EQ(item_array[i32(b)], nullptr);
  EXPECT_EQ(u.props[0][0].item, a);  // the later one moved forward
  EXPECT_EQ(u.props[0][1].item, c);
  EXPECT_EQ(u.props[0][2].item, 0u);
  u.drop_props(0, -1, false);  // the fourth place only
  EXPECT_EQ(u.carried_item_count_1(), 1);
  EXPECT_EQ(item_array[i32(c)], nullptr);
  // Releasing an item that is not listed does nothing.
  u.release_prop(c, 1, -10, true);
  EXPECT_EQ(u.carried_item_count_1(), 1);
  // A deleted prop item drops out when the list is counted.
  item_array.del_item(i32(a));
  EXPECT_EQ(u.carried_item_count_1(), 0);
}

}  // namespace
