#pragma once
// A googletest suite on the demo day's program: brought up once for the
// suite in the folder `Derived::kFolder`, each test skipped without demo
// data, the day stopped after each test and the program released after the
// suite.
#include <gtest/gtest.h>

#include "support/demo_day.h"
#include "support/demo_day_suite.h"

namespace kvtest {

template <class Derived, class Base = ::testing::Test>
class DemoDayFixture : public Base {
 protected:
  static void SetUpTestSuite() { entered_ = enter_demo_day_suite(Derived::kFolder); }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(leave_demo_day_suite());
    entered_ = false;
  }
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
  }
  void TearDown() override {
    if (entered_) day.stop();
  }

  static inline bool entered_ = false;
  DemoDay day;
};

}  // namespace kvtest
