/*
 * Decides whether one variant of an opinion applies to a customer. A condition is a list in
 * postfix order: evaluate pushes numbers and variables on a stack, and each operator replaces the
 * top two values with its result. variable turns a code into a current figure about the customer,
 * the restaurant or its menu, and reads as 0 when what it asks about is absent. The stack is
 * shared by all evaluations, so nothing called while a condition is being worked out may start
 * another. The staff skill comes from opinion_array's judged staff member, which must be set
 * beforehand.
 */
#include "world/staff/opinion_cond.h"

#include <cmath>

#include "core/stackt.h"
#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/item_res.h"
#include "game/tables/opinion_res.h"
#include "game/tables/recipe_res.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/staff/opinion_array.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

// Created on the first evaluation and kept, so that evaluating allocates
// nothing once it has grown to the longest condition.
StackT<float>& value_stack() {
  static StackT<float> stack;
  return stack;
}

enum : i32 {
  kItemSeat = 3,
  kItemDoor = 6,
  kItemReception = 15,
  kItemTable = 18,
  kTypeReceptionDesk = 117,
  kTypeToilet = 127,
  kRoomMaleRestroom = 2,
  kRoomFemaleRestroom = 3,
  kFirstRecipeType = 1,
};

// The first course being eaten, null without one.
const Course* current_course(const UnitCustomer& c) {
  const i32 i = c.find_course(Course::kOrdered);
  return i ? &c.course(i) : nullptr;
}

// Dishes rated 0 or more count their rating, unrated ones are left out and
// a beverage counts as 100; truncated.
float average_food_quality(const UnitCustomer& c) {
  // A dish rated 75, a drink and an unrated dish give a sum of 175 over n = 2, which the integer
  // division makes 87. With nothing to count the result is 0.
  i32 sum = 0, n = 0;
  for (i32 i = 1; i <= c.course_count(); ++i) {
    const Course& course = c.course(i);
    if (!course.is_active()) {
      sum += 100, ++n;
    } else if (course.rating >= 0) {
      sum += course.rating, ++n;
    }
  }
  return n ? float(sum / n) : 0;
}

// Minutes from the stamp to now, over midnight when negative, less the
// stage's allowance.
float excess_wait(const UnitCustomer& c, i32 stamp, i32 stage) {
  float waited = game_clock.minute_of_day() - c.head.stamps[stamp];
  // A stamp of 1430 read at minute 10 gives -1420, which becomes 20 minutes; with an allowance of
  // 15 the excess is 5. While the customer is still within the allowance the result is negative.
  if (waited < 0) waited += 1440;
  return waited - c.head.stage_allowance[stage];
}

// A null `lacks` counts every room of the kind; otherwise only rooms for which it returns non-zero
// are counted. Record numbers that no longer lead to a room are passed over.
i32 count_rooms(const Firm& firm, i16 kind, i32 (*lacks)(const Room&)) {
  i32 n = 0;
  for (i32 i = 1; i <= firm.get_room_count(); ++i) {
    const Room* r = room_array[firm.get_room(i)];
    if (r && r->kind == kind && (!lacks || lacks(*r))) ++n;
  }
  return n;
}
i32 room_lacks_door(const Room& r) { return r.find_class6_item() == 0; }
// One toilet is enough to make the result 0; a room without items counts as lacking one.
i32 room_lacks_toilet(const Room& r) {
  for (i32 i = 1; i <= r.item_count(); ++i)
    if (const Item* item = r.get_item(i); item && item->item_type == kTypeToilet) return 0;
  return 1;
}

i32 count_receptionists(const Firm& firm) {
  i32 n = 0;
  for (i32 i = 1; i <= firm.unit_count(); ++i)
    if (const Unit* u = unit_array[firm.get_unit(i)]; u && u->f.unit_type == kUnitReceptionist) ++n;
  return n;
}

float chair_comfort(const UnitCustomer& c) {
  // A customer without a seat, or on one whose item is not in the table, reads as comfort 0.
  const Item* seat = item_array[i32(c.f.seat_item)];
  return seat && item_res.has_id(seat->item_id) ? float(item_res[seat->item_id].comfort) : 0;
}

float staff_skill() {
  Unit* u = opinion_array.judged_staff();
  UnitStaff* staff = u ? u->as_staff() : nullptr;
  return staff ? staff->staff.skill : 0;
}

// A customer without a visitor reads as 0, which expectation_modifier places in its lowest band.
i32 expectation_of(const UnitCustomer& c) {
  const Visitor* v = c.get_visitor();
  return v ? v->f.quality_expectation : 0;
}

}  // namespace

// Both limits belong to the lower band: 50 gives -1, 51 and 80 give 0, and 81 gives 1.
i32 OpinionCond::expectation_modifier(i32 expectation) { return expectation <= 50 ? -1 : expectation <= 80 ? 0 : 1; }

i32 OpinionCond::stack_capacity() { return value_stack().capacity(); }

// Comparisons and logical operators yield 1 or 0, so their results can be used as operands again.
float OpinionCond::apply(i32 op, float a, float b) {
  switch (op) {
    case 1:
      return a + b;
    case 2:
      return a - b;
    case 3:
      return a * b;
    case 4:
      // Dividing by zero yields 0, which keeps infinity out of the rest of the condition.
      return b == 0 ? 0 : a / b;
    case 5:
      // Zero raised to a negative power would be infinite, so zero with an exponent of 0 or below
      // is set to 1.
      return a == 0 && b <= 0 ? 1 : float(std::pow(double(a), double(b)));
    case 6:
      return a < b;
    case 7:
      return a > b;
    case 8:
      return a <= b;
    case 9:
      return a >= b;
    case 10:
      return a == b;
    case 11:
      return a != b;
    case 12:
      return a != 0 && b != 0;
    case 13:
      return a != 0 || b != 0;
  }
  // evaluate refuses operator codes outside its range before it calls this.
  return 0;
}

bool OpinionCond::evaluate(const SubOpinionInfo& sub, const UnitCustomer& customer) {
  StackT<float>& stack = value_stack();
  // A condition given up halfway leaves its operands behind, so each evaluation starts by emptying
  // the stack.
  stack.clear();
  for (i8 k = 0; k < sub.cond_count; ++k) {
    const CondItem& item = sub.cond[k];
    const i32 code = item.code();
    // For "variable 22, number 50, operator 7" and an expectation of 60, the stack holds 60 and
    // 50, then 60 > 50 leaves 1 and the condition holds.
    if (item.is_operand()) {
      if (code == CondItem::kNumber)
        stack.push(item.value);
      else if (code >= CondItem::kFirstVariable && code <= CondItem::kLastVariable)
        stack.push(variable(code, customer));
      else
        return false;
      continue;
    }
    // A malformed condition makes the variant not apply, instead of popping from a stack that is
    // too short.
    if (code < 1 || code > CondItem::kLastOperator || stack.size() < 2) return false;
    // The right operand was pushed last and so comes off first: 10, 4 and operator 2 give 6, not
    // -6. Swapping the two pops would reverse subtraction, division, powers and the ordered
    // comparisons.
    const float b = stack.pop(), a = stack.pop();
    stack.push(apply(code, a, b));
  }
  // Only the top value decides. A condition without items leaves the stack empty and never holds.
  return !stack.empty() && stack.pop() != 0;
}

// The first switch holds the figures that can do without a restaurant, each guarding its own
// pointers; the second runs only when there is one. A new code that reads `firm` unguarded belongs
// in the second.
float OpinionCond::variable(i32 code, const UnitCustomer& c) {
  const Firm* firm = c.get_firm();
  const Floor* floor = c.get_floor();
  const Visitor* visitor = c.get_visitor();
  const FoodMenu* menu = c.firm_menu();
  const Course* course = current_course(c);
  using S = UnitCustomer::Stamp;
  // Counts of the menu's dishes by recipe type for this restaurant.
  auto of_type = [menu](i32 type) { return menu ? menu->count_dishes_of_type(type) : 0; };

  switch (code) {
    // ---- the restaurant and the storey ----
    case 15: {
      // The loop condition tests firm too, so a customer outside a restaurant gets 0.
      i32 n = 0;
      for (i32 i = 1; firm && i <= firm->get_floor_count(); ++i)
        if (const Floor* f = firm->get_floor(i)) n += f->item_count();
      return float(n);
    }
    case 16:
      return firm ? firm->food_rating : 0;
    case 17:
    case 82:
      return firm ? float(firm->overall_rating) : 0;
    case 18:
      return floor ? float(floor->item_count()) : 0;
    case 19:
      return c.current_order_price();
    case 20: {
      i32 n = 0;
      for (i32 i = 1; firm && i <= firm->get_floor_count(); ++i)
        if (const Floor* f = firm->get_floor(i)) n += f->usable_count;
      return float(n);
    }
    case 21:
      return floor ? float(floor->usable_count) : 0;

    // ---- the customer and its visitor ----
    case 22:
      return float(expectation_of(c));
    case 23:
      return average_food_quality(c);
    case 24:
      // The rating is passed on as it stands, so a course not yet rated can show up as a negative
      // number, unlike in the average above.
      return course ? float(course->rating) : 0;
    case 25:
      return c.head.stamps[S::kOrderPlaced];
    case 26:
      return c.head.stamps[S::kCourseServed];
    case 27: {
      const FoodOrder* order = c.current_food_order();
      return order ? order->cooked_at : 0;
    }
    case 28:
      return course ? course->price : 0;
    case 29:
      // 1 for a dish; a drink and no course at all both give 0.
      return course && course->is_active() ? 1 : 0;
    case 30:
      return float(c.course_count());
    case 31:
      return visitor && visitor->f.origin == Visitor::kLocal ? 1 : 0;
    case 32:
      return visitor && visitor->f.origin == Visitor::kTourist ? 1 : 0;
    case 33:
      return c.tail.bill;
    case 34:
      // The budget is cut to a whole number before it is compared.
      return float(i32(c.get_budget()));
    case 35:
      return c.head.arrival_time;
    case 36:
      return c.head.stamps[S::kSeated];
    case 37:
      return c.head.stamps[S::kOrderTaken];
    case 38:
      return c.head.stamps[S::kAllEaten];
    case 39:
      return c.head.stamps[S::kBillBrought];
    case 40:
      return chair_comfort(c);
    case 41:
      return visitor && visitor->f.gender == 1 ? 1 : 0;
    case 42:
      return visitor && visitor->f.gender == 2 ? 1 : 0;
    // Stage k of the meal starts at its stamp and has allowance k.
    case 43:
      return excess_wait(c, S::kWaitPlace, 1);
    case 44:
      return excess_wait(c, S::kSeated, 2);
    case 45:
      return excess_wait(c, S::kOrderPlaced, 3);
    case 46:
      return excess_wait(c, S::kAllEaten, 4);
    case 47:
      return excess_wait(c, S::kStage5, 5);
    case 48:
      return staff_skill();
  }
  // From here on the cases use firm without testing it.
  if (!firm) return 0;
  switch (code) {
    case 49:
      return float(firm->dirty_tableware);
    case 50:
    case 89:
      return float(firm->count_items_of_type(kItemSeat, 0));
    case 51:
      return firm->count_foreign_dishes() == 0 && firm->has_kind_beverages() && firm->menu_meets_kind() ? 1 : 0;
    case 52:
      return firm->menu_types_balanced() ? 1 : 0;
    case 53:
      return float(firm->count_foreign_dishes());
    case 69:
      return menu ? float(menu->dish_count()) : 0;
    case 70:
      return menu ? float(menu->beverage_count()) : 0;
    case 80:
      return firm->average_dish_price();
    case 81:
      return float(count_receptionists(*firm));
    case 83:
      return firm->calc_noise(u16(c.f.record_no));
    case 84:
      return float(firm->decoration_rating);
    case 85:
      return firm->service_rating;
    case 86:
      return c.get_light_level();
    case 87:
      return float(firm->count_items_of_type(kItemReception, kTypeReceptionDesk));
    case 88:
      return float(firm->count_items_of_type(kItemTable, 0));
    case 90:
      return float(count_rooms(*firm, kRoomMaleRestroom, nullptr));
    case 91:
      return float(count_rooms(*firm, kRoomFemaleRestroom, nullptr));
    case 92:
      return float(count_rooms(*firm, kRoomMaleRestroom, room_lacks_door));
    case 93:
      return float(count_rooms(*firm, kRoomFemaleRestroom, room_lacks_door));
    case 94:
      return float(count_rooms(*firm, kRoomMaleRestroom, room_lacks_toilet));
    case 95:
      return float(count_rooms(*firm, kRoomFemaleRestroom, room_lacks_toilet));
    case 96:
    case 97:
    case 98:
      // Codes 96 to 98 ask for class groups 1 to 3, so code 97 is 1 only for a cuisine class of
      // group 2.
      return RecipeRes::class_group(firm->cuisine_class) == code - 95 ? 1 : 0;
    case 99:
      return float(beverage_res.count());
    case 100:
      return float(expectation_modifier(expectation_of(c)));
  }
  // Code 54 counts dishes of type 1 and code 68 those of type 15; code 60, for instance, gives 60
  // - 54 + 1 = 7. Without a menu the count is 0.
  if (code >= 54 && code <= 68) return float(of_type(code - 54 + kFirstRecipeType));
  if (code >= kGapFirst && code <= kGapLast)
    return float(menu_gap(code, expectation_modifier(expectation_of(c)), of_type));
  // A code that no case covers reads as 0 and does not make the condition fail.
  return 0;
}
