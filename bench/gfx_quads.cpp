// Frames per second of the graphics layer on the software renderer:
// 10,000 textured quads a frame in batches, each batch appended to a dynamic
// vertex buffer without overwriting and drawn with one indexed call,
// alternating between two textures. The argument is the quads per batch:
// 1,000 batches of 10 as the game draws small objects, against 10 batches of
// 1,000, where the draw calls cost next to nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_main.h"
#include "platform/gfx/d3d9.h"

namespace {

// The field order and sizes have to match kFvf: position with rhw, one packed colour, one texture
// coordinate pair, 28 bytes in all. sizeof(V) is also the stream stride, so a field added here
// needs its flag there.
struct V {
  float x, y, z, rhw;
  D3DCOLOR c;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int kQuadsPerFrame = 10000;
constexpr u32 kWidth = 640, kHeight = 480;

void BM_TexturedQuads(benchmark::State& state) {
  // Each argument should divide 10,000 evenly, since the division drops any remainder and the
  // frame would then hold fewer quads.
  const int quads_per_batch = int(state.range(0)), batches = kQuadsPerFrame / quads_per_batch;
  // The last argument 0 keeps a video driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) {
    state.SkipWithError("no display");
    return;
  }
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = kWidth;
  pp.BackBufferHeight = kHeight;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  // Present must not wait for the display's refresh, or the frame rate would measure the monitor.
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* dev = nullptr;
  if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev) != D3D_OK) {
    state.SkipWithError("no device");
    d3d->Release();
    return;
  }
  IDirect3DTexture9* tex[2];
  for (int t = 0; t < 2; ++t) {
    dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[t], nullptr);
    D3DLOCKED_RECT lr;
    tex[t]->LockRect(0, &lr, nullptr, 0);
    for (int i = 0; i < 64 * 64; ++i) static_cast<u32*>(lr.pBits)[i] = t ? 0xFF80C040 : 0xFF4080C0;
    tex[t]->UnlockRect(0);
  }
  // Room for 3,072 quads, or 12,288 vertices. A batch must fit whole, as even a discarding lock
  // starts at 0 and writes all of it.
  const u32 vb_quads = 12288 / 4;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  dev->CreateVertexBuffer(vb_quads * 4 * sizeof(V), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_DEFAULT, &vb,
                          nullptr);
  // The indices cover one batch only and are written once; each draw shifts them to its own
  // vertices through the base vertex.
  dev->CreateIndexBuffer(UINT(quads_per_batch) * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                         nullptr);
  u16* idx;
  ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
  for (int q = 0; q < quads_per_batch; ++q) {
    const u16 base = u16(q * 4);
    // Corners run top left, top right, bottom left, bottom right, so the triangles 0 1 2 and 2 1 3
    // share the diagonal.
    const u16 tri[6] = {base, u16(base + 1), u16(base + 2), u16(base + 2), u16(base + 1), u16(base + 3)};
    std::memcpy(idx + q * 6, tri, sizeof tri);
  }
  ib->Unlock();
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The frame clears colour only, so drawing must not depend on what the depth buffer holds.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetFVF(kFvf);
  dev->SetStreamSource(0, vb, 0, sizeof(V));
  dev->SetIndices(ib);
  // Next free vertex in the buffer, carried over from batch to batch and frame to frame.
  u32 fill = 0;
  int frames = 0;
  for (auto _ : state) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    dev->BeginScene();
    for (int b = 0; b < batches; ++b) {
      u32 n = u32(quads_per_batch) * 4;
      DWORD flags = D3DLOCK_NOOVERWRITE;
      // Appending promises not to touch vertices that earlier draws may still read; when the batch
      // no longer fits, a discard gives fresh storage from 0. With 1,000 quads, three batches
      // reach 12,000 vertices and the fourth would need 16,000, so it wraps.
      if (fill + n > vb_quads * 4) fill = 0, flags = D3DLOCK_DISCARD;
      V* v;
      vb->Lock(fill * sizeof(V), n * sizeof(V), reinterpret_cast<void**>(&v), flags);
      for (int q = 0; q < quads_per_batch; ++q) {
        int k = b * quads_per_batch + q;
        // Positions depend only on the quad's number in the frame, so both batch sizes cover the
        // same places. The moduli leave room for the 8 pixel size: quad 100 lands at x = 700 % 632
        // = 68, y = 1300 % 472 = 356.
        float x = float((k * 7) % (kWidth - 8)), y = float((k * 13) % (kHeight - 8));
        v[q * 4 + 0] = {x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0};
        v[q * 4 + 1] = {x + 8, y, 0.5f, 1, 0xFFFFFFFF, 1, 0};
        v[q * 4 + 2] = {x, y + 8, 0.5f, 1, 0xFFFFFFFF, 0, 1};
        v[q * 4 + 3] = {x + 8, y + 8, 0.5f, 1, 0xFFFFFFFF, 1, 1};
      }
      vb->Unlock();
      dev->SetTexture(0, tex[b & 1]);
      dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, INT(fill), 0, n, 0, UINT(quads_per_batch) * 2);
      // Advanced only after the draw, which uses the old value as its base vertex.
      fill += n;
    }
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  plat::GfxStats s = plat::gfx_stats(dev);
  state.counters["gl_state_calls_per_frame"] = double(s.gl_state_calls) / (frames ? frames : 1);
  // The device holds references to what is bound, so unbinding comes before the releases.
  dev->SetTexture(0, nullptr);
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  vb->Release();
  ib->Release();
  tex[0]->Release();
  tex[1]->Release();
  dev->Release();
  d3d->Release();
}
BENCHMARK(BM_TexturedQuads)
    ->ArgName("quads_per_batch")
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kvbench::min_time(3.0))
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext(
      "measures",
      "frames a second of 10,000 textured quads through the device on the software renderer, 1,000 batches of 10 "
      "against 10 batches of 1,000 (the cost of the draw calls)");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The runs carry their minimum time in the name.
  auto run_named = [&](const std::string& prefix) {
    for (const auto& [run, ms] : reporter.times)
      if (run.rfind(prefix, 0) == 0) return run;
    return std::string();
  };
  // The closing slash keeps the prefix for 10 from also matching the run of 1000.
  const std::string small = run_named("BM_TexturedQuads/quads_per_batch:10/");
  const std::string large = run_named("BM_TexturedQuads/quads_per_batch:1000/");
  if (!small.empty()) {
    std::printf("\n");
    // Times are in milliseconds per frame, so 20 ms would give 50 frames a second.
    kvbench::report_aim("1,000 draws of 10 quads, frames a second", 1000.0 / reporter.times[small], 60, false, 1);
    reporter.print_ratio("batches of 10 / batches of 1,000 (ms)", small.c_str(), large.c_str(), 2);
    reporter.print_ratio("the same, main thread CPU (ms)", small.c_str(), large.c_str(), 2, true);
  }
  benchmark::Shutdown();
  return kvbench::exit_status();
}
