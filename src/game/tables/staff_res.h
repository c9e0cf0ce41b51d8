#pragma once
// The people the player can employ (global `staff_res`): the STAFF table's
// records first, then the hiring candidates made during play, each a
// 160-byte record addressed by 1-based id and saved with the game. The
// table's chefs without a head model are shown by a unique model of their
// own; their name pairs are listed so that no candidate takes them.
#include <vector>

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
  // The table's people carry no city or recipe class (both 0): they are
  // offered in every city and to every cuisine, or their candidate letter
  // could never take effect while a city is shown.
  bool of_city(i32 shown_city) const { return city == 0 || city == shown_city; }
  bool of_cuisine(i32 cuisine_class) const { return recipe_class == 0 || recipe_class == cuisine_class; }
  // A chef's skill 0..100 for one recipe type of one class, from its
  // specialties of that class and type.
  float type_skill(i32 recipe_class, i32 type) const;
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

  // The saved section: the table's record count and the current count
  // (raw u32 each), then per record a u32 flag: 1 and the hired word for a
  // table record as loaded, 0 and the whole 160 bytes for any other; then
  // the last refresh (f32), which decides when candidates come next. False
  // above 32,767 records.
  bool write(ByteWriter& w) const;
  // Refuses a count below the running table's or above 32,767, and bytes
  // that do not fit. A flagged record is the table's as loaded with the
  // stored hired word; a body or head number beyond the model tables
  // becomes the first of the record's role and gender class (5 male, else
  // 10), else 1.
  bool read(ByteReader& r);

  // ---- hiring candidates (staff_candidates.cpp) ----
  // Generated people offered per city, recipe class and role: pools topped
  // up or thinned to their wanted size where the player has a restaurant
  // of the class, old candidates made afresh, candidates dressed in a
  // restaurant's uniforms. Unforced, the refresh waits while the chef
  // panel, the main menu or the campaign choice shows and until STAFPOIN
  // minutes have passed.
  void refresh_candidates(bool forced);
  void refresh_pool();
  void balance_pools();
  // Withdraws or adds `n` candidates of the pool; adding reactivates
  // withdrawn ones first.
  void adjust_pool(i16 role, i16 city, i16 recipe_class, i32 n, bool add);
  // The id of a new candidate; 0 when none could be made (no model, no
  // body of the role or no head of its gender).
  i32 append_candidate(i16 role, i16 city, i16 recipe_class);
  void renew_expired();
  // False when no look could be drawn.
  bool generate_into(StaffInfo& r, i16 role, i16 city, i16 recipe_class, i16 id);
  // A chef: class 0 a new person for the record's pool, else the record's
  // look and name as a chef of that class.
  bool generate_candidates(StaffInfo& r, i16 recipe_class);
  bool generate_staff(StaffInfo& r, i16 role);
  // The chef picked at a sandbox set-up; its id, 0 when none was made.
  i32 add_chosen_chef(i16 unique_model, i16 recipe_class, const char* name);
  // `firm` names a restaurant as the game's restaurant seam does.
  void dress_candidates(i32 firm);
  // The CHEF keys, SCENAEFF and REPURAND are read once; tests forget them.
  static void reset_candidate_constants();

 private:
  struct NamePair {
    i16 first, last;
  };
  HeapArray<NamePair> unique_chefs_;
  i32 table_count_ = 0;
  // The table's records as loaded, for the saved game's short form.
  std::vector<StaffInfo> loaded_;
};

extern StaffRes staff_res;
