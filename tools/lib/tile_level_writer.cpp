/*
 * Converts tile levels in two directions around TileLevel: parse_tile_level_source reads "key:
 * value" lines into the record, and write_tile_level lays the record out as tagged sections. The
 * parser checks syntax and numbers only; whether the level makes sense is left to its callers.
 * Neither function keeps state between calls.
 */
#include "lib/tile_level_writer.h"

#include <cstdio>
#include <stdexcept>

namespace kvtools {

namespace {

void level_section(std::string& out, const char* tag, const std::vector<std::string>& values) {
  out += tag;
  out += "\r\n";
  for (const std::string& v : values) out += v + "\r\n";
  out += tag;
  out += "\r\n";
}

// CR is trimmed too, so sources with CR LF ends parse like those with LF. Text of blanks alone
// must return early, since npos is no valid start for substr.
std::string level_trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

int level_int(const std::string& v, int line) {
  size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Refuses a partly read value such as "12x" as well as an empty or overflowing one, which stoi
  // reports by throwing.
  if (used == 0 || used != v.size()) throw std::runtime_error("line " + std::to_string(line) + ": bad number " + v);
  return n;
}

}  // namespace

// The order of sections is fixed here and does not follow the source. Map, tile types and goals
// are written even when empty; the other lists and the zero-valued settings are left out.
std::string write_tile_level(const TileLevel& level) {
  std::string out;
  level_section(out, "[LEVEL]", {std::to_string(level.level)});
  level_section(out, "[MAP]", level.map);
  level_section(out, "[TILETYPE]", level.tile_types);
  if (!level.optional_types.empty()) level_section(out, "[OPTIONAL]", level.optional_types);
  std::vector<std::string> goals;
  for (const auto& [code, n] : level.goals) goals.push_back(code + ":" + std::to_string(n));
  level_section(out, "[GOAL]", goals);
  if (level.time_limit_ms > 0) level_section(out, "[TIMELIMIT]", {std::to_string(level.time_limit_ms)});
  if (!level.tools.empty()) {
    std::vector<std::string> tools;
    for (double w : level.tools) {
      char text[32];
      // %g drops trailing zeros and keeps six significant digits: 0.25 stays "0.25" and 1.0
      // becomes "1".
      std::snprintf(text, sizeof text, "%g", w);
      tools.push_back(text);
    }
    level_section(out, "[TOOL]", tools);
  }
  if (level.tutorial) level_section(out, "[TUTORIAL]", {std::to_string(level.tutorial)});
  return out;
}

TileLevel parse_tile_level_source(const std::string& text) {
  TileLevel level;
  size_t at = 0;
  int line_no = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // For a last line without a newline, end is the text size, so this steps past it and ends the
    // loop.
    at = end + 1;
    ++line_no;
    // Comments are cut before the key is split off, so a value cannot contain "//".
    if (const size_t c = line.find("//"); c != std::string::npos) line.resize(c);
    line = level_trim(line);
    if (line.empty()) continue;
    // Only the first colon ends the key. "goal: A:3" leaves the value "A:3", which the goal branch
    // splits again into code A and count 3.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) throw std::runtime_error("line " + std::to_string(line_no) + ": no key");
    const std::string key = level_trim(line.substr(0, colon));
    const std::string value = level_trim(line.substr(colon + 1));
    // A repeated level, timelimit or tutorial line replaces the earlier value; the list keys
    // append in source order, which for map lines makes the rows run from the top down.
    if (key == "level") {
      level.level = level_int(value, line_no);
    } else if (key == "map") {
      level.map.push_back(value);
    } else if (key == "tiletype") {
      level.tile_types.push_back(value);
    } else if (key == "optional") {
      level.optional_types.push_back(value);
    } else if (key == "goal") {
      const size_t c = value.find(':');
      if (c == std::string::npos) throw std::runtime_error("line " + std::to_string(line_no) + ": goal without count");
      level.goals.emplace_back(level_trim(value.substr(0, c)), level_int(level_trim(value.substr(c + 1)), line_no));
    } else if (key == "timelimit") {
      level.time_limit_ms = level_int(value, line_no);
    } else if (key == "tool") {
      try {
        level.tools.push_back(std::stod(value));
      } catch (const std::exception&) {
        throw std::runtime_error("line " + std::to_string(line_no) + ": bad weight " + value);
      }
    } else if (key == "tutorial") {
      level.tutorial = level_int(value, line_no);
    } else {
      throw std::runtime_error("line " + std::to_string(line_no) + ": unknown key " + key);
    }
  }
  return level;
}

}  // namespace kvtools
