/*
 * Turns a text floor plan into grids of palette indices and those grids into image bytes. The
 * parser maps each character to an index and appends it to the current frame; the two encoders
 * read the result and take their colours from one table, so bitmap and animation agree. The
 * encoders trust width and height when they address cells, so a plan should come from the parser,
 * which rejects grids whose rows or heights differ.
 */
#include "lib/storey_plan.h"

#include <stdexcept>

#include "lib/flic_writer.h"
#include "lib/image_writers.h"

namespace kvtools {

namespace {

// The position in this table is the palette index, so its order must match the indices that
// storey_plan_cell hands out.
constexpr u8 kColours[9][3] = {{0, 0, 0},   {236, 236, 92}, {255, 0, 255},   {255, 0, 0},    {0, 255, 255},
                               {0, 0, 255}, {0, 209, 0},    {255, 255, 255}, {128, 128, 128}};

[[noreturn]] void plan_error(const std::string& file, int line, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

bool storey_plan_cell(char c, u8& index) {
  switch (c) {
    case '.':
      index = 0;
      return true;
    case '#':
      index = 1;
      return true;
    case '~':
      index = 2;
      return true;
    case 'D':
      index = 3;
      return true;
    case '%':
      index = 4;
      return true;
    case 'w':
      index = 5;
      return true;
    case 'a':
      index = 6;
      return true;
    case 'S':
      index = 7;
      return true;
    case 'x':
      index = 8;
      return true;
    default:
      return false;
  }
}

void storey_plan_colour(u8 index, u8 rgb[3]) {
  // An index past the table falls back to entry 8, so 9 or 200 gives grey and does not read
  // outside the array.
  const u8* c = kColours[index < 9 ? index : 8];
  rgb[0] = c[0], rgb[1] = c[1], rgb[2] = c[2];
}

StoreyPlan parse_storey_plan(const std::string& text, const std::string& file, bool animation) {
  StoreyPlan plan;
  int line_no = 0, rows = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line == "frame") {
      if (!animation) plan_error(file, line_no, "a bitmap plan has no frames");
      // The frame just finished is compared with the first frame's height. The last frame has no
      // `frame` line after it, so the same test runs again after the loop.
      if (!plan.frames.empty() && rows != plan.height) plan_error(file, line_no, "frames of unequal height");
      if (!plan.frames.empty() && plan.frames.back().empty()) plan_error(file, line_no, "an empty frame");
      plan.frames.emplace_back();
      rows = 0;
      continue;
    }
    if (plan.frames.empty()) {
      if (animation) plan_error(file, line_no, "cells before the first `frame`");
      plan.frames.emplace_back();
    }
    // Zero means no row has been seen yet; blank lines are skipped above, so the first row sets a
    // width of at least 1.
    if (plan.width == 0) plan.width = int(line.size());
    if (int(line.size()) != plan.width)
      plan_error(file, line_no,
                 "a row of " + std::to_string(line.size()) + " cells where the plan has " + std::to_string(plan.width));
    for (char c : line) {
      u8 index = 0;
      if (!storey_plan_cell(c, index)) plan_error(file, line_no, std::string("unknown cell '") + c + "'");
      plan.frames.back().push_back(index);
    }
    ++rows;
    // The height grows while the first frame is read and then stays as the measure for later ones.
    if (plan.frames.size() == 1) plan.height = rows;
  }
  if (plan.frames.empty() || plan.frames.back().empty()) plan_error(file, line_no, "no cells");
  if (rows != plan.height) plan_error(file, line_no, "frames of unequal height");
  return plan;
}

std::vector<u8> storey_plan_bmp(const StoreyPlan& plan) {
  // The image goes top row first: the plan's last row on top.
  std::vector<u8> rgba(size_t(plan.width) * size_t(plan.height) * 4);
  const std::vector<u8>& cells = plan.frames.at(0);
  for (int y = 0; y < plan.height; ++y)
    for (int x = 0; x < plan.width; ++x) {
      // With 3 columns and 2 rows, the cell x = 1, y = 0 lands on pixel (2 - 1 - 0) * 3 + 1 = 4,
      // which is byte 16.
      u8* p = &rgba[(size_t(plan.height - 1 - y) * size_t(plan.width) + size_t(x)) * 4];
      storey_plan_colour(cells[size_t(y) * size_t(plan.width) + size_t(x)], p);
      p[3] = 255;
    }
  return encode_bmp(u32(plan.width), u32(plan.height), rgba.data());
}

std::vector<u8> storey_plan_flic(const StoreyPlan& plan) {
  Bytes palette(768, 0);
  for (u8 i = 0; i < 9; ++i) {
    u8 rgb[3];
    storey_plan_colour(i, rgb);
    // FLIC palettes hold 6-bit values.
    for (int k = 0; k < 3; ++k) palette[size_t(i) * 3 + size_t(k)] = rgb[k] >> 2;
  }
  FlicWriter w(plan.width, plan.height);
  for (size_t f = 0; f < plan.frames.size(); ++f) {
    const Bytes pixels(plan.frames[f].begin(), plan.frames[f].end());
    // The palette goes with the first frame; later frames carry pixels alone and rely on it.
    if (f == 0)
      w.add_frame({flic_colour256(palette), flic_copy(pixels)});
    else
      w.add_frame({flic_copy(pixels)});
  }
  return w.bytes();
}

}  // namespace kvtools
