// The room's saved image.
#include "game/tables/texture_table.h"
#include "platform/bytes.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/room.h"

// These offsets are the saved format, packed without padding: view_data takes bytes 10 to 13, x1
// follows at 14, and y2 at 20 ends the 22 bytes. Moving a field would make existing saves read
// wrongly.
#define KV_ROOM_BLOCK_LAYOUT(F, Z) \
  F(0, room_recno)                 \
  F(2, floor_recno)                \
  F(4, kind)                       \
  F(6, floor_texture)              \
  F(8, wall_texture)               \
  F(10, view_data)                 \
  F(14, x1)                        \
  F(16, x2)                        \
  F(18, y1)                        \
  F(20, y2)
KV_RECORD_DEFINE(RoomBlock, RoomBlock::kSize, KV_ROOM_BLOCK_LAYOUT)

namespace {

// A list image of 32-bit record numbers.
bool load_room_list(ByteReader& r, DynArray& list) {
  // The element size stored at offset 16 is checked before loading, because item_recno and
  // item_set_recno copy four bytes from each element and would read past a smaller one.
  const u8* image = r.has(DynArray::kImageSize) ? r.here() : nullptr;
  return image && le::u32_at(image + 16) == list.element_size() && list.load(r);
}

// 0 (none) stays; an id the table does not hold becomes 1.
i16 room_texture_in_table(i16 id, const TextureTable& table) { return id < 0 || id > table.count() ? 1 : id; }

bool on_storey(i32 v) { return v >= 0 && v < Floor::kMaxSide; }

}  // namespace

void Room::write(ByteWriter& w) const {
  RoomBlock::write(w);
  items.save(w);
  item_sets.save(w);
}

bool Room::read(ByteReader& r) {
  if (!RoomBlock::read(r)) return false;
  view_data = 0;
  floor_texture = room_texture_in_table(floor_texture, floor_texture_res);
  wall_texture = room_texture_in_table(wall_texture, wall_texture_res);
  if (!(x1 == kCornerFromFirstItem || on_storey(x1)) || !on_storey(x2) || !on_storey(y1) || !on_storey(y2))
    return false;
  // The corner mark passes this test too: it is -1, and x2 is at least 0 by now.
  if (x1 > x2 || y1 > y2) return false;
  return load_room_list(r, items) && load_room_list(r, item_sets);
}

// ---- the saved section ----

namespace {

constexpr SlotFrame room_frame() {
  SlotFrame frame{2};
  frame.slot_limit = RoomArray::kMaxRooms;
  return frame;
}

// A room read but not kept: its lists name items the room does not own yet.
void discard_read_room(Room* room) {
  // The destructor removes each listed item through item_array. Emptying both lists first leaves
  // it nothing to remove, so refusing a room costs no items.
  room->items.clear(0);
  room->item_sets.clear(0);
  delete room;
}

}  // namespace

bool RoomArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, room_frame(), [&](const Room& room) { room.write(w); });
}

bool RoomArray::read(ByteReader& r) {
  return slots_.read_frame_or_release(
      r, room_frame(),
      [&](i32, u16) -> Room* {
        auto* room = new Room;
        // Storeys and items must be loaded before rooms, since both are looked up here.
        bool ok = room->read(r) && floor_array[room->floor_recno];
        for (i32 i = 1; ok && i <= room->item_count(); ++i) ok = room->get_item(i) != nullptr;
        if (ok) return room;
        discard_read_room(room);
        return nullptr;
      },
      [](const Room& room) { return i32(room.room_recno); }, discard_read_room);
}
