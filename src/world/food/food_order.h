#pragma once
// Food orders (global `food_order_array`): one ordered course of one
// customer, a dish or a beverage of its restaurant's menu, which chefs,
// porters, waiters and the customer's meal task follow. Each asks the
// order to validate itself against the restaurant before using it.
#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

struct FoodMenuDish;
struct FoodMenuBeverage;

struct FoodOrder {
  static constexpr u32 kSize = 66;
  static constexpr i32 kSteps = 5;

  // What `validate` finds, in the order it checks.
  enum Check : i32 {
    kValid = 0,
    kDishGone = 1,
    kBeverageGone = 2,
    kCustomerGone = 3,
    kPlaceGone = 4,
    kFirmGone = 5,
  };

  void init(u16 customer_unit, float minute, u32 place, u16 firm_record, u8 sequence_number, float course_price,
            u8 set_menu_choice, FoodMenuDish* ordered_dish, FoodMenuBeverage* ordered_beverage);
  bool has_dish() const { return recipe > 0; }
  bool has_no_dish() const { return !has_dish(); }
  // The new count; with the five slots taken nothing is stored.
  i32 add_step(u16 code);
  // Leading slots in use.
  i32 step_count() const;
  // Slot i, 1-based; 0 outside 1..5.
  u16 get_step(i32 i) const { return i >= 1 && i <= kSteps ? steps[i - 1] : 0; }
  void clear_steps();
  Check validate() const;

  // The 66 bytes, the valid flag, and for a valid order its dish's or
  // beverage's menu record and index in that menu.
  void write_order(ByteWriter& w) const;
  // A reference that does not resolve is left unset; only a short record
  // fails.
  bool read_order(ByteReader& r);

  u8 live = 0;
  u16 record = 0;
  u32 state = 0;  // 0 waiting ... 6 cancelled, moved by the units
  FoodMenuDish* dish = nullptr;
  FoodMenuBeverage* beverage = nullptr;
  u16 customer = 0;
  float ordered_at = 0;  // minutes of the day
  float cooked_at = 0;
  u32 dining_place = 0;  // item record
  u16 firm = 0;          // the restaurant's occupier record
  u8 sequence = 0;
  u16 recipe = 0;  // `recipe_array` record, 0 for a beverage
  u16 beverage_id = 0;
  u16 chef = 0;
  u16 kitchen = 0;
  u16 waiter = 0;
  u16 porter = 0;
  u32 food_lift = 0;
  i16 quality = 0;  // -1 until cooked
  float price = 0;
  u8 unit_flag = 0;
  u8 set_menu = 0;  // 0 none, 1 lunch, 2 dinner
  u16 steps[kSteps] = {};

  KV_RECORD_MEMBERS
};

class FoodOrderArray {
 public:
  FoodOrderArray() : slots_(200) {}
  ~FoodOrderArray() { deinit(); }
  FoodOrderArray(const FoodOrderArray&) = delete;
  FoodOrderArray& operator=(const FoodOrderArray&) = delete;

  // A copy of the order, filed; its record number.
  i32 add(const FoodOrder& order);
  void del(i32 record);
  FoodOrder* operator[](i32 record) const { return slots_.get(record); }
  bool is_deleted(i32 record) const { return slots_.is_deleted(record); }
  i32 size() const { return slots_.size(); }
  void deinit();

  // The slot frame (i16 count) over the orders; false when they do not fit
  // the count. Menus load first: an order's references are found in them.
  bool write(ByteWriter& w) const;
  // All or nothing; refuses an order whose record number is not its slot.
  bool read(ByteReader& r);

 private:
  ObjectArray<FoodOrder> slots_;
};

extern FoodOrderArray food_order_array;
