#pragma once
// What the city view and the place view share: the 3D view and its camera
// manager, the list of every actor the views show (`view_actor_list`), the
// unit the camera follows, and four operations each view answers for itself.
#include "core/camera3d.h"
#include "platform/types.h"
#include "ui/panel_actor_list.h"

class Actor;
class CamMan;
class Floor;
class Scene;
class SceneSector;
class View3D;

class BaseView {
 public:
  BaseView() = default;
  virtual ~BaseView() = default;
  BaseView(const BaseView&) = delete;
  BaseView& operator=(const BaseView&) = delete;

  // The four slots, in this order.
  virtual Scene* get_scene() = 0;
  virtual Floor* get_floor() = 0;
  // Keeps a camera inside what the view allows; true when it changed it.
  virtual bool limit_camera(Camera3D& camera) = 0;
  virtual SceneSector* get_room_sector(i32 room) = 0;

  // The globals every view uses: the actor list.
  static void init_globals();
  static void deinit_globals();

  // The actor of a list slot leaves its scene and the list; an empty or
  // unknown slot is left alone.
  void release_actor(i32 slot);
  // The unit the camera follows, none with 0, kept with its distance and
  // angle.
  void camera_follow_unit(i32 unit, float distance, float angle);
  i32 followed_unit() const { return follow_unit; }

  View3D* view3d = nullptr;
  CamMan* cam_man = nullptr;

 protected:
  i32 follow_unit = 0;
  float follow_distance = 0;
  float follow_angle = 0;
};

// Every actor shown in the 3D views; world objects keep their actor's slot.
extern PanelActorList view_actor_list;
