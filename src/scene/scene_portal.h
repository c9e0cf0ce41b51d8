#pragma once
// ScenePortal: a quad (a door, a window) through which one sector can be
// seen from another. The portal walk (Scene::walk_portals) starts in the
// sector that holds the camera, follows the open portals outward and gives
// each reached sector the planes through which it is seen.
//
// A portal is owned by the sectors it links: removing it from either
// deletes it and takes it out of both lists.
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"
#include "platform/types.h"

class SceneSector;
class View3D;

class ScenePortal {
 public:
  ScenePortal() = default;
  ~ScenePortal() { front = back = nullptr; }
  ScenePortal(const ScenePortal&) = delete;
  ScenePortal& operator=(const ScenePortal&) = delete;

  // Stored in an order that goes around the quad (a bow-tie is
  // straightened), then the plane and the box.
  void set_corners(const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& p4);
  // The sector whose box centre lies behind the plane becomes the back.
  // False unless both sectors are given.
  bool link(SceneSector* a, u8 a_open, SceneSector* b, u8 b_open);
  SceneSector* other(const SceneSector* s) const;
  // Whether the view sees through the portal from the sector.
  bool can_see(const SceneSector* from, View3D& view) const;
  // False as soon as the box lies wholly behind one of the planes.
  bool box_inside_planes(const PlaneEq* planes, i32 count) const;
  // The planes through which the other side is seen from `from`: edge
  // planes through the camera where the frustum does not already cut, and
  // the incoming planes that cut the portal; at most six. Nothing (count 0)
  // when the view cannot see through.
  void clip_planes(const SceneSector* from, View3D& view, const PlaneEq* in, i32 in_count, PlaneEq* out,
                   i32* out_count) const;
  // Makes `target` a view of the far side through the portal (its four edge
  // planes as clip planes for a perspective camera); false when the view
  // cannot see through from its camera sector.
  bool setup_view(View3D& view, View3D& target) const;

  // ---- fields, in order ----
  Vector3 corners[4] = {};
  PlaneEq plane{};
  BoundBox box;
  SceneSector* front = nullptr;  // on the positive side of the plane
  SceneSector* back = nullptr;
  u8 front_open = 0;  // the front may be seen from the back
  u8 back_open = 0;   // the back may be seen from the front
  u8 processed = 0;
  u8 open = 0;
  u8 toward_back = 0;
};
