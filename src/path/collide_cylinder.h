#pragma once
// An upright cylinder moving along a displacement d against a shape at rest:
// true with t, the fraction of d at first contact (0 when they touch at the
// start), or false. The cylinder is a disc of its radius swept over its
// height; a radius or height of 0 is no shape. Touching counts, except two
// cylinders meeting only end to end.
#include "gfx/bound_box.h"
#include "path/oriented_box.h"

bool sweep_cylinder_box(float& t, const BoundCylinder& cylinder, const D3DVECTOR& d, const BoundBox& box);
// The cylinder keeps its axis along the box's third edge.
bool sweep_cylinder_oriented_box(float& t, const BoundCylinder& cylinder, const D3DVECTOR& d, const OrientedBox& box);
bool sweep_box_cylinder(float& t, const BoundBox& box, const D3DVECTOR& d, const BoundCylinder& cylinder);
bool sweep_oriented_box_cylinder(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundCylinder& cylinder);
bool sweep_cylinder_cylinder(float& t, const BoundCylinder& a, const D3DVECTOR& d, const BoundCylinder& b);
