#pragma once
// What a peer's header may know of units: their class and the id of a unit
// type.
#include "platform/types.h"

class Unit;

// The type of a unit, the key its class is made by (UnitFactory).
using UnitType = i32;
