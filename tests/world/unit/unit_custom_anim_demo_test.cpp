// The demo EATING script on a unit of the person set in The Copper Pot of
// the built demo data: each clip plays for its length through ORDER_CUSTOM,
// the weighted jump repeats, and the order ends held in the Stop clip.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "game/script_res.h"
#include "game/seams/game_unit_seam.h"
#include "game/tables/animation_res.h"
#include "game/tables/cust_anim_res.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_links.h"
#include "world/unit/unit_order.h"

namespace {

// Plays one table-driven script on a real city floor and records every clip as the order runs. The
// fixture clears the units and empties the tables in TearDown, but only when the suite was
// entered. The test loads the tables, finds the floor, places a unit, then alternates between
// reading the unit's action and advancing the shared clock sys.game_ms. A changed action_start
// marks a new clip, so the same clip drawn twice in a row still counts twice.
class UnitCustomAnimDemoTest : public kvtest::DemoGameSuite {
 protected:
  UnitCustomAnimDemoTest() : DemoGameSuite("custom_anim_demo") {}
  void TearDown() override {
    if (entered()) {
      unit_array.clear();
      register_unit_class(kUnitServer, nullptr);
      cust_anim_res.deinit();
      script_res.release();
      animation_res.deinit();
    }
    DemoGameSuite::TearDown();
  }
  UnitGameLink units;
  // Must stay declared after units: members are destroyed in reverse order, so the swap goes
  // first, while the link it refers to still exists.
  SeamSwap<GameUnitSeam> units_swap{game_unit_seam, install_game_unit_seam, units};
};

TEST_F(UnitCustomAnimDemoTest, UnitCustomAnimEatingPlaysEachClipForItsLengthAndHoldsTheStop) {
  misc.set_seed(5);
  kvtest::load_demo_tables();
  const i32 record = city_array.open_city_file("Harbourton.MAP");
  ASSERT_GT(record, 0);
  Floor* ground = nullptr;
  for (u16 o : city_array[record]->firms)
    if (Firm* f = restaurant_of(o); f && std::strcmp(f->get_name(), "The Copper Pot") == 0) ground = f->get_floor(1);
  ASSERT_NE(ground, nullptr);
  script_res.init();
  cust_anim_res.init();
  animation_res.init();
  const i32 eating = cust_anim_res.search("EatAtTable");
  ASSERT_GT(eating, 0);

  // A unit that plays the person set.
  register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new unittest::RecordingUnit); });
  const i16 person = animation_res.search("PERSON");
  ASSERT_GT(person, 0);
  i32 x = 0, y = 0;
  ASSERT_TRUE(ground->find_random_spot(x, y, 0));
  Unit& u = *unit_array[unit_array.add(kUnitServer)];
  u.init(kUnitServer, ground->floor_recno, x, y, UnitLook{});
  // Set by hand before the start, because clip lengths are read through this set.
  u.anim_set = animation_res(person);
  ASSERT_NE(u.anim_set, nullptr);

  u.start_custom_anim(eating);
  std::vector<std::string> clips;
  std::vector<bool> full_length;
  u32 started = sys.game_ms;
  float length = 0;
  // The frame limit allows 320 seconds of game time (20000 x 16 ms), so a script that never ends
  // fails the checks below rather than hanging.
  for (i32 frame = 0; frame < 20000 && u.f.cur_order.order == kOrderCustom; ++frame) {
    if (u.f.action.action == kActionCustomClip && (clips.empty() || u.f.action_start != started)) {
      // Runs before started and length are overwritten: both still describe the previous clip, and
      // the clock now stands at the frame that replaced it.
      if (!clips.empty()) full_length.push_back(float(sys.game_ms - started) >= length);
      started = u.f.action_start;
      length = u.get_anim_duration();
      clips.push_back(u.get_custom_anim_clip());
      // What the actor plays for action 502 is the script's clip.
      EXPECT_STREQ(animation_res.get_order_anim_name(kActionCustomClip, Unit::kObjectType, &u, u.anim_set),
                   clips.back().c_str());
      EXPECT_GT(length, 0) << clips.back();
    }
    sys.game_ms += 16;
    u.process_order();
  }
  // The last clip has no successor to trigger the check in the loop, so it is measured here, at
  // the frame where the order ended.
  full_length.push_back(float(sys.game_ms - started) >= length);
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(clips[0], "Eat1");
  for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(clips[i] == "Eat2" || clips[i] == "EatFork1") << clips[i];
  for (bool full : full_length) EXPECT_TRUE(full);
  EXPECT_EQ(u.f.cur_order.order, ORDER_STOP);
  EXPECT_EQ(u.f.action.action, kActionCustomStop);
  EXPECT_STREQ(u.get_custom_anim_clip(), "SitIdle");
  EXPECT_TRUE(u.anim_counters.empty());
}

}  // namespace
