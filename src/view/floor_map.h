#pragma once
// The Floor Map file of a place's cell grid: "FlrM", the width and the
// height (signed 16-bit), then runs of a letter and a count over the cells
// in column order (x outside, y inside), a run going on into the next
// column. The letters and the names of the fifteen cell kinds live here too:
// the reader, the writer and the scripts' rectangle command share them.
#include <functional>
#include <vector>

#include "platform/bytes.h"
#include "platform/types.h"

namespace floor_map {

constexpr char kMagic[4] = {'F', 'l', 'r', 'M'};
constexpr i32 kHeaderSize = 8;
constexpr i32 kKindCount = 15;
// Sides a file may give; anything else is refused.
constexpr i32 kMaxSide = 1024;
constexpr i32 kMaxRun = 255;

// The letter of a kind; 'O' outside the table.
char letter_of(u8 kind);
// The kind of a letter; OPEN for a letter not in the table.
u8 kind_of_letter(u8 letter);
// The kind of a name compared without regard to case; -1 for none.
i32 kind_by_name(const char* name);

struct Grid {
  i16 width = 0, height = 0;
  std::vector<u8> kinds;  // x * height + y: column order, as the file runs
  u8 at(i32 x, i32 y) const { return kinds[size_t(x) * size_t(height) + size_t(y)]; }
};

// False for a wrong magic, a side outside 1..kMaxSide, a run of 0 or bytes
// that end before every cell has its kind; bytes after the grid are left.
bool decode(const u8* data, size_t size, Grid& out);
// The runs as the system writes them: at most kMaxRun cells each.
void encode(ByteWriter& w, i16 width, i16 height, const std::function<u8(i32 x, i32 y)>& kind_at);

}  // namespace floor_map
