#pragma once
// The captain: goes to seated guests who wait to order or for the bill,
// takes the order or brings the bill, wanders a little and starts over.
// It may be tied to one storey by the staff panel.
#include "world/staff/unit_staff.h"

class UnitCustomer;

class UnitCaptain : public UnitStaff {
 public:
  static constexpr u32 kTaskTakeOrder = 11, kTaskGoFloor = 12;
  // Task states.
  static constexpr i32 kToStorey = 41, kFindGuest = 42, kWalkToTable = 43, kServeGuest = 44, kWander = 45, kDone = 46,
                       kStandUp = 47, kClimb = 48;
  // Minutes a search lasts before the captain wanders.
  static constexpr float kSearchMinutes = 2.0f;

  UnitCaptain() = default;
  ~UnitCaptain() override;

  // ---- the class slots ----
  void init_class(u32 staff_id, u32, u32) override;
  UnitCaptain* as_captain() override { return this; }
  void choose_task() override;
  void task_begin() override;
  void task_end() override;
  void task_process() override;
  void order_done(i16 success) override;
  bool is_manageable() override { return true; }
  void write_parts(ByteWriter& w) const override;
  // Refuses a version word other than 0 or 1 and a captain task state
  // outside its own; version 0 keeps the assigned storey as constructed.
  bool read_parts(ByteReader& r) override;

  // The best-placed seated guest waiting to order or for the bill, on the
  // assigned storey (every storey for 0); null when none.
  UnitCustomer* find_customer();
  // The dining place's attending captain := unit (0 releases it).
  static void claim_dining_place(u32 item, u16 unit);
  // The guest at the dining place held as first job item, when this
  // captain still attends it and it still waits; null otherwise.
  UnitCustomer* checked_guest();

  // 0 every storey, else the storey number.
  u16 assigned_storey = 0;

  // ---- task handlers ----
  void take_order_begin();
  void take_order_process();
  void take_order_done(i16 success);
  void take_order_end();
  void go_floor_begin();
  void go_floor_process();
  void go_floor_done(i16 success);
};

// Registers the class for unit type 5 with the factory.
void register_captain_class();
