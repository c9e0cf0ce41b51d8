#pragma once
// Small waypoint graphs built in code for the path tests.
#include <vector>

#include "path/node_stack.h"
#include "path/path_nodes.h"

namespace pathtest {

// A node at (x, y, z) with its box set from the radius, as the road network does.
inline PathNode* add_node(PathNodes& g, float x, float y, float z = 0, float radius = 0) {
  PathNode* n = g.get_node(i32(g.add_node()));
  n->pos = D3DVECTOR{x, y, z};
  n->radius = radius;
  n->box.min = D3DVECTOR{x - radius, y - radius, z - radius};
  n->box.max = D3DVECTOR{x + radius, y + radius, z + radius};
  return n;
}

// A link from a to b; a width of 0 or more replaces the derived one, as the
// road network does with lane widths.
inline PathLink* link(PathNodes& g, PathNode* a, PathNode* b, float width = -1) {
  PathLink* l = g.get_link(i32(g.add_link(a, b)));
  if (l && width >= 0) PathNodes::set_link_width(l, width);
  return l;
}

inline void link_both(PathNodes& g, PathNode* a, PathNode* b, float width = -1) {
  link(g, a, b, width);
  link(g, b, a, width);
}

// The stack's entries as node numbers from the top down.
inline std::vector<u32> route_numbers(const NodeStack& s) {
  std::vector<u32> out;
  for (i32 i = 1; i <= s.get_count(); ++i) out.push_back(s.peek(i)->number);
  return out;
}

}  // namespace pathtest
