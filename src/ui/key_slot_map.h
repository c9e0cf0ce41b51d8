#pragma once
// The input object's key map: 16 slots, each bound to a keyboard key
// number (the DirectInput numbers of the platform layer) or to none. A
// slot is down while its key is the key held for repeat. Widgets read it
// for hot keys (Button2D) and for focus cycling (WidgetList, slots 8 and
// 9). The game binds no slot, so all start unbound.
#include "platform/types.h"

class KeySlotMap {
 public:
  static constexpr int kSlots = 16;
  static constexpr int kPreviousWidget = 8;
  static constexpr int kNextWidget = 9;

  // Key 0 unbinds. A slot outside 0..15 is ignored.
  void bind(int slot, u32 key);
  void unbind_all();
  // The key of a slot, 0 for none or outside 0..15.
  u32 key(int slot) const;
  // The slot's key is held; false for an unbound slot or one outside 0..15.
  bool down(int slot) const;

 private:
  u32 keys_[kSlots] = {};
};

extern KeySlotMap key_slot_map;

// key_slot_map.down(slot).
bool key_slot_down(int slot);
