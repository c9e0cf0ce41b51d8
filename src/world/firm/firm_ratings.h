#pragma once
// The rating constants the restaurants read the first time they need one
// and keep for the run, and the satisfaction level table; tests reset them
// when they change GAMEPLAY.RES.
#include "platform/types.h"

class Firm;

namespace firm_late {

// FIRMRATI TWMODI, 5STAR; RESTATT SERIRAT; FOODRATI FIRMFRMU; UCUSTOM
// OFFESCID; POPRANK 10TCHEF, 10TRECIP.
float twmodi();
i32 five_star();
float serirat();
float firmfrmu();
i32 offescid();
float top_chef();
float top_recipe();

// CSINFO: what leaving level n (1..9) takes and gives.
struct SatisfactionLevel {
  u16 visits = 0;
  float appeal = 0;
  float demand = 0;
};
inline constexpr i32 kLevels = 9;
// Levels outside 1..9 read level 9.
const SatisfactionLevel& satisfaction_level(i32 n);

void reset();

}  // namespace firm_late

// The sample count cap of every running mean: MCOUNTER, kept within 1..127
// so that byte counters cannot wrap.
i32 firm_sample_cap();

// The member means of the restaurant's franchise and player company.
void share_rating_means(Firm& f);
// The restaurant's overall rating, then its franchise partners'.
void rate_with_partners(Firm& f);
