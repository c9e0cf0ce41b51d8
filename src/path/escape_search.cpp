// The escape search: a bounded best-first search over the graph's links in
// both directions for a node that lies far enough from a threat, beyond the
// mover. A node's estimate rewards distance from the threat, more so in the
// direction away from it, and counts against its total.
#include <cmath>

#include "path/path_nodes.h"
#include "path/route_measures.h"
#include "path/search_list.h"
#include "platform/math/mtk.h"

namespace {

struct Escape {
  D3DVECTOR mover;
  D3DVECTOR threat;
  D3DVECTOR away;  // mover - threat
  float distance;  // |away|

  // 1 straight away from the threat, -2 straight toward it; 1 everywhere
  // for a mover on the threat, and for a node on the mover.
  float direction_factor(const D3DVECTOR& p) const {
    if (distance == 0) return 1;
    D3DVECTOR v{p.x - mover.x, p.y - mover.y, p.z - mover.z};
    float along = length(v);
    if (along == 0) return 1;
    float cosine = dot_product(v, away) / along / distance;
    return (cosine - 1) * 1.5f + 1;
  }
  i32 threat_distance(const PathNode* n) const { return route_step_cost(threat, n->pos); }
  // Truncated toward zero; positions that are not numbers give 0.
  i32 estimate(const PathNode* n) const {
    float v = float(threat_distance(n)) * direction_factor(n->pos);
    return std::isfinite(v) ? i32(v) : 0;
  }
};

}  // namespace

int PathNodes::find_escape(const D3DVECTOR& mover, const D3DVECTOR& threat, D3DVECTOR& out, float extra_distance,
                           float radius, i32 budget) {
  PathNode* start = nearest_node(mover, radius, nullptr);
  if (!start) return 0;
  Escape e{mover, threat, {mover.x - threat.x, mover.y - threat.y, mover.z - threat.z}, 0};
  e.distance = length(e.away);
  const float required = extra_distance + e.distance;

  const u32 stamp = take_search_stamp();
  SearchRecord& s = start->search;
  start->begin_search(stamp, nullptr);
  s.cost = 0;
  s.estimate = e.estimate(start);
  s.total = route_add(s.cost, -s.estimate);
  s.max_weight = s.weight > 0 ? s.weight : 0;
  PathOpenList& open = open_list();
  open.reset();
  open.add(start);
  PathNode* closed = nullptr;

  for (;;) {
    if (open.empty() || budget < 1) {
      PathNode* best = search_list::pick_best(
          closed, open, [&](const PathNode* n) { return route_add(n->search.cost / 16, -e.threat_distance(n)); });
      if (!best) return 0;
      out = best->pos;
      return 1;
    }
    PathNode* x = open.pop();
    D3DVECTOR ahead{x->pos.x - mover.x, x->pos.y - mover.y, x->pos.z - mover.z};
    if (float(e.threat_distance(x)) >= required && dot_product(ahead, e.away) > 0) {
      out = x->pos;
      return 2;
    }
    SearchRecord& xs = x->search;
    for (i32 i = 0; i < x->link_count; ++i) {
      PathNode* n = x->neighbour_list[i];
      const PathLink* link = x->link_list[i];
      if (n == xs.parent || n->radius < radius || link->width() < radius || !node_set_enabled(n->set)) continue;
      search_list::relax(open, x, n, stamp, true, [&e](const PathNode* node) { return e.estimate(node); });
    }
    search_list::close(closed, x);
    --budget;
  }
}
