#pragma once
// Matrix helpers of the 3D code: rotations, the orbit camera, axes and
// translation of a matrix, conversions back to angles, and the shared
// identity and facing matrices. Matrix4 is the platform's matrix type: row
// vectors, (x, y, z, 1) x M, rows are the images of the x, y and z axes and
// the translation. Each function writes its first argument and returns it;
// an output may be one of the inputs. Angles in radians.
#include "gfx/vector3.h"
#include "platform/types.h"

using Matrix4 = D3DXMATRIX;
using Quaternion = D3DXQUATERNION;

inline constexpr Matrix4 identity_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The eight facing matrices: rotations about z by index x 45 degrees, as
// matrix_rotation_z builds them (index taken modulo 8).
const Matrix4& facing_matrix(int index);

D3DMATRIX& matrix_translation(D3DMATRIX& out, const D3DVECTOR& v);
D3DMATRIX& matrix_rotation_x(D3DMATRIX& out, float angle);
D3DMATRIX& matrix_rotation_y(D3DMATRIX& out, float angle);
D3DMATRIX& matrix_rotation_z(D3DMATRIX& out, float angle);
D3DMATRIX& matrix_rotation_axis(D3DMATRIX& out, const D3DVECTOR& axis, float angle);
// Rotation about z, then about the result's own y row, then about its own x
// row: as a product, rotation x, then y, then z applied to a point.
D3DMATRIX& matrix_rotation_zyx(D3DMATRIX& out, float angle_z, float angle_y, float angle_x);
// Camera looking along its z row from a base where x maps to -y, y to -z and
// z to x; turned by angle1 about world z, tilted by -angle2 about its own x
// row, rolled about its z row, then moved back by distance along z.
D3DMATRIX& matrix_orbit_camera(D3DMATRIX& out, float angle1, float angle2, float roll, float distance);

D3DVECTOR& matrix_get_x_axis(D3DVECTOR& out, const D3DMATRIX& m);
D3DVECTOR& matrix_get_y_axis(D3DVECTOR& out, const D3DMATRIX& m);
D3DVECTOR& matrix_get_z_axis(D3DVECTOR& out, const D3DMATRIX& m);
D3DVECTOR& matrix_get_translation(D3DVECTOR& out, const D3DMATRIX& m);
D3DMATRIX& matrix_set_translation(D3DMATRIX& m, const D3DVECTOR& v);
// Copies the upper-left 3 x 3 block; the fourth column and row stay.
D3DMATRIX& matrix_set_rotation(D3DMATRIX& m, const D3DMATRIX& source);
// Copy with the whole second row negated.
D3DMATRIX& matrix_flip_y(D3DMATRIX& out, const D3DMATRIX& m);

// Inverse of matrix_rotation_zyx (exact for |angle y| < pi/2; a scaled first
// row is allowed).
void matrix_to_angles_zyx(const D3DMATRIX& m, float& angle_z, float& angle_y, float& angle_x);
void matrix_to_axis_angle(const D3DMATRIX& m, D3DVECTOR& axis, float& angle);

// The rotation about z for an angle of 256 steps a turn: a facing matrix
// when the angle is a whole multiple of 45 degrees, else a shared scratch
// matrix that the next call overwrites.
const Matrix4* matrix_for_byte_angle(u8 angle);

// (axis x sin(angle / 2), cos(angle / 2)); the axis is taken as it is.
Quaternion& quat_rotation_axis(Quaternion& out, const D3DVECTOR& axis, float angle);
