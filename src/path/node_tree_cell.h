#pragma once
// The lookup tree of the waypoint graph: a two-way space partition over the
// nodes, built on first use, that snaps a position to the node disc or link
// corridor nearest to it. Cells live in the graph's tree store (2048 a
// block) and refer to each other by address; the root is record 1. Leaves
// hold one node each.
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
  // without the height reach or the fitting case.
  void find_nearest_spawn(const PathNodes& graph, u32 spawn_type, const D3DVECTOR& p, NearestQuery& q) const;
  // Appends (as addresses) the enabled nodes of the leaves whose box meets `box`.
  void collect_in_box(const PathNodes& graph, const BoundBox& box, DynArray& out) const;
};

// Squared distance from a point to a box (0 inside).
float box_distance_sq(const D3DVECTOR& p, const BoundBox& box);
// Squared ground distance from (px, py) to the segment a-b.
float segment_distance_sq_2d(float ax, float ay, float bx, float by, float px, float py);
