#pragma once
// The integer measures of the graph searches: whole-unit ground distances.
#include <cmath>

#include "path/path_nodes.h"

// The largest integer whose square does not exceed the ground distance
// squared (summed in double, truncated). Sums past the i32 range count as
// the largest. The double square root of an integer below 2^31 never rounds
// up to the next integer, so its truncation is the exact integer root.
inline i32 route_step_cost(const D3DVECTOR& p, const D3DVECTOR& q) {
  double dx = double(q.x) - double(p.x), dy = double(q.y) - double(p.y);
  double sum = dx * dx + dy * dy;
  if (!(sum < 2147483647.0)) sum = 2147483647.0;
  return i32(std::sqrt(double(i32(sum))));
}

inline i32 route_estimate(const PathNode* node, const PathNode* goal) { return route_step_cost(node->pos, goal->pos); }

// Negative when the first state ranks first: the lighter heaviest node, then
// the smaller total.
inline int route_compare(i32 total1, i32 weight1, i32 total2, i32 weight2) {
  if (weight1 != weight2) return weight1 < weight2 ? -1 : 1;
  return total1 < total2 ? -1 : total1 > total2 ? 1 : 0;
}

// Costs add up saturated, so an absurd graph cannot overflow them.
inline i32 route_add(i32 a, i32 b) {
  i64 sum = i64(a) + b;
  return sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum < -0x7FFFFFFF ? -0x7FFFFFFF : i32(sum);
}
