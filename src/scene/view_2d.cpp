// The 2D batch: lifecycle, the drawing of a frame and the primitives.
#include "scene/view_2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/vga_buf.h"
#include "core/screen_mode.h"
#include "gfx/texture.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/frame_passes.h"

// Turns drawing calls given in screen pixels into geometry of one shared mesh, which render passes
// on to View3D and then empties. init has to run first: it builds the private scene whose sector
// holds that mesh, and until then batch() is null and the put calls add nothing. Points, lines,
// triangles and quads take one path: room_for checks the limits, material_index reuses or appends
// a material, then vertices and primitives are appended and invalidate marks both as changed.
// put_mesh differs in copying its own materials, and put_actor bypasses the mesh to stand an actor
// in the same sector.
View2D view_2d;

namespace {

constexpr float kHalfTurn = 3.14159265358979323846f;

// Stage-0 nibbles of the colour and alpha modes, and the filter presets.
constexpr u32 kModeNibble[5] = {2, 1, 0, 3, 4};
constexpr u32 kFilterPreset[3] = {2, 1, 0};

// An out-of-range mode falls back to the nibble of mode 0, so the table is never read outside its
// five entries.
u32 mode_nibble(i16 mode) { return mode >= 0 && mode < 5 ? kModeNibble[mode] : kModeNibble[0]; }
u32 filter_preset(i16 filter) { return filter >= 0 && filter < 3 ? kFilterPreset[filter] : kFilterPreset[0]; }

float half_width() { return float(screen_layout.width) / 2; }
float half_height() { return float(screen_layout.height) / 2; }

// The base for textured quads too: put_quad overwrites shade_mode and effect_arg when it has a
// texture and keeps the effect and pass set here.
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
  View3D::init();
  const i32 w = screen_layout.width, h = screen_layout.height;
  // Looking straight down on the batch from near + 2 above it, image x
  // along world x and image y along world y: one unit a pixel.
  Camera3D c;
  // The quarter-turn angles point the camera down at the batch plane, and the scale of 1 keeps one
  // world unit equal to one pixel, which the half-size offsets in the put calls rely on.
  c.type = Camera3D::kOrthographic;
  c.h_dir = kHalfTurn / 2;
  c.v_dir = -kHalfTurn / 2;
  c.roll = 0;
  c.dist = near + 2.0f;
  c.ortho_scale = 1.0f;
  set_camera(&c);
  set_viewport(&back_buffer, &depth_buffer, 0, 0, w - 1, h - 1);
  set_clear(0, 0, clear_colour);

  // Created on the first init and again after a deinit; a repeated init reuses the scene.
  if (!batch_scene) {
    batch_scene = new Scene;
    batch_scene->init();
  }
  set_scene(batch_scene);
  // The batch keeps its grown storage across display-mode changes.
  Plane* plane = nullptr;
  // The swap leaves null in the old sector, so the mesh is detached before clear rebuilds the
  // scene around it. On the first run there is no sector yet and plane stays null.
  if (SceneSector* old = batch_sector()) std::swap(plane, old->main_plane);
  // The box reaches a full screen size either side of the origin, twice what the centred
  // coordinates need: at 800 wide the pixels span -400 to 399 and the box -800 to 800. Primitives
  // partly off the screen therefore still lie inside it.
  const float bounds[6] = {-float(w), -float(h), 0, float(w), float(h), far_orthographic};
  batch_scene->clear(bounds);
  SceneSector* sector = batch_scene->add_sector();
  sector->init(bounds);
  if (!plane) {
    plane = new Plane(kVertexFormat, 1);
    plane->init(0, 0, 0, 0);
    plane->owner_kind = kBatchKind;
  }
  // A kept mesh still holds the geometry of the old layout, whose vertices were centred with the
  // old half sizes.
  plane->clear_geometry();
  sector->set_plane(plane, nullptr);
  batch_scene->build_sector_tree();
  return true;
}

int View2D::deinit() {
  View3D::deinit();
  delete batch_scene;  // with its sector, the batch and the sector's actor list
  batch_scene = nullptr;
  // The base class still points at the scene just deleted, so its pointer is cleared too. Since
  // deleting null does nothing, the destructor may follow an explicit deinit.
  scene = nullptr;
  return 1;
}

int View2D::render() {
  FramePassScope profile(FramePass::two_d);
  View3D::render(1);
  // Runs whatever View3D::render returned, so a frame that could not be drawn does not pile up in
  // the next one.
  clear_batch();
  return 1;
}

int View2D::clear_batch() {
  SceneSector* s = batch_sector();
  if (!s) return 1;
  if (s->main_plane) s->main_plane->clear_geometry();
  s->remove_all_actors();
  return 1;
}

// Null before init and after deinit; batch, clear_batch and the actor methods all test for that.
SceneSector* View2D::batch_sector() const { return batch_scene ? batch_scene->get_sector(kBatchSector) : nullptr; }

Plane* View2D::batch() const {
  const SceneSector* s = batch_sector();
  return s ? s->main_plane : nullptr;
}

i32 View2D::actor_count() const {
  const SceneSector* s = batch_sector();
  return s ? s->actor_count() : 0;
}

Actor* View2D::actor(i32 i) const {
  const SceneSector* s = batch_sector();
  if (!s || i < 0) return nullptr;
  // The sector's oldest end is where the first actor put stands.
  Actor* a = s->get_last_actor();
  // Walks from the oldest actor towards newer ones. An index past the end runs off the list and
  // gives null: with two actors, i = 2 steps twice and returns null.
  for (; a && i > 0; --i) a = a->next_in_sector;
  return a;
}

// ---------------------------------------------------------------------------
// Primitives

Plane* View2D::room_for(i32 vertices, i32 primitives) const {
  Plane* p = batch();
  // Filling the batch exactly is allowed: 12284 vertices plus a quad's 4 make 12288 and pass. The
  // vertex limit also keeps every index within the u16 that the primitives store.
  if (!p || p->vertex_count + vertices > kMaxVertices || p->triangle_count + primitives > kMaxPrimitives)
    return nullptr;
  return p;
}

u16 View2D::material_index(Plane& p, const PlaneMaterial& m) {
  // Compares with the last material alone, so materials follow the order of the calls: A, A, B, A
  // gives three entries, not two. Grouping calls by texture and mode keeps the list short.
  if (p.material_count > 0 && p.materials[p.material_count - 1].equals(m)) return u16(p.material_count - 1);
  const i32 i = p.add_materials(1);
  p.materials[i].assign(m);
  return u16(i);
}

int View2D::put_point(i16 x, i16 y, ColorRGBA colour) {
  Plane* const plane = room_for(1, 1);
  if (!plane) return 0;
  PlaneMaterial m;
  untextured_material(m, kBlendAlpha);
  const u16 mat = material_index(*plane, m);
  Plane& p = *plane;
  const i32 v = p.add_vertices(1, kVertexSpare);
  // Moves the origin from the top left to the screen centre: in an 800 x 600 layout pixel (0, 0)
  // becomes (-400, -300).
  p.vertex_records<PlaneVertex4>()[v] = vertex(float(x) - half_width(), float(y) - half_height(), colour, 0, 0);
  p.set_point(p.add_triangles(1, kPrimitiveSpare), mat, u16(v));
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

int View2D::put_line(i16 lx1, i16 ly1, i16 lx2, i16 ly2, ColorRGBA colour1, ColorRGBA colour2) {
  // The end pixel gets a point of its own, so it is covered in colour2 whether or not the line's
  // rasterization reaches it. It goes in before room_for, so the check below already counts it.
  put_point(lx2, ly2, colour2);
  Plane* const plane = room_for(2, 1);
  if (!plane) return 0;
  PlaneMaterial m;
  untextured_material(m, kBlendAlpha);
  const u16 mat = material_index(*plane, m);
  Plane& p = *plane;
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
  Plane* const plane = room_for(3, 1);
  if (!plane) return 0;
  const float hw = half_width(), hh = half_height();
  const i16 xs[3] = {tx1, tx2, tx3}, ys[3] = {ty1, ty2, ty3};
  const i16 min_x = std::min({tx1, tx2, tx3}), max_x = std::max({tx1, tx2, tx3});
  const i16 min_y = std::min({ty1, ty2, ty3}), max_y = std::max({ty1, ty2, ty3});
  // Edge pixels are covered: the extreme coordinates move out half a pixel.
  float px[3], py[3];
  for (int k = 0; k < 3; ++k) {
    // For x values 10, 20 and 10 the edges become 9.5 and 20.5 before centring, covering pixels 10
    // to 20. A corner between the extremes stays put, and if all three share an x the two shifts
    // cancel.
    px[k] = float(xs[k]) - hw - (xs[k] == min_x ? 0.5f : 0) + (xs[k] == max_x ? 0.5f : 0);
    py[k] = float(ys[k]) - hh - (ys[k] == min_y ? 0.5f : 0) + (ys[k] == max_y ? 0.5f : 0);
  }
  PlaneMaterial m;
  untextured_material(m, kBlendAlpha);
  const u16 mat = material_index(*plane, m);
  Plane& p = *plane;
  const i32 v = p.add_vertices(3, kVertexSpare);
  PlaneVertex4* out = p.vertex_records<PlaneVertex4>() + v;
  out[0] = vertex(px[0], py[0], colour1, 0, 0);
  out[1] = vertex(px[1], py[1], colour2, 1, 0);
  out[2] = vertex(px[2], py[2], colour3, 1, 1);
  // The second and third corners are swapped, which gives the same winding as put_quad's triangles
  // when the caller lists the points clockwise on the screen.
  p.set_triangle(p.add_triangles(1, kPrimitiveSpare), mat, u16(v), u16(v + 2), u16(v + 1));
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

int View2D::put_quad(i16 qx1, i16 qy1, i16 qx2, i16 qy2, ColorRGBA colour, Texture* texture, i16 colour_mode,
                     i16 alpha_mode, i16 filter, i16 sx1, i16 sy1, i16 sx2, i16 sy2, i16 rotation, i16 blend_mode,
                     float angle) {
  // A null texture means a plain coloured quad, but one that is not loaded is refused before its
  // size is read.
  if (texture && !texture->is_loaded()) return 0;
  const float hw = half_width(), hh = half_height();
  // Inclusive corners grow by half a pixel: 10 to 19 becomes 9.5 to 19.5, ten pixels wide.
  const float X1 = float(qx1) - 0.5f - hw, X2 = float(qx2) + 0.5f - hw;
  const float Y1 = float(qy1) - 0.5f - hh, Y2 = float(qy2) + 0.5f - hh;

  float uv[4][2] = {};
  if (texture) {
    const float tw = float(texture->width), th = float(texture->height);
    const float uL = sx1 == -1 ? 0 : float(sx1) / tw, vT = sy1 == -1 ? 0 : float(sy1) / th;
    float uR = sx2 == -1 ? 1 : float(sx2 + 1) / tw, vB = sy2 == -1 ? 1 : float(sy2 + 1) / th;
    // Pulls the far edges in by half a texel. With texels 0 to 31 of a 64-wide texture uR is 32/64
    // - 0.5/64 = 0.4921875, and on a 32-pixel quad the last pixel centre samples near texel
    // position 31.01, still inside texel 31.
    uR -= 0.5f / tw;
    vB -= 0.5f / th;
    const float corners[4][2] = {{uL, vT}, {uR, vT}, {uR, vB}, {uL, vB}};
    const int r = quarter_turns(rotation);
    // Each quad corner takes the texture corner r places further clockwise. One step puts the
    // image's top right at the quad's top left, so the picture turns counter-clockwise; -1 becomes
    // 3 and turns it the other way.
    for (int i = 0; i < 4; ++i) uv[i][0] = corners[(r + i) % 4][0], uv[i][1] = corners[(r + i) % 4][1];
  }

  Plane* const plane = room_for(4, 2);
  if (!plane) return 0;
  PlaneMaterial m;
  untextured_material(m, u32(blend_mode));
  if (texture) {
    // The colour nibble sits in the low four bits and the alpha nibble in the next four: colour
    // mode 0 with alpha mode 2 gives 0x10002.
    m.shade_mode = kEffect2D | mode_nibble(colour_mode) | mode_nibble(alpha_mode) << 4;
    m.effect_arg = filter_preset(filter);
    m.textures[0] = texture;  // counted by the batch's copy
  }
  const u16 mat = material_index(*plane, m);

  float cx[4] = {X1, X2, X2, X1}, cy[4] = {Y1, Y1, Y2, Y2};
  if (angle > 0) {
    // The centre is cut to a whole unit towards zero, so -385.5 turns about -385. The angle is in
    // radians, and since y runs down a positive one turns clockwise. The texture coordinates stay
    // with their corners, so the picture turns along.
    const float mx = std::trunc((X1 + X2) / 2), my = std::trunc((Y1 + Y2) / 2);
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
      const float dx = cx[i] - mx, dy = cy[i] - my;
      cx[i] = c * dx - s * dy + mx;
      cy[i] = s * dx + c * dy + my;
    }
  }
  Plane& p = *plane;
  const i32 v = p.add_vertices(4, kVertexSpare);
  // Taken after add_vertices, because growing the storage may move the records.
  PlaneVertex4* out = p.vertex_records<PlaneVertex4>() + v;
  for (int i = 0; i < 4; ++i) out[i] = vertex(cx[i], cy[i], colour, uv[i][0], uv[i][1]);
  const i32 t = p.add_triangles(2, kPrimitiveSpare);
  // The two triangles share the edge from top right to bottom left and have the same winding.
  p.set_triangle(t, mat, u16(v), u16(v + 3), u16(v + 1));
  p.set_triangle(t + 1, mat, u16(v + 1), u16(v + 3), u16(v + 2));
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

int View2D::put_quad_blend(i16 qx1, i16 qy1, i16 qx2, i16 qy2, u32, ColorRGBA colour, Texture* texture, i16 blend_mode,
                           i16 colour_mode, i16 alpha_mode, i16 filter, i16 sx1, i16 sy1, i16 sx2, i16 sy2,
                           i16 rotation, float angle) {
  // Only reorders the arguments, since blend_mode stands earlier here than in put_quad, and drops
  // the unnamed u32.
  return put_quad(qx1, qy1, qx2, qy2, colour, texture, colour_mode, alpha_mode, filter, sx1, sy1, sx2, sy2, rotation,
                  blend_mode, angle);
}

int View2D::put_outline(i16 ox1, i16 oy1, i16 ox2, i16 oy2, ColorRGBA colour, i16 t, Texture* texture, i16 colour_mode,
                        i16 alpha_mode, i16 filter, i16 sx1, i16 sy1, i16 sx2, i16 sy2, i16 rotation, float angle) {
  // The strips run round like a pinwheel, each leaving one corner to its neighbour, so no pixel is
  // blended twice. For (0, 0, 9, 9) and t = 2 the top covers x 0 to 7, the right side x 8 to 9
  // with y 0 to 7, the left y 2 to 9 and the bottom x 2 to 9.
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

int View2D::put_mesh(const Plane& mesh, i16 x, i16 y) {
  // The format test guards the cast to PlaneVertex4 below; another format would have a different
  // record layout.
  if (mesh.vertex_format != kVertexFormat || mesh.vertex_count < 1) return 0;
  Plane* const plane = room_for(mesh.vertex_count, mesh.triangle_count);
  if (!plane) return 0;
  Plane& p = *plane;
  const i32 first_material = p.add_materials(mesh.material_count);
  const bool tinted = mesh.flags & Plane::kFlagBit4;
  for (i32 i = 0; i < mesh.material_count; ++i) {
    PlaneMaterial& m = p.materials[first_material + i];
    m.assign(mesh.materials[i]);
    const ColorRGBA c = mesh.color, t = m.tint;
    // Multiplies as fractions of 255: 128 with 128 gives 64, and 255 leaves the other factor
    // unchanged. The result never exceeds 255, so it fits u8.
    if (tinted) m.tint = ColorRGBA(u8(c.r * t.r / 255), u8(c.g * t.g / 255), u8(c.b * t.b / 255), u8(c.a * t.a / 255));
  }
  // Centres with the view's own size, where the other primitives use the screen layout.
  const float dx = float(x) - float(width) / 2, dy = float(y) - float(height) / 2;
  const i32 v = p.add_vertices(mesh.vertex_count, kVertexSpare);
  const auto* in = reinterpret_cast<const PlaneVertex4*>(mesh.get_vertex_data());
  PlaneVertex4* out = p.vertex_records<PlaneVertex4>() + v;
  for (i32 i = 0; i < mesh.vertex_count; ++i) {
    out[i] = in[i];
    out[i].position.x += dx;
    out[i].position.y += dy;
  }
  const i32 t = p.add_triangles(mesh.triangle_count, kPrimitiveSpare);
  for (i32 i = 0; i < mesh.triangle_count; ++i) {
    const u16* corner = mesh.triangles + 3 * i;
    // The mesh's indices are rebased onto the batch: with v = 100 and first_material = 5, corner 2
    // becomes 102 and material 1 becomes 6.
    p.set_triangle(t + i, u16(first_material + mesh.triangle_materials[i]), u16(v + corner[0]), u16(v + corner[1]),
                   u16(v + corner[2]));
  }
  p.invalidate(Plane::kChangedVertices | Plane::kChangedTriangles);
  return 1;
}

void View2D::set_tinted(bool on) {
  Plane* p = batch();
  // The switch lives on the batch mesh, so a call before init has no effect, and a mesh created
  // after deinit needs it set again.
  if (!p) return;
  // A white batch colour passes each material's tint unchanged.
  p->set_flag_bit4(on);
  p->set_color(ColorRGBA(255, 255, 255, 255));
}

int View2D::put_actor(i16 x, i16 y, u32, Actor** actor, float angle1, float angle2, float angle3, float scale) {
  SceneSector* s = batch_sector();
  if (!actor || !*actor || !s) return 0;
  Actor& a = **actor;
  // Overwrites the caller's actor with this placement; nothing here restores the former values.
  a.set_scale(scale);
  a.set_position_xyz(float(x) - float(width) / 2, float(y) - float(height) / 2, (s->box.min.z + s->box.max.z) / 2);
  a.set_angles(angle1, angle2, angle3);
  // The sector's list links the actor itself through next_in_sector, so it has to stay alive until
  // render or clear_batch takes it out.
  s->add_actor(&a);
  return 1;
}
