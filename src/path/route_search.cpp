// The bounded best-first route search of the waypoint graph. Its bookkeeping
// lives in the nodes (told apart by the search stamp) and the open list
// keeps its storage between searches, so a search allocates nothing beyond
// a node's child list growing once or the open list growing.
#include "core/mem.h"
#include "path/node_stack.h"
#include "path/path_memory.h"
#include "path/path_nodes.h"
#include "path/route_measures.h"
#include "path/search_list.h"
#include "platform/math/mtk.h"

// ---------------------------------------------------------------- searches

PathOpenList& PathNodes::open_list() {
  if (!open_) open_ = std::make_unique<PathOpenList>();
  return *open_;
}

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
  PathOpenList& open = open_list();
  open.reset();
  open.add(start);
  PathNode* closed = nullptr;

  while (!open.empty() && budget > 0) {
    PathNode* x = open.pop();
    if (x == goal) {
      stack.reset(start, goal);
      search_list::push_ancestors(stack, goal);
      return 1;
    }
    SearchRecord& xs = x->search;
    // The neighbours lie apart in memory: ask for all of them before
    // reading any, so the loads overlap. The entries tell which links leave
    // x and how wide they are, so the links themselves are not read.
    PathNode* const* neighbours = x->neighbour_list;
    const float* widths = x->width_list();
    const u8* outgoing = x->outgoing_list();
    for (i32 i = 0; i < x->link_count; ++i)
      if (outgoing[i]) __builtin_prefetch(&neighbours[i]->search);
    for (i32 i = 0; i < x->link_count; ++i) {
      if (!outgoing[i]) continue;
      PathNode* n = neighbours[i];
      if (widths[i] < radius || n == xs.parent || n->radius < radius || !node_set_enabled(n->set)) continue;
      search_list::relax(open, x, n, stamp, false, [goal](const PathNode* node) { return route_estimate(node, goal); });
    }
    search_list::close(closed, x);
    --budget;
  }

  // Out of budget or of nodes: the route toward the most promising node.
  PathNode* best = search_list::pick_best(
      closed, open, [](const PathNode* n) { return route_add(n->search.estimate, n->search.cost / 16); });
  if (best && best->search.parent) {
    stack.reset(start, best);
    search_list::push_ancestors(stack, best);
  } else {
    stack.clear();
  }
  return 0;
}

bool PathNodes::snap_ends(const D3DVECTOR& start, const D3DVECTOR& goal, float radius, PathNode*& start_node,
                          PathNode*& goal_node, PathLink*& start_link, PathLink*& goal_link) {
  start_link = goal_link = nullptr;
  start_node = nearest_node(start, radius, &start_link);
  goal_node = nearest_node(goal, radius, &goal_link);
  return start_node && goal_node;
}

int PathNodes::find_route(const D3DVECTOR& start, const D3DVECTOR& goal, NodeStack& stack, float radius, i32 budget,
                          PathNode*& last) {
  if (!nodes_) return 0;
  PathNode *s, *g;
  PathLink *start_link, *goal_link;
  if (!snap_ends(start, goal, radius, s, g, start_link, goal_link)) {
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
