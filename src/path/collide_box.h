#pragma once
// A box, axis-aligned or oriented, moving along a displacement d against
// another box at rest: true with t, the fraction of d at first contact (0
// when they touch at the start), or false. Touching counts.
//
// The oriented tests work face by face: the moving box is carried into the
// frame of the box at rest, reaches each face's plane with its extent along
// the face normal, and a 2D clip says whether it reaches the plane within
// the face; both boxes take the part of the mover in turn. Like the rest of
// the collision tests they take boxes standing upright (turned about z, the
// third edge vertical), where faces meeting corners, edges and faces are
// every contact there is; the edges of tilted boxes can cross unseen.
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"
#include "path/oriented_box.h"

// Slab method over [0, 1].
bool sweep_box_box(float& t, const BoundBox& a, const D3DVECTOR& d, const BoundBox& b);
// The oriented box against the six faces of the box. With `near` (the two
// are close at the start) a corner or the centre already inside the box is a
// contact at t = 0.
bool sweep_oriented_box_faces(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundBox& target, u8 near);
// Against one face of the box (0, 0, 0)-size: `plane` has one non-zero
// normal component, +1 or -1, on the face's axis.
bool sweep_oriented_box_face(float& t, const OrientedBox& box, const D3DVECTOR& d, const PlaneEq& plane,
                             const D3DVECTOR& size);
// Whether the oriented box meets that face where it stands.
bool oriented_box_overlaps_face(const OrientedBox& box, const PlaneEq& plane, const D3DVECTOR& size);

bool sweep_oriented_box_oriented_box(float& t, const OrientedBox& a, const D3DVECTOR& d, const OrientedBox& b);
bool sweep_oriented_box_box(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundBox& target);
bool sweep_box_oriented_box(float& t, const BoundBox& box, const D3DVECTOR& d, const OrientedBox& target);
