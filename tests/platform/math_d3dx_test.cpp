/*
 * Checks the D3DX-style matrix, quaternion, plane and projection functions against results worked
 * out by hand. Most checks build a matrix, send a point through it or multiply it by another, and
 * compare within a tolerance. The functions write to their first argument and return that pointer,
 * so many calls are dereferenced on the spot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/math/d3dx_math.h"
#include "platform/math/mtk.h"

namespace {

// Trigonometric results are compared to 1e-5 (a few units in the last place
// of single precision near 1); exact constructions are compared exactly.
constexpr float kEps = 1e-5f;
constexpr float kPi = std::numbers::pi_v<float>;

void expect_matrix_near(const D3DMATRIX& a, const D3DMATRIX& b, float eps = kEps) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element " << i << "," << j;
}

void expect_vec_near(const D3DVECTOR& v, float x, float y, float z, float eps = kEps) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// `p` is a copy, so it can serve as both input and output of the transform without touching the
// caller's point.
D3DXVECTOR3 through(const D3DMATRIX& m, D3DVECTOR p) {
  point_transform(p, m);
  return p;
}

}  // namespace

TEST(D3dxMatrix, AxisRotationsTurnAxesCounterClockwise) {
  D3DXMATRIX m;
  const struct Case {
    D3DXMATRIX* (*build)(D3DXMATRIX*, float);
    D3DXVECTOR3 axis, from, to;
  } cases[] = {
      {D3DXMatrixRotationX, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {D3DXMatrixRotationY, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {D3DXMatrixRotationZ, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // A quarter turn carries one axis onto the next: about x, y goes to z; about y, z goes to x;
    // about z, x goes to y.
    c.build(&m, kPi / 2);
    const D3DXVECTOR3 r = through(m, c.from);
    expect_vec_near(r, c.to.x, c.to.y, c.to.z);
    // The same rotation about the axis vector, whatever its length.
    D3DXMATRIX about;
    const D3DXVECTOR3 long_axis = c.axis * 3.0f;
    expect_matrix_near(*D3DXMatrixRotationAxis(&about, &long_axis, 0.7f), *c.build(&m, 0.7f));
  }
}

TEST(D3dxQuaternion, MatrixRoundTripAndAxisAngle) {
  // Angles up to and past a half turn reach every branch of the conversion.
  const D3DXVECTOR3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-2, 0.5f, 1}};
  for (const D3DXVECTOR3& axis : axes)
    for (float angle : {0.0f, 0.4f, 1.9f, 3.0f, kPi, 4.0f}) {
      D3DXMATRIX m, back;
      D3DXMatrixRotationAxis(&m, &axis, angle);
      D3DXQUATERNION q;
      D3DXQuaternionRotationMatrix(&q, &m);
      EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, kEps);
      // Matrices are compared rather than quaternions, since q and -q stand for the same rotation
      // and either sign is a right answer.
      expect_matrix_near(*D3DXMatrixRotationQuaternion(&back, &q), m);
    }

  // Axis and angle read back as stored: (axis sin(a/2), cos(a/2)).
  const D3DXQUATERNION q(0, 0, std::sin(0.6f), std::cos(0.6f));
  D3DXVECTOR3 axis;
  float angle;
  D3DXQuaternionToAxisAngle(&q, &axis, &angle);
  // The axis comes back with length sin(0.6), not 1, so a caller that needs a unit axis must
  // normalise it. The angle is twice the half angle: 2 x 0.6 = 1.2.
  expect_vec_near(axis, 0, 0, std::sin(0.6f));
  EXPECT_NEAR(angle, 1.2f, kEps);
}

TEST(D3dxQuaternion, SlerpTakesTheShorterArc) {
  const D3DXQUATERNION id(0, 0, 0, 1);
  const D3DXQUATERNION quarter(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));  // 90 degrees about z
  D3DXQUATERNION r;
  D3DXQuaternionSlerp(&r, &id, &quarter, 0.5f);
  // Half of 90 degrees is 45, and a quaternion holds half the angle, hence pi / 8.
  EXPECT_NEAR(r.z, std::sin(kPi / 8), kEps);
  EXPECT_NEAR(r.w, std::cos(kPi / 8), kEps);
  D3DXQuaternionSlerp(&r, &id, &quarter, 0.0f);
  EXPECT_NEAR(r.w, 1.0f, kEps);
  D3DXQuaternionSlerp(&r, &id, &quarter, 1.0f);
  EXPECT_NEAR(r.z, quarter.z, kEps);

  // -q is the same rotation: the blend still goes the short way (45 degrees).
  const D3DXQUATERNION negated(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
  D3DXQuaternionSlerp(&r, &id, &negated, 0.5f);
  D3DXMATRIX m;
  D3DXMatrixRotationQuaternion(&m, &r);
  D3DXMATRIX expected;
  expect_matrix_near(m, *D3DXMatrixRotationZ(&expected, kPi / 4));

  // Nearly equal keys blend without dividing by a vanishing sine.
  const D3DXQUATERNION close(0, 0, 1e-4f, 1);
  D3DXQuaternionSlerp(&r, &id, &close, 0.5f);
  EXPECT_TRUE(std::isfinite(r.w) && std::isfinite(r.z));
  EXPECT_NEAR(r.z, 0.5e-4f, 1e-7f);
}

TEST(D3dxPlane, PlanesAndReflection) {
  D3DXPLANE p;
  const D3DXVECTOR3 a(0, 0, 2), b(3, 0, 2), c(0, 5, 2);
  D3DXPlaneFromPoints(&p, &a, &b, &c);
  // (b - a) x (c - a) = (0, 0, 15), scaled to length 1; the last term is -(1 x 2) = -2. Swapping
  // two points turns the plane over.
  EXPECT_EQ(p, D3DXPLANE(0, 0, 1, -2));  // counter-clockwise seen from above: normal up
  D3DXPlaneFromPoints(&p, &a, &c, &b);
  EXPECT_EQ(p, D3DXPLANE(0, 0, -1, 2));
  const D3DXVECTOR3 n(0, 2, 0), at(1, 3, 1);
  // The last term is -(n . at) = -(2 x 3) = -6, with the normal's length of 2 kept.
  EXPECT_EQ(*D3DXPlaneFromPointNormal(&p, &at, &n), D3DXPLANE(0, 2, 0, -6));  // not normalised

  // Mirror in z = 2, given with an unnormalised plane.
  const D3DXPLANE mirror(0, 0, 2, -4);
  D3DXMATRIX r;
  D3DXMatrixReflect(&r, &mirror);
  // The plane 2z - 4 = 0 is z = 2, so z = 5 goes to 2 x 2 - 5 = -1. A point on the plane stays
  // where it is.
  expect_vec_near(through(r, D3DVECTOR{1, 1, 5}), 1, 1, -1);
  expect_vec_near(through(r, D3DVECTOR{4, -3, 2}), 4, -3, 2);
  D3DXMATRIX twice = r * r;
  D3DXMATRIX id;
  expect_matrix_near(twice, *D3DXMatrixIdentity(&id));
}

TEST(D3dxMatrix, ProjectionsMapTheViewVolumeToDepthZeroToOne) {
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, kPi / 2, 2.0f, 1.0f, 100.0f);
  D3DXVECTOR3 out;
  // With a 90 degree field of view, y is divided by z and x by twice z, the aspect being 2. So (2,
  // 1, 1) lands on the corner 1, 1 at depth 0, and `mid` gives 10 / 10 = 1.
  const D3DXVECTOR3 near_edge(2, 1, 1), far_centre(0, 0, 100), mid(0, 10, 10);
  expect_vec_near(*D3DXVec3TransformCoord(&out, &near_edge, &proj), 1, 1, 0);
  expect_vec_near(*D3DXVec3TransformCoord(&out, &far_centre, &proj), 0, 0, 1);
  EXPECT_NEAR(D3DXVec3TransformCoord(&out, &mid, &proj)->y, 1, kEps);

  D3DXMatrixOrthoLH(&proj, 8, 4, 2, 10);
  // Half the width is 4 and half the height 2, so the corner gives 1 and -1; its depth is (10 - 2)
  // / 8 = 1.
  const D3DXVECTOR3 corner(4, -2, 10), front(0, 0, 2);
  expect_vec_near(*D3DXVec3TransformCoord(&out, &corner, &proj), 1, -1, 1);
  expect_vec_near(*D3DXVec3TransformCoord(&out, &front, &proj), 0, 0, 0);
}

TEST(D3dxMatrix, InverseReportsSingularMatrices) {
  D3DXMATRIX m(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1), inv, id;
  float det = 0;
  ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
  // The determinant is the product of the scales, 2 x 4 x 0.5; the translation row does not affect
  // it.
  EXPECT_FLOAT_EQ(det, 4);
  expect_matrix_near(inv * m, *D3DXMatrixIdentity(&id));

  D3DXMATRIX flat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  // Filled with 9s to show that a failed inverse leaves the output alone, though the determinant
  // is still written. matrix_inverse differs: it leaves the identity there.
  D3DXMATRIX untouched(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
  D3DXMATRIX before = untouched;
  EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &flat), nullptr);
  EXPECT_EQ(det, 0);
  EXPECT_EQ(untouched, before);
}
