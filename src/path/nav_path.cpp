/*
 * Edits, packs and smooths a path held as one array of waypoints plus a separate start record.
 * Callers count in visiting order and get turns that into array positions, while copying and
 * packing go by array position. A reset has to put the destination in place before portals are
 * added, because each appended waypoint comes earlier in the visit than those already present.
 * Moving, scaling and smoothing change the real position of a waypoint and leave its integer
 * portal ends alone.
 */
#include "path/nav_path.h"

#include <cmath>
#include <cstring>

#include "path/nav_mesh.h"

#define KV_NAV_WAYPOINT_LAYOUT(F, Z) F(0, x) F(4, y) F(8, z) F(12, a) F(24, b)
KV_RECORD_DEFINE(NavWaypoint, 36, KV_NAV_WAYPOINT_LAYOUT)

namespace {

constexpr i32 kGrowth = 16;

struct Vec {
  float x, y;
  Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
  Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
  Vec operator*(float s) const { return {x * s, y * s}; }
  float length() const { return std::sqrt(x * x + y * y); }
};

float cross(Vec u, Vec v) { return u.x * v.y - u.y * v.x; }

// The portal of a waypoint seen from S, both ends moved inward by r; false
// when it is too narrow for that.
bool shrink_portal(const NavWaypoint& w, Vec s, float r, Vec& a, Vec& b) {
  // With r = 2 a portal 10 long keeps its middle 6; with r = 5 nothing is left and the result is
  // false. A portal of no length is refused even for r = 0, so the division below cannot be by
  // zero.
  a = Vec{float(w.a[0]), float(w.a[1])} - s;
  b = Vec{float(w.b[0]), float(w.b[1])} - s;
  Vec e = b - a;
  float len_sq = e.x * e.x + e.y * e.y;
  if (4 * r * r >= len_sq) return false;
  Vec step = e * (r / std::sqrt(len_sq));
  a = a + step;
  b = b - step;
  return true;
}

// Where the ray from the origin through p meets the segment q0 -> q1; p
// unchanged when they are parallel.
Vec ray_meets(Vec p, Vec q0, Vec q1) {
  Vec d = q1 - q0;
  // The scale k solves k * cross(p, d) = cross(q0, d). For p = (1,1) and a segment from (4,0) to
  // (4,8), that is 32 / 8 = 4, giving (4,4).
  float den = cross(p, d);
  if (den == 0) return p;
  return p * (cross(q0, d) / den);
}

float clamp(float x, float lo, float hi) { return x < lo ? lo : x > hi ? hi : x; }

}  // namespace

NavWaypoint NavWaypoint::plain(i32 x, i32 y, i32 z) {
  return NavWaypoint{float(x), float(y), float(z), {x, y, z}, {x, y, z}};
}

NavPath::NavPath() : points_(i32(sizeof(NavWaypoint)), kGrowth) {}

NavPath::NavPath(const NavPath& other) : NavPath() { *this = other; }

NavPath& NavPath::operator=(const NavPath& other) {
  if (this == &other) return *this;
  points_.clear(0);
  for (i32 i = 1; i <= other.count(); ++i) points_.add(other.points_.element_ptr(i));
  start_ = other.start_;
  return *this;
}

void NavPath::reset(i32 sx, i32 sy, i32 sz, i32 dx, i32 dy, i32 dz) {
  points_.clear(1);
  start_ = NavWaypoint::plain(sx, sy, sz);
  NavWaypoint d = NavWaypoint::plain(dx, dy, dz);
  points_.add(&d);
}

void NavPath::reset(float sx, float sy, float sz, float dx, float dy, float dz) {
  reset(i32(sx), i32(sy), i32(sz), i32(dx), i32(dy), i32(dz));
  set_start(sx, sy, sz);
  // first is array position 1, which holds the destination, not the first waypoint visited.
  NavWaypoint* d = first();
  d->x = dx, d->y = dy, d->z = dz;
}

void NavPath::set_start(float x, float y, float z) {
  start_ = NavWaypoint::plain(i32(x), i32(y), i32(z));
  start_.x = x, start_.y = y, start_.z = z;
}

void NavPath::set_destination(i32 x, i32 y, i32 z) {
  NavWaypoint d = NavWaypoint::plain(x, y, z);
  if (is_empty())
    points_.add(&d);
  else
    points_.update(&d, 1);
}

void NavPath::push_destination(const NavWaypoint& w) { points_.insert_at(1, &w); }

void NavPath::add_portal(const i32 a[3], const i32 b[3]) {
  // The midpoint in double: ends read from a packed path may be far apart.
  auto mid = [&](int k) { return float((double(a[k]) + double(b[k])) / 2.0); };
  NavWaypoint w{mid(0), mid(1), mid(2), {}, {}};
  std::memcpy(w.a, a, sizeof w.a);
  std::memcpy(w.b, b, sizeof w.b);
  points_.add(&w);
}

void NavPath::add_waypoint(const NavWaypoint& w) { points_.add(&w); }

NavWaypoint* NavPath::get(i32 n) {
  if (n == 0) return &start_;
  if (n < 1 || n > count()) return nullptr;
  // With three waypoints, n = 1 is array position 3 and n = 3 is position 1, the destination.
  return static_cast<NavWaypoint*>(points_.element_ptr(count() + 1 - n));
}

void NavPath::offset(float dx, float dy, float dz) {
  for (i32 n = 0; n <= count(); ++n) {
    NavWaypoint* w = get(n);
    w->x += dx, w->y += dy, w->z += dz;
  }
}

void NavPath::scale(float s, float sz) {
  for (i32 n = 0; n <= count(); ++n) {
    NavWaypoint* w = get(n);
    w->x *= s, w->y *= s, w->z *= sz;
  }
}

u32 NavPath::pack(u8* buffer) const {
  // The extra record is the start: three waypoints take 4 + 36 * 4 = 148 bytes.
  u32 size = kHeaderSize + kRecordSize * u32(count() + 1);
  if (!buffer) return size;
  le::put(buffer, u16(count()));
  le::put(buffer + 2, u16(kRecordSize));
  start_.to_image(buffer + kHeaderSize);
  for (i32 i = 1; i <= count(); ++i)
    static_cast<const NavWaypoint*>(points_.element_ptr(i))->to_image(buffer + kHeaderSize + kRecordSize * u32(i));
  return size;
}

u32 NavPath::unpack(const u8* buffer, u32 size) {
  if (!buffer || size < kHeaderSize) return 0;
  u16 n = 0, stride = 0;
  le::get(buffer, n);
  le::get(buffer + 2, stride);
  // Computed in 64 bits so the product cannot wrap. A stride above kRecordSize is accepted, and
  // the surplus bytes of each record are skipped.
  u64 total = kHeaderSize + u64(stride) * (u64(n) + 1);
  if (stride < kRecordSize || total > size) return 0;
  auto record = [&](u32 i) {
    NavWaypoint w;
    w.from_image(buffer + kHeaderSize + u64(stride) * i);
    return w;
  };
  if (n == 0) {
    points_.clear(0);
    return u32(total);
  }
  NavWaypoint s = record(0), d = record(1);
  // Start and destination are truncated to whole numbers: a position no
  // i32 holds (or not a number) refuses the buffer.
  for (const NavWaypoint* w : {&s, &d})
    for (float v : {w->x, w->y, w->z})
      if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  reset(i32(s.x), i32(s.y), i32(s.z), i32(d.x), i32(d.y), i32(d.z));
  for (u32 i = 2; i <= n; ++i) {
    NavWaypoint r = record(i);
    // add_portal makes the slot; the whole record is then copied over it, so a smoothed position
    // is kept instead of the midpoint.
    add_portal(r.a, r.b);
    *static_cast<NavWaypoint*>(points_.element_ptr(count())) = r;
  }
  return u32(total);
}

void NavPath::smooth(float r, float p, float q) {
  const float p2 = 2.5f * p, q2 = 2.5f * q;
  const i32 n = count();
  for (i32 i = 1; i <= n - 1; ++i) {
    // Waypoints are handled in visiting order, so prev already has its smoothed position and the
    // view is taken from there.
    const NavWaypoint& prev = *get(i - 1);
    NavWaypoint& w = *get(i);
    Vec s{prev.x, prev.y};
    Vec left, right;
    if (!shrink_portal(w, s, r, left, right)) continue;
    float t = 0.5f;
    i32 last = i + 8 < n ? i + 8 : n;
    // Narrows the opening between left and right, both relative to s, through at most eight later
    // portals. t records the outcome: 0 holds to the left side, 1 to the right, and 0.5 stays
    // between them.
    for (i32 j = i + 1; j <= last; ++j) {
      Vec qa, qb;
      if (!shrink_portal(*get(j), s, r, qa, qb)) {
        Vec mid =
            (Vec{float(get(j)->a[0]), float(get(j)->a[1])} + Vec{float(get(j)->b[0]), float(get(j)->b[1])}) * 0.5f - s;
        qa = qb = mid;
      }
      // Even the right end of the later portal is outside the left side, so the path must bend
      // round the left; the next test mirrors this.
      if (cross(qb, left) < 0) {
        t = 0;
        break;
      }
      if (cross(qa, right) > 0) {
        t = 1;
        break;
      }
      bool destination = j == n;
      // An end outside the opening leaves the direction as it is and moves the side out to the
      // later portal. An end inside narrows the opening, unless that would leave it under half of
      // q2 before the destination.
      if (cross(qa, left) <= 0)
        left = ray_meets(left, qa, qb);
      else if (!destination && q2 != 0 && q2 / 2 > (qa - right).length())
        break;
      else
        left = qa;
      if (cross(qb, right) < 0) {
        if (!destination && q2 != 0 && q2 / 2 > (left - right).length()) break;
        right = qb;
      } else {
        right = ray_meets(right, qa, qb);
      }
    }
    float d = (left - right).length();
    // Turns the side choice into a fixed distance across the opening. With p2 = 1, q2 = 4 and d =
    // 10, t becomes 0.1 from the left, 0.4 from the middle and 0.7 from the right.
    if (q2 != 0 && d != 0) {
      if (d < q2)
        t = clamp(-p2 / q2 + 0.5f, 0, 1);
      else if (t == 0)
        t = clamp(-p2 / q2 + 0.5f, 0, 1) * q2 / d;
      else if (t == 0.5f)
        t = clamp(-p2 / q2, -0.5f, 0.5f) * q2 / d + 0.5f;
      else
        t = 1 - (1 - clamp(-p2 / q2 + 0.5f, 0, 1)) * q2 / d;
    }
    Vec target = s + left + (right - left) * t;
    D3DVECTOR p0{s.x, s.y, 0}, p1{target.x, target.y, 0};
    D3DVECTOR a{float(w.a[0]), float(w.a[1]), float(w.a[2])}, b{float(w.b[0]), float(w.b[1]), float(w.b[2])};
    NavSegmentParamsReal sp;
    // The crossing is found on the full portal, not the shrunk one, and height is interpolated
    // along it. Without a usable crossing the waypoint stays where it was.
    if (nav_segment_params(p0, p1, a, b, sp) && sp.u < sp.den) {
      float k = sp.u / sp.den;
      w.x = a.x + (b.x - a.x) * k;
      w.y = a.y + (b.y - a.y) * k;
      w.z = a.z + (b.z - a.z) * k;
    }
  }
  // Drops waypoints that nearly coincide with their predecessor, and the last one before the
  // destination when it nearly coincides with that. Going backwards keeps the visiting numbers
  // still to be checked unchanged.
  for (i32 i = count() - 1; i >= 1; --i) {
    const NavWaypoint& w = *get(i);
    auto near = [&](const NavWaypoint& o) { return std::fabs(w.x - o.x) < 0.5f && std::fabs(w.y - o.y) < 0.5f; };
    if (near(*get(i - 1)) || (i == count() - 1 && near(*get(count())))) points_.remove(count() + 1 - i);
  }
}
