#pragma once
// Writer of the "Path" text form of a waypoint graph: an optional header
// with the node and link counts, then one CreatePathNode block per node and
// one CreatePathLink block per link, CR LF lines. Optional entries are
// written only when set, in the order the reader takes them.
#include <optional>
#include <string>
#include <vector>

namespace kvtools {

struct PathTextNode {
  float x = 0, y = 0, z = 0;
  float radius = 0;
  int links = 0;                          // the declared link count
  std::optional<std::string> spawn_type;  // "WALKER", "CAR", or anything else for none
  std::optional<std::string> node_type;   // "NORMAL"
  std::optional<float> forced_radius;
  std::optional<int> node_set;
  std::optional<int> extra_code;
  // ExtraPosX opens the placement; the others follow only after it.
  std::optional<float> extra_x, extra_y, extra_z, extra_heading;
};

struct PathTextLink {
  int a = 0, b = 0;  // 1-based node numbers
  float length = 0;
  float width = 0;
  std::optional<int> extra_para;
};

struct PathText {
  bool header = false;
  std::vector<PathTextNode> nodes;
  std::vector<PathTextLink> links;
};

std::string write_path_text(const PathText& text);

}  // namespace kvtools
