// The "Path" text form of a waypoint graph, then lookups, a route, the
// way-point planner and the escape search over what it built.
#include "core/file_txt.h"
#include "fuzz_target.h"
#include "lib/path_text_writer.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "path/way_point_list.h"

namespace {

// Builds a graph from the text, then runs a route, a way-point plan and an escape search on it.
// The route and the plan go from the first node to the last, so a graph of one node starts and
// ends at the same place.
void path_text_run(const u8* data, size_t size) {
  FileTxt text(data, u32(size));
  PathNodes g;
  g.load_text(text);
  g.init();
  i32 count = g.get_node_count();
  // Nodes are numbered from 1, so an empty graph has no end points to take.
  if (count == 0) return;
  D3DVECTOR a = g.get_node(1)->pos, b = g.get_node(count)->pos;
  NodeStack stack;
  PathNode* last = nullptr;
  g.find_route(a, b, stack, 0, 50, last);
  WayPointList points;
  g.plan_path(a, b, points, 1, 50, last, 0);
  D3DVECTOR out;
  g.find_escape(a, b, out, 100, 0, 50);
  kvfuzz::reached();
}

void path_text_seeds(kvfuzz::Seeds& out) {
  kvtools::PathText text;
  for (int i = 0; i < 4; ++i) {
    kvtools::PathTextNode n;
    n.x = float(i) * 100;
    // Puts the nodes in a zigzag: (0, 0), (100, 50), (200, 0), (300, 50).
    n.y = float(i % 2) * 50;
    n.radius = 20;
    n.links = 2;
    text.nodes.push_back(n);
  }
  text.nodes[0].spawn_type = "WALKER";
  text.nodes[1].node_set = 3;
  text.nodes[2].node_type = "NORMAL";
  text.nodes[2].forced_radius = 30;
  text.nodes[3].extra_code = 1;
  text.nodes[3].extra_x = 1;
  text.nodes[3].extra_y = 2;
  text.nodes[3].extra_z = 3;
  text.nodes[3].extra_heading = 0.5f;
  // The links form a ring, 1 to 2 to 3 to 4 and back to 1. Two of them leave the last field empty,
  // so both forms get written.
  text.links = {{1, 2, 100, 10, 5}, {2, 3, 100, 10, {}}, {3, 4, 100, 8, 99}, {4, 1, 300, 6, {}}};
  std::string plain = kvtools::write_path_text(text);
  // Set only after the plain text is made, so the two seeds differ by the header alone.
  text.header = true;
  std::string headed = kvtools::write_path_text(text);
  out.push_back({"four.txt", kvfuzz::Bytes(plain.begin(), plain.end())});
  out.push_back({"four_header.txt", kvfuzz::Bytes(headed.begin(), headed.end())});
}

const int path_text_registered = kvfuzz::add_target({"path_text", path_text_run, path_text_seeds, nullptr});

}  // namespace
