/*
 * Rotates target offsets by pi minus h_dir; at 0, dy 1 lowers x by 1.
 */
#include "core/camera3d.h"

#include <cmath>
#include <numbers>

void Camera3D::move(float dx, float dy) {
  const float a = std::numbers::pi_v<float> - h_dir;
  x += std::cos(a) * dy + std::sin(a) * dx;
  y += std::cos(a) * dx - std::sin(a) * dy;
}
