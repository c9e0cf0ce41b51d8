#pragma once
// The lookup tree of the waypoint graph: a two-way space partition over the
// nodes, built on first use, that snaps a position to the node disc or link
// corridor nearest to it. Cells live in the graph's tree store (2048 a
// block) and refer to each other by address; the root is record 1. Leaves
// hold one node each.
#include <vector>

#include "gfx/bound_box.h"

class DynArray;
class PathNodes;
struct NearestQuery;
struct PathNode;

class NodeTreeCell {
 public:
  static constexpr u32 kCellsPerBlock = 2048;
  // Nodes and links farther above or below a position than this never match.
  static constexpr float kHeightReach = 60.0f;

  // What a query reads comes first.
  BoundBox box;         // the cell's node boxes, widened by the parent's half
  NodeTreeCell* left;   // nodes below the split
  NodeTreeCell* right;  // nodes at or above the split
  PathNode* node;       // the node of a leaf
  u32 axis;             // 0 x, 1 y, 2 z
  D3DVECTOR centre;     // centre of the box spanned by the node positions
  NodeTreeCell* parent;

  // Rank by disc, then corridor, then clearance and distance; a mover of
  // radius r that fits inside a disc wins outright.
  void find_nearest(const PathNodes& graph, const D3DVECTOR& p, float r, NearestQuery& q) const;
  // The same ranking over nodes of one spawn type and links that touch one,
  // without the height reach or the fitting case. (The graph's lookup gives
  // the same answers through its spawn trees.)
  void find_nearest_spawn(const PathNodes& graph, u32 spawn_type, const D3DVECTOR& p, NearestQuery& q) const;
  // Appends (as addresses) the enabled nodes of the leaves whose box meets `box`.
  void collect_in_box(const PathNodes& graph, const BoundBox& box, DynArray& out) const;
};

// Squared distance from a point to a box (0 inside).
float box_distance_sq(const D3DVECTOR& p, const BoundBox& box);
// Squared ground distance from (px, py) to the segment a-b.
float segment_distance_sq_2d(float ax, float ay, float bx, float by, float px, float py);

// The spawn lookup of one spawn type: the lookup tree cut down to the cells
// whose leaves can offer something (a node of the type, or a link that
// touches one). A cell left with one such child gives way to it when the
// child's box lies inside its own, as the walk could not have stopped there
// without stopping at the child. The leaves come in the tree walk's order
// under the same bounds, so the answers are the walk's. It reads the spawn
// types and links as they are when it is built.
class SpawnTree {
 public:
  SpawnTree(const NodeTreeCell* root, u32 spawn_type);
  u32 spawn_type() const { return spawn_type_; }
  void find_nearest(const PathNodes& graph, const D3DVECTOR& p, NearestQuery& q) const;

 private:
  struct Cell {
    BoundBox box;
    PathNode* node;  // a node that offers something, or none
    // Children (-1 for none; a single one comes first), the boxes the tree
    // walk orders them by, and whether that is the child's own box.
    i32 child[2];
    BoundBox order_box[2];
    bool own_box[2];
  };
  i32 gather(const NodeTreeCell* cell);
  bool offers(const PathNode* node) const;
  void visit(i32 at, const PathNodes& graph, const D3DVECTOR& p, NearestQuery& q, float e) const;

  u32 spawn_type_;
  i32 root_ = -1;
  std::vector<Cell> cells_;
};
