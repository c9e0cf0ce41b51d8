// The item's saved image.
#include <algorithm>
#include <cstring>
#include <memory>

#include "game/tables/item_res.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"

// The item's fields as saved: the slot table as a word that is 1 while it
// exists.
struct ItemImage {
  static constexpr u32 kSize = 77;
  i32 item_set, item_recno;
  u16 floor_recno, room_recno;
  i16 item_class, item_type, item_id;
  i8 direction;
  i16 x1, y1, x2, y2;
  u8 view_bytes[6];
  i32 actor, view_word, view_word2;
  u8 alpha;
  i32 carrier;
  u8 flags;
  u32 slot_word;
  i16 user_count;
  char tag[ItemFields::kTagSize];
  KV_RECORD_MEMBERS
};

// Offsets are packed without padding: the one-byte direction at 18 puts x1 at 19, and the tag at
// 57 has the 20 bytes left of kSize. Moving a field changes the image for reading and writing
// alike.
#define KV_ITEM_IMAGE_LAYOUT(F, Z) \
  F(0, item_set)                   \
  F(4, item_recno)                 \
  F(8, floor_recno)                \
  F(10, room_recno)                \
  F(12, item_class)                \
  F(14, item_type)                 \
  F(16, item_id)                   \
  F(18, direction)                 \
  F(19, x1)                        \
  F(21, y1)                        \
  F(23, x2)                        \
  F(25, y2)                        \
  F(27, view_bytes)                \
  F(33, actor)                     \
  F(37, view_word)                 \
  F(41, view_word2)                \
  F(45, alpha)                     \
  F(46, carrier)                   \
  F(50, flags)                     \
  F(51, slot_word)                 \
  F(55, user_count)                \
  F(57, tag)
KV_RECORD_DEFINE(ItemImage, ItemImage::kSize, KV_ITEM_IMAGE_LAYOUT)

void Item::write_image(ByteWriter& w) const {
  state().write(w);
  // The slot table is a pointer, so the record only says whether one exists; the slots themselves
  // follow it, user_count of them.
  ItemImage image{item_set,   item_recno, floor_recno, room_recno, item_class,
                  item_type,  item_id,    direction,   x1,         y1,
                  x2,         y2,         {},          actor,      view_word,
                  view_word2, alpha,      carrier,     flags,      user_slots ? 1u : 0u,
                  user_count, {}};
  std::memcpy(image.view_bytes, view_bytes, sizeof view_bytes);
  std::memcpy(image.tag, tag, sizeof tag);
  image.write(w);
  for (i32 i = 0; i < user_count; ++i) w.put_i16(user_slots[i]);
}

// The whole image is read and checked in locals before the first member changes, so a refused
// image leaves the base item as it was.
bool Item::read_image(ByteReader& r) {
  WorldObjectState s;
  ItemImage image{};
  if (!s.read(r) || !image.read(r)) return false;
  // A negative count must be refused before the casts to size_t below, where -1 would become a
  // huge size.
  if (image.user_count < 0 || !item_res.has_id(image.item_id)) return false;
  const ItemInfo& info = item_res[image.item_id];
  // An image saved against a table in which this id meant another class or type is refused.
  if (image.item_class != info.item_class || image.item_type != info.type) return false;
  std::unique_ptr<i16[]> slots;
  if (image.user_count > 0) {
    // The bytes are checked before memory is taken: a count of 3 needs 6.
    if (!r.has(size_t(image.user_count) * 2)) return false;
    slots.reset(new i16[size_t(image.user_count)]());
    for (i32 i = 0; i < image.user_count; ++i) slots[i] = r.take_i16();
  }
  set_state(s);
  // The old table is freed before the new one changes owner. The new one follows user_count, not
  // slot_word, so a count of 0 leaves null.
  delete[] user_slots;
  user_slots = slots.release();
  user_count = image.user_count;
  item_set = image.item_set;
  item_recno = image.item_recno;
  floor_recno = image.floor_recno;
  room_recno = image.room_recno;
  item_class = image.item_class;
  item_type = image.item_type;
  item_id = image.item_id;
  direction = image.direction;
  x1 = image.x1, y1 = image.y1, x2 = image.x2, y2 = image.y2;
  std::memcpy(view_bytes, image.view_bytes, sizeof view_bytes);
  view_word = image.view_word;
  view_word2 = image.view_word2;
  alpha = image.alpha;
  carrier = image.carrier;
  flags = image.flags;
  std::memcpy(tag, image.tag, sizeof tag);
  // Ends the tag whatever the image held in its last byte.
  tag[kTagSize - 1] = 0;
  // An actor handle belongs to the run that saved it, so the one in the image is not taken over.
  actor = 0;
  emitter = 0;
  return true;
}

void ItemSetHead::write_image(ByteWriter& w) const {
  Item::write_image(w);
  for (i32 slot : seat_slots) w.put_i32(slot);
}

bool ItemSetHead::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(sizeof seat_slots)) return false;
  for (i32& slot : seat_slots) slot = r.take_i32();
  return true;
}

void ItemMarker::write_image(ByteWriter& w) const {
  Item::write_image(w);
  const u8 bytes[4] = {colour.r, colour.g, colour.b, colour.a};
  w.put_bytes(bytes, 4);
}

bool ItemMarker::read_image(ByteReader& r) {
  if (!Item::read_image(r)) return false;
  // The base fields are already replaced by now, so false here leaves a half-read item, which
  // ItemArray::read deletes.
  const u8* bytes = r.take_span(4);
  if (!bytes) return false;
  colour = ColorRGBA(bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}

// ---- the array ----

namespace {

SlotFrame item_frame() {
  // The count is capped to fit 16 bits; uncapped, 70000 would wrap to 4464.
  SlotFrame frame{4, false, 2, 1, u16(std::min(item_res.count(), 0xFFFF))};
  frame.slot_limit = ItemArray::kMaxItems;
  return frame;
}

}  // namespace

bool ItemArray::write(ByteWriter& w) const {
  // The item id serves as selector: reading gets it before the image and has factory build the
  // object from it.
  return slots_.write_frame(
      w, item_frame(), [](const Item& item) { return u16(item.item_id); },
      [&](const Item& item) { item.write_image(w); });
}

bool ItemArray::read(ByteReader& r) {
  deinit();
  // Items read were never created on a storey: they go without on_delete.
  return slots_.read_frame_or_release(
      r, item_frame(),
      [&](i32, u16 selector) -> Item* {
        std::unique_ptr<Item> item(factory(i16(selector)));
        // The id inside the image must repeat the selector, or the object built could be of the
        // wrong class for it. The unique_ptr deletes a refused item.
        if (!item->read_image(r) || u16(item->item_id) != selector) return nullptr;
        return item.release();
      },
      [](const Item& item) { return i64(item.item_recno); }, [](Item* item) { delete item; });
}
