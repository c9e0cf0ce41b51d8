#pragma once
// A placed item as the use-position questions see it: which item, of what
// record, turned which way, covering which cells. Storeys, rooms and units
// pass items around in this form to ask where a unit stands to use one.
#include "world/firm/firm_types.h"

class Item;

class ItemPlace {
 public:
  // Kinds of use position: the plain slot, mirrored across x, across y,
  // across both (the record must allow the mirroring).
  static constexpr i32 kPlain = 1, kMirrorX = 2, kMirrorY = 3, kMirrorBoth = 4;
  // Item classes with rules of their own.
  static constexpr i16 kChairs = 3, kKitchen = 4, kWallOpening = 6, kLifts = 9, kStairs = 17;

  void clear() { *this = ItemPlace{}; }

  // The top-left cell of the 2 x 2 block a unit stands on to use the item,
  // and the direction it faces; false when the item offers none. The class
  // may choose the slot from the order; `unit_room` is the room the unit
  // stands in, refreshed from its cell (asked for wall openings only).
  bool get_use_position(i32 kind, i32& x, i32& y, i32& dir, i32 order, u16 unit_room, i32 slot) const;
  // A unit inside a room leaves through slot 2 or 3 into its own room, a
  // unit outside rooms through slot 0 or 1 to a cell outside every room.
  bool use_position_wall_door(u16 unit_room, i32& x, i32& y, i32& dir) const;
  // Slot s of the item record turned with the item and shifted so that a
  // unit block of w x h cells stands by it. False, outputs untouched, for a
  // type without use positions or a mirroring the record does not allow.
  bool find_use_cell(i32 kind, i32 w, i32 h, i32& x, i32& y, i32& dir, i32 ignored, i32 slot) const;
  // The top-left cells of the 2 x 2 use blocks of every defined slot (one
  // whose offsets are not both 0) at each kind; their number.
  static constexpr i32 kMaxUseBlocks = 16;
  i32 collect_use_blocks(i32 (&cells)[kMaxUseBlocks][2]) const;

  Item* item = nullptr;
  i16 item_class = 0, item_type = 0, item_id = 0;
  i8 direction = 0;
  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;

 private:
  bool plain_slot(i32 slot, i32& x, i32& y, i32& dir) const { return find_use_cell(kPlain, 2, 2, x, y, dir, 0, slot); }
  bool chair_position(i32 order, i32& x, i32& y, i32& dir) const;
};
