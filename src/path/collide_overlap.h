#pragma once
// Whether two shapes overlap where they stand; touching counts. A clipped
// cylinder is an upright cylinder kept only in front of two planes (a wedge
// of it when both planes pass through its axis).
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"
#include "path/oriented_box.h"

bool overlap_sphere_sphere(const BoundSphere& a, const BoundSphere& b);
bool overlap_sphere_box(const BoundSphere& sphere, const BoundBox& box);
bool overlap_cylinder_sphere(const BoundCylinder& cylinder, const BoundSphere& sphere);
bool overlap_cylinder_box(const BoundCylinder& cylinder, const BoundBox& box);
bool overlap_cylinder_cylinder(const BoundCylinder& a, const BoundCylinder& b);
// One way: the box holds the oriented box's centre or meets one of its edges.
bool overlap_oriented_box_box_edges(const OrientedBox& oriented, const BoundBox& box);
// Both ways: also the box, carried into the oriented box's frame, against it.
bool overlap_oriented_box_box(const OrientedBox& oriented, const BoundBox& box);
bool overlap_clipped_cylinder_cylinder(const BoundCylinder& a, const PlaneEq& p1, const PlaneEq& p2,
                                       const BoundCylinder& b);
bool overlap_clipped_cylinder_sphere(const BoundCylinder& a, const PlaneEq& p1, const PlaneEq& p2,
                                     const BoundSphere& sphere);
bool overlap_clipped_cylinder_box(const BoundCylinder& a, const PlaneEq& p1, const PlaneEq& p2, const BoundBox& box);

// The crossing of a1 x + b1 y + c1 = 0 and a2 x + b2 y + c2 = 0; false for
// parallel lines.
bool solve_lines_2d(float& x, float& y, float a1, float b1, float c1, float a2, float b2, float c2);

// Whether the disc of radius r around (x, y) meets the rectangle's x-y
// footprint (rounded corners).
bool disc_meets_box_xy(float x, float y, float r, const BoundBox& box);
