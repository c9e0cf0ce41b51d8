#pragma once
// Writers of the mouse cursor files and of palette files:
//   CURSOR.RES    a dBASE table, record n describing shape n: NAME (8
//                 characters, not read by the game), HOTX and HOTY (numbers
//                 of width 3), IMAGE (4 bytes: the little-endian offset of
//                 the shape's record in I_CURSOR.RES)
//   I_CURSOR.RES  size-prefixed records: u16 width, u16 height, then the
//                 palette indices row by row (255 transparent)
//   palette file  8 bytes the game does not read, then 256 red, green, blue
#include <string>
#include <vector>

#include "lib/res_writer.h"
#include "platform/types.h"

namespace kvtools {

struct CursorShapeImage {
  std::string name;  // up to 8 characters
  int hot_x = 0;     // -99 to 999 (the width-3 text field)
  int hot_y = 0;
  int width = 0;  // 1 to 65535; the game shows at most 32 x 32
  int height = 0;
  std::vector<u8> indices;  // width x height
};

struct CursorFiles {
  Bytes shapes;  // CURSOR.RES
  Bytes images;  // I_CURSOR.RES
};

// Throws std::runtime_error naming the shape at fault.
CursorFiles make_cursor_files(const std::vector<CursorShapeImage>& shapes);

// `rgb` holds 768 bytes; throws otherwise.
Bytes make_palette_file(const std::vector<u8>& rgb);

}  // namespace kvtools
