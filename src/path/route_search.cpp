// The bounded best-first route search of the waypoint graph. Its bookkeeping
// lives in the nodes (told apart by the search stamp), and the open list is a
// sorted list threaded through them, so a search allocates nothing beyond a
// node's child list growing once.
#include "core/mem.h"
#include "path/node_stack.h"
#include "path/path_memory.h"
#include "path/path_nodes.h"
#include "path/route_measures.h"
#include "platform/math/mtk.h"

// ---------------------------------------------------------------- search records

void PathNode::begin_search(u32 stamp, PathNode* new_parent) {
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
  set_parent(new_parent);
}

void PathNode::set_parent(PathNode* new_parent) {
  PathNode* old = search.parent;
  if (new_parent == old) return;
  if (old) {
    SearchRecord& s = old->search;
    for (i32 i = s.child_count - 1; i >= 0; --i) {
      if (s.child_list[i] != this) continue;
      for (i32 j = i + 1; j < s.child_count; ++j) s.child_list[j - 1] = s.child_list[j];
      --s.child_count;
      break;
    }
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
  s.child_list[s.child_count++] = this;
}

bool PathNode::precedes(const PathNode* other) const {
  return route_compare(search.total, search.max_weight, other->search.total, other->search.max_weight) <= 0;
}

// Walks the subtree below `root` depth first without a stack of its own: a
// finished node hands over to its next sibling through its parent's list.
template <typename Update>
static void walk_subtree(PathNode* root, Update update) {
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

void PathNode::propagate_cost() {
  walk_subtree(this, [](PathNode* parent, PathNode* child) {
    SearchRecord& k = child->search;
    k.cost = route_add(parent->search.cost, route_step_cost(parent->search.ground_pos, k.ground_pos));
    k.total = route_add(k.cost, k.estimate);
    k.max_weight = parent->search.max_weight > k.weight ? parent->search.max_weight : k.weight;
  });
}

// ---------------------------------------------------------------- open list

namespace {

// After the first node whose successor is none or is ranked behind `node`.
void insert_after_walk(PathNode* head, PathNode* node) {
  PathNode* at = head;
  while (at->search.next && !node->precedes(at->search.next)) at = at->search.next;
  node->search.next = at->search.next;
  at->search.next = node;
}

void insert_new(PathNode*& head, PathNode* node) {
  if (!head || node->precedes(head)) {
    node->search.next = head;
    head = node;
  } else {
    insert_after_walk(head, node);
  }
}

// A node whose cost dropped while open: out of the list and in again, at
// the head when its total does not exceed the head's.
void reinsert(PathNode*& head, PathNode* node) {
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

// Pushes the ancestors of `node` up to, not including, the start.
void push_ancestors(NodeStack& stack, const PathNode* node) {
  for (PathNode* at = node->search.parent; at && at->search.parent; at = at->search.parent) stack.push(at);
}

}  // namespace

// ---------------------------------------------------------------- searches

u32 PathNodes::take_search_stamp() {
  if (search_stamp_ == 0) {
    for (i32 n = get_node_count(); n >= 1; --n) get_node(n)->search.stamp = 0;
    search_stamp_ = 1;
  }
  return search_stamp_++;
}

int PathNodes::search_route(PathNode* start, PathNode* goal, u32 stamp, NodeStack& stack, float radius, i32 budget) {
  SearchRecord& s = start->search;
  start->begin_search(stamp, nullptr);
  s.cost = 0;
  s.estimate = route_estimate(start, goal);
  s.total = s.cost + s.estimate;
  s.max_weight = s.weight > 0 ? s.weight : 0;
  PathNode* open = start;
  PathNode* closed = nullptr;

  while (open && budget > 0) {
    PathNode* x = open;
    open = x->search.next;
    x->search.next = nullptr;
    if (x == goal) {
      stack.reset(start, goal);
      push_ancestors(stack, goal);
      return 1;
    }
    SearchRecord& xs = x->search;
    for (i32 i = 0; i < x->link_count; ++i) {
      // The link first: half the entries are links into x.
      const PathLink* link = x->link_list[i];
      if (link->a != x) continue;
      PathNode* n = x->neighbour_list[i];
      if (link->b != n || link->width < radius || n == xs.parent || n->radius < radius || !node_set_enabled(n->set))
        continue;
      SearchRecord& ns = n->search;
      i32 cost = route_add(xs.cost, route_step_cost(xs.ground_pos, n->is_stamped(stamp) ? ns.ground_pos : n->pos));
      i16 heaviest = xs.max_weight > ns.weight ? xs.max_weight : ns.weight;
      if (n->is_stamped(stamp)) {
        i32 total = route_add(cost, ns.estimate);
        if (route_compare(total, heaviest, ns.total, ns.max_weight) >= 0) continue;
        n->set_parent(x);
        ns.cost = cost;
        ns.total = total;
        ns.max_weight = heaviest;
        if (!ns.closed) reinsert(open, n);
        if (ns.child_count > 0) n->propagate_cost();
      } else {
        n->begin_search(stamp, x);
        ns.cost = cost;
        ns.estimate = route_estimate(n, goal);
        ns.total = route_add(cost, ns.estimate);
        ns.max_weight = heaviest;
        insert_new(open, n);
      }
    }
    xs.next = closed;
    closed = x;
    xs.closed = 1;
    --budget;
  }

  // Out of budget or of nodes: the route toward the most promising node.
  PathNode* best = nullptr;
  i32 best_key = 0;
  auto consider = [&](PathNode* list) {
    for (PathNode* at = list; at; at = at->search.next) {
      i32 key = route_add(at->search.estimate, at->search.cost / 16);
      if (!best || key < best_key) {
        best = at;
        best_key = key;
      }
    }
  };
  consider(closed);
  consider(open);
  if (best && best->search.parent) {
    stack.reset(start, best);
    push_ancestors(stack, best);
  } else {
    stack.clear();
  }
  return 0;
}

int PathNodes::find_route(const D3DVECTOR& start, const D3DVECTOR& goal, NodeStack& stack, float radius, i32 budget,
                          PathNode*& last) {
  if (!nodes_) return 0;
  PathLink* start_link = nullptr;
  PathLink* goal_link = nullptr;
  PathNode* s = get_node(i32(find_nearest_node(start, radius, &start_link)));
  PathNode* g = get_node(i32(find_nearest_node(goal, radius, &goal_link)));
  if (!s || !g) {
    last = nullptr;
    return 0;
  }
  auto inside = [](const D3DVECTOR& p, const PathNode* node) {
    D3DVECTOR d{p.x - node->pos.x, p.y - node->pos.y, p.z - node->pos.z};
    return length(d) < node->radius;
  };
  PathNode* single = s == g ? s : inside(start, g) ? g : inside(goal, s) ? s : nullptr;
  if (single) {
    stack.push(single);
    last = single;
    return 1;
  }

  u32 stamp = take_search_stamp();
  if (search_route(s, g, stamp, stack, radius, budget)) {
    i32 n = stack.get_count();
    PathNode* prev = stack.peek(n - 1);
    PathNode* bottom = stack.peek(n);
    // A goal in the corridor of a link kept to by its type: the walker
    // finishes along the link instead of visiting the goal node.
    if (goal_link && goal_link->a->type == goal_link->b->type && goal_link->a->type != 0 &&
        (goal_link->a == prev || goal_link->b == bottom))
      stack.remove(n);
    last = stack.peek(stack.get_count());
    return 1;
  }
  last = stack.get_count() > 0 ? stack.peek(stack.get_count()) : nullptr;
  return 0;
}
