#pragma once
// UniformPreview: one staff kind of the management page's uniforms section
// shown as a small turning 3D figure: a body of the kind's uniform for the
// chosen gender, its head on the neck bone, idling in its own viewport of
// the back buffer. The page owns four, in the order receptionist,
// captain, waiter, kitchen porter.
#include <memory>

#include "mesh/actor_def.h"
#include "platform/types.h"
#include "scene/scene.h"
#include "world/traffic/traffic_types.h"

class Actor;
class ActorOwner;
class PanelActorList;
class View3D;

class UniformPreview {
 public:
  static constexpr float kZoom = 8.0f, kFar = 16392.0f;
  // The posed figure stands on its origin, about 75 high: the camera looks
  // at its middle, from where the whole figure, head and feet, fits.
  static constexpr float kLookAtZ = 38.0f, kAngle = 20.5f, kDistance = 107.0f;

  UniformPreview(i16 x1, i16 y1, i16 x2, i16 y2, i16 staff_kind);
  ~UniformPreview();
  UniformPreview(const UniformPreview&) = delete;
  UniformPreview& operator=(const UniformPreview&) = delete;

  // Once after a clear: an empty scene with its one ambient light.
  void prepare_scene();
  // Takes the figure down and empties the scene.
  void clear();
  void render();
  // The look of uniform `uniform` (0: the shown one) for `gender` (0: the
  // shown one); a head or body not changing keeps the shown record. An
  // empty look when the uniform has no body for the gender.
  UnitLook choose_look(i16 uniform, u8 gender);
  // Builds the figure of the look; a rebuilt body keeps its place in the
  // idle clip.
  void set_look(UnitLook look);

  Actor* body_actor() const;
  Actor* head_actor() const;
  View3D* view3d() const { return view_.get(); }

  i16 x1, y1, x2, y2;
  i16 staff_kind;
  i16 uniform = 0;
  u8 gender = 1;       // 1 male, 2 female
  i16 idle_order = 1;  // 1 or 2 for men, 4 or 5 for women
  Scene scene;
  u8 scene_ready = 0;

 private:
  // Drops the actor at the slot from its parent, the scene and the list.
  void remove_actor(i32& slot);
  i32 add_actor(ActorDef* model, ActorOwner* record, i32 type_word);

  std::unique_ptr<View3D> view_;
  std::unique_ptr<PanelActorList> actors_;
  i32 body_ = 0, head_ = 0;  // slots of the actor list, 0 none
};
