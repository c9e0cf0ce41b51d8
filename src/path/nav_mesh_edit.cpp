// The construction side of the navigation mesh: points, the three line
// sets, blocks, the reference checks before removal and the cursor pick.
#include <utility>

#include "path/nav_mesh.h"

namespace {

// Keeps the editable geometry in block stores, addressed from outside by 1-based numbers, with 0
// as the answer for a number that does not exist. Lines hold the addresses of their points, so
// moving a point carries its lines along, and going from an address back to a number takes a scan.
// Adding and removing change the stores directly. The reference check for points is a separate
// call that has to come before the removal. Queries by position ignore z and return the first
// match in number order, not the nearest.
i64 distance_sq(i64 dx, i64 dy) { return dx * dx + dy * dy; }

// Compares addresses, not coordinates: a second point at the same place does not count as used. A
// set without a store uses nothing.
bool line_uses(const BlockArrayBList* lines, const NavPoint* p) {
  if (!lines) return false;
  for (u32 i = 1; i <= lines->count(); ++i) {
    const auto* l = lines->get_as<NavLine>(i);
    if (l->from == p || l->to == p) return true;
  }
  return false;
}

// Within `r` of the segment F -> T, the foot point truncated toward zero;
// beyond either end is a miss.
bool line_hit(const NavLine& line, i32 x, i32 y, i64 r2) {
  const NavPoint& f = *line.from;
  const NavPoint& t = *line.to;
  // Widened before subtracting, since the difference of two distant 32-bit coordinates may not fit
  // in 32 bits.
  i64 ex = i64(t.x) - f.x, ey = i64(t.y) - f.y;
  i64 l = ex * ex + ey * ey;
  // A line whose ends coincide has no direction and would divide by zero below, so it is tested as
  // a point.
  if (l < 1) return distance_sq(i64(x) - f.x, i64(y) - f.y) <= r2;
  // The projection onto the line, scaled so that 0 is F and l is T. With F (0, 0), T (10, 0) and
  // the cursor at (5, 4), l is 100, d is 50 and s is 0.5; the foot is (5, 0) and the squared
  // distance 16, a hit from radius 4 upward.
  i64 d = (i64(x) - f.x) * ex + (i64(y) - f.y) * ey;
  if (d < 0 || d > l) return false;
  double s = double(d) / double(l);
  i64 fx = f.x + i64(double(ex) * s), fy = f.y + i64(double(ey) * s);
  return distance_sq(x - fx, y - fy) <= r2;
}

}  // namespace

// ------------------------------------------------------------- points

i32 NavMesh::add_point(i32 x, i32 y, i32 z) {
  // Equal coordinates are not looked for, so adding the same place twice gives two points.
  NavPoint p{x, y, z};
  return i32(ensure(points_, sizeof(NavPoint), kPointBlock).add(&p));
}

i32 NavMesh::point_count() const { return points_ ? i32(points_->count()) : 0; }

NavPoint* NavMesh::point(i32 n) const {
  return n >= 1 && n <= point_count() ? points_->get_as<NavPoint>(u32(n)) : nullptr;
}

// Returns the lowest-numbered point in the radius even if a later one is closer; radius 0 asks for
// the exact x and y.
i32 NavMesh::find_point(i32 x, i32 y, i32 radius) const {
  i64 r2 = i64(radius) * radius;
  for (i32 n = 1; n <= point_count(); ++n) {
    const NavPoint* p = point(n);
    if (distance_sq(i64(p->x) - x, i64(p->y) - y) <= r2) return n;
  }
  return 0;
}

i32 NavMesh::point_index(const NavPoint* p) const {
  for (i32 n = 1; n <= point_count(); ++n)
    if (point(n) == p) return n;
  return 0;
}

// Returns n itself on success; on 0 the outputs are left untouched.
i32 NavMesh::get_point(i32 n, i32& x, i32& y, i32& z) const {
  const NavPoint* p = point(n);
  if (!p) return 0;
  x = p->x;
  y = p->y;
  z = p->z;
  return n;
}

// Overwrites the record in place, so its address, and with it each line that holds it, stays
// valid.
int NavMesh::move_point(i32 n, i32 x, i32 y, i32 z) {
  NavPoint* p = point(n);
  if (!p) return 0;
  *p = NavPoint{x, y, z};
  return 1;
}

// Lines and polygons hold point addresses, so one reference from either forbids removal. Blocks
// need no check because they keep copies of their corners.
int NavMesh::can_remove_point(i32 n) const {
  const NavPoint* p = point(n);
  if (!p) return 0;
  for (NavLineSet set : {NavLineSet::path, NavLineSet::assist, NavLineSet::secondary})
    if (line_uses(lines(set), p)) return 0;
  for (i32 i = 1; i <= polygon_count(); ++i)
    if (polygon(i)->has_vertex(p)) return 0;
  return 1;
}

// Does not check for references: call can_remove_point first, or a line or polygon keeps the
// address of a removed record. Higher numbers move down by one.
void NavMesh::remove_point(i32 n) {
  if (point(n)) points_->remove(u32(n));
}

// ------------------------------------------------------------- lines

NavLine* NavMesh::line(NavLineSet set, i32 n) const {
  BlockArrayBList* store = lines(set);
  return store && n >= 1 && n <= i32(store->count()) ? store->get_as<NavLine>(u32(n)) : nullptr;
}

i32 NavMesh::add_line(NavLineSet set, i32 i, i32 j) {
  // Ends must name existing points: a line holds their addresses.
  NavPoint* from = point(i);
  NavPoint* to = point(j);
  // Only the same number twice is refused; two points with equal coordinates still make a line, of
  // length 0.
  if (i == j || !from || !to) return 0;
  u32 block = set == NavLineSet::path ? kPathLineBlock : kOtherLineBlock;
  NavLine l{from, to};
  return i32(ensure(line_store(set), sizeof(NavLine), block).add(&l));
}

i32 NavMesh::line_count(NavLineSet set) const {
  BlockArrayBList* store = lines(set);
  return store ? i32(store->count()) : 0;
}

// Each end costs a scan of the points; get_line_coords avoids it when only positions are needed.
i32 NavMesh::get_line_points(NavLineSet set, i32 n, i32& i, i32& j) const {
  const NavLine* l = line(set, n);
  if (!l) return 0;
  i = point_index(l->from);
  j = point_index(l->to);
  return n;
}

i32 NavMesh::get_line_coords(NavLineSet set, i32 n, NavPoint& from, NavPoint& to) const {
  const NavLine* l = line(set, n);
  if (!l) return 0;
  from = *l->from;
  to = *l->to;
  return n;
}

void NavMesh::reverse_line(NavLineSet set, i32 n) {
  if (NavLine* l = line(set, n)) std::swap(l->from, l->to);
}

int NavMesh::can_remove_line(NavLineSet set, i32 n) const { return line(set, n) ? 1 : 0; }

void NavMesh::remove_line(NavLineSet set, i32 n) {
  if (line(set, n)) lines(set)->remove(u32(n));
}

// ------------------------------------------------------------- blocks

NavBlock* NavMesh::block(i32 n) const {
  return blocks_ && n >= 1 && n <= i32(blocks_->count()) ? blocks_->get_as<NavBlock>(u32(n)) : nullptr;
}

i32 NavMesh::add_block() { return i32(ensure(blocks_, sizeof(NavBlock), kBlockBlock).add()); }

// Returns the 1-based number of the new corner: 1 for the first, 4 for the last that fits, then 0
// with the block unchanged.
i32 NavMesh::add_block_corner(i32 n, i32 x, i32 y, i32 z) {
  NavBlock* b = block(n);
  if (!b || b->corner_count >= NavBlock::kMaxCorners) return 0;
  b->corners[b->corner_count++] = NavPoint{x, y, z};
  return b->corner_count;
}

i32 NavMesh::block_count() const { return blocks_ ? i32(blocks_->count()) : 0; }

i32 NavMesh::block_corner_count(i32 n) const {
  const NavBlock* b = block(n);
  return b ? b->corner_count : 0;
}

int NavMesh::get_block_corner(i32 n, i32 k, i32& x, i32& y, i32& z) const {
  const NavBlock* b = block(n);
  if (!b || k < 1 || k > b->corner_count) return 0;
  const NavPoint& c = b->corners[k - 1];
  x = c.x;
  y = c.y;
  z = c.z;
  return 1;
}

// Returns 1 even when block n does not exist.
int NavMesh::remove_block(i32 n) {
  if (block(n)) blocks_->remove(u32(n));
  return 1;
}

// ------------------------------------------------------------- picking

int NavMesh::pick(i32 radius, i32 x, i32 y, i32& index, int mask) const {
  i64 r2 = i64(radius) * radius;
  if (mask & 1)
    for (i32 n = 1; n <= point_count(); ++n) {
      const NavPoint* p = point(n);
      if (distance_sq(i64(p->x) - x, i64(p->y) - y) <= r2) {
        index = n;
        return 1;
      }
    }
  static constexpr struct {
    int bit;
    NavLineSet set;
  } kSets[] = {{2, NavLineSet::path}, {4, NavLineSet::assist}, {8, NavLineSet::secondary}};
  // Points come before lines, so with mask 3 a cursor on the end of a path line gives 1, not 2. On
  // a miss, index is left as it was.
  for (const auto& s : kSets) {
    if (!(mask & s.bit)) continue;
    for (i32 n = 1; n <= line_count(s.set); ++n)
      if (line_hit(*line(s.set, n), x, y, r2)) {
        index = n;
        return s.bit;
      }
  }
  return 0;
}
