/*
 * Builds the text form of a waypoint graph in one string, with a small lambda ending each line.
 * The header counts come from the lists, whereas a node's own link count is written as given and
 * may differ from the links that follow.
 */
#include "lib/path_text_writer.h"

#include <cstdio>

namespace kvtools {

namespace {

// Shortest text that reads back as the same float.
std::string real(float v) {
  // Nine significant digits are enough for every finite float, so the loop ends on an exact text:
  // 0.1f passes at 6 digits as "0.1", 16777216 needs 8. NaN never equals itself and runs through
  // to 9.
  char buf[48];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
    float back = 0;
    std::sscanf(buf, "%f", &back);
    if (back == v) break;
  }
  return buf;
}

}  // namespace

std::string write_path_text(const PathText& text) {
  std::string out;
  auto line = [&](const std::string& s) { out += s + "\r\n"; };
  if (text.header)
    line("Path Version 1 " + std::to_string(text.nodes.size()) + " Nodes " + std::to_string(text.links.size()) +
         " Links End");
  for (const PathTextNode& n : text.nodes) {
    line("CreatePathNode { X " + real(n.x) + " Y " + real(n.y) + " Z " + real(n.z) + " Radius " + real(n.radius) +
         " Links " + std::to_string(n.links));
    if (n.spawn_type) line("  SpawnType " + *n.spawn_type + " Rate 1");
    if (n.node_type) line("  NodeType " + *n.node_type);
    if (n.forced_radius) line("  ForcedRadius " + real(*n.forced_radius));
    if (n.node_set) line("  NodeSet " + std::to_string(*n.node_set));
    if (n.extra_code) line("  ExtraCode " + std::to_string(*n.extra_code));
    // Without `extra_x` the other three placement values are dropped, even when set.
    if (n.extra_x) {
      line("  ExtraPosX " + real(*n.extra_x));
      if (n.extra_y) line("  ExtraPosY " + real(*n.extra_y));
      if (n.extra_z) line("  ExtraPosZ " + real(*n.extra_z));
      if (n.extra_heading) line("  ExtraHdir " + real(*n.extra_heading));
    }
    line("}");
  }
  for (const PathTextLink& l : text.links) {
    std::string s = "CreatePathLink { From " + std::to_string(l.a) + " To " + std::to_string(l.b) + " Length " +
                    real(l.length) + " Width " + real(l.width);
    if (l.extra_para) s += " ExtraPara " + std::to_string(*l.extra_para);
    line(s + " }");
  }
  return out;
}

}  // namespace kvtools
