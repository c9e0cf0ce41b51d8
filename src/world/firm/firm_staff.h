#pragma once
// What the restaurant's closings decide about its staff, over plain
// figures: a roster of the staff members' wage, skill, morale and chef
// skills that the staff gather before a closing and take back after it.
// The rules live here so that they hold whatever the staff units become.
#include <array>
#include <string>
#include <vector>

#include "platform/types.h"

// Unit types of the staff the restaurant dresses and counts.
inline constexpr i16 kStaffTypeChef = 2, kStaffTypeCaptain = 5, kStaffTypeWaiter = 7, kStaffTypePorter = 9;
inline constexpr i16 kStaffTypeReceptionist = 11;
inline constexpr i32 kStaffTypeSlots = 15;  // unit types 1..14

// One entry of a chef's skill list.
struct ChefSkill {
  i16 skill = 0;
  float level = 0;
};

// One staff member of the restaurant, in the order of its unit list.
struct StaffEntry {
  u16 unit = 0;
  i16 type = 0;  // unit type 2..14
  bool chef = false;
  bool special = false;  // a special chef; every master chef is one
  bool master = false;   // a master chef: never paid by the day closing, teaches its trainees
  float pending_wage = 0;
  float skill = 0;   // 0..100, what training raises
  float morale = 0;  // 0..100
  bool leaving = false;
  std::string name;
  std::string type_name;  // the type's name in the member's form
  std::vector<ChefSkill> skills;
  std::vector<u16> trainees;  // a master chef's trainee units, up to three
};
using StaffRoster = std::vector<StaffEntry>;

// A month-end notice about one member: message 15 (morale low), 16
// (resigned, `left` of the type remain) or 17 (resigned, none remain).
struct StaffNotice {
  i32 message = 0;
  size_t entry = 0;
  i32 left = 0;
};

inline constexpr i32 kMoraleLowMessage = 15, kResignedMessage = 16, kLastLeftMessage = 17;

// Levels a trainee gains in one skill from its master's level: by the
// whole difference, 5 for 71..100 down to 1 for 1..10, else nothing.
i32 teaching_gain(float master_level, float trainee_level);
// Every skill of the trainee, last first, that the master also has.
void teach_skills(const std::vector<ChefSkill>& master, std::vector<ChefSkill>& trainee);
// Counts the members by type, leaving special chefs out.
std::array<i32, kStaffTypeSlots> count_staff_types(const StaffRoster& staff);
// The morale review, last member first: below `resign_morale` a member
// resigns when a draw 0..R-1 reaches its whole morale (its `leaving` flag
// is set or cleared), below twice it is warned. Special chefs are passed
// over. `counts` loses each member that resigns.
std::vector<StaffNotice> review_morale(StaffRoster& staff, float resign_morale,
                                       std::array<i32, kStaffTypeSlots>& counts);
// The last master chef met from the end of the roster, that is the one
// nearest its start; null when none.
const StaffEntry* find_master_chef(const StaffRoster& staff);
// Training: `gain` skill to every member that is not a chef, capped at
// 100; the number of members trained.
i32 train_staff(StaffRoster& staff, float gain);
i32 count_non_chefs(const StaffRoster& staff);
