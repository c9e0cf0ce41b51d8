#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/math/mtk.h"

namespace {

// Results that go through rounding are compared to 1e-5: a few units in the
// last place of single-precision values of magnitude up to about 10.
constexpr float kMathMtkEps = 1e-5f;

D3DMATRIX mat(std::initializer_list<float> v) {
  D3DMATRIX m;
  int i = 0;
  for (float f : v) m.m[i / 4][i % 4] = f, ++i;
  return m;
}

const D3DMATRIX kIdentity = mat({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

void math_mtk_expect_matrix_near(const D3DMATRIX& a, const D3DMATRIX& b, float eps) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element " << i << "," << j;
}

void expect_vec_eq(const D3DVECTOR& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace

TEST(MathMatrix, MultiplyIsRowVectorProductAndAllowsAliasing) {
  const D3DMATRIX a = mat({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
  const D3DMATRIX b = mat({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 1});
  // Hand product a x b: row 0 = 1 * b0 + 2 * b1, row 3 = 3 b0 + 4 b1 + 5 b2 + b3.
  const D3DMATRIX ab = mat({-2, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, -4, 3, 11, 1});
  D3DMATRIX out;
  math_mtk_expect_matrix_near(matrix_multiply(out, a, b), ab, 0);

  D3DMATRIX x = a;
  math_mtk_expect_matrix_near(matrix_multiply(x, x, b), ab, 0);  // out is a
  x = b;
  math_mtk_expect_matrix_near(matrix_multiply(x, a, x), ab, 0);  // out is b
  x = a;
  math_mtk_expect_matrix_near(matrix_multiply(x, b), ab, 0);  // two-operand form
  x = a;
  math_mtk_expect_matrix_near(matrix_multiply(x, x, x), matrix_multiply(out, a, a), 0);

  // Row vectors: a point goes through a first, then b.
  D3DVECTOR p{1, 1, 1}, q;
  point_transform(q, point_transform(q, p, a), b);
  D3DVECTOR r;
  point_transform(r, p, ab);
  expect_vec_eq(r, q.x, q.y, q.z);
}

TEST(MathMatrix, InverseTimesMatrixIsIdentity) {
  // A spread of rotations, scales, shears, translations and a projective column.
  for (int k = 0; k < 40; ++k) {
    const float a = 0.37f * k, s = 0.5f + 0.1f * (k % 7);
    const float c = std::cos(a), n = std::sin(a);
    D3DMATRIX m =
        mat({c * s, n, 0.2f, 0, -n, c * s, 0.1f * k, 0, 0.3f, 0, s, k % 3 == 0 ? 0.25f : 0, 0.25f * k, -2.0f, 3.0f, 1});
    D3DMATRIX inv, prod;
    ASSERT_TRUE(matrix_inverse(inv, m)) << k;
    math_mtk_expect_matrix_near(matrix_multiply(prod, inv, m), kIdentity, kMathMtkEps * 10);
    math_mtk_expect_matrix_near(matrix_multiply(prod, m, inv), kIdentity, kMathMtkEps * 10);
    D3DMATRIX in_place = m;
    ASSERT_TRUE(matrix_inverse(in_place));
    math_mtk_expect_matrix_near(in_place, inv, 0);
  }
}

TEST(MathMatrix, SingularMatrixHasNoInverse) {
  // Third row = first row + second row.
  D3DMATRIX m = mat({1, 2, 3, 0, 4, 5, 6, 0, 5, 7, 9, 0, 1, 1, 1, 1});
  D3DMATRIX out = m;
  EXPECT_FALSE(matrix_inverse(out, m));
  math_mtk_expect_matrix_near(out, kIdentity, 0);
  D3DMATRIX zero{};
  EXPECT_FALSE(matrix_inverse(zero));
  math_mtk_expect_matrix_near(zero, kIdentity, 0);
}

TEST(MathMatrix, TransposeAndTranslation) {
  const D3DMATRIX m = mat({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const D3DMATRIX t = mat({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
  D3DMATRIX out;
  math_mtk_expect_matrix_near(matrix_transpose(out, m), t, 0);
  out = m;
  math_mtk_expect_matrix_near(matrix_transpose(out), t, 0);

  // Placement matrix: v lands on the translation row.
  D3DMATRIX place = mat({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  matrix_multiply_translation(place, D3DVECTOR{1, 2, 3});
  math_mtk_expect_matrix_near(place, mat({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 11, 22, 33, 1}), 0);
  // Any matrix: the same as multiplying by a translation matrix.
  D3DMATRIX general = m, expected;
  matrix_multiply(expected, m, mat({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  math_mtk_expect_matrix_near(matrix_multiply_translation(general, D3DVECTOR{1, 2, 3}), expected, 0);
}

TEST(MathVector, PointAndDirectionTransforms) {
  // Rotation by 90 degrees about z (x -> y) and a translation.
  const D3DMATRIX m = mat({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  D3DVECTOR out;
  expect_vec_eq(point_transform(out, D3DVECTOR{1, 2, 3}, m), 8, 21, 33);
  expect_vec_eq(vector_transform(out, D3DVECTOR{1, 2, 3}, m), -2, 1, 3);
  D3DVECTOR v{1, 2, 3};
  expect_vec_eq(point_transform(v, m), 8, 21, 33);
  v = D3DVECTOR{1, 2, 3};
  expect_vec_eq(vector_transform(v, m), -2, 1, 3);
}

TEST(MathVector, ProductsLengthsAndNormalisation) {
  const D3DVECTOR a{1, 2, 3}, b{4, -5, 6};
  EXPECT_FLOAT_EQ(dot_product(a, b), 12);
  D3DVECTOR c;
  expect_vec_eq(cross_product(c, a, b), 27, 6, -13);
  D3DVECTOR x{1, 0, 0}, y{0, 1, 0};
  expect_vec_eq(cross_product(x, x, y), 0, 0, 1);  // out is an input
  EXPECT_FLOAT_EQ(length_sq(D3DVECTOR{2, 3, 6}), 49);
  EXPECT_FLOAT_EQ(length(D3DVECTOR{2, 3, 6}), 7);

  D3DVECTOR n;
  expect_vec_eq(vector_normalize(n, D3DVECTOR{0, 3, 4}), 0, 0.6f, 0.8f);
  D3DVECTOR z{0, 0, 0};
  expect_vec_eq(vector_normalize(z), 0, 0, 0);  // no division by zero
}

TEST(MathLibrary, ProcessorCheckPassesOnTheBuildMachine) { EXPECT_NE(vertexf_check_cpu(), 0); }

TEST(SkinVertex, InfluencesAndNormalisation) {
  SkinVertex sv;
  std::memset(static_cast<void*>(&sv), 0xAB, sizeof sv);
  sv.init();
  EXPECT_EQ(sv.influence_count, 0);
  const D3DVECTOR p{1, 2, 3}, n{0, 0, 1};
  EXPECT_EQ(sv.add_bone(-1, p, n, 1.0f), 0);  // no such bone
  EXPECT_EQ(sv.add_bone(3, p, n, 0.4f), 1);
  EXPECT_EQ(sv.add_bone(5, p, n, 0.1f), 1);
  EXPECT_EQ(sv.add_bone(7, p, n, 0.3f), 1);
  EXPECT_EQ(sv.add_bone(9, p, n, 0.2f), 1);
  EXPECT_EQ(sv.influence_count, 4);
  // A full record keeps its four strongest influences.
  EXPECT_EQ(sv.add_bone(11, p, n, 0.05f), 0);
  EXPECT_EQ(sv.add_bone(12, p, n, 0.5f), 1);
  EXPECT_EQ(sv.influence_count, 4);
  EXPECT_EQ(sv.influences[1].bone, 12);  // took the place of bone 5
  EXPECT_EQ(sv.influences[0].bone, 3);
  expect_vec_eq(sv.influences[1].point, 1, 2, 3);

  sv.normalize();  // 0.4 + 0.5 + 0.3 + 0.2 = 1.4
  float sum = 0;
  for (const SkinInfluence& in : sv.influences) sum += in.weight;
  EXPECT_NEAR(sum, 1.0f, kMathMtkEps);
  EXPECT_NEAR(sv.influences[1].weight, 0.5f / 1.4f, kMathMtkEps);

  SkinVertex zero;
  zero.init();
  zero.add_bone(0, p, n, 0);
  zero.add_bone(1, p, n, 0);
  zero.normalize();
  EXPECT_EQ(zero.influences[0].weight, 0.5f);
  EXPECT_EQ(zero.influences[1].weight, 0.5f);
  zero.deinit();
}

TEST(SkinDeform, TwoBoneVertexMatchesHandComputation) {
  // Bones read in place from larger records, as from transform nodes.
  struct BoneRecord {
    int before;
    D3DMATRIX world;
    float after[3];
  } bones[2];
  bones[0].world = mat({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});  // moved along x
  bones[1].world = mat({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1});  // turned, moved along y

  SkinVertex skin[2];
  for (SkinVertex& s : skin) s.init();
  skin[0].add_bone(0, D3DVECTOR{1, 2, 3}, D3DVECTOR{0, 0, 1}, 3.0f);
  skin[0].add_bone(1, D3DVECTOR{2, 0, 0}, D3DVECTOR{1, 0, 0}, 1.0f);
  skin[0].normalize();  // weights 0.75 and 0.25
  skin[1].add_bone(1, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 1, 0}, 1.0f);
  skin[1].normalize();

  // Interleaved vertex records: position at byte 0, normal at 12, 36 bytes each.
  unsigned char vertices[2][36];
  std::memset(vertices, 0, sizeof vertices);
  skin_deform(2, reinterpret_cast<D3DVECTOR*>(vertices[0]), 36, reinterpret_cast<D3DVECTOR*>(vertices[0] + 12), 36,
              skin, int(sizeof(SkinVertex)), &bones[0].world, int(sizeof(BoneRecord)));
  auto at = [&](int v, int offset) {
    D3DVECTOR r;
    std::memcpy(&r, vertices[v] + offset, sizeof r);
    return r;
  };
  // 0.75 x (11, 2, 3) + 0.25 x (0, 7, 0); normals 0.75 x (0, 0, 1) + 0.25 x (0, 1, 0).
  expect_vec_eq(at(0, 0), 8.25f, 3.25f, 2.25f);
  expect_vec_eq(at(0, 12), 0, 0.25f, 0.75f);
  expect_vec_eq(at(1, 0), 0, 5, 0);
  expect_vec_eq(at(1, 12), -1, 0, 0);

  // A stride of 0 writes every result to one place: the last one stays.
  D3DVECTOR scratch_pos{}, scratch_nrm{};
  skin_deform(2, &scratch_pos, 0, &scratch_nrm, 0, skin, int(sizeof(SkinVertex)), &bones[0].world,
              int(sizeof(BoneRecord)));
  expect_vec_eq(scratch_pos, 0, 5, 0);
  expect_vec_eq(scratch_nrm, -1, 0, 0);
}

namespace {

// The per-component skinning the lanes must reproduce bit for bit.
void plain_skin_deform(int count, unsigned char* pos_out, int position_stride, unsigned char* nrm_out,
                       int normal_stride, const SkinVertex* skin, const unsigned char* bone_base, int bone_stride) {
  for (int v = 0; v < count; ++v) {
    const SkinVertex& sv = skin[v];
    const int n = sv.influence_count < SkinVertex::kMaxInfluences ? sv.influence_count : SkinVertex::kMaxInfluences;
    float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < n; ++i) {
      const SkinInfluence& in = sv.influences[i];
      const auto& b = *reinterpret_cast<const D3DMATRIX*>(bone_base + ptrdiff_t(in.bone) * bone_stride);
      const float w = in.weight, x = in.point.x, y = in.point.y, z = in.point.z;
      px += w * (x * b._11 + y * b._21 + z * b._31 + b._41);
      py += w * (x * b._12 + y * b._22 + z * b._32 + b._42);
      pz += w * (x * b._13 + y * b._23 + z * b._33 + b._43);
      const float a = in.normal.x, c = in.normal.y, d = in.normal.z;
      nx += w * (a * b._11 + c * b._21 + d * b._31);
      ny += w * (a * b._12 + c * b._22 + d * b._32);
      nz += w * (a * b._13 + c * b._23 + d * b._33);
    }
    const float p[3] = {px, py, pz}, q[3] = {nx, ny, nz};
    std::memcpy(pos_out + ptrdiff_t(v) * position_stride, p, sizeof p);
    std::memcpy(nrm_out + ptrdiff_t(v) * normal_stride, q, sizeof q);
  }
}

}  // namespace

TEST(SkinDeform, RandomVerticesMatchThePlainSumsBitForBit) {
  u32 seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(i32(seed >> 8) - (1 << 23)) / float(1 << 19);  // about -16 to 16
  };
  constexpr int kBones = 17, kVertices = 200;
  // Bones inside larger records, as the transform nodes hold them.
  struct BoneRecord {
    float before[3];
    D3DMATRIX world;
    float after[5];
  } bones[kBones];
  for (BoneRecord& b : bones)
    for (auto& row : b.world.m)
      for (float& f : row) f = next();
  std::vector<SkinVertex> skin(kVertices);
  for (int v = 0; v < kVertices; ++v) {
    skin[size_t(v)].init();
    // 0 to 4 influences; a fifth is dropped or replaces the weakest.
    const int n = v % 6;
    for (int i = 0; i < n; ++i)
      skin[size_t(v)].add_bone(int(seed % kBones), D3DVECTOR{next(), next(), next()}, D3DVECTOR{next(), next(), next()},
                               std::fabs(next()) + 0.01f);
    if (v % 3) skin[size_t(v)].normalize();
  }
  const unsigned char* bone_base = reinterpret_cast<const unsigned char*>(&bones[0].world);
  for (const int stride : {24, 36, 68}) {
    std::vector<unsigned char> lanes(size_t(kVertices) * size_t(stride), 0xAB), plain = lanes;
    skin_deform(kVertices, reinterpret_cast<D3DVECTOR*>(lanes.data()), stride,
                reinterpret_cast<D3DVECTOR*>(lanes.data() + 12), stride, skin.data(), int(sizeof(SkinVertex)),
                &bones[0].world, int(sizeof(BoneRecord)));
    plain_skin_deform(kVertices, plain.data(), stride, plain.data() + 12, stride, skin.data(), bone_base,
                      int(sizeof(BoneRecord)));
    EXPECT_EQ(std::memcmp(lanes.data(), plain.data(), lanes.size()), 0) << "stride " << stride;
  }
  for (SkinVertex& s : skin) s.deinit();
}
