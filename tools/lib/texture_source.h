#pragma once
// Texture sources of the demo data: small texts that draw a picture from
// flat shapes (see content/README.md, "Textures"), encoded as the image file
// the game reads, and folders of them packed into texture archives.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/res_writer.h"
#include "platform/types.h"

namespace kvtools {

// The picture a source describes: 8-bit R, G, B, A rows, top row first,
// and the options of its file.
struct TexturePicture {
  u32 width = 0, height = 0;
  std::vector<u8> rgba;
  u32 levels = 1;  // DDS: mip levels, 0 = the full chain
  bool cube = false;
  int quality = 90;  // JPG
  int bits = 32;     // TGA
};

// Throws std::runtime_error naming the line of a fault.
TexturePicture parse_texture_source(const std::string& text);

// The pieces of the source language that other picture sources share.
struct PictureColor {
  u8 r, g, b, a;
};
// Throws std::runtime_error "line N: what".
[[noreturn]] void fail_at_line(int line, const std::string& what);
// One number of a line (-1000000 to 1000000).
i64 line_number(const std::string& word, int line);
// The numbers left on a line.
std::vector<i64> line_numbers(std::istringstream& in, int line);
// R G B or R G B A from n[first] to the end (alpha 255 when left out).
PictureColor line_color(const std::vector<i64>& n, size_t first, int line);
// Between lo and hi numbers, else a fault quoting the usage.
void need_numbers(const std::vector<i64>& n, size_t lo, size_t hi, int line, const char* usage);
// Draws one shape command (fill, rect, frame, checker, vgradient, disc) on
// the picture; false when the word names none.
bool draw_shape(TexturePicture& p, const std::string& word, const std::vector<i64>& n, int line);

// The picture as an image file of the given extension (".DDS", ".TGA",
// ".BMP", ".JPG" or ".PNG", any case). DDS files are A8R8G8B8, each mip
// level the 2 x 2 average of the one above.
Bytes encode_texture(const TexturePicture& picture, const std::string& ext);

// "NAME.EXT.texgen" becomes the file "NAME.EXT".
Bytes build_texture_source(const std::filesystem::path& source);

// A ResLx archive of a folder: every NAME.EXT.texgen becomes the record
// NAME.EXT holding its image, other files are stored as they are; records
// in name order.
Bytes pack_texture_archive(const std::filesystem::path& dir);

// The content rules for texture sources (*.texgen) and texture archive
// folders (NAME.texres/ becomes the archive NAME).
std::vector<ContentRule> texture_content_rules();

}  // namespace kvtools
