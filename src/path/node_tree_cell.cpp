/*
 * Finds the node or link nearest to a point by walking a binary tree of boxes around the graph's
 * nodes. Lookups build the tree when it is absent, and a NearestQuery carries the best result so
 * far down the walk, so that its bounds rule out farther subtrees. Spawn lookups from the graph
 * use a reduced copy of the tree for one spawn type, which has to visit the offering nodes in the
 * same order as the full tree. Discarding the tree therefore drops these copies too.
 */
#include "path/node_tree_cell.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/dyn_array.h"
#include "path/path_nodes.h"

namespace {

float coord(const D3DVECTOR& v, u32 axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

float& coord(D3DVECTOR& v, u32 axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

float node_tree_cell_distance_sq(const D3DVECTOR& a, const D3DVECTOR& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// best_distance is squared. best_clearance is negative when a disc holds the point, zero when a
// corridor does, and otherwise the gap to the disc or corridor. The link is cleared because a node
// win replaces an earlier link.
void accept(NearestQuery& q, PathNode* node, float distance, float clearance) {
  q.best_node = node;
  q.best_distance = distance;
  q.best_clearance = clearance;
  q.best_link = nullptr;
}

// A disc that does not hold p, ranked by clearance, then distance.
void consider_outside(NearestQuery& q, PathNode* node, float d) {
  // The gap to the rim: a squared distance of 25 and a radius of 3 give 5 - 3 = 2.
  float k = std::sqrt(d) - node->radius;
  if (!q.best_node || k < q.best_clearance || (k == q.best_clearance && d < q.best_distance)) accept(q, node, d, k);
}

// A disc that holds p: the nearest centre among such discs.
void consider_inside(NearestQuery& q, PathNode* node, float d) {
  // The clearance of -1 is a mark, not a measurement. It ranks the first disc holding the point
  // above outside discs and corridors, even those with a nearer centre, and from then on only the
  // distance counts.
  if (q.best_node && q.best_clearance < 0 && d >= q.best_distance) return;
  accept(q, node, d, -1);
}

// A link as a node's entry gives it: the link's ends in order (the entry's
// direction flag tells which one the node is) and its width, so a lookup
// need not read the link itself.
struct EntryLink {
  PathLink* link;
  PathNode* a;
  PathNode* b;
  float width;
};

EntryLink entry_link(PathNode* node, i32 i) {
  PathNode* neighbour = node->neighbour_list[i];
  const bool outgoing = node->outgoing_list()[i] != 0;
  return EntryLink{node->link_list[i], outgoing ? node : neighbour, outgoing ? neighbour : node, node->width_list()[i]};
}

// A corridor; on acceptance the caller picks the end node.
bool consider_link(NearestQuery& q, const EntryLink& link, const D3DVECTOR& p) {
  float s = segment_distance_sq_2d(link.a->pos.x, link.a->pos.y, link.b->pos.x, link.b->pos.y, p.x, p.y);
  float clearance;
  // width reaches to either side of the centre line. With a width of 3, a squared distance of 4 is
  // inside and gets clearance 0, while 25 is outside with clearance 5 - 3 = 2. Links that hold the
  // point compete by distance alone.
  if (link.width * link.width > s) {
    if (q.best_node && q.best_clearance <= 0 && s >= q.best_distance) return false;
    clearance = 0;
  } else {
    clearance = std::sqrt(s) - link.width;
    if (q.best_node && !(clearance < q.best_clearance || (clearance == q.best_clearance && s < q.best_distance)))
      return false;
  }
  q.best_link = link.link;
  q.best_distance = s;
  q.best_clearance = clearance;
  return true;
}

PathNode* nearer_end(const EntryLink& link, const D3DVECTOR& p) {
  return node_tree_cell_distance_sq(p, link.a->pos) < node_tree_cell_distance_sq(p, link.b->pos) ? link.a : link.b;
}

// `e`: the squared distance from the query point to the cell's box.
bool pruned(float e, const NearestQuery& q) {
  // A subtree is skipped only when its box is beyond both bounds, as a wide disc can win on
  // clearance with a distant centre. With best distance 100 and clearance 5, a box at 121 is
  // skipped; with clearance 12 it is visited, because 144 is not below 121.
  return e > q.best_distance && (q.best_clearance < 0 || q.best_clearance * q.best_clearance < e);
}

// A cell's box distance. The walk goes on to the cell's children or its
// node: ask for them now, so their loads overlap with the work on this
// level.
float cell_distance_sq(const D3DVECTOR& p, const NodeTreeCell* cell) {
  // A prefetch is a hint that does not fault on a null address, so empty slots need no test.
  __builtin_prefetch(cell->left);
  __builtin_prefetch(cell->right);
  __builtin_prefetch(cell->node);
  return box_distance_sq(p, cell->box);
}

// Nearer child first (the left one on a tie), so the bounds shrink early;
// each is visited with its box distance.
template <typename Visit>
void visit_children(const NodeTreeCell& cell, const D3DVECTOR& p, Visit visit) {
  if (cell.left && cell.right) {
    float left = cell_distance_sq(p, cell.left), right = cell_distance_sq(p, cell.right);
    if (left <= right) {
      visit(cell.left, left);
      visit(cell.right, right);
    } else {
      visit(cell.right, right);
      visit(cell.left, left);
    }
  } else if (cell.left) {
    visit(cell.left, cell_distance_sq(p, cell.left));
  } else if (cell.right) {
    visit(cell.right, cell_distance_sq(p, cell.right));
  }
}

void nearest_below(const NodeTreeCell& cell, const PathNodes& graph, const D3DVECTOR& p, float r, NearestQuery& q,
                   float e);
void nearest_spawn_below(const NodeTreeCell& cell, const PathNodes& graph, u32 spawn_type, const D3DVECTOR& p,
                         NearestQuery& q, float e);

}  // namespace

float box_distance_sq(const D3DVECTOR& p, const BoundBox& box) {
  // How far the value lies outside the range, zero within it. A point 2 past the box in x and 3
  // past it in y is at 4 + 9 = 13.
  auto excess = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
  float x = excess(p.x, box.min.x, box.max.x), y = excess(p.y, box.min.y, box.max.y);
  float z = excess(p.z, box.min.z, box.max.z);
  return x * x + y * y + z * z;
}

float segment_distance_sq_2d(float ax, float ay, float bx, float by, float px, float py) {
  float dx = bx - ax, dy = by - ay, vx = px - ax, vy = py - ay;
  float dd = dx * dx + dy * dy;
  if (dd == 0) return vx * vx + vy * vy;
  // t is the projection scaled by dd, so the foot is on the segment when t is within 0..dd. For
  // (0,0)-(10,0) and the point (3,4), t is 30 of 100 and the result is 40 * 40 / 100 = 16. Outside
  // that range the nearer end decides.
  float t = vx * dx + vy * dy;
  if (t >= 0 && t <= dd) {
    float cross = vx * dy - vy * dx;
    return cross * cross / dd;
  }
  float wx = px - bx, wy = py - by;
  float to_a = vx * vx + vy * vy, to_b = wx * wx + wy * wy;
  return to_a < to_b ? to_a : to_b;
}

namespace {

void nearest_below(const NodeTreeCell& cell, const PathNodes& graph, const D3DVECTOR& p, float r, NearestQuery& q,
                   float e) {
  if (pruned(e, q)) return;
  PathNode* node = cell.node;
  if (node && graph.node_set_enabled(node->set) && std::fabs(p.z - node->pos.z) < NodeTreeCell::kHeightReach) {
    float d = node_tree_cell_distance_sq(p, node->pos);
    if (node->radius * node->radius > d) {
      // A radius of 10 with the centre 5 away holds a mover of radius 4, as 9 < 10, but not one of
      // 6. Such a win is stored with distance 0, which discs that merely hold the point cannot
      // beat and which leaves only boxes containing the point to visit.
      if (r != 0 && std::sqrt(d) + r < node->radius) {
        // The mover fits inside: the nearest such centre wins outright.
        if (!(q.best_node && q.best_distance <= 0 && node_tree_cell_distance_sq(p, q.best_node->pos) <= d))
          accept(q, node, 0, -1);
      } else {
        consider_inside(q, node, d);
      }
    } else {
      consider_outside(q, node, d);
    }
  }
  // Once a disc holds the point no corridor can win, so the links are skipped.
  if (node && q.best_clearance >= 0) {
    for (i32 i = 0; i < node->link_count; ++i) __builtin_prefetch(node->neighbour_list[i]);
    for (i32 i = 0; i < node->link_count; ++i) {
      if (!graph.node_set_enabled(node->neighbour_list[i]->set)) continue;
      const EntryLink link = entry_link(node, i);
      // The height test covers the span between the two ends, widened by the reach above and
      // below, so a sloping link is tested over its full range of heights.
      float lo = link.a->pos.z, hi = link.b->pos.z;
      if (lo > hi) std::swap(lo, hi);
      if (p.z < lo - NodeTreeCell::kHeightReach || p.z > hi + NodeTreeCell::kHeightReach) continue;
      if (consider_link(q, link, p)) q.best_node = nearer_end(link, p);
    }
  }
  visit_children(cell, p, [&](const NodeTreeCell* child, float d) { nearest_below(*child, graph, p, r, q, d); });
}

// A leaf's offers to a spawn lookup: its node, then its links in entry order.
void spawn_leaf(PathNode* node, const PathNodes& graph, u32 spawn_type, const D3DVECTOR& p, NearestQuery& q) {
  // Unlike nearest_below, this has no height limit and takes no account of the mover's radius.
  if (node->spawn_type == spawn_type && graph.node_set_enabled(node->set)) {
    float d = node_tree_cell_distance_sq(p, node->pos);
    if (node->radius * node->radius > d)
      consider_inside(q, node, d);
    else
      consider_outside(q, node, d);
  }
  if (q.best_clearance >= 0) {
    for (i32 i = 0; i < node->link_count; ++i) __builtin_prefetch(node->neighbour_list[i]);
    for (i32 i = 0; i < node->link_count; ++i) {
      const PathNode* neighbour = node->neighbour_list[i];
      if (!graph.node_set_enabled(neighbour->set)) continue;
      if (node->spawn_type != spawn_type && neighbour->spawn_type != spawn_type) continue;
      const EntryLink link = entry_link(node, i);
      bool a_spawns = link.a->spawn_type == spawn_type, b_spawns = link.b->spawn_type == spawn_type;
      if (!consider_link(q, link, p)) continue;
      // The node returned must be of the wanted type: the nearer end when both are, otherwise the
      // one that is. The filter above has made sure that at least one end qualifies.
      q.best_node = a_spawns && b_spawns ? nearer_end(link, p) : a_spawns ? link.a : link.b;
    }
  }
}

void nearest_spawn_below(const NodeTreeCell& cell, const PathNodes& graph, u32 spawn_type, const D3DVECTOR& p,
                         NearestQuery& q, float e) {
  // Follows the same steps as SpawnTree::visit, on the full tree; a change to one has to be made
  // in the other to keep their results equal.
  if (pruned(e, q)) return;
  if (cell.node) spawn_leaf(cell.node, graph, spawn_type, p, q);
  visit_children(cell, p,
                 [&](const NodeTreeCell* child, float d) { nearest_spawn_below(*child, graph, spawn_type, p, q, d); });
}

}  // namespace

void NodeTreeCell::find_nearest(const PathNodes& graph, const D3DVECTOR& p, float r, NearestQuery& q) const {
  nearest_below(*this, graph, p, r, q, box_distance_sq(p, box));
}

void NodeTreeCell::find_nearest_spawn(const PathNodes& graph, u32 spawn_type, const D3DVECTOR& p,
                                      NearestQuery& q) const {
  nearest_spawn_below(*this, graph, spawn_type, p, q, box_distance_sq(p, box));
}

void NodeTreeCell::collect_in_box(const PathNodes& graph, const BoundBox& query, DynArray& out) const {
  if (node && box.intersects(query) && graph.node_set_enabled(node->set)) {
    PathNode* found = node;
    out.add(&found);
  }
  if (left) left->collect_in_box(graph, query, out);
  if (right) right->collect_in_box(graph, query, out);
}

// ---------------------------------------------------------------- spawn trees

namespace {

bool box_inside(const BoundBox& inner, const BoundBox& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.min.z >= outer.min.z &&
         inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

}  // namespace

SpawnTree::SpawnTree(const NodeTreeCell* root, u32 spawn_type) : spawn_type_(spawn_type) { root_ = gather(root); }

bool SpawnTree::offers(const PathNode* node) const {
  // Enabled sets are left out here and tested at lookup by spawn_leaf, so switching a set on or
  // off does not make the reduced tree stale.
  if (node->spawn_type == spawn_type_) return true;
  for (i32 i = 0; i < node->link_count; ++i)
    if (node->neighbour_list[i]->spawn_type == spawn_type_) return true;
  return false;
}

// The cell standing for the tree cell: visited with its own box distance it
// does what the walk does at the tree cell. -1 when nothing below offers.
i32 SpawnTree::gather(const NodeTreeCell* cell) {
  if (!cell) return -1;
  PathNode* node = cell->node && offers(cell->node) ? cell->node : nullptr;
  // Children are stored before their parent, so the root ends up last in cells_. They are held as
  // indices, since adding to cells_ may move its elements.
  i32 left = gather(cell->left), right = gather(cell->right);
  if (!node && left < 0 && right < 0) return -1;
  // Every box down to the child lies inside the one above it, so its box
  // distance is the largest: the walk passes the cells between whenever it
  // reaches the child.
  if (!node && (left < 0) != (right < 0)) {
    i32 only = left < 0 ? right : left;
    if (box_inside(cells_[size_t(only)].box, cell->box)) return only;
  }
  Cell c{};
  c.box = cell->box;
  c.node = node;
  // Slots fill from 0, so a valid child[1] means there are two children and a negative child[0]
  // means there are none.
  c.child[0] = c.child[1] = -1;
  int n = 0;
  auto take = [&](i32 child, const NodeTreeCell* from) {
    if (child < 0) return;
    c.child[n] = child;
    // When cells in between were dropped, the stored child can have a smaller box than the tree
    // child it came from. The visiting order must still follow the tree child's box; own_box tells
    // that the two boxes are equal, so that one distance serves for both.
    c.order_box[n] = from->box;
    const BoundBox& own = cells_[size_t(child)].box;
    c.own_box[n] = box_inside(own, from->box) && box_inside(from->box, own);
    ++n;
  };
  take(left, cell->left);
  take(right, cell->right);
  cells_.push_back(c);
  return i32(cells_.size()) - 1;
}

void SpawnTree::visit(i32 at, const PathNodes& graph, const D3DVECTOR& p, NearestQuery& q, float e) const {
  if (pruned(e, q)) return;
  const Cell& c = cells_[size_t(at)];
  for (i32 child : c.child)
    if (child >= 0) __builtin_prefetch(&cells_[size_t(child)]);
  if (c.node) spawn_leaf(c.node, graph, spawn_type_, p, q);
  auto go = [&](int i, float order_e) {
    const i32 child = c.child[i];
    visit(child, graph, p, q, c.own_box[i] ? order_e : box_distance_sq(p, cells_[size_t(child)].box));
  };
  if (c.child[1] >= 0) {
    float left = box_distance_sq(p, c.order_box[0]), right = box_distance_sq(p, c.order_box[1]);
    // The left child goes first on a tie, as in visit_children; otherwise equally good results
    // could come out differently from the full tree.
    if (left <= right) {
      go(0, left);
      go(1, right);
    } else {
      go(1, right);
      go(0, left);
    }
  } else if (c.child[0] >= 0) {
    // An only child needs no ordering, so just its own box distance is computed.
    visit(c.child[0], graph, p, q, box_distance_sq(p, cells_[size_t(c.child[0])].box));
  }
}

void SpawnTree::find_nearest(const PathNodes& graph, const D3DVECTOR& p, NearestQuery& q) const {
  if (root_ >= 0) visit(root_, graph, p, q, box_distance_sq(p, cells_[size_t(root_)].box));
}

// ---------------------------------------------------------------- the graph's side

NodeTreeCell* PathNodes::tree_root() const {
  // build_tree_cell allocates a cell before its children, so the root is number 1.
  return tree_ && tree_->get_count() > 0 ? tree_->get_as<NodeTreeCell>(1) : nullptr;
}

void PathNodes::discard_tree() {
  // An empty tree makes build_tree start over at the next lookup. The spawn trees hold node
  // pointers and copied boxes from the old tree, so they must go with it.
  if (tree_ && tree_->get_count() > 0) tree_->clear();
  spawn_trees_.clear();
}

const SpawnTree& PathNodes::spawn_tree(u32 spawn_type) {
  for (const SpawnTree& t : spawn_trees_)
    if (t.spawn_type() == spawn_type) return t;
  // Lookups ask for a few types; a caller naming many cannot grow the list.
  if (spawn_trees_.size() >= kSpawnTreeLimit) spawn_trees_.clear();
  // The reference is good until the list is next changed, by another call here or by discard_tree.
  return spawn_trees_.emplace_back(tree_root(), spawn_type);
}

void PathNodes::prepare_spawn_lookup(u32 spawn_type) {
  // Does the building ahead of time, so that a later spawn lookup for this type finds both trees
  // ready.
  build_tree();
  if (tree_root()) spawn_tree(spawn_type);
}

void PathNodes::build_tree() {
  if (tree_ && tree_->get_count() > 0) return;
  i32 count = get_node_count();
  if (count == 0) return;
  if (!tree_) tree_ = std::make_unique<BlockArrayB>(u32(sizeof(NodeTreeCell)), NodeTreeCell::kCellsPerBlock);
  tree_->clear();
  // The recursion reorders this list of pointers in place; the nodes themselves and their numbers
  // do not change.
  std::vector<PathNode*> order(static_cast<size_t>(count));
  for (i32 i = 0; i < count; ++i) order[size_t(i)] = get_node(i + 1);
  build_tree_cell(order.data(), 0, count);
}

NodeTreeCell* PathNodes::build_tree_cell(PathNode** nodes, i32 lo, i32 hi) {
  if (lo >= hi) return nullptr;
  // The split uses the spread of node positions, while the cell's box is merged from the nodes'
  // own boxes.
  D3DVECTOR low = nodes[lo]->pos, high = nodes[lo]->pos;
  BoundBox boxes;
  for (i32 i = lo; i < hi; ++i) {
    const PathNode* n = nodes[i];
    for (u32 axis = 0; axis < 3; ++axis) {
      float v = coord(n->pos, axis);
      if (v < coord(low, axis)) coord(low, axis) = v;
      if (v > coord(high, axis)) coord(high, axis) = v;
    }
    boxes.merge(n->box);
  }
  D3DVECTOR extent{high.x - low.x, high.y - low.y, high.z - low.z};
  D3DVECTOR centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  // The longest axis is split; a tie goes to x, then to y.
  u32 axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;

  // The pointer is used again after the recursive calls have allocated more cells, so cells must
  // keep their address as the array grows.
  NodeTreeCell* cell = tree_->get_as<NodeTreeCell>(tree_->alloc());
  cell->axis = axis;
  cell->box = boxes;
  cell->centre = centre;
  if (hi - lo == 1) {
    cell->node = nodes[lo];
    return cell;
  }

  i32 split;
  // Nodes all at one position cannot be separated by coordinate, so the range is halved by index.
  if (extent.x == 0 && extent.y == 0 && extent.z == 0) {
    split = (lo + hi) / 2;
  } else {
    float c = coord(centre, axis);
    i32 i = lo, end = hi;
    // Partitions around the centre: values 1, 9, 2 with c = 5 become 1, 2, 9 and split is 2. The
    // order within a side is not kept.
    while (i < end) {
      if (coord(nodes[i]->pos, axis) < c)
        ++i;
      else
        std::swap(nodes[i], nodes[--end]);
    }
    split = i;
    // Neighbouring floats (whose mean rounds onto one of them) or positions
    // that are not numbers leave one side empty: split by index instead, so
    // the build always ends.
    if (split == lo || split == hi) split = (lo + hi) / 2;
  }
  // Both neighbours exist, since split lies strictly between lo and hi here. In the example above
  // this gives (2 + 9) / 2 = 5.5. It has to be read before the recursion, which reorders both
  // sides.
  float m = (coord(nodes[split - 1]->pos, axis) + coord(nodes[split]->pos, axis)) / 2;

  // Each child's box reaches across its half of this cell up to the split.
  auto attach = [&](NodeTreeCell* child, bool below) {
    if (!child) return child;
    child->parent = cell;
    // Runs once the child's subtree is finished, so the widening applies to the child's box and
    // does not reach the cells below it.
    BoundBox half = cell->box;
    coord(below ? half.max : half.min, axis) = m;
    child->box.merge(half);
    return child;
  };
  cell->left = attach(build_tree_cell(nodes, lo, split), true);
  cell->right = attach(build_tree_cell(nodes, split, hi), false);
  return cell;
}

PathNode* PathNodes::nearest_node(const D3DVECTOR& p, float radius, PathLink** best_link) {
  if (!nodes_) return nullptr;
  build_tree();
  const NodeTreeCell* root = tree_root();
  if (!root) return nullptr;
  // The starting bounds agree, as 1000 squared is 1000000: subtrees whose boxes are more than 1000
  // away are skipped, and the result is null when nothing nearer is found.
  NearestQuery q{1000000.0f, 1000.0f, nullptr, nullptr};
  root->find_nearest(*this, p, radius, q);
  // Receives null when a disc won rather than a link, and is left untouched when no node was
  // found.
  if (q.best_node && best_link) *best_link = q.best_link;
  return q.best_node;
}

u32 PathNodes::find_nearest_node(const D3DVECTOR& p, float radius, PathLink** best_link) {
  const PathNode* node = nearest_node(p, radius, best_link);
  return node ? node->number : 0;
}

u32 PathNodes::find_nearest_node_within(const D3DVECTOR& p, float best_distance, float radius) {
  if (!nodes_) return 0;
  build_tree();
  const NodeTreeCell* root = tree_root();
  if (!root) return 0;
  NearestQuery q{best_distance, 1e9f, nullptr, nullptr};
  root->find_nearest(*this, p, radius, q);
  return q.best_node ? q.best_node->number : 0;
}

void PathNodes::find_nearest_spawn_node(u32 spawn_type, const D3DVECTOR& p, float& best_distance, float& best_clearance,
                                        PathNode*& best_node, PathLink** best_link) {
  build_tree();
  const NodeTreeCell* root = tree_root();
  if (!root) return;
  // The caller's best values are the starting bounds, so a result from an earlier lookup is
  // replaced only by a better one. Without a tree the arguments stay as they were.
  NearestQuery q{best_distance, best_clearance, best_node, best_link ? *best_link : nullptr};
  spawn_tree(spawn_type).find_nearest(*this, p, q);
  best_distance = q.best_distance;
  best_clearance = q.best_clearance;
  best_node = q.best_node;
  if (best_link) *best_link = q.best_link;
}
