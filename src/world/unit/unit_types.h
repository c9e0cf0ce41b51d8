#pragma once
// What the peers of the units may name in their headers: the unit class,
// the array and the unit type numbers.
#include "platform/types.h"

class Unit;
class UnitArray;
class UnitChef;
struct UnitLook;
struct UnitDestination;

// Unit types (records of the UNIT table).
inline constexpr i32 kUnitCustomer = 1, kUnitChef = 2, kUnitCaptain = 5, kUnitServer = 7, kUnitPorter = 9,
                     kUnitReceptionist = 11, kUnitPlayer1 = 12, kUnitPlayer2 = 13, kUnitPerformer = 14;
inline constexpr i32 kUnitTypeCount = 14;
