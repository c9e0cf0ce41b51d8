// The 3D view: object, settings, camera, matrices, conversions and fog.
#include "scene/view3d.h"

#include <cmath>

#include "app/vga_buf.h"
#include "gfx/shared_colors.h"
#include "gfx/sys3d.h"
#include "gfx/transform_node.h"
#include "platform/math/d3dx_math.h"
#include "platform/math/mtk.h"
#include "scene/fog_state.h"
#include "scene/scene.h"

namespace {

// Starting values that init() gives each view. set_projection(), set_fog_range() and
// set_height_fog() replace them later. The two far distances are kept apart because
// update_matrices() picks one by camera type.
constexpr float kNear = 1.0f;
constexpr float kFarPerspective = 8193.0f;
constexpr float kFarOrthographic = 16385.0f;
constexpr float kFogEnd = 10000.0f;
constexpr float kFogDensity = 0.005f;
constexpr float kAdaptiveMax = 65536.0f;
constexpr i32 kShadowMapSize = 1024;
// check_camera: a tilt of 90.1 degrees and a roll of 0.1 degree.
constexpr double kMaxTilt = 1.5725416560468908;
constexpr double kMaxRoll = 0.0017453292519943296;

// Truncation toward zero of a value that fits an i32; false for one that
// does not (or is not a number).
bool truncate_to_i32(float f, i32& out) {
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
  // The cast below is undefined outside the i32 range, and `out` stays untouched on false.
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return false;
  out = i32(f);
  return true;
}

}  // namespace

void View3D::init() {
  // Frees what an earlier init() allocated, so a view can be initialised again without leaking its
  // node or fog.
  deinit();
  // The node gets this view as callback data, so a change to the node marks the matrices dirty
  // through on_camera_changed().
  camera_node = new TransformNode(this, on_camera_changed);
  scene = nullptr;
  colour_surface = depth_surface = nullptr;
  x1 = y1 = x2 = y2 = width = height = 0;
  for (float& b : camera_bounds) b = 0;
  near = kNear;
  far_perspective = kFarPerspective;
  far_orthographic = kFarOrthographic;
  fog_kind = fog_on = 0;
  fog_start = 0;
  fog_end = kFogEnd;
  fog_density = kFogDensity;
  fog_bottom = fog_top = 0;
  clear_colour = default_material_color;
  fog_colour = clear_colour;
  camera = Camera3D{};
  previous_camera = Camera3D{};
  previous_camera.dist = previous_camera.field = previous_camera.ortho_scale = 0;
  eye = Vector3(0, 0, 0);
  near_test_distance = 0;
  near_test = 0;
  clear_colour_flag = clear_depth_flag = 1;
  reflections = 0;
  adaptive_max = kAdaptiveMax;
  adaptive_distance = 0;
  draw_count = draw_target = 0;
  adaptive_enabled = 0;
  portal_walk = 0;
  camera_sector = nullptr;
  sky_height_fixed = 0;
  sky_height = 0;
  reflection_mode = 0;
  reflection_height = 0;
  shadow_caster_range = 0;
  hdr_on = 0;
  filter_feature_bits = 0;
  screen_filter_active = 0;
  pre_render_hook = nullptr;
  background_hook = nullptr;
  shadow_camera_hook = nullptr;
  shadows_enabled_hook = nullptr;
  sector_hook = nullptr;
  reflection_levels[0] = reflection_levels[1] = 0;
  glow_count = 0;
  rendering = 0;
  extra_plane_count = 0;
  user_plane_mask = user_plane_state = 0;
  lod_mode = lod_level = 0;
  zoom = 0;
  depth_limit_enabled = 0;
  depth_limit = 0;
  layer_filter = 0;
  layer_thresholds[0] = layer_thresholds[1] = 0;
  detail_switches[0] = detail_switches[1] = 0;
  environment_mapping = 0;
  shadow_view = 0;
  shadow_distance = 0;
  second_pass_planes = 0;
  type10_drawn = 0;
  deferred_pass3 = 0;
  default_draw_distance = 0;
  person_draw_distances[0] = person_draw_distances[1] = 0;

  // `far` follows the camera type, so it can be chosen only after the default camera is in place.
  // update_matrices() chooses it again on each rebuild.
  far = camera.type == Camera3D::kOrthographic ? far_orthographic : far_perspective;
  invalidate();

  if (sys3d.device) {
    D3DMATERIAL9 white{};
    white.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    white.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
    sys3d.device->SetMaterial(&white);
  }
  fog = new FogState;
  fog->init();
  shadow_caster_pass = shadow_receiver_pass = 0;
  shadow_map_size = kShadowMapSize;
  depth_texture_shadows = 1;
  // The depth surface belongs to sys3d and is shared by the views, so it is made only when none
  // exists yet.
  if (!sys3d.shadow_map_depth) sys3d.create_shadow_map_depth_buffer(u32(shadow_map_size), u32(shadow_map_size));
}

void View3D::deinit() {
  // The draw reorder buffer, the glow target and the screen filter are
  // owned too.
  delete camera_node;
  // Cleared after the delete because deinit() can run repeatedly, from init() and again from the
  // destructor, and because a null node makes update_matrices() and is_ready() return false.
  camera_node = nullptr;
  delete fog;
  fog = nullptr;
  enable_draw_reorder(0);
  release_effects();
  // Released, it keeps no scene or surfaces of the device that drew it: a
  // later device would find it ready to draw them.
  scene = nullptr;
  colour_surface = depth_surface = nullptr;
}

void View3D::set_viewport(VgaBuf* colour, VgaBuf* depth, i32 vx1, i32 vy1, i32 vx2, i32 vy2) {
  if (colour) colour_surface = colour;
  if (depth) depth_surface = depth;
  x1 = vx1, y1 = vy1, x2 = vx2, y2 = vy2;
  // The corners are inclusive, hence the + 1: x1 = 0 and x2 = 639 give a width of 640.
  width = x2 - x1 + 1;
  height = y2 - y1 + 1;
  invalidate();
}

void View3D::set_projection(float near_distance, float far_persp, float far_ortho) {
  if (near_distance > 0) near = near_distance;
  if (far_persp > 0) far_perspective = far_persp;
  if (far_ortho > 0) far_orthographic = far_ortho;
  invalidate();
}

void View3D::set_clear(u8 colour_flag, u8 depth_flag, D3DCOLOR colour) {
  clear_colour_flag = colour_flag;
  clear_depth_flag = depth_flag;
  clear_colour = colour;
}

void View3D::set_camera(const Camera3D* c) {
  // Saved before the new record is copied in. `c` must not be null, nor point at previous_camera,
  // which is overwritten before `*c` is read.
  previous_camera = camera;
  camera = *c;
  invalidate();
}

void View3D::on_camera_changed(void* view) { static_cast<View3D*>(view)->invalidate(); }

void View3D::set_camera_bounds(i32 x_min, i32 y_min, i32 x_max, i32 y_max, i32 z_min, i32 z_max) {
  // Stored as x min, y min, x max, y max, z min, z max, the order check_camera() indexes. After
  // init() all six are 0, so only the origin lies within bounds until this is called. The matrices
  // don't depend on them, so nothing is invalidated.
  camera_bounds[0] = float(x_min), camera_bounds[1] = float(y_min);
  camera_bounds[2] = float(x_max), camera_bounds[3] = float(y_max);
  camera_bounds[4] = float(z_min), camera_bounds[5] = float(z_max);
}

// ---- fog ----

void View3D::set_fog_range(float fog_start_distance, float fog_end_distance) {
  fog_start = fog_start_distance;
  fog_end = fog_end_distance;
  if (fog) fog->set_linear_fog(fog_colour, fog_start, fog_end);
}

void View3D::set_height_fog(float density, float top, float bottom) {
  fog_density = density;
  fog_top = top;
  fog_bottom = bottom;
  // The table is made for the scene's extent; without a scene there is none.
  if (fog && scene) {
    const float* b = scene->bounds;
    // FogState takes the bottom before the top, the reverse of this method's own parameters.
    fog->set_height_fog(fog_colour, fog_density, fog_bottom, fog_top, Vector3(b[0], b[1], b[2]),
                        Vector3(b[3], b[4], b[5]));
  }
}

void View3D::set_fog_color(ColorRGBA colour) {
  fog_colour = colour.to_d3dcolor();
  if (!fog) return;
  // Both kinds of fog were given the old colour, so both are sent again with the stored ranges.
  // set_height_fog() stores the same values back and sends nothing without a scene.
  fog->set_linear_fog(fog_colour, fog_start, fog_end);
  set_height_fog(fog_density, fog_top, fog_bottom);
}

void View3D::apply_fog(i32 stage) {
  if (!fog) return;
  // Fog needs both the view's switch and a fog bit in the features applied for this draw.
  // Otherwise it is turned off explicitly, since device state set for an earlier draw would
  // persist.
  if (fog_on && (sys3d.applied.flags & (kFeatureDeviceFog | kFeatureShaderFog)))
    fog->apply(fog_kind, stage, camera.x, camera.y, camera.z);
  else
    fog->disable();
}

// ---- matrices ----

bool View3D::update_matrices() {
  if (rendering) return false;
  // Runs before the dirty test, so `eye` follows the node's world matrix even when the rest is up
  // to date.
  if (camera_node) {
    camera_node->update_world(true);
    matrix_get_translation(eye, camera_node->world);
  }
  // With an empty viewport `dirty` stays set, so the rebuild happens on the first call after
  // set_viewport() gives a real size.
  if (!dirty || !camera_node || width < 1 || height < 1) return false;

  viewport = D3DVIEWPORT9{DWORD(x1), DWORD(y1), DWORD(width), DWORD(height), 0.0f, 1.0f};

  // The local matrix is rebuilt from the camera record each time, so anything written into it
  // directly is lost here.
  matrix_orbit_camera(camera_node->local, camera.h_dir, camera.v_dir, camera.roll, camera.dist);
  matrix_multiply_translation(camera_node->local, Vector3(camera.x, camera.y, camera.z));
  // The local matrix was changed in place, so the node must be told before its world matrix is
  // read.
  camera_node->invalidate();
  const Matrix4& world = camera_node->world_matrix();
  matrix_get_translation(eye, world);

  matrix_inverse(view_matrix, world);
  // The camera's local y points down the image while Direct3D's points up. The d3d_ matrices use
  // this flipped copy, and view_matrix keeps y down.
  matrix_flip_y(d3d_camera, world);
  D3DXMatrixInverse(&d3d_view, nullptr, &d3d_camera);

  const float aspect = float(width) / float(height);
  if (camera.type == Camera3D::kOrthographic) {
    far = far_orthographic;
    // ortho_scale is world units per pixel: 800 pixels at 0.5 show 400 units across.
    D3DXMatrixOrthoLH(&projection, float(width) * camera.ortho_scale, float(height) * camera.ortho_scale, near, far);
  } else {
    // Other camera types are projected as perspective ones.
    far = far_perspective;
    // `field` is the tangent of the full vertical angle: a field of 1 gives atan(1), or 45 degrees
    // from top to bottom.
    D3DXMatrixPerspectiveFovLH(&projection, std::atan(camera.field), aspect, near, far);
  }
  d3d_projection = projection;

  matrix_multiply(view_proj_viewport, view_matrix, projection);
  matrix_multiply(d3d_view_proj, d3d_view, d3d_projection);

  // Maps clip space to viewport pixels: at width 800, x = -1 becomes -400 + 400 = 0 and x = 1
  // becomes 800. The y scale is positive because view_matrix already has y down. Pixels count from
  // the viewport's corner, so x1 and y1 play no part.
  Matrix4 scale = identity_matrix;
  scale._11 = float(width) / 2;
  scale._22 = float(height) / 2;
  scale._33 = viewport.MaxZ - viewport.MinZ;
  scale._41 = float(width) / 2;
  scale._42 = float(height) / 2;
  scale._43 = viewport.MinZ;
  matrix_multiply(view_proj_viewport, scale);

  update_frustum();
  // Cleared last, so a change callback from the node during the steps above doesn't leave the view
  // dirty.
  dirty = 0;
  return true;
}

bool View3D::is_ready() const {
  if (!camera_node || !scene || !colour_surface || !depth_surface) return false;
  if (x1 < 0 || y1 < 0 || width < 1 || height < 1) return false;
  // x2 and y2 are the last pixels used, so on a surface 640 wide x2 may be at most 639.
  if (x2 >= colour_surface->get_width() || y2 >= colour_surface->get_height()) return false;
  return sys3d.check_device() == 0;
}

const Matrix4& View3D::get_camera_world_matrix() { return camera_node ? camera_node->world_matrix() : identity_matrix; }

const Matrix4& View3D::get_view_matrix() {
  // The reference returned here and by the getters below is to a member, so a later rebuild
  // changes what the caller holds. During rendering the call does nothing and the pass's matrices
  // are returned.
  update_matrices();
  return view_matrix;
}
const Matrix4& View3D::get_projection_matrix() {
  update_matrices();
  return projection;
}
const Matrix4& View3D::get_d3d_view_matrix() {
  update_matrices();
  return d3d_view;
}
const Matrix4& View3D::get_d3d_camera_matrix() {
  update_matrices();
  return d3d_camera;
}
const Matrix4& View3D::get_d3d_projection_matrix() {
  update_matrices();
  return d3d_projection;
}
const Matrix4& View3D::get_d3d_view_projection_matrix() {
  update_matrices();
  return d3d_view_proj;
}

u32 View3D::feature_flags() const {
  // The fog mode is itself a feature bit pattern: mode 2 with reflections and HDR gives 0x2 | 0x20
  // | 0x8000 = 0x8022.
  u32 word = fog_on ? u32(fog_kind) : 0;
  if (reflections) word |= kFeatureReflections;
  if (hdr_on) word |= kFeatureHdr;
  return word | filter_feature_bits;
}

bool View3D::shadows_enabled() { return !shadows_enabled_hook || shadows_enabled_hook(this) != 0; }

// ---- conversions ----

bool View3D::screen_to_viewport(i32 x, i32 y, i32* vx, i32* vy) const {
  *vx = x - x1;
  *vy = y - y1;
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

bool View3D::viewport_to_screen(i32 vx, i32 vy, i32* x, i32* y) const {
  *x = vx + x1;
  *y = vy + y1;
  return vx >= 0 && vx < width && vy >= 0 && vy < height;
}

bool View3D::project_point(const D3DVECTOR& point, i32* vx, i32* vy, float* depth) {
  update_matrices();
  Vector3 p;
  // Divides by w, so p.x and p.y are viewport pixels and p.z is the depth.
  D3DXVec3TransformCoord(&p, &point, &view_proj_viewport);
  if (depth) *depth = p.z;
  // Both coordinates are converted before either result is tested, so one that fits is stored even
  // when the other fails.
  const bool x_ok = truncate_to_i32(p.x, *vx);
  const bool y_ok = truncate_to_i32(p.y, *vy);
  if (!x_ok || !y_ok) return false;
  // In perspective a point behind the eye comes out with a depth above 1, so the depth test
  // rejects it too. A point between the eye and the near plane has a negative depth and passes.
  return *vx >= 0 && *vx < width && *vy >= 0 && *vy < height && p.z < 1.0f;
}

float* View3D::unproject_point(i32 vx, i32 vy, float* out) {
  update_matrices();
  const float hw = float(width) / 2, hh = float(height) / 2;
  const Matrix4& p = projection;
  Vector3 near_point, far_point;
  // _34 is 1 in a perspective matrix and 0 in an orthographic one. In perspective, a and b are
  // slopes that grow with distance: pixel 600 of 800 gives (600 - 400) / 400 = 0.5, and with _11 =
  // 2 a slope of 0.25, so x is 0.25 at depth 1.
  if (p._34 != 0) {
    const float a = (float(vx) - hw) / hw * p._34 / p._11;
    const float b = (float(vy) - hh) / hh * p._34 / p._22;
    near_point = Vector3(a * near, b * near, near);
    far_point = Vector3(a * far, b * far, far);
  } else {
    const float a = (float(vx) - hw) / hw / p._11;
    const float b = (float(vy) - hh) / hh / p._22;
    // Orthographic rays are parallel, so both ends share the same x and y.
    near_point = Vector3(a, b, near);
    far_point = Vector3(a, b, far);
  }
  if (camera_node) {
    const Matrix4& world = camera_node->world_matrix();
    point_transform(near_point, world);
    point_transform(far_point, world);
  }
  // `out` must have room for six floats.
  out[0] = near_point.x, out[1] = near_point.y, out[2] = near_point.z;
  out[3] = far_point.x, out[4] = far_point.y, out[5] = far_point.z;
  return out;
}

// ---- camera bounds and draw distance ----

i32 View3D::check_camera(Camera3D* c, i32 clamp) const {
  if (c->type != Camera3D::kPerspective && c->type != Camera3D::kOrthographic) return 0;
  bool clamped = false;
  // Bounds pairs: x (0, 2), y (1, 3), z (4, 5).
  float* values[3] = {&c->x, &c->y, &c->z};
  const float lows[3] = {camera_bounds[0], camera_bounds[1], camera_bounds[4]};
  const float highs[3] = {camera_bounds[2], camera_bounds[3], camera_bounds[5]};
  for (int i = 0; i < 3; ++i) {
    float& v = *values[i];
    if (v >= lows[i] && v <= highs[i]) continue;
    if (!clamp) return 0;
    // A NaN reaches this line as well and becomes the high bound, since its comparison with the
    // low one is false.
    v = v < lows[i] ? lows[i] : highs[i];
    clamped = true;
  }
  // Tilt and roll are refused, never clamped. The position may already have been clamped in `*c`
  // when 0 is returned here.
  if (c->v_dir < -kMaxTilt || c->v_dir > kMaxTilt) return 0;
  if (c->roll < -kMaxRoll || c->roll > kMaxRoll) return 0;
  return clamped ? 2 : 1;
}

void View3D::adapt_draw_distance() {
  if (!adaptive_enabled) return;
  // 0 means not started yet, and the distance begins at the maximum. After that it moves 100 a
  // call towards the target count: with 620 drawn against a target of 500, 3000 becomes 2900.
  // Equal counts leave it alone.
  if (adaptive_distance == 0) {
    adaptive_distance = adaptive_max;
  } else if (draw_count < draw_target) {
    adaptive_distance = std::fmin(adaptive_distance + 100, adaptive_max);
  } else if (draw_count > draw_target) {
    // The floor of 10 keeps shrinking from reaching 0, which would restart the distance at the
    // maximum.
    adaptive_distance = std::fmax(adaptive_distance - 100, 10.0f);
  }
}
