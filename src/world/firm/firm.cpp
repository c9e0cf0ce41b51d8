/*
 * Sets up, tears down and ticks a restaurant, and looks up the records tied to it. The restaurant
 * mostly holds record numbers, in its state block and in 1-based lists, and the global arrays turn
 * those numbers into objects, so a lookup can come back null and 0 stands for none. init builds
 * the restaurant step by step, with later steps using fields that earlier ones set. deinit undoes
 * this and also runs from the destructor. process is the tick: a rival's restaurant, whose figures
 * come from its script, takes only the demand step.
 */
#include "world/firm/firm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/road_name_res.h"
#include "world/firm/firm_const.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/ai_rest_script.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

Firm::Firm() {
  unit_cursor = 1;
  satisfaction_level = 1;
  sim_mode = 2;
}

// Tear-down has to start here, while the lists and the state block still exist; by the time
// Building's destructor runs, they are already destroyed.
Firm::~Firm() { Firm::deinit(); }

// Entries count from 1. A position without an element gives 0, which callers read as no record.
u16 Firm::list_at(const DynArray& list, i32 i) {
  const void* p = list.element_ptr(i);
  u16 v = 0;
  if (p) std::memcpy(&v, p, 2);
  return v;
}

void Firm::init(u16 city, const Vector3& position, float angle, u16 building_type, u16 building_storeys,
                u16 firm_storey_count, u16 group, u8 cuisine, u8 market_tier, u8 kind_of_firm, const char* text,
                u16 franchise, u16 layout, u16 view_value) {
  firm_storeys = firm_storey_count;
  // Stored before mark_rival, which finds the owning company through this number.
  group_recno = group;
  firm_kind = kind_of_firm;
  founded_day = game_clock.day;
  mark_rival();
  Building::init(city, position, angle, building_type, building_storeys, view_value);
  // Joining comes before init_food_menu, which copies a menu only when the franchise already
  // counts at least two members, this one included.
  if (franchise) set_franchise(franchise);
  load_floors();
  apply_layout_file(layout);
  place_door();
  if (storeys > 1) place_stairs();
  place_windows();
  cuisine_class = cuisine;
  market = market_tier;
  // After the cuisine: a copied set menu admits by it.
  init_food_menu();
  set_name(text);
  open_time = planned_open_time = firm_const.dopen;
  close_time = actual_close_time = planned_close_time = firm_const.dclose;
  // Times are minutes of the day, so guests are last admitted an hour before closing: a dclose of
  // 1320 (22:00) gives 1260 (21:00).
  last_admission_time = planned_last_admission = firm_const.dclose - 60;
  appeal = 0;
  setting_a = setting_b = 1;
  init_uniforms();
  calc_service_rating();
  calc_environment_rating();
  calc_price_level();
  ambient_open = float(gameplay_real(game_play_res.value("LIGHT", "AMBBRIGO")));
  ambient_closed = float(gameplay_real(game_play_res.value("LIGHT", "AMBBRIGC")));
  ambient = ambient_open;
  appeal_change_rate = firm_const.cachruin;
  // Sets the closed state for a player's restaurant; the last step of init overrides it for a
  // rival's.
  close();
  in_business = -1;
  link_door_to_street();
  set_placement(position, width(), height());
  // Rival restaurants are always open.
  if (get_ai_group()) open_state = kFirmOpen;
}

void Firm::set_placement(const Vector3& position, i32 w, i32 h) {
  placement_pos[0] = position.x, placement_pos[1] = position.y, placement_pos[2] = position.z;
  // Each size is kept in one byte, so width and height must stay within 0..255.
  placement_width = u8(w);
  placement_height = u8(h);
  aux_word = 1;
  road_name_id = 0;
}

void Firm::deinit() {
  free_ai_script();
  release_demand();
  release_walkers(true);
  free_food_menu();
  leave_franchise();
  // Deleting an entry also takes it off the list, so this loop and the ones like it run from the
  // last entry down to keep the remaining positions valid.
  for (i32 i = perform_group_list.size(); i >= 1; --i) del_perform_group(i);
  perform_group_list.clear(0);
  // The lifts go before the storeys, so no lift names an item slot that
  // is handed out again.
  for (i32 i = food_lift_list.size(); i >= 1; --i) food_lift_array.del(get_food_lift(i));
  free_floors();
  free_alt_floor();
  for (i32 i = food_order_list.size(); i >= 1; --i) del_food_order(i);
  food_order_list.clear(0);
  for (i32 i = done_order_list.size(); i >= 1; --i) del_done_order(i);
  done_order_list.clear(0);
  for (i32 i = messages.count(); i >= 1; --i) del_message(i);
  delete_opinions();
  opinion_list.clear(0);
  food_lift_list.clear(0);
  Building::deinit();
}

// The food order array deletes the order once it exists.
i32 Firm::add_food_order(const FoodOrder& order) {
  const i32 record = food_order_array.add(order);
  if (!record) return 0;
  const u16 entry = u16(record);
  food_order_list.add(&entry);
  return record;
}

i32 Firm::add_done_order(const FoodOrder& order) {
  // The order passed in stays untouched; only the filed copy is stamped with this restaurant's
  // record number.
  FoodOrder served = order;
  served.firm = u16(record_no);
  const i32 record = food_order_array.add(served);
  if (!record) return 0;
  const u16 entry = u16(record);
  done_order_list.add(&entry);
  return record;
}

void Firm::init_food_menu() {
  // A new menu is made only when the current number names no live one, so a repeated call keeps
  // the existing menu.
  if (food_menu_array.is_deleted(food_menu_recno)) food_menu_recno = u16(food_menu_array.add(record_no, firm_kind));
  const Franchise* chain = franchise();
  if (!chain || chain->firm_count() < 2) return;
  // Searches from the newest member and copies the first one found that is not this restaurant.
  for (i32 i = chain->firm_count(); i >= 1; --i)
    if (const Firm* member = chain->get_firm(i); member && member->record_no != record_no) {
      food_menu_array[food_menu_recno]->copy_from(member->food_menu_recno);
      return;
    }
}

void Firm::free_food_menu() {
  food_menu_array.del(food_menu_recno);
  food_menu_recno = 0;
}

void Firm::del_food_order(i32 i) {
  // The order is deleted first because its record number can only be read while the list entry is
  // still there.
  food_order_array.del(get_food_order(i));
  food_order_list.remove(i);
}

void Firm::del_done_order(i32 i) {
  food_order_array.del(get_done_order(i));
  done_order_list.remove(i);
}

void Firm::set_name(const char* text) {
  // Clearing the whole buffer and copying at most 64 characters keeps the last byte 0, so longer
  // names are cut. The text must not point into this same buffer, which is wiped before the copy.
  std::memset(name, 0, sizeof name);
  if (text) std::strncpy(name, text, kNameSize - 1);
}

void Firm::set_name_id(u16 id) {
  // An unknown id leaves the current name as it is but is still stored.
  if (restaurant_name_res.has_id(id)) set_name(restaurant_name_res[id].name);
  name_id = id;
}

const char* Firm::get_street_name() const {
  return road_name_id > 0 && road_name_res.has_id(road_name_id) ? road_name_res[road_name_id].name : "";
}

const char* Firm::get_full_name() const {
  static char full[FirmState::kNameSize + 1 + sizeof(RoadName::name)];
  // Without a street the result still ends in the blank.
  std::snprintf(full, sizeof full, "%s %s", name, get_street_name());
  return full;
}

void Firm::add_unit(u16 unit) {
  unit_list.add(&unit);
  // The staff counts of the month, the franchise and the player's company
  // go up here once units and companies exist.
}

void Firm::del_unit(u16 unit) {
  for (i32 i = unit_list.size(); i >= 1; --i)
    if (list_at(unit_list, i) == unit) {
      unit_list.remove(i);
      break;
    }
}

i32 Firm::add_room(u16 room) {
  room_list.add(&room);
  return room_list.size();
}

Franchise* Firm::franchise() const { return franchise_recno ? franchise_array[franchise_recno] : nullptr; }

Group* Firm::player_group() const {
  Group* g = group_array[group_recno];
  return g && g->is_player() ? g : nullptr;
}

// A franchise that is gone is not stored: its record number may be given
// to another franchise later (a rebuilt member of a pair dissolves it).
void Firm::set_franchise(u16 id) {
  // Stored first because franchise() looks the record up through this field; it is reset to 0 when
  // nothing is found.
  franchise_recno = id;
  if (Franchise* f = franchise())
    f->add_firm(record_no);
  else
    franchise_recno = 0;
}

// Example with members A and B: A leaves and one member remains, so B's leave_franchise is called.
// B removes itself, finds the count at 0 and deletes the franchise. Back in A's call the franchise
// object no longer exists, so f must not be used after that point.
void Firm::leave_franchise() {
  if (!franchise_recno) return;
  const u16 id = franchise_recno;
  if (Franchise* f = franchise()) {
    for (i32 i = f->firm_count(); i >= 1; --i)
      if (f->get_firm_recno(i) == record_no) {
        f->remove_firm(i);
        break;
      }
    // Cleared first so that the last member's leaving finds this one gone.
    franchise_recno = 0;
    if (f->firm_count() == 0) {
      franchise_array.del(id);
    } else if (f->firm_count() == 1) {
      if (Firm* last = f->get_firm(1))
        last->leave_franchise();
      else
        franchise_array.del(id);
    }
  }
  franchise_recno = 0;
  // Runs once the link is cleared, so the rating is worked out for a restaurant without a
  // franchise. The early return above skips it for one that had none.
  calc_rating();
}

u8 Firm::get_percent_setting() const {
  const Franchise* f = franchise();
  return f ? f->setting_b : setting_b;
}

float Firm::get_training_budget() const {
  const Franchise* f = franchise();
  return f ? f->training_budget : training_budget;
}

float Firm::get_advertising_budget() const {
  const Franchise* f = franchise();
  return f ? f->advertising_budget : advertising_budget;
}

AiGroup* Firm::get_ai_group() const {
  Group* g = group_array[group_recno];
  return g ? g->as_ai_group() : nullptr;
}

FirmFacts Firm::firm_facts() const {
  FirmFacts f;
  f.overall_rating = overall_rating;
  f.seat_count = 0;  // counted over the storeys' items once they exist
  f.percentage_setting = i8(setting_b);
  f.price_level = price_level;
  f.recipe_class = cuisine_class;
  f.firm_type = firm_kind;
  f.first_storey = firm_storeys;
  f.running = is_open();
  f.name_id = name_id;
  f.group = group_recno;
  f.plot_pos = Vector3{placement_pos[0], placement_pos[1], placement_pos[2]};
  f.plot_width = placement_width;
  f.plot_length = placement_height;
  return f;
}

// A main-character chef keeps the restaurant.
bool Firm::has_flagged_staff() const {
  for (i32 i = unit_count(); i >= 1; --i) {
    Unit* unit = unit_array[get_unit(i)];
    const UnitChef* chef = unit ? unit->as_chef() : nullptr;
    if (chef && chef->has_staff_flag()) return true;
  }
  return false;
}

bool Firm::rebuild_in_place(const FirmRebuild& to) {
  // The record stays filed where it was: set-up links the upgrade items
  // through the occupier's kind and record number, so both come first.
  const u8 was_kind = kind;
  const u16 was_record = record_no;
  void* memory = this;
  // Destroying and constructing at the same address keeps pointers to this restaurant usable and
  // returns the fields to their defaults. Whatever must survive is copied to locals beforehand,
  // and `to` must not refer to anything this object owns.
  this->~Firm();
  auto* firm = new (memory) Firm;
  firm->kind = was_kind;
  firm->record_no = was_record;
  firm->init(to.city, to.pos, to.heading, to.building_type, to.storeys, to.first_storey, to.group, to.recipe_class,
             to.price_level, to.firm_type, to.name, to.franchise, to.layout_file, to.view);
  return true;
}

ItemDoor* Firm::get_door() const {
  Item* item = door_item ? item_array[i32(door_item)] : nullptr;
  return item ? item->as_door() : nullptr;
}

void Firm::process() {
  // A restaurant without a rival company takes these steps in this fixed order, with the
  // simulation mode checked before orders, storeys and units move on.
  if (!get_ai_group()) {
    check_sim_mode();
    process_food_orders();
    process_floors();
    process_units();
    process_perform_groups();
    share_satisfaction();
    process_appeal();
    if (ItemDoor* door = get_door()) door->process();
    process_lighting();
    process_open_hours();
    process_occupancy();
    process_margin();
  }
  process_demand();
}
