#pragma once
// A sphere moving along a displacement d against a shape at rest: true with
// t, the fraction of d at first contact (0 when they touch at the start), or
// false. The variants in which the other shape moves take the relative
// motion, -d. Touching counts. Planes have unit normals.
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"
#include "path/oriented_box.h"

// A radius of 0 on either side is no sphere.
bool sweep_sphere_sphere(float& t, const BoundSphere& a, const D3DVECTOR& d, const BoundSphere& b);
// One-sided: a centre behind the plane never hits.
bool sweep_sphere_plane(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const PlaneEq& plane);
// Contact with the box from outside: faces, rounded edges and corners. A
// centre already inside the box meets only the edge and corner parts.
bool sweep_sphere_box(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const BoundBox& box);
bool sweep_sphere_oriented_box(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const OrientedBox& box);
bool sweep_oriented_box_sphere(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundSphere& sphere);
bool sweep_box_sphere(float& t, const BoundBox& box, const D3DVECTOR& d, const BoundSphere& sphere);
// An upright cylinder, its caps rounded at the rim; a radius or height of 0
// is no shape.
bool sweep_sphere_cylinder(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const BoundCylinder& cylinder);
bool sweep_cylinder_sphere(float& t, const BoundCylinder& cylinder, const D3DVECTOR& d, const BoundSphere& sphere);
// A point against the torus around the vertical line through `center`: ring
// radius `ring`, tube radius `tube`. A point starting in or on the tube hits
// at t = 0.
bool sweep_point_torus(float& t, const D3DVECTOR& p, const D3DVECTOR& d, const D3DVECTOR& center, float ring,
                       float tube);

// Real roots of a t^2 + b t + c, the smaller first; the result is how many
// there are (one root is written to both outputs). With a = b = 0 no root.
int solve_quadratic(float& root1, float& root2, float a, float b, float c);
// Eight Newton steps on a t^4 + b t^3 + c t^2 + d t + e from t0, in double
// precision; the t with the smallest |f| seen (not bound to any interval).
double polish_quartic_root(double a, double b, double c, double d, double e, double t0);
// The first root in [lo, hi], or lo - 1 when there is none. With a = b = 0
// the polynomial is solved as a quadratic and the root may lie outside.
double first_quartic_root(double a, double b, double c, double d, double e, double lo, double hi);
