// The waypoint route search and the navigation-mesh path search against
// plain transcriptions of their sorted-chain open lists (records beside the
// graph or mesh, each list walked from its head), on random graphs and
// meshes: every route, node order and partial route must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/misc.h"
#include "graph_fixture.h"
#include "nav_mesh_fixture.h"
#include "path/nav_mesh.h"
#include "path/nav_path.h"
#include "path/route_measures.h"
#include "platform/bytes.h"
#include "platform/math/mtk.h"

namespace {

// Linear congruential generator, wrapping modulo 2^32. The low 8 bits are shifted out because they
// repeat with short periods. The result lies in 0..m-1, so m must be positive. With a fixed seed a
// test repeats its draws, and adding or dropping a draw changes the graphs and queries after it.
struct Lcg {
  u32 seed;
  int operator()(int m) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % u32(m));
  }
};

// ---------------------------------------------------------------- the graph

class ChainRouteSearch {
 public:
  // Times the chain was left out of order: a cost drop put first by its
  // total alone, or an open node's key changed where it stands.
  int disorder = 0;

  // A mover of the radius keeps to the discs and corridors it fits.
  int search(const PathNode* s, const PathNode* g, i32 budget, std::vector<const PathNode*>& route, size_t nodes,
             float radius = 0) {
    // search and escape share rec_, estimate_ and escape_, so each sets all three before touching
    // a node. disorder alone carries over between calls.
    escape_ = false;
    estimate_ = [g](const PathNode* n) { return route_estimate(n, g); };
    // Records are indexed by node number and numbers start at 1, hence one slot more than there
    // are nodes. The vector is not resized during a search, so references such as rs stay valid.
    rec_.assign(nodes + 1, Rec{});
    Rec& rs = r(s);
    rs.known = true;
    rs.estimate = route_estimate(s, g);
    rs.total = rs.estimate;
    rs.max_weight = s->search.weight > 0 ? s->search.weight : 0;
    const PathNode* open = s;
    const PathNode* closed = nullptr;
    // The budget counts closed nodes. The goal is accepted only when it comes off the head of the
    // chain, not when first reached, so a cheaper way found in between still counts.
    while (open && budget > 0) {
      const PathNode* x = open;
      open = r(x).next;
      r(x).next = nullptr;
      if (x == g) {
        take(g, route);
        return 1;
      }
      for (i32 i = 0; i < x->link_count; ++i) {
        const PathLink* link = x->link_list[i];
        const PathNode* n = x->neighbour_list[i];
        // An entry is followed only if its link runs from x to n, so links arriving at x are
        // passed over. Stepping straight back to the parent is skipped, and so is a corridor or
        // disc narrower than the mover.
        if (link->a != x || link->b != n || n == r(x).parent || link->width() < radius || n->radius < radius) continue;
        relax(open, x, n);
      }
      // Closed nodes are pushed at the front, so this list runs from the newest to the oldest; the
      // tie-break of the partial route depends on that order.
      r(x).next = closed;
      closed = x;
      r(x).closed = true;
      --budget;
    }
    const PathNode* best = nullptr;
    i32 key = 0;
    // Out of budget or nodes: pick the lowest estimate plus a sixteenth of the cost, so estimate
    // 100 and cost 320 give 120. The strict comparison keeps the first of equals: closed nodes
    // before open ones, the latest closed first.
    for (const PathNode* list : {closed, open})
      for (const PathNode* at = list; at; at = r(at).next) {
        i32 k = route_add(r(at).estimate, r(at).cost / 16);
        if (!best || k < key) best = at, key = k;
      }
    route.clear();
    // When the start itself is best there is nowhere to go, and the route stays empty.
    if (best && r(best).parent) take(best, route);
    return 0;
  }

  // The escape search from the node nearest the mover (links both ways).
  int escape(PathNodes& graph, const D3DVECTOR& mover, const D3DVECTOR& threat, D3DVECTOR& out, float extra,
             i32 budget) {
    const PathNode* start = graph.get_node(i32(graph.find_nearest_node(mover, 0)));
    if (!start) return 0;
    const D3DVECTOR away{mover.x - threat.x, mover.y - threat.y, mover.z - threat.z};
    const float distance = length(away);
    auto threat_distance = [threat](const PathNode* n) { return route_step_cost(threat, n->pos); };
    escape_ = true;
    // The factor is 1 for a node straight away from the threat, -0.5 for one at right angles and
    // -2 for one towards it: a threat distance of 100 gives 100, -50 or -200. Totals subtract this
    // estimate, so high values are tried first. A mover on the threat or on the node has no
    // direction and keeps factor 1. A non-finite value becomes 0, since converting it to an
    // integer is undefined.
    estimate_ = [=](const PathNode* n) {
      float factor = 1;
      D3DVECTOR v{n->pos.x - mover.x, n->pos.y - mover.y, n->pos.z - mover.z};
      float along = length(v);
      if (distance != 0 && along != 0) factor = (dot_product(v, away) / along / distance - 1) * 1.5f + 1;
      float e = float(threat_distance(n)) * factor;
      return std::isfinite(e) ? i32(e) : 0;
    };
    rec_.assign(size_t(graph.get_node_count()) + 1, Rec{});
    Rec& rs = r(start);
    rs.known = true;
    rs.estimate = estimate_(start);
    rs.total = route_add(0, -rs.estimate);
    rs.max_weight = start->search.weight > 0 ? start->search.weight : 0;
    const PathNode* open = start;
    const PathNode* closed = nullptr;
    for (;;) {
      // With nothing left to expand, the answer is the node with the lowest cost/16 minus threat
      // distance: cost 160 at distance 300 scores 10 - 300 = -290. This settles for result 1,
      // while 2 means a node that meets the escape condition.
      if (!open || budget < 1) {
        const PathNode* best = nullptr;
        i32 key = 0;
        for (const PathNode* list : {closed, open})
          for (const PathNode* at = list; at; at = r(at).next) {
            i32 k = route_add(r(at).cost / 16, -threat_distance(at));
            if (!best || k < key) best = at, key = k;
          }
        if (!best) return 0;
        out = best->pos;
        return 1;
      }
      const PathNode* x = open;
      open = r(x).next;
      r(x).next = nullptr;
      D3DVECTOR ahead{x->pos.x - mover.x, x->pos.y - mover.y, x->pos.z - mover.z};
      // An escape node must be at least extra farther from the threat than the mover is, and lie
      // on the far side as seen from the mover. If the mover stands on the threat, away is zero,
      // the dot product cannot be positive, and result 2 is out of reach.
      if (float(threat_distance(x)) >= extra + distance && dot_product(ahead, away) > 0) {
        out = x->pos;
        return 2;
      }
      // Unlike in search, neither the direction nor the width of the link is checked.
      for (i32 i = 0; i < x->link_count; ++i)
        if (x->neighbour_list[i] != r(x).parent) relax(open, x, x->neighbour_list[i]);
      r(x).next = closed;
      closed = x;
      r(x).closed = true;
      --budget;
    }
  }

 private:
  // Search state kept outside the graph, so the search under test and this one cannot disturb each
  // other. A node is on the open or the closed list, not both, which lets next serve the two.
  // closed stays set for the rest of the search even if the cost drops later.
  struct Rec {
    bool known = false, closed = false;
    i32 cost = 0, total = 0, estimate = 0;
    i16 max_weight = 0;
    const PathNode* parent = nullptr;
    const PathNode* next = nullptr;
    std::vector<const PathNode*> children;
  };
  Rec& r(const PathNode* n) { return rec_[n->number]; }
  // Equal keys count as preceding, so a node goes in front of those it ties with.
  bool precedes(const PathNode* a, const PathNode* b) {
    return route_compare(r(a).total, r(a).max_weight, r(b).total, r(b).max_weight) <= 0;
  }
  // The head is not compared here; the caller must already have decided that n does not go first.
  // The walk stops at the first node that n precedes or ties with, so on a disordered chain n may
  // land ahead of smaller keys farther down.
  void insert_after_walk(const PathNode* head, const PathNode* n) {
    const PathNode* at = head;
    while (r(at).next && !precedes(n, r(at).next)) at = r(at).next;
    r(n).next = r(at).next;
    r(at).next = n;
  }
  // Keeps parent and children in step, which propagate relies on. Returning early for an unchanged
  // parent prevents a second entry in the children list.
  void set_parent(const PathNode* n, const PathNode* p) {
    if (r(n).parent == p) return;
    if (r(n).parent) {
      auto& ch = r(r(n).parent).children;
      for (size_t i = ch.size(); i-- > 0;)
        if (ch[i] == n) {
          ch.erase(ch.begin() + long(i));
          break;
        }
    }
    r(n).parent = p;
    if (p) r(p).children.push_back(n);
  }
  // Pushes a lowered cost down the tree of children, each recomputed from its parent's fresh
  // values before its own children are visited. Nodes are not moved in the chain, so an open child
  // whose key changes may now stand out of order; disorder counts these.
  void propagate(const PathNode* n) {
    for (const PathNode* k : r(n).children) {
      i32 cost = route_add(r(n).cost, route_step_cost(n->pos, k->pos));
      i32 total = route_add(cost, escape_ ? -r(k).estimate : r(k).estimate);
      i16 heaviest = r(n).max_weight > k->search.weight ? r(n).max_weight : k->search.weight;
      disorder += !r(k).closed && (total != r(k).total || heaviest != r(k).max_weight);
      r(k).cost = cost, r(k).total = total, r(k).max_weight = heaviest;
      propagate(k);
    }
  }
  void relax(const PathNode*& open, const PathNode* x, const PathNode* n) {
    i32 cost = route_add(r(x).cost, route_step_cost(x->pos, n->pos));
    i16 heaviest = r(x).max_weight > n->search.weight ? r(x).max_weight : n->search.weight;
    Rec& rn = r(n);
    if (rn.known) {
      i32 total = route_add(cost, escape_ ? -rn.estimate : rn.estimate);
      // Only a strictly better key replaces the known way; on a tie the earlier parent stays.
      if (route_compare(total, heaviest, rn.total, rn.max_weight) >= 0) return;
      set_parent(n, x);
      rn.cost = cost, rn.total = total, rn.max_weight = heaviest;
      // A closed node is not reopened. It takes the lower cost and the new parent, and propagate
      // passes the gain on to its children.
      if (!rn.closed) {
        if (open == n) {
          open = rn.next;
        } else {
          // Find the predecessor and unhook n before inserting it again, or the chain would hold
          // it twice.
          const PathNode* at = open;
          while (at && r(at).next != n) at = r(at).next;
          if (at) r(at).next = rn.next;
        }
        rn.next = nullptr;
        // Counts the cases where comparing totals alone and comparing the full key disagree about
        // going first; only these make the head rule below visible in the results.
        if (open) disorder += (total <= r(open).total) != precedes(n, open);
        if (!open || total <= r(open).total) {
          rn.next = open;
          open = n;
        } else {
          insert_after_walk(open, n);
        }
      }
      if (!rn.children.empty()) propagate(n);
    } else {
      rn.known = true;
      set_parent(n, x);
      rn.cost = cost;
      rn.estimate = estimate_(n);
      rn.total = route_add(cost, escape_ ? -rn.estimate : rn.estimate);
      rn.max_weight = heaviest;
      // A newly reached node is placed by its full key even at the head, unlike the re-entry
      // above, which looks at the total alone.
      if (!open || precedes(n, open)) {
        rn.next = open;
        open = n;
      } else {
        insert_after_walk(open, n);
      }
    }
  }
  // Lists the route backwards from b and leaves out the start: for s, p, q, g it gives g, q, p. If
  // b is the start, the route is that one node.
  void take(const PathNode* b, std::vector<const PathNode*>& route) {
    route.assign(1, b);
    for (const PathNode* at = r(b).parent; at && r(at).parent; at = r(at).parent) route.push_back(at);
  }

  std::vector<Rec> rec_;
  // Selects the sign of the estimate in totals: added when heading for a goal, subtracted when
  // escaping.
  bool escape_ = false;
  std::function<i32(const PathNode*)> estimate_;
};

TEST(SearchOrder, RouteAndEscapeSearchesMatchTheChainOnRandomGraphs) {
  Lcg rnd{99};
  ChainRouteSearch chain;
  int found = 0, partial = 0, escaped = 0;
  for (int graph = 0; graph < 300; ++graph) {
    PathNodes g;
    g.init();
    const int nodes = 5 + rnd(56);
    // Crowded graphs round their costs down into closed nodes growing
    // cheaper; weighted ones rank lighter routes first.
    const int span = graph % 2 ? 400 : 25;
    const bool weighted = graph % 3 == 0;
    for (int i = 0; i < nodes; ++i) {
      PathNode* n = pathtest::add_node(g, rnd(span) / 10.0f, rnd(span) / 10.0f);
      n->search.weight = i16(weighted ? rnd(3) : 0);
    }
    // Between nodes and 4 * nodes - 1 attempts. Pairs of equal nodes are dropped, and the same
    // pair may be drawn more than once.
    for (int i = rnd(nodes * 3) + nodes; i > 0; --i) {
      PathNode* a = g.get_node(1 + rnd(nodes));
      PathNode* b = g.get_node(1 + rnd(nodes));
      if (a != b) pathtest::link(g, a, b);
    }
    for (int query = 0; query < 20; ++query) {
      PathNode* s = g.get_node(1 + rnd(nodes));
      PathNode* t = g.get_node(1 + rnd(nodes));
      // Every fourth query has a budget far beyond the 60 nodes possible, so it ends at the goal
      // or with no open nodes left. The others draw 1 to nodes + 5 and often stop early.
      const i32 budget = query % 4 ? 1 + rnd(nodes + 5) : 1 << 20;
      NodeStack stack;
      int got = g.search_route(s, t, g.take_search_stamp(), stack, 0, budget);
      std::vector<const PathNode*> want;
      ASSERT_EQ(got, chain.search(s, t, budget, want, size_t(nodes))) << graph << " " << query;
      ASSERT_EQ(stack.get_count(), i32(want.size())) << graph << " " << query;
      // Position 1 of the stack holds the first step from the start, which is the last entry of
      // the backward list, so the indices run in opposite directions. Both searches use the same
      // graph, so pointers can be compared.
      for (i32 i = 1; i <= stack.get_count(); ++i)
        ASSERT_EQ(stack.peek(i), want[size_t(stack.get_count() - i)]) << graph << " " << query;
      found += got;
      partial += !got && !want.empty();

      const D3DVECTOR mover{rnd(span) / 10.0f, rnd(span) / 10.0f, 0}, threat{rnd(span) / 10.0f, rnd(span) / 10.0f, 0};
      const float extra = float(rnd(span / 4)) / 10.0f;
      D3DVECTOR got_at{}, want_at{};
      int got_escape = g.find_escape(mover, threat, got_at, extra, 0, budget);
      ASSERT_EQ(got_escape, chain.escape(g, mover, threat, want_at, extra, budget)) << graph << " " << query;
      // Both points start zeroed, so this also holds when no escape was found and neither was
      // written.
      ASSERT_TRUE(got_at.x == want_at.x && got_at.y == want_at.y) << graph << " " << query;
      escaped += got_escape == 2;
    }
  }
  // Floors on the 6000 queries of each kind: without them the test could pass while hardly
  // reaching a goal, a partial route or a disordered chain.
  EXPECT_GT(escaped, 1000);
  EXPECT_GT(found, 1000);
  EXPECT_GT(partial, 500);
  EXPECT_GT(chain.disorder, 20);
}

TEST(SearchOrder, WideMoversMatchTheChainAsWidthsChange) {
  // Discs and corridors of several sizes, hubs whose entries outgrow their
  // first lists, widths changed between searches, and a copy read back from
  // the graph stream: the search finds the widths as the links hold them.
  Lcg rnd{7};
  ChainRouteSearch chain;
  int found = 0, partial = 0;
  for (int graph = 0; graph < 60; ++graph) {
    PathNodes g;
    g.init();
    const int nodes = 10 + rnd(30);
    for (int i = 0; i < nodes; ++i) pathtest::add_node(g, rnd(300) / 10.0f, rnd(300) / 10.0f, 0, float(rnd(4)));
    for (int i = nodes * 4; i > 0; --i) {
      PathNode* a = g.get_node(1 + (i % 3 ? rnd(nodes) : rnd(3)));  // the first three are hubs
      PathNode* b = g.get_node(1 + rnd(nodes));
      if (a != b) pathtest::link(g, a, b, float(rnd(4)));
    }
    // The copy has to keep node and link numbers, because widths are set by link number in both
    // graphs and routes are compared by node number.
    ByteWriter w;
    g.write(w, false);
    const std::vector<u8> bytes = w.take();
    PathNodes copy;
    copy.init();
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_EQ(copy.read(in, false), 1);
    for (int query = 0; query < 40; ++query) {
      // In queries 5, 15, 25 and 35 ten random links get a new width, the same one in both graphs,
      // so anything a search remembers about widths must follow the change.
      if (query % 10 == 5)
        for (int k = 0; k < 10; ++k) {
          const i32 l = 1 + rnd(g.get_link_count());
          const float width = float(rnd(4));
          PathNodes::set_link_width(g.get_link(l), width);
          PathNodes::set_link_width(copy.get_link(l), width);
        }
      const i32 s = 1 + rnd(nodes), t = 1 + rnd(nodes);
      // Radii 0 to 2 meet widths and discs of 0 to 3: radius 2 shuts out sizes 0 and 1, while
      // radius 0 passes everywhere.
      const float radius = float(rnd(3));
      const i32 budget = query % 2 ? 1 + rnd(nodes) : 1 << 20;
      std::vector<const PathNode*> want;
      // The chain runs once, on g; its answer is the yardstick for both g and the copy.
      const int reached = chain.search(g.get_node(s), g.get_node(t), budget, want, size_t(nodes), radius);
      for (PathNodes* h : {&g, &copy}) {
        SCOPED_TRACE(testing::Message() << "graph " << graph << " query " << query << (h == &g ? "" : " copy"));
        NodeStack stack;
        ASSERT_EQ(h->search_route(h->get_node(s), h->get_node(t), h->take_search_stamp(), stack, radius, budget),
                  reached);
        ASSERT_EQ(stack.get_count(), i32(want.size()));
        for (i32 i = 1; i <= stack.get_count(); ++i)
          ASSERT_EQ(stack.peek(i)->number, want[size_t(stack.get_count() - i)]->number);
      }
      found += reached;
      partial += !reached && !want.empty();
    }
  }
  EXPECT_GT(found, 300);
  EXPECT_GT(partial, 300);
}

// ---------------------------------------------------------------- the mesh

i64 chain_key_order(i32 a_max, i32 a_f, i32 b_max, i32 b_f) {
  // The highest class on the route decides first and f only breaks ties: (1, 900) comes before (4,
  // 10). The 64-bit difference cannot overflow as a 32-bit one could.
  return a_max != b_max ? i64(a_max) - b_max : i64(a_f) - b_f;
}
// Keeps the low 32 bits, so a sum past the range wraps around instead of being undefined: 2^31
// becomes -2^31.
i32 chain_wrap(i64 v) { return i32(u32(u64(v))); }

class ChainMeshSearch {
 public:
  int disorder = 0;

  // find_path with an explicit start polygon, its list kept as a chain.
  int find_path(NavMesh& mesh, float sx, float sy, float gx, float gy, NavPath& path, float size, i32 start_id,
                i32 limit, bool& reached) {
    path.clear();
    // start_id must name a polygon of the mesh; the result is used without a check.
    NavPolygon* s = mesh.polygon(start_id);
    rec_.assign(size_t(mesh.polygon_count()) + 1, Rec{});
    weight_ = mesh.size_bonus_weight();
    // Distances use the truncated integer points, while the containment tests in run take the goal
    // as given.
    sx_ = nav_trunc(sx), sy_ = nav_trunc(sy), gx_ = nav_trunc(gx), gy_ = nav_trunc(gy);
    sized_ = size >= 200.0f;
    path.reset(sx_, sy_, 0, gx_, gy_, 0);
    bool ok = run(s, gx, gy, path, limit);
    if (ok) path.set_destination(gx_, gy_, 0);
    // Smoothing comes last, because it needs the destination and portals in place; a partial path
    // from fall_back is smoothed too.
    path.smooth(size, 0, 0);
    reached = ok;
    // The result is 1 only if the goal was reached and has whole coordinates. A goal at x = 50.5
    // gives 0 although reached is true.
    return ok && float(gx_) == gx && float(gy_) == gy ? 1 : 0;
  }

 private:
  struct Rec {
    bool touched = false, closed = false;
    NavPolygon* parent = nullptr;
    std::vector<NavPolygon*> children;
    NavPolygon* next = nullptr;
    i32 cx = 0, cy = 0, cz = 0;
    i32 g = 0, f = 0, h = 0;
    i32 max_class = 0, class_sum = 0;
  };
  Rec& r(const NavPolygon* p) { return rec_[size_t(p->id)]; }

  // Large polygons get a discount of four times the weight per unit of bounding-box width plus
  // height. With weight 1, g 300 and h 700, a 100 by 100 box gives 1000 - 800 = 200.
  i32 priority(const NavPolygon& p, i32 g, i32 h) const {
    const i64 dx = i64(p.max.x) - p.min.x, dy = i64(p.max.y) - p.min.y;
    const i64 extent = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    return chain_wrap(i64(g) + h - extent * 4 * weight_);
  }
  // Sets the centre to the mean of the vertices, divided as integers towards zero: a sum of 201
  // over 4 vertices gives 50. z is cut to 16 unsigned bits, so -1 reads as 65535. A polygon
  // without vertices gets 0.
  void touch(NavPolygon* p, NavPolygon* parent) {
    Rec& rp = r(p);
    rp.touched = true;
    i64 x = 0, y = 0, z = 0;
    for (i32 k = 0; k < p->vertex_count; ++k) x += p->vertices[k]->x, y += p->vertices[k]->y, z += p->vertices[k]->z;
    rp.cx = p->vertex_count ? i32(x / p->vertex_count) : 0;
    rp.cy = p->vertex_count ? i32(y / p->vertex_count) : 0;
    rp.cz = i32(u16(p->vertex_count ? z / p->vertex_count : 0));
    set_parent(p, parent);
  }
  void set_parent(NavPolygon* p, NavPolygon* parent) {
    Rec& rp = r(p);
    if (rp.parent == parent) return;
    if (rp.parent) {
      auto& ch = r(rp.parent).children;
      for (size_t i = ch.size(); i-- > 0;)
        if (ch[i] == p) {
          ch.erase(ch.begin() + long(i));
          break;
        }
    }
    rp.parent = parent;
    if (parent) r(parent).children.push_back(p);
  }
  // Polygon a must have been touched in this search, or its centre is still zero.
  i32 centre_distance(const NavPolygon* a, i32 x, i32 y) { return Misc::distance(r(a).cx, r(a).cy, x, y); }

  bool run(NavPolygon* s, float goal_x, float goal_y, NavPath& path, i32 limit) {
    // A goal inside the start polygon needs no portals, so the path gets only its end points.
    if (s->contains(goal_x, goal_y, 0, false)) return true;
    touch(s, nullptr);
    Rec& rs = r(s);
    rs.h = Misc::distance(sx_, sy_, gx_, gy_);
    rs.f = priority(*s, 0, rs.h);
    rs.class_sum = s->cost_class;
    rs.max_class = s->cost_class > 0 ? s->cost_class : 0;
    start_ = s;
    open_ = s;
    closed_ = nullptr;
    for (; open_ && limit > 0; --limit) {
      NavPolygon* n = open_;
      open_ = r(n).next;
      r(n).next = nullptr;
      if (n->contains(goal_x, goal_y, 0, false)) {
        add_portals(n, path);
        return true;
      }
      expand(n);
      r(n).next = closed_;
      closed_ = n;
      r(n).closed = true;
    }
    fall_back(path);
    return false;
  }

  void expand(NavPolygon* n) {
    for (i32 k = 1; k <= n->vertex_count; ++k) {
      NavPolygon* m = n->neighbour(k);
      // Edges without a neighbour and the way straight back are skipped. Block state 1 bars
      // everyone, -1 only movers of size 200 or more.
      if (!m || m == r(n).parent || m->block_state == 1 || (m->block_state == -1 && sized_)) continue;
      bool touched = r(m).touched;
      if (!touched) touch(m, n);
      Rec& rm = r(m);
      // The first step is measured from the actual start point, later ones from centre to centre.
      // That is why m is touched before this line.
      i32 step = n == start_ ? centre_distance(m, sx_, sy_) : centre_distance(m, r(n).cx, r(n).cy);
      i32 g = chain_wrap(i64(r(n).g) + step);
      if (!touched) rm.h = centre_distance(m, gx_, gy_);
      i32 f = priority(*m, g, rm.h);
      i32 max = r(n).max_class > m->cost_class ? r(n).max_class : m->cost_class;
      i32 sum = chain_wrap(i64(r(n).class_sum) + m->cost_class);
      if (!touched) {
        rm.g = g, rm.f = f, rm.max_class = max, rm.class_sum = sum;
        insert(m, chain_key_order(max, f, open_ ? r(open_).max_class : 0, open_ ? r(open_).f : 0) <= 0);
        continue;
      }
      if (chain_key_order(max, f, rm.max_class, rm.f) >= 0) continue;
      set_parent(m, n);
      rm.g = g, rm.f = f, rm.max_class = max, rm.class_sum = sum;
      if (!rm.closed) {
        // Walking the address of each link removes the head and an inner polygon in the same way.
        for (NavPolygon** at = &open_; *at; at = &r(*at).next)
          if (*at == m) {
            *at = rm.next;
            rm.next = nullptr;
            break;
          }
        if (open_) disorder += (f <= r(open_).f) != (chain_key_order(max, f, r(open_).max_class, r(open_).f) <= 0);
        // On a cost drop the head is judged by f alone, leaving out the class; a new polygon above
        // is judged by the full key.
        insert(m, !open_ || f <= r(open_).f);
      }
      propagate(m, m);
    }
  }

  // Unless placed first, m goes second at the earliest, in front of the first later polygon whose
  // key is not smaller than its own.
  void insert(NavPolygon* m, bool at_head) {
    if (!open_ || at_head) {
      r(m).next = open_;
      open_ = m;
      return;
    }
    NavPolygon* prev = open_;
    while (r(prev).next && chain_key_order(r(m).max_class, r(m).f, r(r(prev).next).max_class, r(r(prev).next).f) > 0)
      prev = r(prev).next;
    r(m).next = r(prev).next;
    r(prev).next = m;
  }

  // The new parent of root may itself hang below root, which closes a loop in the tree; skipping
  // root keeps the recursion from going round it again.
  void propagate(NavPolygon* p, NavPolygon* root) {
    for (NavPolygon* c : r(p).children) {
      if (c == root) continue;
      Rec& rc = r(c);
      i32 g = chain_wrap(i64(r(p).g) + centre_distance(c, r(p).cx, r(p).cy));
      i32 f = priority(*c, g, rc.h);
      disorder += !rc.closed && (f != rc.f || r(p).max_class != rc.max_class);
      rc.g = g, rc.f = f, rc.max_class = r(p).max_class, rc.class_sum = r(p).class_sum;
      propagate(c, root);
    }
  }

  // Walks from p back to the start and adds the edge shared with each parent, so portals arrive in
  // order from goal to start. It stops if a polygon has no edge to its parent.
  void add_portals(NavPolygon* p, NavPath& path) {
    for (; p && r(p).parent; p = r(p).parent) {
      i32 k = p->edge_to(r(p).parent);
      if (k < 1) break;
      const NavPoint& a = *p->vertex(k);
      const NavPoint& b = *p->vertex(k + 1);
      i32 pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
      path.add_portal(pa, pb);
    }
  }

  // Takes the polygon with the lowest h + g/16 (h 500 and g 800 score 550), with ties going to the
  // latest closed. The destination is its centre at first, then moves to where the line from
  // centre to goal crosses the border.
  void fall_back(NavPath& path) {
    NavPolygon* best = nullptr;
    i64 best_score = 0;
    for (NavPolygon* list : {closed_, open_})
      for (NavPolygon* p = list; p; p = r(p).next) {
        i64 score = i64(r(p).h) + r(p).g / 16;
        if (!best || score < best_score) best = p, best_score = score;
      }
    if (!best) return;
    const Rec& rb = r(best);
    path.set_destination(rb.cx, rb.cy, rb.cz);
    NavVec2 from{rb.cx, rb.cy}, goal{gx_, gy_};
    double best_t = 0;
    for (i32 k = 1; k <= best->vertex_count; ++k) {
      const NavPoint& a = *best->vertex(k);
      const NavPoint& b = *best->vertex(k + 1);
      NavSegmentParams sp;
      if (!nav_segment_params(from, goal, NavVec2::of(a), NavVec2::of(b), sp)) continue;
      // Crossings off the edge are dropped, and of the rest the one farthest towards the goal
      // wins. best_t starts at 0, so a crossing behind the centre does not count.
      if (sp.u < 0 || sp.u > sp.den || double(sp.t) / sp.den <= best_t) continue;
      best_t = double(sp.t) / sp.den;
      // Interpolates along the edge: from a.x = 0 to b.x = 100 with u 15 and den 60 the point is
      // at 25.
      path.set_destination(a.x + mul_div_round(b.x - a.x, sp.u, sp.den), a.y + mul_div_round(b.y - a.y, sp.u, sp.den),
                           a.z + mul_div_round(b.z - a.z, sp.u, sp.den));
    }
    add_portals(best, path);
  }

  std::vector<Rec> rec_;
  i32 weight_ = 0, sx_ = 0, sy_ = 0, gx_ = 0, gy_ = 0;
  bool sized_ = false;
  NavPolygon* start_ = nullptr;
  NavPolygon* open_ = nullptr;
  NavPolygon* closed_ = nullptr;
};

// cols x rows quadrilaterals over 100-unit cells whose corners are moved by
// up to 20 units, so centre distances round unevenly.
void jittered_grid(NavMesh& mesh, Lcg& rnd, i32 cols, i32 rows) {
  kvtools::NavMeshFile file;
  // Point numbers start at 1 and run row by row: with 2 columns there are 3 points per row, so
  // corner (0, 1) is number 4.
  auto point = [&](i32 cx, i32 cy) { return cy * (cols + 1) + cx + 1; };
  for (i32 y = 0; y <= rows; ++y)
    for (i32 x = 0; x <= cols; ++x) file.points.push_back({x * 100 + rnd(41) - 20, y * 100 + rnd(41) - 20, 0});
  for (i32 r = 0; r < rows; ++r)
    for (i32 c = 0; c < cols; ++c) {
      // The corner order fixes the edge numbers used in the links: 1 faces the row before, 2 the
      // next column, 3 the next row and 4 the column before.
      file.polygons.push_back(
          navtest::file_polygon({point(c, r), point(c + 1, r), point(c + 1, r + 1), point(c, r + 1)}));
      i32 id = r * cols + c + 1;
      // Each shared edge is entered twice, once from either side, so it can be crossed both ways.
      if (c + 1 < cols) file.links.push_back({id, 2, id + 1, 4}), file.links.push_back({id + 1, 4, id, 2});
      if (r + 1 < rows) file.links.push_back({id, 3, id + cols, 1}), file.links.push_back({id + cols, 1, id, 3});
    }
  ASSERT_EQ(navtest::load(mesh, file), 1);
}

void expect_same_path(const NavPath& got, const NavPath& want, int mesh_no, int query) {
  // Equal counts come first so that the loop below reads waypoints both paths have. The helper
  // returns void because a fatal assertion leaves by a plain return.
  ASSERT_EQ(got.count(), want.count()) << mesh_no << " " << query;
  for (i32 i = 0; i <= got.count(); ++i) {
    const NavWaypoint& a = *got.get(i);
    const NavWaypoint& b = *want.get(i);
    ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << mesh_no << " " << query << " waypoint " << i;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(a.a[k] == b.a[k] && a.b[k] == b.b[k]) << mesh_no << " " << query;
  }
}

TEST(SearchOrder, MeshSearchMatchesTheChainOnRandomMeshes) {
  Lcg rnd{4242};
  ChainMeshSearch chain;
  int reached_count = 0, partial = 0;
  for (int mesh_no = 0; mesh_no < 200; ++mesh_no) {
    NavMesh mesh;
    const i32 cols = 2 + rnd(11), rows = 1 + rnd(11);
    jittered_grid(mesh, rnd, cols, rows);
    for (i32 id = 1; id <= mesh.polygon_count(); ++id) {
      NavPolygon* p = mesh.polygon(id);
      int roll = rnd(20);
      // Of 20 rolls, two block the polygon for all movers and one only for large ones.
      p->block_state = roll < 2 ? 1 : roll < 3 ? -1 : 0;
      p->cost_class = i16(rnd(5) == 0 ? 4 : 1);
    }
    for (int query = 0; query < 20; ++query) {
      const i32 start = 1 + rnd(mesh.polygon_count());
      const NavPolygon* sp = mesh.polygon(start);
      const float sx = float((sp->min.x + sp->max.x) / 2), sy = float((sp->min.y + sp->max.y) / 2);
      float gx = float(rnd(cols * 100)), gy = float(rnd(rows * 100));
      // Every fifth query has a fractional goal, which makes find_path return 0 even when it gets
      // there; the reached flag is therefore compared separately.
      if (query % 5 == 0) gx += 0.5f;
      const float size = query % 3 == 0 ? 250.0f : 0.0f;
      const i32 limit = query % 4 ? 1 + rnd(cols * rows + 5) : 1 << 20;
      NavPath got, want;
      bool got_reached = false, want_reached = false;
      int result = mesh.find_path(sx, sy, 0, gx, gy, 0, got, size, start, limit, 0, 0, -1, &got_reached);
      ASSERT_EQ(result, chain.find_path(mesh, sx, sy, gx, gy, want, size, start, limit, want_reached))
          << mesh_no << " " << query;
      ASSERT_EQ(got_reached, want_reached) << mesh_no << " " << query;
      expect_same_path(got, want, mesh_no, query);
      reached_count += got_reached;
      partial += !got_reached && got.count() > 1;
    }
  }
  // Floors on the 4000 queries, so agreement is shown on full paths, partial paths and disordered
  // chains alike.
  EXPECT_GT(reached_count, 1000);
  EXPECT_GT(partial, 300);
  EXPECT_GT(chain.disorder, 20);
}

}  // namespace
