// FUNC commands of restaurants on the map, places, visitors and unit arrows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "api/minigame_api.h"
#include "core/misc.h"
#include "game/tables/building_res.h"
#include "game/tables/city_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/place_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/road_name_res.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_file.h"
#include "world/food/supplier_link_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_customer.h"

namespace {

// Puts restaurants, places and special visitors on the city map from script arguments, and changes
// or removes them later by name or record. Names pass through the game tables to ids; a live
// record is then searched from the highest down, so the latest match wins. The add commands create
// the occupier first and fill in its name afterwards, through the record they got back.
// func_place_named is the common way into the place commands, and gives the building number as
// well when the caller asks for it.
constexpr i32 kPlayerCompany = 1;
// The owner number for which func_add_firm creates nothing.
constexpr i32 kRivalOwner = 2;
// Used for both sides when a place building has no place yet.
constexpr i16 kPlaceCells = 150;
// Upgrades with this storey value are skipped when the firm's main floor index is 1.
constexpr u16 kFirstFloorPlacement = 2;

// The live city of the table's name, from the highest record; 0 when none.
u16 city_named(const char* name) {
  const i16 id = city_res.search(name);
  // Unknown names stop here, so an id of 0 or less is never compared with a city.
  if (id <= 0) return 0;
  for (i32 r = city_array.size(); r >= 1; --r)
    if (!city_array.is_deleted(r) && city_array[r] && city_array[r]->city_res_id == u16(id)) return u16(r);
  return 0;
}

// Degrees to the 8-bit angle of 256 steps a turn, then to radians.
float byte_angle(float degrees) {
  // The factor is 256 / 360. 100 degrees make 71.1, cut to 71 steps, or about 1.743 radians. The
  // byte wraps, so 460 degrees also end at step 71.
  const u8 steps = u8(i32(degrees * 0.7111111f));
  return float(steps) * 6.2831853f / 256.0f;
}

}  // namespace

// The first place of the name: the live cities from the highest record,
// their place buildings from the last.
Place* func_place_named(const char* name, i32* building) {
  // The name is searched once; the loops then compare ids only.
  const i16 id = place_name_res.search(name);
  if (id <= 0) return nullptr;
  for (i32 r = city_array.size(); r >= 1; --r) {
    City* city = city_array.is_deleted(r) ? nullptr : city_array[r];
    if (!city) continue;
    for (i32 b = city->place_building_count(); b >= 1; --b) {
      PlaceBui* bui = city->get_place_building(b);
      Place* place = bui ? bui->get_place() : nullptr;
      if (place && place->name_id == id) {
        // Written on a match only, so callers preset their variable to 0 and may pass null if they
        // don't need the number.
        if (building) *building = bui->record_no;
        return place;
      }
    }
  }
  return nullptr;
}

// ---- restaurants ----------------------------------------------------------------

void func_add_firm(ESFuncState& call, const ScriptOwner&) {
  const i32 owner = call.arg_int(7);
  // Leaves before the tables are read and before an answer is set.
  if (owner == kRivalOwner) return;
  const u16 city = city_named(call.arg_str(1));
  const i16 building = building_res.search_by_name(call.arg_str(4));
  const i16 cuisine = recipe_res.search_class(call.arg_str(8));
  const i16 kind = firm_res.search(call.arg_str(10));
  const i16 name_id = restaurant_name_res.search(call.arg_str(11));
  const i16 road = road_name_res.search(call.arg_str(12));
  // An empty layout name is not searched and passes 0.
  const i32 layout = call.arg_str(14)[0] ? firm_file_array.search(call.arg_str(14)) : 0;
  // Failed searches can give negative numbers; raising them to 0 keeps them from turning into
  // large unsigned ids. A city that is not found is passed on as 0.
  const i32 record = occupier_array.add_firm(
      city, func_vec_arg(call, 2), byte_angle(call.arg_float(3)), u16(std::max<i16>(building, 0)), u16(call.arg_int(5)),
      u16(call.arg_int(6)), u16(owner), u8(std::max<i16>(cuisine, 0)), u8(FirmRes::parse_level(call.arg_str(9))),
      u8(kind), "", u16(call.arg_int(13)), u16(std::max(layout, 0)), u16(call.arg_int(15)));
  call.set_int(record);
  // Record 0 means nothing was created, so the array is not read for it.
  Occupier* o = record ? occupier_array[record] : nullptr;
  if (Firm* firm = o ? o->as_firm() : nullptr) {
    // The firm was created with an empty name; its name id and road are set here, with 0 for names
    // the tables lack.
    firm->set_name_id(u16(std::max<i16>(name_id, 0)));
    firm->road_name_id = std::max<i16>(road, 0);
  }
}

void func_upgrade_firm(ESFuncState& call, const ScriptOwner& owner) {
  Firm* firm = func_firm_named(call.arg_str(1), owner);
  if (!firm || !building_res.has_id(firm->building_type)) return;
  const BuildingInfo& b = building_res[firm->building_type];
  // The highest default_digit to install; items above it are left out.
  const i32 top = call.arg_int(2);
  // The upgrades installed, from the last link to the first.
  std::vector<u16> installed;
  // The firm's supplier links hold more than upgrades, so each linked item is kept only if the
  // upgrade table has its id.
  for (i32 i = firm->link_count(); i >= 1; --i) {
    const i32 item = supplier_link_array.item_of(firm->get_supplier_link(i));
    if (firm_upgrade_item_res.has_id(item)) installed.push_back(u16(item));
  }
  std::vector<u16> chosen;
  for (u16 id = 1; i32(id) <= firm_upgrade_item_res.record_count(); ++id) {
    const FirmUpgradeItem& item = firm_upgrade_item_res[id];
    // An upgrade fits one building size, so both styles must equal the building's width and
    // height.
    if (item.style1 != b.width || item.style2 != b.height) continue;
    // Items for another kind of firm, and those with a default_digit of 0, are never installed by
    // this command.
    if (item.firm_kind != firm->firm_kind || item.default_digit == 0) continue;
    if (item.storey == kFirstFloorPlacement && firm->get_main_floor_index() == 1) continue;
    const u16 prerequisite = item.related[0];
    // Holds the first installed upgrade that bears on this item: the item itself, one that
    // replaces it, or its prerequisite. 0 means none does.
    u16 stop = 0;
    for (u16 have : installed)
      if (have == id || firm_upgrade_item_res[have].replaced == id || (prerequisite && have == prerequisite)) {
        stop = have;
        break;
      }
    // The item is already there, or a better one has taken its place. If 7 replaces 4 and 7 is
    // installed, 4 is not offered again.
    if (stop == id || (stop && firm_upgrade_item_res[stop].replaced == id)) continue;
    // An item with a prerequisite goes in only if that prerequisite was installed before the
    // command ran; one chosen in this same run does not count.
    if (prerequisite && stop != prerequisite) continue;
    if (item.default_digit > top) continue;
    chosen.push_back(id);
  }
  // Links are added in a second pass, once all choices are known. If 4 and 7 were both chosen and
  // 7 replaces 4, only 7 is linked.
  for (u16 id : chosen) {
    const bool replaced = std::any_of(chosen.begin(), chosen.end(),
                                      [id](u16 other) { return firm_upgrade_item_res[other].replaced == id; });
    if (!replaced) supplier_link_array.add(id, firm->record_no);
  }
}

void func_set_ai_firm_script(ESFuncState&, const ScriptOwner&) {}

// ---- places ---------------------------------------------------------------------

void func_add_place(ESFuncState& call, const ScriptOwner&) {
  const u16 city = city_named(call.arg_str(1));
  const i16 kind = place_res.search(call.arg_str(4));
  const i16 name_id = place_name_res.search(call.arg_str(5));
  // A place kind the table lacks is passed as 0, and the angle is rounded down to a byte step as
  // for restaurants.
  const i32 record = occupier_array.add_place_building(city, func_vec_arg(call, 2), byte_angle(call.arg_float(3)),
                                                       u16(std::max<i16>(kind, 0)));
  call.set_int(record);
  Occupier* o = record ? occupier_array[record] : nullptr;
  PlaceBui* bui = o ? o->as_place_bui() : nullptr;
  if (!bui) return;
  Place* place = bui->get_place();
  // A building that already has its place keeps it; only its name id is changed below.
  if (!place) place = bui->create_place(kPlaceCells, kPlaceCells);
  if (place) place->name_id = std::max<i16>(name_id, 0);
}

void func_del_place(ESFuncState& call, const ScriptOwner&) {
  i32 building = 0;
  // Both the place and a nonzero building number are needed, because the occupier is deleted by
  // building record.
  if (func_place_named(call.arg_str(1), &building) && building) occupier_array.del(u16(building));
}

void func_set_place_script(ESFuncState& call, const ScriptOwner&) {
  i32 building = 0;
  Place* place = func_place_named(call.arg_str(1), &building);
  if (!place) return;
  // The old contents go first, so that nothing of them stays beside the new script.
  place->clear_contents();
  place->set_script_name(call.arg_str(2));
  // The contest file is tied to the building number, not to the place, hence the second result of
  // the lookup.
  minigame_api().set_contest_file_name(building, call.arg_str(3));
}

void func_set_place_access(ESFuncState& call, const ScriptOwner&) {
  if (Place* place = func_place_named(call.arg_str(1), nullptr)) place->access = u8(call.arg_int(2));
}

// ---- visitors -------------------------------------------------------------------

void func_add_special_customer(ESFuncState& call, const ScriptOwner& owner) {
  const u16 city = city_named(call.arg_str(1));
  // An unknown city ends the command before any target is sought.
  if (!city) return;
  const i32 origin = Visitor::origin_from_name(call.arg_str(2));
  const i32 income = Visitor::income_class_from_name(call.arg_str(3));
  u16 target = 0;
  // A named restaurant is the only candidate: if it is not found, no other is tried. With an empty
  // name the command picks one of the player's in the city.
  if (call.arg_str(8)[0]) {
    if (Firm* f = func_firm_named(call.arg_str(8), owner)) target = u16(f->record_no);
  } else if (const i32 n = firm_array.size(); n > 0) {
    // The search starts at a random record and goes once round: with 5 firms and start 4 it reads
    // 4, 5, 1, 2, 3 and takes the first that fits.
    const i32 start = misc.random_range(1, n);
    for (i32 k = 0; k < n && !target; ++k) {
      Firm* f = firm_array[(start - 1 + k) % n + 1];
      if (f && f->group_recno == kPlayerCompany && f->city_no == city) target = u16(f->record_no);
    }
  }
  // A visitor sent nowhere would wander the city's lists for good.
  if (!target) return;
  const i16 cls = model_res.search_class(call.arg_str(9));
  u16 look1 = 0, look2 = 0;
  // Argument 11 decides the look. If given, arguments 10 and 11 name a head and a body; if empty,
  // argument 10 names a unique model and look2 stays 0.
  if (call.arg_str(11)[0]) {
    look1 = u16(model_res.search_head(call.arg_str(10), cls));
    look2 = u16(model_res.search_body(call.arg_str(11), cls));
  } else {
    look1 = u16(model_res.search_unique(call.arg_str(10), cls));
  }
  const u16 texture = u16(model_res.search_texture(call.arg_str(12)));
  // The visitor class is raised to 0 when the table lacks it, as a negative number would become a
  // large unsigned one.
  visitor_array.create_scripted_visitor(city, u8(origin), u8(income), u16(call.arg_int(4)), u8(call.arg_int(5)),
                                        call.arg_str(6), call.arg_str(7), target, u16(std::max<i16>(cls, 0)), look1,
                                        look2, texture);
}

void func_set_visitor_favorite_recipe(ESFuncState& call, const ScriptOwner&) {
  const i32 r = call.arg_int(1);
  // The record comes straight from the script, so range and deletion are tested before the array
  // is read.
  if (r < 1 || r > visitor_array.size() || visitor_array.is_deleted(r)) return;
  // An unknown recipe name stores 0 and so clears an earlier wish.
  visitor_array[r]->f.desired_recipe = u16(std::max<i16>(recipe_res.search(call.arg_str(2)), 0));
}

void func_set_unit_customer_script(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  // The script is kept by the visitor behind the customer, so unit, customer and visitor must all
  // exist; if one is missing, nothing is set.
  UnitCustomer* c = u ? u->as_customer() : nullptr;
  Visitor* v = c ? c->get_visitor() : nullptr;
  if (v) v->set_script(call.arg_str(2));
}

void func_set_visitor_script(ESFuncState& call, const ScriptOwner&) {
  const i32 r = call.arg_int(1);
  // Takes a visitor record directly, so it needs no unit.
  if (r >= 1 && r <= visitor_array.size() && !visitor_array.is_deleted(r))
    visitor_array[r]->set_script(call.arg_str(2));
}

// ---- unit arrows ----------------------------------------------------------------

void func_show_unit_arrow(ESFuncState& call, const ScriptOwner& owner) {
  // A unit that can't be resolved leaves the arrows as they are.
  if (Unit* u = call.unit_arg(1, owner, false)) func_show_arrow(*u);
}

void func_hide_unit_arrow(ESFuncState& call, const ScriptOwner& owner) {
  if (Unit* u = call.unit_arg(1, owner, false)) func_hide_arrow(*u);
}
