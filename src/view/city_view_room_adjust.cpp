// View mode 9, rearranging rooms: a click selects a room (shown white with
// green corners, pulsing); a second quick click on it picks it up, and the
// carried room follows the pointer, turned in quarter turns by a drag held
// past a click, with its furniture and its own walls' items shown where
// they would go, until a click puts it down; dragging a corner of the
// selected room resizes it.
#include <algorithm>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "game/tables/item_res.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "view/furniture_tools.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/room.h"

namespace fu = furniture;

namespace {

constexpr i32 kCarryCursor = 5, kAdjustCursor = 2;
constexpr u8 kDragAlpha = 240;

fu::CellRect rect_of_room(const Room& r) { return {r.x1, r.y1, r.x2, r.y2}; }

void draw_rect(CityView& v, const Floor& s, const fu::CellRect& r, ColorRGBA colour, float height) {
  v.add_overlay_cell_rect(r.x1, r.y1, r.x2, r.y2, colour, s, height);
}

// The adjust rectangle in order.
fu::CellRect shown_rect(const i16 (&a)[4]) {
  return {std::min(a[0], a[1]), std::min(a[2], a[3]), std::max(a[0], a[1]), std::max(a[2], a[3])};
}

void copy_room_rect(CityView& v, const Room& r) {
  v.adjust_rect[0] = r.x1, v.adjust_rect[1] = r.x2;
  v.adjust_rect[2] = r.y1, v.adjust_rect[3] = r.y2;
}

bool click_on_panel() {
  PanelsApi& panels = panels_api();
  i32 r[4];
  if (!panels.city_panel_visible(CityScreenPanel::interior_panel) ||
      !panels.city_panel_rect(CityScreenPanel::interior_panel, r))
    return false;
  const i32 x = mouse.button[0].up_x, y = mouse.button[0].up_y;
  return r[0] <= x && x <= r[2] && r[1] <= y && y <= r[3];
}

// A click selects the room under it, or picks up the room chosen before;
// true when the frame goes on to the carried room.
bool select_by_click(CityView& v, Floor& s) {
  if (click_on_panel()) return false;
  fu::Cell c;
  if (!fu::cell_at(v, mouse.button[0].up_x, mouse.button[0].up_y, c)) return false;
  if (c.x < 0 || c.y < 0 || c.x >= s.grid_width || c.y >= s.grid_height) return false;
  const i16 before = v.room;
  v.select_room(s.get_room_at(c.x, c.y));
  if (v.room && v.room == before && v.room_chosen) {
    v.room_carrying = 1;
    // The pick-up takes effect next frame; a refused one is asked again.
    return v.carry_permission == -1;
  }
  v.room_carrying = 0;
  if (Room* r = v.room ? room_array[v.room] : nullptr) {
    v.room_chosen = 1;
    copy_room_rect(v, *r);
    v.carry_permission = 0;
    v.wall_mode = 0;
    v.refresh(1);
    v.release_upgrade_actors();
  } else {
    v.clear_room_adjustment();
  }
  return false;
}

void carry_room(CityView& v, Floor& s, Room& r, u8 alpha) {
  if (!s.can_remove_room(r.room_recno)) {
    v.room_carrying = 1;
    v.carry_permission = -1;
    draw_rect(v, s, rect_of_room(r), ColorRGBA(255, 0, 0, alpha), 0);
    return;
  }
  mouse_cursor.set_cursor(kCarryCursor);
  v.carry_permission = 1;
  fu::Cell k;
  if (!fu::pointer_cell(v, k)) return;
  const i32 dx = k.x - r.x1, dy = k.y - r.y1;
  // Unlike a piece of furniture the room keeps following the pointer.
  i8 turn = i8(v.room_turn);
  fu::drag_turn(v, turn, fu::item_turn);
  v.room_turn = u8(turn);
  const D3DMATRIX m = fu::room_turn_matrix(k.x, k.y, v.room_turn);
  const fu::CellRect moved = fu::moved_rect(rect_of_room(r), dx, dy, m);
  const float* matrix = &m.m[0][0];
  const bool fits = s.can_place_room(moved.x1, moved.y1, moved.x2, moved.y2, r.kind, 2, r.room_recno) &&
                    s.can_move_room(r.room_recno, dx, dy, matrix, v.room_turn);
  if (fits && mouse.quick_click(0)) {
    s.move_room(r.room_recno, moved.x1, moved.y1, moved.x2, moved.y2, dx, dy, matrix, v.room_turn);
    fu::tool_sound(fu::kTurnSound);
    mouse_cursor.set_cursor(kAdjustCursor);
    v.select_room(0);
    v.room_carrying = v.room_adjusting = v.room_turn = 0;
    return;
  }
  const ColorRGBA colour = fits ? fu::kAllowed : fu::kRefused;
  draw_rect(v, s, moved, colour, 0);
  for (i32 i = r.item_count(); i >= 1; --i) {
    Item* item = r.get_item(i);
    if (!item || !fu::live_actor(item->actor) || !item_res.has_id(item->item_id)) continue;
    const fu::CellRect at = fu::moved_rect({item->x1, item->y1, item->x2, item->y2}, dx, dy, m);
    fu::mark_layout_cells(v, s, item_res[item->item_id], (item->direction + v.room_turn) % 8, at.x1, at.y1, colour, 0);
  }
  for (i32 i = s.item_count(); i >= 1; --i) {
    const Item* item = s.get_item2(i);
    if (!item || !item_res.has_id(item->item_id) || item_res.get_type_of_item(item->item_id).placement != 'W') continue;
    if (r.wall_item_relation(*item) != 3) continue;
    draw_rect(v, s, fu::moved_rect({item->x1, item->y1, item->x2, item->y2}, dx, dy, m), colour, 2);
  }
}

// A corner dragged resizes the room when the button is let go; true in a
// frame of the drag.
bool resize_by_corner(CityView& v, Floor& s, Room& r) {
  const View3D* view = v.view3d;
  if (view && mouse.click_count_in_area(view->x1, view->y1, view->x2, view->y2, 0) > 0) {
    fu::Cell press;
    if (fu::cell_at(v, mouse.press_x(0), mouse.press_y(0), press))
      v.press_cell_x = i16(press.x), v.press_cell_y = i16(press.y);
  }
  bool dragged = false;
  if (mouse.button_held(0)) {
    fu::Cell q;
    if (fu::pointer_cell(v, q)) {
      q.x = std::clamp<i32>(q.x, s.min_x, s.max_x);
      q.y = std::clamp<i32>(q.y, s.min_y, s.max_y);
      i32 a[4];
      if (fu::drag_corner(rect_of_room(r), {v.press_cell_x, v.press_cell_y}, q, a)) {
        for (i32 i = 0; i < 4; ++i) v.adjust_rect[i] = i16(a[i]);
        v.room_adjusting = 1;
        dragged = true;
      }
    }
  }
  if (v.room_adjusting && mouse.release_event(0)) {
    const fu::CellRect n = shown_rect(v.adjust_rect);
    if (s.can_resize_room(float(n.x1), float(n.y1), float(n.x2), float(n.y2), r.x1, r.y1, r.x2, r.y2, r.room_recno)) {
      s.resize_room(r.room_recno, n.x1, n.y1, n.x2, n.y2);
      fu::tool_sound(fu::kTurnSound);
      v.select_room(0);
    } else {
      copy_room_rect(v, r);
    }
    v.room_adjusting = 0;
  }
  return dragged;
}

}  // namespace

void CityView::clear_room_adjustment() {
  room_chosen = room_carrying = room_adjusting = room_turn = 0;
  carry_permission = 0;
  for (i16& c : adjust_rect) c = 0;
  press_cell_x = press_cell_y = 0;
}

i32 CityView::room_tool_kind() const {
  // The selected room's own kind: it is the interior panel's category
  // while that panel is open, and stays right when it is closed.
  if (mode.get() == ViewMode::kAdjustRoom)
    if (const Room* r = room > 0 ? room_array[room] : nullptr) return r->kind;
  return i16(interior_category);
}

void CityView::mode_adjust_room() {
  Floor* s = fu::tool_storey(*this);
  if (!s) return;
  if (!(room_carrying && carry_permission == 1) && mouse.quick_click(0) && !select_by_click(*this, *s)) return;
  Room* r = room_chosen && room > 0 ? room_array[room] : nullptr;
  if (!r) return;
  const u8 pulse = furniture::selection_pulse(sys.last_ms);
  if (room_carrying) {
    carry_room(*this, *s, *r, pulse);
    return;
  }
  const u8 alpha = resize_by_corner(*this, *s, *r) ? kDragAlpha : pulse;
  r = room > 0 ? room_array[room] : nullptr;
  if (!r) return;
  const fu::CellRect shown = shown_rect(adjust_rect);
  const bool fits = s->can_resize_room(float(shown.x1), float(shown.y1), float(shown.x2), float(shown.y2), r->x1, r->y1,
                                       r->x2, r->y2, r->room_recno);
  draw_rect(*this, *s, shown, fits ? ColorRGBA(240, 240, 240, alpha) : ColorRGBA(240, 0, 0, alpha), 0);
  for (const fu::Cell corner : {fu::Cell{shown.x1, shown.y1}, fu::Cell{shown.x2, shown.y1},
                                fu::Cell{shown.x1, shown.y2}, fu::Cell{shown.x2, shown.y2}})
    add_overlay_cell_rect(corner.x, corner.y, corner.x, corner.y, ColorRGBA(0, 240, 0, alpha), *s, 0);
}
