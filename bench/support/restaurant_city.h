#pragma once
// The benchmarks' city of furnished restaurants on the demo day: The Copper
// Pot and more restaurants of its building beside Harbourton's streets,
// each with two chefs, a captain, a waiter, a kitchen porter and a
// receptionist, the start recipes on the menu and open from 06:00 to 24:00,
// with the visitors' scale set so that about 30 customers are inside each in
// the open hours.
#include <string>
#include <vector>

#include "platform/types.h"
#include "world/unit/unit_types.h"

class Firm;
namespace kvtest {
class DemoDay;
}

namespace kvbench {

inline constexpr i32 kStaff[] = {kUnitChef, kUnitChef, kUnitCaptain, kUnitServer, kUnitPorter, kUnitReceptionist};
inline constexpr i32 kOpen = 6 * 60, kClose = 24 * 60;

// The visitors' scale and hour weights of the city; the reason when a
// constant is missing, else "".
std::string set_demand_constants();
// A new start on `seed` at `from` (minute of the day) with `restaurants`
// restaurants fitted out, The Copper Pot shown; the reason in `error` when
// the world could not be made.
std::vector<Firm*> start_restaurant_city(kvtest::DemoDay& day, u32 seed, i32 restaurants, i32 from, std::string& error);

}  // namespace kvbench
