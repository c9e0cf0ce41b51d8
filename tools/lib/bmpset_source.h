#pragma once
// Interface bitmap sets of the demo data: the table the game reads for a
// set, and the compiler of the readable set sources (NAME.bmpset) that
// draws every image, packs them into one atlas texture named after the
// set and writes the table rows that point into it.
//
// Source: one command a line, '#' starting a comment (outside quotes).
//   image NAME W H            a W x H image (NAME up to 8 characters),
//                             transparent until drawn on
//   frame BASE W H CORNER     a W x H picture cut into the nine images
//                             BASE0 .. BASE8 (corners CORNER x CORNER, edges
//                             and centre between them; BASE starts with a
//                             letter and has up to 7 characters)
// followed by the commands that draw it, in its own pixels:
//   the shapes of the texture sources (fill, rect, frame N, checker,
//   vgradient, disc),
//   bevel N R G B R G B       a border N wide, the first colour top and
//                             left, the second bottom and right
//   arrow DIR X Y W H R G B [A]   a filled arrow head pointing left, right,
//                             up or down inside the box
//   font NAME                 the font of the following texts: a font file
//                             of the DejaVu or Liberation families by its
//                             name without ".ttf" (default: the first
//                             usual sans-serif font installed)
//   text X Y SIZE R G B [A] "label"   a label of SIZE pixels, its line
//                             box's top left at X, Y (-1: centred)
//   model FILE CX CY SCALE    a static model source (FILE from the set's
//                             folder) seen from the front and 45 degrees
//                             above, its origin at CX, CY, SCALE pixels a
//                             unit, each face in its material's colour
#include <filesystem>
#include <string>
#include <vector>

#include "lib/dbf_writer.h"
#include "lib/texture_source.h"

namespace kvtools {

// One row of a set's table.
struct BmpSetRow {
  std::string name;     // up to 8 characters
  std::string texture;  // up to 32 characters
  int left = -1, top = -1, right = -1, bottom = -1;
  int rotation = 0;
  int width = 0, height = 0;
};

inline constexpr u32 kMaxAtlasSide = 2048;

// The table of a set, the fields at the positions the game reads: NAME 8,
// TEXTURE 32, LEFT, TOP, RIGHT and BOTTOM 4 each, ROT 1, WIDTH 4, HEIGHT 4.
DbfTable make_bmpset_table(const std::vector<BmpSetRow>& rows);

struct BmpSetBuild {
  std::vector<BmpSetRow> rows;
  TexturePicture atlas;  // width 0 when the set has no images
};

// Compiles the source of set `set`; its images live in the texture named
// after the set. Throws std::runtime_error naming the line of a fault, or
// the set when its images do not fit in 2048 x 2048. `folder` is where the
// files that `model` names are looked for.
BmpSetBuild compile_bmpset(const std::string& set, const std::string& text, const std::filesystem::path& folder = {});

}  // namespace kvtools
