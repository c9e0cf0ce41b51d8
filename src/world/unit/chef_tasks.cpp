// The chef's two tasks: COOK picks the next food order of the restaurant,
// PREPARE_FOOD walks the recipe's or drink's steps at the kitchen tools.
// Also what the steps share: the step times by cooking method and the
// memory of the tool last used for each kind of tool.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/message.h"
#include "game/message_trigger.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/message_res.h"
#include "game/tables/recipe_res.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/staff_tasks.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_orders_cook.h"

namespace {

// The COOKMETH multipliers, read once.
struct CookMethods {
  // Set last when loading and cleared only by reset_cook_methods, so the table is read once
  // between resets.
  bool loaded = false;
  float prepare = 0, chop = 0, fry = 0, boil = 0, grill = 0, micro = 0, mix = 0, bake = 0;
};
CookMethods cook_methods;

// Both users of the multipliers go through here, so the zeros they start with are replaced before
// anything is calculated.
const CookMethods& cook_method_rule() {
  if (!cook_methods.loaded) {
    const auto key = [](const char* name) { return float(gameplay_real(game_play_res.value("COOKMETH", name))); };
    cook_methods.prepare = key("PREPARET");
    cook_methods.chop = key("CMCHOP");
    cook_methods.fry = key("CMFRY");
    cook_methods.boil = key("CMBOIL");
    cook_methods.grill = key("CMGRILL");
    cook_methods.micro = key("CMMICRO");
    cook_methods.mix = key("CMMIX");
    cook_methods.bake = key("CMBAKE");
    cook_methods.loaded = true;
  }
  return cook_methods;
}

}  // namespace

// Scales a step's base minutes by the multiplier of its cooking order. With a frying factor of
// 1.5, order 26 and base 10 give 15; an order not listed keeps its base.
void cook_step_time(i32 order, float base, float& out) {
  const CookMethods& m = cook_method_rule();
  switch (order) {
    case 25:
      out = base * m.chop;
      break;
    case 26:
      out = base * m.fry;
      break;
    case 27:
      out = base * m.boil;
      break;
    case 31:
      out = base * m.grill;
      break;
    case 34:
      out = base * m.micro;
      break;
    case 36:
      out = base * m.mix;
      break;
    case 38:
    case 111:
    case 113:
      out = base * m.bake;
      break;
    // Tea and coffee are made at once.
    case 101:
    case 102:
    case 103:
    case 105:
      out = 0;
      break;
    default:
      out = base;
  }
}

// Applied to a step's duration before cook_step_time, so the two factors multiply: duration 10
// with prepare 0.5 and chop 2 comes to 10 minutes.
float cook_prepare_factor() { return cook_method_rule().prepare; }

// Clears the loaded mark along with the values, so the next request reads COOKMETH again.
void reset_cook_methods() { cook_methods = {}; }

// Slots count from 1, so users take one off for the array index. All types without a case share
// slot 5, where remembering a tool of one type replaces that of another.
i32 UnitChef::tool_slot(i32 tool_item_type) {
  switch (tool_item_type) {
    case 20:
      return 1;
    case 14:
      return 2;
    case 17:
      return 3;
    case 16:
      return 4;
    default:
      return 5;
  }
}

// Forgets one tool, but wipes the whole memory when the item is 0 or no slot holds it. A caller
// that means one tool must therefore pass a number that is set.
void UnitChef::clear_tool_memory(u32 item) {
  bool found = false;
  if (item)
    for (u32& slot : c.tool_memory)
      if (slot == item) {
        slot = 0;
        found = true;
        break;
      }
  if (!found)
    for (u32& slot : c.tool_memory) slot = 0;
}

// ---- food orders ----

const RecipeSteps* UnitChef::get_order_steps(const FoodOrder& order) {
  // The result points into the recipe or beverage table and is not the caller's to free. It is
  // null for a deleted recipe or an unknown id.
  if (order.has_dish()) {
    const Recipe* r = recipe_array.is_deleted(order.recipe) ? nullptr : recipe_array[order.recipe];
    return r && recipe_res.has_id(r->catalogue_id) ? &recipe_res[r->catalogue_id].main_steps : nullptr;
  }
  return beverage_res.has_id(order.beverage_id) ? &beverage_res[order.beverage_id].steps : nullptr;
}

// Gives 0 for a drink order and for a recipe that has been deleted.
i32 UnitChef::get_dish_item_type(const FoodOrder& order, i32 variant) {
  if (!order.has_dish() || recipe_array.is_deleted(order.recipe)) return 0;
  const Recipe* r = recipe_array[order.recipe];
  return r ? item_res.get_dish_item(r->catalogue_id, variant) : 0;
}

// The counterpart for drinks: an order with a dish or an unknown beverage gives 0.
i32 UnitChef::get_beverage_item_type(const FoodOrder& order) {
  if (order.has_dish() || !beverage_res.has_id(order.beverage_id)) return 0;
  return beverage_res[order.beverage_id].get_item(0);
}

namespace {

const char* order_food_name(const FoodOrder& o) {
  if (o.has_dish()) {
    const Recipe* r = recipe_array.is_deleted(o.recipe) ? nullptr : recipe_array[o.recipe];
    return r ? r->name : "";
  }
  return beverage_res.has_id(o.beverage_id) ? beverage_res[o.beverage_id].name : "";
}

// Null for a deleted unit and also for one that is no chef, so a caller can walk through all of a
// firm's staff with it.
UnitChef* live_chef(u16 unit) {
  Unit* u = unit_array.is_deleted(unit) ? nullptr : unit_array[unit];
  return u ? u->as_chef() : nullptr;
}

}  // namespace

// Returns the waiting order with the lowest sequence that this chef should cook, or 0. The pass
// also tidies up: invalid orders are put in state 6 and orders without a dish are finished on the
// spot.
i32 UnitChef::choose_food_order() {
  Firm* firm = get_firm();
  if (!firm) return 0;
  i32 chosen = 0;
  const FoodOrder* best = nullptr;
  for (i32 i = 1; i <= firm->get_food_order_count(); ++i) {
    const i32 n = firm->get_food_order(i);
    FoodOrder* o = food_order_array.is_deleted(n) ? nullptr : food_order_array[n];
    if (!o) continue;
    if (o->validate() != FoodOrder::kValid) {
      if (o->state != 4 && o->state != 5) o->state = 6;
      continue;
    }
    if (o->state != 0) continue;
    if (o->has_no_dish()) {
      // The chef is entered before finish_cooking, so the order already carries its number when it
      // is closed. Such an order is never the choice, as there is nothing to cook.
      o->chef = u16(f.record_no);
      finish_cooking(n);
      continue;
    }
    // Stands after the tidying above so that this still reaches each order. With a best sequence
    // of 12, an order with 15 is passed over and one with 9 is looked at.
    if (best && o->sequence >= best->sequence) continue;
    if (o->dish && o->dish->unit) {
      // A dish already tied to a unit can only be continued by that same chef, without comparing
      // skills.
      if (o->dish->unit == u16(f.record_no)) chosen = n, best = o;
      continue;
    }
    if (!can_take_food_order(n, false)) continue;
    const Recipe* recipe = recipe_array[o->recipe];
    float own = 0;
    get_order_type_skill(recipe->catalogue_id, own);
    bool left_to_other = false;
    // Looks for a free colleague who could take the order and is strictly better at this type of
    // dish. Equal skill does not count, otherwise two equal chefs would each leave the order to
    // the other.
    for (i32 k = firm->unit_count(); k >= 1 && !left_to_other; --k) {
      UnitChef* other = live_chef(firm->get_unit(k));
      // Left out are the chef itself, colleagues with an order or under kScriptFlag, those on the
      // firm's alternative floor and those who could not take the order.
      if (!other || other == this || other->get_current_order(false) || (other->f.flags & kScriptFlag) ||
          (firm->alt_floor_recno && other->f.floor == firm->alt_floor_recno) || !other->can_take_food_order(n, false))
        continue;
      float theirs = 0;
      other->get_order_type_skill(recipe->catalogue_id, theirs);
      left_to_other = theirs > own;
    }
    if (!left_to_other) chosen = n, best = o;
  }
  return chosen;
}

// ---- task dispatch ----

namespace {

// Expects a chef and does not test for null, so these handlers may only be run through a chef's
// task table.
UnitChef& as_chef_unit(Unit& u) { return *u.as_chef(); }

// Each row holds begin, process, order done and end. The table starts at kTaskCook, so the rows
// must keep the order of the task numbers.
const UnitTaskHandlers kChefTasks[UnitChef::kTaskCount] = {
    {[](Unit& u) { as_chef_unit(u).cook_begin(); }, [](Unit& u) { as_chef_unit(u).cook_process(); },
     [](Unit& u, i16 r) { as_chef_unit(u).cook_order_done(r); }, [](Unit& u) { as_chef_unit(u).cook_end(); }},
    {[](Unit& u) { as_chef_unit(u).prepare_food_begin(); }, [](Unit& u) { as_chef_unit(u).prepare_food_process(); },
     [](Unit& u, i16 r) { as_chef_unit(u).prepare_food_order_done(r); },
     [](Unit& u) { as_chef_unit(u).prepare_food_end(); }},
};

// Game minutes a chef stands waiting for an order before it wanders off.
constexpr float kChooseMinutes = 4.0f;

}  // namespace

const UnitTaskTable& UnitChef::task_table() {
  static const UnitTaskTable table{i32(kTaskCook), kChefTasks};
  return table;
}

void UnitChef::choose_idle_task() {
  if (!f.task.task) set_task(kTaskCook, 0);
}

void UnitChef::note_idle_task() {
  if (!f.task.task) set_task_only(kTaskCook);
}

void UnitChef::task_begin() { run_task_begin(task_table()); }

// A task only moves on while the unit rests or is_in_order_32 holds. Without a task, a stacked one
// is taken back and is first processed at a later call.
void UnitChef::task_process() {
  if (!is_at_rest() && !is_in_order_32()) return;
  if (!f.task.task) {
    if (f.stack_count) pop_task();
    return;
  }
  run_task_process(task_table());
}

void UnitChef::order_done(i16 result) {
  if (!f.task.task) return;
  // Noted before the handler runs, since the handler overwrites the state.
  prev_state = f.task.state;
  run_task_order_done(task_table(), result);
}

// The task number is cleared after the end handler, because the table needs it to find that
// handler.
void UnitChef::task_end() {
  run_task_end(task_table());
  f.task.task = 0;
}

// ---- COOK ----

void UnitChef::cook_begin() {
  f.task.state = prev_state = kStateChoose;
  // Starts the waiting time that kStateChoose measures.
  f.order_stamp = game_clock.minute_of_day();
}

// Each state gives a signal or an order, and cook_order_done picks the next state from its result.
// One run covers a single order or a single stroll and then passes through kStateRelease to its
// end.
void UnitChef::cook_process() {
  switch (f.task.state) {
    case kStateChoose: {
      const i32 n = choose_food_order();
      if (!n) {
        // A stamp at minute 600 keeps the chef waiting up to 604. A request to make way cuts the
        // wait short.
        if ((f.flags & kMakeWay) || game_clock.minutes_since(f.order_stamp) > kChooseMinutes) signal(0);
        return;
      }
      FoodOrder& o = *food_order_array[n];
      if (o.has_dish()) {
        const Recipe* recipe = recipe_array[o.recipe];
        // The rating is fixed when the chef takes the order, and the low rating message is judged
        // by this same number.
        o.quality = i16(recipe->food_rating(u16(f.record_no), 0, 1));
        const MessageInfo* low = message_res.get(kMessageLowRating);
        const Firm* firm = get_firm();
        if (low && firm && o.quality < low->threshold)
          message_trigger.post_occupier_message(kMessageLowRating, firm->record_no, recipe->name);
      }
      o.clear_steps();
      // State 1 takes the order out of the choice for all chefs, and together with the chef's
      // number it tells cook_end whose claim to give back.
      o.state = 1;
      o.chef = u16(f.record_no);
      c.order = u16(n);
      c.order_minute = o.ordered_at;
      signal(1);
      return;
    }
    case kStateWander: {
      Floor* fl = get_floor();
      const i32 work = choose_work_room();
      const Room* room = work ? room_array[work] : nullptr;
      // The work room only limits the search if it lies on the chef's present floor; otherwise -1
      // is passed.
      const i32 area = room && room->floor_recno == f.floor ? work : -1;
      i32 x = 0, y = 0;
      bool found = fl && fl->find_random_spot(x, y, area);
      // Asked to make way with no free block left in its work room, it
      // steps out to open floor: standing on, it would keep the unit that
      // asked blocked in the room's lane.
      if (!found && fl && area > 0 && (f.flags & kMakeWay)) found = staff_task::find_open_floor_spot(*fl, x, y);
      if (!found) {
        signal(0);
        return;
      }
      go_to(UnitDestination::set(ORDER_MOVE, 0, i16(x), i16(y), 0));
      return;
    }
    case kStatePrepare:
      // COOK is stacked while still in kStatePrepare, so the result of PREPARE_FOOD is taken up by
      // that case in cook_order_done.
      push_task(0);
      set_task(kTaskPrepareFood, 0);
      return;
    case kStateRelease:
      cook_end();
      signal(1);
      return;
    case kStateQuit:
      f.flags |= kRemoved;
      return;
    default:
      return;
  }
}

// Moves COOK to its next state. A failed choice or a failed preparation leads to a stroll, and
// even a failed stroll leads on to the release, so the task cannot hang on a blocked path.
void UnitChef::cook_order_done(i16 result) {
  switch (f.task.state) {
    case kStateChoose:
      f.task.state = result ? kStatePrepare : kStateWander;
      return;
    case kStateWander:
      f.task.state = kStateRelease;
      return;
    case kStatePrepare:
      if (result) {
        // Must come before kStateRelease, whose cook_end clears c.order.
        if (get_current_order(true)) finish_cooking(c.order);
        f.task.state = kStateRelease;
      } else {
        f.task.state = kStateWander;
      }
      return;
    case kStateRelease:
      if (result) finish_task(1);
      return;
    case kStateQuit:
      finish_task(result ? 1 : 0);
      return;
    default:
      return;
  }
}

// Gives an unfinished order back: still in state 1 under this chef, it returns to state 0 and can
// be chosen again. An order in another state is left as it is.
void UnitChef::cook_end() {
  if (FoodOrder* o = get_current_order(true); o && o->chef == u16(f.record_no) && o->state == 1) {
    o->state = 0;
    o->chef = 0;
  }
  c.order_minute = 0;
  c.order = 0;
}

// ---- PREPARE_FOOD ----

void UnitChef::prepare_food_begin() {
  f.task.state = prev_state = kStateStep;
  // The argument is the index of the current recipe step, counted from 0. On leaving it is reused
  // for the task's result.
  f.task.argument = 0;
}

namespace {

// The order that closes a timed pair (oven in, then out ...); 0 for a step
// that ends with its own order.
constexpr i32 closing_order_of(i32 order) {
  // The closing order is the next number, so 32 is closed by 33 and 38 by 39.
  switch (order) {
    case 32:
    case 34:
    case 36:
    case 38:
    case 111:
    case 113:
      return order + 1;
    default:
      return 0;
  }
}

// These ranges must not overlap the orders of closing_order_of: an order listed in both would skip
// its timed wait and its closing order.
constexpr bool ends_at_once(i32 order) { return (order >= 25 && order <= 31) || (order >= 99 && order <= 110); }

// The prop a step places before the work item.
constexpr i32 step_prop_type(i32 order) {
  switch (order) {
    case 25:
      return 130;
    case 27:
      return 128;
    case 104:
      return 179;
    case 106:
      return 165;
    case 107:
      return 167;
    case 108:
      return 174;
    case 109:
      return 176;
    default:
      return 0;
  }
}

// The use slot a cooking order takes at a counter (tool type 12).
constexpr i32 counter_slot(i32 order) { return order == 41 ? 1 : 0; }

// The cell two cells beyond (x, y) along an axis direction.
void step_two(i32 dir, i32& x, i32& y) {
  // Direction 0 points to lower y and 2 to higher x. An unlisted direction leaves the cell
  // unchanged.
  switch (dir) {
    case 0:
      y -= 2;
      break;
    case 2:
      x += 2;
      break;
    case 4:
      y += 2;
      break;
    case 6:
      x -= 2;
      break;
    default:
      break;
  }
}

// Entries count from 1. A missing entry reads as 0, and the copy makes no demand on how the list
// aligns its data.
i32 scratch_at(const DynArray& list, i32 k) {
  i32 v = 0;
  if (const void* p = list.element_ptr(k)) std::memcpy(&v, p, sizeof v);
  return v;
}

const RecipeStep* current_step(const UnitChef& chef) {
  const FoodOrder* o = chef.get_current_order(true);
  const RecipeSteps* steps = o ? UnitChef::get_order_steps(*o) : nullptr;
  const i32 i = chef.f.task.argument;
  // The index is held against both the recipe's own count and the size of the array, so a count
  // larger than kSlots cannot lead past the end.
  if (!steps || steps->count < 1 || i < 0 || i >= steps->count || i >= RecipeSteps::kSlots) return nullptr;
  return &steps->steps[i];
}

}  // namespace

// Makes sure job_items[0] holds a tool of the wanted type. A fitting one already in hand is kept;
// otherwise it is released and a free one looked for. On failure the order goes to state 6 and the
// result is false.
bool UnitChef::take_tool(FoodOrder& order, i32 order_no, i32 tool_type) {
  u32& work = f.job_items[0];
  if (const Item* it = work ? item_array[i32(work)] : nullptr; it && it->item_type == tool_type) return true;
  use_item(i32(work), false, -1);
  work = 0;
  DynArray& near = unit_array.scratch_1;
  DynArray& far = unit_array.scratch_2;
  bool exists = false;
  if (const Floor* fl = get_floor()) {
    // The search ends after the chef's own room if that has a free tool; tools found in other
    // rooms are collected separately for use when it has none.
    for (i32 r = fl->room_count(); r >= 1 && near.size() == 0; --r) {
      const u16 room_no = fl->get_room(r);
      const Room* room = room_array[room_no];
      if (!room || (room->kind != Room::kKitchen && room->kind != Room::kNoWalls)) continue;
      for (i32 k = room->item_count(); k >= 1; --k) {
        const Item* it = room->get_item(k);
        if (!it || it->item_type != tool_type) continue;
        // Set before the test for use, so the message below is only posted when the floor has no
        // such tool, not when all are busy.
        exists = true;
        // A counter is tested by slot: order 41 needs slot 1 and the others slot 0, so two chefs
        // with different work can share one.
        if (it->is_in_use(tool_type == 12 ? counter_slot(order_no) : -1)) continue;
        const i32 recno = it->item_recno;
        (room_no == f.room ? near : far).add(&recno);
      }
    }
  }
  if (near.size() == 0 && far.size() == 0) {
    order.state = 6;
    if (!exists)
      if (const Firm* firm = get_firm()) {
        const char* tool =
            tool_type >= 1 && tool_type <= item_res.type_count() ? item_res.get_item_type(tool_type).name : "";
        message_trigger.post_occupier_message(kMessageNoTool, firm->record_no, order_food_name(order), tool);
      }
    // The lists belong to unit_array and are shared. Both ways out must leave them empty, or the
    // next search would begin with old entries and stop too early.
    near.clear(0);
    far.clear(0);
    return false;
  }
  DynArray& list = near.size() ? near : far;
  u32& memory = c.tool_memory[tool_slot(tool_type) - 1];
  i32 taken = 0;
  // The tool used last is taken again if it is among the free ones, which keeps a chef at the same
  // place from step to step.
  for (i32 k = list.size(); k >= 1 && memory; --k)
    if (scratch_at(list, k) == i32(memory)) taken = i32(memory);
  if (!taken) {
    // Picks at random when nothing is remembered or the remembered tool is not on the list. The +1
    // fits the draw to entries that count from 1.
    taken = scratch_at(list, misc.random(list.size()) + 1);
    if (memory) clear_tool_memory(memory);
  }
  work = u32(taken);
  memory = work;
  use_item(taken, true, tool_type == 12 ? counter_slot(order_no) : -1);
  near.clear(0);
  far.clear(0);
  return true;
}

void UnitChef::place_step_prop(i32 order_no) {
  const i32 type = step_prop_type(order_no);
  if (!type) return;
  // The old prop goes first, even if no new one can be placed afterwards, so a chef has at most
  // one.
  remove_placed_item(f.job_items[1]);
  Floor* fl = get_floor();
  ItemPlace place;
  if (!fl || !fl->get_item_place(i32(f.job_items[0]), place)) return;
  i32 x = 0, y = 0, dir = 0;
  const i32 id = item_res.pick_random_item(type, nullptr, nullptr);
  if (!id || !place.get_use_position(ItemPlace::kPlain, x, y, dir, f.cur_order.order, f.room, 0)) return;
  step_two(dir, x, y);
  // A failed creation may give a negative number; it is stored as 0, which means no prop.
  f.job_items[1] = u32(std::max(0, fl->create_item(i16(id), i8(dir), i16(x), i16(y), false, false)));
  if (f.job_items[1]) use_item(i32(f.job_items[1]), true, -1);
}

// Puts a food item two cells in front of the chef's place at the tool, shifted by a and b. Returns
// the item's number, or 0 if there is no floor, item or usable position.
i32 UnitChef::place_food_item(const ItemPlace& place, i32 item_type, i32 a, i32 b, i32 flag) {
  Floor* fl = get_floor();
  const i32 id = item_res.pick_random_item(item_type, nullptr, nullptr);
  i32 x = 0, y = 0, dir = 0;
  if (!fl || !id || !place.item) return 0;
  // Takes the slot where this chef is entered as a user, or slot 0 if it is not entered.
  const i32 slot = std::max(0, place.item->find_user(f.record_no));
  if (!place.get_use_position(ItemPlace::kPlain, x, y, dir, f.cur_order.order, f.room, slot)) return 0;
  step_two(dir, x, y);
  // The offsets are across and along the use direction.
  switch (dir) {
    case 0:
      // The offsets turn with the chef. From (10, 10) with a = 1 and b = 0, direction 0 ends at
      // (11, 8) and direction 4 at (9, 12).
      x += a, y += b;
      break;
    case 2:
      x -= b, y += a;
      break;
    case 4:
      x -= a, y -= b;
      break;
    case 6:
      x += b, y -= a;
      break;
    default:
      break;
  }
  // The flag shows the new stage at once instead of fading it in.
  return std::max(0, fl->create_item(i16(id), i8(dir), i16(x), i16(y), false, flag != 0));
}

// Each recipe step goes through kStateStep, kStateWait and kStateFinish, and
// prepare_food_order_done then starts the next step or leaves. The step is looked up afresh each
// time, so an order that disappears meanwhile ends the task by a failed signal.
void UnitChef::prepare_food_process() {
  auto step_minutes = [this](const RecipeStep& step) {
    float minutes = 0;
    cook_step_time(step.order, float(step.duration) * cook_prepare_factor(), minutes);
    return minutes;
  };
  auto go_to_tool = [this](i32 order, i16 argument) {
    ItemPlace place;
    if (const Floor* fl = get_floor()) fl->get_item_place(i32(f.job_items[0]), place);
    go_to(UnitDestination::set(order, f.job_items[0], place.x1, place.y1, argument));
  };
  // The wait and the finish act on a step that is there and does not end at
  // once; the others are answered here and give null.
  auto lasting_step = [this]() -> const RecipeStep* {
    const RecipeStep* step = current_step(*this);
    if (!step) {
      signal(0);
    } else if (ends_at_once(step->order)) {
      signal(1);
    } else {
      return step;
    }
    return nullptr;
  };
  switch (f.task.state) {
    case kStateStep: {
      FoodOrder* o = get_current_order(true);
      const RecipeStep* step = current_step(*this);
      if (!o || !step) {
        signal(0);
        return;
      }
      if (!take_tool(*o, step->order, step->tool)) {
        signal(0);
        return;
      }
      // The order gets whole minutes while kStateWait compares the exact value: 7.5 minutes are
      // passed on as 7.
      go_to_tool(step->order, i16(step_minutes(*step)));
      o->add_step(u16(step->order));
      place_step_prop(step->order);
      return;
    }
    case kStateWait:
      if (const RecipeStep* step = lasting_step();
          step && closing_order_of(step->order) && game_clock.minutes_since(f.order_stamp) > step_minutes(*step))
        signal(1);
      return;
    case kStateFinish:
      if (const RecipeStep* step = lasting_step())
        if (const i32 closing = closing_order_of(step->order)) go_to_tool(closing, 0);
      return;
    case kStateLeave:
      prepare_food_end();
      // The argument now holds 1 for a finished recipe or 0 for a failure, as set by
      // prepare_food_order_done.
      signal(f.task.argument);
      return;
    default:
      return;
  }
}

void UnitChef::prepare_food_order_done(i16 result) {
  i16& step = f.task.argument;
  switch (f.task.state) {
    case kStateStep:
      if (result) {
        remove_placed_item(f.job_items[1]);
        // The time of a timed step runs from the completion of its opening order, not from the
        // moment the chef set out.
        f.order_stamp = game_clock.minute_of_day();
        f.task.state = kStateWait;
      } else {
        // Forgetting the tool lets a new attempt pick another one. The test matters, as
        // clear_tool_memory would wipe all slots if given 0.
        if (f.job_items[0]) clear_tool_memory(f.job_items[0]);
        step = 0;
        f.task.state = kStateLeave;
      }
      return;
    case kStateWait:
      if (result) {
        f.task.state = kStateFinish;
      } else {
        step = 0;
        f.task.state = kStateLeave;
      }
      return;
    case kStateFinish: {
      if (!result) {
        step = 0;
        f.task.state = kStateLeave;
        return;
      }
      // With three steps, index 1 becomes 2 and starts the last step; index 2 becomes 3, which is
      // no longer below the count, and the recipe is complete.
      ++step;
      const FoodOrder* o = get_current_order(true);
      const RecipeSteps* steps = o ? get_order_steps(*o) : nullptr;
      if (!steps || steps->count < 1) {
        step = 0;
        f.task.state = kStateLeave;
      } else if (step < steps->count) {
        f.task.state = kStateStep;
      } else {
        // From here on the argument is no index but the success that kStateLeave signals.
        step = 1;
        f.task.state = kStateLeave;
      }
      return;
    }
    case kStateLeave:
      finish_task(result ? 1 : 0);
      return;
    default:
      return;
  }
}

// Runs in kStateLeave and is also the task's end handler, so it has to cope with being called
// twice and with a task cut short at any step.
void UnitChef::prepare_food_end() {
  use_item(i32(f.job_items[0]), false, -1);
  // Zeroed so that a second call does not release a tool that another chef may have taken by then.
  f.job_items[0] = 0;
  remove_placed_item(f.job_items[1]);
  // Items a cut-short order placed (a poured dish, the super-heat sparks)
  // leave the storey with it.
  for (u32& held : f.held_items) remove_placed_item(held);
  clear_item_anims();
  release_carried_items(-10, true);
}
