#pragma once
// What the staff panel's sources share: the viewed restaurant, units by
// record number with every check made first, the player's company.
#include "platform/types.h"

class Firm;
class PlayerGroup;
class Unit;
class UnitChef;
class UnitStaff;

namespace chefin {

Firm* viewed_firm();
// Null for a record number out of range or deleted.
Unit* unit_at(i32 record);
UnitChef* chef_at(i32 record);
UnitStaff* staff_at(i32 record);
// The unit at a position of the restaurant's unit list, checked.
Unit* firm_unit(const Firm& f, i32 position);
PlayerGroup* player_company();
// The player's own chef: the first live chef marked so; 0 when none.
i16 own_chef_record();
// The player's company may hire the STAFF record.
bool staff_available(i32 record);
// A tutorial runs with the options menu shown: the panel stands still.
bool tutorial_blocks();
// The recipe type of a chef's skill entry; 0 when it has no recipe or,
// with a restaurant given, its recipe is not on that restaurant's menu.
i32 skill_entry_type(const UnitChef& ch, i32 position, const Firm* menu_of);

}  // namespace chefin
