#pragma once
// Every placed item under its record number (global `item_array`). The
// array makes items through its factory, which picks the item's class from
// its ITEM record, and owns them; deleted numbers are handed out again at
// once.
#include "core/object_array.h"
#include "world/firm/firm_types.h"

class Item;

class ItemArray {
 public:
  static constexpr i32 kGrowthStep = 500;
  // The most items the saved section can number.
  static constexpr i32 kMaxItems = 32767;

  ItemArray() = default;
  ~ItemArray() { deinit(); }
  ItemArray(const ItemArray&) = delete;
  ItemArray& operator=(const ItemArray&) = delete;

  void init() {}
  // Deletes every item, highest record number first, and clears the array.
  void deinit();

  // A new object of the class the ITEM record calls for; never null.
  static Item* factory(i16 item_id);
  // Makes the real item from a template set up with Item::init: its fields
  // copied, its own record number and user slots, then on_create. 0 and no
  // item when the array is full.
  i32 create_item(const Item& tpl);
  // on_delete, then the item is destroyed and its slot freed; a record
  // that is not live is left alone.
  void del_item(i32 recno);

  // The saved-game section: the slot frame (u32 count, at most kMaxItems
  // slots) with each item's ITEM record number as its selector, then the
  // item's image; false when the items do not fit.
  bool write(ByteWriter& w) const;
  // Into the emptied array: refuses a selector outside the ITEM table, an
  // image of another ITEM record or record number, a damaged image; a
  // refused section leaves the array empty.
  bool read(ByteReader& r);

  Item* operator[](i32 recno) const { return slots_.get(recno); }
  bool is_deleted(i32 recno) const { return slots_.is_deleted(recno); }
  i32 size() const { return slots_.size(); }

 private:
  ObjectArray<Item> slots_{kGrowthStep};
};

extern ItemArray item_array;
