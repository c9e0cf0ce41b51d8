#pragma once
// Tile-game levels: the level text the game reads (CR LF line ends, every
// section closed by its tag again) from a level record, and the readable
// level source of content/ ("key: value" lines) it is written from.
#include <string>
#include <utility>
#include <vector>

namespace kvtools {

struct TileLevel {
  int level = 1;
  std::vector<std::string> map;  // top row first
  std::vector<std::string> tile_types;
  std::vector<std::string> optional_types;
  std::vector<std::pair<std::string, int>> goals;
  int time_limit_ms = 0;      // 0: untimed, no section
  std::vector<double> tools;  // empty: no section
  int tutorial = 0;           // 0: no section
};

std::string write_tile_level(const TileLevel& level);

// "level:", "map:", "tiletype:", "optional:", "goal: CODE:N", "timelimit:",
// "tool:" and "tutorial:" lines, one value each; "//" starts a comment.
// An unknown key or a bad number throws, naming the line.
TileLevel parse_tile_level_source(const std::string& text);

}  // namespace kvtools
