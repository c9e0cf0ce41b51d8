#pragma once
// Floor plans of restaurant storeys from text: one character a cell, the
// first line row y = 0.
//   .  open floor        #  wall rooms may share   %  wall rooms may not use
//   ~  outside           D  lobby door             w  rectangular window
//   a  arched window     S  stair                  x  another colour (index 8)
// A bitmap plan (NAME.BMR.plan) is one grid and becomes a 24-bit bitmap; an
// animation plan (NAME.FLR.plan) holds grids each started by a line
// `frame` and becomes a FLIC of one palette frame per grid. Blank lines are
// passed over.
#include <string>
#include <vector>

#include "platform/types.h"

namespace kvtools {

struct StoreyPlan {
  int width = 0, height = 0;
  // Palette indices, row y = 0 first; one grid per frame.
  std::vector<std::vector<u8>> frames;
};

// Throws std::runtime_error naming `file` and the line for unequal rows,
// an unknown character, or a grid where none is wanted.
StoreyPlan parse_storey_plan(const std::string& text, const std::string& file, bool animation);
// The bitmap stores rows bottom first, so that row y = 0 is the first
// stored row; the FLIC's frames hold the indices with the bitmap colours in
// the palette.
std::vector<u8> storey_plan_bmp(const StoreyPlan& plan);
std::vector<u8> storey_plan_flic(const StoreyPlan& plan);
// The palette index and the bitmap colour (red, green, blue) of a character;
// false for an unknown one.
bool storey_plan_cell(char c, u8& index);
void storey_plan_colour(u8 index, u8 rgb[3]);

}  // namespace kvtools
