#pragma once
// The staff who carry dishes, the waiter and the kitchen porter: the dish
// list, claimed through the food order's field the class names, and the
// dish shown in the hands while one is carried.
#include "world/staff/staff_tasks.h"
#include "world/staff/unit_staff.h"

struct FoodOrder;

class DishStaff : public UnitStaff {
 public:
  explicit DishStaff(u16 FoodOrder::*claim) : dishes(claim) {}
  // The orders lose the carrier's claims.
  ~DishStaff() override { dishes.drop(false); }

  void post_process() override { staff_task::update_carry_anim(*this); }
  bool is_manageable() override { return true; }

  void set_dish_capacity(i16 n) { dishes.set_capacity(n); }
  i16 dish_capacity() const { return dishes.capacity(); }
  // False beyond the capacity.
  bool add_dish(i32 order, float stamp) { return dishes.add(order, stamp, f.record_no); }
  void remove_dish(i32 i) { dishes.remove(i); }
  staff_task::DishRecord* get_dish(i32 i, bool check) { return dishes.get(i, check); }
  staff_task::DishRecord* find_dish(i32 state, bool check) { return dishes.find(state, check); }
  void drop_dishes(bool stale_only) { dishes.drop(stale_only); }
  i32 dish_count() const { return dishes.count(); }
  void show_carried_dish(const FoodOrder* order) { staff_task::show_dish_in_hand(*this, order); }

  staff_task::DishList dishes;
};
