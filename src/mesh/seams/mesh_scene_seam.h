#pragma once
// What the mesh object and its drawing ask of the 3D view, its scene and
// sectors, render targets and the interface view, all of which sit above
// the mesh code. The mesh code holds views, scenes and targets only as
// opaque handles and hands them back here. Data comes down as plain
// records; the view's values are read once per draw.
//
// The scene's MeshSceneLink is the one implementation the program
// installs.
#include "gfx/bound_box.h"
#include "gfx/matrix4.h"
#include "gfx/plane_eq.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class Actor;
class Light3D;
class Plane;
class Scene;
class SceneSector;
class View3D;

// The camera record of a view as the reflections read and write it: the
// point the camera orbits, its two angles and roll in radians, and the
// distance of the eye behind the point.
struct MeshCamera {
  float x = 0, y = 0, z = 0;
  float yaw = 0;
  float pitch = 0;
  float roll = 0;
  float distance = 0;
};

// The view's values the drawing reads.
struct MeshViewData {
  // Level of detail: mode 0 by distance, 1 the fixed level, anything else
  // none.
  i16 lod_mode = 2;
  i16 lod_level = 0;
  Vector3 eye{0, 0, 0};  // the camera position in the world
  MeshCamera camera;
  float near_distance = 0;
  float far_distance = 0;
  u8 has_scene = 0;
  u8 detail_switches[2] = {};
  u8 environment_mapping = 0;
  u8 shadow_map_pass = 0;      // drawing a light's shadow map
  u8 shadow_receive_pass = 0;  // the main pass after the shadow maps
  i32 target_pass = 0;         // 0 none, 1 to 6 while a render target draws
  u32 render_options = 0;      // the view's own feature bits
  i32 layer_thresholds[2] = {};
  // What the actors' visibility test reads.
  u8 layer_filter = 0;
  u8 shadow_view = 0;  // drawing a shadow view
  i32 shadow_distance = 0;
  u8 depth_limit_on = 0;
  float depth_limit = 0;
  float zoom = 0;
};

// What a render texture offers a reflection: its size and its texture.
struct MeshRenderTarget {
  u32 width = 0;
  u32 height = 0;
  IDirect3DTexture9* texture = nullptr;
};

class MeshSceneSeam {
 public:
  virtual ~MeshSceneSeam() = default;

  // ---- the view ----
  virtual void view_data(const View3D* view, MeshViewData& out) = 0;
  // One more plane with a material of a render target's second pass.
  virtual void add_second_pass_plane(View3D* view) = 0;
  // Device fog from the view's fog state; `caps_word` says which texture
  // set a shader writes the fog factor to.
  virtual void apply_fog(View3D* view, u32 caps_word) = 0;
  virtual void disable_fog(View3D* view) = 0;
  virtual void apply_clip_planes(View3D* view) = 0;
  // The matrices the device is given (false: none, out is the identity),
  // and the view's world-to-camera matrix.
  virtual bool view_matrix(View3D* view, Matrix4& out) = 0;
  virtual bool projection_matrix(View3D* view, Matrix4& out) = 0;
  virtual bool camera_matrix(View3D* view, Matrix4& out) = 0;
  // The sphere tests of the actors: outside the frustum, wholly behind an
  // occluder; and the distance of a point along the first frustum plane.
  virtual bool sphere_outside(View3D* view, const BoundSphere& sphere) = 0;
  virtual bool sphere_occluded(View3D* view, const BoundSphere& sphere) = 0;
  virtual float point_depth(View3D* view, const Vector3& point) = 0;
  // Counters: drawn actors of persons, deferred draws of the third pass.
  virtual void count_person_drawn(View3D* view) = 0;
  virtual void count_deferred_draw(View3D* view) = 0;

  // ---- the view's scene and its sectors ----
  // The scene a sector belongs to.
  virtual Scene* sector_scene(SceneSector* sector) = 0;
  // The sector unlinks the actor from its actor list and ends with
  // Actor::set_sector(nullptr).
  virtual void remove_actor_from_sector(SceneSector* sector, Actor& actor) = 0;
  // The sector's dynamic-lights switch: its actors choose their lights again
  // when they move.
  virtual bool sector_dynamic_lights(SceneSector* sector) = 0;
  // The sector's own lights (0-based; null outside), and all of its usable
  // ones switched off before an actor switches on its own choice.
  virtual i32 sector_light_count(SceneSector* sector) = 0;
  virtual Light3D* sector_light(SceneSector* sector, i32 n) = 0;
  virtual void sector_lights_off(SceneSector* sector) = 0;
  virtual bool light_available(Light3D* light) = 0;
  virtual void light_switch_on(Light3D* light) = 0;
  // False for a light without a node.
  virtual bool light_position(Light3D* light, Vector3& out) = 0;
  virtual u8 light_type(Light3D* light) = 0;
  virtual void add_plane_to_sector(SceneSector* sector, Plane* plane) = 0;
  virtual void remove_plane_from_sector(SceneSector* sector, Plane* plane) = 0;
  virtual void suspend_lights(View3D* view) = 0;
  virtual void resume_lights(View3D* view) = 0;
  // The scene wants flagged planes written into the stencil buffer.
  virtual bool stencil_marking(View3D* view) = 0;
  virtual bool stencil_switch(View3D* view) = 0;
  virtual void set_stencil_switch(View3D* view, bool on) = 0;

  // ---- the interface view and render targets ----
  // Projection _11 and _22 and view _22 of the interface view.
  virtual void interface_scale(float& projection11, float& projection22, float& view22) = 0;
  // 1 while a render target is drawn, 2 in other passes that ask for it.
  virtual i32 render_target_mode() = 0;

  // ---- the temporary view of a reflection ----
  // A view with the given view's viewport, projection and scene, looking
  // through `camera`: a mirror view also takes the fog settings and clears
  // depth only; a texture view takes the clear settings. Null: no
  // reflection can be drawn.
  virtual View3D* make_reflection_view(View3D* from, const MeshCamera& camera, bool mirror) = 0;
  virtual void add_clip_plane(View3D* view, const PlaneEq& plane) = 0;
  virtual void set_user_clip_plane(View3D* view, i32 index, bool enable, const PlaneEq& world,
                                   const PlaneEq& device) = 0;
  // Device fog off for a reflection texture; the answer goes back to
  // restore_fog.
  virtual u32 suspend_fog(View3D* view) = 0;
  virtual void restore_fog(View3D* view, u32 saved) = 0;
  // Renders the view's scene with its reflection switch on, the mirror
  // height and, when given, the two reflection layers as its filter.
  virtual void render_reflection(View3D* view, float mirror_height, const u32* layers) = 0;
  virtual void destroy_reflection_view(View3D* view) = 0;
};

MeshSceneSeam& mesh_scene_seam();
void install_mesh_scene_seam(MeshSceneSeam& seam);
