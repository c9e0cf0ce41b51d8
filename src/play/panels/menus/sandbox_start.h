#pragma once
// What starting an open-ended sandbox world takes besides the set-up
// panel's choices: the clock and the game's length, the player's chef in a
// restaurant and the start recipes. The panel's start and the demo day's
// start without the panel share them.
#include "platform/types.h"

class Firm;

namespace sandbox {

inline constexpr i32 kStartYear = 2009;
inline constexpr i32 kMonths = 12000;

// The clock restarted on 1 January 2009 and the game out of any campaign,
// ending 12,000 months later.
void start_open_ended_clock();
// The player's chef of that unique model, cooking the cuisine and named
// after the player, at the chef's start spot in the restaurant: the main
// character, morale 100. The unit, 0 when no staff record or no spot.
u16 create_chef(Firm& firm, i16 unique_model, i16 cuisine, const char* name);
// Every recipe known at the start, the player's.
void add_start_recipes();

}  // namespace sandbox
