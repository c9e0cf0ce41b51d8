#pragma once
// What a person rendered into a picture area looks like to a player: the
// pixels of the area drawn with the figure compared with the same area
// drawn without it.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/types.h"

namespace kvtest {

struct FigureLook {
  i32 top = 1 << 30, bottom = -1;  // rows of the area the figure covers
  i32 changed = 0;                 // pixels the figure changed
  i32 lit = 0;                     // of them, pixels with a channel above 90
  i32 skin_in_top = 0;             // warm skin pixels in the figure's top half
  size_t colours = 0;              // distinct colours of the figure

  // A head of skin above the shoulders, lit, in its colours (head, hair,
  // clothes), not one dark shape.
  bool whole() const { return bottom > top && skin_in_top > 3 && lit > changed / 4 && colours >= 3; }
  std::string describe() const {
    return "rows " + std::to_string(top) + ".." + std::to_string(bottom) + ", " + std::to_string(changed) +
           " pixels, " + std::to_string(lit) + " lit, " + std::to_string(skin_in_top) + " skin in the top half, " +
           std::to_string(colours) + " colours";
  }
};

inline FigureLook figure_look(const std::vector<u32>& without, const std::vector<u32>& with, i32 width) {
  FigureLook f;
  std::set<u32> colours;
  const size_t n = std::min(without.size(), with.size());
  for (size_t i = 0; i < n; ++i) {
    if (without[i] == with[i]) continue;
    const u32 c = with[i] & 0xFFFFFF;
    f.top = std::min(f.top, i32(i) / width), f.bottom = std::max(f.bottom, i32(i) / width);
    ++f.changed;
    f.lit += std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) > 90;
    colours.insert(c);
  }
  f.colours = colours.size();
  // Skin: warm, red above green above blue.
  for (size_t i = 0; i < n; ++i) {
    const i32 y = i32(i) / width;
    const u32 c = with[i], r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    if (without[i] != c && y <= f.top + (f.bottom - f.top) / 2 && r > 80 && r > g + 15 && g > b) ++f.skin_in_top;
  }
  return f;
}

}  // namespace kvtest
