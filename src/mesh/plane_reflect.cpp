// Plane: planar reflections. A mirror is drawn through the stencil buffer;
// a water or floor surface samples a texture holding the scene rendered
// from the mirrored camera. Both take the mirror plane from one triangle of
// the reflective material and render the scene through a temporary view of
// the scene code.
#include <cmath>
#include <cstring>

#include "core/float_math.h"
#include "gfx/dynamic_texture.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane_draw.h"
#include "mesh/plane_vertex.h"

float float_asin(float x) { return std::asin(x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x); }

namespace {

constexpr u32 kMirrorEffect = 26;
constexpr float kTiny = 1e-6f;

bool mirror_format(u8 format) {
  return format == 1 || format == 2 || format == 4 || format == 5 || format == 8 || format == 9;
}

// The three corner positions of entry `entry` of the geometry, read through
// its indices; false for an entry that is not a triangle or reaches past
// the vertices.
bool corners_of(const Plane& g, i32 entry, Vector3 (&c)[3]) {
  if (entry < 0 || entry >= g.triangle_count || !mirror_format(g.vertex_format)) return false;
  const u8* records = g.get_vertex_data();
  const u32 stride = plane_vertex_size(g.vertex_format);
  if (!records || Plane::primitive_type(g.triangles, entry) != Plane::kTriangleList) return false;
  for (int k = 0; k < 3; ++k) {
    const u16 v = g.triangles[size_t(entry) * 3 + k];
    if (v >= g.vertex_count) return false;
    std::memcpy(&c[k], records + size_t(v) * stride, sizeof(Vector3));
  }
  return true;
}

const Plane& geometry_of(const Plane& p) { return p.shares_geometry && p.geometry_source ? *p.geometry_source : p; }

// The reflected camera: the orbit frame of the view's angles with its rows
// mirrored, read back as angles; the orbit point mirrored.
MeshCamera reflect_camera(const MeshCamera& cam, const Matrix4& r, Vector3* forward_out) {
  Matrix4 m;
  matrix_orbit_camera(m, cam.yaw, cam.pitch, cam.roll, 0);
  Vector3 right, forward;
  matrix_get_x_axis(right, m);
  matrix_get_z_axis(forward, m);
  vector_transform(right, r);
  vector_transform(forward, r);
  vector_normalize(forward);
  MeshCamera out = cam;
  out.yaw = std::atan2(forward.y, forward.x);
  out.pitch = float_asin(-forward.z);
  // The roll that turns the level frame of these angles onto the mirrored
  // right axis, about the forward axis.
  Matrix4 level;
  matrix_orbit_camera(level, out.yaw, out.pitch, 0, 0);
  Vector3 level_right, cross;
  matrix_get_x_axis(level_right, level);
  cross_product(cross, level_right, right);
  out.roll = std::atan2(dot_product(cross, forward), dot_product(level_right, right));
  Vector3 point(cam.x, cam.y, cam.z);
  point_transform(point, r);
  out.x = point.x, out.y = point.y, out.z = point.z;
  if (forward_out) *forward_out = forward;
  return out;
}

void set_view(const Matrix4& v) {
  sys3d.view_matrix = v;
  if (sys3d.device) sys3d.device->SetTransform(D3DTS_VIEW, &v);
  if (VertexShaderBuilder* b = sys3d.vertex_shaders) b->dirty |= VertexShaderBuilder::kDirtyView;
}

void set_projection(const Matrix4& p) {
  sys3d.projection_matrix = p;
  if (sys3d.device) sys3d.device->SetTransform(D3DTS_PROJECTION, &p);
  if (VertexShaderBuilder* b = sys3d.vertex_shaders) b->dirty |= VertexShaderBuilder::kDirtyProjection;
}

// The last entry whose material is m, -1 when there is none.
i32 last_entry_of(const Plane& g, u32 m) {
  for (i32 t = g.triangle_count - 1; t >= 0; --t)
    if (g.triangle_materials[t] == m) return t;
  return -1;
}

// The first entry whose material is m, -1 when there is none.
i32 first_entry_of(const Plane& g, u32 m) {
  for (i32 t = 0; t < g.triangle_count; ++t)
    if (g.triangle_materials[t] == m) return t;
  return -1;
}

void release_surface(IDirect3DSurface9*& s) {
  if (s) s->Release();
  s = nullptr;
}

}  // namespace

bool oblique_near_projection(const PlaneEq& mirror, float far_distance, Matrix4& p) {
  if (float_abs(mirror.c) < kTiny || p._11 == 0 || p._22 == 0 || !(far_distance > 0)) return false;
  // The mirror as (sx, sy, 1, -cz) becomes the depth column, scaled so the
  // frustum corner farthest past it, (|sx| / P11, |sy| / P22, 1) at the
  // far distance, lands on depth 1. Measured at the near distance instead,
  // the scale turns negative for any mirror beyond the near plane and
  // clips the whole reflection.
  const float cz = -mirror.d / mirror.c, sx = mirror.a / mirror.c, sy = mirror.b / mirror.c;
  const float corner = 1 + float_abs(sx) / p._11 + float_abs(sy) / p._22 - cz / far_distance;
  if (!(corner > kTiny)) return false;
  const float k = 1 / corner;
  p._13 = sx * k, p._23 = sy * k, p._33 = k, p._43 = -cz * k;
  p._14 = 0, p._24 = 0, p._34 = 1, p._44 = 0;
  return true;
}

bool Plane::has_reflective_material() const {
  for (i32 m = 0; m < material_count; ++m)
    if (materials[m].reflection_level != 0.0f) return true;
  return false;
}

void Plane::render_mirror(View3D& view) {
  IDirect3DDevice9* d = sys3d.device;
  if (!d) return;
  i32 mirror = -1;
  for (i32 m = 0; m < material_count; ++m)
    if (materials[m].effect == kMirrorEffect) mirror = m;
  if (mirror < 0) return;
  group_for_runs(*this);
  const Plane& g = geometry_of(*this);
  i32 entry = 0;
  if (material_count >= 2) {
    const bool table = g.material_run_ends && mirror < g.material_count;
    entry = table ? i32(g.material_run_ends[mirror]) - 1 : last_entry_of(g, u32(mirror));
  }
  Vector3 c[3];
  if (!corners_of(g, entry, c)) return;

  PlaneEq plane;
  plane_from_points(plane, c[0], c[1], c[2]);
  Matrix4 r;
  D3DXMatrixReflect(&r, &plane);
  MeshSceneSeam& seam = mesh_scene_seam();
  MeshViewData data;
  seam.view_data(&view, data);
  View3D* mirrored = seam.make_reflection_view(&view, reflect_camera(data.camera, r, nullptr), true);
  if (!mirrored) return;

  d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
  sys3d.set_stencil_enable(1);
  sys3d.set_render_state(D3DRS_STENCILREF, 1);
  sys3d.set_render_state(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  sys3d.set_render_state(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  sys3d.set_render_state(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  sys3d.set_render_state(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  sys3d.set_color_write_enable(0);
  if (FAILED(d->BeginScene())) {
    // Colour writes and the stencil test must not stay as the pass set them.
    sys3d.set_color_write_enable(0xF);
    sys3d.set_stencil_enable(0);
    seam.destroy_reflection_view(mirrored);
    return;
  }
  // The mirror's own pixels get stencil 1.
  render(&view, 1);
  render(&view, 2);

  sys3d.set_color_write_enable(0xF);
  sys3d.set_render_state(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  sys3d.set_render_state(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  Matrix4 v, rv;
  seam.view_matrix(&view, v);
  matrix_multiply(rv, r, v);
  set_view(rv);
  d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  seam.add_clip_plane(mirrored, plane);
  sys3d.set_cull_mode(D3DCULL_CCW);
  MeshViewData mirrored_data;
  seam.view_data(mirrored, mirrored_data);
  if (mirrored_data.has_scene) seam.render_reflection(mirrored, c[0].z, nullptr);

  sys3d.set_cull_mode(D3DCULL_CW);
  set_view(v);
  sys3d.set_stencil_enable(0);
  d->EndScene();
  seam.destroy_reflection_view(mirrored);
}

bool Plane::render_reflection_texture(i32 material, View3D& view, DynamicTexture& target, D3DMATRIX* texture_matrix) {
  IDirect3DDevice9* d = sys3d.device;
  if (!d || material < 0 || material >= material_count) return false;
  group_for_runs(*this);
  const Plane& g = geometry_of(*this);
  i32 entry = 0;
  if (material > 0) {
    const bool table = g.material_run_ends && material <= g.material_count;
    entry = table ? i32(g.material_run_ends[material - 1]) : first_entry_of(g, u32(material));
  }
  Vector3 c[3];
  if (!corners_of(g, entry, c)) return false;
  if (!transform_baked && bones)
    for (Vector3& corner : c) point_transform(corner, bones[0].world_matrix());
  c[1].z = c[2].z = c[0].z;

  PlaneEq plane;
  plane_from_points(plane, c[0], c[1], c[2]);
  Matrix4 r;
  D3DXMatrixReflect(&r, &plane);
  const Vector3 n(plane.a, plane.b, plane.c);
  MeshSceneSeam& seam = mesh_scene_seam();
  MeshViewData data;
  seam.view_data(&view, data);
  // Only from the reflecting side.
  if (plane_dot_coord(plane, data.eye) < 0) return false;
  Vector3 forward;
  const MeshCamera camera = reflect_camera(data.camera, r, &forward);

  const MeshRenderTarget rt{target.width, target.height, target.texture};
  if (!rt.texture) return false;
  if (rt.width > sys3d.shadow_depth_width || rt.height > sys3d.shadow_depth_height || !sys3d.shadow_depth_surface) {
    const u32 w = rt.width > sys3d.shadow_depth_width ? rt.width : sys3d.shadow_depth_width;
    const u32 h = rt.height > sys3d.shadow_depth_height ? rt.height : sys3d.shadow_depth_height;
    sys3d.create_shadow_depth_surface(w, h);
    if (!sys3d.shadow_depth_surface) return false;
  }

  IDirect3DSurface9 *saved_target = nullptr, *saved_depth = nullptr, *surface = nullptr;
  D3DVIEWPORT9 saved_viewport{};
  d->GetRenderTarget(0, &saved_target);
  d->GetDepthStencilSurface(&saved_depth);
  d->GetViewport(&saved_viewport);
  Matrix4 v, p;
  seam.view_matrix(&view, v);
  seam.projection_matrix(&view, p);
  // Every way out puts the targets, the viewport and the matrices back.
  auto restore = [&]() {
    d->SetRenderTarget(0, saved_target);
    d->SetDepthStencilSurface(saved_depth);
    d->SetViewport(&saved_viewport);
    set_view(v);
    set_projection(p);
    release_surface(saved_target);
    release_surface(saved_depth);
    release_surface(surface);
  };
  if (FAILED(rt.texture->GetSurfaceLevel(0, &surface)) || !surface) {
    restore();
    return false;
  }
  d->SetRenderTarget(0, surface);
  d->SetDepthStencilSurface(sys3d.shadow_depth_surface);

  View3D* mirrored = seam.make_reflection_view(&view, camera, false);
  if (!mirrored) {
    restore();
    return false;
  }
  const bool stencil = seam.stencil_switch(&view);
  seam.set_stencil_switch(&view, false);
  const u32 fog = seam.suspend_fog(&view);
  auto finish = [&]() {
    restore();
    seam.set_stencil_switch(&view, stencil);
    seam.restore_fog(&view, fog);
    seam.destroy_reflection_view(mirrored);
  };
  if (FAILED(d->BeginScene())) {
    finish();
    return false;
  }

  Matrix4 reflected_view, used_projection = p;
  matrix_multiply(reflected_view, r, v);
  if (sys3d.clip_planes > 0) {
    PlaneEq world = plane;
    world.d += 0.0001f;
    PlaneEq device = world;
    // A shader-bound draw takes its planes in clip space; a projection
    // that cannot be divided by keeps the world plane.
    if (sys3d.clip_planes_clip_space && p._11 != 0 && p._22 != 0 && p._43 != 0) {
      Vector3 point = c[0], normal = n;
      point_transform(point, reflected_view);
      vector_transform(normal, reflected_view);
      PlaneEq f;
      plane_from_point_normal(f, point, normal);
      const float f4 = f.d / p._43;
      device = PlaneEq(f.a / p._11, f.b / p._22, f4, f.c - f4 * p._33);
    }
    seam.set_user_clip_plane(mirrored, 0, true, world, device);
  } else if (dot_product(n, forward) > 0) {
    // An oblique near plane along the mirror.
    Vector3 e1 = c[1] - c[0], e2 = c[2] - c[0], nv, point = c[0];
    cross_product(nv, e1, e2);
    vector_normalize(nv);
    vector_transform(nv, v);
    point_transform(point, v);
    PlaneEq gv;
    plane_from_point_normal(gv, point, nv);
    if (float_abs(nv.z) >= kTiny && oblique_near_projection(gv, data.far_distance, used_projection)) {
      Matrix4 r2;
      D3DXMatrixReflect(&r2, &gv);
      matrix_multiply(reflected_view, v, r2);
    }
  }
  set_view(reflected_view);
  set_projection(used_projection);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
  seam.add_clip_plane(mirrored, plane);
  sys3d.set_reflection_pass(true);
  seam.render_reflection(mirrored, c[0].z, reflection_layers);
  sys3d.set_reflection_pass(false);
  d->EndScene();
  finish();

  // Clip space to texture space.
  Matrix4 s = identity_matrix;
  s._11 = 0.5f, s._22 = -0.5f, s._41 = 0.5f, s._42 = 0.5f;
  Matrix4 out;
  matrix_multiply(out, used_projection, s);
  *texture_matrix = out;
  return true;
}
