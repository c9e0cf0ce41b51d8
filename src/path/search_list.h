#pragma once
// The lists of the graph searches, threaded through the nodes' search
// records: the open list kept in search order, the closed list, and the
// walks over a search subtree and a route's ancestors.
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "path/route_measures.h"

namespace search_list {

// After the first node whose successor is none or is ranked behind `node`.
inline void insert_after_walk(PathNode* head, PathNode* node) {
  PathNode* at = head;
  while (at->search.next && !node->precedes(at->search.next)) at = at->search.next;
  node->search.next = at->search.next;
  at->search.next = node;
}

inline void insert_new(PathNode*& head, PathNode* node) {
  if (!head || node->precedes(head)) {
    node->search.next = head;
    head = node;
  } else {
    insert_after_walk(head, node);
  }
}

// A node whose cost dropped while open: out of the list and in again, at
// the head when its total does not exceed the head's.
inline void reinsert(PathNode*& head, PathNode* node) {
  if (head == node) {
    head = node->search.next;
  } else {
    PathNode* at = head;
    while (at && at->search.next != node) at = at->search.next;
    if (at) at->search.next = node->search.next;
  }
  node->search.next = nullptr;
  if (!head || node->search.total <= head->search.total) {
    node->search.next = head;
    head = node;
  } else {
    insert_after_walk(head, node);
  }
}

// Offers x's neighbour n to the search. A node of this search reached more
// cheaply takes x as parent (moving forward while open; a closed one stays
// closed and passes the saving on below it); a new node joins the open
// list. The escape search counts its estimate against the total.
template <typename Estimate>
void relax(PathNode*& open, PathNode* x, PathNode* n, u32 stamp, bool escape, Estimate estimate) {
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
    if (!ns.closed) reinsert(open, n);
    if (ns.child_count > 0) escape ? n->propagate_escape_cost() : n->propagate_cost();
  } else {
    n->begin_search(stamp, x);
    ns.cost = cost;
    ns.estimate = estimate(n);
    ns.total = route_add(cost, escape ? -ns.estimate : ns.estimate);
    ns.max_weight = heaviest;
    insert_new(open, n);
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
PathNode* pick_best(PathNode* closed, PathNode* open, Key key) {
  PathNode* best = nullptr;
  i32 best_key = 0;
  for (PathNode* list : {closed, open})
    for (PathNode* at = list; at; at = at->search.next) {
      i32 k = key(at);
      if (!best || k < best_key) {
        best = at;
        best_key = k;
      }
    }
  return best;
}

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
    PathNode* parent = node->search.parent;
    i32 at = 0;
    while (at < parent->search.child_count && parent->search.child_list[at] != node) ++at;
    node = parent;
    next_child = at + 1;
  }
}

}  // namespace search_list
