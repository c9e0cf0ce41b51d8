#pragma once
// What the traffic and city section tests share: the car fixture's city
// with the visitor constants, and the walkers and visitors emptied after
// each test.
#include "world/traffic/car_fixture.h"
#include "world/traffic/visitor_fixture.h"
#include "world/traffic/walker.h"

namespace savetest {

class TrafficRowsTest : public cartest::CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    citytest::set_constants(roadtest::kVisitorConstants);
  }
  void TearDown() override {
    walker_array.deinit();
    visitor_array.deinit();
    CarTest::TearDown();
  }
};

}  // namespace savetest
