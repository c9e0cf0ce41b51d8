#include "world/firm/room.h"

#include "api/view_api.h"
#include "game/tables/firm_res.h"
#include "game/tables/texture_table.h"
#include "world/firm/firm.h"

RoomArray room_array;

namespace {

// The FIRM default texture for a room kind: positions of the type's
// textures (wall, floor) for kinds 1, 2 and 3, 4; -1 for none.
struct KindTextures {
  i32 wall, floor;
};
KindTextures kind_textures(i32 kind) {
  switch (kind) {
    case 1:
      return {2, 3};
    case 2:
    case 3:
      return {4, 5};
    case 4:
      return {-1, 6};
    default:
      return {-1, -1};
  }
}

}  // namespace

i16 Room::usable_texture(const TextureTable& table, i32 wanted, i32 area, i32 firm_type) {
  if (wanted > 0 && wanted <= table.count() && table.allows(wanted, area, firm_type)) return i16(wanted);
  const i16 found = table.next_allowed(area, firm_type, 1);
  return found < 1 ? 1 : found;
}

void Room::init(i16 room_kind, const Firm* firm) {
  kind = room_kind;
  if (!firm) return;
  const i32 type = firm->firm_kind;
  const FirmInfo* info = type < firm_res.count() ? &firm_res[type] : nullptr;
  const KindTextures at = kind_textures(kind);
  const auto wanted = [info](i32 position) { return info && position >= 0 ? info->textures[position] : 0; };
  floor_texture = usable_texture(floor_texture_res, wanted(at.floor), kind, type);
  if (kind != kNoWalls) wall_texture = usable_texture(wall_texture_res, wanted(at.wall), kind, type);
}

u16 RoomArray::add(i16 kind, i16 x1, i16 y1, i16 x2, i16 y2, const Firm* firm) {
  if (slots_.slots().empty_count() == 0 && slots_.size() >= kMaxRooms) return 0;
  Room* room = new Room;
  room->init(kind, firm);
  room->x1 = x1;
  room->x2 = x2;
  room->y1 = y1;
  room->y2 = y2;
  view_api().refresh_city_view();
  const i32 recno = slots_.add(room);
  room->room_recno = u16(recno);
  return u16(recno);
}

void RoomArray::del(i32 recno) {
  view_api().refresh_city_view();
  Room* room = slots_.get(recno);
  if (!room) return;
  delete room;
  slots_.remove(recno);
}

void RoomArray::deinit() {
  for (i32 recno = slots_.size(); recno >= 1; --recno)
    if (slots_.get(recno)) del(recno);
  slots_.slots().clear(0);
}
