// The storey's saved image.
#include <cstring>

#include "game/tables/texture_table.h"
#include "platform/bytes.h"
#include "world/firm/floor.h"

// Each F ties a field to its byte offset in the packed image and Z covers bytes that belong to no
// field. The offsets run on without gaps: grid_word takes 7 to 10, so grid_width starts at 11
// although that is unaligned. Moving or resizing one entry shifts what follows and makes existing
// saves unreadable.
#define KV_FLOOR_BLOCK_LAYOUT(F, Z) \
  F(0, floor_recno)                 \
  F(2, floor_no)                    \
  F(4, owner_recno)                 \
  F(6, floor_kind)                  \
  F(7, grid_word)                   \
  F(11, grid_width)                 \
  F(13, grid_height)                \
  F(15, usable_count)               \
  F(19, min_x)                      \
  F(21, min_y)                      \
  F(23, max_x)                      \
  F(25, max_y)                      \
  F(27, floor_texture)              \
  F(29, wall_texture)               \
  F(31, staircase_item)             \
  F(35, item_cursor)                \
  F(37, fading_items)               \
  F(38, world_matrix)               \
  Z(102, 12)
KV_RECORD_DEFINE(FloorBlock, FloorBlock::kSize, KV_FLOOR_BLOCK_LAYOUT)

namespace {

// A list image whose elements are the list's own size.
bool load_floor_list(ByteReader& r, DynArray& list) {
  // Peeks at the element size without advancing the reader, so list.load still starts at the
  // image's first byte. Other code copies elements out at a fixed width, so a list of another
  // width must not get in.
  const u8* image = r.has(DynArray::kImageSize) ? r.here() : nullptr;
  return image && le::u32_at(image + 16) == list.element_size() && list.load(r);
}

// 0 is a storey without its own texture, as the game makes some.
i16 texture_in_table(i16 id, const TextureTable& table) { return id < 0 || id > table.count() ? 1 : id; }

}  // namespace

// The order of block, grid cells and six lists has no markers between the parts, so read must
// follow it exactly.
bool Floor::write(ByteWriter& w) const {
  FloorBlock::write(w);
  if (grid_word) w.put_bytes(grid.data(), grid.byte_size());
  for (const DynArray* list :
       {&room_list, &free_item_list, &unit_list, &free_item_set_list, &all_item_list, &all_item_set_list})
    list->save(w);
  return true;  // a byte stream takes everything
}

// On false the storey may be half replaced, since the block's fields are overwritten before the
// grid and lists are checked.
bool Floor::read(ByteReader& r) {
  if (!FloorBlock::read(r)) return false;
  grid.free();
  if (grid_word) {
    // The sides come from the image, so they are bounded before they decide how much is allocated
    // and read.
    if (grid_width < 1 || grid_width > kMaxSide || grid_height < 1 || grid_height > kMaxSide) return false;
    grid.alloc(grid_width, grid_height);
    if (!r.take_bytes(grid.data(), grid.byte_size())) return false;
    // Whatever non-zero value was saved only meant that cells follow.
    grid_word = 1;
  } else {
    // No grid: no cells to walk.
    grid_width = grid_height = 0;
  }
  for (DynArray* list :
       {&room_list, &free_item_list, &unit_list, &free_item_set_list, &all_item_list, &all_item_set_list})
    if (!load_floor_list(r, *list)) return false;
  // With 10 textures in the table, 11 and -1 become 1, while 0 and 10 stay as they are.
  floor_texture = texture_in_table(floor_texture, floor_texture_res);
  wall_texture = texture_in_table(wall_texture, wall_texture_res);
  // These pointers are not part of the image, so values from before the load must not survive it.
  light_sectors[0] = light_sectors[1] = nullptr;
  storey_texture = nullptr;
  return true;
}
