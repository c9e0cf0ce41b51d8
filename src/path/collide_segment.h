#pragma once
// A segment (origin o, displacement d, far end o + d) against a shape. A hit
// gives true and t, the fraction of d at first contact (0 when o already
// touches the shape); on no hit t carries no meaning. Touching counts.
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"

// One-sided: only a segment starting in front of the plane or on it can hit.
bool segment_hits_plane(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const PlaneEq& plane);
// A sphere of radius 0 is never hit.
bool segment_hits_sphere(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const BoundSphere& sphere);
bool segment_hits_box(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const BoundBox& box);
// A radius or height of 0 is no cylinder.
bool segment_hits_cylinder(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const BoundCylinder& cylinder);
// The infinite cylinder of the given radius around the line through q along
// axis 0 (x), 1 (y) or 2 (z); where along the axis it is met is the caller's
// check.
bool segment_hits_axis_cylinder(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const D3DVECTOR& q, float radius,
                                int axis);

// The ball of radius r (> 0) whose centre lies at w from the segment's
// origin: t = 0 when the origin is inside or on it, else the first contact
// along d. The moving-sphere, cylinder and circle tests all reduce to it.
bool segment_hits_ball(float& t, const D3DVECTOR& w, const D3DVECTOR& d, float r);
