// Straight moves across the polygons of one mesh: where a segment leaves a
// polygon and into which neighbour, and a ray walked across open polygons
// until something stops it.
#include "path/nav_mesh.h"
#include "path/nav_path.h"

namespace {

// Which polygon a sized mover may walk into.
bool walkable(const NavPolygon* p, float size) {
  return p && p->block_state != 1 && !(p->block_state == -1 && size > 0);
}

}  // namespace

int NavMesh::trace_segment(i32& neighbour_id, NavVec2& exit, i32 polygon_id, NavVec2 from, NavVec2 to) const {
  const NavPolygon* p = polygon(polygon_id);
  if (!p) return 0;
  neighbour_id = 0;
  double t_out = -1e10, t_in = 1e10;
  NavVec2 d = to - from;
  for (i32 k = 1; k <= p->vertex_count; ++k) {
    NavVec2 a = NavVec2::of(*p->vertex(k)), b = NavVec2::of(*p->vertex(k + 1));
    NavSegmentParams sp;
    if (!nav_segment_params(from, to, a, b, sp) || sp.u < 0 || sp.u > sp.den) continue;
    double t = double(sp.t) / sp.den;
    if (d.cross(b - a) >= 0) {
      t_out = t;
      if (const NavPolygon* n = p->neighbour(k)) neighbour_id = n->id;
    } else {
      t_in = t;
    }
  }
  if (t_out < t_in) return 0;
  if (t_out < 0 || t_in > 1) return 2;
  if (t_out > 1) return 0;
  // Between the segment's ends, in reals: the wrapped difference would leave the range.
  exit =
      NavVec2{nav_trunc(from.x + (double(to.x) - from.x) * t_out), nav_trunc(from.y + (double(to.y) - from.y) * t_out)};
  return 1;
}

int NavMesh::trace_segment_3d(i32& neighbour_id, D3DVECTOR& exit, i32 polygon_id, const D3DVECTOR& from,
                              const D3DVECTOR& to) const {
  const NavPolygon* p = polygon(polygon_id);
  if (!p) return 0;
  neighbour_id = 0;
  float t_out = -1e10f, t_in = 1e10f;
  float dx = to.x - from.x, dy = to.y - from.y;
  for (i32 k = 1; k <= p->vertex_count; ++k) {
    const NavPoint& a = *p->vertex(k);
    const NavPoint& b = *p->vertex(k + 1);
    D3DVECTOR ra{float(a.x), float(a.y), 0}, rb{float(b.x), float(b.y), 0};
    NavSegmentParamsReal sp;
    if (!nav_segment_params(from, to, ra, rb, sp) || sp.u < 0 || sp.u > sp.den) continue;
    float t = sp.t / sp.den;
    if (dx * (rb.y - ra.y) - dy * (rb.x - ra.x) >= 0) {
      if (t > t_out) {
        t_out = t;
        const NavPolygon* n = p->neighbour(k);
        neighbour_id = n ? n->id : 0;
      }
    } else if (t < t_in) {
      t_in = t;
    }
  }
  if (t_out < t_in) return 0;
  if (t_out < 0 || t_in > 1) return 2;
  if (t_out > 1) return 0;
  exit = D3DVECTOR{from.x + (to.x - from.x) * t_out, from.y + dy * t_out, from.z + (to.z - from.z) * t_out};
  return 1;
}

int NavMesh::walk_ray(float fx, float fy, float fz, float& tx, float& ty, float& tz, float size, i32 start_id) {
  i32 id = start_id ? start_id : find_polygon_near_height(fx, fy, fz, size);
  if (!polygon(id)) return 0;
  const D3DVECTOR from{fx, fy, fz}, to{tx, ty, tz};
  D3DVECTOR exit{}, last_exit{};
  bool moved = false;
  int result;
  // Each step leaves a convex polygon forward; the bound only guards
  // against a damaged neighbour list.
  for (i32 steps = 0;; ++steps) {
    i32 next = 0;
    result = trace_segment_3d(next, exit, id, from, to);
    const NavPolygon* n = polygon(next);
    if (result != 1 || next == 0 || !walkable(n, size) || steps > polygon_count()) break;
    id = next;
    last_exit = exit;
    moved = true;
  }
  if (result == 0) return 2;
  if (result == 2) {
    D3DVECTOR end = moved ? last_exit : from;
    tx = end.x, ty = end.y, tz = end.z;
    return moved ? 1 : 0;
  }
  float ex = exit.x - tx, ey = exit.y - ty;
  tx = exit.x, ty = exit.y, tz = exit.z;
  return ex * ex + ey * ey < 100 ? 2 : 1;
}

void NavMesh::project_path(NavPath& out, const NavPath& in, float dx, float dy, i32 start_id) const {
  const NavPolygon* current = polygon(start_id);
  if (in.is_empty() || !current) {
    out.clear();
    return;
  }
  auto point = [&](i32 n) {
    const NavWaypoint& w = *in.get(n);
    return NavPoint{nav_trunc(double(w.x) + dx), nav_trunc(double(w.y) + dy), nav_trunc(w.z)};
  };
  NavPoint s = point(0), d = point(1);
  out.reset(s.x, s.y, s.z, d.x, d.y, d.z);
  // The first traced point replaces the destination of the reset, so the
  // first leg's end is never left standing in front of the path.
  bool traced = false;
  auto add = [&](NavVec2 p) {
    float h = current->height_at(float(p.x), float(p.y));
    NavWaypoint w = NavWaypoint::plain(p.x, p.y, nav_trunc(h));
    w.z = h;
    if (traced)
      out.push_destination(w);
    else
      *out.first() = w;
    traced = true;
  };
  i32 steps = 0;
  // False once the tracing has stopped.
  auto trace_leg = [&](NavVec2 from, NavVec2 to) {
    for (;;) {
      if (++steps > 4 * polygon_count() + 64) return false;  // a damaged neighbour list
      i32 next = 0;
      NavVec2 exit{};
      int result = trace_segment(next, exit, current->id, from, to);
      if (result == 0) {
        add(to);
        return true;
      }
      const NavPolygon* n = polygon(next);
      if (result == 2 || !n || (exit.x == from.x && exit.y == from.y)) return false;
      add(exit);
      current = n;
    }
  };
  NavVec2 from = NavVec2::of(s), to = NavVec2::of(d);
  bool going = true;
  for (i32 i = 2; i <= in.count() && going; ++i) {
    NavVec2 p = NavVec2::of(point(i));
    if (i < in.count() && (to - from).cross(p - from) == 0) {
      to = p;
      continue;
    }
    going = trace_leg(from, to);
    from = to;
    to = p;
  }
  if (going) trace_leg(from, to);
  if (!traced) {
    out.clear();
    return;
  }
  // Waypoints before the destination stand on their whole-number points.
  for (i32 n = 1; n < out.count(); ++n) {
    NavWaypoint& w = *out.get(n);
    w.x = float(w.a[0]), w.y = float(w.a[1]), w.z = float(w.a[2]);
  }
}
