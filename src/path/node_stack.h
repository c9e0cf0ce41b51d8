#pragma once
// A route through the waypoint graph: the start node, and a stack of nodes
// with the goal at the bottom and the first step on top (the start node is
// not an entry). Walkers pop their way through it; saved games keep it as
// node numbers.
#include "core/dyn_array.h"

class ByteReader;
class ByteWriter;
class PathNodes;
struct PathNode;

class NodeStack {
 public:
  NodeStack();

  // Empties the stack (shrinking it), sets the start and pushes the goal.
  void reset(PathNode* start, PathNode* goal);
  void push(PathNode* node);
  i32 get_count() const { return entries_.size(); }
  // 0 the start, 1 the top, get_count() the bottom; none otherwise.
  PathNode* peek(i32 i) const;
  // Removes entry i counted from the top as in peek.
  void remove(i32 i);
  // Empties the entries without shrinking; the start stays.
  void clear() { entries_.clear(0); }
  // Overwrites the bottom entry (nothing on an empty stack).
  void set_first(PathNode* node);
  PathNode* get_start() const { return start_; }
  void set_start(PathNode* node) { start_ = node; }

  // Saved form: the entry count (i32), the entries' node numbers from the
  // bottom to the top, then the start's number (0 for none).
  void write(ByteWriter& w) const;
  // Refuses (0, stack emptied, no start) a count that is negative or longer
  // than the bytes left, or a number that names no node of the graph.
  int read(ByteReader& r, const PathNodes& graph);

 private:
  PathNode* entry(i32 position) const { return static_cast<PathNode*>(entries_.get_ptr(position)); }

  DynArray entries_;
  PathNode* start_ = nullptr;
};
