// Opinion conditions: the operators, the variables read from the customer,
// its visitor, the restaurant and its menu, and the choice of a variant.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game_clock.h"
#include "world/food/food_menu.h"
#include "world/staff/opinion_cond.h"
#include "world/staff/opinion_fixture.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/visitor.h"

namespace {

using opiniontest::opinion_source;
using opiniontest::Variant;

// Runs conditions through the whole chain: the source text is compiled to a file, read back as the
// catalogue, then evaluated against a live customer. A wrong result can therefore come from the
// compiler or the reader as well as from the evaluator.
class OpinionCondTest : public opiniontest::OpinionTest {
 protected:
  // Each condition compiled as opinion i + 1 of one catalogue.
  void use_conditions(const std::vector<std::string>& conds) {
    // Ids start at 1 without gaps, as use_catalogue requires, so conds[0] becomes opinion 1. Each
    // opinion gets a single variant, which is why holds() asks for variant 1.
    std::string source;
    for (size_t i = 0; i < conds.size(); ++i) source += opinion_source(i32(i + 1), {{1, "x", conds[i]}});
    use_catalogue(source);
  }
  static bool holds(i32 id, const UnitCustomer& c) {
    return OpinionCond::evaluate(opinion_res[i16(id)].sub_opinion(1), c);
  }
  // Fills the customer's course number i, counted from 1. The state defaults to eaten, so a course
  // being eaten has to be asked for with kOrdered.
  static void course(UnitCustomer& c, i32 i, i8 type, i8 rating, float price = 0, u32 state = Course::kEaten) {
    Course& k = c.course(i);
    k.type = type, k.rating = rating, k.price = price, k.state = state;
    // The count is raised but not lowered: rewriting course 3 after course 4 exists leaves it at
    // 4.
    c.tail.course_count = i16(std::max<i32>(c.tail.course_count, i));
  }
};

TEST_F(OpinionCondTest, OperatorsAndNumbers) {
  // The table fixes the edge results as well as the precedence: dividing by zero gives 0, 0 ^ 0
  // gives 1, and 7 - 2 * 3 is 1 because the product is taken first.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0", false},
      {"0.5", true},
      {"5 / 0 == 0", true},
      {"0 ^ 0 == 1", true},
      {"2 ^ 3 == 8", true},
      {"7 - 2 * 3 == 1", true},
      {"(7 - 2) * 3 == 15", true},
      {"9 / 2 == 4.5", true},
      {"1 && 0", false},
      {"0 || 2", true},
      {"0 || 0", false},
      {"3 != 3", false},
      {"2 <= 2", true},
      {"3 >= 4", false},
      {"1 < 2 && 2 > 1", true},
  };
  std::vector<std::string> conds;
  for (const auto& c : cases) conds.push_back(c.first);
  use_conditions(conds);
  UnitCustomer& c = guest();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(holds(i32(i + 1), c), cases[i].second) << cases[i].first;
  // 0 to a negative power is 1 as well; a power is worked in double.
  EXPECT_EQ(OpinionCond::apply(5, 0, -2), 1.0f);
  // Operator code 5 is the power, so this is the square root of 2, compared with a tolerance
  // because it has no exact float value.
  EXPECT_FLOAT_EQ(OpinionCond::apply(5, 2, 0.5f), 1.4142135f);
  // The stack grew to the longest condition and is kept.
  EXPECT_EQ(OpinionCond::stack_capacity(), 12);
}

// These programs are built by hand because the catalogue reader ends with a fatal error on codes
// such as operand 101, so they could not reach the evaluator through a file.
TEST_F(OpinionCondTest, UnbalancedOrDamagedProgramsAreFalse) {
  UnitCustomer& c = guest();
  struct Case {
    const char* what;
    std::vector<CondItem> items;
  } cases[] = {
      {"nothing", {}},
      {"an operator alone", {CondItem::make(false, 1)}},
      {"an operator short of one value", {CondItem::make(true, 14, 1), CondItem::make(false, 13)}},
      {"an unknown operator", {CondItem::make(true, 14, 1), CondItem::make(true, 14, 1), CondItem::make(false, 20)}},
      {"an unknown operand", {CondItem::make(true, 101)}},
  };
  for (Case& k : cases) {
    SubOpinionInfo sub{};
    // The record borrows the vector's storage, so the case must outlive the evaluation. For the
    // empty case the count of 0 is what matters.
    sub.cond = k.items.data();
    sub.cond_count = i8(k.items.size());
    EXPECT_FALSE(OpinionCond::evaluate(sub, c)) << k.what;
  }
}

TEST_F(OpinionCondTest, TheCustomerAndItsVisitor) {
  UnitCustomer& c = guest();
  Visitor& v = *c.get_visitor();
  // Average quality: dishes of 60 and 80 and a drink; an unrated dish is
  // left out.
  course(c, 1, 4, 60);
  // The two dishes alone would average 70. The expected 80 equals (60 + 80 + 100) / 3, the result
  // when the drink counts as 100.
  course(c, 2, 4, 80);
  course(c, 3, 16, -1);
  EXPECT_EQ(OpinionCond::variable(23, c), 80);
  // The unrated dish leaves the average at 80 but still counts as a course, so variable 30 is 4.
  course(c, 4, 4, -1);
  EXPECT_EQ(OpinionCond::variable(23, c), 80);
  EXPECT_EQ(OpinionCond::variable(30, c), 4);
  // No course being eaten, then the drink being eaten, then a dish.
  EXPECT_EQ(OpinionCond::variable(24, c), 0);
  EXPECT_EQ(OpinionCond::variable(29, c), 0);
  // Rewrites the drink as the current course. Its price is reported, while variable 29 stays 0
  // until a dish is current.
  course(c, 3, 16, -1, 4.5f, Course::kOrdered);
  EXPECT_EQ(OpinionCond::variable(28, c), 4.5f);
  EXPECT_EQ(OpinionCond::variable(29, c), 0);
  // Courses 2 and 3 are now both in kOrdered, and the quality, price and dish flag all come from
  // the dish in course 2.
  course(c, 2, 4, 80, 12, Course::kOrdered);
  EXPECT_EQ(OpinionCond::variable(24, c), 80);
  EXPECT_EQ(OpinionCond::variable(28, c), 12);
  EXPECT_EQ(OpinionCond::variable(29, c), 1);

  // A wait begun at 23:50 and judged at 00:10 lasted 20 minutes.
  c.head.stamps[UnitCustomer::kWaitPlace] = 1430;
  // The allowance is taken off the wait: 10 + 1440 - 1430 = 20 minutes across midnight, less 5,
  // leaves 15.
  c.head.stage_allowance[1] = 5;
  game_clock.minute = 10;
  EXPECT_EQ(OpinionCond::variable(43, c), 15);
  c.head.stamps[UnitCustomer::kAllEaten] = 600;
  c.head.stage_allowance[4] = 10;
  // No midnight here: 640 - 600 = 40 minutes since everything was eaten, less the allowance of 10,
  // gives 30.
  game_clock.minute = 640;
  EXPECT_EQ(OpinionCond::variable(46, c), 30);

  const struct {
    u8 origin, gender;
    float local, tourist, male, female;
  } people[] = {{Visitor::kLocal, 1, 1, 0, 1, 0}, {Visitor::kTourist, 2, 0, 1, 0, 1}};
  // Both fields change between the rows, so each of the four flags is seen as 1 and as 0.
  for (const auto& p : people) {
    v.f.origin = p.origin, v.f.gender = p.gender;
    EXPECT_EQ(OpinionCond::variable(31, c), p.local);
    EXPECT_EQ(OpinionCond::variable(32, c), p.tourist);
    EXPECT_EQ(OpinionCond::variable(41, c), p.male);
    EXPECT_EQ(OpinionCond::variable(42, c), p.female);
  }
  // The modifier's boundaries.
  for (auto [q, m] : {std::pair{50, -1}, {51, 0}, {80, 0}, {81, 1}}) {
    // One expectation feeds both variables: 22 returns it as it stands, 100 returns its band, -1
    // up to 50, 0 from 51 to 80 and 1 from 81.
    v.f.quality_expectation = i8(q);
    EXPECT_EQ(OpinionCond::variable(100, c), m) << q;
    EXPECT_EQ(OpinionCond::variable(22, c), q);
  }
  c.tail.bill = 42;
  EXPECT_EQ(OpinionCond::variable(33, c), 42);
  // Nobody is judged: no skill.
  EXPECT_EQ(OpinionCond::variable(48, c), 0);
}

TEST_F(OpinionCondTest, StaffSkillReadsTheJudgedStaffMemberWhileItLives) {
  // The unit array needs this factory to make a server. It is unregistered at the end so that
  // later tests do not inherit it.
  register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new UnitStaff); });
  UnitCustomer& c = guest();
  const i32 waiter = unit_array.add(kUnitServer);
  unit_array[waiter]->as_staff()->staff.skill = 73;
  opinion_array.set_judged_staff(unit_array[waiter]);
  EXPECT_EQ(OpinionCond::variable(48, c), 73);
  // A customer is no staff member; a deleted unit is nobody.
  opinion_array.set_judged_staff(&c);
  // Passing a customer also drops the waiter set before, rather than keeping the old one.
  EXPECT_EQ(opinion_array.judged_staff(), nullptr);
  opinion_array.set_judged_staff(unit_array[waiter]);
  // The judged waiter is deleted without being cleared first; the lookup must notice this and
  // return null instead of a stale pointer.
  unit_array.del(waiter);
  EXPECT_EQ(opinion_array.judged_staff(), nullptr);
  EXPECT_EQ(OpinionCond::variable(48, c), 0);
  register_unit_class(kUnitServer, nullptr);
}

TEST_F(OpinionCondTest, MenuGapsFollowTheExpectation) {
  // Two appetizers, no soup, two main courses and a dessert.
  const i32 counts[16] = {0, 0, 2, 0, 2, 1};
  // menu_gap asks for the number of dishes of a type through this callback, so the gap rules can
  // be checked without a menu.
  auto n = [&](i32 type) { return counts[type]; };
  EXPECT_EQ(OpinionCond::menu_gap(71, -1, n), 0);
  EXPECT_EQ(OpinionCond::menu_gap(71, 1, n), 5);
  EXPECT_EQ(OpinionCond::menu_gap(73, 0, n), 1 + 3 + 3 + 2);
  // Nothing of the coffee division: wanted 2, 2, 2, 2 and 4 at level 2.
  EXPECT_EQ(OpinionCond::menu_gap(75, 0, n), 12);
  EXPECT_EQ(OpinionCond::menu_gap(79, 1, n), 4 + 4 + 5 + 5 + 6);
  EXPECT_EQ(OpinionCond::menu_gap(70, 0, n), 0);

  // The same through the restaurant's menu.
  UnitCustomer& c = guest();
  // The menu repeats the counts above: two dishes of type 2, two of type 4 and one of type 5. A
  // failed addition stops the test, since the later totals depend on all five.
  ASSERT_GT(add_dish_of_type(2, 5), 0);
  ASSERT_GT(add_dish_of_type(2, 7, 1), 0);
  ASSERT_GT(add_dish_of_type(4, 20), 0);
  ASSERT_GT(add_dish_of_type(4, 30, 1), 0);
  ASSERT_GT(add_dish_of_type(5, 6), 0);
  // An expectation of 50 gives modifier -1, so variable 71 must match menu_gap(71, -1, n), which
  // is 0. At 81 the modifier is 1 and the gap is 5.
  c.get_visitor()->f.quality_expectation = 50;
  EXPECT_EQ(OpinionCond::variable(55, c), 2);
  EXPECT_EQ(OpinionCond::variable(57, c), 2);
  EXPECT_EQ(OpinionCond::variable(69, c), 5);
  EXPECT_EQ(OpinionCond::variable(71, c), 0);
  c.get_visitor()->f.quality_expectation = 81;
  EXPECT_EQ(OpinionCond::variable(71, c), 5);
}

TEST_F(OpinionCondTest, TheRestaurantAndItsStorey) {
  UnitCustomer& c = guest();
  firm->overall_rating = 64;
  firm->food_rating = 55.5f;
  firm->dirty_tableware = 12;
  EXPECT_EQ(OpinionCond::variable(17, c), 64);
  EXPECT_EQ(OpinionCond::variable(82, c), 64);
  EXPECT_EQ(OpinionCond::variable(16, c), 55.5f);
  EXPECT_EQ(OpinionCond::variable(49, c), 12);
  EXPECT_EQ(OpinionCond::variable(21, c), float(c.get_floor()->usable_count));
  EXPECT_EQ(OpinionCond::variable(50, c), OpinionCond::variable(89, c));
  EXPECT_EQ(OpinionCond::variable(96, c), 1);  // a Steakhouse is a restaurant
  EXPECT_EQ(OpinionCond::variable(97, c), 0);
  // Outside a restaurant the restaurant's variables are 0.
  c.f.floor = 0;
  // The restaurant is reached through the customer's storey. Codes 16, 17, 49 and 82 gave nonzero
  // values above, so their 0 here comes from the cleared storey.
  for (i32 code : {15, 16, 17, 18, 20, 21, 49, 82}) EXPECT_EQ(OpinionCond::variable(code, c), 0) << code;
}

TEST_F(OpinionCondTest, TheMostSeriousVariantThatHoldsIsChosen) {
  // Seriousness 2, 5 and 7 at rising expectations.
  use_catalogue(opinion_source(1, {{5, "b", "CUSTOMER_QUALITY_EXPECTATION > 20"},
                                   {2, "a", "CUSTOMER_QUALITY_EXPECTATION > 10"},
                                   {7, "c", "CUSTOMER_QUALITY_EXPECTATION > 30"}}));
  UnitCustomer& c = guest();
  Opinion o;
  o.set(1, c.f.record_no, i16(firm->record_no));
  // Variants are numbered by rising seriousness, not by source order: at 15 just the second one
  // written holds, yet the result is 1. At 40 all three hold and the last wins; at 5 none does,
  // giving 0.
  for (auto [q, chosen] : {std::pair{40, 3}, {15, 1}, {5, 0}}) {
    c.get_visitor()->f.quality_expectation = i8(q);
    o.choose(c);
    EXPECT_EQ(o.sub_opinion, chosen) << q;
  }
  // The loop ended with no variant chosen, so one must be chosen again before its seriousness is
  // read.
  c.get_visitor()->f.quality_expectation = 40;
  o.choose(c);
  EXPECT_EQ(o.seriousness(), 7);
}

}  // namespace
