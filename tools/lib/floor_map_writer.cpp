/*
 * Checks a text of cell-kind letters line by line, gathers it as equal-length rows, and hands the
 * encoder a callback that looks up the kind at x and y in those rows.
 */
#include "lib/floor_map_writer.h"

#include <sstream>
#include <stdexcept>

#include "platform/bytes.h"
#include "view/floor_map.h"

namespace kvtools {

namespace {

constexpr const char* kFloorMapLetters = "AOUISsWwLDdTuGg";

}  // namespace

std::vector<u8> make_floor_map(i16 width, i16 height, const std::function<u8(i32 x, i32 y)>& kind_at) {
  ByteWriter w;
  floor_map::encode(w, width, height, kind_at);
  return w.take();
}

std::vector<u8> floor_map_from_text(const std::string& text, const std::string& file) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines add no row, so they may stand between rows without shifting y or breaking the
    // equal-length test.
    if (line.empty()) continue;
    const size_t at = line.find_first_not_of(kFloorMapLetters);
    if (at != std::string::npos)
      throw std::runtime_error(file + ": line " + std::to_string(rows.size() + 1) + ": '" + line[at] +
                               "' is no cell kind letter");
    if (!rows.empty() && line.size() != rows.front().size())
      throw std::runtime_error(file + ": line " + std::to_string(rows.size() + 1) + " is not as long as the first");
    rows.push_back(line);
  }
  if (rows.empty()) throw std::runtime_error(file + ": no cells");
  const size_t width = rows.front().size(), height = rows.size();
  // Tested while the counts are still size_t, because the casts to i16 below could cut a larger
  // number.
  if (width > size_t(floor_map::kMaxSide) || height > size_t(floor_map::kMaxSide))
    throw std::runtime_error(file + ": more than 1024 cells a side");
  // y picks the row and x the letter in it: x = 1, y = 0 is the second letter of the first row.
  return make_floor_map(i16(width), i16(height),
                        [&](i32 x, i32 y) { return floor_map::kind_of_letter(u8(rows[size_t(y)][size_t(x)])); });
}

}  // namespace kvtools
