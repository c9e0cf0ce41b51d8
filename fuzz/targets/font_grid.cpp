// Glyph textures of the bitmap fonts: any image file the texture loader
// takes, scanned as the glyph grid of each of the game's 22 fonts.
#include "fuzz_target.h"
#include "gfx/format_tables.h"
#include "lib/font_writer.h"
#include "lib/image_writers.h"
#include "platform/font_raster.h"
#include "platform/image/image.h"
#include "ui/font_2d.h"

namespace {

void font_grid_run(const u8* data, size_t size) {
  plat::image::Image img;
  std::string error;
  if (!plat::image::load_image(data, size, img, error) || img.data.empty()) return;
  // The level as the device's lock gives it: rows of the format's pitch.
  const std::vector<u8>& level = img.level(0, 0);
  const i32 pitch = i32(img.width * d3d_format_bytes_per_pixel(img.format));
  if (u64(u32(pitch)) * img.height > level.size()) return;
  for (const FontTableRow& r : font_table) {
    const GlyphGrid grid{r.cell_width, r.cell_height, r.cells_per_row, r.first_code, r.last_code, r.gap};
    std::vector<FontGlyph> glyphs(size_t(grid.count()));
    GlyphGridMetrics metrics;
    scan_glyph_grid(level.data(), pitch, img.format, img.width, img.height, grid, glyphs.data(), metrics);
  }
  kvfuzz::reached();
}

void font_grid_seeds(kvfuzz::Seeds& out) {
  const kvtools::FontGridLayout* digits = kvtools::game_font_layout("FUTURA XBLK 12 BOLD SHADOW crop");
  const std::string ttf = plat::FontRaster::find_named("LiberationSans-Bold");
  if (digits && !ttf.empty()) {
    const kvtools::FontGridImage img = kvtools::rasterise_font_grid("digits", ttf, 16, {0, 1}, *digits);
    out.push_back({"digits.tga", kvtools::encode_tga(img.width, img.height, img.rgba.data(), 32, false)});
    out.push_back({"digits_rle.tga", kvtools::encode_tga(img.width, img.height, img.rgba.data(), 32, true)});
  }
  std::vector<u8> small(40 * 19 * 4, 0);
  for (size_t i = 3; i < small.size(); i += 28) small[i] = 255;
  out.push_back({"too_small.tga", kvtools::encode_tga(40, 19, small.data(), 32, false)});
}

const int font_grid_registered = kvfuzz::add_target({"font_grid", font_grid_run, font_grid_seeds, nullptr});

}  // namespace
