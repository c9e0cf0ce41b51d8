#pragma once
// Way points for a mover of some radius: the planner of the waypoint graph
// (PathNodes::plan_path) lays them through the node discs and link
// corridors of a route and smooths away those a straight move can skip.
// Points of a non-zero type (centres of nodes kept to by their type) are
// never smoothed away. The accessors take 0-based indexes.
#include "core/dyn_array.h"
#include "platform/d3d_types.h"

class File;
class PathNodes;

struct WayPoint {
  float x, y, z;
  i32 type;  // node type of the point's node; 0 for points smoothing may drop
  u32 flags;
  u8 unused[12];

  D3DVECTOR position() const { return D3DVECTOR{x, y, z}; }
};
static_assert(sizeof(WayPoint) == 32);

class WayPointList {
 public:
  static constexpr i32 kStep = 30;
  // The most room a loaded image may ask for beyond its points.
  static constexpr u32 kMaxLoadedCapacity = 1u << 20;

  WayPointList();
  // Same growth step and capacity as the source.
  WayPointList(const WayPointList& other);
  WayPointList& operator=(const WayPointList&) = delete;

  // Empties this list (keeping its body) and copies the other's points.
  void assign(const WayPointList& other);
  void add(float x, float y, float z, i32 type, u32 flags = 0);
  void add(const D3DVECTOR& p, i32 type, u32 flags = 0) { add(p.x, p.y, p.z, type, flags); }
  // At the 1-based position (appended past the end).
  void insert(float x, float y, float z, i32 type, i32 position, u32 flags = 0);
  i32 size() const { return points_.size(); }
  i32 get_segment_count() const { return size() > 0 ? size() - 1 : 0; }
  // None outside 0 to size() - 1.
  WayPoint* get(i32 i) const { return static_cast<WayPoint*>(points_.element_ptr(i < 0 ? 0 : i + 1)); }
  void remove(i32 i);
  WayPoint* last() const { return get(size() - 1); }
  // Moves the last point (only when there are two or more).
  void set_last(const D3DVECTOR& p, i32 type);
  void clear() { points_.clear(0); }

  // The list as an array image; load refuses a damaged image or one of
  // other records, leaving the list as it was.
  int save(File& file) const;
  int load(File& file);

  // Drops type-0 points that a straight sweep of a disc of radius r can
  // skip, from index `from` on: a forward pass, then a backward one.
  void smooth(PathNodes& graph, float radius, i32 from);

 private:
  bool reaches(PathNodes& graph, float radius, i32 from, i32 to) const;

  DynArray points_;
};
