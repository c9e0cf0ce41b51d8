/*
 * Builds 4 x 4 matrices through D3DX or by hand, reads their rows back and turns rotations into
 * angles. The composite builders read an axis row of the running product, multiply by a turn about
 * that row and go on from the result, so the order of their steps decides the outcome. The facing
 * table and the scratch matrix are the only changeable or lazily built state.
 */
#include "gfx/matrix4.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Matrix4 scratch_matrix;  // result of matrix_for_byte_angle for odd angles

}  // namespace

// The table is built on the first call. The mask wraps negative indices too: -1 gives entry 7 (315
// degrees), 9 gives entry 1 (45 degrees).
const Matrix4& facing_matrix(int index) {
  static const std::array<Matrix4, 8> table = [] {
    std::array<Matrix4, 8> t;
    for (int i = 0; i < 8; ++i) matrix_rotation_z(t[i], float(i * 45) * (kPi / 180.0f));
    return t;
  }();
  return table[index & 7];
}

D3DMATRIX& matrix_translation(D3DMATRIX& out, const D3DVECTOR& v) {
  out = identity_matrix;
  return matrix_set_translation(out, v);
}

D3DMATRIX& matrix_rotation_x(D3DMATRIX& out, float angle) {
  Matrix4 r;
  // D3DX fills a D3DXMATRIX, while out is only its base type, so the result is made in a local and
  // copied.
  out = *D3DXMatrixRotationX(&r, angle);
  return out;
}

D3DMATRIX& matrix_rotation_y(D3DMATRIX& out, float angle) {
  Matrix4 r;
  out = *D3DXMatrixRotationY(&r, angle);
  return out;
}

D3DMATRIX& matrix_rotation_z(D3DMATRIX& out, float angle) {
  Matrix4 r;
  out = *D3DXMatrixRotationZ(&r, angle);
  return out;
}

D3DMATRIX& matrix_rotation_axis(D3DMATRIX& out, const D3DVECTOR& axis, float angle) {
  Matrix4 r;
  out = *D3DXMatrixRotationAxis(&r, &axis, angle);
  return out;
}

D3DMATRIX& matrix_rotation_zyx(D3DMATRIX& out, float angle_z, float angle_y, float angle_x) {
  Matrix4 m, r;
  Vector3 axis;
  matrix_rotation_z(m, angle_z);
  // The y row is read before this product changes m; the next line needs the x row as it stands
  // after the y turn.
  matrix_multiply(m, matrix_rotation_axis(r, matrix_get_y_axis(axis, m), angle_y));
  matrix_multiply(m, matrix_rotation_axis(r, matrix_get_x_axis(axis, m), angle_x));
  out = m;
  return out;
}

D3DMATRIX& matrix_orbit_camera(D3DMATRIX& out, float angle1, float angle2, float roll, float distance) {
  Matrix4 b(0, -1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, 1);
  Matrix4 r;
  Vector3 axis;
  matrix_multiply(b, matrix_rotation_z(r, angle1));
  matrix_multiply(b, matrix_rotation_axis(r, matrix_get_x_axis(axis, b), -angle2));
  if (roll != 0.0f) matrix_multiply(b, matrix_rotation_axis(r, matrix_get_z_axis(axis, b), roll));
  if (distance != 0.0f) {
    // With all angles 0 the z row is (1, 0, 0), so a distance of 10 moves by (-10, 0, 0).
    matrix_get_z_axis(axis, b);
    matrix_multiply_translation(b, vec3_scale_in_place(axis, -distance));
  }
  out = b;
  return out;
}

D3DVECTOR& matrix_get_x_axis(D3DVECTOR& out, const D3DMATRIX& m) {
  out = D3DVECTOR{m._11, m._12, m._13};
  return out;
}

D3DVECTOR& matrix_get_y_axis(D3DVECTOR& out, const D3DMATRIX& m) {
  out = D3DVECTOR{m._21, m._22, m._23};
  return out;
}

D3DVECTOR& matrix_get_z_axis(D3DVECTOR& out, const D3DMATRIX& m) {
  out = D3DVECTOR{m._31, m._32, m._33};
  return out;
}

D3DVECTOR& matrix_get_translation(D3DVECTOR& out, const D3DMATRIX& m) {
  out = D3DVECTOR{m._41, m._42, m._43};
  return out;
}

D3DMATRIX& matrix_set_translation(D3DMATRIX& m, const D3DVECTOR& v) {
  m._41 = v.x, m._42 = v.y, m._43 = v.z;
  return m;
}

D3DMATRIX& matrix_set_rotation(D3DMATRIX& m, const D3DMATRIX& source) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = source.m[i][j];
  return m;
}

D3DMATRIX& matrix_flip_y(D3DMATRIX& out, const D3DMATRIX& m) {
  out = m;
  for (int j = 0; j < 4; ++j) out.m[1][j] = -out.m[1][j];
  return out;
}

void matrix_to_angles_zyx(const D3DMATRIX& m, float& angle_z, float& angle_y, float& angle_x) {
  Vector3 row0;
  // Dividing by the row's length cancels its scale; a zero row counts as sine 0.
  const float len = length(matrix_get_x_axis(row0, m));
  // A scaled or rounded row can leave the sine a hair outside [-1, 1].
  float s = len != 0.0f ? -m._13 / len : 0.0f;
  s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
  angle_y = std::asin(s);
  constexpr float kTiny = 1e-10f;
  // With angle_y at a quarter turn the other branch would feed atan2 values near zero, so the
  // second row gives the turn instead: z - x at +90 degrees, z + x at -90.
  if (m._11 >= -kTiny && m._11 <= kTiny && m._12 >= -kTiny && m._12 <= kTiny) {
    // The x axis points along z: only the sum of z and x is defined.
    angle_z = std::atan2(m._22, m._21) - kPi / 2;
    angle_x = 0.0f;
  } else {
    angle_z = std::atan2(m._12, m._11);
    angle_x = std::atan2(m._23, m._33);
  }
}

void matrix_to_axis_angle(const D3DMATRIX& m, D3DVECTOR& axis, float& angle) {
  Quaternion q;
  D3DXQuaternionRotationMatrix(&q, &m);
  D3DXQuaternionToAxisAngle(&q, &axis, &angle);
}

const Matrix4* matrix_for_byte_angle(u8 angle) {
  const long degrees = std::lround(double(float(angle) * 1.40625f));
  // One step is 360 / 256 = 1.40625 degrees: angle 32 gives 45 and facing 1, while 33 rounds to 46
  // and is built in the scratch matrix.
  if (degrees % 45 == 0) return &facing_matrix(int(degrees / 45));
  matrix_rotation_z(scratch_matrix, float(angle) * (2.0f * kPi / 256.0f));
  return &scratch_matrix;
}

Quaternion& quat_rotation_axis(Quaternion& out, const D3DVECTOR& axis, float angle) {
  const float s = std::sin(angle * 0.5f), c = std::cos(angle * 0.5f);
  out = Quaternion(axis.x * s, axis.y * s, axis.z * s, c);
  return out;
}
