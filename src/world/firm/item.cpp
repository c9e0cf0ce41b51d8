/*
 * Sets up a placed item from its table entry, hands out its user slots and gives back what it
 * holds when it goes. The claiming, releasing and in-use methods share one slot array in which 0
 * means free, so a unit number of 0 can't be a user. An item without user slots has no array and a
 * count of 0, which lets the loops over it run without a null check.
 */
#include "world/firm/item.h"

#include <cstring>

#include "api/view_api.h"
#include "core/misc.h"
#include "game/tables/item_res.h"
#include "scene/emitter_man.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_door.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

Item::Item() = default;

Item::~Item() { Item::deinit(); }

void Item::init(i16 id, i8 dir, i16 x, i16 y) {
  const ItemInfo& info = item_res[id];
  item_id = id;
  item_class = info.item_class;
  item_type = info.type;
  direction = dir;
  x1 = x;
  y1 = y;
  // The far corner is inclusive: x = 4 and a width of 3 give x2 = 6.
  x2 = i16(x + info.get_width(dir) - 1);
  y2 = i16(y + info.get_height(dir) - 1);
  view_word = -1;
  if (info.user_count > 0) {
    user_slots = new i16[size_t(info.user_count)]();
    user_count = info.user_count;
  }
}

void Item::deinit() {
  if (actor) view_api().release_city_actor(u32(actor));
  actor = 0;
  // The emitter may already have been removed elsewhere. Each handle is zeroed after its release,
  // so the destructor can run this again after an explicit deinit.
  if (emitter && !emitter_man.is_deleted(emitter)) emitter_man.remove(emitter);
  emitter = 0;
  delete[] user_slots;
  user_slots = nullptr;
  user_count = 0;
  carrier = 0;
}

i32 Item::claim_user_slot(i16 unit, i32 slot) {
  if (!user_slots) return -1;
  if (slot >= 0) {
    if (slot >= user_count) return -1;
    user_slots[slot] = unit;
    return slot;
  }
  i32 free = 0;
  for (i32 i = 0; i < user_count; ++i)
    if (user_slots[i] == 0) ++free;
  if (free == 0) return -1;
  // Picks among the free slots only: with slots 0, 2 and 3 free, a draw of 1 takes slot 2.
  i32 n = misc.random(free);
  for (i32 i = 0; i < user_count; ++i)
    if (user_slots[i] == 0 && n-- == 0) {
      user_slots[i] = unit;
      return i;
    }
  return -1;
}

void Item::release_user(i16 unit) {
  const i32 i = find_user(unit);
  if (i >= 0) user_slots[i] = 0;
}

i32 Item::find_user(i16 unit) const {
  for (i32 i = 0; i < user_count; ++i)
    if (user_slots[i] == unit) return i;
  return -1;
}

bool Item::is_in_use(i32 slot) const {
  auto* self = const_cast<Item*>(this);
  if (const ItemFoodLift* part = self->as_food_lift(); part && food_lift_in_use_guard) {
    const FoodLift* lift = food_lift_array[part->food_lift];
    if (!lift) return is_removing() || slots_in_use(slot);
    // While the flag is off, a nested call skips the lift and tests the slots, so the question
    // can't circle back here.
    food_lift_in_use_guard = false;
    const bool busy = lift->is_busy();
    food_lift_in_use_guard = true;
    return busy;
  }
  if (is_removing()) return true;
  if (const ItemWallDoor* door = self->as_wall_door(); door && door->pass_count() > 0) return true;
  return slots_in_use(slot);
}

bool Item::slots_in_use(i32 slot) const {
  // A negative slot asks about the whole item.
  if (slot >= 0) return slot < user_count && user_slots[slot] != 0;
  for (i32 i = 0; i < user_count; ++i)
    if (user_slots[i] != 0) return true;
  return false;
}

// Frees the slots of units that are gone or leaving.
void Item::purge_users() {
  for (i32 i = 0; i < user_count; ++i) {
    if (user_slots[i] == 0) continue;
    const Unit* u = unit_array[user_slots[i]];
    if (!u || u->is_removed()) user_slots[i] = 0;
  }
}

void Item::set_tag(const char* text) {
  std::strncpy(tag, text, kTagSize - 1);
  // strncpy writes no terminator when the text fills the buffer.
  tag[kTagSize - 1] = 0;
}
