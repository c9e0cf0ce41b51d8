// Text laid out into the 2D batch every frame, against the batch's own rate.
//   BM_PutQuad: glyph-sized textured quads appended with View2D::put_quad,
//     in quads per second: the floor every text call stands on.
//   BM_PutLine: Font2D::put of a 60-character line up to the screen's edge,
//     in glyphs per second.
//   BM_PutLineCut: the same line with a right limit inside the screen, which
//     measures it first (and cuts it with dots), in glyphs per second.
//   BM_PutParagraph: Font2D::put_paragraph of a 400-character text wrapped
//     into a 300-pixel column, in glyphs per second.
//   BM_TextWidth: measuring the 60-character line, in characters per second.
// The cost of layout is a glyph rate over the quad rate.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_main.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "lib/font_writer.h"
#include "mesh/plane.h"
#include "platform/font_raster.h"
#include "ui/font_2d.h"
#include "scene/view_2d.h"

#include "headless_screen.h"

namespace {

constexpr ColorRGBA kWhite(255, 255, 255, 255);
// Lines (or paragraphs) appended before the batch is emptied again.
constexpr int kPerBatch = 40;

const char* const kLine = "The restaurant on Harbour Street served 1,245 meals in June.";  // 60 characters

std::string paragraph() {
  std::string t;
  while (t.size() < 400)
    t += "Customers praised the quick service and the fresh fish, but some found the prices high. ";
  return t.substr(0, 400);
}

struct Setup {
  bool ok = false;
  Font2D font;
};

Setup& setup() {
  static Setup s;
  static const bool done = [] {
    if (!start_headless_screen()) return false;
    const kvtools::FontGridLayout* layout = kvtools::game_font_layout("font_verdana_12");
    const std::string ttf = plat::FontRaster::find_named("DejaVuSans");
    if (!layout || ttf.empty()) return false;
    const kvtools::FontGridImage img = kvtools::rasterise_font_grid("bench", ttf, 14, {}, *layout);
    Texture2D* tex = texture_manager.new_texture2d();
    tex->create(img.width, img.height, 1, 11, 1);
    D3DLOCKED_RECT lr;
    tex->texture->LockRect(0, &lr, nullptr, 0);
    for (u32 y = 0; y < img.height; ++y)
      for (u32 x = 0; x < img.width; ++x) {
        const u8* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        static_cast<u32*>(lr.pBits)[size_t(y) * u32(lr.Pitch) / 4 + x] =
            u32(p[3]) << 24 | u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
      }
    tex->texture->UnlockRect(0);
    tex->set_name("bench_font");
    if (!s.font.init("bench_font", i16(layout->cell_width), i16(layout->cell_height), i16(layout->cells_per_row),
                     u16(layout->first_code), u16(layout->last_code), i16(layout->gap), 1, 0))
      return false;
    view_2d.init();
    return true;
  }();
  s.ok = done;
  return s;
}

// Glyphs (quads) the last calls appended.
i64 quads_in_batch() { return view_2d.batch()->vertex_count / 4; }

void BM_PutQuad(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device");
  const FontGlyph& g = *s.font.glyph('e');
  i64 n = 0;
  for (auto _ : state) {
    for (int l = 0; l < kPerBatch; ++l)
      for (int k = 0; k < 60; ++k) {
        const i16 x = i16(k * 9), y = i16(l * 11);
        view_2d.put_quad(x, y, i16(x + g.width - 1), i16(y + g.height - 1), kWhite, s.font.texture, 1, 2, 0, g.tex_x1,
                         g.tex_y1, g.tex_x2, g.tex_y2, 0, 3, 0);
      }
    n += quads_in_batch();
    view_2d.clear_batch();
  }
  state.counters["quads_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PutQuad)->Unit(benchmark::kMicrosecond);

void put_lines(benchmark::State& state, i16 right) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device");
  i64 n = 0;
  for (auto _ : state) {
    for (int l = 0; l < kPerBatch; ++l) s.font.put(0, i16(l * 11), kLine, kWhite, right);
    n += quads_in_batch();
    view_2d.clear_batch();
  }
  state.counters["glyphs_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_PutLine(benchmark::State& state) { put_lines(state, -1); }
BENCHMARK(BM_PutLine)->Unit(benchmark::kMicrosecond);

void BM_PutLineCut(benchmark::State& state) { put_lines(state, 300); }
BENCHMARK(BM_PutLineCut)->Unit(benchmark::kMicrosecond);

void BM_PutParagraph(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device");
  const std::string text = paragraph();
  i64 n = 0;
  for (auto _ : state) {
    for (int p = 0; p < kPerBatch / 8; ++p)
      s.font.put_paragraph(i16(p * 20), 0, i16(p * 20 + 299), 479, text.c_str(), kWhite, 2, 1, 1, 1, 2, 0, 1.0f, 1.0f,
                           0, -1);
    n += quads_in_batch();
    view_2d.clear_batch();
  }
  state.counters["glyphs_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PutParagraph)->Unit(benchmark::kMicrosecond);

void BM_TextWidth(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device");
  i64 n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.font.text_width(kLine));
    n += 60;
  }
  state.counters["chars_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextWidth);

}  // namespace

KV_BENCHMARK_MAIN("text laid out into the 2D batch in glyphs a second, against the batch's own quad rate (BM_PutQuad)");
