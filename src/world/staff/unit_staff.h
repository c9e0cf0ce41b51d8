#pragma once
// The base of every employee inside a restaurant (chef, captain, waiter,
// kitchen porter, receptionist): the tie to its STAFF record, salary and
// wages, a morale drifting toward its target, a working skill, a
// reputation, the age, and the idle and walking clips of its gender.
#include "core/record_layout.h"
#include "world/unit/unit.h"

// The staff block saved after the unit's own part (39 bytes).
struct StaffFields {
  static constexpr u32 kSize = 39;
  i16 staff_id = 0;   // STAFF record, 0 none
  u32 hire_date = 0;  // day number of the game clock
  i8 hire_age = 0;
  i32 salary = 0;
  float morale_factor = 0;  // every morale rule scales its change by it
  float skill = 0;          // 0..100
  u16 panel_value = 0;      // read by the staff panels only
  u8 reserved = 0;
  float last_update_minute = 0;
  float morale = 0;
  float target_morale = 0;
  u8 reputation = 0;  // 0..100
  float accrued_wages = 0;
  KV_RECORD_MEMBERS
};

class UnitStaff : public Unit {
 public:
  // Staff clip codes (positions of the staff clip-name table).
  static constexpr i16 kAnimIdle = 0, kAnimIdleA = 1, kAnimWalk = 11, kAnimWalkFemale = 12, kAnimStop = 18,
                       kAnimWalkAlt = 20;
  // Room kinds the cooks and the porters work in.
  static constexpr i16 kRoomKitchen = 1, kRoomPrep = 4;

  UnitStaff() = default;
  ~UnitStaff() override;

  // ---- the class slots ----
  void init_class(u32 staff_id, u32, u32) override;
  // Wages, morale drift and skill growth of the frame.
  void process_class() override { update_wages_and_morale(); }
  UnitStaff* as_staff() override { return this; }
  i16 task_count() override { return 0; }
  void choose_task() override {}
  void task_begin() override {}
  void task_end() override {}
  void task_process() override {}
  void order_done(i16) override {}
  // The idle pose by style and the women's walk.
  void post_process() override;
  u8 get_staff_byte() override { return staff.reputation; }
  void write_parts(ByteWriter& w) const override;
  // Refuses a negative staff id and a figure that is not finite.
  bool read_parts(ByteReader& r) override;
  // Whether the staff panel manages the unit: each concrete class says yes.
  virtual bool is_manageable() { return false; }

  // ---- queries ----
  // Empty without a record.
  const char* get_name() const;
  // 'M' a man, any other letter a woman; 0 without a record.
  char get_gender() const;
  bool is_man() const { return get_gender() == 'M'; }
  // Hiring age, or the age today.
  i16 get_age(bool current) const;
  // Clamped: within clamp(salary / 100, 0, 100) .. 100.
  float get_morale(bool clamped) const;
  i32 scale_skill_by_morale(i32 skill) const;
  // A room of an accepted kind for cooks and porters, 0 when none.
  i32 choose_work_room();
  bool can_use_mysterious_item(i32 item_id) const;
  float get_skill() const { return staff.skill; }
  // Staff walk between WALKRMUL (skill 0) and WALKMULT (skill 100).
  float walk_skill() const override { return staff.skill; }
  float get_target_morale(bool clamped) const;
  float get_resign_factor() const;

  // ---- changes ----
  void set_morale(float v) { staff.morale = v; }
  void set_target_morale(float v) { staff.target_morale = v; }
  void set_skill(float v);
  void set_reputation(i32 v);
  // The morale consequence of a salary change; the caller stores the salary.
  void change_salary_morale(i32 new_salary);
  // The part of a target change that keeps the target within 0..100.
  float limit_target_change(float delta) const;
  void add_overtime_morale();
  void add_profit_morale(float v);
  void grow_skill();
  void approach_target_morale();
  void update_wages_and_morale();

  // Target rules kept beside the others though nothing runs them yet.
  void add_opinion_morale(i32 seriousness);
  void add_occupancy_morale(i32 seats_taken);
  void add_satisfaction_morale(float mean_score);
  void add_promotion_morale();
  void add_chef_reputation_morale();
  void add_experience_morale();

  // MMORAPRO and MORAPROR are read on first use and kept; tests forget them.
  static void reset_profit_constants();

  StaffFields staff;

 private:
  // sign × rate × USPRMOIN × peak × factor outside [low, high].
  void add_banded_morale(float value, float low, float high, float rate);
};
