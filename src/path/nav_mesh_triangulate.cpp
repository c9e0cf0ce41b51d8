// The constrained triangulation: an advancing front over the outline edges,
// each front edge closed by the best admissible third point, so that the
// ground on the positive side of every outline is covered by positively
// oriented triangles that cross no outline edge, no assist line and no other
// triangle. Only outline points become corners.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/dyn_array.h"
#include "core/err.h"
#include "path/nav_mesh.h"
#include "path/spatial_index.h"

namespace {

// Size of the sorted short list in choose: the 32 lowest-scoring points are tried first, and a
// full scan runs when none of them is admissible.
constexpr int kRanked = 32;

NavVec2 at(const NavLink* l) { return NavVec2::of(*l->point); }

// The root goes through a double, which can round a large i64 either way, so the two loops step it
// to the exact floor. For 24 the cast gives 4, and 5 * 5 = 25 is above 24, so 4 stands.
i64 floor_sqrt(i64 v) {
  i64 r = i64(std::sqrt(double(v)));
  while (r > 0 && r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Clamps to the i32 range: crosses grows its query rectangle by one in i64, so a bound may lie
// just outside i32.
i32 widen(i64 v) { return v < -0x7FFFFFFF ? -0x7FFFFFFF - 1 : v > 0x7FFFFFFF ? 0x7FFFFFFF : i32(v); }

// Whether the segment reaches into the triangle's interior. Lying on an
// edge or touching a corner is not overlapping.
bool segment_overlaps_triangle(NavVec2 s0, NavVec2 s1, const NavVec2 t[3]) {
  // Clips the segment's range 0..1 against the three edge lines: an edge it enters through raises
  // lo, one it leaves through lowers hi, and what remains is the part inside. This needs a
  // positively oriented triangle, as inside is where the cross product is above zero.
  auto all = [&](auto pred) { return pred(t[0]) && pred(t[1]) && pred(t[2]); };
  i32 sx0 = std::min(s0.x, s1.x), sx1 = std::max(s0.x, s1.x);
  i32 sy0 = std::min(s0.y, s1.y), sy1 = std::max(s0.y, s1.y);
  if (all([&](NavVec2 p) { return sx0 > p.x; }) || all([&](NavVec2 p) { return sx1 < p.x; }) ||
      all([&](NavVec2 p) { return sy0 > p.y; }) || all([&](NavVec2 p) { return sy1 < p.y; }))
    return false;
  i32 lo_n = 0, lo_d = 1, hi_n = 1, hi_d = 1;
  for (int i = 0; i < 3; ++i) {
    NavVec2 p = t[i], q = t[(i + 1) % 3], e = q - p;
    i32 c0 = e.cross(s0 - q), c1 = e.cross(s1 - q);
    // The whole segment is on or outside this edge's line; a segment lying along the edge ends
    // here too.
    if (c0 <= 0 && c1 <= 0) return false;
    NavSegmentParams sp;
    bool enters = c0 < 0 && c1 > 0, leaves = c1 < 0 && c0 > 0;
    // An end on the line with the other end inside needs no clipping. With cross values -4 and 12
    // the segment enters at t = 4/16, so lo rises from 0 to 1/4.
    if (!(enters || leaves) || !nav_segment_params(s0, s1, p, q, sp)) continue;
    if (enters && nav_fraction_compare(sp.t, sp.den, lo_n, lo_d) > 0) lo_n = sp.t, lo_d = sp.den;
    if (leaves && nav_fraction_compare(sp.t, sp.den, hi_n, hi_d) < 0) hi_n = sp.t, hi_d = sp.den;
  }
  // Strict, so a range shrunk to one point, such as a touch at a corner, is no overlap.
  return nav_fraction_compare(lo_n, lo_d, hi_n, hi_d) < 0;
}

}  // namespace

// State of one triangulation run. run has set_up build and check the links, loads the front with
// the outline, then takes front edges one at a time, asks choose for a third corner and adds the
// triangle to the mesh.
struct NavMeshTriangulation {
  // A list of segments the triangles must not cross, with its index.
  struct Segments {
    std::vector<FrontEdge> list;
    SpatialIndex index;

    void add(const FrontEdge& e) {
      // Pushed before indexing, so the key is the one-based place in list: the first segment gets
      // 1, and crosses subtracts 1 again.
      list.push_back(e);
      NavVec2 a = at(e.a), b = at(e.b);
      index.add(SpatialKey{u32(list.size()), 0}, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                std::max(a.y, b.y));
    }
  };
  struct Ranked {
    NavLink* link;
    i64 score;
  };

  NavMeshTriangulation(NavMesh& m, NavMesh::MessageFn fn, int use_secondary)
      : mesh(m), message(fn), secondary(use_secondary) {}

  NavMesh& mesh;
  NavMesh::MessageFn message;
  int secondary;
  std::vector<NavLink> links;  // reserved once: links point at each other
  std::unordered_map<const NavPoint*, NavLink*> by_point;
  std::vector<NavLink*> loop_starts;
  // Open edges, each with uncovered ground on the positive side of a -> b. New ones go on the end,
  // and run takes its next edge from the end.
  std::vector<FrontEdge> front;
  std::vector<i32> front_uses;  // per link: front edges it ends
  Segments edges, assists;
  DynArray found{i32(sizeof(SpatialKey)), 2048};

  template <typename... A>
  void say(const char* fmt, A... args) {
    if (message) message(fmt, args...);
  }
  template <typename... A>
  int fail(const char* fmt, A... args) {
    say(fmt, args...);
    err.message(fmt, args...);
    return 0;
  }
  int fail_at(const char* fmt, const NavLink* l) { return fail(fmt, l->point->x, l->point->y); }

  size_t number(const NavLink* l) const { return size_t(l - links.data()); }

  NavLink* append(NavPoint* p) {
    // The vector must not outgrow the capacity reserved in set_up: moving its elements would break
    // next, prev and by_point, which hold link addresses.
    links.push_back(NavLink{p, nullptr, nullptr, nullptr, nullptr});
    by_point.emplace(p, &links.back());
    return &links.back();
  }
  NavLink* find(const NavPoint* p) const {
    auto it = by_point.find(p);
    return it == by_point.end() ? nullptr : it->second;
  }
  NavLink* find_or_append(NavPoint* p) {
    NavLink* l = find(p);
    return l ? l : append(p);
  }

  void push(const FrontEdge& e) {
    // push and take keep front_uses in step with front; changing front in another way would leave
    // the counts wrong.
    front.push_back(e);
    ++front_uses[number(e.a)];
    ++front_uses[number(e.b)];
  }
  FrontEdge take(size_t i) {
    FrontEdge e = front[i];
    front.erase(front.begin() + std::ptrdiff_t(i));
    --front_uses[number(e.a)];
    --front_uses[number(e.b)];
    return e;
  }
  // The last front edge running a -> b, or -1.
  std::ptrdiff_t find_front(const NavLink* a, const NavLink* b) const {
    for (std::ptrdiff_t i = std::ptrdiff_t(front.size()) - 1; i >= 0; --i)
      if (front[size_t(i)].a == a && front[size_t(i)].b == b) return i;
    return -1;
  }

  bool crosses(Segments& s, const NavVec2 tri[3]) {
    i64 x0 = std::min({tri[0].x, tri[1].x, tri[2].x}), x1 = std::max({tri[0].x, tri[1].x, tri[2].x});
    i64 y0 = std::min({tri[0].y, tri[1].y, tri[2].y}), y1 = std::max({tri[0].y, tri[1].y, tri[2].y});
    found.clear(0);
    i32 n = s.index.query_rect(found, widen(x0 - 1), widen(y0 - 1), widen(x1 + 1), widen(y1 + 1));
    for (i32 i = 1; i <= n; ++i) {
      const FrontEdge& e = s.list[static_cast<const SpatialKey*>(found.element_ptr(i))->a - 1];
      if (segment_overlaps_triangle(at(e.a), at(e.b), tri)) return true;
    }
    return false;
  }

  int set_up(BlockArrayBList& outline);
  int run();
  NavLink* choose(NavLink* a, NavLink* b);
};

int NavMeshTriangulation::set_up(BlockArrayBList& outline) {
  // Two links per outline line is the upper bound, reached when no two lines share a point; each
  // block corner adds one more.
  size_t capacity = size_t(outline.count()) * 2;
  for (i32 n = 1; n <= mesh.block_count(); ++n) capacity += size_t(std::max(mesh.block(n)->corner_count, 0));
  links.reserve(capacity);

  for (u32 i = 1; i <= outline.count(); ++i) {
    auto* line = outline.get_as<NavLine>(i);
    NavPoint *f = line->from, *t = line->to;
    say("Source path line : (%d,%d)-(%d,%d)", f->x, f->y, t->x, t->y);
    if (f == t) return fail("an zero-length link at (%d,%d)", f->x, f->y);
    NavLink* a = find_or_append(f);
    NavLink* b = find_or_append(t);
    // Tested before the linking below: a line whose first point has no neighbour yet may begin a
    // new loop. One loop can get several starts, as with A-B, C-D, B-C, D-A, and is then walked
    // from both A and C.
    if (!a->next && !a->prev) loop_starts.push_back(a);
    if (a->next) return fail_at("point at (%d,%d) is linked more than once", a);
    if (b->prev) return fail_at("point at (%d,%d) is linked more than once", b);
    a->next = b;
    b->prev = a;
  }

  for (i32 n = 1; n <= mesh.block_count(); ++n) {
    NavBlock* block = mesh.block(n);
    if (block->corner_count < 3) continue;
    NavLink* first = nullptr;
    NavLink* last = nullptr;
    for (i32 k = 0; k < block->corner_count; ++k) {
      NavLink* l = append(&block->corners[k]);
      if (last) last->next = l, l->prev = last;
      if (!first) first = l;
      last = l;
    }
    last->next = first;
    first->prev = last;
    loop_starts.push_back(first);
  }

  for (size_t i = loop_starts.size(); i-- > 0;) {
    NavLink* start = loop_starts[i];
    if (!start->next && !start->prev) {
      loop_starts.erase(loop_starts.begin() + std::ptrdiff_t(i));
      continue;
    }
    size_t steps = 0;
    NavLink* l = start;
    do {
      // run reads next of every link without a test, so an open chain has to be refused here.
      if (!l->next || !l->prev) return fail_at("point at (%d,%d) is not linked to two other points", l);
      l = l->next;
      if (++steps > links.size() + 1) return fail_at("point at (%d,%d) is closed in circular link", start);
    } while (l != start);
  }

  if (BlockArrayBList* assist = mesh.lines(NavLineSet::assist)) {
    for (u32 i = 1; i <= assist->count(); ++i) {
      auto* line = assist->get_as<NavLine>(i);
      NavPoint *f = line->from, *t = line->to;
      say("Assist Line : (%d,%d)-(%d,%d)", f->x, f->y, t->x, t->y);
      if (f == t) return fail("an zero-length link at (%d,%d)", f->x, f->y);
      // Ends off the outlines would leave links without a loop to follow.
      NavLink* a = find(f);
      NavLink* b = find(t);
      if (!a) return fail("assist line end at (%d,%d) is not an outline point", f->x, f->y);
      if (!b) return fail("assist line end at (%d,%d) is not an outline point", t->x, t->y);
      for (NavLink* l : {a->assist_next ? a : nullptr, b->assist_prev ? b : nullptr}) {
        if (!l) continue;
        say("point at (%d,%d) is linked more than one assist line", l->point->x, l->point->y);
        err.message("point at (%d,%d) is linked more than once", l->point->x, l->point->y);
        return 0;
      }
      a->assist_next = b;
      b->assist_prev = a;
    }
  }
  return 1;
}

// The third corner for the front edge a -> b, or null.
NavLink* NavMeshTriangulation::choose(NavLink* a, NavLink* b) {
  NavVec2 pa = at(a), pb = at(b), e = pb - pa;
  Ranked ranked[kRanked];
  int count = 0;
  for (NavLink& c : links) {
    NavVec2 pc = at(&c);
    if (e.cross(pc - pb) <= 0) continue;
    i64 s = nav_candidate_score(pc, pa, pb);
    if (count == kRanked && s >= ranked[kRanked - 1].score) continue;
    // Equal scores go after those already listed, so the earlier link wins a tie, as it does in
    // the full scan. With 32 listed and a place at index 5, the last entry is dropped and entries
    // 5 to 30 move to 6 to 31.
    Ranked* pos = std::upper_bound(ranked, ranked + count, s, [](i64 v, const Ranked& r) { return v < r.score; });
    if (count == kRanked) --count;
    std::move_backward(pos, ranked + count, ranked + count + 1);
    *pos = Ranked{&c, s};
    ++count;
  }

  NavLink* best = nullptr;
  i64 best_score = 0;
  auto accept = [&](NavLink* c, i64 s) {
    // The cheap refusals come before the crossing tests. A link at which no front edge ends has no
    // open edge left to join, so it is refused as well.
    if (c == a || c == b || (best && s >= best_score) || front_uses[number(c)] == 0) return false;
    const NavVec2 tri[3] = {pa, pb, at(c)};
    if (crosses(edges, tri) || crosses(assists, tri)) return false;
    best = c;
    best_score = s;
    return true;
  };
  // The list is sorted, so the first admissible entry is the best one.
  for (int i = 0; i < count; ++i)
    if (accept(ranked[i].link, ranked[i].score)) return best;
  for (NavLink& c : links) {
    NavVec2 pc = at(&c);
    if (e.cross(pc - pb) > 0) accept(&c, nav_candidate_score(pc, pa, pb));
  }
  return best;
}

int NavMeshTriangulation::run() {
  BlockArrayBList* outline = mesh.lines(secondary ? NavLineSet::secondary : NavLineSet::path);
  if (!mesh.points() || !outline) {
    say("no point or no path line, finished");
    return 1;
  }
  if (!set_up(*outline)) return 0;
  i32 old_count = mesh.polygon_count();

  i32 max_x = 0, max_y = 0;
  i64 longest = 0;
  for (const NavLink& l : links) {
    max_x = std::max(max_x, l.point->x);
    max_y = std::max(max_y, l.point->y);
    NavVec2 d = NavVec2::of(*l.next->point) - NavVec2::of(*l.point);
    longest = std::max(longest, floor_sqrt(i64(d.x) * d.x + i64(d.y) * d.y));
  }
  // A cell is at least as wide as the longest outline edge and a sixteenth of the larger
  // coordinate: a longest edge of 100 and a maximum of 3200 give 200. The clamp below keeps the
  // size from being zero.
  i64 cell = std::max<i64>(longest, std::max(max_x, max_y) / 16);
  u32 cell_size = u32(std::clamp<i64>(cell, 1, 0x7FFFFFFF));
  edges.index.init(u32(max_x) + 1, u32(max_y) + 1, cell_size);
  assists.index.init(u32(max_x) + 1, u32(max_y) + 1, cell_size);

  front_uses.assign(links.size(), 0);
  for (NavLink& l : links) {
    FrontEdge e{&l, l.next, 1, 0, nullptr};
    push(e);
    edges.add(e);
    if (l.assist_next) assists.add(FrontEdge{&l, l.assist_next, 0, 0, nullptr});
  }

  i16 cost = secondary ? 4 : 1;
  // For a square A B C D, the edge D->A with corner B closes A->B and pushes D->B; that edge with
  // corner C then closes B->C and C->D, which empties the front after two triangles.
  while (!front.empty()) {
    FrontEdge e = take(front.size() - 1);
    NavLink *a = e.a, *b = e.b;
    NavLink* c = choose(a, b);
    if (!c)
      return fail("cannot form triangle on edge (%d,%d)-(%d,%d)", a->point->x, a->point->y, b->point->x, b->point->y);
    say("resolving line : (%d,%d)-(%d,%d), result : (%d,%d)", a->point->x, a->point->y, b->point->x, b->point->y,
        c->point->x, c->point->y);
    NavPoint* corners[3] = {a->point, b->point, c->point};
    // Side 1 is a-b, side 2 is b-c and side 3 is c-a; the neighbour numbers set below rely on this
    // corner order.
    NavPolygon* t = mesh.add_polygon(corners, 3, cost, 0);

    if (!e.constraint) {
      edges.add(e);
      if (e.polygon) t->set_neighbour(1, e.polygon, e.edge);
    }
    // The other two edges close a front edge running the same way, or
    // become front edges facing away from the triangle.
    const struct {
      NavLink *from, *to;
      i32 edge;
      bool outline;
    } sides[2] = {{b, c, 2, c == b->next}, {c, a, 3, c == a->prev}};
    for (const auto& s : sides) {
      std::ptrdiff_t i = find_front(s.from, s.to);
      if (i >= 0) {
        FrontEdge closed = take(size_t(i));
        if (closed.polygon) t->set_neighbour(s.edge, closed.polygon, closed.edge);
      } else {
        push(FrontEdge{s.to, s.from, 0, u16(s.edge), t});
      }
      // Outline sides were indexed before the loop; other sides are added now so that later
      // triangles cannot cross them.
      if (!s.outline) edges.add(FrontEdge{s.from, s.to, 0, 0, nullptr});
    }
  }

  // The front joins triangles of this run to each other; sides shared with older polygons are
  // matched here.
  if (old_count > 0) mesh.link_new_polygons(old_count);
  say("Normal finish, %d points, %d path lines, result in %d triangles", mesh.point_count(), i32(outline->count()),
      mesh.polygon_count() - old_count);
  return 1;
}

int NavMesh::triangulate(int secondary, MessageFn message) {
  NavMeshTriangulation builder{*this, message, secondary};
  return builder.run();
}

void NavMesh::link_new_polygons(i32 old_count) {
  i32 count = polygon_count();
  if (old_count < 1 || old_count >= count) return;
  for (i32 i = old_count + 1; i <= count; ++i) {
    NavPolygon* p = polygon(i);
    // Two sides match when they join the same two points in opposite directions. Points are
    // compared by address, and the last side asks for vertex_count + 1, so this relies on vertex
    // wrapping round to the first corner.
    for (i32 k = 1; k <= p->vertex_count; ++k) {
      if (p->neighbours[k - 1]) continue;
      const NavPoint* from = p->vertex(k);
      const NavPoint* to = p->vertex(k + 1);
      for (i32 j = 1; j <= old_count && !p->neighbours[k - 1]; ++j) {
        NavPolygon* q = polygon(j);
        for (i32 m = 1; m <= q->vertex_count; ++m)
          if (!q->neighbours[m - 1] && q->vertex(m) == to && q->vertex(m + 1) == from) {
            p->set_neighbour(k, q, m);
            break;
          }
      }
    }
  }
}
