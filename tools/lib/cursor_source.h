#pragma once
// Readable sources of the cursor shapes and palettes of the demo data (see
// content/README.md, "Cursors and palettes"):
//   NAME.RES.pal      becomes the palette file NAME.RES
//   NAME.RES.cursors  becomes the shape table NAME.RES and the image file
//                     I_NAME.RES beside it
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/cursor_writer.h"

namespace kvtools {

// The 768 palette bytes a palette source describes. Throws
// std::runtime_error naming the line of a fault.
std::vector<u8> parse_palette_source(const std::string& text);

// The shapes a cursor source describes, in file order (shape 1 first).
// Throws std::runtime_error naming the line of a fault.
std::vector<CursorShapeImage> parse_cursor_source(const std::string& text);

std::vector<ContentRule> cursor_content_rules();

}  // namespace kvtools
