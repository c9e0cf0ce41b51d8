#pragma once
// What the contest panels' and the stage's fixtures share: the demo day's
// program brought up once for the suite in a data folder of its own
// (DemoSuiteTest), then for every test of an ArenaTest the demo day's world
// started with the player's chef, and the contest place (the newest city's
// last place building with a place).
#include <gtest/gtest.h>

#include "support/demo_day_suite.h"
#include "ui/widget_test_util.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace cctest {

class DemoSuiteTest : public ::testing::Test {
 protected:
  // From the fixture's own SetUpTestSuite, with the suite's folder.
  static void enter_suite(const char* folder) { entered_ = kvtest::enter_demo_day_suite(folder); }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  // Skips without demo data; a fixture's own SetUp goes on only when
  // suite_ready().
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(kvtest::DemoDay::is_up()) << kvtest::DemoDay::bring_up_error;
  }
  bool suite_ready() const { return !IsSkipped() && !HasFatalFailure(); }

  static inline bool entered_ = false;
  kvtest::DemoDay day_;
};

class ArenaTest : public DemoSuiteTest {
 protected:
  // The seed the demo day's world starts from.
  explicit ArenaTest(u32 world_seed = 4242) : world_seed_(world_seed) {}

  // Skips without demo data or without a place; a fixture's own SetUp goes
  // on only when arena_ready().
  void SetUp() override {
    DemoSuiteTest::SetUp();
    if (!suite_ready()) return;
    ASSERT_TRUE(day_.start_world(world_seed_)) << day_.error;
    ASSERT_TRUE(day_.add_player_chef()) << day_.error;
    for (i32 u = 1; u <= unit_array.size() && !chef_; ++u)
      if (Unit* unit = unit_array.is_deleted(u) ? nullptr : unit_array[u]; unit && unit->as_chef()) chef_ = u16(u);
    ASSERT_NE(chef_, 0);
    place_ = arena();
    if (!place_) GTEST_SKIP() << "the demo city has no place";
  }
  bool arena_ready() const { return place_ && suite_ready(); }

  static Place* arena() {
    for (i32 r = city_array.size(); r >= 1; --r) {
      City* city = city_array.is_deleted(r) ? nullptr : city_array[r];
      for (i32 b = city ? city->place_building_count() : 0; b >= 1; --b)
        if (PlaceBui* bui = city->get_place_building(b); bui && bui->get_place()) return bui->get_place();
    }
    return nullptr;
  }

  Place* place_ = nullptr;
  u16 chef_ = 0;
  widgettest::InputFrames input_;

 private:
  u32 world_seed_;
};

}  // namespace cctest
