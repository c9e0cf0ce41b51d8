// Speed of the math library's hot paths: matrix products, bulk point
// transforms and software skinning.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "platform/math/mtk.h"

static void BM_MatrixMultiply(benchmark::State& state) {
  Matrix4 a, b, out;
  matrix_rotation_zyx(a, 0.3f, 0.2f, 0.1f);
  matrix_rotation_zyx(b, -0.5f, 0.4f, 0.7f);
  matrix_set_translation(b, Vector3(1, 2, 3));
  for (auto _ : state) {
    benchmark::DoNotOptimize(matrix_multiply(out, a, b));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MatrixMultiply);

static void BM_PointTransform100k(benchmark::State& state) {
  const int n = 100000;
  std::vector<D3DVECTOR> in(n), out(n);
  for (int i = 0; i < n; ++i) in[i] = D3DVECTOR{float(i % 97), float(i % 89), float(i % 83)};
  Matrix4 m;
  matrix_rotation_zyx(m, 0.3f, 0.2f, 0.1f);
  matrix_set_translation(m, Vector3(10, 20, 30));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) point_transform(out[i], in[i], m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PointTransform100k);

static void BM_SkinDeform2000(benchmark::State& state) {
  // 2,000 vertices of two influences each over a 30-bone chain, written into
  // 36-byte vertex records; bone matrices read in place from transform nodes.
  const int n = 2000, bones = 30;
  std::vector<TransformNode> nodes(bones);
  for (int b = 0; b < bones; ++b) {
    matrix_rotation_zyx(nodes[b].world, 0.1f * b, 0.05f * b, 0.02f * b);
    matrix_set_translation(nodes[b].world, Vector3(float(b), 0, 0));
  }
  std::vector<SkinVertex> skin(n);
  for (int i = 0; i < n; ++i) {
    skin[i].init();
    const int b = i % (bones - 1);
    skin[i].add_bone(b, D3DVECTOR{0.1f * (i % 7), 0.2f, 0.3f}, D3DVECTOR{0, 0, 1}, 0.7f);
    skin[i].add_bone(b + 1, D3DVECTOR{-0.1f, 0.1f * (i % 5), 0}, D3DVECTOR{0, 1, 0}, 0.3f);
    skin[i].normalize();
  }
  std::vector<unsigned char> vertices(size_t(n) * 36);
  for (auto _ : state) {
    skin_deform(n, reinterpret_cast<D3DVECTOR*>(vertices.data()), 36,
                reinterpret_cast<D3DVECTOR*>(vertices.data() + 12), 36, skin.data(), int(sizeof(SkinVertex)),
                &nodes[0].world, int(sizeof(TransformNode)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SkinDeform2000);

BENCHMARK_MAIN();
