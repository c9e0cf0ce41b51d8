// The hint bar across the top of the screen (the mode handler's line or the
// current mode's instruction, with its bad, so-so or good icon) and the
// one-frame translucent triangles the placement tools and the building
// panels draw into the scene.
#include <cmath>
#include <cstring>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/screen_mode.h"
#include "game/tables/room_res.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/scene.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/floor.h"
#include "world/firm/room.h"

namespace {

using HintPanel = CityScreenPanel;

// The strip and the icon both start at this y. The text's top of 32 in draw_hint_bar is written
// out separately, 8 pixels lower, so moving the bar means changing both.
constexpr i32 kBarTop = 24;
constexpr ColorRGBA kStrip(0, 0, 0, 128);
constexpr ColorRGBA kHintWhite(255, 255, 255, 255);
// Panels the bar gives way to unless the interior build panel shows.
constexpr HintPanel kCoveringPanels[] = {HintPanel::chef_panel,
                                         HintPanel::food_menu_interface,
                                         HintPanel::recipe_menu_interface,
                                         HintPanel::game_option_menu,
                                         HintPanel::customer_panel,
                                         HintPanel::restaurant_panel,
                                         HintPanel::adventure_panel,
                                         HintPanel::mini_map,
                                         HintPanel::message_panel,
                                         HintPanel::item_detail_panel};

// Measuring, line height and drawing all take the font from here, so the strip is sized with the
// same font its text is drawn in.
Font2D& hint_font() { return font_verdana_12; }

// Open or visible.
bool panel_shown(HintPanel p) {
  PanelsApi& panels = panels_api();
  return panels.city_panel_open(p) || panels.city_panel_visible(p);
}

// An unknown kind gives an empty name instead of indexing the table with an id it does not hold.
const char* room_type_name(i32 kind) { return room_res.has_id(kind) ? room_res[kind].name : ""; }

// Puts one space before a part once something has been written. A null part counts as empty but
// still gets its space, so "a", null, "b" gives two spaces between a and b.
std::string joined(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) {
    if (!out.empty()) out += ' ';
    out += p ? p : "";
  }
  return out;
}

}  // namespace

// Text is taken only while info_enabled is set, which detect() does just around the mode handler;
// calls at other times are dropped. Null clears the line, and text longer than kHintTextMax is cut
// to that length.
void CityView::set_info_text(const char* text, i8 kind) {
  if (!info_enabled) return;
  hint_text.assign(text ? text : "");
  if (hint_text.size() > kHintTextMax) hint_text.resize(kHintTextMax);
  hint_kind = kind;
}

// The interior panel is asked first and wins: with it and the chef panel both shown the answer is
// still true.
bool CityView::hint_bar_allowed() const {
  if (panel_shown(HintPanel::interior_panel)) return true;
  for (HintPanel p : kCoveringPanels)
    if (panel_shown(p)) return false;
  return true;
}

// The handler's own line comes first, with the kind it was set with. Otherwise the instruction is
// chosen by mode with kind 0, raised to 1 in two of the room adjusting cases. An empty result
// means that no bar is drawn.
std::string CityView::hint_bar_text(i8& kind) const {
  kind = 0;
  if (!hint_text.empty()) {
    kind = hint_kind;
    return hint_text;
  }
  TxtRes& t = txt_inter;
  switch (mode.get()) {
    case ViewMode::kSelectInterior:
      if (!get_viewed_firm() || !panel_shown(HintPanel::interior_panel)) return {};
      // cursor_room is a room record with 0 for none; draw_hint_bar refreshes it just before
      // asking for the text. A record without a room falls through to the general instruction.
      if (const Room* r = cursor_room ? room_array[cursor_room] : nullptr)
        return t.text_instruct_1(room_type_name(r->kind));
      return t.text_instruct_2();
    case ViewMode::kPlaceItem:
      // With no item record chosen there is nothing to instruct, so the text stays empty and the
      // bar is left out.
      return item_record > 0 ? joined({t.text_instruct_8(), t.text_instruct_9(), t.text_instruct_10()}) : "";
    case ViewMode::kPlaceItemSet:
      return item_set_record > 0 ? joined({t.text_instruct_8(), t.text_instruct_9(), t.text_instruct_10()}) : "";
    case ViewMode::kMoveItem:
      if (carrying_item || carrying_set)
        return joined({t.text_instruct_8(), t.text_instruct_9(), t.text_instruct_10(), t.text_instruct_11()});
      return t.text_instruct_3();
    case ViewMode::kRemoveItem:
      return t.text_instruct_4();
    case ViewMode::kCreateRoom:
      return t.text_instruct_5(room_type_name(i16(interior_category)));
    case ViewMode::kDeleteRoom:
      return t.text_instruct_6();
    case ViewMode::kAdjustRoom:
      if (room == 0) return t.text_instruct_7();
      // Tested before room_adjusting, so while the pointer is on the chosen room this text wins
      // even during an adjustment.
      if (cursor_room == u16(room)) {
        kind = 1;
        return joined({t.text_room_18(), t.text_room_20()});
      }
      if (room_adjusting) {
        kind = 1;
        return t.text_room_19();
      }
      return t.text_room_17();
    default:
      return {};
  }
}

// Each line takes the font's line height plus 4, and 16 more go to the margins. With a line height
// of 14, two lines need 28 + 16 + 8 = 52 pixels.
i32 CityView::hint_bar_height(i32 lines) { return lines * hint_font().line_height + 16 + lines * 4; }

// Turns the pointer into a cell of the viewed floor and looks for a room around it. Returns the
// room's record number, or 0 when there is no floor or view, the pointer misses the floor, or no
// room holds the cell.
u16 CityView::room_under_pointer() {
  Floor* s = get_floor();
  i32 x = 0, y = 0;
  if (!s || !view3d || !screen_to_floor_loc(mouse.x, mouse.y, &x, &y, s->floor_no, get_viewed_firm())) return 0;
  // The rectangle holds the cell, walls included; the last room first.
  for (i32 i = s->room_count(); i >= 1; --i) {
    const u16 record = s->get_room(i);
    const Room* r = room_array[record];
    // Both ends belong to the room: x1 = 2 and x2 = 4 cover the cells 2, 3 and 4.
    if (r && r->x1 <= x && x <= r->x2 && r->y1 <= y && y <= r->y2) return record;
  }
  return 0;
}

void CityView::draw_hint_bar(i32 flags) {
  // Both bits must be set: flags of 6 or 7 draw the bar, 2 or 4 alone do not.
  if (!(flags & 2) || !(flags & 4)) return;
  const i8 m = mode.get();
  // Must run before hint_bar_text, which reads cursor_room in these two modes. In other modes the
  // old value stays.
  if (m == ViewMode::kSelectInterior || m == ViewMode::kAdjustRoom) cursor_room = room_under_pointer();
  i8 kind = 0;
  const std::string text = hint_bar_text(kind);
  if (text.empty()) return;
  const i32 w = screen_layout.width, h = screen_layout.height;
  Font2D& font = hint_font();
  // One line is assumed when the font is not loaded, and a measured count of 0 is treated as one
  // as well, so the strip keeps a usable height.
  u16 lines = 1, first_page = 0;
  if (font.loaded) font.measure_paragraph(0, 0, i16(w - 22), i16(h - 2), text.c_str(), 2, &lines, &first_page);
  const i32 height = hint_bar_height(lines > 0 ? lines : 1);
  view_2d.put_quad(0, kBarTop, i16(w - 1), i16(kBarTop + height - 1), kStrip);
  // A kind outside -1 to 1 draws the text without an icon.
  const char* icon = kind == -1 ? "bad" : kind == 0 ? "so-so" : kind == 1 ? "good" : nullptr;
  if (BmpRes* set = panels_api().interior_build_bitmaps(); set && icon)
    view_2d.put_bitmap(0, kBarTop, icon, set, kHintWhite);
  // The text box keeps 8 pixels to the strip's top and bottom: for a height of 52 the strip runs
  // from y 24 to 75 and the text from 32 to 67.
  if (font.loaded) font.put_paragraph(35, 32, i16(w - 11), i16(height + 15), text.c_str(), kHintWhite);
  // A mode handler sets its text again every frame.
  if (!panel_shown(HintPanel::item_detail_panel)) hint_text.clear();
}

// Appends one triangle to the scene's overlay plane, making the plane on first use. Corners are in
// world coordinates. Without a shown city or a scene the call does nothing.
void CityView::add_overlay_triangle(const Vector3& a, const Vector3& b, const Vector3& c, ColorRGBA colour) {
  Scene* scene = get_city() ? get_scene() : nullptr;
  if (!scene) return;
  if (!scene->overlay_plane) {
    auto* p = new Plane(4, 1);
    p->init(0, 0, 0, 0);
    scene->set_overlay_plane(p);
  }
  Plane& p = *scene->overlay_plane;
  PlaneMaterial wanted;
  wanted.init();
  wanted.pass = 2;
  wanted.effect = 16;
  wanted.shade_mode = 1;
  wanted.flags |= 0x20;
  u16 mat = 0;
  // Only the last material is compared. The first triangle adds the material and those after it
  // find it there and share it, instead of adding one each.
  if (p.material_count > 0 && p.materials[p.material_count - 1].equals(wanted)) {
    mat = u16(p.material_count - 1);
  } else {
    mat = u16(p.add_materials(1));
    p.materials[mat].assign(wanted);
  }
  const i32 first = p.add_vertices(3, 30);
  // The pointer is taken after add_vertices, from the index it returned, so it starts at the three
  // new records.
  auto* v = p.vertex_records<PlaneVertex4>() + first;
  const D3DCOLOR c4 = colour.to_d3dcolor();
  for (const Vector3* q : {&a, &b, &c}) {
    v->position = {q->x, q->y, q->z};
    v->color = c4;
    v->u = v->v = 0;
    ++v;
  }
  const i32 t = p.add_triangles(1, 10);
  p.set_triangle(t, mat, u16(first), u16(first + 1), u16(first + 2));
  // The plane is marked changed after its vertices and triangle are written, and the triangles are
  // then grouped by material.
  p.invalidate(Plane::kChangedAll);
  p.group_triangles_by_material(true);
}

// x and y are the centre, angle is in radians and all corners share z. At angle 0 a 4 by 2
// rectangle around (10, 20) has its corners at (8, 19), (12, 19), (8, 21) and (12, 21).
void CityView::draw_ground_rect(float x, float y, float z, float width, float depth, float angle, ColorRGBA colour) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float hw = width * 0.5f, hd = depth * 0.5f;
  auto corner = [&](float u, float v) { return Vector3(x + u * c - v * s, y + u * s + v * c, z); };
  const Vector3 a = corner(-hw, -hd), b = corner(hw, -hd), d = corner(-hw, hd), e = corner(hw, hd);
  // The two triangles share the edge from b to d and list their corners in the same turning
  // direction, so both face the same way.
  add_overlay_triangle(a, b, d, colour);
  add_overlay_triangle(d, b, e, colour);
}

// Marks a block of floor cells, given in the storey's own grid and carried into the world by the
// storey's matrix, so the mark follows the building's position and turn.
void CityView::add_overlay_cell_rect(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA colour, const Floor& storey,
                                     float height) {
  Matrix4 m;
  std::memcpy(&m, storey.world_matrix, sizeof m);
  auto corner = [&](i32 cx, i32 cy) {
    // A cell is 16 units wide, and height is in the storey's space before the transform.
    D3DVECTOR p{float(cx) * 16.0f, float(cy) * 16.0f, height};
    point_transform(p, m);
    return Vector3(p.x, p.y, p.z);
  };
  // The last cell is included, hence the + 1: cells 2 to 4 reach from 2 * 16 = 32 to 5 * 16 = 80.
  const Vector3 a = corner(x1, y1), b = corner(x2 + 1, y1), c = corner(x1, y2 + 1), d = corner(x2 + 1, y2 + 1);
  add_overlay_triangle(a, b, c, colour);
  add_overlay_triangle(c, b, d, colour);
}

void CityView::add_overlay_rect(float x, float y, float z, float width, float depth, float angle, ColorRGBA colour) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Offsets are turned around the centre first and moved to x, y afterwards; the other order would
  // swing the rectangle around the world's origin.
  auto corner = [&](float dx, float dy) { return Vector3(x + dx * c - dy * s, y + dx * s + dy * c, z); };
  const float hw = width / 2, hd = depth / 2;
  const Vector3 a = corner(-hw, -hd), b = corner(hw, -hd), cc = corner(-hw, hd), d = corner(hw, hd);
  add_overlay_triangle(a, b, cc, colour);
  add_overlay_triangle(cc, b, d, colour);
}
