#pragma once
// Chairs. A plain chair only knows how far a seated unit pulled it out; a
// dining place (a chair at a table) also knows who sits, orders and serves
// there and which table-setting items stand in front of it. Those items are
// ordinary items of the storey, laid out by the cuisine's tableware table
// and held in fixed slots by item type.
#include "core/dyn_array.h"
#include "world/firm/item.h"

struct TablewareEntry;

class ItemChair : public Item {
 public:
  ItemChair* as_chair() override { return this; }
  // The offsets moved onto the actor's local matrix; nothing without an
  // actor.
  void apply_offsets();
  bool is_pulled_out() const { return offset_x != 0 || offset_y != 0 || turn != 0; }
  // Users, then the offsets.
  void purge_users() override;
  // The item's image, then the three offsets.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  float offset_x = 0, offset_y = 0;  // along the chair's own axes
  float turn = 0;                    // degrees about the vertical axis
};

class ItemDChair : public ItemChair {
 public:
  // Item types with rules of their own at a place.
  static constexpr i16 kPlate = 1, kFork = 2, kSpoon = 3, kDishCover = 64, kDish = 65, kKnife = 131, kGlass = 132,
                       kCup = 133, kMug = 134, kJug = 136, kHotDrinkPlate = 185;
  // The dish recipe's tableware codes that want a plate for a hot drink.
  static constexpr i16 kHotDrink1 = 115, kHotDrink2 = 116, kMugDrink = 119;

  ItemDChair* as_dining_chair() override { return this; }
  // Users, units and the pending dish and beverage cleared; the tableware
  // back to the cuisine's fixed setting.
  void purge_users() override;
  // The chair's image, the 46-byte block and the other-items list.
  void write_image(ByteWriter& w) const override;
  // False also at a list image with a bad count; list entries naming no
  // item count as none.
  bool read_image(ByteReader& r) override;

  // Puts the item at the place; its record number, 0 when none was made.
  // `book_cost` and `no_fade` go to the storey's item creation.
  i32 attach_item(i16 item_id, bool book_cost, bool no_fade);
  // The cuisine's item for the type: the named one, or one drawn from the
  // items of the type the restaurant's type admits; 0 when none.
  i32 attach_tableware(i16 type, bool book_cost, bool no_fade);
  // Null when nothing of the type is attached or its record is gone.
  Item* get_attached_item(i16 type) const;
  // 1 when an item of the type was removed. Taking away a dish cover
  // serves the dish it held back.
  i32 detach_item(i16 type, bool no_fade);
  // Loose items off, missing fixed ones on; the number taken off.
  i32 reset_tableware(bool no_fade);
  i32 detach_all_tableware(bool no_fade);
  bool can_place_tableware(i16 type) const;
  // The cell and direction of the cuisine's placement for the type; false
  // without one.
  bool tableware_position(i16 type, i32& x, i32& y, i32& dir) const;

  bool is_opposite(const ItemDChair& other) const;
  bool is_corner_left(const ItemDChair& other) const;
  bool is_corner_right(const ItemDChair& other) const;
  // Any of the three, between two live dining places by record number.
  static bool related(i32 place, i32 other);

  i32 set_head = 0;
  i16 seated_unit = 0, order_unit = 0, serving_unit = 0;
  i32 knife_item = 0, mug_item = 0, glass_item = 0, jug_item = 0, cup_item = 0, dish_item = 0;
  i32 plate_item = 0;  // a plate or a spoon, one slot for both
  i32 fork_item = 0;
  u16 pending_dish = 0;  // item id held back while a dish cover is on the place
  u16 beverage = 0;
  u16 remembered_vessel = 0;   // item id of the vessel a customer holds, 0 none
  DynArray other_items{4, 1};  // item records of every other type

 private:
  // The fixed slot of a type; null for types kept in the list.
  i32* slot_of(i16 type);
  const TablewareEntry* placement(i16 type) const;
  i32 cuisine() const;
};
