/*
 * Parses two line-based text formats, palettes and cursor shapes, and registers the rules that
 * turn them into binary files. Both parsers split the text into lines, skip comments and blanks,
 * and then choose by the first word, stopping at the first fault with its line number. A cursor
 * source binds characters to palette indices with key lines, and a shape may use only keys that
 * stand above it. The finished palette or shapes go to the binary writers.
 */
#include "lib/cursor_source.h"
#include "lib/text_lines.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kvtools {

namespace {

// Bounds both sides of a shape, and so also the first range check of its hotspot.
constexpr int kMaxShapeSize = 32;

// Runs of blanks count as one separator. A blank line gives an empty list, so both parsers call
// is_comment_or_blank before they look at w[0].
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

bool is_comment_or_blank(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  return i == std::string::npos || line[i] == ';' || line[i] == '#';
}

[[noreturn]] void cursor_source_fault(size_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

int number(const std::string& w, int lo, int hi, size_t line) {
  size_t used = 0;
  int v = 0;
  try {
    // stoi stops quietly at the first character that is not a digit, so used is compared with the
    // full length: "12x" uses 2 of 3 and is refused. Text without digits or too large for an int
    // throws and ends up with used at 0.
    v = std::stoi(w, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != w.size() || w.empty()) cursor_source_fault(line, "\"" + w + "\" is not a number");
  if (v < lo || v > hi) cursor_source_fault(line, w + " is outside " + std::to_string(lo) + "-" + std::to_string(hi));
  return v;
}

}  // namespace

std::vector<u8> parse_palette_source(const std::string& text) {
  // Entries the source does not mention stay black. A later line overwrites what an earlier one
  // set.
  std::vector<u8> rgb(768, 0);
  std::vector<std::string> lines = split_lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const size_t ln = n + 1;
    if (is_comment_or_blank(lines[n])) continue;
    std::vector<std::string> w = words(lines[n]);
    // A dash in the first word marks a ramp, as in "16-31". A negative index such as "-1" lands
    // there too and is refused, because the part before the dash is empty.
    size_t dash = w[0].find('-');
    if (dash == std::string::npos) {
      if (w.size() != 4) cursor_source_fault(ln, "an entry is: index red green blue");
      int i = number(w[0], 0, 255, ln);
      for (int c = 0; c < 3; ++c) rgb[size_t(i) * 3 + c] = u8(number(w[1 + c], 0, 255, ln));
    } else {
      if (w.size() != 7) cursor_source_fault(ln, "a ramp is: first-last red green blue red green blue");
      int first = number(w[0].substr(0, dash), 0, 255, ln);
      int last = number(w[0].substr(dash + 1), 0, 255, ln);
      if (last < first) cursor_source_fault(ln, "a ramp runs upward");
      int from[3], to[3];
      for (int c = 0; c < 3; ++c) {
        from[c] = number(w[1 + c], 0, 255, ln);
        to[c] = number(w[4 + c], 0, 255, ln);
      }
      int steps = last - first;
      for (int i = first; i <= last; ++i)
        for (int c = 0; c < 3; ++c) {
          int t = i - first;
          // Rounds to the nearest value by adding half a step in the direction of change before
          // dividing. From 0 to 10 over 4 steps this gives 0, 3, 5, 8, 10, and from 10 to 0 it
          // gives 10, 7, 5, 2, 0, with both ends exact. A ramp of one entry has no steps and takes
          // the first colour, which avoids a division by zero.
          int v = steps ? from[c] + ((to[c] - from[c]) * t * 2 + (to[c] >= from[c] ? steps : -steps)) / (2 * steps)
                        : from[c];
          rgb[size_t(i) * 3 + c] = u8(v);
        }
    }
  }
  return rgb;
}

std::vector<CursorShapeImage> parse_cursor_source(const std::string& text) {
  std::vector<CursorShapeImage> shapes;
  std::map<char, u8> keys;
  std::vector<std::string> lines = split_lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const size_t ln = n + 1;
    if (is_comment_or_blank(lines[n])) continue;
    std::vector<std::string> w = words(lines[n]);
    if (w[0] == "key") {
      if (w.size() != 3 || w[1].size() != 1) cursor_source_fault(ln, "a key is: key <character> <palette index>");
      // Binding a character again affects only the shapes that follow, since earlier shapes
      // already hold plain indices.
      keys[w[1][0]] = u8(number(w[2], 0, 255, ln));
    } else if (w[0] == "shape") {
      if (w.size() != 4) cursor_source_fault(ln, "a shape starts: shape <name> <hotspot x> <hotspot y>");
      CursorShapeImage s;
      s.name = w[1];
      if (s.name.size() > 8) cursor_source_fault(ln, "a shape name has at most 8 characters");
      s.hot_x = number(w[2], 0, kMaxShapeSize - 1, ln);
      s.hot_y = number(w[3], 0, kMaxShapeSize - 1, ln);
      size_t start = ln;
      std::vector<std::string> rows;
      // Rows are taken raw up to a line whose only word is end, so blanks, ';' and '#' can be
      // pixels here and are not comments. The loop leaves n on the end line, and the outer loop
      // then steps past it.
      for (++n; n < lines.size() && words(lines[n]) != std::vector<std::string>{"end"}; ++n) rows.push_back(lines[n]);
      if (n == lines.size()) cursor_source_fault(start, "shape " + s.name + " has no end line");
      if (rows.empty() || rows.size() > size_t(kMaxShapeSize) || rows[0].empty() ||
          rows[0].size() > size_t(kMaxShapeSize))
        cursor_source_fault(start, "shape " + s.name + " must be 1 to 32 pixels each way");
      s.width = int(rows[0].size());
      s.height = int(rows.size());
      for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != rows[0].size()) cursor_source_fault(start + 1 + r, "rows of a shape have one width");
        for (char c : rows[r]) {
          auto k = keys.find(c);
          if (k == keys.end()) cursor_source_fault(start + 1 + r, std::string("no key for '") + c + "'");
          s.indices.push_back(k->second);
        }
      }
      // The size is known only now; the earlier check merely kept the hotspot within 0 to 31.
      if (s.hot_x >= s.width || s.hot_y >= s.height)
        cursor_source_fault(start, "the hotspot lies outside shape " + s.name);
      shapes.push_back(std::move(s));
    } else {
      cursor_source_fault(ln, "expected key or shape, found \"" + w[0] + "\"");
    }
  }
  if (shapes.empty()) throw std::runtime_error("no cursor shapes");
  return shapes;
}

std::vector<ContentRule> cursor_content_rules() {
  std::vector<ContentRule> rules;
  rules.push_back(
      {"palette",
       [](const fs::path& p) { return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), ".RES.pal"); },
       [](const fs::path& src, const fs::path& out) {
         // stem drops only the last extension, so NAME.RES.pal is written as NAME.RES.
         write_binary_file(out / src.stem(), make_palette_file(parse_palette_source(read_text_file(src))));
       }});
  rules.push_back({"cursor shapes",
                   [](const fs::path& p) {
                     return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), ".RES.cursors");
                   },
                   [](const fs::path& src, const fs::path& out) {
                     // Both files are made in memory before either is written, so a fault in the
                     // source leaves no half of the pair behind.
                     CursorFiles files = make_cursor_files(parse_cursor_source(read_text_file(src)));
                     std::string name = src.stem().string();
                     write_binary_file(out / name, files.shapes);
                     write_binary_file(out / ("I_" + name), files.images);
                   }});
  return rules;
}

}  // namespace kvtools
