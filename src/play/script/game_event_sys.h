#pragma once
// The game event list (global `game_event_sys`): what waits for the
// player's attention, each a small key naming a news message (kind 1) or a
// unit a script marked (kind 2). Kept sorted by city, restaurant, message
// and unit, so that the bottom bar can jump to the next one. It lives while
// the city view is open; its message keys travel with the saved game
// (section 5), unit keys get theirs again from their scripts.
#include <memory>
#include <vector>

#include "platform/bytes.h"
#include "platform/types.h"

struct GameEvent {
  static constexpr u32 kSize = 4;
  i16 message = 0;  // news message record (kind 1)
  i16 unit = 0;     // unit record (kind 2)
};

class GameEventSys {
 public:
  static constexpr i32 kMessage = 1;
  static constexpr i32 kUnit = 2;

  void init() { initialised_ = 1; }
  // Every key freed; nothing when never initialised.
  void deinit();
  bool initialised() const { return initialised_ != 0; }

  i32 size() const { return i32(keys_.size()); }
  // 1-based; null outside 1 .. size.
  const GameEvent* operator[](i32 position) const;

  // A new key of that value as its message (kind 1) or unit (kind 2), the
  // list sorted again. Callers find first: a thing has at most one key.
  const GameEvent* add_event(i32 value, i32 kind);
  // The last position whose message (kind 1) or unit (kind 2) is that
  // value; 0 when none, and always for the value 0.
  i32 find_event(i32 value, i32 kind) const;
  void remove(i32 position);
  void del_event(i32 value, i32 kind) { remove(find_event(value, kind)); }

  // The restaurant (occupier record) and its city a key sorts under: a
  // message's restaurant, the one a unit stands in; 0 and 0 for none.
  static void key_place(const GameEvent& key, i32& city, i32& restaurant);

  // Section 5: the initialised byte, the key count (u16), per key a byte 0
  // for a unit key, else a byte 1 and the key's 4 bytes. False, writing
  // nothing, past 65,535 keys.
  bool write(ByteWriter& w) const;
  // Read aside first: a refused section (a flag byte past 1, a saved key
  // naming a unit, a message number of 0 or below, a count beyond the
  // bytes) leaves the list as it was.
  bool read(ByteReader& r);

 private:
  void sort();

  u8 initialised_ = 0;
  std::vector<std::unique_ptr<GameEvent>> keys_;
};

extern GameEventSys game_event_sys;
