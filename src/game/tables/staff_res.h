#pragma once
// The people the player can employ (global `staff_res`): the STAFF table's
// records first, then the hiring candidates made during play, each a
// 160-byte record addressed by 1-based id and saved with the game. The
// table's chefs without a head model are shown by a unique model of their
// own; their name pairs are listed so that no candidate takes them.
#include "core/record_layout.h"
#include "game/tables/table_records.h"

struct StaffInfo {
  static constexpr u32 kSize = 160;
  static constexpr i32 kSpecialties = 15;
  i16 id;
  i16 role;        // unit kind: 2 chef, 5 captain, 7 waiter, 9 porter, 11 receptionist
  i16 hired;       // the staff unit employing the person, 0 when free
  i16 head;        // head model, 0 for a person shown by a unique model
  i16 body;        // body model with a head, else the unique model
  i16 first_name;  // NAME records
  i16 last_name;
  char full_name[32];
  char candidate;  // 'Y' or 'y' when offered as a hiring candidate, else 0
  u8 age;
  char gender;
  i32 salary;
  i16 skill;
  i16 staff_flag;
  i16 reputation;
  i16 panel_value;
  i16 specialty_recipe[kSpecialties];  // recipe ids, 0 none
  float specialty_skill[kSpecialties];
  float candidate_minute;  // minute of day a generated candidate was made
  u8 active;               // takes part in hiring
  i16 city;                // of a generated candidate
  i16 recipe_class;        // of a generated candidate

  // Zeroed and active.
  void clear();
  i16 hired_unit() const { return hired; }
  bool is_available() const { return active && !hired; }
  KV_RECORD_MEMBERS
};

class StaffRes : public TableRecords<StaffInfo> {
 public:
  static constexpr const char* kTable = "STAFF";
  static constexpr int kColumns = 264;

  StaffRes() : TableRecords("StaffRes"), unique_chefs_(16, "StaffRes") {}
  ~StaffRes() { deinit(); }

  // Reloads when called again; needs the unit kinds, models, names and
  // recipes.
  void init();
  void deinit();
  i32 table_count() const { return table_count_; }
  // By 1-based id; null outside 1 .. count.
  StaffInfo* operator[](i32 id) { return has_id(id) ? &records_[id - 1] : nullptr; }
  const StaffInfo* operator[](i32 id) const { return has_id(id) ? &records_[id - 1] : nullptr; }

  // The first record with both names, 0 when none.
  i16 find_by_name(i16 first_name, i16 last_name) const;
  i16 first_of_role(i16 role) const;
  // The first record of the role; a role without records is fatal.
  StaffInfo& get_staff_info_from_unit_id(i16 role);
  static i16 role_of_code(const char* code);
  // False for a unique chef's names.
  bool is_free_name(i16 first_name, i16 last_name) const;
  i32 unique_chef_count() const { return unique_chefs_.size(); }

  // The array at `count` records, never below the table's: records beyond
  // the old count start cleared and numbered (candidates, saved games).
  void set_count(i32 count);
  // Back to the table's records.
  void truncate_to_table();
  // At the end of a game: the table's records, none hired.
  void deinit_game();

  // The last refresh of the candidate pool, a minute of day.
  float last_refresh = 0;

 private:
  struct NamePair {
    i16 first, last;
  };
  HeapArray<NamePair> unique_chefs_;
  i32 table_count_ = 0;
};

extern StaffRes staff_res;
