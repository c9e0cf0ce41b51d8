/*
 * Matrix, vector and skinning arithmetic on plain records, with no state kept between calls. The
 * in-place forms pass their argument as both input and output to the fuller forms, which read what
 * they need before overwriting it. A skin vertex is cleared with init, filled through add_bone and
 * then scaled by normalize. After that skin_deform blends it with the bone matrices, using the
 * weights exactly as stored.
 */
#include "platform/math/mtk.h"

#include <cmath>
#include <cstring>

D3DMATRIX& matrix_multiply(D3DMATRIX& a, const D3DMATRIX& b) { return matrix_multiply(a, a, b); }

D3DMATRIX& matrix_multiply(D3DMATRIX& out, const D3DMATRIX& a, const D3DMATRIX& b) {
  // Into a local first: out may be a or b.
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i) {
    const float a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2], a3 = a.m[i][3];
    for (int j = 0; j < 4; ++j) r.m[i][j] = a0 * b.m[0][j] + a1 * b.m[1][j] + a2 * b.m[2][j] + a3 * b.m[3][j];
  }
  out = r;
  return out;
}

bool matrix_inverse(D3DMATRIX& out, const D3DMATRIX& m) {
  // Cofactors in double precision: the 2 x 2 minors of the top and bottom
  // row pairs give every 3 x 3 cofactor.
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = m.m[i / 4][i % 4];
  // s0 to s5 are minors of rows 0 and 1, c0 to c5 of rows 2 and 3. The digit names the column pair
  // in both sets: 0 is (0,1), 1 is (0,2), 2 is (0,3), 3 is (1,2), 4 is (1,3), 5 is (2,3).
  const double s0 = a[0] * a[5] - a[4] * a[1];
  const double s1 = a[0] * a[6] - a[4] * a[2];
  const double s2 = a[0] * a[7] - a[4] * a[3];
  const double s3 = a[1] * a[6] - a[5] * a[2];
  const double s4 = a[1] * a[7] - a[5] * a[3];
  const double s5 = a[2] * a[7] - a[6] * a[3];
  const double c5 = a[10] * a[15] - a[14] * a[11];
  const double c4 = a[9] * a[15] - a[13] * a[11];
  const double c3 = a[9] * a[14] - a[13] * a[10];
  const double c2 = a[8] * a[15] - a[12] * a[11];
  const double c1 = a[8] * a[14] - a[12] * a[10];
  const double c0 = a[8] * a[13] - a[12] * a[9];
  // Laplace expansion: each top minor meets the bottom minor of the two other columns. For diag(2,
  // 4, 5, 1), s0 = 8 and c5 = 5 give 40, and r[0] becomes 4 * 5 / 40 = 0.5.
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Only an exact 0 counts as singular. Products of four floats fit easily in a double, so a
  // non-finite determinant comes from a non-finite element.
  if (det == 0.0 || !std::isfinite(det)) {
    out = kIdentityMatrix;
    return false;
  }
  const double k = 1.0 / det;
  double r[16];
  r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
  r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
  r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
  r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
  r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
  r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
  r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
  r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
  r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
  r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
  r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
  r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
  r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
  r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
  r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
  r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
  for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = float(r[i]);
  return true;
}

bool matrix_inverse(D3DMATRIX& m) { return matrix_inverse(m, m); }

D3DMATRIX& matrix_transpose(D3DMATRIX& out, const D3DMATRIX& m) {
  // Writing straight into out would, when it is m, overwrite elements whose mirror partners are
  // still to be read.
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  out = r;
  return out;
}

D3DMATRIX& matrix_transpose(D3DMATRIX& m) { return matrix_transpose(m, m); }

D3DMATRIX& matrix_multiply_translation(D3DMATRIX& m, const D3DVECTOR& v) {
  // Only the fourth column of m meets the translation row of the right-hand
  // factor; it is (0, 0, 0, 1) for every placement matrix.
  for (int i = 0; i < 4; ++i) {
    const float w = m.m[i][3];
    if (w == 0.0f) continue;
    // With w = 1 a row (10, 0, 5, 1) and v = (1, 2, 3) give (11, 2, 8, 1); the fourth column never
    // changes.
    m.m[i][0] += w * v.x;
    m.m[i][1] += w * v.y;
    m.m[i][2] += w * v.z;
  }
  return m;
}

D3DVECTOR& vector_normalize(D3DVECTOR& out, const D3DVECTOR& v) {
  const float len = length(v);
  // Also reached by tiny non-zero vectors whose squares underflow to 0; without the test k would
  // be infinite.
  if (len == 0.0f) {
    out = D3DVECTOR{0, 0, 0};
    return out;
  }
  const float k = 1.0f / len;
  out = D3DVECTOR{v.x * k, v.y * k, v.z * k};
  return out;
}

D3DVECTOR& vector_normalize(D3DVECTOR& v) { return vector_normalize(v, v); }

float dot_product(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DVECTOR& cross_product(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b) {
  // Order matters: x cross y is +z, y cross x is -z. The local keeps a and b intact until all
  // three components are done.
  const D3DVECTOR r{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  out = r;
  return out;
}

float length(const D3DVECTOR& v) { return std::sqrt(length_sq(v)); }

float length_sq(const D3DVECTOR& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// The macros are settled at compile time, so each build asks only about the instruction sets it
// was compiled with. Other architectures get 1 with no test.
extern "C" int vertexf_check_cpu() {
#if defined(__x86_64__) || defined(__i386__)
  // Needed before __builtin_cpu_supports if the call comes before static constructors have run;
  // repeating it does no harm.
  __builtin_cpu_init();
#if defined(__SSE2__)
  if (!__builtin_cpu_supports("sse2")) return 0;
#endif
#if defined(__SSE4_1__)
  if (!__builtin_cpu_supports("sse4.1")) return 0;
#endif
#if defined(__AVX__)
  if (!__builtin_cpu_supports("avx")) return 0;
#endif
#if defined(__AVX2__)
  if (!__builtin_cpu_supports("avx2")) return 0;
#endif
#if defined(__FMA__)
  if (!__builtin_cpu_supports("fma")) return 0;
#endif
#endif
  return 1;
}

void SkinVertex::init() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

// The record owns no memory, so emptying it is enough; the slots keep their old contents.
void SkinVertex::deinit() { influence_count = 0; }

int SkinVertex::add_bone(int bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight) {
  if (bone < 0) return 0;
  int slot = influence_count;
  // A negative count is treated as an empty record, which keeps the slot index in range.
  if (slot < 0) slot = influence_count = 0;
  if (slot >= kMaxInfluences) {
    // Finds the weakest slot, the first one on a tie. With 0.4, 0.3, 0.2, 0.1 held, a new 0.15
    // takes slot 3 and the sum becomes 1.05, so normalize belongs after the last add_bone.
    slot = 0;
    for (int i = 1; i < kMaxInfluences; ++i)
      if (influences[i].weight < influences[slot].weight) slot = i;
    // Written as a negated comparison so that a NaN weight is refused along with equal and smaller
    // ones.
    if (!(weight > influences[slot].weight)) return 0;
  } else {
    ++influence_count;
  }
  influences[slot] = SkinInfluence{bone, point, normal, weight};
  return 1;
}

void SkinVertex::normalize() {
  const int n = influence_count < kMaxInfluences ? influence_count : kMaxInfluences;
  if (n <= 0) return;
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += influences[i].weight;
  // Dividing by such a sum would spread infinities or NaN; two influences get 0.5 each instead.
  if (sum == 0.0f || !std::isfinite(sum)) {
    for (int i = 0; i < n; ++i) influences[i].weight = 1.0f / float(n);
    return;
  }
  const float k = 1.0f / sum;
  for (int i = 0; i < n; ++i) influences[i].weight *= k;
}

void skin_deform(int count, D3DVECTOR* positions, int position_stride, D3DVECTOR* normals, int normal_stride,
                 const SkinVertex* skin, int skin_stride, const D3DMATRIX* bones, int bone_stride) {
  // Outputs may sit at any 4-byte offset inside vertex records, so they are
  // written as bytes.
  auto* pos_out = reinterpret_cast<unsigned char*>(positions);
  auto* nrm_out = reinterpret_cast<unsigned char*>(normals);
  const auto* rec = reinterpret_cast<const unsigned char*>(skin);
  const auto* bone_base = reinterpret_cast<const unsigned char*>(bones);
  // x, y and z in lanes, each summed in the scalar order
  // p += w * (((x b1 + y b2) + z b3) + b4), so the results are bit for bit
  // those of one component at a time. A bone row's fourth lane is read
  // and never stored.
  using Lanes = float __attribute__((vector_size(16)));
  auto row = [](const D3DMATRIX& b, int r) {
    Lanes l;
    // memcpy because a matrix inside a larger record need not be 16-byte aligned.
    std::memcpy(&l, b.m[r], sizeof l);
    return l;
  };
  for (int v = 0; v < count; ++v) {
    const auto* sv = reinterpret_cast<const SkinVertex*>(rec);
    int n = sv->influence_count;
    if (n > SkinVertex::kMaxInfluences) n = SkinVertex::kMaxInfluences;
    // A vertex without influences keeps these zeros and is written as (0, 0, 0).
    Lanes p{}, q{};
    for (int i = 0; i < n; ++i) {
      const SkinInfluence& in = sv->influences[i];
      // Widened before the multiplication so that a large bone number times the stride does not
      // overflow int.
      const auto& b = *reinterpret_cast<const D3DMATRIX*>(bone_base + ptrdiff_t(in.bone) * bone_stride);
      const Lanes r1 = row(b, 0), r2 = row(b, 1), r3 = row(b, 2), r4 = row(b, 3);
      const Lanes w = Lanes{} + in.weight;
      // Two bones at weight 0.5 that move the origin to x = 2 and x = 4 put the vertex at x = 3.
      p = p + w * ((((Lanes{} + in.point.x) * r1 + (Lanes{} + in.point.y) * r2) + (Lanes{} + in.point.z) * r3) + r4);
      // r4 is left out, so a bone's translation does not affect normals.
      q = q + w * (((Lanes{} + in.normal.x) * r1 + (Lanes{} + in.normal.y) * r2) + (Lanes{} + in.normal.z) * r3);
    }
    float out[4];
    if (pos_out) {
      std::memcpy(out, &p, sizeof out);
      // Just 12 bytes, so the field behind x, y, z in the caller's vertex survives.
      std::memcpy(pos_out, out, 12);
      pos_out += position_stride;
    }
    if (nrm_out) {
      std::memcpy(out, &q, sizeof out);
      std::memcpy(nrm_out, out, 12);
      nrm_out += normal_stride;
    }
    rec += skin_stride;
  }
}
