/*
 * Runs the entrance door's cycle and keeps the walker list that drives it. The firm_door functions
 * find the door through its occupier record and add or remove walkers; process opens a closed door
 * while the list has entries and closes an open one once it is empty. Opening and closing end when
 * the state's clip has run its length on the game clock. The wall door shares none of this and
 * only saves, loads and resets its pass counter.
 */
#include "world/firm/item_door.h"

#include <cstring>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"

namespace {

// The item order whose clip each door state plays: idle, opening, opened,
// closing.
constexpr i32 kStateOrders[4] = {1, 2, 3, 4};
constexpr i32 kItemOwner = 1;

// Null for a deleted occupier, one that is not a restaurant, or a restaurant without a door; the
// firm_door functions turn this into false, 0 or no action.
ItemDoor* door_of(u16 firm) {
  if (occupier_array.is_deleted(firm)) return nullptr;
  Occupier* o = occupier_array[firm];
  const Firm* f = o ? o->as_firm() : nullptr;
  return f ? f->get_door() : nullptr;
}

}  // namespace

void ItemDoor::on_create() {
  state = kClosed;
  state_time = sys.game_ms;
}

void ItemDoor::on_delete() { walkers.clear(0); }

void ItemDoor::enter(u8 next) {
  state = next;
  state_time = sys.game_ms;
}

bool ItemDoor::open() {
  if (state != kClosed) return false;
  enter(kOpening);
  return true;
}

bool ItemDoor::close() {
  if (state != kOpen) return false;
  enter(kClosing);
  return true;
}

// Takes at most one step a call and never turns back midway: if the last walker leaves while the
// door is opening, it first becomes open and closes on a later call.
void ItemDoor::process() {
  const u8 was = state;
  switch (state) {
    case kClosed:
      if (walker_count() > 0) open();
      break;
    case kOpening:
      if (state_done()) enter(kOpen);
      break;
    case kOpen:
      if (walker_count() == 0) close();
      break;
    case kClosing:
      if (state_done()) enter(kClosed);
      break;
    default:
      break;
  }
  // The state advances with or without a staged actor; only the clip needs one.
  if (state != was && actor && view_api().city_actor(u32(actor))) play_state_animation();
}

i32 ItemDoor::get_walker(i32 i) const {
  // The walker array answers for the record once walkers exist.
  i32 v = 0;
  if (const void* p = walkers.element_ptr(i); p && i >= 1) std::memcpy(&v, p, 4);
  return v;
}

i32 ItemDoor::find_walker(i32 walker) const {
  for (i32 i = 1; i <= walkers.size(); ++i)
    if (get_walker(i) == walker) return i;
  return 0;
}

void ItemDoor::add_walker(i32 walker) {
  // A second entry would survive the single removal and keep the count above 0, holding the door
  // open.
  if (!find_walker(walker)) walkers.add(&walker);
}

namespace {

// The actor's animation set, or the one the ITEM record names.
AnimDef* door_anim_def(const Actor& a, i16 item_id) {
  if (a.anim_def) return a.anim_def;
  if (!item_res.has_id(item_id)) return nullptr;
  const i16 id = animation_res.search(item_res[item_id].anim_name);
  return id ? animation_res(id) : nullptr;
}

}  // namespace

float ItemDoor::state_duration(u8 which) {
  Actor* a = actor ? view_api().city_actor(u32(actor)) : nullptr;
  // The range test also guards the index into kStateOrders below.
  if (!a || which > kClosing) return 0;
  AnimDef* def = door_anim_def(*a, item_id);
  if (!def) return 0;
  const char* clip = animation_res.get_order_anim_name(kStateOrders[which], kItemOwner, this, def);
  u16 number = 0, sub = 0;
  def->find_animation(number, sub, clip, kItemOwner, a);
  const AnimClip* c = number ? def->get_animation(number, sub) : nullptr;
  return c ? c->get_duration() : 0;
}

// A clip of 1200 ms begun at 5000 is done at 6200. A duration of 0 is done at the first check, so
// a door with no actor or clip does not stick halfway.
bool ItemDoor::state_done() { return float(sys.game_ms - state_time) >= state_duration(state); }

void ItemDoor::play_state_animation() {
  Actor* a = actor ? view_api().city_actor(u32(actor)) : nullptr;
  if (!a || state > kClosing) return;
  AnimDef* def = door_anim_def(*a, item_id);
  const char* clip = animation_res.get_order_anim_name(kStateOrders[state], kItemOwner, this, def);
  // Started from state_time, the moment state_done also measures from, so the picture and the
  // state end together.
  a->play_animation(def, clip, state_time, 1, 0, 0);
}

void ItemDoor::random_waiting_cell(i32& x, i32& y) const {
  // Directions 0 and 4 measure the door along x, the others along y. With direction 2, x2 = 10, y1
  // = 4 and y2 = 5, the width is 2 and the cell has x from 11 to 18 and y of 4 or 5.
  const i32 wide = direction == 0 || direction == 4 ? x2 - x1 + 1 : y2 - y1 + 1;
  const i32 across = misc.random(wide > 0 ? wide : 1);
  // The added 1 keeps the cell off the door's own footprint.
  const i32 deep = misc.random(kWaitingDepth) + 1;
  switch (direction) {
    case 2:
      x = x2 + deep, y = y1 + across;
      break;
    case 4:
      x = x1 + across, y = y2 + deep;
      break;
    case 6:
      x = x1 - deep, y = y1 + across;
      break;
    default:
      x = x1 + across, y = y1 - deep;
      break;
  }
}

void ItemDoor::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_u8(state);
  w.put_u32(state_time);
  walkers.save(w);
}

bool ItemDoor::read_image(ByteReader& r) {
  // Five bytes are the state and its time; the walker list after them is checked by its own load.
  if (!Item::read_image(r) || !r.has(5)) return false;
  const u8 s = r.take_u8();
  const u32 t = r.take_u32();
  // Loaded whole, its capacity too, so that it saves again as it was; a
  // refused door is discarded with its list.
  if (s > kClosing || !walkers.load(r) || walkers.element_size() != 4) return false;
  state = s;
  state_time = t;
  return true;
}

void ItemWallDoor::purge_users() {
  Item::purge_users();
  // The counter does not say which units are passing, so it can only be cleared as a whole.
  passes = 0;
}

void ItemWallDoor::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_i16(passes);
}

bool ItemWallDoor::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(2)) return false;
  passes = r.take_i16();
  return true;
}

// ---- the entrance as the streets see it ----

bool firm_door_place(u16 firm, FirmDoorPlace& out) {
  const ItemDoor* door = door_of(firm);
  if (!door) return false;
  out = {door->item_recno, door->x1, door->y1, door->x2, door->y2};
  return true;
}

bool firm_has_door(u16 firm) { return door_of(firm) != nullptr; }

void firm_door_add_walker(u16 firm, i32 walker) {
  if (ItemDoor* door = door_of(firm)) door->add_walker(walker);
}

void firm_door_remove_walker(u16 firm, i32 walker) {
  ItemDoor* door = door_of(firm);
  // Position 0 stands for both no door and a walker not listed, and then nothing is removed.
  if (const i32 i = door ? door->find_walker(walker) : 0) door->remove_walker(i);
}

i32 firm_door_walker_count(u16 firm) {
  const ItemDoor* door = door_of(firm);
  return door ? door->walker_count() : 0;
}
