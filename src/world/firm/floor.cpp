/*
 * Sets up a storey's cell grid, tears the storey down and resolves its lists. Both set-ups fix the
 * grid size first, then turn the image into cell codes and work out the bounds; a restaurant's
 * storey also gets its height in the building and its textures. The lists hold record numbers,
 * which the lookups resolve through the global arrays, so a listed record can already be gone.
 */
#include "world/firm/floor.h"

#include <cstring>

#include "api/view_api.h"
#include "game/tables/building_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/texture_table.h"
#include "gfx/bound_box.h"
#include "gfx/matrix4.h"
#include "gfx/texture_manager.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

Floor::Floor() = default;

// Virtual calls in a destructor stop at this class, so an override's own clean-up has to run from
// the derived class.
Floor::~Floor() { Floor::deinit(); }

// A position without an element gives 0, and the bytes are copied because the list hands out
// untyped storage.
i32 Floor::i32_at(const DynArray& list, i32 i) {
  const void* p = list.element_ptr(i);
  i32 v = 0;
  if (p) std::memcpy(&v, p, 4);
  return v;
}

u16 Floor::get_room(i32 i) const {
  const void* p = room_list.element_ptr(i);
  u16 v = 0;
  if (p) std::memcpy(&v, p, 2);
  return v;
}

Item* Floor::get_item(i32 i) const { return item_array[get_item_recno(i)]; }

Item* Floor::get_item2(i32 i) const { return item_array[get_item2_recno(i)]; }

u16 Floor::get_unit(i32 i) const {
  const void* p = unit_list.element_ptr(i);
  u16 v = 0;
  if (p) std::memcpy(&v, p, 2);
  return v;
}

Firm* Floor::get_firm() const {
  Occupier* o = occupier_array[owner_recno];
  return o ? o->as_firm() : nullptr;
}

// The size has to be known before build_grid. Without a restaurant or a table entry for its
// building the size stays as it was, and at 0 x 0 no grid is made.
void Floor::init_for_firm(u16 owner, i16 storey, const u8* image, ImageKind kind) {
  owner_recno = owner;
  floor_no = storey;
  Firm* firm = get_firm();
  if (firm && building_res.has_id(firm->building_type)) {
    const BuildingInfo& b = building_res[firm->building_type];
    grid_width = b.number1;
    grid_height = b.number2;
  }
  build_grid(image, kind);
  calc_bounds();
  item_cursor = 1;
  if (!firm) return;
  Matrix4 m;
  // Storey 1 lies at 0 and storey 3 at 2 * 160 = 320; the extra storey, -1, comes out at -320.
  firm->storey_matrix(m, float(storey - 1) * kStoreyHeight);
  std::memcpy(world_matrix, &m, sizeof world_matrix);
  // A kind beyond the table leaves info null, and both texture requests below then ask for 0.
  const bool typed = firm->firm_kind < firm_res.count();
  const FirmInfo* info = typed ? &firm_res[firm->firm_kind] : nullptr;
  // The type's defaults: wall, floor, ...
  floor_texture = Room::usable_texture(floor_texture_res, info ? info->textures[1] : 0, kAreaOutside, firm->firm_kind);
  wall_texture = Room::usable_texture(wall_texture_res, info ? info->textures[0] : 0, kAreaOutside, firm->firm_kind);
}

void Floor::init_for_place(i16 width, i16 height, const u8* image, ImageKind kind) {
  floor_no = 1;
  grid_width = width;
  grid_height = height;
  item_cursor = 1;
  std::memcpy(world_matrix, &identity_matrix, sizeof world_matrix);
  build_grid(image, kind);
  calc_bounds();
}

void Floor::build_grid(const u8* image, ImageKind kind) {
  const i32 w = grid_width, h = grid_height;
  // Starts from every cell and drops by one for each the image marks as outside: a 4 x 3 image
  // with two such cells gives 10.
  usable_count = w * h;
  grid_word = 0;
  if (w <= 0 || h <= 0) return;
  grid.alloc(w, h);
  grid_word = 1;
  for (i32 y = 0; y < h; ++y)
    for (i32 x = 0; x < w; ++x) {
      // Stays AIR for an index or colour that has no code; only index 2 and 0xFF00FF also lower
      // usable_count.
      u8 code = AIR;
      if (!image) {
        // Without an image the border is wall and the rest open: 4 x 3 gives 10 wall cells and 2
        // open ones.
        code = x == 0 || y == 0 || x == w - 1 || y == h - 1 ? WALL_CAN_SHARE : OPEN;
      } else if (kind == ImageKind::flc) {
        static constexpr u8 kByIndex[8] = {OPEN,           WALL_CAN_SHARE, AIR,         LOBBY_DOOR,
                                           WALL_NOT_SHARE, WINDOW_RECT,    WINDOW_ARCH, STAIR};
        const u8 index = image[y * w + x];
        if (index < 8) code = kByIndex[index];
        if (index == 2) --usable_count;
      } else {
        const u8* p = image + (size_t(y) * size_t(w) + size_t(x)) * 3;
        // The bytes come blue first, so 0, 0, 255 makes 0xFF0000, a lobby door.
        const u32 rgb = u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
        switch (rgb) {
          case 0x000000:
            code = OPEN;
            break;
          case 0xECEC5C:
            code = WALL_CAN_SHARE;
            break;
          case 0xFF00FF:
            --usable_count;
            break;
          case 0xFF0000:
            code = LOBBY_DOOR;
            break;
          case 0x00FFFF:
            code = WALL_NOT_SHARE;
            break;
          case 0x0000FF:
            code = WINDOW_RECT;
            break;
          case 0x00D100:
            code = WINDOW_ARCH;
            break;
          case 0xFFFFFF:
            code = STAIR;
            break;
          default:
            break;
        }
      }
      grid.at(x, y)[0] = code;
    }
}

void Floor::deinit() {
  refresh_view(kRefreshAll);
  // Going from the last position down keeps the positions still to visit valid even when a
  // deletion drops its own entry.
  for (i32 i = room_list.size(); i >= 1; --i) room_array.del(get_room(i));
  room_list.clear(0);
  for (i32 i = free_item_set_list.size(); i >= 1; --i) item_set_array.del_set(get_free_item_set(i));
  // Units end their tasks and go (a staff unit's link cleared, its pay settled).
  for (i32 i = unit_count(); i >= 1; --i) del_unit(i);
  free_item_set_list.clear(0);
  all_item_set_list.clear(0);
  for (i32 i = free_item_list.size(); i >= 1; --i) item_array.del_item(get_item_recno(i));
  free_item_list.clear(0);
  // This list names the free items a second time, so it is only cleared; deleting through it would
  // delete them twice.
  all_item_list.clear(0);
  unit_list.clear(0);
  grid.free();
  grid_word = 0;
  grid_width = grid_height = 0;
  // Set to null after the release, so the destructor's call after an earlier deinit does not
  // release it again.
  if (storey_texture) {
    texture_manager.release_texture(storey_texture);
    storey_texture = nullptr;
  }
}

void Floor::refresh_view(i32 flags) {
  if (floor_recno) view_api().storey_changed(floor_recno, flags);
}

// Without a restaurant the box passes through unchanged.
void Floor::get_world_box(BoundBox& out, const BoundBox& box) const {
  out = box;
  if (Firm* firm = get_firm()) firm->storey_bounds(out, box, float(floor_no - 1) * kStoreyHeight);
}

// When the room is gone, out is left as the caller set it.
bool Floor::room_rect(u16 room, RoomRect& out) const {
  const Room* r = room_array[room];
  if (!r) return false;
  out = {r->x1, r->y1, r->x2, r->y2};
  return true;
}
