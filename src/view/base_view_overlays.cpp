// Auxiliary geometry over a view's scene: flat rectangles and lines in the
// scene's overlay mesh (or a mesh given), numbered point markers and the
// brightness tint on the 2D layer, a city curve's outline, and a storey's
// cell grid coloured by the shown byte of each cell.
#include <algorithm>
#include <cstdlib>

#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/base_view.h"
#include "world/city/curve.h"
#include "world/firm/floor.h"

namespace {

constexpr u32 kRectStage = 16, kRectStageGrid = 17, kLineStage = 15, kGridStage = 14;
constexpr u32 kGridFirstStage = 0x20011;
constexpr u32 kGroundGridFlag = 0x20;
constexpr const char* kGridTexture = "GRID_EXT";
constexpr float kGridCell = 16.0f;
constexpr ColorRGBA kControlColour(255, 0, 0, 255);
constexpr ColorRGBA kPointColour(255, 102, 255, 255);
constexpr i16 kPointHalf = 3;
constexpr i32 kCurveSteps = 10;

// The cell colours by palette index.
constexpr ColorRGBA kPalette[13] = {
    {32, 32, 32, 136},    {236, 236, 92, 136}, {236, 12, 220, 136},  {255, 0, 0, 136},   {0, 255, 255, 136},
    {0, 0, 255, 136},     {0, 209, 0, 136},    {255, 255, 255, 136}, {12, 123, 12, 136}, {255, 188, 188, 136},
    {187, 120, 120, 136}, {255, 150, 0, 136},  {155, 91, 0, 136}};
// Cell value to palette index, -1 for none: low bytes 1..14, high bytes 1..4.
constexpr i8 kLowIndex[15] = {-1, 0, 9, 8, 1, 4, 5, 6, 3, 3, 3, 7, 10, 11, 12};
constexpr i8 kHighIndex[5] = {-1, 2, 3, 4, 5};

// Mode 1 reads the low table and mode 2 the high one. A value past the table's end, or another
// mode, gives -1, which leaves the cell without a quad. Value 9 gives index 3, red, in mode 1, but
// -1 in mode 2.
i32 palette_index(u8 mode, u8 value) {
  if (mode == 1) return value < 15 ? kLowIndex[value] : -1;
  if (mode == 2) return value < 5 ? kHighIndex[value] : -1;
  return -1;
}

u8 shown_byte(const Floor& f, u8 mode, i32 x, i32 y) { return mode == 2 ? f.cell_room(x, y) : f.cell_code(x, y); }

// Compares the raw bytes, not the colours, so neighbouring cells of 8 and 9 in mode 1 are still
// split though both come out red. A single cell is always uniform, which ends the recursion in
// grid_step.
bool uniform(const Floor& f, u8 mode, i32 x1, i32 y1, i32 x2, i32 y2) {
  if (mode == 0 || (x1 == x2 && y1 == y2)) return true;
  const u8 corner = shown_byte(f, mode, x2, y2);
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x)
      if (shown_byte(f, mode, x, y) != corner) return false;
  return true;
}

// Covers the cell range, both ends included, with as few quads as halving allows: a range of one
// value becomes a single quad, a mixed one is cut in four and each part handled alike.
void grid_step(Plane& p, u16 mat, const Floor& f, u8 mode, i32 x1, i32 y1, i32 x2, i32 y2) {
  // Cutting a range one cell thick leaves empty parts. With y1 = y2 = 0, my is 0 and the second
  // half runs from 1 to 0, so it ends here.
  if (x1 > x2 || y1 > y2) return;
  if (!uniform(f, mode, x1, y1, x2, y2)) {
    // The midpoint rounds down and belongs to the first half: x 0..4 is cut into 0..2 and 3..4. A
    // side longer than one cell therefore shrinks at each step.
    const i32 mx = (x1 + x2) >> 1, my = (y1 + y2) >> 1;
    grid_step(p, mat, f, mode, x1, y1, mx, my);
    grid_step(p, mat, f, mode, x1, my + 1, mx, y2);
    grid_step(p, mat, f, mode, mx + 1, y1, x2, my);
    grid_step(p, mat, f, mode, mx + 1, my + 1, x2, y2);
    return;
  }
  // The range is uniform here, so its first cell speaks for all of it. Mode 0 counts as uniform at
  // once and adds nothing.
  const i32 index = mode == 0 ? -1 : palette_index(mode, shown_byte(f, mode, x1, y1));
  if (index < 0) return;
  const D3DCOLOR c = kPalette[index].to_d3dcolor();
  // The last cell is included, hence the +1: cells 0..2 reach from 0 to 48.
  const float ax = float(x1) * kGridCell, ay = float(y1) * kGridCell, bx = float(x2 + 1) * kGridCell,
              by = float(y2 + 1) * kGridCell;
  const i32 first = p.add_vertices(4, 64);
  auto* v = p.vertex_records<PlaneVertex1>() + first;
  const D3DVECTOR up{0, 0, 1};
  // The grid texture repeats once a cell: u along y, v along x.
  v[0] = {{ax, ay, 0}, up, c, float(y1), float(x1)};
  v[1] = {{bx, ay, 0}, up, c, float(y1), float(x2 + 1)};
  v[2] = {{ax, by, 0}, up, c, float(y2 + 1), float(x1)};
  v[3] = {{bx, by, 0}, up, c, float(y2 + 1), float(x2 + 1)};
  const i32 t = p.add_triangles(2, 64);
  // Both triangles share the diagonal between the second and third vertex and are wound the same
  // way, so they face the same side.
  p.set_triangle(t, mat, u16(first), u16(first + 1), u16(first + 2));
  p.set_triangle(t + 1, mat, u16(first + 2), u16(first + 1), u16(first + 3));
}

// The texture of that name with the manager's extra reference given back:
// the material holds its own.
void set_named_texture(PlaneMaterial& m, const char* name) {
  // A null name or a failed lookup leaves the material's texture as it was.
  Texture* t = name ? texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0) : nullptr;
  if (!t) return;
  m.set_texture(0, t);
  texture_manager.release_texture(t);
}

}  // namespace

// The first view whose own mode is the current one decides; mode 0 never matches. With no such
// view the result is 0, which draws no cells.
u8 BaseView::shown_grid_display() {
  for (BaseView* v : views_)
    if (v && v->shell_view_mode() != 0 && v->shell_view_mode() == sys.view_mode) return v->grid_display;
  return 0;
}

// A mesh given by the caller wins. Otherwise the scene's overlay plane is used, made on first need
// and handed to the scene, so later calls add to the same one. The result is null only when there
// is neither a target nor a scene.
Plane* BaseView::overlay_mesh(Plane* target) {
  if (target) return target;
  Scene* scene = get_scene();
  if (!scene) return nullptr;
  if (!scene->overlay_plane) {
    auto* p = new Plane(4, 1);
    p->init(0, 0, 0, 0);
    scene->set_overlay_plane(p);
  }
  return scene->overlay_plane;
}

// Only the last material is compared, so a run of overlays that look alike shares one entry; an
// equal material further back is not found and a new one is added.
u16 BaseView::overlay_material(Plane& mesh, const PlaneMaterial& wanted) {
  if (mesh.material_count > 0 && mesh.materials[mesh.material_count - 1].equals(wanted))
    return u16(mesh.material_count - 1);
  const u16 m = u16(mesh.add_materials(1));
  mesh.materials[m].assign(wanted);
  return m;
}

// Builds the wanted material first, finds or adds it in the mesh, then appends four vertices and
// two triangles. A negative texel edge stands for the texture's own edge on that side; without a
// texture the coordinates run from 0 to 1.
void BaseView::add_overlay_quad(float x1, float y1, float x2, float y2, ColorRGBA colour, float z, const char* texture,
                                OverlayTexels texels, Plane* target) {
  Plane* p = overlay_mesh(target);
  if (!p) return;
  PlaneMaterial wanted;
  wanted.init();
  wanted.shade_mode = 1;
  wanted.effect = grid_display != 0 && shell_view_mode() == 3 ? kRectStageGrid : kRectStage;
  wanted.effect_arg = 2;
  wanted.pass = 2;
  // The texture has to be set before the material is looked up, since the lookup compares the
  // finished material.
  set_named_texture(wanted, texture);
  const u16 mat = overlay_material(*p, wanted);
  float left = 0, top = 0, right = 1, bottom = 1;
  if (const Texture* t = wanted.textures[0]) {
    i32 l = texels.left < 0 ? 0 : texels.left, tp = texels.top < 0 ? 0 : texels.top;
    i32 r = texels.right < 0 ? i32(t->width) - 1 : texels.right;
    i32 b = texels.bottom < 0 ? i32(t->height) - 1 : texels.bottom;
    left = float(l), top = float(tp), right = float(r), bottom = float(b);
    // Texel centres.
    if (t->is_loaded() && t->width && t->height) {
      // With a width of 64 and default edges, texels 0 and 63 become 0.5/64 and 63.5/64, so
      // sampling stays half a texel inside the border.
      left = (left + 0.5f) / float(t->width), right = (right + 0.5f) / float(t->width);
      top = (top + 0.5f) / float(t->height), bottom = (bottom + 0.5f) / float(t->height);
    }
  }
  // Released only here because the texture's size was read through this temporary material above.
  wanted.release();
  const D3DCOLOR c = colour.to_d3dcolor();
  const i32 first = p->add_vertices(4, 32);
  auto* v = p->vertex_records<PlaneVertex4>() + first;
  // The texture's u axis runs along y, its v axis along x.
  v[0] = {{x1, y1, z}, c, left, top};
  v[1] = {{x2, y1, z}, c, left, bottom};
  v[2] = {{x1, y2, z}, c, right, top};
  v[3] = {{x2, y2, z}, c, right, bottom};
  const i32 t = p->add_triangles(2, 16);
  p->set_triangle(t, mat, u16(first), u16(first + 1), u16(first + 2));
  p->set_triangle(t + 1, mat, u16(first + 2), u16(first + 1), u16(first + 3));
  p->invalidate(Plane::kChangedAll);
  p->group_triangles_by_material(true);
}

// Unlike the quad, a line needs the view to have a scene even when a target mesh is given.
void BaseView::add_overlay_line(const Vector3& a, const Vector3& b, ColorRGBA colour, Plane* target) {
  if (!get_scene()) return;
  Plane* p = overlay_mesh(target);
  if (!p) return;
  PlaneMaterial wanted;
  wanted.init();
  wanted.shade_mode = 1;
  wanted.effect = kLineStage;
  wanted.effect_arg = 0;
  wanted.pass = 2;
  const u16 mat = overlay_material(*p, wanted);
  const D3DCOLOR c = colour.to_d3dcolor();
  const i32 first = p->add_vertices(2, 32);
  auto* v = p->vertex_records<PlaneVertex4>() + first;
  v[0] = {{a.x, a.y, a.z}, c, 0, 0};
  v[1] = {{b.x, b.y, b.z}, c, 0, 0};
  // A line takes up one triangle record, which set_line fills with just two vertices.
  const i32 t = p->add_triangles(1, 16);
  p->set_line(t, mat, u16(first), u16(first + 1));
  p->invalidate(Plane::kChangedAll);
  p->group_triangles_by_material(true);
}

void BaseView::add_overlay_segment(const Vector3 (&segment)[2], ColorRGBA colour, Plane* target) {
  add_overlay_line(segment[0], segment[1], colour, target);
}

// Projects the point to the viewport and from there to the screen, then draws a square around it
// with its number to the lower right. The out array is preset to 0, 0, -1, so a half size of -1
// tells the caller that the point could not be projected.
void BaseView::draw_point_marker(float* out, const Vector3& point, ColorRGBA colour, i32 number, i16 half_size) {
  if (out) out[0] = out[1] = 0, out[2] = -1;
  i32 vx = 0, vy = 0, sx = 0, sy = 0;
  float depth = 0;
  const D3DVECTOR p{point.x, point.y, point.z};
  if (!view3d || !view3d->project_point(p, &vx, &vy, &depth) || !view3d->viewport_to_screen(vx, vy, &sx, &sy)) return;
  view_2d.put_quad(i16(sx - half_size), i16(sy - half_size), i16(sx + half_size), i16(sy + half_size), colour);
  if (number != kNoMarkerNumber && font_verdana_12.loaded)
    font_verdana_12.put(i16(sx + 5), i16(sy + 5), misc.format_int(number, 1), colour);
  if (out) out[0] = float(sx), out[1] = float(sy), out[2] = float(half_size);
}

// A straight curve is one line; a Bezier curve is drawn as short chords. With controls, the
// control polygon and numbered points are added: 0 to 3 for a Bezier curve, 0 and 1 for a straight
// one.
void BaseView::add_curve_overlay(Curve& curve, ColorRGBA colour, bool controls) {
  // Asking for the mesh also creates it when the scene has none yet.
  if (!overlay_mesh(nullptr) || !view3d || !curve.is_visible(*view3d)) return;
  CurveBezier* bezier = curve.as_bezier();
  if (!bezier) {
    add_overlay_line(curve.start, curve.end, colour);
  } else if (controls) {
    add_overlay_line(curve.start, bezier->control1, kControlColour);
    add_overlay_line(bezier->control1, bezier->control2, kControlColour);
    add_overlay_line(bezier->control2, curve.end, kControlColour);
  }
  if (controls) {
    float out[3];
    draw_point_marker(out, curve.start, kPointColour, 0, kPointHalf);
    if (bezier) {
      draw_point_marker(out, bezier->control1, kPointColour, 1, kPointHalf);
      draw_point_marker(out, bezier->control2, kPointColour, 2, kPointHalf);
    }
    draw_point_marker(out, curve.end, kPointColour, bezier ? 3 : 1, kPointHalf);
  }
  if (!bezier) return;
  Vector3 from;
  curve.point_at(from, 0);
  // Each chord starts where the last one ended, so the outline has no gaps. The parameter goes
  // 0.1, 0.2 and so on, and the tenth step gives exactly 1.
  for (i32 k = 1; k <= kCurveSteps; ++k) {
    Vector3 to;
    curve.point_at(to, float(k) / float(kCurveSteps));
    add_overlay_line(from, to, colour);
    from = to;
  }
}

// Always adds a material of its own to the target, even when no cell ends up coloured.
void BaseView::add_floor_grid(const Floor& storey, Plane& target) {
  const u16 mat = u16(target.add_materials(1));
  PlaneMaterial& m = target.materials[mat];
  m.shade_mode = kGridFirstStage;
  m.effect = kGridStage;
  m.effect_arg = 0;
  m.pass = 2;
  if (storey.floor_no == 1) m.flags |= kGroundGridFlag;
  set_named_texture(m, kGridTexture);
  // Only cells the grid holds are read.
  const i32 w = storey.width(), h = storey.height();
  // A cell takes two bytes, so a storey of 10 by 8 cells needs 160. The last cell is w - 1, h - 1
  // because grid_step includes both ends.
  if (w > 0 && h > 0 && storey.grid.byte_size() >= size_t(w) * size_t(h) * 2)
    grid_step(target, mat, storey, shown_grid_display(), 0, 0, w - 1, h - 1);
  target.invalidate(Plane::kChangedAll);
  target.group_triangles_by_material(true);
}

// Level 5 is neutral and draws nothing. Lower levels lay black over the screen and higher ones
// white, 16 of alpha for each step: level 3 gives black at 32, level 8 white at 48.
void BaseView::draw_brightness_tint(i8 level) {
  const i32 v = (5 - i32(level)) * 80 / 5;
  // The limit has to come before the cast to a byte: level -20 gives 400, which would otherwise
  // wrap to 144.
  const i32 alpha = std::min(std::abs(v), 255);
  if (alpha == 0) return;
  const u8 shade = v > 0 ? 0 : 255;
  view_2d.put_quad(0, 0, i16(screen_layout.width - 1), i16(screen_layout.height - 1),
                   ColorRGBA(shade, shade, shade, u8(alpha)));
}
