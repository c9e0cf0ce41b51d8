// Units are made by the constructor registered for their type.
#include "world/unit/unit_factory.h"

#include <gtest/gtest.h>

#include "core/err.h"
#include "support/test_support.h"

namespace {

// Units stand in by address: the factory hands on what the maker returns.
char cook_mark;
char waiter_mark;
Unit* make_cook() { return reinterpret_cast<Unit*>(&cook_mark); }
Unit* make_waiter() { return reinterpret_cast<Unit*>(&waiter_mark); }

}  // namespace

TEST(UnitFactory, CreatesByTypeAndAnswersNullForAnUnknownType) {
  UnitFactory factory;
  EXPECT_EQ(factory.create(3), nullptr);
  factory.add(3, make_cook);
  factory.add(7, make_waiter);
  EXPECT_EQ(factory.create(3), reinterpret_cast<Unit*>(&cook_mark));
  EXPECT_EQ(factory.create(7), reinterpret_cast<Unit*>(&waiter_mark));
  EXPECT_EQ(factory.create(4), nullptr);
}

TEST(UnitFactory, ASecondConstructorForATypeIsFatal) {
  UnitFactory factory;
  factory.add(3, make_cook);
  EXPECT_FATAL(factory.add(3, make_waiter), "unit type 3");
  EXPECT_EQ(factory.create(3), reinterpret_cast<Unit*>(&cook_mark));
}
