// The 2D batch: lifecycle, the drawing of a frame and the primitives.
#include "ui/view_2d.h"

#include <algorithm>
#include <cmath>

#include "core/screen_mode.h"
#include "app/vga_buf.h"
#include "core/mem.h"
#include "gfx/sys3d.h"
#include "gfx/texture.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/d3dx_math.h"
#include "ui/seams/ui_actor_seam.h"

// Constant initialisation makes the view usable from other globals' constructors; its destructor
// runs deinit at exit.
constinit View2D view_2d;

namespace {

constexpr const char* kSource = "gx2d\\view2d";
constexpr float kHalfTurn = 3.14159265358979323846f;
constexpr i32 kActorGrowth = 8;

// Stage-0 nibbles of the colour and alpha modes, and the filter presets.
constexpr u32 kModeNibble[5] = {2, 1, 0, 3, 4};
constexpr u32 kFilterPreset[3] = {2, 1, 0};

// A mode outside 0..4 is treated as mode 0, so a bad argument cannot index past the table.
u32 mode_nibble(i16 mode) { return mode >= 0 && mode < 5 ? kModeNibble[mode] : kModeNibble[0]; }
u32 filter_preset(i16 filter) { return filter >= 0 && filter < 3 ? kFilterPreset[filter] : kFilterPreset[0]; }

// Primitives centre themselves on the current layout, while the projection uses the size stored by
// init. The two agree only if init runs again after a layout change.
float half_width() { return float(screen_layout.width) / 2; }
float half_height() { return float(screen_layout.height) / 2; }

// Two untextured primitives with the same blend mode get equal materials here, which lets
// material_index share one entry and draw_batch join their runs.
void untextured_material(PlaneMaterial& m, u32 blend_mode) {
  m.init();
  m.shade_mode = View2D::kEffect2D;
  m.effect = blend_mode;
  m.effect_arg = kFilterPreset[0];
  m.pass = View2D::kPass2D;
}

PlaneVertex4 vertex(float x, float y, ColorRGBA c, float u, float v) {
  return PlaneVertex4{{x, y, 0}, c.to_d3dcolor(), u, v};
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

bool View2D::init() {
  const i32 w = screen_layout.width, h = screen_layout.height;
  colour_surface = &back_buffer;
  depth_surface = &depth_buffer;
  // The far corner is inclusive: a layout 1024 wide gives x2 = 1023 and width = 1024.
  x1 = 0, y1 = 0, x2 = w - 1, y2 = h - 1;
  width = w, height = h;
  // The matrices are not built here; the flag makes the next render or matrix getter build them
  // for the new size.
  dirty_ = 1;
  // A second init without a deinit keeps the existing mesh and just empties it below.
  if (!batch_) {
    batch_ = new Plane(kVertexFormat, 1);
    batch_->init(0, 0, 0, 0);
    batch_->owner_kind = kBatchKind;
  }
  clear_batch();
  return true;
}

// May be called repeatedly, as the destructor also does: the pointers end up null, so a second run
// finds nothing to free.
int View2D::deinit() {
  clear_batch();
  delete batch_;
  batch_ = nullptr;
  if (actors_) mem.del(actors_, kSource, __LINE__);
  actors_ = nullptr;
  actor_count_ = actor_capacity_ = 0;
  colour_surface = depth_surface = nullptr;
  return 1;
}

bool View2D::can_render() const {
  if (!batch_ || !colour_surface || !depth_surface) return false;
  if (width < 1 || height < 1 || x1 < 0 || y1 < 0) return false;
  // The surfaces are dereferenced only after the null checks above. As x2 is inclusive, 1023
  // passes on a surface 1024 wide and 1024 does not.
  if (x2 >= colour_surface->get_width() || y2 >= colour_surface->get_height()) return false;
  return sys3d.device && sys3d.check_device() == 0;
}

int View2D::clear_batch() {
  if (!batch_) return 1;
  batch_->clear_geometry();
  // Only the count is reset; the actor array keeps its capacity for the next frame.
  actor_count_ = 0;
  return 1;
}

int View2D::render() {
  if (batch_ && sys3d.device) {
    // Must come before rendering is set, because update_matrices leaves the matrices alone during
    // a render.
    update_matrices();
    if (VertexShaderBuilder* vs = sys3d.vertex_shaders) vs->dirty = 0xFFFFFFFFu;
    IDirect3DDevice9* d = sys3d.device;
    // The matrices are recorded in sys3d as well as set on the device, so that both hold the same
    // values.
    sys3d.view_matrix = d3d_view_;
    sys3d.projection_matrix = d3d_projection_;
    d->SetTransform(D3DTS_VIEW, &d3d_view_);
    d->SetTransform(D3DTS_PROJECTION, &d3d_projection_);
    sys3d.world_kind = 1;
    sys3d.world_cache = identity_matrix;
    d->SetTransform(D3DTS_WORLD, &identity_matrix);
    const D3DVIEWPORT9 viewport{DWORD(x1), DWORD(y1), DWORD(width), DWORD(height), 0.0f, 1.0f};
    d->SetViewport(&viewport);
    if (d->BeginScene() == D3D_OK) {
      rendering = 1;
      // Actors are offered to the seam twice, before and after the flat batch, so those drawn in
      // pass 2 come later than the quads.
      draw_actors(1);
      draw_batch();
      draw_actors(2);
      d->EndScene();
      rendering = 0;
    }
  }
  // Runs even when there is no device or BeginScene fails; otherwise undrawn primitives would pile
  // up from frame to frame.
  clear_batch();
  return 1;
}

void View2D::update_matrices() {
  if (!dirty_ || rendering) return;
  // Looking along +z from below the batch, image x along world x and
  // image y along world y, so screen pixels and view units agree.
  Matrix4 camera;
  // The camera sits kNear + 2 = 3 units from the batch, so vertices at z = 0 fall between the
  // planes at 1 and 16385.
  matrix_orbit_camera(camera, kHalfTurn / 2, -kHalfTurn / 2, 0, kNear + 2.0f);
  Matrix4 d3d_camera;
  matrix_flip_y(d3d_camera, camera);
  // A view matrix is the inverse of the camera's own placement.
  D3DXMatrixInverse(&d3d_view_, nullptr, &d3d_camera);
  // The volume is as many units wide as the screen has pixels: for width 800 it spans -400..400,
  // matching the half-width shift of the primitives.
  D3DXMatrixOrthoLH(&d3d_projection_, float(width), float(height), kNear, kFarOrthographic);
  dirty_ = 0;
}

const Matrix4& View2D::get_d3d_view_matrix() {
  update_matrices();
  return d3d_view_;
}

const Matrix4& View2D::get_d3d_projection_matrix() {
  update_matrices();
  return d3d_projection_;
}

// One vertex upload and one index upload; then a draw per run of one
// material and one primitive type, in the order of the calls.
void View2D::draw_batch() {
  Plane& p = *batch_;
  const i32 n = p.triangle_count;
  // Leaves before any buffer is touched when there is nothing to draw.
  if (p.vertex_count == 0 || n == 0) return;
  sys3d.append_vertices(i8(kVertexFormat), p.get_vertex_data(), u32(p.vertex_count));

  u32 index_total = 0;
  // The exact index count is needed before locking: a quad and a point make 3 + 3 + 1 = 7.
  for (i32 i = 0; i < n; ++i) {
    const u32 type = Plane::primitive_type(p.triangles, i);
    index_total += type == Plane::kPointList ? 1 : type == Plane::kLineList ? 2 : 3;
  }
  u16* out = static_cast<u16*>(sys3d.lock_indices(index_total));
  for (i32 i = 0; i < n; ++i) {
    // The mesh keeps three slots per primitive whatever its type; the copy drops the spare slots
    // of points and lines so that the indices lie tightly packed.
    const u16* t = p.triangles + size_t(i) * 3;
    const u32 type = Plane::primitive_type(p.triangles, i);
    const u32 k = type == Plane::kPointList ? 1 : type == Plane::kLineList ? 2 : 3;
    for (u32 c = 0; c < k; ++c) *out++ = t[c];
  }
  sys3d.unlock_indices();

  u32 first = 0;
  for (i32 i = 0; i < n;) {
    const u16 material = p.triangle_materials[i];
    const u32 type = Plane::primitive_type(p.triangles, i);
    // Only neighbours are joined. Sorting by material would save draws but change which primitive
    // ends up on top.
    i32 end = i + 1;
    while (end < n && p.triangle_materials[end] == material && Plane::primitive_type(p.triangles, end) == type) ++end;
    const PlaneMaterial& m = p.materials[material];
    Texture* t = m.textures[0];
    // A null texture is set explicitly, so an untextured run does not keep the texture of the run
    // before it.
    sys3d.set_texture(0, t ? t->base_texture : nullptr);
    sys3d.set_blend_mode(m.effect);
    sys3d.set_stage_mode(m.shade_mode);
    sys3d.set_filter_preset(m.effect_arg);
    sys3d.set_material_flags(0);
    sys3d.set_draw_options(i32(m.flags));
    sys3d.set_tex_control(m.tex_effect_id);
    sys3d.apply_material();
    const u32 count = u32(end - i);
    sys3d.draw_indexed_primitive(i32(type), first, count);
    // Advances by indices, not primitives: after a quad (two triangles) first is 6, where a
    // following point has its index.
    first += count * (type == Plane::kPointList ? 1 : type == Plane::kLineList ? 2 : 3);
    i = end;
  }
}

void View2D::draw_actors(i32 pass) {
  if (actor_count_ > 0) ui_actor_seam().render_in_2d(*this, actors_, actor_count_, pass);
}

// ---------------------------------------------------------------------------
// Primitives

bool View2D::room_for(i32 vertices, i32 primitives) const {
  // Without a batch this is false, so primitives put before init add nothing. With 12286 vertices
  // used, a quad would reach 12290 and is refused, while a point still fits. The vertex limit also
  // keeps indices within 16 bits.
  return batch_ && batch_->vertex_count + vertices <= kMaxVertices &&
         batch_->triangle_count + primitives <= kMaxPrimitives;
}

u16 View2D::material_index(const PlaneMaterial& m) {
  Plane& p = *batch_;
  // Only the last material is compared, so the sequence A, B, A stores three entries. Callers
  // check room_for first, so a refused primitive leaves no material behind.
  if (p.material_count > 0 && p.materials[p.material_count - 1].equals(m)) return u16(p.material_count - 1);
  const i32 i = p.add_materials(1);
  p.materials[i].assign(m);
  return u16(i);
}

int View2D::put_point(i16 x, i16 y, ColorRGBA colour) {
  if (!room_for(1, 1)) return 0;
  PlaneMaterial m;
  untextured_material(m, kBlendAlpha);
  const u16 mat = material_index(m);
  Plane& p = *batch_;
  const i32 v = p.add_vertices(1, kVertexSpare);
  // On an 800 x 600 layout pixel (400, 300) becomes (0, 0), the centre of the view.
  p.vertex_records<PlaneVertex4>()[v] = vertex(float(x) - half_width(), float(y) - half_height(), colour, 0, 0);
  p.set_point(p.add_triangles(1, kPrimitiveSpare), mat, u16(v));
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

int View2D::put_line(i16 lx1, i16 ly1, i16 lx2, i16 ly2, ColorRGBA colour1, ColorRGBA colour2) {
  // Line drawing leaves out the final pixel, so the end is put as a point of its own. A line thus
  // takes three vertices and two primitives in all.
  put_point(lx2, ly2, colour2);
  if (!room_for(2, 1)) return 0;
  PlaneMaterial m;
  untextured_material(m, kBlendAlpha);
  const u16 mat = material_index(m);
  Plane& p = *batch_;
  const float hw = half_width(), hh = half_height();
  const i32 v = p.add_vertices(2, kVertexSpare);
  PlaneVertex4* out = p.vertex_records<PlaneVertex4>() + v;
  out[0] = vertex(float(lx1) - hw, float(ly1) - hh, colour1, 0, 0);
  out[1] = vertex(float(lx2) - hw, float(ly2) - hh, colour2, 1, 0);
  p.set_line(p.add_triangles(1, kPrimitiveSpare), mat, u16(v), u16(v + 1));
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

int View2D::put_triangle(i16 tx1, i16 ty1, i16 tx2, i16 ty2, i16 tx3, i16 ty3, ColorRGBA colour1, ColorRGBA colour2,
                         ColorRGBA colour3) {
  if (!room_for(3, 1)) return 0;
  const float hw = half_width(), hh = half_height();
  const i16 xs[3] = {tx1, tx2, tx3}, ys[3] = {ty1, ty2, ty3};
  const i16 min_x = std::min({tx1, tx2, tx3}), max_x = std::max({tx1, tx2, tx3});
  const i16 min_y = std::min({ty1, ty2, ty3}), max_y = std::max({ty1, ty2, ty3});
  // Edge pixels are covered: the extreme coordinates move out half a pixel.
  float px[3], py[3];
  for (int k = 0; k < 3; ++k) {
    // For x values 10, 20, 20 this gives 9.5, 20.5, 20.5 before centring. When all three are equal
    // the two shifts cancel.
    px[k] = float(xs[k]) - hw - (xs[k] == min_x ? 0.5f : 0) + (xs[k] == max_x ? 0.5f : 0);
    py[k] = float(ys[k]) - hh - (ys[k] == min_y ? 0.5f : 0) + (ys[k] == max_y ? 0.5f : 0);
  }
  PlaneMaterial m;
  untextured_material(m, kBlendAlpha);
  const u16 mat = material_index(m);
  Plane& p = *batch_;
  const i32 v = p.add_vertices(3, kVertexSpare);
  PlaneVertex4* out = p.vertex_records<PlaneVertex4>() + v;
  out[0] = vertex(px[0], py[0], colour1, 0, 0);
  out[1] = vertex(px[1], py[1], colour2, 1, 0);
  out[2] = vertex(px[2], py[2], colour3, 1, 1);
  // The last two corners are swapped, so a triangle given clockwise on the screen gets the same
  // winding as the quads.
  p.set_triangle(p.add_triangles(1, kPrimitiveSpare), mat, u16(v), u16(v + 2), u16(v + 1));
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

int View2D::put_quad(i16 qx1, i16 qy1, i16 qx2, i16 qy2, ColorRGBA colour, Texture* texture, i16 colour_mode,
                     i16 alpha_mode, i16 filter, i16 sx1, i16 sy1, i16 sx2, i16 sy2, i16 rotation, i16 blend_mode,
                     float angle) {
  // Checked before the texture's size is used as a divisor; a null texture is allowed and gives a
  // plain coloured quad.
  if (texture && !texture->is_loaded()) return 0;
  const float hw = half_width(), hh = half_height();
  // Half a pixel outwards on each side makes the inclusive rectangle whole: 10..19 becomes
  // 9.5..19.5, ten pixels wide.
  const float X1 = float(qx1) - 0.5f - hw, X2 = float(qx2) + 0.5f - hw;
  const float Y1 = float(qy1) - 0.5f - hh, Y2 = float(qy2) + 0.5f - hh;

  float uv[4][2] = {};
  if (texture) {
    const float tw = float(texture->width), th = float(texture->height);
    const float uL = sx1 == -1 ? 0 : float(sx1) / tw, vT = sy1 == -1 ? 0 : float(sy1) / th;
    float uR = sx2 == -1 ? 1 : float(sx2 + 1) / tw, vB = sy2 == -1 ? 1 : float(sy2 + 1) / th;
    // Ends the range on the centre of the last texel, so linear filtering does not blend in its
    // neighbour. For sx1 = 0, sx2 = 31 on a width of 64, u runs from 0 to 32/64 - 0.5/64 =
    // 31.5/64.
    uR -= 0.5f / tw;
    vB -= 0.5f / th;
    const float corners[4][2] = {{uL, vT}, {uR, vT}, {uR, vB}, {uL, vB}};
    // One step gives the quad's top left the texture's top right, turning the image anticlockwise;
    // -1 becomes 3, a turn the other way.
    const int r = quarter_turns(rotation);
    for (int i = 0; i < 4; ++i) uv[i][0] = corners[(r + i) % 4][0], uv[i][1] = corners[(r + i) % 4][1];
  }

  if (!room_for(4, 2)) return 0;
  PlaneMaterial m;
  untextured_material(m, u32(blend_mode));
  if (texture) {
    // The colour nibble takes the low four bits and the alpha nibble the next four: colour mode 0
    // and alpha mode 2 give 0x10000 | 2 | 0 = 0x10002.
    m.shade_mode = kEffect2D | mode_nibble(colour_mode) | mode_nibble(alpha_mode) << 4;
    m.effect_arg = filter_preset(filter);
    m.textures[0] = texture;  // counted by the batch's copy
  }
  const u16 mat = material_index(m);

  float cx[4] = {X1, X2, X2, X1}, cy[4] = {Y1, Y1, Y2, Y2};
  // The angle is in radians and, with y downwards, turns clockwise on the screen. Zero and
  // negative angles leave the quad upright.
  if (angle > 0) {
    // The pivot is cut to whole units towards zero, so a centre of 14.5 turns about 14.
    const float mx = std::trunc((X1 + X2) / 2), my = std::trunc((Y1 + Y2) / 2);
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
      const float dx = cx[i] - mx, dy = cy[i] - my;
      cx[i] = c * dx - s * dy + mx;
      cy[i] = s * dx + c * dy + my;
    }
  }
  Plane& p = *batch_;
  const i32 v = p.add_vertices(4, kVertexSpare);
  PlaneVertex4* out = p.vertex_records<PlaneVertex4>() + v;
  for (int i = 0; i < 4; ++i) out[i] = vertex(cx[i], cy[i], colour, uv[i][0], uv[i][1]);
  const i32 t = p.add_triangles(2, kPrimitiveSpare);
  // The corners run clockwise from the top left; both triangles share the diagonal from top right
  // to bottom left.
  p.set_triangle(t, mat, u16(v), u16(v + 3), u16(v + 1));
  p.set_triangle(t + 1, mat, u16(v + 1), u16(v + 3), u16(v + 2));
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

int View2D::put_quad_blend(i16 qx1, i16 qy1, i16 qx2, i16 qy2, u32, ColorRGBA colour, Texture* texture, i16 blend_mode,
                           i16 colour_mode, i16 alpha_mode, i16 filter, i16 sx1, i16 sy1, i16 sx2, i16 sy2,
                           i16 rotation, float angle) {
  // Only the argument order differs: blend_mode moves to its later place, and the unnamed word is
  // dropped.
  return put_quad(qx1, qy1, qx2, qy2, colour, texture, colour_mode, alpha_mode, filter, sx1, sy1, sx2, sy2, rotation,
                  blend_mode, angle);
}

int View2D::put_outline(i16 ox1, i16 oy1, i16 ox2, i16 oy2, ColorRGBA colour, i16 t, Texture* texture, i16 colour_mode,
                        i16 alpha_mode, i16 filter, i16 sx1, i16 sy1, i16 sx2, i16 sy2, i16 rotation, float angle) {
  // Each side stops short of the next, so no pixel is covered twice and a translucent colour keeps
  // one strength at the corners. For 0, 0, 9, 9 and t = 2 the top covers x 0..7, y 0..1 and the
  // right side x 8..9, y 0..7.
  const i16 sides[4][4] = {
      {ox1, oy1, i16(ox2 - t), i16(oy1 + t - 1)},  // top
      {ox1, i16(oy1 + t), i16(ox1 + t - 1), oy2},  // left
      {i16(ox1 + t), i16(oy2 - t + 1), ox2, oy2},  // bottom
      {i16(ox2 - t + 1), oy1, ox2, i16(oy2 - t)},  // right
  };
  for (const auto& q : sides)
    if (!put_quad(q[0], q[1], q[2], q[3], colour, texture, colour_mode, alpha_mode, filter, sx1, sy1, sx2, sy2,
                  rotation, i16(kBlendAlpha), angle))
      return 0;
  return 1;
}

int View2D::put_actor(i16 x, i16 y, u32, Actor** actor, float angle1, float angle2, float angle3, float scale) {
  // A batch is required although the actor is not stored in it, because render draws actors only
  // when a batch exists.
  if (!actor || !*actor || !batch_) return 0;
  ui_actor_seam().place(*actor, float(x) - float(width) / 2, float(y) - float(height) / 2, middle_depth(), angle1,
                        angle2, angle3, scale);
  if (actor_count_ == actor_capacity_) {
    // Capacity grows in steps of eight, 0 to 8 to 16; the first resize starts from a null array.
    actor_capacity_ += kActorGrowth;
    actors_ = static_cast<Actor**>(mem.resize(actors_, u32(actor_capacity_) * u32(sizeof(Actor*)), kSource, __LINE__));
  }
  // The actor pointer itself is kept, not the caller's variable, so the actor must live until the
  // view is rendered or cleared. Putting it twice lists it twice.
  actors_[actor_count_++] = *actor;
  return 1;
}
