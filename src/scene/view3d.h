#pragma once
// View3D: one camera looking at one Scene through a rectangular viewport of
// a display surface. It keeps the camera record, derives the view,
// projection and viewport matrices and the world-space frustum from it,
// converts points between world, viewport and screen, rejects spheres and
// boxes that cannot be seen, and hands fog and user clip planes to the
// device before each draw. The city view owns `world_view3d`; the place
// view, the 2D drawing layers, the preview panels and the shadow-map and
// reflection passes own further views.
//
// The class is spread over several sources:
//   view3d.cpp             object, settings, camera, matrices, conversions, fog
//   view3d_frustum.cpp     frustum, visibility tests, occluders, clip planes
//   view3d_render.cpp      the frame passes, the draw reorder buffer
//   view3d_shadow.cpp      the shadow maps of the shadow-map pass
//   view3d_reflection.cpp  the reflection textures drawn before a pass
//   view3d_effects.cpp     the object-glow target and the screen filter
//
// World coordinates are Z-up. Matrices are row-vector (p x M) with the
// translation in the fourth row. The camera's local x points right, y down
// the image and z forward, so viewport y grows downward.
//
// Matrices and frustum are valid only while `dirty` is 0; every query
// brings them up to date first, which costs a flag test on a clean view.
// While `rendering` is set they are frozen for the pass.
#include "gfx/bound_box.h"
#include "gfx/color_rgba.h"
#include "gfx/matrix4.h"
#include "gfx/plane_eq.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"
#include "core/camera3d.h"

class Actor;
class DrawReorder;
class FogState;
class Light3D;
class RenderTarget;
class Scene;
class SceneSector;
class ScreenFilter;
class TransformNode;
class VgaBuf;
struct Occluder;

class View3D {
 public:
  // Visibility results.
  static constexpr i32 kOutside = 0;
  static constexpr i32 kCrossing = 1;
  static constexpr i32 kInside = 2;

  static constexpr i32 kMaxPlanes = 6;  // extra culling planes and user clip planes

  // Bits of the render-feature word besides the fog mode.
  static constexpr u32 kFeatureReflections = 0x20;
  static constexpr u32 kFeatureHdr = 0x8000;
  // Bits of the applied feature word that make a draw fogged.
  static constexpr u32 kFeatureDeviceFog = 0x2;
  static constexpr u32 kFeatureShaderFog = 0x800;

  // `user_plane_state`: armed in the high half; which form was uploaded in
  // the low half.
  static constexpr u32 kUserPlanesArmed = 0x10000;
  static constexpr u32 kUserPlanesWorld = 1;
  static constexpr u32 kUserPlanesClip = 2;

  // Hooks: plain function pointers; an unset one is skipped.
  using PreRenderHook = void (*)(View3D* view);
  // Fills four bytes R, G, B, A: the background (sky) colour of the frame.
  using BackgroundHook = void (*)(View3D* view, u8* colour);
  using ShadowCameraHook = void (*)(View3D* view, View3D* shadow_view, Camera3D* camera);
  using ShadowsEnabledHook = u8 (*)(View3D* view);
  using SectorHook = void (*)(i32 pass, View3D* view, Actor** actors, i32 count);

  View3D() = default;
  ~View3D() { deinit(); }
  View3D(const View3D&) = delete;
  View3D& operator=(const View3D&) = delete;

  // ---- life cycle ----
  // Camera node, default camera and settings, fog state, white device
  // material, and the device's shadow-map depth surface when it has none.
  void init();
  // Frees what the view owns; it may be initialised again afterwards.
  void deinit();

  // ---- settings ----
  // A null surface keeps the current one; corners inclusive.
  void set_viewport(VgaBuf* colour, VgaBuf* depth, i32 vx1, i32 vy1, i32 vx2, i32 vy2);
  // Each value is taken only when greater than 0 (a NaN is ignored too).
  void set_projection(float near_distance, float far_persp, float far_ortho);
  void set_clear(u8 colour_flag, u8 depth_flag, D3DCOLOR colour);
  void set_scene(Scene* s) { scene = s; }
  // The current camera becomes the previous one.
  void set_camera(const Camera3D* c);
  void get_camera(Camera3D* out) const { *out = camera; }
  void invalidate() { dirty = 1; }
  // Change callback of the camera node.
  static void on_camera_changed(void* view);
  void set_near_test(u8 on) { near_test = on; }
  void enable_reflections(i32 on) { reflections = on; }
  i32 reflections_enabled() const { return reflections; }
  void set_hdr_flag(u8 on) { hdr_on = on; }
  u8 hdr_flag() const { return hdr_on; }
  void set_pre_render_hook(PreRenderHook h) { pre_render_hook = h; }
  void set_background_hook(BackgroundHook h) { background_hook = h; }
  void set_shadow_camera_hook(ShadowCameraHook h) { shadow_camera_hook = h; }
  void set_shadows_enabled_hook(ShadowsEnabledHook h) { shadows_enabled_hook = h; }
  void set_sector_hook(SectorHook h) { sector_hook = h; }
  // x min, y min, x max, y max, z min, z max.
  void set_camera_bounds(i32 x_min, i32 y_min, i32 x_max, i32 y_max, i32 z_min, i32 z_max);
  void set_adaptive_distance_max(float d) { adaptive_max = d; }

  // ---- fog (FogState does the device side) ----
  void enable_fog(i32 on) { fog_on = on; }
  i32 fog_enabled() const { return fog_on; }
  i32 fog_mode() const { return fog_kind; }
  void set_fog_mode(i32 mode) { fog_kind = mode; }
  void set_fog_range(float fog_start_distance, float fog_end_distance);
  void set_height_fog(float density, float top, float bottom);
  // The frame's background colour; linear and height fog take it.
  void set_fog_color(ColorRGBA colour);
  // Before each draw, with the texture stage of a fog texture (-1 none).
  void apply_fog(i32 stage);

  // ---- matrices and queries ----
  // Recomputes matrices and frustum when dirty (not while rendering);
  // true when it did.
  bool update_matrices();
  // Scene, surfaces, a viewport of at least one pixel inside the colour
  // surface, and a usable device.
  bool is_ready() const;
  bool has_surfaces() const { return camera_node && colour_surface && depth_surface; }
  TransformNode* get_camera_node() const { return camera_node; }
  const Matrix4& get_camera_world_matrix();
  const Matrix4& get_view_matrix();
  const Matrix4& get_projection_matrix();
  const Matrix4& get_d3d_view_matrix();
  const Matrix4& get_d3d_camera_matrix();
  const Matrix4& get_d3d_projection_matrix();
  const Matrix4& get_d3d_view_projection_matrix();
  // The fog mode while fog is on, 0x20 with reflections, 0x8000 with the
  // HDR flag, and the screen filter's bits.
  u32 feature_flags() const;
  // Asks the shadows-enabled hook; true without one.
  bool shadows_enabled();

  // Screen pixel to viewport pixel; true inside the viewport (inclusive).
  bool screen_to_viewport(i32 x, i32 y, i32* vx, i32* vy) const;
  // Viewport pixel to screen pixel; true for 0 <= v < size.
  bool viewport_to_screen(i32 vx, i32 vy, i32* x, i32* y) const;
  // Viewport pixel of a world point and its depth (may be null); true when
  // it lies in the viewport and before the far plane.
  bool project_point(const D3DVECTOR& point, i32* vx, i32* vy, float* depth);
  // The ray through a viewport pixel: its world points on the near and the
  // far plane, three floats each, in `out`; returns out.
  float* unproject_point(i32 vx, i32 vy, float* out);

  // 0 for a camera type other than 0 and 1, or for a value outside the
  // bounds without clamp, or a tilt beyond 90.1 degrees or a roll beyond
  // 0.1 degree; else 2 when something was clamped, 1 when not.
  i32 check_camera(Camera3D* c, i32 clamp) const;
  // At the start of every pass while `adaptive_enabled` is set.
  void adapt_draw_distance();
  void reset_draw_count() { draw_count = 0; }

  // ---- frustum and visibility (view3d_frustum.cpp) ----
  void update_frustum();
  // 0 outside, 1 crossing, 2 inside: the extra planes first, then the
  // frustum planes.
  i32 test_sphere(const D3DVECTOR& centre, float radius);
  i32 test_sphere_margin(const BoundSphere& sphere, float margin);
  i32 test_box(const BoundBox& box);
  // Without the near plane and the frustum box.
  i32 test_box_no_near(const BoundBox& box);
  // The sphere reaches nearer than `near_test_distance` to the near plane.
  bool sphere_near_test(const BoundSphere& sphere);
  bool box_near_test(const BoundBox& box);
  // Distance of a point along the first frustum plane (the depth the mesh
  // code compares with its depth limit).
  float frustum_depth(const D3DVECTOR& point);
  // The point's depth before the eye: the value at the point of the plane
  // through the eye whose normal is the camera's forward axis.
  float depth_of_point(const D3DVECTOR& point);
  // Largest distance of the point outside a frustum plane, 0 inside.
  float outside_distance(float x, float y, float z);

  // Extra culling planes; a seventh is ignored.
  void add_clip_plane(const PlaneEq& plane);
  void clear_clip_planes() { extra_plane_count = 0; }
  bool get_clip_plane(i32 i, PlaneEq* out) const;
  i32 clip_plane_count() const { return extra_plane_count; }
  bool get_frustum_plane(i32 i, PlaneEq* out);
  bool get_frustum_corner(i32 i, D3DVECTOR* out);

  // Occluders: whether a quad's plane cuts the frustum and the quad is not
  // behind a frustum plane; the occluder's planes for the current eye
  // (false when it is unusable this frame); and the tests against the
  // scene's active occluders.
  bool occluder_in_view(i32 n, const D3DVECTOR* points);
  bool build_occluder_planes(Occluder& occluder);
  bool sphere_occluded(const BoundSphere& sphere, float margin);
  bool box_occluded(const BoundBox& box);

  // User clip planes: stored in both forms, uploaded before the next draws
  // in the form the draw's vertex processing needs.
  void set_user_clip_plane(i32 i, u8 enable, const PlaneEq& world, const PlaneEq& clip);
  // The six user planes from the frustum.
  void clip_to_frustum(u8 enable);
  void arm_user_clip_planes();
  void upload_user_clip_planes();
  void disable_user_clip_planes();

  // ---- frame passes (view3d_render.cpp) ----
  // The glow target's drawing when the view has one; else the shadow-map
  // pass at quality 1 to 4; else the plain pass. Billboards are drawn only
  // when `billboards` is 1.
  void render_frame(i32 billboards);
  void render(i32 billboards);
  // Without a shadow-map depth surface or pixel-shader support the quality
  // drops to 0 for good and this frame takes the plain pass.
  void render_with_shadow_maps(i32 billboards);
  // The last pass of the shadow path: the scene with the maps applied.
  void render_shadow_receivers(i32 billboards);
  // The billboards alone, with the transforms of the pass before.
  void render_billboard();
  // Matrices, then the reorder buffer's visibility pass when there is one.
  void pre_render();
  // Creates (and attaches) or deletes the owned reorder buffer.
  void enable_draw_reorder(i32 on);
  // One shadow map per shadow-casting light (view3d_shadow.cpp).
  void render_shadow_maps();
  void render_shadow_map(Light3D* light);
  // Reflection textures near the eye (view3d_reflection.cpp).
  bool wants_reflection_pass();
  void render_reflections();

  // ---- full-screen effects (view3d_effects.cpp) ----
  // Creates the glow target when missing and switches it; the target's
  // answer (false: the device cannot run it).
  bool use_render_target(u8 on);
  // The screen filter, made with the viewport's size on first use; false
  // when it could not be built.
  bool create_screen_filter();
  // Switches the filter's use on (building it) or off.
  bool enable_screen_filter(u8 on);
  // The filter's feature bits (ScreenFilter::kPastMood, kBlackWhite).
  bool activate_screen_filter(u32 bits);
  void deactivate_screen_filter();
  // Level 0 of the filter's copy texture (a reference the caller
  // releases), null without a filter.
  IDirect3DSurface9* screen_filter_surface() const;
  // Deletes the glow target and the screen filter (deinit).
  void release_effects();

  // ---- fields, in their order in the object ----
  TransformNode* camera_node = nullptr;  // owned; its local matrix is the camera matrix
  Scene* scene = nullptr;
  VgaBuf* colour_surface = nullptr;
  VgaBuf* depth_surface = nullptr;
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // viewport corners, inclusive
  i32 width = 0, height = 0;
  float camera_bounds[6] = {};  // x min, y min, x max, y max, z min, z max
  float near = 0;
  float far = 0;  // of the current camera type
  float far_perspective = 0;
  float far_orthographic = 0;
  FogState* fog = nullptr;  // owned
  i32 fog_kind = 0;         // fog_mode(): 2 device fog
  i32 fog_on = 0;           // fog_enabled()
  float fog_start = 0, fog_end = 0;
  float fog_density = 0;
  float fog_bottom = 0, fog_top = 0;
  D3DCOLOR fog_colour = 0;
  Camera3D previous_camera{};
  Camera3D camera{};
  Vector3 eye{0, 0, 0};
  float near_test_distance = 0;
  u8 near_test = 0;
  u8 clear_colour_flag = 0;
  u8 clear_depth_flag = 0;
  D3DCOLOR clear_colour = 0;  // its alpha byte is overwritten by each pass
  i32 reflections = 0;
  float adaptive_max = 0;
  float adaptive_distance = 0;
  i32 draw_count = 0;
  i32 draw_target = 0;
  u8 adaptive_enabled = 0;
  DrawReorder* reorder = nullptr;  // owned when present
  // The opaque pass draws the sectors' meshes (the ground) before their
  // actors and hands them to the driver at once, so a software driver fills
  // the ground while the actors are still being sent; otherwise the actors
  // come first and the ground hidden under them is rejected.
  u8 ground_first = 0;
  // The opaque pass draws the meshes of the sectors of negative priority (a
  // storey shown in the city: floors and walls, sorted after the ground)
  // before the ground, which then passes only where it is nearer: the ground
  // under the building is rejected instead of filled and drawn over, and at
  // equal depth the storey wins as in the plain order.
  u8 interior_first = 0;
  // The sky goes after the opaque pass, only where nothing was drawn (the
  // depth still at the clear's far value): the ground covers most of it.
  // The world's view only; the panels' previews keep the sky first.
  u8 sky_last = 0;
  u8 portal_walk = 0;
  SceneSector* camera_sector = nullptr;
  u8 sky_height_fixed = 0;
  float sky_height = 0;
  u8 reflection_mode = 0;  // the view draws a planar reflection
  float reflection_height = 0;
  u8 shadow_caster_pass = 0;
  u8 shadow_receiver_pass = 0;
  i32 shadow_map_size = 0;
  i32 shadow_caster_range = 0;
  // 1 until the view draws its first shadow map; the shader owners read it
  // while the view is current to choose their shadow variants.
  u8 depth_texture_shadows = 0;
  u8 hdr_on = 0;  // hdr_flag()
  u32 filter_feature_bits = 0;
  u8 screen_filter_active = 0;
  ScreenFilter* screen_filter = nullptr;  // owned when present
  PreRenderHook pre_render_hook = nullptr;
  BackgroundHook background_hook = nullptr;
  ShadowCameraHook shadow_camera_hook = nullptr;
  ShadowsEnabledHook shadows_enabled_hook = nullptr;
  SectorHook sector_hook = nullptr;
  i32 reflection_levels[2] = {};
  i32 glow_count = 0;
  u8 rendering = 0;
  u8 dirty = 0;
  Matrix4 view_matrix{};
  Matrix4 projection{};
  Matrix4 view_proj_viewport{};
  Matrix4 d3d_view_proj{};
  Matrix4 d3d_view{};
  Matrix4 d3d_camera{};
  Matrix4 d3d_projection{};
  D3DVIEWPORT9 viewport{};

  // Frustum data.
  Vector3 corners[8] = {};         // camera space: 0 (-x, -y, near), 1 (+x, -y), 2 (+x, +y), 3 (-x, +y); 4 to 7 far
  PlaneEq frustum_planes[6] = {};  // near, far, -y, +x, +y, -x; inside is non-negative
  BoundBox frustum_box{};
  PlaneEq clip_planes[kMaxPlanes] = {};
  i32 extra_plane_count = 0;  // clip_plane_count()
  PlaneEq user_planes[kMaxPlanes] = {};
  PlaneEq user_planes_clip[kMaxPlanes] = {};
  u32 user_plane_mask = 0;
  u32 user_plane_state = 0;

  RenderTarget* render_target = nullptr;  // owned when present

  // What the mesh drawing reads of a view besides the above.
  i16 lod_mode = 0;  // 0 by distance, 1 fixed level, else none
  i16 lod_level = 0;
  float zoom = 0;
  u8 depth_limit_enabled = 0;
  float depth_limit = 0;
  u8 layer_filter = 0;
  i32 layer_thresholds[2] = {};
  u8 detail_switches[2] = {};
  u8 environment_mapping = 0;
  u8 shadow_view = 0;
  i32 shadow_distance = 0;
  i32 second_pass_planes = 0;
  u32 type10_drawn = 0;    // drawn actors whose owner has type 10
  i32 deferred_pass3 = 0;  // deferred draws of pass 3
  float default_draw_distance = 0;
  float person_draw_distances[2] = {};
};

// The city view's 3D view; the shell's menu scene draws through it too.
extern View3D world_view3d;
