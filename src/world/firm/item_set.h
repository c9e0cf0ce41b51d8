#pragma once
// Furniture placed as one set: a table with its chairs, a row of stoves.
// The set remembers the SET record it came from, where it stands and which
// items it made; every one of those items names the set in its item-set
// field. Sets live in `item_set_array` under their record numbers.
#include "core/object_array.h"
#include "core/record_layout.h"
#include "world/firm/firm_types.h"

struct ItemSlot;

// The set's fields, saved as one 55-byte image.
struct ItemSetBlock {
  static constexpr u32 kSize = 55;
  static constexpr i32 kMaxItems = 8;

  i32 set_recno = 0;
  u16 room_recno = 0;  // the room the set stands in, 0 outside rooms
  u16 set_class = 0, set_type = 0;
  u16 set_id = 0;  // SET record
  u8 direction = 0;
  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x1 <= x2, y1 <= y2
  i32 items[kMaxItems] = {};           // item records in the SET record's entry order
  i16 item_count = 0;

  KV_RECORD_MEMBERS
};

class ItemSet : public ItemSetBlock {
 public:
  // From the SET record at the direction, anchored at (x, y); the
  // footprint is kept with its smaller corner first whichever way it turns.
  void init(i16 id, u8 dir, i16 x, i16 y);
  void deinit() {}

  // The direction and top-left cell of an entry of a SET record (an item
  // of the ITEM table) when the set is anchored at (x, y) at `dir`.
  static void entry_place(const ItemSlot& entry, i32 dir, i32 x, i32 y, i32& item_dir, i32& ix, i32& iy);

  i32 get_item_recno(i32 i) const { return i >= 1 && i <= item_count ? items[i - 1] : 0; }

  // False at a short image, a SET record the table does not hold or an
  // item count outside 0..kMaxItems.
  bool read(ByteReader& r);
  using ItemSetBlock::write;
};

class ItemSetArray {
 public:
  static constexpr i32 kGrowthStep = 100;

  ItemSetArray() = default;
  ~ItemSetArray() { deinit(); }
  ItemSetArray(const ItemSetArray&) = delete;
  ItemSetArray& operator=(const ItemSetArray&) = delete;

  void init() {}
  // Deletes every set, highest record number first, and clears the array.
  void deinit();

  i32 create_set(i16 id, u8 dir, i16 x, i16 y);
  // A zeroed set under a new record number, for a saved game to fill.
  i32 add_blank();
  // A record that is not live is left alone.
  void del_set(i32 recno);

  ItemSet* operator[](i32 recno) const { return slots_.get(recno); }
  bool is_deleted(i32 recno) const { return slots_.is_deleted(recno); }
  i32 size() const { return slots_.size(); }

  // The saved section: the slot frame (u32 count) over the 55-byte block.
  bool write(ByteWriter& w) const;
  // Into an empty array: each set filed in its slot, its stored number
  // that slot; refuses a set in a room that is not live. A refused section
  // keeps no set.
  bool read(ByteReader& r);

 private:
  ObjectArray<ItemSet> slots_{kGrowthStep};
};

extern ItemSetArray item_set_array;
