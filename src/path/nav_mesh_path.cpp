// Best-first search over the polygons of a navigation mesh. The order key is
// (highest cost class met, priority): a route through cheaper ground wins
// even when it is longer. Search state lives in the polygons, valid while
// their stamp is the current search's, so a search allocates nothing but
// the growth of child lists.
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "core/misc.h"
#include "path/nav_mesh.h"
#include "path/nav_path.h"
#include "path/open_list.h"

namespace {

constexpr const char* kNavMeshPathSource = "gxpath/pathsp";

i32 wrap(i64 v) { return i32(u32(u64(v))); }

i32 priority(const NavPolygon& p, i32 g, i32 h, i32 selector, i32 weight) {
  const i64 dx = i64(p.max.x) - p.min.x, dy = i64(p.max.y) - p.min.y;
  const i64 extent = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
  i64 factor = p.id % 3 == selector ? 6 : 4;
  return wrap(i64(g) + h - extent * factor * weight);
}

// a comes before b (or together with it) by the key.
i64 key_order(i32 a_max, i32 a_f, i32 b_max, i32 b_f) { return a_max != b_max ? i64(a_max) - b_max : i64(a_f) - b_f; }

i32 centre_distance(const NavPolygon& a, i32 x, i32 y) { return Misc::distance(a.centre_x, a.centre_y, x, y); }

void polygon_portal(const NavPolygon& p, i32 k, i32 out_a[3], i32 out_b[3]) {
  const NavPoint& a = *p.vertex(k);
  const NavPoint& b = *p.vertex(k + 1);
  out_a[0] = a.x, out_a[1] = a.y, out_a[2] = a.z;
  out_b[0] = b.x, out_b[1] = b.y, out_b[2] = b.z;
}

// The open list's view of a polygon: key (highest cost class, priority), and
// a cost drop goes first when its priority does not exceed the first's.
struct PolygonOpenTraits {
  static int compare(const NavPolygon* a, const NavPolygon* b) {
    i64 d = key_order(a->max_class, a->f, b->max_class, b->f);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  static bool head_first(const NavPolygon* p, const NavPolygon* head) { return p->f <= head->f; }
  static NavPolygon*& next(NavPolygon* p) { return p->next_in_list; }
  static u32 order(const NavPolygon* p) { return p->search_order; }
  static u32& order(NavPolygon* p) { return p->search_order; }
  static i32& slot(NavPolygon* p) { return p->open_slot; }
};

using PolygonOpenList = OpenList<NavPolygon, PolygonOpenTraits>;

// Portals from the polygon back along its parent chain to the start. Costs
// wrap at 32 bits, so on an absurd mesh a cost drop can re-parent a polygon
// below its own descendant; a chain longer than the mesh is such a loop.
void add_portals(NavPolygon* p, NavPath& path, i32 polygons) {
  for (i32 steps = 0; p && p->search_parent && steps < polygons; p = p->search_parent, ++steps) {
    i32 k = p->edge_to(p->search_parent);
    if (k < 1) break;
    i32 a[3], b[3];
    polygon_portal(*p, k, a, b);
    path.add_portal(a, b);
  }
}

class Search {
 public:
  Search(PolygonOpenList& open, i32 polygons, i32 stamp, i32 selector, i32 weight, i32 sx, i32 sy, i32 gx, i32 gy,
         float size)
      : polygons_(polygons),
        stamp_(stamp),
        selector_(selector),
        weight_(weight),
        sx_(sx),
        sy_(sy),
        gx_(gx),
        gy_(gy),
        sized_(size >= 200.0f),
        open_(open) {}

  // True when the goal's polygon was reached.
  bool run(NavPolygon* s, float goal_x, float goal_y, NavPath& path, i32 limit) {
    if (s->contains(goal_x, goal_y, 0, false)) return true;
    s->search_reset(stamp_, nullptr);
    s->g = 0;
    s->h = Misc::distance(sx_, sy_, gx_, gy_);
    s->f = priority(*s, s->g, s->h, selector_, weight_);
    s->class_sum = s->cost_class;
    s->max_class = s->cost_class > 0 ? s->cost_class : 0;
    start_ = s;
    open_.reset();
    open_.add(s);
    closed_ = nullptr;
    for (; !open_.empty() && limit > 0; --limit) {
      NavPolygon* n = open_.pop();
      if (n->contains(goal_x, goal_y, 0, false)) {
        add_portals(n, path, polygons_);
        return true;
      }
      expand(n);
      n->next_in_list = closed_;
      closed_ = n;
      n->closed = 1;
    }
    fall_back(path);
    return false;
  }

 private:
  i32 step_from(const NavPolygon& n, const NavPolygon& m) const {
    return &n == start_ ? centre_distance(m, sx_, sy_) : centre_distance(m, n.centre_x, n.centre_y);
  }

  void expand(NavPolygon* n) {
    for (i32 k = 1; k <= n->vertex_count; ++k) {
      NavPolygon* m = n->neighbour(k);
      // A damaged neighbour list may name the polygon itself: lowering it
      // would open it again and close it twice, a closed list with no end.
      if (!m || m == n || m == n->search_parent || m->block_state == 1 || (m->block_state == -1 && sized_)) continue;
      bool touched = m->search_stamp == stamp_;
      if (!touched) m->search_reset(stamp_, n);
      i32 g = wrap(i64(n->g) + step_from(*n, *m));
      if (!touched) m->h = centre_distance(*m, gx_, gy_);
      i32 f = priority(*m, g, m->h, selector_, weight_);
      i32 max = n->max_class > m->cost_class ? n->max_class : m->cost_class;
      i32 sum = wrap(i64(n->class_sum) + m->cost_class);
      if (!touched) {
        store(m, g, f, max, sum);
        open_.add(m);
        continue;
      }
      if (key_order(max, f, m->max_class, m->f) >= 0) continue;
      m->set_search_parent(n);
      store(m, g, f, max, sum);
      if (!m->closed) open_.lower(m);
      propagate(m);
    }
  }

  static void store(NavPolygon* m, i32 g, i32 f, i32 max, i32 sum) {
    m->g = g;
    m->f = f;
    m->max_class = i16(max);
    m->class_sum = sum;
  }

  // New costs down the polygon's search subtree; an explicit stack, since
  // the subtree can hold thousands of polygons.
  void propagate(NavPolygon* root) {
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
      NavPolygon* p = stack_.back();
      stack_.pop_back();
      for (i32 i = 0; i < p->child_count; ++i) {
        NavPolygon* c = p->children[i];
        if (c == root) continue;  // a cycle would never end
        const i32 g = wrap(i64(p->g) + centre_distance(*c, p->centre_x, p->centre_y));
        const i32 f = priority(*c, g, c->h, selector_, weight_);
        // An open polygon's new key leaves it where it stands.
        if (!c->closed && (f != c->f || p->max_class != c->max_class)) open_.keep_in_place();
        c->g = g;
        c->f = f;
        c->max_class = p->max_class;
        c->class_sum = p->class_sum;
        stack_.push_back(c);
      }
    }
  }

  void fall_back(NavPath& path) {
    // The first polygon with the smallest score, most recently closed first
    // and then in open-list order.
    auto score = [](const NavPolygon* p) { return i64(p->h) + p->g / 16; };
    NavPolygon* best = nullptr;
    i64 best_score = 0;
    for (NavPolygon* p = closed_; p; p = p->next_in_list)
      if (!best || score(p) < best_score) best = p, best_score = score(p);
    i64 open_score = 0;
    if (NavPolygon* first = open_.first_smallest(score, open_score); first && (!best || open_score < best_score))
      best = first;
    if (!best) return;
    path.set_destination(best->centre_x, best->centre_y, best->centre_z);
    NavVec2 from{best->centre_x, best->centre_y}, goal{gx_, gy_};
    double best_t = 0;
    for (i32 k = 1; k <= best->vertex_count; ++k) {
      const NavPoint& a = *best->vertex(k);
      const NavPoint& b = *best->vertex(k + 1);
      NavSegmentParams sp;
      if (!nav_segment_params(from, goal, NavVec2::of(a), NavVec2::of(b), sp)) continue;
      if (sp.u < 0 || sp.u > sp.den || double(sp.t) / sp.den <= best_t) continue;
      best_t = double(sp.t) / sp.den;
      // Along the edge in the mesh's 32-bit wrapping arithmetic.
      const auto along = [&](i32 p, i32 q) { return wrap(i64(p) + mul_div_round(wrap(i64(q) - p), sp.u, sp.den)); };
      path.set_destination(along(a.x, b.x), along(a.y, b.y), along(a.z, b.z));
    }
    add_portals(best, path, polygons_);
  }

  i32 polygons_, stamp_, selector_, weight_;
  i32 sx_, sy_, gx_, gy_;
  bool sized_;
  NavPolygon* start_ = nullptr;
  PolygonOpenList& open_;
  NavPolygon* closed_ = nullptr;
  std::vector<NavPolygon*> stack_;
};

}  // namespace

void NavPolygon::search_reset(i32 stamp, NavPolygon* parent) {
  search_stamp = stamp;
  search_parent = nullptr;
  next_in_list = nullptr;
  if (child_capacity < vertex_count) {
    if (children) mem.del(children, kNavMeshPathSource, __LINE__);
    children =
        static_cast<NavPolygon**>(mem.add(u32(vertex_count) * u32(sizeof(NavPolygon*)), kNavMeshPathSource, __LINE__));
    child_capacity = i16(vertex_count);
  }
  child_count = 0;
  closed = 0;
  open_slot = -1;
  set_search_parent(parent);
}

void NavPolygon::set_search_parent(NavPolygon* parent) {
  if (parent == search_parent) return;
  if (NavPolygon* old = search_parent) {
    // The old parent's last child takes this one's place.
    NavPolygon* last = old->children[--old->child_count];
    old->children[child_slot] = last;
    last->child_slot = child_slot;
  }
  search_parent = parent;
  if (!parent) return;
  if (parent->child_count >= parent->child_capacity) {
    // A parent has at most one child per edge; grow all the same rather
    // than write past the list.
    i32 grown = parent->child_capacity + 4;
    auto* list =
        static_cast<NavPolygon**>(mem.add(u32(grown) * u32(sizeof(NavPolygon*)), kNavMeshPathSource, __LINE__));
    if (parent->children) {
      std::memcpy(list, parent->children, size_t(parent->child_count) * sizeof(NavPolygon*));
      mem.del(parent->children, kNavMeshPathSource, __LINE__);
    }
    parent->children = list;
    parent->child_capacity = i16(grown);
  }
  child_slot = parent->child_count;
  parent->children[parent->child_count++] = this;
}

int NavMesh::find_path(float sx, float sy, float sz, float gx, float gy, float gz, NavPath& path, float size,
                       i32 start_id, i32 limit, float smooth_near, float smooth_far, float, bool* reached) {
  if (reached) *reached = false;
  path.clear();
  if (!polygons_) return 0;
  if (start_id == 0) start_id = find_polygon_near_height(sx, sy, sz, size);
  if (start_id == 0) start_id = nearest_polygon(nav_trunc(sx), nav_trunc(sy));
  NavPolygon* s = polygon(start_id);
  if (!s) return 0;
  if (search_stamp_counter_ == 0) {
    for (i32 i = 1; i <= polygon_count(); ++i) polygon(i)->search_stamp = 0;
    search_stamp_counter_ = 1;
  }
  i32 stamp = search_stamp_counter_++;
  i32 igx = nav_trunc(gx), igy = nav_trunc(gy), igz = nav_trunc(gz);
  path.reset(nav_trunc(sx), nav_trunc(sy), nav_trunc(sz), igx, igy, igz);
  // Meshes are searched from the main thread only, one search at a time, so
  // one open list serves them all and keeps its storage.
  static PolygonOpenList open;
  Search search(open, polygon_count(), stamp, -1, size_bonus_weight_, nav_trunc(sx), nav_trunc(sy), igx, igy, size);
  bool ok = search.run(s, gx, gy, path, limit);
  if (ok) path.set_destination(igx, igy, igz);
  path.smooth(size, smooth_near, smooth_far);
  if (reached) *reached = ok;
  return ok && float(igx) == gx && float(igy) == gy ? 1 : 0;
}
