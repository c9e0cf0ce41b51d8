// View modes 7 and 8, laying out rooms: a drag with the left button marks
// out a rectangle of the storey, red or green as the storey allows a room
// of the interior panel's kind there, and letting go builds it; a double
// click takes down the room under the pointer with its furniture.
#include <algorithm>

#include "app/mouse.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "view/furniture_tools.h"
#include "world/city/city.h"
#include "world/firm/floor.h"
#include "world/firm/room.h"

namespace fu = furniture;

namespace {

fu::CellRect dragged_rect(const i16 (&c)[4]) {
  return {std::min(c[0], c[1]), std::min(c[2], c[3]), std::max(c[0], c[1]), std::max(c[2], c[3])};
}

}  // namespace

void CityView::mode_create_room() {
  Floor* s = fu::tool_storey(*this);
  fu::Cell c;
  if (!s || !fu::pointer_cell(*this, c)) return;
  const i32 kind = i16(interior_category);
  if (mouse.button_held(0)) {
    // The right button held too pauses the drag.
    if (mouse.button_held(1)) return;
    const i16 x = i16(std::clamp<i32>(c.x, s->min_x, s->max_x)), y = i16(std::clamp<i32>(c.y, s->min_y, s->max_y));
    if (!room_drag) {
      drag_corners[0] = drag_corners[1] = x;
      drag_corners[2] = drag_corners[3] = y;
      room_drag = 1;
    } else {
      drag_corners[1] = x;
      drag_corners[3] = y;
    }
    const fu::CellRect r = dragged_rect(drag_corners);
    const bool fits = s->can_place_room(r.x1, r.y1, r.x2, r.y2, kind, Floor::kNewRoom, 0);
    add_overlay_cell_rect(r.x1, r.y1, r.x2, r.y2, fits ? fu::kAllowed : fu::kRefused, *s, 0);
    return;
  }
  if (!mouse.release_event(0)) return;
  // A release without a drag seen in this mode builds nothing: the corners
  // would be an old drag's.
  if (!room_drag) return;
  const fu::CellRect r = dragged_rect(drag_corners);
  if (s->can_place_room(r.x1, r.y1, r.x2, r.y2, kind, Floor::kNewRoom, 0)) {
    s->add_room(i16(kind), i16(r.x1), i16(r.y1), i16(r.x2), i16(r.y2));
    fu::tool_sound(fu::kAddSound);
    // The marks collected so far go with the overlay.
    if (City* city = get_city())
      if (Scene* scene = city->get_scene()) scene->set_overlay_plane(nullptr);
  }
  room_drag = 0;
}

void CityView::mode_delete_room() {
  Floor* s = fu::tool_storey(*this);
  fu::Cell c;
  if (!s || !fu::pointer_cell(*this, c)) return;
  i32 at = 0;
  for (i32 i = s->room_count(); i >= 1 && !at; --i)
    if (const Room* r = room_array[s->get_room(i)]; r && r->x1 <= c.x && c.x <= r->x2 && r->y1 <= c.y && c.y <= r->y2)
      at = i;
  if (!at) return;
  const u16 record = s->get_room(at);
  const bool allowed = s->can_remove_room(record);
  if (!allowed || !view3d || !mouse.double_click_in_area(view3d->x1, view3d->y1, view3d->x2, view3d->y2, 0)) return;
  if (room == i16(record)) select_room(0);
  s->del_room(at);
  fu::tool_sound(fu::kRemoveSound);
}
