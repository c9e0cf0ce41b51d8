/*
 * Checks every slot number against the 16-entry array; a bad slot reads as key 0, which down
 * rejects even while mouse.repeat_code is 0.
 */
#include "ui/key_slot_map.h"

#include "app/mouse.h"

KeySlotMap key_slot_map;

void KeySlotMap::bind(int slot, u32 key) {
  if (slot >= 0 && slot < kSlots) keys_[slot] = key;
}

void KeySlotMap::unbind_all() {
  for (u32& k : keys_) k = 0;
}

u32 KeySlotMap::key(int slot) const { return slot >= 0 && slot < kSlots ? keys_[slot] : 0; }

bool KeySlotMap::down(int slot) const {
  u32 k = key(slot);
  return k != 0 && k == mouse.repeat_code;
}

bool key_slot_down(int slot) { return key_slot_map.down(slot); }
