// Way points: the list, the planner that lays them along a route, the sweep
// that tests a straight move of a disc through the graph, and smoothing.
#include "path/way_point_list.h"

#include <cmath>

#include "core/file.h"
#include "core/misc.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "platform/bytes.h"
#include "platform/math/mtk.h"

// ---------------------------------------------------------------- the list

WayPointList::WayPointList() : points_(i32(sizeof(WayPoint)), kStep) {}

WayPointList::WayPointList(const WayPointList& other)
    : points_(i32(sizeof(WayPoint)), other.points_.growth_step(), other.points_.capacity()) {
  assign(other);
}

void WayPointList::assign(const WayPointList& other) {
  if (&other == this) return;
  points_.clear(0);
  for (i32 i = 0; i < other.size(); ++i) points_.add(other.get(i));
}

void WayPointList::add(float x, float y, float z, i32 type, u32 flags) {
  WayPoint p{x, y, z, type, flags, {}};
  points_.add(&p);
}

void WayPointList::insert(float x, float y, float z, i32 type, i32 position, u32 flags) {
  WayPoint p{x, y, z, type, flags, {}};
  points_.insert_at(position < 1 ? 1 : position, &p);
}

void WayPointList::remove(i32 i) {
  if (i >= 0 && i < size()) points_.remove(i + 1);
}

void WayPointList::set_last(const D3DVECTOR& p, i32 type) {
  if (size() < 2) return;
  WayPoint* w = last();
  w->x = p.x, w->y = p.y, w->z = p.z;
  w->type = type;
}

int WayPointList::save(File& file) const { return points_.save(file); }

int WayPointList::load(File& file) {
  // An image of other records would be taken whole by the array: look at
  // its record size first.
  i32 at = file.tell();
  u8 image[DynArray::kImageSize];
  if (!file.read(image, sizeof image)) return 0;
  file.seek(at, 0);
  if (le::u32_at(image + 16) != sizeof(WayPoint)) return 0;
  // The array takes its body size from the image: an empty body of more
  // points than any route has is a damaged image, not a list.
  u32 capacity = le::u32_at(image), count = le::u32_at(image + 12);
  if (capacity > kMaxLoadedCapacity && capacity > count) return 0;
  return points_.load(file);
}

// ---------------------------------------------------------------- geometry

namespace {

D3DVECTOR plus(const D3DVECTOR& a, const D3DVECTOR& b, float s = 1) {
  return D3DVECTOR{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}
D3DVECTOR minus(const D3DVECTOR& a, const D3DVECTOR& b) { return D3DVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
float distance(const D3DVECTOR& a, const D3DVECTOR& b) { return length(minus(a, b)); }
float ground_dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y; }
float at_least_zero(float v) { return v > 0 ? v : 0; }

bool shares_type(const PathNode* a, const PathNode* b) { return a && b && a->type != 0 && a->type == b->type; }

// A point pulled in to the node's disc shrunk by r when it lies outside.
D3DVECTOR pull_in(const D3DVECTOR& p, const PathNode* node, float r) {
  float reach = node->radius - r;
  D3DVECTOR v = minus(p, node->pos);
  float d = length(v);
  if (d <= reach || d == 0) return p;
  return plus(node->pos, v, reach / d);
}

// The larger t with |p + t d - c| = radius (d of unit length), or -1 when
// the ray misses the sphere.
float exit_distance(const D3DVECTOR& p, const D3DVECTOR& d, const D3DVECTOR& c, float radius) {
  D3DVECTOR v = minus(p, c);
  float b = dot_product(d, v);
  float disc = b * b - (length_sq(v) - radius * radius);
  return disc < 0 ? -1 : -b + std::sqrt(disc);
}

// A corridor as walked from node `from` to node `to`: the ground direction
// of the walk, the side vector to its left and the half-width. Without a
// link, the direction between the nodes and no width.
struct Corridor {
  D3DVECTOR origin;  // a point of the line
  D3DVECTOR e;       // unit ground direction toward `to`
  D3DVECTOR side;    // unit ground vector left of e
  float width;

  Corridor(const PathLink* link, const PathNode* from, const PathNode* to) {
    origin = from->pos;
    if (link) {
      bool forward = link->a == from || link->b == to;
      e = forward ? link->dir : D3DVECTOR{-link->dir.x, -link->dir.y, 0};
      side = forward ? link->normal : D3DVECTOR{-link->normal.x, -link->normal.y, 0};
      width = link->width();
      origin = link->a->pos;
    } else {
      D3DVECTOR d = minus(to->pos, from->pos);
      d.z = 0;
      vector_normalize(e, d);
      side = D3DVECTOR{-e.y, e.x, 0};
      width = 0;
    }
  }
  // The ground offset of p from the line (perpendicular to it).
  D3DVECTOR offset(const D3DVECTOR& p) const {
    D3DVECTOR v = minus(p, origin);
    float along = ground_dot(v, e);
    return D3DVECTOR{v.x - e.x * along, v.y - e.y * along, 0};
  }
  float sideways(const D3DVECTOR& p) const {
    D3DVECTOR o = offset(p);
    return std::sqrt(o.x * o.x + o.y * o.y);
  }
  // p moved sideways to the corridor's edge at width - r.
  D3DVECTOR into(const D3DVECTOR& p, float r) const {
    float s = sideways(p), m = at_least_zero(width - r);
    float sign = ground_dot(side, offset(p)) <= 0 ? 1.0f : -1.0f;
    return plus(p, side, (s - m) * sign);
  }
  // Where a route spread j meets the node's disc shrunk by r, on the side
  // the corridor leaves (+1) or enters (-1) it.
  D3DVECTOR spread_point(const PathNode* node, float r, float j, float leaving) const {
    float across = j * at_least_zero(width - r), a = at_least_zero(node->radius - r);
    float along = std::sqrt(at_least_zero(a * a - across * across));
    return plus(plus(node->pos, side, across), e, along * leaving);
  }
};

// The first of x's links with y at one end.
PathLink* link_between(const PathNode* x, const PathNode* y) {
  for (i32 i = 0; i < x->link_count; ++i)
    if (x->neighbour_list[i] == y) return x->link_list[i];
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the planner

void PathNodes::add_way_point(WayPointList& list, float x, float y, float z, i32 type, u32 flags) {
  list.add(x, y, z, type, flags);
}

int PathNodes::plan_path(const D3DVECTOR& start, const D3DVECTOR& goal, WayPointList& out, float radius, i32 budget,
                         PathNode*& last, i32 smooth_from) {
  if (!nodes_) return 0;
  PathNode *s, *g;
  PathLink *start_link, *goal_link;
  if (!snap_ends(start, goal, radius, s, g, start_link, goal_link)) {
    last = nullptr;
    return 0;
  }
  const float r = radius;
  int result = 1;
  if (s == g) {
    out.add(start, s->type);
    if (r <= g->radius) {
      bool kept_to_link = goal_link && goal_link->a->type == goal_link->b->type && s->type != 0;
      if (distance(goal, g->pos) > g->radius - r && !kept_to_link) {
        D3DVECTOR d;
        vector_normalize(d, minus(goal, start));
        out.add(plus(start, d, sweep(start, d, distance(goal, start), r)), 0);
      } else {
        out.add(goal, 0);
      }
    }
    last = s;
  } else if (distance(start, g->pos) < g->radius) {
    out.add(start, g->type);
    if (r <= g->radius) out.add(pull_in(goal, g, r), g->type);
    last = s;
  } else if (distance(goal, s->pos) < s->radius) {
    out.add(start, s->type);
    if (r <= s->radius) out.add(pull_in(goal, s, r), s->type);
    last = s;
  } else {
    NodeStack route;
    if (search_route(s, g, take_search_stamp(), route, r, budget)) {
      D3DVECTOR target = goal;
      i32 n = route.get_count();
      PathNode* prev = route.peek(n - 1);
      PathNode* bottom = route.peek(n);
      // A goal in a corridor kept to by its type: along the link when the
      // route comes through it, else at the node.
      if (goal_link && goal_link->a->type == goal_link->b->type && goal_link->a->type != 0) {
        if (goal_link->a == prev || goal_link->b == bottom)
          route.remove(n);
        else
          target = bottom->pos;
      }
      PathNode* end = route.peek(route.get_count());
      if (end->type != 0 && distance(target, end->pos) > end->radius - r) target = end->pos;
      build_way_points(route, out, start, target, r, s, start_link, g, goal_link);
      last = end;
    } else {
      last = route.get_count() > 0 ? route.peek(route.get_count()) : nullptr;
      build_way_points(route, out, start, goal, r, s, start_link, g, goal_link);
      result = 0;
    }
  }
  out.smooth(*this, r, smooth_from);
  return result;
}

void PathNodes::build_way_points(const NodeStack& route, WayPointList& out, const D3DVECTOR& start,
                                 const D3DVECTOR& goal, float radius, PathNode* start_node, PathLink* start_link,
                                 PathNode* goal_node, PathLink* goal_link) {
  (void)start_node;
  (void)goal_link;
  const i32 n = route.get_count();
  if (n == 0) return;
  const float r = radius;
  out.add(start, 0);
  PathNode* x = route.peek(0);
  D3DVECTOR q = start;

  // Into the start node: back inside the start's corridor, then its disc.
  if (!(shares_type(x, route.peek(1)) && distance(start, x->pos) <= r)) {
    if (start_link && start_link->width() > r) {
      PathNode* other = start_link->a == x ? start_link->b : start_link->a;
      Corridor c(start_link, other, x);
      if (c.sideways(q) > start_link->width() - r) {
        q = c.into(q, r);
        out.add(q, 0);
        if (shares_type(x, route.peek(1)) && distance(start, x->pos) > r) out.add(x->pos, x->type);
      }
    }
    if (x->radius > r && distance(q, x->pos) > x->radius - r) {
      if (!shares_type(x, route.peek(1))) q = pull_in(q, x, r);
      out.add(q, 0);
    }
  }

  // One spread for the whole route keeps it to one side of every corridor.
  const float j = (misc.random_unit() - 0.5f) * 2;
  PathNode* prev = nullptr;
  PathLink* prev_link = nullptr;
  for (i32 i = 0; i <= n; ++i) {
    PathNode* y = i < n ? route.peek(i + 1) : nullptr;
    PathLink* k = y ? link_between(x, y) : nullptr;
    if (i >= 1 && distance(q, x->pos) > x->radius - r) {
      if (shares_type(prev, x)) {
        if (i == n && distance(goal, x->pos) <= x->radius) {
          out.add(goal, x->type);
          return;
        }
        q = x->pos;
        out.add(q, x->type);
      } else if (shares_type(x, y)) {
        q = x->pos;
        out.add(q, 0);
      } else {
        Corridor in(prev_link, prev, x);
        // A goal inside the last corridor needs no point at the goal node.
        if (!(x == goal_node && in.sideways(goal) < in.width)) {
          q = in.spread_point(x, r, j, -1);
          out.add(q, 0);
        }
      }
    }
    if (y && !shares_type(x, y)) {
      Corridor next(k, x, y);
      if (next.sideways(q) > next.width - r) {
        q = i >= 1 ? next.spread_point(x, r, j, 1) : next.into(q, r);
        out.add(q, 0);
      }
    }
    prev = x;
    prev_link = k;
    x = y;
  }

  PathNode* bottom = route.peek(n);
  if (bottom != goal_node)
    out.set_last(bottom->pos, 0);
  else if (r <= goal_node->radius)
    out.add(pull_in(goal, goal_node, r), 0);
}

// ---------------------------------------------------------------- the sweep

float PathNodes::sweep(const D3DVECTOR& from, const D3DVECTOR& d, float length_limit, float radius) {
  if (length_limit <= 0) return 1;
  const float r = radius;
  D3DVECTOR p = from;
  float travelled = 0;
  PathNode* previous = nullptr;
  // Every pass moves into another disc or corridor; the bound only guards
  // against positions too large for the steps to move them.
  const i32 passes = get_node_count() + get_link_count() + 8;
  for (i32 pass = 0; pass < passes; ++pass) {
    PathLink* link = nullptr;
    PathNode* node = nearest_node(pass == 0 ? p : plus(p, d, 0.1f), r, &link);
    if (!node || node == previous) break;
    previous = node;
    bool contained = false, advanced = false;
    auto advance = [&](float t) {
      p = plus(p, d, t);
      travelled += t;
      advanced = true;
      return travelled >= length_limit;
    };

    if (node->radius >= r && distance(p, node->pos) <= node->radius - r) {
      contained = true;
      float t = exit_distance(p, d, node->pos, node->radius - r);
      if (t > 1 && advance(t)) return length_limit;
    }

    if (!link) {
      // The node's link that leaves it most nearly along d.
      float best = 0;
      for (i32 i = 0; i < node->link_count; ++i) {
        PathLink* l = node->link_list[i];
        if (!node_set_enabled(node->neighbour_list[i]->set)) continue;
        float along = ground_dot(l->dir, d) * (l->a == node ? 1.0f : -1.0f);
        if (!link || along > best) link = l, best = along;
      }
    }
    PathNode* far = nullptr;
    if (link) {
      bool forward = ground_dot(minus(link->b->pos, link->a->pos), d) >= 0;
      PathNode* near = forward ? link->a : link->b;
      far = forward ? link->b : link->a;
      D3DVECTOR u = minus(far->pos, near->pos);
      u.z = 0;
      float segment = std::sqrt(ground_dot(u, u));
      vector_normalize(u, u);
      D3DVECTOR side{-u.y, u.x, 0};
      D3DVECTOR rel = minus(p, near->pos);
      float across = ground_dot(rel, side), along = ground_dot(rel, u), band = link->width() - r;
      if (link->width() >= r && std::fabs(across) < band && along >= 0 && along <= segment) {
        contained = true;
        float rate = ground_dot(d, side);
        float t = rate > 0 ? (band - across) / rate : rate < 0 ? (-band - across) / rate : 1e6f;
        float forward_rate = ground_dot(d, u);
        if (forward_rate > 0) {
          float to_end = (segment - r - along) / forward_rate;
          if (to_end > 0 && to_end < t) t = to_end;
        }
        if (t > 1 && advance(t)) return length_limit;
      }
    }
    if (!contained || !advanced) break;

    if (far && far->radius > r && distance(p, far->pos) > far->radius - r) {
      float t = exit_distance(p, d, far->pos, far->radius - r);
      if (t > 1 && advance(t)) return length_limit;
    }
  }
  return travelled;
}

// ---------------------------------------------------------------- smoothing

bool WayPointList::reaches(PathNodes& graph, float radius, i32 from, i32 to) const {
  D3DVECTOR a = get(from)->position(), b = get(to)->position();
  D3DVECTOR d = minus(b, a);
  float span = length(d);
  vector_normalize(d, d);
  return graph.sweep(a, d, span, radius) >= span;
}

void WayPointList::smooth(PathNodes& graph, float radius, i32 from) {
  constexpr int kMaxFailures = 5;
  if (from < 0) from = 0;
  // Forward: from each point, skip the type-0 points ahead that a straight
  // move passes by.
  for (i32 i = from; size() - 1 - i >= 2;) {
    if (get(i + 1)->type != 0) {
      ++i;
      continue;
    }
    i32 next = i + 1;
    int failures = 0;
    for (i32 j = i + 2; j < size();) {
      if (get(j)->type != 0) {
        next = j;
        break;
      }
      if (reaches(graph, radius, i, j)) {
        remove(j - 1);
      } else {
        if (++failures > kMaxFailures) break;
        ++j;
      }
    }
    i = next;
  }
  // Backward: from each type-0 point, skip the type-0 points behind it.
  for (i32 i = size() - 1; i - 2 >= from; --i) {
    if (get(i)->type != 0) continue;
    for (i32 j = i - 2; j >= from; --j) {
      if (get(j + 1)->type != 0 || get(j)->type != 0 || !reaches(graph, radius, i, j)) break;
      remove(j + 1);
      --i;
    }
  }
}
