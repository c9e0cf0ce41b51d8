/*
 * Appends the nodes and links of a byte stream to a graph and returns 1, or returns 0 with the
 * graph cut back to its former size. Nodes come before links because each link looks up its two
 * ends by number. The prefixed switch changes how most fields are read, not their order.
 */
#pragma once
// The graph stream's reader as it was before it sized the lists up front,
// kept to compare the reader against (tests and the road benchmark).
#include "core/prefixed_field.h"
#include "path/path_nodes.h"
#include "platform/bytes.h"

namespace pathtest {

// Node by node, then link by link, each list growing as entries arrive.
inline int read_entry_by_entry(PathNodes& g, ByteReader& r, bool prefixed) {
  if (!g.nodes() || !g.links()) return 0;
  // These counts are the mark to return to: a failure anywhere below, even in the last link, drops
  // all that was added since.
  i32 old_nodes = g.get_node_count(), old_links = g.get_link_count();
  auto refuse = [&] {
    g.truncate(old_nodes, old_links);
    return 0;
  };
  // The plain size is 4 + 1 + 12 + 4 + 1 + 4 + 4 = 30 bytes a node. With prefixes, spawn_type
  // keeps its bare 4 bytes and the six other fields count 3 each.
  i32 nodes = r.take_count(prefixed ? 4 + 6 * 3 : 30, 0x7FFFFFFF);
  if (!r.ok()) return refuse();
  for (i32 i = 0; i < nodes; ++i) {
    u32 number = 0;
    i8 type = 0;
    float pos[3] = {};
    float radius = 0;
    u8 set = 0;
    i32 spawn_type = 0;
    i16 owner[2] = {};
    take_prefixed_field(r, number, prefixed);
    take_prefixed_field(r, type, prefixed);
    take_prefixed_field(r, pos, prefixed);
    take_prefixed_field(r, radius, prefixed);
    take_prefixed_field(r, set, prefixed);
    r.take_into(spawn_type);
    take_prefixed_field(r, owner, prefixed);
    // One check after the last field covers the whole entry, and it comes before add_node so that
    // a half-read node is not added.
    if (!r.ok()) return refuse();
    PathNode* node = g.get_node(i32(g.add_node()));
    node->type = type;
    node->pos = D3DVECTOR{pos[0], pos[1], pos[2]};
    node->radius = radius;
    node->set = set;
    node->spawn_type = u32(spawn_type);
    node->owner[0] = owner[0];
    node->owner[1] = owner[1];
    // The box is not in the stream but follows from the radius: x 10 with radius 2 spans 8 to 12.
    node->box.min = D3DVECTOR{node->pos.x - node->radius, node->pos.y - node->radius, node->pos.z - node->radius};
    node->box.max = D3DVECTOR{node->pos.x + node->radius, node->pos.y + node->radius, node->pos.z + node->radius};
  }
  i32 links = r.take_count(prefixed ? 12 + 7 * 3 : 28, 0x7FFFFFFF);
  if (!r.ok()) return refuse();
  for (i32 i = 0; i < links; ++i) {
    i32 number = 0, a = 0, b = 0;
    float length = 0, width = 0;
    i8 pass_state = 0;
    u8 extra = 0, phases = 0, occupancy = 0;
    u32 signal_id = 0;
    r.take_into(number);
    r.take_into(a);
    r.take_into(b);
    take_prefixed_field(r, length, prefixed);
    take_prefixed_field(r, width, prefixed);
    take_prefixed_field(r, pass_state, prefixed);
    take_prefixed_field(r, extra, prefixed);
    take_prefixed_field(r, signal_id, prefixed);
    take_prefixed_field(r, phases, prefixed);
    take_prefixed_field(r, occupancy, prefixed);
    if (!r.ok()) return refuse();
    PathNode* from = g.get_node(a);
    PathNode* to = g.get_node(b);
    u32 made = from && to ? g.add_link(from, to) : 0;
    // A missing end and a refused link are treated alike, and both undo the nodes too.
    if (!made) return refuse();
    PathLink* link = g.get_link(i32(made));
    // Length and width from the stream are set after add_link, so that they replace the values the
    // link was made with.
    link->length = length;
    PathNodes::set_link_width(link, width);
    link->pass_state = pass_state;
    link->extra = extra;
    link->signal_id = signal_id;
    link->signal_phase_count = phases;
    link->occupancy = occupancy;
  }
  return 1;
}

}  // namespace pathtest
