#pragma once
// The cars a city's removal pass flags, as the literal walk picks them: a
// sorted insertion list built from the last car, the least recently seen
// (the longest unseen on the clock) first; cars already flagged count
// against the excess. The fast pass is checked and measured against it.
#include <vector>

#include "app/sys.h"
#include "world/city/city.h"
#include "world/traffic/car_array.h"

namespace cartest {

inline std::vector<Car*> literal_removal_picks(const City& city, i32 excess) {
  std::vector<Car*> sorted;
  for (i32 i = city.get_car_count() - 1; i >= 0; --i) {
    Car* c = car_array[i32(city.cars[size_t(i)])];
    if (c->remove) {
      --excess;
      continue;
    }
    auto at = sorted.begin();
    while (at != sorted.end() && u32(sys.last_ms - (*at)->last_seen) > u32(sys.last_ms - c->last_seen)) ++at;
    sorted.insert(at, c);
  }
  std::vector<Car*> picks;
  for (Car* c : sorted)
    if (excess > 0) picks.push_back(c), --excess;
  return picks;
}

}  // namespace cartest
