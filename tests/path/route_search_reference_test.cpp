// The route search against a literal transcription of its rules (records
// kept beside the graph, recursive cost propagation, linked-list walks), on
// random graphs whose rounded-down costs make closed nodes cheaper again.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "graph_fixture.h"
#include "path/route_measures.h"

namespace {

// Search state of one node. Having an entry in the map means the node was reached in this search.
// A node is on the open or the closed list, never both, so one next pointer serves for the two.
struct Rec {
  const PathNode* parent = nullptr;
  std::vector<const PathNode*> children;
  const PathNode* next = nullptr;
  bool closed = false;
  i32 cost = 0, estimate = 0, total = 0;
};

// Good for one search: search() resets the start's record alone, so a second run would take old
// entries for reached nodes.
struct Reference {
  std::map<const PathNode*, Rec> rec;
  std::vector<const PathNode*> route;  // bottom first
  int propagations_below_closed = 0;

  // Keeps the parent pointer and the parent's child list in step; propagate() follows the child
  // lists, so a stale entry would overwrite costs with those of a former parent.
  void set_parent(const PathNode* n, const PathNode* p) {
    Rec& r = rec[n];
    if (r.parent == p) return;
    if (r.parent) {
      auto& ch = rec[r.parent].children;
      for (size_t i = ch.size(); i-- > 0;)
        if (ch[i] == n) {
          ch.erase(ch.begin() + long(i));
          break;
        }
    }
    r.parent = p;
    if (p) rec[p].children.push_back(n);
  }
  // Recomputes everything below n after its cost fell. Steps are never negative, so no node gets
  // cheaper through its own descendant; parents form a tree and the recursion ends. Open nodes
  // changed here keep their list position, even if their new total would sort earlier.
  void propagate(const PathNode* n) {
    for (const PathNode* k : rec[n].children) {
      rec[k].cost = rec[n].cost + route_step_cost(n->pos, k->pos);
      rec[k].total = rec[k].cost + rec[k].estimate;
      propagate(k);
    }
  }
  // Equality counts as preceding, so a new node goes ahead of older ones with the same total.
  bool precedes(const PathNode* x, const PathNode* y) { return rec[x].total <= rec[y].total; }
  // Never compares n with head, so the caller must first handle an empty list and a node that
  // belongs in front.
  void insert_walk(const PathNode* head, const PathNode* n) {
    const PathNode* at = head;
    while (rec[at].next && !precedes(n, rec[at].next)) at = rec[at].next;
    rec[n].next = rec[at].next;
    rec[at].next = n;
  }
  // Stops before the start, which has no parent: for S -> A -> B the route is B, A.
  void take_route(const PathNode* b) {
    route.assign(1, b);
    for (const PathNode* at = rec[b].parent; at && rec[at].parent; at = rec[at].parent) route.push_back(at);
  }

  // Returns 1 when the goal is taken off the open list, not when it is first reached. With S -> G
  // and budget 1, S is expanded, the budget is used up and the result is 0, with G as the partial
  // route.
  int search(const PathNode* s, const PathNode* g, i32 budget) {
    rec[s] = Rec{};
    rec[s].estimate = route_step_cost(s->pos, g->pos);
    rec[s].total = rec[s].estimate;
    const PathNode* open = s;
    const PathNode* closed = nullptr;
    while (open && budget > 0) {
      const PathNode* x = open;
      open = rec[x].next;
      rec[x].next = nullptr;
      if (x == g) {
        take_route(g);
        return 1;
      }
      for (i32 i = 0; i < x->link_count; ++i) {
        const PathNode* n = x->neighbour_list[i];
        const PathLink* l = x->link_list[i];
        // Neighbour lists hold links of both directions, so those running into x are passed over,
        // as is the way back to its parent.
        if (n == rec[x].parent || l->a != x || l->b != n) continue;
        i32 cost = rec[x].cost + route_step_cost(x->pos, n->pos);
        if (rec.count(n)) {
          i32 total = cost + rec[n].estimate;
          // An equal total keeps the old parent; a change needs a strictly cheaper way.
          if (total - rec[n].total >= 0) continue;
          set_parent(n, x);
          rec[n].cost = cost;
          rec[n].total = total;
          // An open node is taken out and sorted in again by its new total. A closed one stays
          // closed and just passes the saving down.
          if (!rec[n].closed) {
            if (open == n) {
              open = rec[n].next;
            } else {
              const PathNode* at = open;
              while (rec[at].next != n) at = rec[at].next;
              rec[at].next = rec[n].next;
            }
            rec[n].next = nullptr;
            if (!open || total <= rec[open].total) {
              rec[n].next = open;
              open = n;
            } else {
              insert_walk(open, n);
            }
          }
          if (!rec[n].children.empty()) {
            propagations_below_closed += rec[n].closed;
            propagate(n);
          }
        } else {
          rec[n] = Rec{};
          set_parent(n, x);
          rec[n].cost = cost;
          rec[n].estimate = route_step_cost(n->pos, g->pos);
          rec[n].total = cost + rec[n].estimate;
          if (!open || precedes(n, open)) {
            rec[n].next = open;
            open = n;
          } else {
            insert_walk(open, n);
          }
        }
      }
      // The latest closed node goes in front, which decides ties in the scan below: closed comes
      // before open, and the first of equal keys stays.
      rec[x].next = closed;
      closed = x;
      rec[x].closed = true;
      --budget;
    }
    const PathNode* best = nullptr;
    i32 key = 0;
    for (const PathNode* list : {closed, open})
      for (const PathNode* at = list; at; at = rec[at].next) {
        // Cost weighs a sixteenth, rounded down: estimate 20 with cost 40 gives 22 and beats
        // estimate 23 with cost 0.
        i32 k = rec[at].estimate + rec[at].cost / 16;
        if (!best || k < key) best = at, key = k;
      }
    route.clear();
    // If the start itself is best, the route stays empty.
    if (best && rec[best].parent) take_route(best);
    return 0;
  }
};

TEST(RouteSearchReference, AgreesOnRandomGraphs) {
  u32 seed = 2024;
  auto rnd = [&](int m) {
    seed = seed * 1664525u + 1013904223u;
    // Drops the low eight bits, which repeat with short periods in a generator modulo a power of
    // two.
    return int((seed >> 8) % u32(m));
  };
  int propagations = 0, found = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    PathNodes g;
    g.init();
    const int nodes = 5 + rnd(40);
    // Half the graphs crowd their nodes into a few units, where rounding
    // down most often makes a closed node cheaper again.
    const int span = trial % 2 ? 400 : 25;
    for (int i = 0; i < nodes; ++i) pathtest::add_node(g, rnd(span) / 10.0f, rnd(span) / 10.0f);
    for (int i = rnd(nodes * 3) + nodes; i > 0; --i) {
      PathNode* a = g.get_node(1 + rnd(nodes));
      PathNode* b = g.get_node(1 + rnd(nodes));
      if (a != b) pathtest::link(g, a, b);
    }
    PathNode* s = g.get_node(1);
    PathNode* t = g.get_node(nodes);
    // Ranges from 1 to nodes + 5, so some searches run out of budget and others can expand the
    // whole graph.
    const i32 budget = 1 + rnd(nodes + 5);
    NodeStack stack;
    int got = g.search_route(s, t, g.take_search_stamp(), stack, 0, budget);
    Reference ref;
    int want = ref.search(s, t, budget);
    ASSERT_EQ(got, want) << trial;
    found += got;
    propagations += ref.propagations_below_closed;
    ASSERT_EQ(stack.get_count(), i32(ref.route.size())) << trial;
    // With three steps, peek(1) is route[2], the first after the start, and peek(3) is route[0],
    // the last.
    for (i32 i = 1; i <= stack.get_count(); ++i)
      EXPECT_EQ(stack.peek(i), ref.route[size_t(stack.get_count() - i)]) << trial;
    // Compares just the nodes the reference reached, since the others have no record to compare
    // with.
    for (const auto& [node, r] : ref.rec) {
      EXPECT_EQ(node->search.cost, r.cost) << trial << " node " << node->number;
      EXPECT_EQ(node->search.total, r.total) << trial << " node " << node->number;
      EXPECT_EQ(node->search.parent, r.parent) << trial << " node " << node->number;
      EXPECT_EQ(node->search.closed != 0, r.closed) << trial << " node " << node->number;
    }
  }
  // The samples reach both outcomes and the cost passing under closed nodes.
  EXPECT_GT(found, 100);
  // Guards the samples: a new seed, span or budget that rarely makes closed nodes cheaper would
  // leave propagation untested.
  EXPECT_GT(propagations, 3);
}

}  // namespace
