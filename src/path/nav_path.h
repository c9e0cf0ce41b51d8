#pragma once
// The result of a navigation-mesh search: a start and a list of waypoints,
// each remembering the portal edge it crosses so that smoothing can slide it
// along that edge. Stored with the destination first and the waypoints in
// reverse visiting order, so that a search walking back from the goal
// appends; `get` hides the order (0 start, 1 first to visit, count the
// destination).
#include "core/dyn_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

struct NavWaypoint {
  float x, y, z;
  i32 a[3];  // first end of the portal edge
  i32 b[3];  // second end

  // A point waypoint: both portal ends at the point.
  static NavWaypoint plain(i32 x, i32 y, i32 z);
  KV_RECORD_MEMBERS
};

class NavPath {
 public:
  static constexpr u32 kRecordSize = 36;
  static constexpr u32 kHeaderSize = 4;

  NavPath();
  NavPath(const NavPath& other);
  NavPath& operator=(const NavPath& other);

  void reset(i32 sx, i32 sy, i32 sz, i32 dx, i32 dy, i32 dz);
  // Positions as passed; portal ends truncated.
  void reset(float sx, float sy, float sz, float dx, float dy, float dz);
  // The start at a real position, portal ends truncated.
  void set_start(float x, float y, float z);
  void set_destination(i32 x, i32 y, i32 z);
  void push_destination(const NavWaypoint& w);
  void add_portal(const i32 a[3], const i32 b[3]);
  void add_waypoint(const NavWaypoint& w);

  i32 count() const { return points_.size(); }
  // 0 start, 1 .. count in visiting order; null otherwise.
  NavWaypoint* get(i32 n);
  const NavWaypoint* get(i32 n) const { return const_cast<NavPath*>(this)->get(n); }
  NavWaypoint* first() { return static_cast<NavWaypoint*>(points_.element_ptr(1)); }
  void clear() { points_.clear(0); }
  bool is_empty() const { return count() < 1; }
  void offset(float dx, float dy, float dz);
  void scale(float s, float sz);

  // Byte count of the packed form; writes it when a buffer is given.
  u32 pack(u8* buffer) const;
  // 0 (path unchanged) when the header's count or stride does not fit.
  u32 unpack(const u8* buffer, u32 size);

  // Slides waypoints along their portals, keeping `radius` from the ends.
  void smooth(float radius, float near_factor, float far_factor);

 private:
  DynArray points_;
  NavWaypoint start_{};
};
