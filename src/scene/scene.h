#pragma once
// Scene: the container of everything a 3D view draws. This holds the part
// of it the view reads: the scene's extent (the height fog is made for it)
// and the occluders whose active ones hide what lies behind them.
#include "gfx/plane_eq.h"
#include "platform/types.h"

// A quad that hides what lies behind it. The view fills the planes for its
// eye: the quad's own plane turned to face away from the camera, then one
// plane through the eye for each edge that can cut something off.
struct Occluder {
  static constexpr i32 kMaxPlanes = 5;

  Vector3 corners[4];  // in order around the quad, world space
  PlaneEq planes[kMaxPlanes];
  i32 plane_count;
};

class Scene {
 public:
  static constexpr i32 kOccluderGrowth = 8;

  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // A zeroed record appended; its 0-based index.
  i32 add_occluder();
  // Record i (0-based), null outside the list.
  Occluder* get_occluder(i32 i);
  // The active occluders, which face the current view; they occupy the
  // front of the list.
  i32 get_occluder_count() const { return active_occluders; }
  i32 get_occluder_total() const { return occluder_count; }
  // Closes the gap; an active one lowers the active count. Nothing outside
  // the list.
  void remove_occluder(i32 i);

  // Minimum x, y, z, then maximum x, y, z.
  float bounds[6] = {};

  Occluder* occluders = nullptr;
  i32 occluder_count = 0;
  i32 occluder_capacity = 0;
  i32 active_occluders = 0;
};
