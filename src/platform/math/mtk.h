#pragma once
// The vector-math and skinning library: matrix products and inverses, point
// and direction transforms, vector operations, the skin-vertex record and
// software skin deformation, and the processor check that start-up asks.
//
// Row vectors throughout: a point is (x, y, z, 1) x M, the translation is in
// the fourth row, and applying A and then B is A x B. Every output may be one
// of the inputs.
#include "platform/d3d_types.h"

inline constexpr D3DMATRIX kIdentityMatrix{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// a = a x b
D3DMATRIX& matrix_multiply(D3DMATRIX& a, const D3DMATRIX& b);
// out = a x b
D3DMATRIX& matrix_multiply(D3DMATRIX& out, const D3DMATRIX& a, const D3DMATRIX& b);

// General inverse. A singular matrix (determinant 0) has none: the result is
// false and the output becomes the identity, so no infinities spread.
bool matrix_inverse(D3DMATRIX& out, const D3DMATRIX& m);
bool matrix_inverse(D3DMATRIX& m);

D3DMATRIX& matrix_transpose(D3DMATRIX& out, const D3DMATRIX& m);
D3DMATRIX& matrix_transpose(D3DMATRIX& m);

// m = m x translation(v); for an affine m this adds v to the translation row.
D3DMATRIX& matrix_multiply_translation(D3DMATRIX& m, const D3DVECTOR& v);

// (p, 1) x m, translation included (no division by w). Inline: callers
// transform points in loops.
inline D3DVECTOR& point_transform(D3DVECTOR& out, const D3DVECTOR& p, const D3DMATRIX& m) {
  const float x = p.x, y = p.y, z = p.z;
  out.x = x * m._11 + y * m._21 + z * m._31 + m._41;
  out.y = x * m._12 + y * m._22 + z * m._32 + m._42;
  out.z = x * m._13 + y * m._23 + z * m._33 + m._43;
  return out;
}
inline D3DVECTOR& point_transform(D3DVECTOR& p, const D3DMATRIX& m) { return point_transform(p, p, m); }
// (v, 0) x m: a direction, no translation.
inline D3DVECTOR& vector_transform(D3DVECTOR& out, const D3DVECTOR& v, const D3DMATRIX& m) {
  const float x = v.x, y = v.y, z = v.z;
  out.x = x * m._11 + y * m._21 + z * m._31;
  out.y = x * m._12 + y * m._22 + z * m._32;
  out.z = x * m._13 + y * m._23 + z * m._33;
  return out;
}
inline D3DVECTOR& vector_transform(D3DVECTOR& v, const D3DMATRIX& m) { return vector_transform(v, v, m); }

// Unit vector; the zero vector stays zero.
D3DVECTOR& vector_normalize(D3DVECTOR& out, const D3DVECTOR& v);
D3DVECTOR& vector_normalize(D3DVECTOR& v);

float dot_product(const D3DVECTOR& a, const D3DVECTOR& b);
D3DVECTOR& cross_product(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b);
float length(const D3DVECTOR& v);
float length_sq(const D3DVECTOR& v);

// Non-zero when this build of the library can run on this processor (it
// checks the instruction sets the build was compiled for). Exported by its
// plain name so that a loaded variant can be asked too.
extern "C" int vertexf_check_cpu();

// One bone's share of a skinned vertex: the vertex position and normal in
// that bone's space and the weight.
struct SkinInfluence {
  i32 bone;
  D3DVECTOR point;
  D3DVECTOR normal;
  float weight;
};

// A skinned vertex: up to four influences. Plain data (132 bytes) in arrays
// that the caller allocates; init is called before a record is filled and
// deinit before it is freed.
struct SkinVertex {
  static constexpr int kMaxInfluences = 4;

  i32 influence_count;
  SkinInfluence influences[kMaxInfluences];

  void init();
  void deinit();
  // Adds one influence. A full record keeps its four strongest influences:
  // a fifth replaces the weakest one when it weighs more. Result 1 when the
  // influence was stored, 0 when it was not (a negative bone, or weaker than
  // all four held).
  int add_bone(int bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight);
  // Scales the weights to sum to 1 (equal weights when they sum to 0).
  void normalize();
};

static_assert(sizeof(SkinInfluence) == 32);
static_assert(sizeof(SkinVertex) == 132);

// Deforms count skin vertices by their bones' matrices: each position is the
// weighted sum of (point, 1) x bone, each normal the weighted sum of
// (normal, 0) x bone (not renormalised). Results are written at the given
// byte strides (a stride of 0 writes every result to the same place; a null
// normal output skips the normals). Records are read at skin_stride bytes;
// bone n's matrix is read at bones + n x bone_stride bytes, so the matrices
// can be read in place inside larger records. Bone numbers are trusted: the
// caller guarantees that every bone of every record has a matrix.
void skin_deform(int count, D3DVECTOR* positions, int position_stride, D3DVECTOR* normals, int normal_stride,
                 const SkinVertex* skin, int skin_stride, const D3DMATRIX* bones, int bone_stride);
