#pragma once
// The lists of the graph searches, threaded through the nodes' search
// records: the open list kept in search order, the closed list, and the
// walks over a search subtree and a route's ancestors.
#include "path/node_stack.h"
#include "path/open_list.h"
#include "path/path_nodes.h"
#include "path/path_memory.h"
#include "path/route_measures.h"

// Search records: inline, as every node a search meets passes through them.
inline void PathNode::begin_search(u32 stamp, PathNode* new_parent) {
  // Most nodes a search meets are expanded later: the entries it reads
  // then (neighbours, widths and flags, two or three lines for the usual
  // eight) are asked for now, while the search has other work to do.
  if (link_count > 0) {
    __builtin_prefetch(neighbour_list);
    __builtin_prefetch(width_list());
    __builtin_prefetch(outgoing_list());
  }
  search.stamp = stamp;
  search.parent = nullptr;
  search.next = nullptr;
  search.ground_pos = pos;
  if (link_count > search.child_capacity) {
    path_free(search.child_list);
    search.child_list = static_cast<PathNode**>(path_resize(nullptr, size_t(link_count) * sizeof(PathNode*)));
    search.child_capacity = link_count;
  }
  search.child_count = 0;
  search.closed = 0;
  search.slot = -1;
  set_parent(new_parent);
}

inline void PathNode::set_parent(PathNode* new_parent) {
  PathNode* old = search.parent;
  if (new_parent == old) return;
  if (old) {
    // The old parent's last child takes this one's place.
    SearchRecord& s = old->search;
    PathNode* last = s.child_list[--s.child_count];
    s.child_list[search.child_slot] = last;
    last->search.child_slot = search.child_slot;
  }
  search.parent = new_parent;
  if (!new_parent) return;
  SearchRecord& s = new_parent->search;
  // A node's children are distinct neighbours, so its link count bounds
  // them; the list grows only if links were added after it was sized.
  if (s.child_count >= s.child_capacity) {
    i32 capacity = s.child_capacity + 8;
    s.child_list = static_cast<PathNode**>(path_resize(s.child_list, size_t(capacity) * sizeof(PathNode*)));
    s.child_capacity = i16(capacity > 0x7FFF ? 0x7FFF : capacity);
  }
  search.child_slot = s.child_count;
  s.child_list[s.child_count++] = this;
}

// The open list's view of a node: key (heaviest node weight, then total),
// and a cost drop goes first when its total does not exceed the first's.
struct PathOpenTraits {
  static int compare(const PathNode* a, const PathNode* b) {
    return route_compare(a->search.total, a->search.max_weight, b->search.total, b->search.max_weight);
  }
  static bool head_first(const PathNode* node, const PathNode* head) {
    return node->search.total <= head->search.total;
  }
  static PathNode*& next(PathNode* n) { return n->search.next; }
  static u32 order(const PathNode* n) { return n->search.order; }
  static u32& order(PathNode* n) { return n->search.order; }
  static i32& slot(PathNode* n) { return n->search.slot; }
};

using PathOpenList = OpenList<PathNode, PathOpenTraits>;

namespace search_list {

// Walks the subtree below `root` depth first without a stack of its own: a
// finished node hands over to its next sibling through its parent's list.
template <typename Update>
void walk_subtree(PathNode* root, Update update) {
  PathNode* node = root;
  i32 next_child = 0;
  for (;;) {
    if (next_child < node->search.child_count) {
      PathNode* child = node->search.child_list[next_child];
      update(node, child);
      node = child;
      next_child = 0;
      continue;
    }
    if (node == root) return;
    next_child = node->search.child_slot + 1;
    node = node->search.parent;
  }
}

// New costs below `root` (the estimate counts against the total in the
// escape search). An open node changes where it stands.
inline void propagate(PathOpenList& open, PathNode* root, bool escape) {
  walk_subtree(root, [&open, escape](PathNode* parent, PathNode* child) {
    SearchRecord& k = child->search;
    const SearchRecord& p = parent->search;
    i32 cost = route_add(p.cost, route_step_cost(p.ground_pos, k.ground_pos));
    i32 total = route_add(cost, escape ? -k.estimate : k.estimate);
    i16 heaviest = p.max_weight > k.weight ? p.max_weight : k.weight;
    if (!k.closed && (total != k.total || heaviest != k.max_weight)) open.keep_in_place();
    k.cost = cost;
    k.total = total;
    k.max_weight = heaviest;
  });
}

// Offers x's neighbour n to the search. A node of this search reached more
// cheaply takes x as parent (moving forward while open; a closed one stays
// closed and passes the saving on below it); a new node joins the open
// list. The escape search counts its estimate against the total.
template <typename Estimate>
void relax(PathOpenList& open, PathNode* x, PathNode* n, u32 stamp, bool escape, Estimate estimate) {
  SearchRecord& xs = x->search;
  SearchRecord& ns = n->search;
  const bool known = n->is_stamped(stamp);
  i32 cost = route_add(xs.cost, route_step_cost(xs.ground_pos, known ? ns.ground_pos : n->pos));
  i16 heaviest = xs.max_weight > ns.weight ? xs.max_weight : ns.weight;
  if (known) {
    i32 total = route_add(cost, escape ? -ns.estimate : ns.estimate);
    if (route_compare(total, heaviest, ns.total, ns.max_weight) >= 0) return;
    n->set_parent(x);
    ns.cost = cost;
    ns.total = total;
    ns.max_weight = heaviest;
    if (!ns.closed) open.lower(n);
    if (ns.child_count > 0) propagate(open, n, escape);
  } else {
    n->begin_search(stamp, x);
    ns.cost = cost;
    ns.estimate = estimate(n);
    ns.total = route_add(cost, escape ? -ns.estimate : ns.estimate);
    ns.max_weight = heaviest;
    open.add(n);
  }
}

// An expanded node goes to the head of the closed list.
inline void close(PathNode*& closed, PathNode* x) {
  x->search.next = closed;
  closed = x;
  x->search.closed = 1;
}

// Pushes the ancestors of `node` up to, not including, the start.
inline void push_ancestors(NodeStack& stack, const PathNode* node) {
  for (PathNode* at = node->search.parent; at && at->search.parent; at = at->search.parent) stack.push(at);
}

// When a search ends without its goal: the first node, most recently closed
// first and then in open-list order, with the smallest key.
template <typename Key>
PathNode* pick_best(PathNode* closed, const PathOpenList& open, Key key) {
  PathNode* best = nullptr;
  i64 best_key = 0;
  for (PathNode* at = closed; at; at = at->search.next) {
    i64 k = key(at);
    if (!best || k < best_key) {
      best = at;
      best_key = k;
    }
  }
  i64 open_key = 0;
  PathNode* first = open.first_smallest(key, open_key);
  return first && (!best || open_key < best_key) ? first : best;
}

}  // namespace search_list
