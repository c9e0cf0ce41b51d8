/*
 * Keeps a route as an array of node pointers from bottom to top, with the start held apart. peek
 * and remove turn a depth counted from the top into an array position, while write and read follow
 * the array's own order, so pushing the numbers as they are read rebuilds the same stack.
 */
#include "path/node_stack.h"

#include "path/path_nodes.h"
#include "platform/bytes.h"

namespace {
constexpr i32 kStep = 16;
}

NodeStack::NodeStack() : entries_(i32(sizeof(PathNode*)), kStep, 0) {}

void NodeStack::reset(PathNode* start, PathNode* goal) {
  // Shrinks to one step; a stack already that small keeps its body.
  entries_.clear(entries_.capacity() > entries_.growth_step() ? 1 : 0);
  start_ = start;
  push(goal);
}

void NodeStack::push(PathNode* node) { entries_.add(&node); }

PathNode* NodeStack::peek(i32 i) const {
  if (i == 0) return start_;
  i32 count = get_count();
  if (i < 1 || i > count) return nullptr;
  // With three entries, depth 1 is array position 3 and depth 3 is position 1.
  return entry(count - i + 1);
}

void NodeStack::remove(i32 i) {
  i32 count = get_count();
  if (i >= 1 && i <= count) entries_.remove(count - i + 1);
}

void NodeStack::set_first(PathNode* node) {
  if (get_count() > 0) entries_.update(&node, 1);
}

void NodeStack::write(ByteWriter& w) const {
  i32 count = get_count();
  w.put_i32(count);
  for (i32 i = 1; i <= count; ++i) w.put_u32(entry(i)->number);
  w.put_u32(start_ ? start_->number : 0);
}

int NodeStack::read(ByteReader& r, const PathNodes& graph) {
  entries_.clear(1);
  start_ = nullptr;
  i32 count = r.take_i32();
  // Each entry and the start take four bytes.
  if (count < 0 || !r.check_count(i64(count) + 1, 4, i64(0x7FFFFFFF))) return 0;
  for (i32 i = 0; i < count; ++i) {
    PathNode* node = graph.get_node(r.take_i32());
    if (!node) {
      entries_.clear(1);
      return 0;
    }
    push(node);
  }
  i32 start = r.take_i32();
  // Zero is what write stores for no start, so it is not looked up.
  if (start != 0) {
    start_ = graph.get_node(start);
    if (!start_) {
      entries_.clear(1);
      return 0;
    }
  }
  return r.ok() ? 1 : 0;
}
