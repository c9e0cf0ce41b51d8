#pragma once
// Our own stand-in for the extension library's math: its vector, matrix,
// quaternion and plane types and the functions the game calls, with the same
// calling shape (output pointer first, the output pointer returned; an output
// may be one of the inputs). Row vectors: a point is (x, y, z, 1) x M and the
// translation sits in the fourth row. Angles in radians.
#include "platform/d3d_types.h"

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() = default;  // left as it is, like the original type
  constexpr D3DXVECTOR3(float vx, float vy, float vz) : D3DVECTOR{vx, vy, vz} {}
  constexpr D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}  // NOLINT: same layout

  D3DXVECTOR3& operator+=(const D3DVECTOR& v) {
    x += v.x, y += v.y, z += v.z;
    return *this;
  }
  D3DXVECTOR3& operator-=(const D3DVECTOR& v) {
    x -= v.x, y -= v.y, z -= v.z;
    return *this;
  }
  D3DXVECTOR3& operator*=(float s) {
    x *= s, y *= s, z *= s;
    return *this;
  }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3 operator+(const D3DVECTOR& v) const { return {x + v.x, y + v.y, z + v.z}; }
  D3DXVECTOR3 operator-(const D3DVECTOR& v) const { return {x - v.x, y - v.y, z - v.z}; }
  D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
  bool operator==(const D3DVECTOR& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DVECTOR& v) const { return !(*this == v); }
};

struct D3DXVECTOR4 {
  D3DXVECTOR4() = default;  // left as it is, like the original type
  constexpr D3DXVECTOR4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}
  bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  float x, y, z, w;
};

struct D3DXQUATERNION {
  D3DXQUATERNION() = default;
  constexpr D3DXQUATERNION(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}
  bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  float x, y, z, w;
};

// Points p with a x + b y + c z + d = 0; (a, b, c) is the normal.
struct D3DXPLANE {
  D3DXPLANE() = default;
  constexpr D3DXPLANE(float pa, float pb, float pc, float pd) : a(pa), b(pb), c(pc), d(pd) {}
  bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
  // Stores the four numbers; the collision tests build their planes with it.
  D3DXPLANE& set(float pa, float pb, float pc, float pd) {
    a = pa, b = pb, c = pc, d = pd;
    return *this;
  }
  float a, b, c, d;
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() = default;  // left as it is, like the original type
  constexpr D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
      : D3DMATRIX{{{m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44}}} {}
  constexpr D3DXMATRIX(const D3DMATRIX& o) : D3DMATRIX(o) {}  // NOLINT: same layout

  float& operator()(int row, int col) { return m[row][col]; }
  float operator()(int row, int col) const { return m[row][col]; }
  D3DXMATRIX operator*(const D3DMATRIX& o) const;
  D3DXMATRIX& operator*=(const D3DMATRIX& o);
  bool operator==(const D3DMATRIX& o) const;
  bool operator!=(const D3DMATRIX& o) const { return !(*this == o); }
};

static_assert(sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR4) == 16);
static_assert(sizeof(D3DXQUATERNION) == 16 && sizeof(D3DXPLANE) == 16);
static_assert(sizeof(D3DXMATRIX) == 64);

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
// General inverse. A singular matrix gives null and leaves out untouched;
// the determinant is stored when asked for, in either case.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DMATRIX* m);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// Rotation about an axis through the origin; the axis is normalised first.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DVECTOR* axis, float angle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Mirror through a plane (normalised first).
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane);
// Left-handed projections: depth runs from 0 at the near plane to 1 at the far plane.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fov_y, float aspect, float z_near, float z_far);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float z_near, float z_far);

// Rotation part of a matrix (upper 3 x 3, assumed orthonormal).
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DMATRIX* m);
// Along the shorter arc; nearly equal rotations are blended linearly.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t);
// Axis = (x, y, z) as stored (not normalised), angle = 2 acos(w).
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DVECTOR* axis, float* angle);

// Plane through three points, normal = normalised (p2 - p1) x (p3 - p1).
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DVECTOR* p1, const D3DVECTOR* p2, const D3DVECTOR* p3);
// Plane through a point with the given normal (taken as it is).
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DVECTOR* point, const D3DVECTOR* normal);

// (v, 1) x M divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DMATRIX* m);
