/*
 * Grows axis-aligned boxes from points and other boxes, tests volumes against points and each
 * other, and encloses spheres and cylinders in boxes. merge and add_point take componentwise
 * extremes, but first replace an empty box outright. The to_box methods overwrite their output
 * rather than growing it, so combining several volumes takes a merge afterwards.
 */
#include "gfx/bound_box.h"

#include <algorithm>

void BoundBox::merge(const BoundBox& other) {
  if (other.is_empty()) return;
  // One inverted axis is enough to make a box empty, so the other axes may still hold real
  // extents. Copying the whole box keeps those out of the union.
  if (is_empty()) {
    *this = other;
    return;
  }
  min = Vector3(std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z));
  max = Vector3(std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z));
}

// A default box yields the origin, because FLT_MAX and -FLT_MAX cancel.
D3DVECTOR& BoundBox::center(D3DVECTOR& out) const {
  out = D3DVECTOR{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
  return out;
}

void BoundBox::set_point(const D3DVECTOR& p) { min = max = p; }

void BoundBox::add_point(const D3DVECTOR& p) {
  if (is_empty()) {
    set_point(p);
    return;
  }
  min = Vector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
  max = Vector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

bool BoundBox::contains_point(const D3DVECTOR& p) const {
  return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

bool BoundBox::intersects(const BoundBox& o) const {
  return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
         o.min.z <= max.z;
}

bool BoundSphere::contains_point(const D3DVECTOR& p) const {
  Vector3 d;
  return length(vec3_sub(d, p, center)) <= radius;
}

bool BoundSphere::intersects(const BoundSphere& other) const {
  Vector3 d;
  // Radii 2 and 3 with centres 5 apart just touch, which counts.
  return length(vec3_sub(d, other.center, center)) <= radius + other.radius;
}

void BoundSphere::to_box(BoundBox& out) const {
  out.min = Vector3(center.x - radius, center.y - radius, center.z - radius);
  out.max = Vector3(center.x + radius, center.y + radius, center.z + radius);
}

bool BoundCylinder::contains_point(const D3DVECTOR& p) const {
  const float dx = p.x - center.x, dy = p.y - center.y, dz = p.z - center.z;
  const float half = height * 0.5f;
  // The radial test compares squares and needs no root. With height 4, dz may run from -2 to 2.
  return dx * dx + dy * dy <= radius * radius && -half <= dz && dz <= half;
}

void BoundCylinder::to_box(BoundBox& out) const {
  const float half = height * 0.5f;
  out.min = Vector3(center.x - radius, center.y - radius, center.z - half);
  out.max = Vector3(center.x + radius, center.y + radius, center.z + half);
}
