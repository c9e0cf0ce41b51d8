#pragma once
// What a look picks from the people models: a look's "model" is a body
// record of `model_res`, its "model set" a head record; a record's quality
// is its probability group (a row of the UNITMDL CM grid) and a user-made
// record is a restricted one.
#include <span>

#include "world/traffic/traffic_types.h"

// A unique model of the look's class and the unit type, at random; only
// when the look has none and has a class.
void pick_unique_model(UnitLook& look, i32 unit_type);
// A body (a head) of the unit type and the look's class, leaving out the
// excluded records and, unless allowed, restricted ones. With a
// probability column (1-based; 0 none) each record of a probability group
// first passes a draw against the CM grid; when no record passes, a second
// pass draws among all. Then the textures are drawn; a look that has a
// body keeps it and only draws its textures again.
void pick_model(UnitLook& look, i32 unit_type, std::span<const u16> excluded, i32 column, bool allow_restricted);
void pick_model_set(UnitLook& look, i32 unit_type, std::span<const u16> excluded, i32 column, bool allow_restricted);
// Takes (gives back) the models and textures the look names, and sets
// (clears) its loaded flag.
void acquire(UnitLook& look);
void release(UnitLook& look);
