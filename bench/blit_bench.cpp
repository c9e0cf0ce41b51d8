// Throughput of the main software blitters on a 1024 x 768 surface in 16-bit
// (565) and 32-bit formats: full-surface images, reported in megapixels a
// second, beside a plain copy of a whole surface of the same format.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "app/blit_asm.h"
#include "bench_main.h"
#include "lib/blit_images.h"

namespace {

constexpr int kW = 1024, kH = 768;

struct Scene {
  explicit Scene(int format) {
    blit.set_format(format);
    bytes = blit.get_pixel_bytes();
    memory.assign(size_t(kW) * kH * bytes, 0x33);
    surface = {memory.data(), kW * bytes, kW, kH};
    for (int i = 0; i < 256; ++i) {
      map16[i] = u16(i * 257);
      map32[i] = u32(i * 0x010101);
    }
    std::mt19937 rng(7);
    std::vector<u8> plain(size_t(kW) * kH), keyed(plain.size());
    std::vector<int> packed(plain.size()), tints(plain.size());
    // Transparent and skipped areas come in runs, as in sprites: opaque runs
    // of 1 to 40 pixels, holes of 1 to 12 (about a fifth of the pixels).
    bool hole = false;
    u32 left = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      u32 r = rng();
      if (left == 0) {
        hole = !hole;
        left = hole ? 1 + r % 12 : 1 + r % 40;
      }
      --left;
      plain[i] = u8(r);
      keyed[i] = hole ? 255 : u8(r % 255);
      packed[i] = hole ? kvtools::kPackedSkip : int(r % 239);
      tints[i] = 239 + int(r % 9);
    }
    image = kvtools::image8(kW, kH, plain);
    keyed_image = kvtools::image8(kW, kH, keyed);
    packed_image = kvtools::pack_image(kW, kH, packed);
    tint_image = kvtools::pack_image(kW, kH, tints);
  }
  BlitMap maps() const { return {map16, map32}; }

  BlitAsm blit;
  int bytes = 0;
  std::vector<u8> memory;
  BlitSurface surface;
  u16 map16[256];
  u32 map32[256];
  std::vector<u8> image, keyed_image, packed_image, tint_image;
};

void report(benchmark::State& state) {
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

void BM_Opaque(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  for (auto _ : state) {
    sc.blit.draw_image(sc.surface, 0, 0, sc.image, sc.maps());
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_Transparent(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  for (auto _ : state) {
    sc.blit.draw_image_keyed(sc.surface, 0, 0, sc.keyed_image, sc.maps());
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_Packed(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  for (auto _ : state) {
    sc.blit.draw_packed(sc.surface, 0, 0, sc.packed_image, sc.maps());
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_Tinted(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  for (auto _ : state) {
    sc.blit.draw_packed(sc.surface, 0, 0, sc.tint_image, sc.maps());
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_Fill(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  for (auto _ : state) {
    sc.blit.fill_rect(sc.surface, 0, 0, kW - 1, kH - 1, 0x12345678);
    benchmark::ClobberMemory();
  }
  report(state);
}

// What no blitter can beat: the surface copied from memory of its own format.
void BM_Copy(benchmark::State& state) {
  Scene sc(int(state.range(0)));
  const std::vector<u8> source(sc.memory.size(), 0x5A);
  for (auto _ : state) {
    std::memcpy(sc.memory.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  report(state);
}

}  // namespace

// Argument: the pixel-format code (3: 16-bit 565, 7: 32-bit).
BENCHMARK(BM_Opaque)->Arg(3)->Arg(7);
BENCHMARK(BM_Transparent)->Arg(3)->Arg(7);
BENCHMARK(BM_Packed)->Arg(3)->Arg(7);
BENCHMARK(BM_Tinted)->Arg(3)->Arg(7);
BENCHMARK(BM_Fill)->Arg(3)->Arg(7);
BENCHMARK(BM_Copy)->Arg(3)->Arg(7);

KV_BENCHMARK_MAIN(
    "the software blitters in megapixels a second on a 1024 x 768 surface, 16- and 32-bit, against BM_Copy: "
    "a plain copy of the whole surface");
