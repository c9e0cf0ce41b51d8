/*
 * Checks a curve through four points, where the stretch between points 1 and 2 is the one
 * evaluated and points 0 and 3 shape its ends. Points go in first, tangents are worked out from
 * them, and evaluation reads both; shifting moves the window on by one point.
 */
#include <gtest/gtest.h>

#include "world/traffic/car_path_curve.h"

namespace {

// `set` picks which points exist, at x = 10k. `answers` is the expected return value; a refused
// evaluation must leave both outputs at the -1 they start with.
struct CurveCase {
  const char* name;
  u8 set[4];
  float u;
  CarVec position, derivative;
  bool answers;
};

TEST(CarPathCurveTest, TangentsAndEvaluationOverTheHistory) {
  const CurveCase cases[] = {
      {"straight, all four points", {1, 1, 1, 1}, 0.5f, {15, 0, 0}, {10, 0, 0}, true},
      {"only the two ends: half the one-sided difference", {0, 1, 1, 0}, 0.0f, {10, 0, 0}, {5, 0, 0}, true},
      {"before the start gives point 1", {1, 1, 1, 1}, -0.2f, {10, 0, 0}, {10, 0, 0}, true},
      {"the end gives point 2", {1, 1, 1, 1}, 1.0f, {20, 0, 0}, {10, 0, 0}, true},
      {"point 2 missing", {1, 1, 0, 1}, 0.5f, {-1, -1, -1}, {-1, -1, -1}, false},
  };
  for (const CurveCase& c : cases) {
    CarPathCurve curve;
    for (int k = 0; k < 4; ++k)
      if (c.set[k]) curve.set_point(k, 10.0f * float(k), 0, 0);
    // Tangents wait for a second loop because they read the neighbouring points: at point 1, (20 -
    // 0) / 2 = 10.
    for (int k = 0; k < 4; ++k) curve.compute_tangent(k);
    CarVec pos{-1, -1, -1}, der{-1, -1, -1};
    EXPECT_EQ(curve.evaluate(c.u, pos, der), c.answers) << c.name;
    EXPECT_EQ(pos, c.position) << c.name;
    EXPECT_EQ(der, c.derivative) << c.name;
  }
}

TEST(CarPathCurveTest, OnlyEndsGiveEqualTangentsAndLoneFlagsGiveZero) {
  CarPathCurve curve;
  curve.set_point(1, 2, 4, 0);
  curve.set_point(2, 6, 4, 2);
  curve.compute_tangent(1);
  curve.compute_tangent(2);
  EXPECT_EQ(curve.tangents[1], (CarVec{2, 0, 1}));
  EXPECT_EQ(curve.tangents[2], (CarVec{2, 0, 1}));
  // The point's own flag is not consulted: half of the zeroed point 3 less (6, 4, 2) gives (-3,
  // -2, -1).
  curve.compute_tangent(3);  // neither neighbour set on its far side, itself unset
  EXPECT_EQ(curve.tangents[3], (CarVec{-3, -2, -1}));
  CarPathCurve lone;
  lone.set_point(0, 5, 5, 5);
  lone.compute_tangent(0);
  EXPECT_EQ(lone.tangents[0], (CarVec{}));
  EXPECT_EQ(curve_tangent({0, 0, 0}, {1, 0, 0}, {3, 0, 0}, 1), (CarVec{1, 0, 0}));
}

TEST(CarPathCurveTest, ShiftMovesPointsDownAndClearsTheLast) {
  CarPathCurve curve;
  for (int k = 0; k < 4; ++k) curve.set_point(k, float(k), 0, 0);
  for (int k = 0; k < 4; ++k) curve.compute_tangent(k);
  curve.shift();
  EXPECT_EQ(curve.points[1], (CarVec{2, 0, 0}));
  EXPECT_EQ(curve.points[2], (CarVec{3, 0, 0}));
  // The tangent moves along with its point and is not worked out anew: old point 3 had (3 - 2) /
  // 2.
  EXPECT_EQ(curve.tangents[2], (CarVec{0.5f, 0, 0}));
  EXPECT_EQ(curve.valid[3], 0);
  EXPECT_EQ(curve.points[3], (CarVec{}));
  EXPECT_EQ(curve.tangents[3], (CarVec{}));
}

}  // namespace
