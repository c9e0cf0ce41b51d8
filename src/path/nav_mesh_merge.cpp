// Joining neighbouring polygons into larger convex ones: fewer polygons make
// shorter searches. One call is one pass over the mesh.
#include <cmath>
#include <vector>

#include "path/nav_mesh.h"
#include "platform/math/mtk.h"

namespace {

D3DVECTOR sub(const NavPoint& a, const NavPoint& b) {
  return D3DVECTOR{float(a.x) - float(b.x), float(a.y) - float(b.y), float(a.z) - float(b.z)};
}

// The surface normal of a polygon, taken across one of its edges.
D3DVECTOR facing(const NavPolygon& p, const NavPoint* start, const NavPoint* end) {
  D3DVECTOR e = sub(*end, *start);
  for (i32 k = 0; k < p.vertex_count; ++k) {
    const NavPoint* v = p.vertices[k];
    if (v == start || v == end) continue;
    D3DVECTOR n;
    cross_product(n, sub(*start, *v), e);
    if (std::fabs(n.x) >= 0.00001f || std::fabs(n.y) >= 0.00001f || std::fabs(n.z) >= 0.00001f)
      return vector_normalize(n);
  }
  return D3DVECTOR{0, 0, 0};
}

}  // namespace

int NavMesh::merge_polygons(int check_planes) {
  clear_tree();
  if (!polygons_) return 0;
  bool merged = false;
  std::vector<NavPoint*> corners;
  for (i32 i = 1; i <= polygon_count(); ++i) {
    NavPolygon* x = polygon(i);
    if (x->id == 0) continue;
    for (i32 k = 1; k <= x->vertex_count; ++k) {
      NavPolygon* y = x->neighbours[k - 1];
      if (!y || y == x) continue;
      i32 back = y->edge_to(x);
      if (back == 0) continue;
      i32 n = x->vertex_count, m = y->vertex_count;
      if (n + m - 2 > NavPolygon::kMaxVertices || x->cost_class != y->cost_class ||
          x->height_source != y->height_source)
        continue;
      NavPoint *a = x->vertex(k), *b = x->vertex(k + 1);
      NavVec2 va = NavVec2::of(*a), vb = NavVec2::of(*b);
      NavVec2 px = NavVec2::of(*x->vertex(k - 1)), nx = NavVec2::of(*x->vertex(k + 2));
      NavVec2 py = NavVec2::of(*y->vertex(back - 1)), ny = NavVec2::of(*y->vertex(back + 2));
      if ((va - px).cross(ny - va) <= 0 || (vb - py).cross(nx - vb) <= 0) continue;
      if (check_planes) {
        D3DVECTOR n1 = facing(*x, a, b), n2 = facing(*y, b, a);
        if (std::fabs(n1.x - n2.x) > 0.01f || std::fabs(n1.y - n2.y) > 0.01f || std::fabs(n1.z - n2.z) > 0.01f)
          continue;
      }

      // b, X's vertices on around to a, then Y's from after a up to before b.
      corners.clear();
      for (i32 j = 1; j <= n; ++j) corners.push_back(x->vertex(k + j));
      for (i32 j = 2; j <= m - 1; ++j) corners.push_back(y->vertex(back + j));
      NavPolygon* z = add_polygon(corners.data(), n + m - 2, x->cost_class, x->height_source);
      auto take = [&](i32 edge, NavPolygon* from, i32 from_edge) {
        NavPolygon* w = from->neighbour(from_edge);
        // The pair becomes one: no edge of it leads back into it.
        if (!w || w == x || w == y) return;
        z->set_neighbour(edge, w, w->edge_to(from));
      };
      for (i32 j = 1; j <= n - 1; ++j) take(j, x, (k + j - 1) % n + 1);
      for (i32 j = 1; j <= m - 1; ++j) take(n - 1 + j, y, (back + j - 1) % m + 1);
      for (i32 o = 1; o <= polygon_count(); ++o) {
        NavPolygon* w = polygon(o);
        if (w->id == 0 || w == x || w == y || w == z) continue;
        for (i32 e = 0; e < w->vertex_count; ++e)
          if (w->neighbours[e] == x || w->neighbours[e] == y) w->neighbours[e] = z;
      }
      x->free();
      x->id = 0;
      y->free();
      y->id = 0;
      merged = true;
      break;
    }
  }
  if (merged) compact_polygons();
  return merged ? 1 : 0;
}

// Live polygons move to a fresh store in order, numbered densely; the old
// ids carry the new numbers while the links are copied over.
void NavMesh::compact_polygons() {
  auto fresh = std::make_unique<BlockArrayBList>(sizeof(NavPolygon), kPolygonBlock);
  i32 count = polygon_count();
  for (i32 i = 1; i <= count; ++i) {
    NavPolygon* p = polygon(i);
    if (p->id == 0) continue;
    u32 index = fresh->add();
    auto* q = fresh->get_as<NavPolygon>(index);
    q->init(p->vertices, p->vertex_count, p->cost_class);
    q->id = i32(index);
    q->mesh = this;
    q->height_source = p->height_source;
    q->component = -1;
    p->id = i32(index);
  }
  for (i32 i = 1; i <= count; ++i) {
    NavPolygon* p = polygon(i);
    if (p->id == 0) continue;
    auto* q = fresh->get_as<NavPolygon>(u32(p->id));
    for (i32 k = 1; k <= p->vertex_count; ++k) {
      NavPolygon* w = p->neighbours[k - 1];
      if (!w || w->id == 0) continue;
      i32 back = w->edge_to(p);
      q->set_neighbour(k, fresh->get_as<NavPolygon>(u32(w->id)), back);
    }
  }
  for (i32 i = 1; i <= count; ++i) polygon(i)->free();
  polygons_ = std::move(fresh);
}
