#pragma once
// One storey of an interior: a restaurant's storey or a place's single
// storey. It owns the cell grid (a cell code and a room byte per 16-unit
// cell) and lists the rooms, items, item sets and units on it. Every storey
// lives in `floor_array` and is named everywhere by its record number there.
#include "core/dyn_array.h"
#include "core/record_layout.h"
#include "path/storey_grid.h"
#include "world/firm/firm_types.h"
#include "world/firm/word_grid.h"

class Item;
class ItemPlace;
class ItemSet;
class Place;
struct ItemInfo;
class Texture;
struct BoundBox;

// Fields 1 to 20, saved as one 114-byte image.
struct FloorBlock {
  static constexpr u32 kSize = 114;

  u16 floor_recno = 0;
  i16 floor_no = 0;  // 1-based from the ground storey; -1 the extra storey
  u16 owner_recno = 0;
  u8 floor_kind = 0;  // kFloorStorey or kFloorPlace
  u32 grid_word = 0;  // 1 while the grid exists: its cells follow the block
  i16 grid_width = 0, grid_height = 0;
  i32 usable_count = 0;  // cells less those the image marks as outside
  i16 min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  i16 floor_texture = 0, wall_texture = 0;
  i32 staircase_item = 0;
  i16 item_cursor = 0;
  i8 fading_items = 0;
  float world_matrix[16] = {};

  KV_RECORD_MEMBERS
};

class Floor : public StoreyGrid, public FloorBlock {
 public:
  static constexpr u8 kFloorStorey = 1, kFloorPlace = 2;
  // Widths and heights a storey may have; a saved storey outside is refused.
  static constexpr i32 kMaxSide = 1024;
  static constexpr float kStoreyHeight = 160;
  // Flags of the view refresh: the grid changed; the storey goes away.
  static constexpr i32 kRefreshCells = 1, kRefreshAll = 15;
  // The room byte's area code for cells outside every room.
  static constexpr i32 kAreaOutside = -2;

  // How the image data of a set-up is laid out.
  enum class ImageKind : u8 { flc, bmp };

  // A room's rectangle; its border cells are its walls.
  struct RoomRect {
    i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };

  Floor();
  ~Floor() override;
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  // Image data: one palette index a cell (flc) or three bytes a cell in
  // blue, green, red order (bmp), row after row with nothing between rows;
  // null gives the walled rectangle.
  void init_for_firm(u16 owner, i16 storey, const u8* image, ImageKind kind);
  void init_for_place(i16 width, i16 height, const u8* image, ImageKind kind);
  virtual void deinit();
  virtual Place* as_place() { return nullptr; }
  // The height of the ground units walk on at (x, y), storey units; a
  // restaurant storey's is flat (0.0), a place may answer its own.
  virtual float get_unit_walk_z(float, float) const { return 0.0f; }
  // The block, the grid when there is one, the six lists.
  virtual bool write(ByteWriter& w) const;
  // False at a short or damaged image; sizes outside 1..kMaxSide fail.
  virtual bool read(ByteReader& r);

  Firm* get_firm() const;

  // ---- StoreyGrid ----
  i16 width() const override { return grid_width; }
  i16 height() const override { return grid_height; }
  const u8* cells() const override { return grid.data(); }
  // Cells outside the grid are skipped; x1 > x2 or y1 > y2 writes nothing.
  void set_cells(i16 x1, i16 y1, i16 x2, i16 y2, u8 code) override;
  void set_cell_rooms(i16 x1, i16 y1, i16 x2, i16 y2, u8 room);
  u8 cell_code(i32 x, i32 y) const { return grid.at(x, y)[0]; }
  u8 cell_room(i32 x, i32 y) const { return grid.at(x, y)[1]; }

  // ---- the grid ----
  bool check_area(i32 x1, i32 y1, i32 x2, i32 y2, bool allow_units) const;
  u16 get_room_at(i32 x, i32 y) const;
  void calc_bounds();
  void close_outer_walls();
  void block_cells(i16 x1, i16 y1, i16 x2, i16 y2) { set_cells(x1, y1, x2, y2, BLOCKED_UNIT); }
  void open_cells(i16 x1, i16 y1, i16 x2, i16 y2) { set_cells(x1, y1, x2, y2, OPEN); }
  // A box in the building's coordinates as a world box at this storey.
  void get_world_box(BoundBox& out, const BoundBox& box) const;

  // ---- lists (1-based positions; item sets by record number until their
  // array exists) ----
  i32 room_count() const { return room_list.size(); }
  u16 get_room(i32 i) const;
  // Free items (outside rooms); null past the list or for a deleted item.
  i32 item_count2() const { return free_item_list.size(); }
  Item* get_item(i32 i) const;
  i32 get_item_recno(i32 i) const { return i32_at(free_item_list, i); }
  // All items, rooms' included.
  i32 item_count() const { return all_item_list.size(); }
  Item* get_item2(i32 i) const;
  i32 get_item2_recno(i32 i) const { return i32_at(all_item_list, i); }
  i32 unit_count() const { return unit_list.size(); }
  u16 get_unit(i32 i) const;
  i32 free_item_set_count() const { return free_item_set_list.size(); }
  i32 get_free_item_set(i32 i) const { return i32_at(free_item_set_list, i); }
  i32 extra_list_count() const { return all_item_set_list.size(); }
  i32 get_item_set(i32 i) const { return i32_at(all_item_set_list, i); }

  // ---- placing and removing items (floor_items.cpp) ----
  // A cell filter of the item lookups, the modes of the rooms' searches:
  // every item; only items standing on others; neither those nor rugs.
  static constexpr i32 kFilterAll = 0, kFilterOnTop = 1, kFilterGround = 2;

  // Puts a new item on the storey: in the room its test cell lies in, or
  // free. `book_cost` buys it with the restaurant's cash; `no_fade` shows it
  // at once. Its record number, 0 when none was made.
  i32 create_item(i16 item_id, i8 dir, i16 x, i16 y, bool book_cost, bool no_fade);
  // By position in the all-items list; the refunded value. On screen the
  // item only starts fading out and stays listed until the view removes it.
  // A position outside the list answers 0 and changes nothing.
  float remove_item(i32 i, bool refund, bool no_fade);
  // By position in the free-item list (room 0) or in the room's item list.
  float remove_listed_item(i32 i, i32 room, bool refund, bool no_fade);
  // 0 when the item is not on the storey.
  float remove_item_by_recno(i32 recno, bool refund, bool no_fade);
  void mark_item_cells(ItemInfo& info, i32 dir, i32 x1, i32 y1, i32 x2, i32 y2);
  void unmark_item_cells(ItemInfo& info, i32 dir, i32 x1, i32 y1, i32 x2, i32 y2);
  // Flags the item as being removed and counts it once.
  void start_item_fade_out(Item& item);
  // The last listed item with a solid cell on (x, y): free items, or all
  // items for the second form; 0 when none.
  i32 get_item_at(i32 x, i32 y, i32 filter) const;
  i32 get_item2_at(i32 x, i32 y, i32 filter) const;
  // The last listed item sharing a solid cell with the item record placed
  // at the direction with its top-left cell (x, y).
  i32 get_item_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y, i32 filter) const;
  i32 get_item2_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y, i32 filter) const;

  // ---- placement checks the placing uses (floor_items.cpp) ----
  // False, with a message, when the player's company cannot pay for the
  // item (or the item set); only asked while the view buys.
  bool can_afford_item(i32 id, bool is_set);
  // The room a wall opening at the cell would serve; 0, with a message,
  // when it may not go there.
  i32 check_door_place(i16 item_id, i8 dir, i16 x, i16 y);
  // Makes the opening in the room and lists it; 0 when none was made.
  i32 create_door(i32 room, i16 item_id, i8 dir, i16 x, i16 y);
  // The restaurant's seats, then its franchise's and company's sums and
  // the per-seat figures.
  void change_seat_count(i32 amount);

  // ---- placement rules (floor_checks.cpp); a refusal shows one message ----
  bool can_place_item(i16 item_id, i8 dir, i16 x, i16 y);
  // Every row and column on the storey and every solid cell OPEN.
  bool can_fit_item(ItemInfo& info, i32 dir, i32 x1, i32 y1, i32 x2, i32 y2) const;
  bool check_wall_item(i16 item_id, i8 dir, i16 x, i16 y);
  // Only the money check shows a message.
  bool check_ceiling_item(i16 item_id, i8 dir, i16 x, i16 y);
  // Mode bits of find_item_in_space: only wall-hung items; none of them.
  static constexpr i32 kSpaceWallOnly = 1, kSpaceNoWall = 2;
  // The first free item (from the last) in the rectangle whose height
  // range meets [bottom, top]; 0 when none.
  i32 find_item_in_space(i32 x1, i32 y1, i32 x2, i32 y2, float bottom, float top, i32 mode) const;
  i32 get_object_overlapping(ItemInfo& info, i32 dir, i32 x, i32 y) const {
    return get_item_overlapping(info, dir, x, y, kFilterOnTop);
  }
  // The item an item standing on others would stand on.
  i32 get_item_under(ItemInfo& info, i32 dir, i32 x, i32 y) const {
    return get_item_overlapping(info, dir, x, y, kFilterGround);
  }
  i32 get_item2_under(ItemInfo& info, i32 dir, i32 x, i32 y) const {
    return get_item2_overlapping(info, dir, x, y, kFilterGround);
  }
  // The staircase's stair cells and the three rows in front of them.
  // False when the staircase faces no direction; `has` false without one.
  bool stair_landing(bool& has, i32& x1, i32& y1, i32& x2, i32& y2) const;
  // The use blocks of the set the view is placing, turned to an item at
  // the cell, pass check_area with units (and, `in_rooms`, lie in rooms);
  // false after showing ITEM 13.
  bool check_placing_set_blocks(i16 item_id, i8 dir, i16 x, i16 y, bool in_rooms);

  // ---- rooms (floor_rooms.cpp); checks show one message on refusal ----
  static constexpr i32 kNewRoom = 0, kChangeRoom = 1;
  void mark_room(u16 room);
  void unmark_room(u16 room);
  void remark_rooms();
  u16 add_room(i16 kind, i16 x1, i16 y1, i16 x2, i16 y2);
  // By position in the storey's room list.
  void del_room(i32 i);
  bool can_place_room(i32 x1, i32 y1, i32 x2, i32 y2, i32 kind, i32 mode, u16 room);
  bool can_remove_room(u16 room);
  // The new corners come from the room tool; they are truncated.
  bool can_resize_room(float nx1, float ny1, float nx2, float ny2, i32 x1, i32 y1, i32 x2, i32 y2, u16 room);
  void resize_room(u16 room, i32 x1, i32 y1, i32 x2, i32 y2);
  // Shifts an item's footprint, its cell marks and its actor.
  void shift_item(Item& item, i32 dx, i32 dy);

  // ---- moving rooms and clearing misplaced items (floor_moves.cpp) ----
  bool check_room_rect(i32 x1, i32 y1, i32 x2, i32 y2);
  // Every cell OPEN, shareable wall or door; nothing calls it.
  bool check_room_cells(i32 x1, i32 y1, i32 x2, i32 y2);
  bool check_door_bands(u8 room_mode, i32 x1, i32 y1, i32 x2, i32 y2, i32 kind, i32 edit, u16 room);
  bool check_entrance_area(u8 room_mode, i32 x1, i32 y1, i32 x2, i32 y2);
  // `matrix` is 4 x 4, row-major; `turn` is added to item directions.
  bool can_move_room(u16 room, i32 dx, i32 dy, const float* matrix, i32 turn);
  void move_room(u16 room, i32 x1, i32 y1, i32 x2, i32 y2, i32 dx, i32 dy, const float* matrix, i32 turn);
  // Removes items that no longer stand where they may; the refunds summed.
  float revalidate_items(bool refund, bool no_fade);

  // ---- item-set placement and removal checks (floor_set_checks.cpp) ----
  bool can_place_item_set(i16 set_id, i8 dir, i16 x, i16 y);
  bool can_remove_item(Item& item);
  bool can_remove_item_set(const ItemSet& set);

  // ---- item searches, upkeep and item sets (floor_search.cpp) ----
  // False when the item is gone.
  bool get_item_place(i32 recno, ItemPlace& out) const;
  // The last listed item with use positions whose top-left cell is (x, y)
  // and, unless `item_id` is 0, of that ITEM record: in the cell's room or
  // among the free items, else among all items.
  bool find_item_place_at(i32 x, i32 y, i16 item_id, ItemPlace& out) const;
  // A free item of the class (and type, unless 0) in the room (0: outside
  // rooms), drawn at random; its record number, 0 when none. `out` may be
  // null.
  i32 find_item_for_unit(i16 item_class, i16 type, u16 room, ItemPlace* out) const;
  // Items of the class and type, 0 matching any.
  i32 count_items(i16 item_class, i16 type) const;
  void process();
  // Off screen, fades end at once: items being removed go, the others
  // become solid. A restaurant in its sampled mode does 10 items a step.
  void process_items();
  // The set in the cell's room, or free with each item placed (and paid
  // for) as create_item places it and the set heads linking their places.
  i32 create_item_set(i16 set_id, i8 dir, i16 x, i16 y, bool book_cost, bool no_fade);
  // By position in the free-set list (room 0) or the room's set list; the
  // refunded value of a free set's items, 0 for a set in a room.
  float remove_item_set(i32 i, i32 room, bool refund, bool no_fade);
  // By position in the all-sets list.
  float remove_item_set_at(i32 i, bool refund, bool no_fade);
  // Whether (x, y) is clear of the tableware positions of the dining places
  // a set head links; false for a missing item or a head whose set is gone.
  bool is_set_place_free(i32 recno, i32 x, i32 y) const;

  // ---- free spots for units (floor_units.cpp); a spot is the top-left
  // cell of a 2 x 2 block ----
  // Cells open and no use block of an item on them; a rectangle whose
  // top-left cell lies in a room asks that room.
  bool is_area_passable(i32 x1, i32 y1, i32 x2, i32 y2) const;
  // Rings of growing radius round (x, y), then, with `full_scan`, every
  // cell; a second round ignores the items' use blocks. `room` -1 takes
  // any room, 0 outside every room.
  bool get_best_passable_floor_location(i32 x, i32 y, i32& out_x, i32& out_y, i32 room, i32 radius,
                                        bool full_scan) const;
  // Random tries, then a scan; a negative room takes any.
  bool find_random_spot(i32& out_x, i32& out_y, i32 room) const;
  // Kitchen staff in the kitchen, front staff behind the door, the rest
  // at random outside the rooms.
  bool find_unit_start_spot(i32 unit_type, i32& out_x, i32& out_y, i32& out_room) const;
  bool find_spot_in_circle(i32 x, i32 y, i32& out_x, i32& out_y, i32 room) const;

  // ---- units on the storey (floor_units.cpp) ----
  // A closed restaurant takes new units on its extra storey. The unit's
  // record number, 0 when none was made.
  u16 create_unit(i32 unit_type, i32 x, i32 y, const u8* look, u16 staff, u32 value1, u32 value2);
  // Cuts the unit's links, takes it off the storey and deletes it.
  void del_unit(i32 i);
  // `notify` registers the unit with the restaurant.
  void add_unit(u16 unit, bool notify);
  void remove_unit(i32 i, bool notify);
  // The unit's position in the list, 0 when absent.
  i32 find_unit(u16 unit) const;

  WordGrid grid;
  void* light_sectors[2] = {};  // made by the city view; run-time only
  Texture* storey_texture = nullptr;
  DynArray room_list{2, 5};
  DynArray free_item_list{4, 50};
  DynArray unit_list{2, 20};
  DynArray free_item_set_list{4, 20};
  DynArray all_item_list{4, 20};
  DynArray all_item_set_list{4, 20};

 protected:
  // The rectangle of a listed room from the room array; false when gone.
  virtual bool room_rect(u16 room, RoomRect& out) const;

 private:
  static i32 i32_at(const DynArray& list, i32 i);
  // Steps the item removals share (floor_items.cpp).
  bool is_shown() const;
  float refund_item(const Item& item);
  // The restaurant pays for a piece, or takes its value back less the
  // write-off; nothing without a restaurant.
  void book_purchase(float price);
  void book_refund(float value);
  void drop_item(Item& item, bool listed);
  // A food lift's part on every storey of the restaurant, top down; the
  // part made on this storey, 0 when none.
  i32 create_food_lift(i16 item_id, i8 dir, i16 x, i16 y, bool book_cost, bool no_fade);
  // Every part of the item's lift, by the all-items list or by the room
  // and free lists; the refunds summed.
  float remove_food_lift(Item& part, bool refund, bool no_fade, bool listed);
  static void remove_entries(DynArray& list, i32 recno);
  void build_grid(const u8* image, ImageKind kind);
  void refresh_view(i32 flags);
};
