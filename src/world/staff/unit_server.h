#pragma once
// The waiter: takes cooked dishes and beverages from the kitchen counters or
// out of the food lift to the guests' seats, pours water for seated guests
// who have nothing yet, clears the tables departed guests left, and wanders
// when idle. Its serve task cycles without end.
#include "core/record_layout.h"
#include "world/staff/dish_staff.h"

struct FoodOrder;
class ItemDChair;

using ServerDish = staff_task::DishRecord;

// The waiter block saved after the staff block (10 bytes).
struct ServerFields {
  static constexpr u32 kSize = 10;
  u32 dishes = 0;  // 1 when a dish list exists: its records follow
  i16 dish_count = 0;
  i16 dish_capacity = 0;
  i16 assigned_storey = 0;  // 0 every storey
  KV_RECORD_MEMBERS
};

class UnitServer : public DishStaff {
 public:
  static constexpr u32 kTaskServe = 13, kTaskGoFloor = 14;
  // Phase codes the serve task keeps in the task's argument word.
  static constexpr i16 kPhaseServe = 7, kPhaseNoDish = 8, kPhaseLeaveCounter = 10, kPhaseCounter = 11, kPhaseLift = 12,
                       kPhaseNothing = 13, kPhaseTaking = 14, kPhaseTrip = 21, kPhaseClear = 22, kPhaseWater = 23;

  UnitServer();

  // ---- the class slots ----
  void init_class(u32 staff_id, u32, u32) override { UnitStaff::init_class(staff_id, 0, 0); }
  UnitServer* as_server() override { return this; }
  i16 task_count() override { return 2; }
  void choose_task() override;
  void task_begin() override;
  void task_end() override;
  void task_process() override;
  void order_done(i16 success) override;
  // Hooks the game never calls: the task's fifth and sixth handlers and a
  // serve task stored without its begin handler.
  void class_hook_a() override;
  void class_hook_b() override;
  void class_hook_c() override;
  void write_parts(ByteWriter& w) const override;
  // Refuses a capacity below 0, more dishes than the capacity, a dish state
  // outside 1..4 and records without a list; the waiter keeps what it had.
  bool read_parts(ByteReader& r) override;

  // ---- what the orders and the customer's meal call ----
  void serve_dish(i32 order);
  void serve_beverage(i32 order);
  static void put_dish_on_table(i32 order);
  static void put_beverage_on_table(i32 order);
  void clear_table(i32 seat);

  // ---- decisions ----
  // The orders the waiter may serve, from the restaurant's first, into
  // the first scratch list.
  void collect_servable_orders();
  // The waiter's dishes in serving order: the one in the hands, then by
  // table and seat.
  void sort_dishes();
  // The best seat to clear, or to pour water at; 0 when none.
  i32 find_table_to_clear();
  i32 find_guest_for_water();

  // DelivDel is read on the first decision and kept; tests forget it.
  static void reset_constants();
  static float delivery_delay();

  i16 assigned_storey = 0;

 private:
  i32 find_seat(bool clear);
};

void register_server_class();
