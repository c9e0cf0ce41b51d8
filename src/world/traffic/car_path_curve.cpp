/*
 * Keeps a sliding window of four route points and reads the Hermite curve between the middle two.
 * Points are set first, then the tangents at 1 and 2 are computed from their neighbours, then the
 * curve is evaluated for u from 0 to 1; shift moves the window on by one and empties slot 3.
 * Setting a point does not touch the tangents, so they have to be computed again before the next
 * evaluation.
 */
#include "world/traffic/car_path_curve.h"

namespace {
CarVec curve_add(const CarVec& a, const CarVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
CarVec curve_sub(const CarVec& a, const CarVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
CarVec curve_scale(const CarVec& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
}  // namespace

CarVec curve_tangent(const CarVec& a, const CarVec& p, const CarVec& b, float bias) {
  return curve_add(curve_scale(curve_sub(p, a), (1 + bias) / 2), curve_scale(curve_sub(b, p), (1 - bias) / 2));
}

void CarPathCurve::set_point(int k, float px, float py, float pz) {
  points[k] = {px, py, pz};
  valid[k] = 1;
}

void CarPathCurve::compute_tangent(int i) {
  // A missing neighbour is replaced by the point itself, so its difference is zero: at an end of
  // the route the tangent is half the one difference left.
  const int prev = i - 1 >= 0 && valid[i - 1] ? i - 1 : i;
  const int next = i + 1 < kPoints && valid[i + 1] ? i + 1 : i;
  tangents[i] = curve_tangent(points[prev], points[i], points[next], 0);
}

void CarPathCurve::shift() {
  for (int i = 1; i < kPoints; ++i) {
    points[i - 1] = points[i];
    tangents[i - 1] = tangents[i];
    valid[i - 1] = valid[i];
  }
  points[3] = {};
  tangents[3] = {};
  valid[3] = 0;
}

bool CarPathCurve::evaluate(float u, CarVec& position, CarVec& derivative) const {
  if (!valid[1] || !valid[2]) return false;
  if (u <= 0) {
    position = points[1], derivative = tangents[1];
    return true;
  }
  if (u >= 1) {
    position = points[2], derivative = tangents[2];
    return true;
  }
  const float u2 = u * u, u3 = u2 * u;
  position =
      curve_add(curve_add(curve_scale(points[1], 2 * u3 - 3 * u2 + 1), curve_scale(tangents[1], u3 - 2 * u2 + u)),
                curve_add(curve_scale(points[2], -2 * u3 + 3 * u2), curve_scale(tangents[2], u3 - u2)));
  // The derivative is taken by u, not by distance driven.
  derivative =
      curve_add(curve_add(curve_scale(points[1], 6 * u2 - 6 * u), curve_scale(tangents[1], 3 * u2 - 4 * u + 1)),
                curve_add(curve_scale(points[2], -6 * u2 + 6 * u), curve_scale(tangents[2], 3 * u2 - 2 * u)));
  return true;
}
