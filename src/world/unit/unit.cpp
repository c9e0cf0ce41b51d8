// The unit record: set-up and release, placement on storeys, facings, the
// items a unit uses and its inventory.
#include "world/unit/unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/tables/uniform_res.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/item_place.h"
#include "world/food/food_menu.h"
#include "world/food/inventory_array.h"
#include "world/unit/unit_array.h"

// The offsets are those of the unit object; the block starts at +80.
#define U_(offset) ((offset)-80)
// P is a member prefix that ends in its dot, or is empty, so one list serves the current, last and
// stacked tasks. The sizes 4 + 2 + 4 + 4 + 5 make the 19 bytes by which the stacked tasks are
// spaced: 207, 226, 245.
#define KV_UNIT_TASK_AT(F, O, P) \
  F((O), P task) F((O) + 4, P argument) F((O) + 6, P start) F((O) + 10, P state) F((O) + 14, P vars)
// The sizes 4 + 4 + 2 + 2 + 2 make 14 bytes, so the current order at 963 is followed by the next
// one at 977.
#define KV_UNIT_ORDER_AT(F, O, P) \
  F((O), P order) F((O) + 4, P target) F((O) + 8, P argument) F((O) + 10, P x) F((O) + 12, P y)
#define KV_UNIT_ACTION_AT(F, O, P) F((O), P action) F((O) + 4, P a1) F((O) + 6, P a2) F((O) + 8, P a3)
// A carried prop's 34 bytes; its fade level is not among them.
#define KV_UNIT_PROP_AT(F, O, P) \
  F((O), P item) F((O) + 4, P fade) F((O) + 5, P place) F((O) + 9, P kept) F((O) + 10, P offset) F((O) + 22, P angles)
// clang-format off
#define KV_UNIT_PROPS_AT(F, O, L)                                                                  \
  KV_UNIT_PROP_AT(F, (O), props[L][0].) KV_UNIT_PROP_AT(F, (O) + 34, props[L][1].)                 \
  KV_UNIT_PROP_AT(F, (O) + 68, props[L][2].) KV_UNIT_PROP_AT(F, (O) + 102, props[L][3].)
// F places a stored field and Z a run of bytes that has no field here. The offsets must stay
// without gaps or overlaps: the last field is one byte at 1106, so the block ends at 1107, and
// 1107 - 80 gives the 1027 bytes of kSize. A field that changes size moves everything after it.
#define KV_UNIT_LAYOUT(F, Z)                                                   \
  F(U_(80), record_no) F(U_(82), unit_type) F(U_(84), story_character)          \
  F(U_(86), floor) F(U_(88), room) F(U_(90), setup_state) F(U_(91), flags)      \
  KV_UNIT_LOOK_AT(F, U_(92), look.)                                             \
  Z(U_(111), 4) /* animation set */                                             \
  F(U_(115), actor) F(U_(119), head_actor)                                      \
  F(U_(123), bone_slots) F(U_(167), bones_built) F(U_(168), needs_pass)         \
  KV_UNIT_TASK_AT(F, U_(169), task.)                                            \
  KV_UNIT_TASK_AT(F, U_(188), last_task.)                                       \
  KV_UNIT_TASK_AT(F, U_(207), task_stack[0].)                                   \
  KV_UNIT_TASK_AT(F, U_(226), task_stack[1].)                                   \
  KV_UNIT_TASK_AT(F, U_(245), task_stack[2].)                                   \
  F(U_(264), stack_count) F(U_(265), push_argument)                             \
  F(U_(266), seat_item) F(U_(270), door_item) F(U_(274), job_items)             \
  KV_UNIT_PROPS_AT(F, U_(286), 0) KV_UNIT_PROPS_AT(F, U_(422), 1)               \
  F(U_(558), held_items) F(U_(566), partner)                                    \
  KV_UNIT_ORDER_AT(F, U_(568), saved_order.)                                    \
  F(U_(582), idle_style)                                                        \
  F(U_(583), pos_x) F(U_(587), pos_y) F(U_(591), pos_z)                         \
  F(U_(595), anim_group) F(U_(597), anim_command)                               \
  Z(U_(599), 297) /* face-morph state */                                        \
  F(U_(896), morph_list) F(U_(900), morph_count)                                \
  Z(U_(902), 4) Z(U_(906), 4) /* morph weights */                               \
  F(U_(910), ground_x) F(U_(912), ground_y) F(U_(914), facing)                  \
  F(U_(915), head_turn) F(U_(927), head_target)                                 \
  KV_UNIT_ACTION_AT(F, U_(939), action.)                                        \
  F(U_(949), anim_action) F(U_(951), clip_index) F(U_(953), clip_flag)          \
  F(U_(954), pending_anim_action) F(U_(956), pending_clip_index)                \
  F(U_(958), pending_clip_flag) F(U_(959), action_start)                        \
  KV_UNIT_ORDER_AT(F, U_(963), cur_order.)                                      \
  KV_UNIT_ORDER_AT(F, U_(977), next_order.)                                     \
  F(U_(991), skip_order_done) F(U_(992), arrival_facing)                        \
  F(U_(993), item_anims) F(U_(1033), order_stamp) F(U_(1037), idle_start)       \
  F(U_(1041), walk_style)                                                       \
  Z(U_(1042), 4) /* custom-animation counters */ F(U_(1046), anim_counter_count) \
  F(U_(1048), custom_anim) F(U_(1050), seat_side)                               \
  F(U_(1051), last_action) F(U_(1055), prev_action)                             \
  F(U_(1059), last_custom_anim) F(U_(1061), blocked) F(U_(1062), wait_ms)       \
  Z(U_(1066), 10)                                                               \
  Z(U_(1076), 4) /* path buffer */ F(U_(1080), path_capacity)                   \
  F(U_(1082), path_index) F(U_(1086), path_length)                              \
  F(U_(1090), crowd_distance) F(U_(1094), walk_targets)                         \
  F(U_(1106), walk_target_count)
// clang-format on
KV_RECORD_DEFINE(UnitFields, UnitFields::kSize, KV_UNIT_LAYOUT)

namespace {

constexpr i16 kChairClass = 3;
constexpr i32 kOrderSitFront = 4, kOrderStairUp = 10, kOrderStairDown = 12;

// Takes degrees, limits them to 45 either way and gives radians: 90 becomes 45 and then about
// 0.785.
float clamp_head(float degrees) {
  return std::clamp(degrees, -float(Unit::kMaxHeadDegrees), float(Unit::kMaxHeadDegrees)) * 3.14159265f / 180.0f;
}

// The bearing from one unit to another in 256 steps, 0 along +x.
u8 bearing_steps(float dx, float dy) {
  // atan2 gives -pi to pi, so the turn lies between -0.5 and 0.5 and may be negative.
  const float turn = std::atan2(dy, dx) / (2.0f * 3.14159265f);
  // The mask wraps negative steps into 0..255: a bearing along -y is -0.25 of a turn, -64 steps,
  // stored as 192.
  return u8(i32(std::lround(turn * 256.0f)) & 255);
}

}  // namespace

Unit::Unit() {
  set_type(kObjectType);
  // The record is zero except what is "none" by its meaning.
  f.ground_x = f.ground_y = -1;
  f.pending_anim_action = f.pending_clip_index = -1;
  f.pending_clip_flag = -1;
}

// The list is emptied first, so the deinit that follows finds no inventory records to delete; a
// deinit made before destruction does delete them. The derived parts are already gone here, hence
// the base's own deinit by name.
Unit::~Unit() {
  inventory.clear();
  Unit::deinit();
}

// The order matters: the storey must be set before get_firm can find the restaurant and its door,
// and the look is stored before the class set-up and choose_look work on it. A unit already put on
// cells by place_at_random_spot may come through here, since set_location keeps or gives back what
// it holds.
void Unit::init(i32 type, u16 floor, i32 cell_x, i32 cell_y, const UnitLook& look, u32 c1, u32 c2, u32 c3) {
  f.unit_type = u16(type);
  set_location(floor, cell_x, cell_y);
  f.look = look;
  f.flags |= kStanding;
  init_class(c1, c2, c3);
  f.pending_anim_action = f.pending_clip_index = -1;
  f.pending_clip_flag = -1;
  f.story_character = -1;
  choose_look();
  choose_anim_set();
  if (const Firm* firm = get_firm())
    if (const ItemDoor* door = firm->get_door()) {
      // Eighths of a turn become 256 steps, then the unit is turned about so that it faces against
      // the door's direction: direction 2 gives 64 and ends as 192.
      f.facing = u8(door->direction * 32);
      turn_around();
    }
  // The vector's size and path_capacity describe the same buffer and have to change together.
  path.assign(kPathStart, 0);
  f.path_capacity = kPathStart;
  f.path_index = f.path_length = 0;
  f.idle_start = sys.game_ms;
  set_action(kActionIdle);
  take_story_prop();
  f.setup_state = kSetUp;
}

// May be called in any set-up state and more than once: the actors go first whatever the state,
// then a unit that is merely waiting gives back its cells, and a released one has nothing more to
// do.
void Unit::deinit() {
  // Its body and head go with it: the view's actors point at their unit.
  for (u32* actor : {&f.actor, &f.head_actor}) {
    // The view may have dropped the actor already, so the number is looked up before the release;
    // the field is zeroed either way.
    if (*actor && view_api().city_actor(*actor)) view_api().release_city_actor(*actor);
    *actor = 0;
  }
  if (f.setup_state != 0 && f.setup_state != kSetUp) {
    // Waiting for its set-up: only the cells it was put on are held.
    release_cells();
    f.setup_state = 0;
    return;
  }
  if (f.setup_state == 0) return;
  release_carried_items(-10, true);
  drop_item(&f.held_items[0], 1);
  drop_item(&f.held_items[1], 1);
  path.clear();
  f.path_capacity = 0;
  f.path_index = f.path_length = 0;
  // A storey already gone at shutdown is not found: nothing to give back.
  release_cells();
  for (u32 item : {f.seat_item, f.job_items[0], f.job_items[1]})
    if (Item* it = item ? item_array[i32(item)] : nullptr; it && it->find_user(f.record_no) >= 0)
      it->release_user(f.record_no);
  clear_face_morphs();
  morph_weights.clear();
  clear_anim_counters();
  // The inventory goes with its holder, last entry first.
  for (i32 i = inventory_count(); i >= 1; --i) del_inventory(i);
  f.setup_state = 0;
}

// Turns the stored byte into the three answers: 0 stays 0, 255 gives 2, and another value such as
// kSetUpLater (15) gives 1.
i32 Unit::setup_state() const {
  if (f.setup_state == 0) return 0;
  return f.setup_state == kSetUp ? 2 : 1;
}

// The seated bit must go before reset_orders, which would otherwise give a sitting order to a unit
// whose seat has just been forgotten. The current and last task are left alone; just the put-aside
// ones are emptied. The item fields are cleared without releasing the unit as a user of those
// items.
void Unit::reset_state() {
  f.flags &= u8(~kSeated);
  std::memset(f.item_anims, 0, sizeof f.item_anims);
  f.seat_item = f.door_item = 0;
  std::fill(std::begin(f.job_items), std::end(f.job_items), 0u);
  f.partner = 0;
  for (UnitTask& t : f.task_stack) t = UnitTask{};
  f.stack_count = 0;
  reset_orders();
  on_reset();
}

// Both orders are set alike, so nothing stays queued. The seated bit chooses between waiting on
// the seat and standing idle, and the idle clock restarts for a standing unit alone.
void Unit::reset_orders() {
  if (f.flags & kSeated) {
    f.cur_order = f.next_order = UnitDestination{kOrderSitWait};
    set_action(kActionSitIdle);
  } else {
    f.cur_order = f.next_order = UnitDestination{};
    set_action(kActionIdle);
    f.idle_start = sys.game_ms;
  }
}

void Unit::place_at_random_spot(i32 type, u16 floor, i32 cell_x, i32 cell_y, const UnitLook& look) {
  f.unit_type = u16(type);
  f.look = look;
  // The cell is replaced by the spot found; with no such storey the caller's cell is used as it
  // came.
  if (const Floor* fl = floor_array[floor]) fl->find_random_spot(cell_x, cell_y, -1);
  set_location(floor, cell_x, cell_y);
  if (f.look.model_class == 0) f.look.model_class = 1;
  // No class set-up has run yet. In this state deinit gives back the cells and skips the props,
  // path and inventory.
  f.setup_state = kSetUpLater;
}

Floor* Unit::get_floor() const { return floor_array[f.floor]; }

// Null means that the unit's storey is not found or belongs to no restaurant; callers have to
// allow for both.
Firm* Unit::get_firm() const {
  const Floor* fl = get_floor();
  return fl ? fl->get_firm() : nullptr;
}

void Unit::claim_cells() {
  Floor* fl = get_floor();
  if (!fl) return;
  // Ground positions are world units, 16 to a cell: ground_x 80 is cell 5, and the block covers
  // cells 5 and 6.
  const i32 x = f.ground_x >> 4, y = f.ground_y >> 4;
  fill_cells(*fl, x, y, x + 1, y + 1, 2);
  // Set only once the cells are really marked, so a unit without a storey does not claim to hold
  // any.
  f.flags |= kHoldsCells;
}

void Unit::release_cells() { release_ground(); }

// Moves the unit and its held 2 x 2 block together. The room is not refreshed; update_room has to
// follow where it matters. Cells must stay below 2048, because ground positions are 16-bit: 2047
// gives 32752, while 2048 would give 32768 and not fit.
void Unit::set_location(u16 floor, i32 cell_x, i32 cell_y) {
  if (f.flags & kHoldsCells) {
    // Already holding this very block: the unit keeps its exact position within the cell, and its
    // height too.
    if (this->cell_x() == cell_x && this->cell_y() == cell_y && f.floor == floor) return;
    // Must come before the storey and ground fields change, since those say which cells are held.
    release_cells();
  }
  f.floor = floor;
  f.pos_x = float(cell_x * 16);
  f.pos_y = float(cell_y * 16);
  f.ground_x = i16(cell_x * 16);
  f.ground_y = i16(cell_y * 16);
  claim_cells();
  f.pos_z = 0;
}

// Goes by the exact position and not by the held block, which can differ while the unit walks.
// Room 0 is stored when there is no storey.
u16 Unit::update_room() {
  const Floor* fl = get_floor();
  f.room = fl ? fl->get_room_at(pos_cell_x(), pos_cell_y()) : 0;
  return f.room;
}

// Everything that can fail is settled before the unit changes, so a false answer leaves it in
// place. After that come the uniform, the cells, the storeys' unit lists and last the room, which
// depends on the new storey and position.
bool Unit::transfer_to_floor(u16 floor, i32 x, i32 y) {
  Floor* source = get_floor();
  Floor* target = floor_array[floor];
  if (!target) return false;
  Firm* from = source ? source->get_firm() : nullptr;
  Firm* to = target->get_firm();
  // One missing coordinate is enough for both to be taken from the held block.
  if (x == -1 || y == -1) x = cell_x(), y = cell_y();
  // The cells the unit holds on this storey count as free for itself.
  const bool own = source == target && (f.flags & kHoldsCells) && x == cell_x() && y == cell_y();
  if (!own && !target->check_area(x, y, x + 1, y + 1, false)) {
    // The wanted block is taken, so a substitute is sought with that cell's room: first a passable
    // place near the cell, then a random spot.
    const i32 room = target->get_room_at(x, y);
    i32 bx = 0, by = 0;
    if (target->get_best_passable_floor_location(x, y, bx, by, room, 10, false) ||
        target->find_random_spot(bx, by, room)) {
      x = bx, y = by;
    } else {
      return false;
    }
  }
  // The restaurant's uniforms are four pairs of unit type and uniform number, with 0 for none.
  // They are put on when the unit enters another restaurant; chefs keep their own clothes.
  if (from != to && to && f.unit_type != kUnitChef)
    for (i32 i = 0; i < 4; ++i)
      if (to->uniforms[2 * i] == f.unit_type && to->uniforms[2 * i + 1]) apply_uniform(to->uniforms[2 * i + 1]);
  set_location(floor, x, y);
  // A move within one storey leaves its unit list as it is. Both lists are told whether the
  // restaurant changes too, which is not the case for a move between two storeys of one building.
  if (source != target) {
    const bool firm_changes = from != to;
    if (source)
      if (const i32 at = source->find_unit(u16(f.record_no))) source->remove_unit(at, firm_changes);
    target->add_unit(u16(f.record_no), firm_changes);
  }
  update_room();
  return true;
}

// Looks for the storey by its level number within the unit's own restaurant, then goes by its
// record number. The first match decides, even if the transfer there fails.
bool Unit::transfer_to_level(i32 level, i32 x, i32 y) {
  const Firm* firm = get_firm();
  if (!firm) return false;
  for (i32 i = 1; i <= firm->get_floor_count(); ++i)
    if (const Floor* fl = firm->get_floor(i); fl && fl->floor_no == level)
      return transfer_to_floor(fl->floor_recno, x, y);
  return false;
}

// is_at_rest depends on this list: an action in which a unit counts as resting has to be entered
// here, or the unit is taken as busy throughout it.
bool Unit::is_idle_action(i32 a) {
  static constexpr i16 kIdle[] = {0,   9,   32,  249, 250, 254, 260, 264, 271, 275, 279, 283, 284, 288, 289, 290, 295,
                                  296, 297, 298, 302, 306, 311, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325,
                                  326, 336, 338, 340, 342, 344, 346, 348, 350, 363, 365, 367, 369, 371, 374, 377, 379,
                                  381, 383, 385, 387, 389, 392, 394, 396, 398, 400, 402, 406, 408, 503, 506};
  return std::find(std::begin(kIdle), std::end(kIdle), a) != std::end(kIdle);
}

// Both orders must be stop or sit-wait (0 or 1) and the action an idle one. A queued order
// therefore already ends the rest, as does an unfinished closing action.
bool Unit::is_at_rest() const {
  return f.cur_order.order <= kOrderSitWait && f.cur_order.order >= 0 && f.next_order.order >= 0 &&
         f.next_order.order <= kOrderSitWait && is_idle_action(f.action.action);
}

// A stair order alone is not enough: under it the actions 0, 11, 18 and 20 count as not being on
// the stairs, 18 being a wait.
bool Unit::is_on_stairs() const {
  const i32 o = f.cur_order.order, a = f.action.action;
  return (o == kOrderStairUp || o == kOrderStairDown) && a != 0 && a != 11 && a != 18 && a != 20;
}

// Turns by half a circle, but just from the four straight facings 0, 64, 128 and 192: 64 becomes
// 192, while 32 or 70 stays as it is.
void Unit::turn_around() {
  const i32 dir = f.facing / 32;
  if (f.facing % 32 == 0 && dir % 2 == 0) f.facing = u8(((dir + 4) % 8) * 32);
}

void Unit::turn_to_unit(i32 unit) {
  const Unit* other = unit_array[unit];
  if (!other || other == this || other->f.floor != f.floor) return;
  const float dx = other->f.pos_x - f.pos_x, dy = other->f.pos_y - f.pos_y;
  // Two units at the same point have no bearing between them, so the facing is kept.
  if (dx == 0 && dy == 0) return;
  f.facing = bearing_steps(dx, dy);
}

// Sets the sideways head target alone; turn_head does the movement and the body keeps its facing.
// The answer is 1 even when the other unit is too far round and the head stops at 45 degrees.
i32 Unit::look_at_unit(i32 unit) {
  const Unit* other = unit_array[unit];
  if (!other || other == this || other->f.floor != f.floor) return 0;
  const float dx = other->f.pos_x - f.pos_x, dy = other->f.pos_y - f.pos_y;
  if (dx == 0 && dy == 0) return 0;
  i32 rel = i32(bearing_steps(dx, dy)) - f.facing;
  // Brings the difference into 0..255, and the next steps into -180..180, so the head takes the
  // shorter way. Bearing 10 seen from facing 250 is -240, then 16, which is 22.5 degrees; a
  // difference of 192 is 270 degrees, hence -90, limited to -45.
  rel = ((rel % 256) + 256) % 256;
  float degrees = float(rel) * 360.0f / 256.0f;
  if (degrees > 180.0f) degrees -= 360.0f;
  f.head_target[0] = clamp_head(degrees);
  return 1;
}

void Unit::set_head_turn_x(float degrees) { f.head_target[0] = clamp_head(degrees); }
void Unit::set_head_turn_y(float degrees) { f.head_target[1] = clamp_head(degrees); }
// The third axis is stored with the opposite sign: 30 degrees becomes about -0.524.
void Unit::set_head_turn_z(float degrees) { f.head_target[2] = -clamp_head(degrees); }

// Clears the targets and not the present turn, so the head swings back over the next turn_head
// calls.
void Unit::reset_head_turn() { std::fill(std::begin(f.head_target), std::end(f.head_target), 0.0f); }

// The division drops the remainder, so facings 64 to 95 count as direction 2.
bool Unit::faces_place(const ItemPlace& place) const { return f.facing / 32 == place.direction; }

void Unit::turn_head(u32 game_ms) {
  // A frame of 16 milliseconds allows about 0.0126 radians on each axis, so a full 45 degrees
  // takes one second.
  const float step = float(game_ms) * kHeadTurnRate;
  for (int i = 0; i < 3; ++i) {
    const float diff = f.head_target[i] - f.head_turn[i];
    if (diff == 0) continue;
    // A remainder smaller than the step is taken at once; adding the full step would overshoot and
    // leave the head trembling about its target.
    if (std::fabs(diff) < step)
      f.head_turn[i] = f.head_target[i];
    else
      f.head_turn[i] += diff > 0 ? step : -step;
  }
}

// ---- items ----

void Unit::use_item(i32 item, bool add, i32 slot) {
  Item* it = item_array[item];
  if (!it) return;
  if (add)
    it->claim_user_slot(f.record_no, slot);
  else
    it->release_user(f.record_no);
}

bool Unit::item_in_use(i32 item) const {
  const Item* it = item_array[item];
  return it && it->is_in_use(-1);
}

// Asks whether this unit would find the place in front of the chair occupied. Anything but a
// chair, or one without a front place, is reported as an error and answered with false, as is a
// chair on no storey.
bool Unit::front_seat_blocked(const ItemPlace& chair) const {
  i32 x = 0, y = 0, dir = 0;
  if (chair.item_class != kChairClass ||
      !chair.get_use_position(ItemPlace::kPlain, x, y, dir, kOrderSitFront, f.room, 0)) {
    err.fatal("Can't check sit-side!!");
    return false;
  }
  const Floor* fl = chair.item ? floor_array[chair.item->floor_recno] : nullptr;
  if (!fl || fl->check_area(x, y, x + 1, y + 1, false)) return false;
  // Cells that are taken count as blocked unless this unit is the one standing there, by its exact
  // position.
  return !(fl->floor_recno == f.floor && pos_cell_x() == x && pos_cell_y() == y);
}

namespace {

// Items of the storey (optionally of one room) that match and are free:
// the first from the end of the list, or one at random among all.
i32 pick_free_item(const Floor& fl, i32 room, i32 item_class, i32 item_type, ItemPlace* out, bool random) {
  // A zero class or type matches anything, but both zero would match every item, so that finds
  // nothing.
  if (item_class == 0 && item_type == 0) return 0;
  std::vector<Item*> matches;
  for (i32 i = fl.item_count(); i >= 1; --i) {
    Item* it = fl.get_item2(i);
    if (!it || (item_class && it->item_class != item_class) || (item_type && it->item_type != item_type)) continue;
    // A negative room means the whole storey.
    if (room >= 0 && it->room_recno != u16(room)) continue;
    if (it->is_in_use(-1)) continue;
    matches.push_back(it);
    // Without random choice the list holds a single match, the last free one in the storey's
    // order.
    if (!random) break;
  }
  if (matches.empty()) return 0;
  Item* chosen = random ? matches[size_t(misc.random(i32(matches.size())))] : matches.front();
  if (out) chosen->get_place(*out);
  // The answer is the item's record number, with 0 for none; in that case the caller's place has
  // not been written.
  return chosen->item_recno;
}

}  // namespace

// In a restaurant the storeys are searched from 1 upward and the first with a match wins, so a
// random choice is made within that storey and not across the building. Outside one, the unit's
// own storey is searched.
i32 Unit::find_free_item(i32 item_class, i32 item_type, ItemPlace* out, bool random) const {
  const Firm* firm = get_firm();
  if (!firm) {
    const Floor* fl = get_floor();
    return fl ? find_free_item_on_floor(*fl, item_class, item_type, out, random) : 0;
  }
  for (i32 i = 1; i <= firm->get_floor_count(); ++i)
    if (const Floor* fl = firm->get_floor(i))
      if (const i32 found = find_free_item_on_floor(*fl, item_class, item_type, out, random)) return found;
  return 0;
}

i32 Unit::find_free_item_on_floor(const Floor& fl, i32 item_class, i32 item_type, ItemPlace* out, bool random) const {
  return pick_free_item(fl, -1, item_class, item_type, out, random);
}

i32 Unit::find_free_item_in_room(u16 room, i32 item_class, i32 item_type, ItemPlace* out, bool random) const {
  const Floor* fl = get_floor();
  return fl ? pick_free_item(*fl, room, item_class, item_type, out, random) : 0;
}

// Works through the caller's slot and zeroes it in either case, so dropping the same slot again
// does nothing.
void Unit::drop_item(u32* item, u8) {
  if (!item || !*item) return;
  const Item* it = item_array[i32(*item)];
  // An item on a storey stays there; one that belongs to none goes.
  if (it && !floor_array[it->floor_recno]) item_array.del_item(i32(*item));
  *item = 0;
}

// ---- inventory ----

InventoryRecord* Unit::get_inventory(i32 position) const {
  // Positions count from 1. The result can be null for a valid position too, when the record it
  // names is gone, so callers test it.
  if (position < 1 || position > inventory_count()) return nullptr;
  return inventory_array[inventory[size_t(position - 1)]];
}

i32 Unit::add_inventory(i16 kind, u16 id, float amount, u16 quality, float unit_price) {
  // A full list takes nothing, not even stock it could merge.
  if (inventory_count() >= kMaxInventory) return 0;
  return inventory_array.receive(inventory, kind, id, amount, quality, unit_price, u16(f.record_no));
}

void Unit::del_inventory(i32 position) {
  if (position < 1 || position > inventory_count()) return;
  // The chef's release from its restaurant's dishes comes with the chef.
  const u16 record = inventory[size_t(position - 1)];
  // Only a record this unit still holds: a number may have been given again.
  if (const InventoryRecord* r = inventory_array[record]; r && r->holder == u16(f.record_no))
    inventory_array.del(record);
  // Later entries move down by one. A loop that deletes several has to run from the last position,
  // or it would pass over entries.
  inventory.erase(inventory.begin() + (position - 1));
}

void Unit::remove_inventory(i32 position) {
  if (position < 1 || position > inventory_count()) return;
  // For a unit that is not a chef, or a chef outside a restaurant, the menu stays null and this is
  // a plain deletion. The dishes are released first, while the entry still exists.
  const Firm* firm = as_chef() ? get_firm() : nullptr;
  if (const FoodMenu* menu = firm ? food_menu_array[firm->food_menu_recno] : nullptr)
    for (i32 i = 1; i <= menu->dish_count(); ++i)
      if (FoodMenuDish* dish = menu->get_dish(i)) dish->release_unit(u16(f.record_no));
  del_inventory(position);
}

// A missing entry answers false, even for an amount of 0.
bool Unit::inventory_at_least(i32 position, float amount) const {
  const InventoryRecord* r = get_inventory(position);
  return r && r->amount >= amount;
}

void Unit::use_inventory(i32 position, float amount) {
  if (get_inventory(position)) inventory_array.consume(inventory[size_t(position - 1)], amount);
}

// Makes the same choice as reset_orders, without changing the unit.
UnitDestination Unit::idle_order() const { return UnitDestination{(f.flags & kSeated) ? kOrderSitWait : kOrderStop}; }
