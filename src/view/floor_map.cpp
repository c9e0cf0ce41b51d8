/*
 * Turns the letter runs of a Floor Map into a grid of kinds and back, and matches kinds with
 * letters and names. One letter string, indexed by kind, serves both ways: encode reads it
 * directly, while decode looks letters up in an inverse table built from it. Neither keeps state
 * between calls.
 */
#include "view/floor_map.h"

#include <algorithm>
#include <cstring>

#include "path/storey_grid.h"
#include "platform/ascii_text.h"

namespace floor_map {

namespace {

// A letter's position is its kind's number, and kNames follows the same order, so a change to one
// needs the same change in the other.
constexpr char kLetters[kKindCount + 1] = "AOUISsWwLDdTuGg";
constexpr const char* kNames[kKindCount] = {
    "AIR",           "OPEN",        "BLOCKED_UNIT",  "BLOCKED_ITEM", "WALL_CAN_SHARE", "WALL_NOT_SHARE",
    "WINDOW_ARCH",   "WINDOW_RECT", "LOBBY_DOOR",    "DOOR",         "DOOR_FRAME",     "STAIR",
    "UNIT_ON_FRAME", "STAGE",       "UNIT_ON_STAGE",
};

// Every byte's kind, made once: the reader looks one up per run.
struct LetterTable {
  u8 kind[256];
  LetterTable() {
    std::memset(kind, StoreyGrid::OPEN, sizeof kind);
    for (i32 k = 0; k < kKindCount; ++k) kind[u8(kLetters[k])] = u8(k);
  }
};
const LetterTable kByLetter;

}  // namespace

char letter_of(u8 kind) { return kind < kKindCount ? kLetters[kind] : 'O'; }

u8 kind_of_letter(u8 letter) { return kByLetter.kind[letter]; }

i32 kind_by_name(const char* name) {
  if (!name) return -1;
  for (i32 k = 0; k < kKindCount; ++k)
    if (equal_nocase(name, kNames[k])) return k;
  return -1;
}

bool decode(const u8* data, size_t size, Grid& out) {
  if (size < size_t(kHeaderSize) || std::memcmp(data, kMagic, 4) != 0) return false;
  const i16 w = le::i16_at(data + 4), h = le::i16_at(data + 6);
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return false;
  // From here on a false return leaves `out` resized and only partly filled.
  out.width = w, out.height = h;
  out.kinds.assign(size_t(w) * size_t(h), 0);
  const u8* p = data + kHeaderSize;
  const u8* const end = data + size;
  size_t cell = 0;
  const size_t cells = out.kinds.size();
  while (cell < cells) {
    if (end - p < 2 || p[1] == 0) return false;
    const u8 kind = kind_of_letter(p[0]);
    // A count past the end of the grid is cut: with 3 cells left, a run of 10 fills 3.
    const size_t run = std::min<size_t>(p[1], cells - cell);
    std::memset(out.kinds.data() + cell, kind, run);
    cell += run;
    p += 2;
  }
  return true;
}

void encode(ByteWriter& w, i16 width, i16 height, const std::function<u8(i32 x, i32 y)>& kind_at) {
  w.put_bytes(reinterpret_cast<const u8*>(kMagic), 4);
  w.put_u16(u16(width));
  w.put_u16(u16(height));
  i32 run = 0;
  u8 kind = 0;
  for (i32 x = 0; x < width; ++x)
    for (i32 y = 0; y < height; ++y) {
      const u8 k = kind_at(x, y);
      // 300 equal cells come out as runs of 255 and 45. The test for run > 0 keeps the first cell
      // from writing a run of 0, which decode refuses.
      if (run > 0 && (k != kind || run == kMaxRun)) {
        w.put_u8(u8(letter_of(kind)));
        w.put_u8(u8(run));
        run = 0;
      }
      kind = k;
      ++run;
    }
  if (run > 0) {
    w.put_u8(u8(letter_of(kind)));
    w.put_u8(u8(run));
  }
}

}  // namespace floor_map
