#pragma once
// A walled rectangle of a storey with a kind (a ROOM record: 1 the kitchen,
// 4 a room without walls), its own floor and wall textures and the items
// and item sets inside it. Every room lives in `room_array` under its
// record number; its storey lists that number and marks its cells.
#include "core/dyn_array.h"
#include "core/object_array.h"
#include "core/record_layout.h"

#include <vector>
#include "world/firm/firm_types.h"

class Firm;
class Item;
class ItemPlace;
class ItemSet;
class TextureTable;
struct ItemInfo;

// The fields before the item lists, saved as one 22-byte image.
struct RoomBlock {
  static constexpr u32 kSize = 22;

  u16 room_recno = 0;
  u16 floor_recno = 0;
  i16 kind = 0;
  i16 floor_texture = 0, wall_texture = 0;
  u32 view_data = 0;  // the city view's drawing of the room
  i16 x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  KV_RECORD_MEMBERS
};

class Room : public RoomBlock {
 public:
  static constexpr i32 kKitchen = 1, kNoWalls = 4;
  static constexpr i32 kListStep = 20;

  // A room whose x1 is this takes its corner from its first item.
  static constexpr i16 kCornerFromFirstItem = -1;
  // Modes of the overlap search: every item; only items standing on
  // others; neither those nor type 25.
  static constexpr i32 kOverlapAll = 0, kOverlapOnTop = 1, kOverlapGround = 2;

  Room() = default;
  ~Room() { clear(); }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  // The kind and, for a restaurant's room, its textures from the type's
  // defaults or else the first the texture tables admit (at least 1). A
  // room without walls has no wall texture; without a firm both stay 0.
  void init(i16 room_kind, const Firm* firm);

  // The default texture when the table admits it for the area (a room
  // kind, or the storey's outside-rooms area) and firm type, else the
  // first it admits from id 1 on; never below 1.
  static i16 usable_texture(const TextureTable& table, i32 wanted, i32 area, i32 firm_type);

  // The rectangle includes its walls.
  i32 get_width() const { return x2 - x1 + 1; }
  i32 get_height() const { return y2 - y1 + 1; }
  i32 get_area() const { return get_width() * get_height(); }

  i32 item_count() const { return items.size(); }
  i32 item_recno(i32 i) const;
  // Null past the list or for a deleted item.
  Item* get_item(i32 i) const;
  i32 item_set_count() const { return item_sets.size(); }

  // Makes the item on the room's storey through the item array and lists
  // it; its record number, 0 when none was made. Cells, costs and the
  // storey's lists are the caller's.
  i32 create_item(i16 item_id, i8 dir, i16 x, i16 y);
  // Deletes the listed item; the things standing on it (items of types
  // placed on others, their top-left cell on its footprint) go first. The
  // storey's all-items list is the caller's to mend.
  void remove_item(i32 i);
  // Removes every item set, then every item, last first, and empties both
  // lists.
  void clear();

  // Makes the set and its items, each turned and placed by its entry of
  // the SET record, and lists the set; its record number. Entries naming
  // no ITEM record make no item.
  i32 create_item_set(i16 set_id, i8 dir, i16 x, i16 y);
  // The listed set's items, then the set itself.
  void remove_item_set(i32 i);
  i32 item_set_recno(i32 i) const;

  // The last listed item of class 6 (a door between rooms), 0 when none.
  i32 find_class6_item() const;
  // Every class-6 item, last listed first; their number.
  i32 collect_class6_items(std::vector<Item*>& out) const;
  // The last listed item whose layout overlaps the item record's at the
  // direction with its top-left cell (x, y), filtered by the mode; 0 none.
  i32 find_item_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y, i32 mode) const;
  i32 find_object_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y) const {
    return find_item_overlapping(info, dir, x, y, kOverlapOnTop);
  }
  // The last listed item with a solid cell on (x, y), filtered by the mode;
  // 0 none.
  i32 find_item_at(i32 x, i32 y, i32 mode) const;
  // The place of the listed item; cleared past the list.
  void get_item_place_at(i32 i, ItemPlace& out) const;
  // The item's place, wherever it stands; false when it is gone.
  bool get_item_place(i32 recno, ItemPlace& out) const;
  // Open cells on the room's storey that no use block of the room's items
  // covers.
  bool is_area_passable(i32 ax1, i32 ay1, i32 ax2, i32 ay2) const;
  // Whether the item passes a mode of the searches.
  static bool matches_mode(const Item& item, i32 mode);

  // ---- placement checks (room_checks.cpp); a refusal shows one message ----
  bool can_place_item(i16 item_id, i8 dir, i16 x, i16 y);
  bool check_wall_item(i16 item_id, i8 dir, i16 x, i16 y);
  // A wall-hung item on this room's walls only 3, on them and another
  // room's 2, on other rooms' only 1; off every wall or not wall-hung 0.
  i32 wall_item_relation(const Item& item) const;
  bool can_place_item_set(i16 set_id, i8 dir, i16 x, i16 y);
  bool can_remove_item(Item& item);
  bool can_remove_item_set(const ItemSet& set);

  // The block, then the two list images.
  void write(ByteWriter& w) const;
  // False at a short or damaged image, an inverted rectangle or a
  // coordinate outside the largest storey (x1 may be the corner mark).
  // Texture ids beyond the tables become 1; the view's drawing is dropped.
  bool read(ByteReader& r);

  DynArray items{4, kListStep};      // item record numbers (u32)
  DynArray item_sets{4, kListStep};  // item set record numbers (u32)
};

// Every room under its record number; deleted numbers are handed out again
// at once.
class RoomArray {
 public:
  static constexpr i32 kGrowthStep = 200;
  // The most rooms the saved section can number.
  static constexpr i32 kMaxRooms = 32767;

  RoomArray() = default;
  ~RoomArray() { deinit(); }
  RoomArray(const RoomArray&) = delete;
  RoomArray& operator=(const RoomArray&) = delete;

  void init() {}
  // Deletes every room, last first, and clears the array.
  void deinit();

  // Makes a room of the kind over the rectangle (walls included), dressed
  // for the firm when one is given; 0 and no room when the array is full.
  u16 add(i16 kind, i16 x1, i16 y1, i16 x2, i16 y2, const Firm* firm);
  void del(i32 recno);
  Room* operator[](i32 recno) const { return slots_.get(recno); }
  bool is_deleted(i32 recno) const { return slots_.is_deleted(recno); }
  i32 size() const { return slots_.size(); }

  // The saved section: the slot frame (i16 count) over Room::write. False,
  // nothing written, past kMaxRooms.
  bool write(ByteWriter& w) const;
  // Into an empty array; refuses a room under another record number, on a
  // storey that is not live, or listing an item that is not; a refused
  // section keeps no room and deletes none of the items they list.
  bool read(ByteReader& r);

 private:
  ObjectArray<Room> slots_{kGrowthStep};
};

extern RoomArray room_array;
