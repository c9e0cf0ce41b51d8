#pragma once
// The last few nodes of a car's route and the cubic Hermite curve through
// them: the car drives from point 1 to point 2, with Catmull-Rom tangents
// taken from the points on either side.
#include "platform/types.h"

struct CarVec {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const CarVec&, const CarVec&) = default;
};

// ((1 + bias) / 2) (p - a) + ((1 - bias) / 2) (b - p).
CarVec curve_tangent(const CarVec& a, const CarVec& p, const CarVec& b, float bias);

class CarPathCurve {
 public:
  static constexpr int kPoints = 4;
  // The saved image: points, tangents, set flags.
  static constexpr u32 kImageSize = 100;

  void set_point(int k, float px, float py, float pz);
  // Tangent i from its set neighbours (itself where one is missing).
  void compute_tangent(int i);
  void shift();
  // False, writing nothing, unless points 1 and 2 are set.
  bool evaluate(float u, CarVec& position, CarVec& derivative) const;
  void clear() { *this = CarPathCurve{}; }

  CarVec points[kPoints]{};
  CarVec tangents[kPoints]{};
  u8 valid[kPoints]{};
};
