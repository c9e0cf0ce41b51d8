// Speed of the math library's hot paths: matrix products, bulk point
// transforms and software skinning, each beside the plain way of doing the
// same work (the ...Plain benchmarks).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_main.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "platform/math/d3dx_math.h"
#include "platform/math/mtk.h"

namespace {

// The textbook product: each element a dot product of a row and a column.
void multiply_plain(D3DMATRIX& out, const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = 0;
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  out = r;
}

}  // namespace

// Two placement matrices, as a node's local and its parent's world.
struct Factors {
  Factors() {
    matrix_rotation_zyx(a, 0.3f, 0.2f, 0.1f);
    matrix_rotation_zyx(b, -0.5f, 0.4f, 0.7f);
    matrix_set_translation(b, Vector3(1, 2, 3));
  }
  Matrix4 a, b, out;
};

static void BM_MatrixMultiply(benchmark::State& state) {
  Factors f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(matrix_multiply(f.out, f.a, f.b));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MatrixMultiply);

static void BM_MatrixMultiplyPlain(benchmark::State& state) {
  Factors f;
  for (auto _ : state) {
    multiply_plain(f.out, f.a, f.b);
    benchmark::DoNotOptimize(f.out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MatrixMultiplyPlain);

// 100,000 points and a placement matrix.
struct Points {
  static constexpr int kCount = 100000;
  Points() : in(kCount) {
    for (int i = 0; i < kCount; ++i) in[i] = D3DVECTOR{float(i % 97), float(i % 89), float(i % 83)};
    matrix_rotation_zyx(m, 0.3f, 0.2f, 0.1f);
    matrix_set_translation(m, Vector3(10, 20, 30));
  }
  std::vector<D3DVECTOR> in;
  Matrix4 m;
};

static void BM_PointTransform100k(benchmark::State& state) {
  Points p;
  std::vector<D3DVECTOR> out(Points::kCount);
  for (auto _ : state) {
    for (int i = 0; i < Points::kCount; ++i) point_transform(out[i], p.in[i], p.m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Points::kCount);
}
BENCHMARK(BM_PointTransform100k);

// The general transform of a point: the full row vector and the divide by w.
static void BM_PointTransform100kPlain(benchmark::State& state) {
  Points p;
  std::vector<D3DXVECTOR3> out(Points::kCount);
  for (auto _ : state) {
    for (int i = 0; i < Points::kCount; ++i) D3DXVec3TransformCoord(&out[i], &p.in[i], &p.m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Points::kCount);
}
BENCHMARK(BM_PointTransform100kPlain);

// 2,000 vertices of two influences each over a 30-bone chain, written into
// 36-byte vertex records; bone matrices read in place from transform nodes.
struct SkinScene {
  static constexpr int kVertices = 2000, kBones = 30, kStride = 36;
  SkinScene() : nodes(kBones), skin(kVertices), vertices(size_t(kVertices) * kStride) {
    for (int b = 0; b < kBones; ++b) {
      matrix_rotation_zyx(nodes[b].world, 0.1f * b, 0.05f * b, 0.02f * b);
      matrix_set_translation(nodes[b].world, Vector3(float(b), 0, 0));
    }
    for (int i = 0; i < kVertices; ++i) {
      skin[i].init();
      const int b = i % (kBones - 1);
      skin[i].add_bone(b, D3DVECTOR{0.1f * (i % 7), 0.2f, 0.3f}, D3DVECTOR{0, 0, 1}, 0.7f);
      skin[i].add_bone(b + 1, D3DVECTOR{-0.1f, 0.1f * (i % 5), 0}, D3DVECTOR{0, 1, 0}, 0.3f);
      skin[i].normalize();
    }
  }
  std::vector<TransformNode> nodes;
  std::vector<SkinVertex> skin;
  std::vector<unsigned char> vertices;
};

static void BM_SkinDeform2000(benchmark::State& state) {
  SkinScene sc;
  for (auto _ : state) {
    skin_deform(SkinScene::kVertices, reinterpret_cast<D3DVECTOR*>(sc.vertices.data()), SkinScene::kStride,
                reinterpret_cast<D3DVECTOR*>(sc.vertices.data() + 12), SkinScene::kStride, sc.skin.data(),
                int(sizeof(SkinVertex)), &sc.nodes[0].world, int(sizeof(TransformNode)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SkinScene::kVertices);
}
BENCHMARK(BM_SkinDeform2000);

// The same vertices through one point and one vector transform call per
// influence, summed by weight.
static void BM_SkinDeform2000Plain(benchmark::State& state) {
  SkinScene sc;
  for (auto _ : state) {
    for (int v = 0; v < SkinScene::kVertices; ++v) {
      const SkinVertex& sv = sc.skin[v];
      D3DVECTOR p{0, 0, 0}, n{0, 0, 0}, tp, tn;
      for (int i = 0; i < sv.influence_count; ++i) {
        const SkinInfluence& in = sv.influences[i];
        point_transform(tp, in.point, sc.nodes[in.bone].world);
        vector_transform(tn, in.normal, sc.nodes[in.bone].world);
        p.x += in.weight * tp.x, p.y += in.weight * tp.y, p.z += in.weight * tp.z;
        n.x += in.weight * tn.x, n.y += in.weight * tn.y, n.z += in.weight * tn.z;
      }
      unsigned char* out = sc.vertices.data() + size_t(v) * SkinScene::kStride;
      std::memcpy(out, &p, 12);
      std::memcpy(out + 12, &n, 12);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SkinScene::kVertices);
}
BENCHMARK(BM_SkinDeform2000Plain);

KV_BENCHMARK_MAIN(
    "the math library's matrix product, point transform and two-bone skinning, each against its plain "
    "form (...Plain: textbook product, the general transform with its w divide, a transform call per influence)");
