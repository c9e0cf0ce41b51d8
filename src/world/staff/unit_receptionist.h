#pragma once
// The receptionist: stands at a reception desk and greets each guest who
// arrives there. Each greeting task finds a desk place, walks there
// (changing storeys when needed), greets at most one guest and ends.
#include "world/staff/unit_staff.h"

class Item;

class UnitReceptionist : public UnitStaff {
 public:
  static constexpr u32 kTaskGreeting = 19, kTaskGoFloor = 20;
  // Phase codes the greeting task keeps in the task's argument word.
  static constexpr i16 kPhaseOtherStorey = 1, kPhaseAtPlace = 2, kPhaseGreeting = 13, kPhaseNoGuest = 14,
                       kPhaseOwnPlace = 22, kPhaseNoDesk = 23;
  // A desk's use slots: the waiting guest's and the receptionist's.
  static constexpr i32 kGuestSlot = 0, kDeskSlot = 1;
  // The animation code of the greeting clip.
  static constexpr i16 kAnimGreeting = 223;
  // The customer's task state of waiting at a desk.
  static constexpr i32 kGuestWaitingState = 5;

  UnitReceptionist() = default;
  ~UnitReceptionist() override;

  // ---- the class slots ----
  void init_class(u32 staff_id, u32, u32) override;
  UnitReceptionist* as_receptionist() override { return this; }
  void choose_task() override;
  void task_begin() override;
  void task_end() override;
  void task_process() override;
  void order_done(i16 success) override;
  bool is_manageable() override { return true; }

  // The desk to go to and the slot there: slot 1 for a desk, -1 with no
  // desk when the receptionist already stands at a free place without a
  // guest, 0 with none at all.
  i32 find_desk(i32& slot);
  // Whole game milliseconds of the greeting clip on the unit's model,
  // taken once and kept; 0 until a model gives it.
  u32 greeting_length();
  // Tests forget the kept length.
  static void reset_greeting_length();
};

void register_receptionist_class();
