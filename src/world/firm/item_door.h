#pragma once
// The two kinds of door. The restaurant's entrance opens while walkers
// queue at it and closes behind them, stepping through four states in time
// with its model's door clips; a door in a room wall only counts the units
// passing through it.
#include "core/dyn_array.h"
#include "world/firm/item.h"

class ItemDoor : public Item {
 public:
  static constexpr u8 kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3;
  static constexpr i32 kWalkerStep = 10;
  // Depth of the band in front of the door where walkers wait.
  static constexpr i32 kWaitingDepth = 8;

  ItemDoor* as_door() override { return this; }
  void on_create() override;
  void on_delete() override;

  // From closed only; false in any other state.
  bool open();
  // From open only; false in any other state.
  bool close();
  // One step of the states; a changed state plays its clip.
  void process();

  i32 walker_count() const { return walkers.size(); }
  // The walker record of entry i (1-based); 0 outside the list.
  i32 get_walker(i32 i) const;
  // A walker already listed keeps its one entry.
  void add_walker(i32 walker);
  void remove_walker(i32 i) { walkers.remove(i); }
  // Position (1-based) of the walker's entry, 0 when it has none.
  i32 find_walker(i32 walker) const;

  // The length of the state's clip in game milliseconds; 0 without an
  // actor or a clip.
  float state_duration(u8 which);
  bool state_done();
  void play_state_animation();
  // A cell drawn uniformly from the band in front of the door, as wide as
  // the door and kWaitingDepth cells deep.
  void random_waiting_cell(i32& x, i32& y) const;

  // The item's image, the state and its time, then the walker list.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  u8 state = kClosed;
  u32 state_time = 0;  // game clock ms when the state began
  DynArray walkers{4, kWalkerStep};

 private:
  void enter(u8 next);
};

class ItemWallDoor : public Item {
 public:
  ItemWallDoor* as_wall_door() override { return this; }
  void purge_users() override;

  i16 add_pass() { return ++passes; }
  void remove_pass() { --passes; }
  i16 pass_count() const { return passes; }

  // The item's image, then the pass counter.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  i16 passes = 0;  // units passing through now
};

// The entrance door of a restaurant (occupier record) as the streets ask
// after it.
struct FirmDoorPlace {
  i32 recno = 0;  // the door's item record
  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// False, leaving `out` as it was, when the restaurant has no door.
bool firm_door_place(u16 firm, FirmDoorPlace& out);
bool firm_has_door(u16 firm);
// Nothing without a door.
void firm_door_add_walker(u16 firm, i32 walker);
void firm_door_remove_walker(u16 firm, i32 walker);
i32 firm_door_walker_count(u16 firm);
