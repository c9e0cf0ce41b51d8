// The waypoint graph stream (road network cache without field prefixes,
// saved games with them), then the graph used as the city uses it.
#include "core/file.h"
#include "fuzz_target.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "platform/bytes.h"

namespace {

void path_graph_stream_use(PathNodes& g) {
  for (i32 n = 1; n <= g.get_node_count() && n <= 64; ++n) {
    const PathNode* node = g.get_node(n);
    float distance = 300, clearance = 1e9f;
    PathNode* best = nullptr;
    g.find_nearest_spawn_node(2, node->pos, distance, clearance, best);
    NodeStack stack;
    PathNode* last = nullptr;
    g.find_route(node->pos, g.get_node(g.get_node_count() - n + 1)->pos, stack, 0, 50, last);
    for (i32 i = 0; i <= stack.get_count(); ++i) stack.peek(i);
  }
  for (i32 l = 1; l <= g.get_link_count(); ++l) g.get_link(l)->common_owner();
  ByteWriter w;
  g.write(w, true);
}

void path_graph_stream_run(const u8* data, size_t size) {
  for (u8 prefixed : {0, 1}) {
    FileMem file;
    file.open_mem(data, u32(size), 0, prefixed);
    PathNodes g;
    g.init();
    // A graph that holds nodes already must come out of a refused read unchanged.
    g.get_node(i32(g.add_node()))->radius = 5;
    if (g.read(file)) {
      path_graph_stream_use(g);
      kvfuzz::reached();
    }
  }
}

void path_graph_stream_seeds(kvfuzz::Seeds& out) {
  PathNodes g;
  g.init();
  for (int i = 0; i < 6; ++i) {
    PathNode* n = g.get_node(i32(g.add_node()));
    n->pos = D3DVECTOR{float(i % 3) * 40, float(i / 3) * 40, 0};
    n->box.min = n->box.max = n->pos;
    n->spawn_type = u32(i % 3);
    n->owner[0] = i16(i + 1);
  }
  for (int i = 1; i < 6; ++i) {
    g.add_link(g.get_node(i), g.get_node(i + 1));
    g.add_link(g.get_node(i + 1), g.get_node(i));
  }
  g.get_link(3)->signal_id = 7;
  for (bool prefixed : {false, true}) {
    ByteWriter w;
    g.write(w, prefixed);
    out.push_back({prefixed ? "six_prefixed.bin" : "six.bin", w.take()});
  }
}

const int path_graph_stream_registered =
    kvfuzz::add_target({"path_graph_stream", path_graph_stream_run, path_graph_stream_seeds, nullptr});

}  // namespace
