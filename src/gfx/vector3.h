#pragma once
// Three-component vector arithmetic of the 3D code. Vector3 is the platform's
// vector type, so it passes to the math library and the device unchanged.
// Each function writes its first argument and returns it; an output may be
// one of the inputs. Comparisons are exact.
#include "platform/math/d3dx_math.h"
#include "platform/math/mtk.h"

using Vector3 = D3DXVECTOR3;

// Four floats of a shader constant.
struct Vector4 : D3DXVECTOR4 {
  using D3DXVECTOR4::D3DXVECTOR4;
  void set(float vx, float vy, float vz) {
    x = vx, y = vy, z = vz;
    w = 0;
  }
  void clear_w() { w = 0; }
};

inline D3DVECTOR& vec3_negate(D3DVECTOR& out, const D3DVECTOR& v) {
  out = D3DVECTOR{-v.x, -v.y, -v.z};
  return out;
}
inline D3DVECTOR& vec3_add(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b) {
  out = D3DVECTOR{a.x + b.x, a.y + b.y, a.z + b.z};
  return out;
}
inline D3DVECTOR& vec3_sub(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b) {
  out = D3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z};
  return out;
}
inline D3DVECTOR& vec3_scale(D3DVECTOR& out, const D3DVECTOR& v, float s) {
  out = D3DVECTOR{v.x * s, v.y * s, v.z * s};
  return out;
}
inline D3DVECTOR& vec3_scale_by(D3DVECTOR& out, float s, const D3DVECTOR& v) {
  out = D3DVECTOR{s * v.x, s * v.y, s * v.z};
  return out;
}
inline D3DVECTOR& vec3_add_to(D3DVECTOR& a, const D3DVECTOR& b) { return vec3_add(a, a, b); }
inline D3DVECTOR& vec3_sub_from(D3DVECTOR& a, const D3DVECTOR& b) { return vec3_sub(a, a, b); }
inline D3DVECTOR& vec3_scale_in_place(D3DVECTOR& v, float s) { return vec3_scale(v, v, s); }
inline bool vec3_equal(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool vec3_not_equal(const D3DVECTOR& a, const D3DVECTOR& b) { return !vec3_equal(a, b); }
inline D3DVECTOR& vec3_normalize(D3DVECTOR& out, const D3DVECTOR& v) { return vector_normalize(out, v); }
