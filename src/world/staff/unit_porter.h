#pragma once
// The kitchen porter: washes the dirty dishes, and carries cooked dishes to
// the food lift when the guest who ordered them sits on another storey.
// Its main task decides between the two and starts again when they end.
#include "core/record_layout.h"
#include "world/staff/dish_staff.h"

struct FoodOrder;

using PorterDish = staff_task::DishRecord;

// The porter block saved after the staff block (27 bytes).
struct PorterFields {
  static constexpr u32 kSize = 27;
  u32 dishes = 0;  // 1 when a dish list exists: its records follow
  i16 dish_count = 0;
  i16 dish_capacity = 0;
  i16 washing_count = 0;  // taken from the dirty-dish count for the wash under way
  u32 preferred_washer = 0;
  u32 preferred_pickup = 0;
  u32 preferred_lift_item = 0;
  u8 work_mode = 0;  // 0 wash and deliver, 1 wash only, 2 deliver only
  u32 work_mode_time = 0;
  KV_RECORD_MEMBERS
};

class UnitPorter : public DishStaff {
 public:
  static constexpr u32 kTaskMain = 15, kTaskWash = 16, kTaskDeliver = 17, kTaskGoFloor = 18;
  static constexpr u8 kWashAndDeliver = 0, kWashOnly = 1, kDeliverOnly = 2;
  // Phases the tasks keep in the task's argument word.
  static constexpr i16 kWashNone = 0, kWashOtherStorey = 1, kWashWalk = 2, kWashNoDishes = 3;
  static constexpr i16 kFetchStart = 0, kFetchOtherStorey = 1, kFetchWalk = 2, kFetchNoPlace = 3;
  static constexpr i16 kLiftNone = 0, kLiftWalk = 1;

  UnitPorter();

  // ---- the class slots ----
  void init_class(u32 staff_id, u32, u32) override;
  UnitPorter* as_porter() override { return this; }
  void choose_task() override;
  void task_begin() override;
  void task_end() override;
  void task_process() override;
  void order_done(i16 success) override;
  void write_parts(ByteWriter& w) const override;
  // Refuses a capacity below 0, more dishes than the capacity, a dish state
  // outside 1..4, a work mode outside 0..2, a negative washing count and
  // records without a list; the porter keeps what it had.
  bool read_parts(ByteReader& r) override;

  // ---- the staff panel ----
  void set_work_mode(u8 mode);

  // ---- decisions ----
  // The orders to carry to a lift, from the restaurant's first, into the
  // first scratch list.
  void collect_deliveries();
  // The washing place by rank, into the first scratch list; the chosen
  // item, 0 when none.
  i32 choose_washer();
  // The door of a lift with room on the porter's storey; 0 when none.
  i32 choose_lift_door(const FoodOrder& order);
  // Wash loops and dishes per wash at a washing place of the type.
  i16 wash_loops(i16 washer_type) const;
  i16 dishes_per_wash(i16 washer_type) const;

  // DelivDel is read on the first decision and kept; tests forget it.
  static void reset_constants();
  static float delivery_delay();

  PorterFields p;  // the saved block; its list fields mirror `dishes`
};

void register_porter_class();
