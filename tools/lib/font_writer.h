#pragma once
// The game's bitmap fonts: a TrueType font rasterised into the glyph grid
// the font loader reads. Cells are cell_width x cell_height with a one-texel
// gap before every cell and every row, cells_per_row cells a row, the
// texture exactly that wide; codes first_code to last_code in order, each
// drawn as its Windows-1252 character (codes without one stay empty). All
// glyphs stand on one baseline; the pixel size is lowered until the
// printable ASCII fits its cells, and any other glyph too big for its cell
// at that size is drawn at the largest size that fits it.
//
// Styles: an outline is a white glyph with a dark border `outline` texels
// wide, the alpha covering both; a shadow is a dark copy offset `shadow`
// texels right and down, under the glyph.
#include <functional>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "platform/types.h"

namespace kvtools {

struct FontGridLayout {
  int cell_width = 0, cell_height = 0, cells_per_row = 0;
  int first_code = 33, last_code = 255;
  int gap = 1;
};

struct FontStyle {
  int outline = 0;
  int shadow = 0;
};

// The grid as 8-bit R, G, B, A rows, top row first.
struct FontGridImage {
  u32 width = 0, height = 0;
  std::vector<u8> rgba;
  int pixel_size = 0;  // the size the glyphs were drawn at
};

// The Unicode character of a Windows-1252 code, 0 for a code without one.
u32 cp1252_char(int code);

// Throws std::runtime_error naming `name` when the font file cannot be
// opened or its glyphs do not fit the cells at any size.
FontGridImage rasterise_font_grid(const std::string& name, const std::string& ttf_path, int pixel_size,
                                  const FontStyle& style, const FontGridLayout& layout);

// A font source (content/README.md, "Fonts"): one font a line, the quoted
// texture name, the font file's name without ".ttf", the pixel size, then
// "plain", or "outline N" and/or "shadow N". `layout_of` gives the grid of
// a texture name (null for a name the game does not load). The 32-bit TGA
// files it makes, each named after its texture. Throws std::runtime_error
// naming the line of a fault.
struct FontFile {
  std::string texture;
  std::vector<u8> tga;
};
std::vector<FontFile> fonts_from_source(const std::string& source,
                                        const std::function<const FontGridLayout*(const std::string&)>& layout_of);

// The grid of a font the game loads, by its texture name (exactly as the
// game's font table spells it); null for any other name.
const FontGridLayout* game_font_layout(const std::string& texture);

// The content rule: TEXTURE/INTERFACE/*.fontgen becomes the TGA files of its
// fonts beside it.
ContentRule font_content_rule();

}  // namespace kvtools
