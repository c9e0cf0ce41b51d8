#pragma once
// The axes of the readable model and animation sources against the game's
// model space. Sources are written with y up and the model's front toward
// +z; the game's model space has z up and the front (direction 0, heading
// 0) toward -y, with world units on every axis. A quarter turn about x
// takes one to the other: a rotation, so windings and outward normals stay
// right.
#include <array>

#include "gfx/matrix4.h"

namespace kvtools {

// A point or direction of a source in model space.
inline std::array<float, 3> source_to_model(const std::array<float, 3>& p) { return {p[0], -p[2], p[1]}; }

// A transform of a source's space (row vectors, translation in the fourth
// row) as the same transform of model space.
inline Matrix4 source_to_model(const Matrix4& m) {
  // p_model = p_source x Q, so a transform M becomes Q^-1 x M x Q.
  const Matrix4 q{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  const Matrix4 q_inverse{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  return q_inverse * m * q;
}

}  // namespace kvtools
