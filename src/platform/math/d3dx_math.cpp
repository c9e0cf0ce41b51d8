/*
 * Builds and combines 4x4 matrices, quaternions and planes for row vectors: a point multiplies
 * from the left, and translation sits in the fourth row. Products, inverses, normalising and point
 * transforms are handed to the mtk.h routines; the rest is worked out here. Functions that return
 * a pointer give back out, so calls can be nested, except that inverting a singular matrix gives
 * null.
 */
#include "platform/math/d3dx_math.h"

#include <cmath>

#include "platform/math/mtk.h"

D3DXMATRIX D3DXMATRIX::operator*(const D3DMATRIX& o) const {
  D3DXMATRIX r;
  matrix_multiply(r, *this, o);
  return r;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DMATRIX& o) {
  matrix_multiply(*this, o);
  return *this;
}

// Exact comparison without a tolerance: a NaN element makes the matrices unequal, even to
// themselves, while 0 and -0 count as equal.
bool D3DXMATRIX::operator==(const D3DMATRIX& o) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != o.m[i][j]) return false;
  return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
  matrix_multiply(*out, *a, *b);
  return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DMATRIX* m) {
  // The determinant by expansion along the first row, in double precision.
  auto minor3 = [m](int r0, int r1, int r2, int c0, int c1, int c2) {
    auto e = [m](int r, int c) { return double(m->m[r][c]); };
    return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1)) -
           e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r1, c2) * e(r2, c0)) +
           e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r1, c1) * e(r2, c0));
  };
  const double det = m->m[0][0] * minor3(1, 2, 3, 1, 2, 3) - m->m[0][1] * minor3(1, 2, 3, 0, 2, 3) +
                     m->m[0][2] * minor3(1, 2, 3, 0, 1, 3) - m->m[0][3] * minor3(1, 2, 3, 0, 1, 2);
  // Stored before the test, so the caller learns the determinant even when there is no inverse;
  // out is left untouched in that case.
  if (determinant) *determinant = float(det);
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  // The inverse is built in a local, so out and m may be the same matrix.
  D3DMATRIX r;
  matrix_inverse(r, *m);
  *out = r;
  return out;
}

// The angle is in radians. A quarter turn (c = 0, s = 1) makes the second row (0, 0, 1, 0), taking
// +y to +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

// The minus sign sits in the first row, unlike in the X and Z rotations, because the positive turn
// here runs from +z to +x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

// A positive quarter turn takes +x to +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DVECTOR* axis, float angle) {
  D3DVECTOR n;
  // The formula below holds only for a unit axis, so a normalised copy is used and the caller's
  // vector stays as it is. For the axis (0, 0, 1) the first row becomes (c, s, 0, 0), the same as
  // in the Z rotation.
  vector_normalize(n, *axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float x = n.x, y = n.y, z = n.z;
  *out = D3DXMATRIX(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,  //
                    t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,  //
                    t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,  //
                    0, 0, 0, 1);
  return out;
}

// The quaternion is used as given and must have unit length for the result to be a pure rotation.
// (0, 0, 0.7071, 0.7071) gives the first row (0, 1, 0, 0), a quarter turn about z.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
                    2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
                    2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
                    0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
  float a = plane->a, b = plane->b, c = plane->c, d = plane->d;
  const float len = std::sqrt(a * a + b * b + c * c);
  // Scaling d along with the normal keeps the plane in place: (0, 2, 0, -4) becomes (0, 1, 0, -2),
  // still y = 2, and the matrix maps y to 4 - y. A zero normal skips the division and ends in the
  // identity.
  if (len != 0.0f) {
    const float k = 1.0f / len;
    a *= k, b *= k, c *= k, d *= k;
  }
  *out = D3DXMATRIX(1 - 2 * a * a, -2 * a * b, -2 * a * c, 0,  //
                    -2 * a * b, 1 - 2 * b * b, -2 * b * c, 0,  //
                    -2 * a * c, -2 * b * c, 1 - 2 * c * c, 0,  //
                    -2 * a * d, -2 * b * d, -2 * c * d, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fov_y, float aspect, float z_near, float z_far) {
  // fov_y is the full vertical angle in radians. The 1 in the third row copies view depth into w,
  // and after the division by w depth runs from 0 at z_near to 1 at z_far. With 1 and 5, q is
  // 1.25, and z = 5 gives (6.25 - 1.25) / 5 = 1.
  const float ys = 1.0f / std::tan(fov_y * 0.5f);
  const float xs = ys / aspect;
  const float q = z_far / (z_far - z_near);
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -z_near * q, 0);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float z_near, float z_far) {
  // w stays 1 here, so depth is linear: with planes at 1 and 5, q is 0.25 and z = 3 gives 0.5.
  const float q = 1.0f / (z_far - z_near);
  *out = D3DXMATRIX(2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, q, 0, 0, 0, -z_near * q, 1);
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DMATRIX* m) {
  // Taken from the largest of w, x, y, z so that the square root never
  // meets a small or negative argument.
  const float m11 = m->_11, m22 = m->_22, m33 = m->_33;
  const float trace = m11 + m22 + m33;
  D3DXQUATERNION q;
  // For a rotation matrix the trace is 4ww - 1, so a positive trace keeps s above 2 and the
  // divisions well conditioned. The identity has trace 3, hence s = 4 and w = 1.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4 w
    q = {(m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s};
  } else if (m11 >= m22 && m11 >= m33) {
    // A half turn about x has the diagonal 1, -1, -1: s is 4 and the result (1, 0, 0, 0). In this
    // and the next two branches w may come out negative, which still describes the same rotation.
    const float s = std::sqrt(1.0f + m11 - m22 - m33) * 2.0f;  // 4 x
    q = {0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s};
  } else if (m22 >= m33) {
    const float s = std::sqrt(1.0f + m22 - m11 - m33) * 2.0f;  // 4 y
    q = {(m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s};
  } else {
    const float s = std::sqrt(1.0f + m33 - m11 - m22) * 2.0f;  // 4 z
    q = {(m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s};
  }
  *out = q;
  return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t) {
  float dot = q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
  float sign = 1.0f;
  if (dot < 0) {  // q and -q are one rotation: take the shorter way round
    dot = -dot;
    sign = -1.0f;
  }
  float k1 = 1.0f - t, k2 = t;
  // For nearly equal rotations sin(theta) goes to 0, so the plain linear weights are kept. This
  // also keeps a dot product that rounding pushed above 1 away from acos.
  if (dot < 0.9995f) {
    const float theta = std::acos(dot);
    const float inv = 1.0f / std::sin(theta);
    k1 = std::sin(k1 * theta) * inv;
    k2 = std::sin(k2 * theta) * inv;
  }
  k2 *= sign;
  *out = D3DXQUATERNION(k1 * q1->x + k2 * q2->x, k1 * q1->y + k2 * q2->y, k1 * q1->z + k2 * q2->z,
                        k1 * q1->w + k2 * q2->w);
  return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DVECTOR* axis, float* angle) {
  // The vector part is copied without normalising: for a unit quaternion its length is sin(angle /
  // 2), and for the identity it is zero.
  if (axis) *axis = D3DVECTOR{q->x, q->y, q->z};
  if (angle) {
    // Rounding can leave w slightly outside -1 to 1, where acos would return NaN.
    const float w = q->w > 1.0f ? 1.0f : (q->w < -1.0f ? -1.0f : q->w);
    *angle = 2.0f * std::acos(w);
  }
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DVECTOR* p1, const D3DVECTOR* p2, const D3DVECTOR* p3) {
  const D3DVECTOR e1{p2->x - p1->x, p2->y - p1->y, p2->z - p1->z};
  const D3DVECTOR e2{p3->x - p1->x, p3->y - p1->y, p3->z - p1->z};
  D3DVECTOR n;
  // The order of the points decides which way the plane faces: swapping p2 and p3 flips the
  // normal.
  cross_product(n, e1, e2);
  vector_normalize(n);
  *out = D3DXPLANE(n.x, n.y, n.z, -dot_product(n, *p1));
  return out;
}

// The normal keeps its given length, unlike in the three-point version, so distances computed from
// the plane are scaled by that length.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DVECTOR* point, const D3DVECTOR* normal) {
  const D3DVECTOR n = *normal;
  *out = D3DXPLANE(n.x, n.y, n.z, -dot_product(n, *point));
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z;
  // The point is taken with w = 1, and dividing by the transformed w applies the perspective. For
  // an affine matrix w is 1 and the division changes nothing; a w of 0 has no finite result.
  const float w = x * m->_14 + y * m->_24 + z * m->_34 + m->_44;
  D3DVECTOR r;
  point_transform(r, D3DVECTOR{x, y, z}, *m);
  *out = D3DXVECTOR3(r.x / w, r.y / w, r.z / w);
  return out;
}
