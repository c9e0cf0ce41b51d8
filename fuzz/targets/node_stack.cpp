// A walker's route in a saved game: node numbers into the city's graph.
#include "fuzz_target.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "platform/bytes.h"

namespace {

PathNodes& graph() {
  static PathNodes g;
  if (!g.get_node_count()) {
    g.init();
    for (int i = 0; i < 8; ++i) g.get_node(i32(g.add_node()))->pos = D3DVECTOR{float(i), 0, 0};
  }
  return g;
}

void node_stack_run(const u8* data, size_t size) {
  ByteReader r(data, size);
  NodeStack stack;
  if (!stack.read(r, graph())) return;
  // Every entry names a node; the start may be none.
  for (i32 i = 1; i <= stack.get_count(); ++i) stack.peek(i)->get_position();
  if (PathNode* start = stack.peek(0)) start->get_position();
  kvfuzz::reached();
}

void node_stack_seeds(kvfuzz::Seeds& out) {
  NodeStack stack;
  stack.reset(graph().get_node(1), graph().get_node(8));
  for (i32 n = 7; n >= 2; --n) stack.push(graph().get_node(n));
  ByteWriter w;
  stack.write(w);
  out.push_back({"route.bin", w.take()});
  NodeStack empty;
  ByteWriter e;
  empty.write(e);
  out.push_back({"empty.bin", e.take()});
}

const int node_stack_registered = kvfuzz::add_target({"node_stack", node_stack_run, node_stack_seeds, nullptr});

}  // namespace
