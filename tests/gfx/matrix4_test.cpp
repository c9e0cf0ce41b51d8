#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gfx/matrix4.h"
#include "gfx/shared_colors.h"

namespace {

// Rotations go through sines and cosines: angles and elements are compared
// to 1e-5 (single precision near 1); copies and exact builds compare exactly.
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

}  // namespace

TEST(MatrixHelpers, RotationZyxTurnsAboutXThenYThenZ) {
  Matrix4 m, rx, ry, rz, expected;
  matrix_rotation_zyx(m, 0.3f, -0.7f, 1.1f);
  matrix_multiply(expected, matrix_rotation_x(rx, 1.1f), matrix_rotation_y(ry, -0.7f));
  matrix_multiply(expected, matrix_rotation_z(rz, 0.3f));
  expect_matrix_near(m, expected);
}

TEST(MatrixHelpers, AnglesZyxRoundTripOverAGrid) {
  int checked = 0;
  for (float z = -3.0f; z <= 3.0f; z += 0.5f)
    for (float y = -1.5f; y <= 1.5f; y += 0.25f)
      for (float x = -3.0f; x <= 3.0f; x += 0.5f) {
        Matrix4 m;
        matrix_rotation_zyx(m, z, y, x);
        float az, ay, ax;
        matrix_to_angles_zyx(m, az, ay, ax);
        // Near |y| = pi/2 the angles lose precision with the cosine.
        const float eps = std::fabs(y) > 1.4f ? 1e-3f : 1e-4f;
        EXPECT_NEAR(az, z, eps) << z << " " << y << " " << x;
        EXPECT_NEAR(ay, y, eps) << z << " " << y << " " << x;
        EXPECT_NEAR(ax, x, eps) << z << " " << y << " " << x;
        ++checked;
      }
  EXPECT_GT(checked, 1000);

  // A uniform scale does not change the angles.
  Matrix4 m;
  matrix_rotation_zyx(m, 0.4f, 0.2f, -0.3f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] *= 2.5f;
  float az, ay, ax;
  matrix_to_angles_zyx(m, az, ay, ax);
  EXPECT_NEAR(az, 0.4f, kEps);
  EXPECT_NEAR(ay, 0.2f, kEps);

  // Straight up: the x axis along z; z and x fold into one angle and the
  // rebuilt matrix is the same rotation.
  Matrix4 up(0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1), back;
  matrix_to_angles_zyx(up, az, ay, ax);
  EXPECT_NEAR(ay, kPi / 2, kEps);
  EXPECT_EQ(ax, 0.0f);
  expect_matrix_near(matrix_rotation_zyx(back, az, ay, ax), up);
}

TEST(MatrixHelpers, OrbitCamera) {
  // Base: the camera's x axis is world -y, y is world -z, z (the view) is world x.
  Matrix4 cam;
  matrix_orbit_camera(cam, 0, 0, 0, 0);
  expect_matrix_near(cam, Matrix4(0, -1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, 1), 0);

  // Turned a quarter about world z: looks along world y.
  matrix_orbit_camera(cam, kPi / 2, 0, 0, 0);
  Vector3 v;
  expect_vec_near(matrix_get_z_axis(v, cam), 0, 1, 0);
  // Tilted: a positive second angle looks down.
  matrix_orbit_camera(cam, 0, kPi / 2, 0, 0);
  expect_vec_near(matrix_get_z_axis(v, cam), 0, 0, -1);
  // Backed off by the distance along the view axis, from the orbit centre.
  matrix_orbit_camera(cam, kPi / 2, 0, 0, 10);
  expect_vec_near(matrix_get_translation(v, cam), 0, -10, 0);
  // Roll turns the image axes about the view axis and keeps the view.
  matrix_orbit_camera(cam, 0, 0, kPi / 2, 0);
  expect_vec_near(matrix_get_z_axis(v, cam), 1, 0, 0);
  expect_vec_near(matrix_get_x_axis(v, cam), 0, 0, -1);
}

TEST(MatrixHelpers, RowsTranslationAndFlips) {
  const Matrix4 src(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  Vector3 v;
  expect_vec_near(matrix_get_x_axis(v, src), 1, 2, 3, 0);
  expect_vec_near(matrix_get_y_axis(v, src), 5, 6, 7, 0);
  expect_vec_near(matrix_get_z_axis(v, src), 9, 10, 11, 0);
  expect_vec_near(matrix_get_translation(v, src), 13, 14, 15, 0);

  Matrix4 m;
  matrix_translation(m, Vector3(7, 8, 9));
  EXPECT_EQ(m, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1));
  matrix_set_rotation(m, src);  // upper 3 x 3 only
  EXPECT_EQ(m, Matrix4(1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 7, 8, 9, 1));
  matrix_set_translation(m, Vector3(-1, -2, -3));
  EXPECT_EQ(m, Matrix4(1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, -1, -2, -3, 1));
  Matrix4 f = src;
  matrix_flip_y(f, f);
  EXPECT_EQ(f, Matrix4(1, 2, 3, 4, -5, -6, -7, -8, 9, 10, 11, 12, 13, 14, 15, 16));
}

TEST(MatrixHelpers, ByteAngleMatricesShareTheFacingTable) {
  Matrix4 quarter;
  EXPECT_EQ(facing_matrix(2), matrix_rotation_z(quarter, kPi / 2));
  EXPECT_EQ(matrix_for_byte_angle(0), &facing_matrix(0));
  EXPECT_EQ(matrix_for_byte_angle(32), &facing_matrix(1));  // 45 degrees
  EXPECT_EQ(matrix_for_byte_angle(224), &facing_matrix(7));

  const Matrix4* odd = matrix_for_byte_angle(33);  // 46.4 degrees: computed
  for (int i = 0; i < 8; ++i) EXPECT_NE(odd, &facing_matrix(i));
  Matrix4 expected;
  expect_matrix_near(*odd, matrix_rotation_z(expected, 33 * 2 * kPi / 256));
  const Matrix4* again = matrix_for_byte_angle(100);
  EXPECT_EQ(again, odd);  // one scratch matrix, overwritten
  expect_matrix_near(*odd, matrix_rotation_z(expected, 100 * 2 * kPi / 256));
}

TEST(MatrixHelpers, AxisAngleAndQuaternions) {
  Matrix4 m;
  matrix_rotation_axis(m, Vector3(0, 0, 2), 0.8f);
  Vector3 axis;
  float angle;
  matrix_to_axis_angle(m, axis, angle);
  EXPECT_NEAR(angle, 0.8f, kEps);
  expect_vec_near(axis, 0, 0, std::sin(0.4f));

  Quaternion q;
  quat_rotation_axis(q, Vector3(0, 2, 0), kPi);  // axis kept as given
  EXPECT_NEAR(q.y, 2.0f, kEps);
  EXPECT_NEAR(q.w, 0.0f, kEps);

  EXPECT_EQ(default_material_color, D3DCOLOR_ARGB(255, 240, 240, 240));
  EXPECT_EQ(black_color, D3DCOLOR_ARGB(255, 0, 0, 0));
}
