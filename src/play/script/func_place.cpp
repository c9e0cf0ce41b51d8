// The FUNC commands of the place scripts: the scene of the shown place
// (floor map, cells, items, sets, avatars, lights, curves, decor, areas)
// and the switches between the city view and the place view.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/sys.h"
#include "game/tables/item_res.h"
#include "game/tables/unit_name_res.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "platform/path.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/decor.h"
#include "world/unit/unit.h"

namespace {

// Forwards script arguments to the shown place's view, which does the building and removing.
// Commands that add items, sets, units, lights, curves or decor store the number place_view
// returns, and the delete commands for items, sets, lights and curves take such a number as
// argument 1. Unit commands resolve their argument to a Unit first and do nothing without one.
// Cell and area coordinates are narrowed to 16 bits on the way. Decor and its shared info records
// are changed directly, and the mode command switches between city and place.
constexpr i8 kScriptCityViewMode = 3, kScriptPlaceViewMode = 4;
constexpr i32 kFacingSteps = 32;  // a 45-degree facing in 1/256 turns

// A name from script text that stays inside the script folder.
bool safe_file_name(const char* name) {
  // Refuses the empty name, a leading slash or backslash, and any name holding two dots in a row
  // or a colon. So maps/one passes, while ../one, c:one and also a..b do not.
  if (!name[0] || name[0] == '/' || name[0] == '\\') return false;
  return !std::strstr(name, "..") && !std::strchr(name, ':');
}

// The display text of a NAME record (not always terminated).
std::string display_of(i16 record) {
  const char* text = unit_name_res[record].display;
  return std::string(text, strnlen(text, sizeof unit_name_res[record].display));
}

}  // namespace

Vector3 func_vec_arg(const ESFuncState& call, i32 n) {
  const ScriptVec v = call.arg_vec(n);
  return Vector3{v.x, v.y, v.z};
}

// Translates a name in two parts, split at the first blank. If the first part is unknown the whole
// name comes back unchanged; if only the rest is unknown, the first part's display text stands
// alone.
std::string func_unit_display_name(const char* name) {
  const char* blank = std::strchr(name, ' ');
  const std::string first = blank ? std::string(name, blank) : std::string(name);
  const i16 a = unit_name_res.search(first.c_str());
  if (!a) return name;
  // Everything after the first blank is searched as one name, so in a name of three words the last
  // two must form a single record.
  const i16 b = blank ? unit_name_res.search(blank + 1) : 0;
  std::string shown = display_of(a);
  if (b) shown += " " + display_of(b);
  return shown;
}

// A refused name leaves the current floor map as it was.
void func_load_floor_map(ESFuncState& call, const ScriptOwner&) {
  if (safe_file_name(call.arg_str(1))) place_view.load_floor_map(call.arg_str(1));
}

void func_set_floor_loc(ESFuncState& call, const ScriptOwner&) {
  // With three arguments one cell is meant, and it serves as both corners: 4, 7 and a text become
  // 4, 7, 4, 7 and the text. Otherwise arguments 1 to 4 give the corners and 5 the text.
  if (call.arg_count() == 3) {
    const i16 x = i16(call.arg_int(1)), y = i16(call.arg_int(2));
    place_view.set_floor_loc(x, y, x, y, call.arg_str(3));
    return;
  }
  place_view.set_floor_loc(i16(call.arg_int(1)), i16(call.arg_int(2)), i16(call.arg_int(3)), i16(call.arg_int(4)),
                           call.arg_str(5));
}

void func_add_item(ESFuncState& call, const ScriptOwner&) {
  call.set_int(place_view.add_item(call.arg_str(1), call.arg_str(2), i16(call.arg_int(3)), i16(call.arg_int(4))));
}

void func_del_item(ESFuncState& call, const ScriptOwner&) { place_view.del_item(call.arg_int(1)); }

void func_add_set(ESFuncState& call, const ScriptOwner&) {
  call.set_int(place_view.add_set(call.arg_str(1), call.arg_str(2), i16(call.arg_int(3)), i16(call.arg_int(4))));
}

void func_del_set(ESFuncState& call, const ScriptOwner&) { place_view.del_set(call.arg_int(1)); }

void func_add_unit(ESFuncState& call, const ScriptOwner&) {
  // Kept in a local so that the pointer from c_str() stays valid through the add_unit call.
  const std::string shown = func_unit_display_name(call.arg_str(8));
  call.set_int(place_view.add_unit(call.arg_str(1), call.arg_str(2), call.arg_str(3), i16(call.arg_int(4)),
                                   i16(call.arg_int(5)), call.arg_int(6), call.arg_str(7), shown.c_str()));
}

// Moves the unit within the floor it is already on, then turns it.
void func_set_unit(ESFuncState& call, const ScriptOwner& owner) {
  Unit* unit = call.unit_arg(1, owner, true);
  if (!unit) return;
  unit->set_location(unit->f.floor, call.arg_int(2), call.arg_int(3));
  // Facing 3 becomes 96. The u8 cast wraps, so 8 gives 256 and thus 0, the same as facing 0, and
  // -1 gives 224, the same as 7.
  unit->set_facing(u8(call.arg_int(4) * kFacingSteps));
}

void func_set_unit_item(ESFuncState& call, const ScriptOwner& owner) {
  Unit* unit = call.unit_arg(1, owner, true);
  const i16 type = item_res.search_item_type(call.arg_str(2));
  // Needs both a unit and a known item type, as the search gives 0 for an unknown name. A nonzero
  // argument 3 picks 'l', zero picks 'r'.
  if (unit && type) unit->carry_item(type, call.arg_int(3) ? 'l' : 'r', u8(call.arg_int(4)));
}

void func_unset_unit_item(ESFuncState& call, const ScriptOwner& owner) {
  if (Unit* unit = call.unit_arg(1, owner, true)) unit->release_carried_items(u8(call.arg_int(2)), false);
}

void func_del_unit(ESFuncState& call, const ScriptOwner& owner) {
  if (Unit* unit = call.unit_arg(1, owner, true)) place_view.del_unit(unit->f.record_no);
}

void func_set_player_unit(ESFuncState& call, const ScriptOwner&) {
  // The number is stored on the shown place, so the command has no effect while no place is shown.
  if (Place* place = place_view.get_place()) place->player_unit = i16(call.arg_int(1));
}

void func_add_light(ESFuncState& call, const ScriptOwner&) {
  const ScriptVec colour = call.arg_vec(7);
  call.set_int(place_view.add_light(call.arg_str(1), func_vec_arg(call, 2), call.arg_float(3), call.arg_float(4),
                                    call.arg_float(5), call.arg_float(6), colour.x, colour.y, colour.z));
}

void func_del_light(ESFuncState& call, const ScriptOwner&) { place_view.del_light(call.arg_int(1)); }

void func_add_curve_straight(ESFuncState& call, const ScriptOwner&) {
  call.set_int(place_view.add_curve_straight(func_vec_arg(call, 1), func_vec_arg(call, 2)));
}

void func_add_curve_bezier(ESFuncState& call, const ScriptOwner&) {
  call.set_int(place_view.add_curve_bezier(func_vec_arg(call, 1), func_vec_arg(call, 2), func_vec_arg(call, 3),
                                           func_vec_arg(call, 4)));
}

void func_del_curve(ESFuncState& call, const ScriptOwner&) { place_view.del_curve(call.arg_int(1)); }

void func_add_decor(ESFuncState& call, const ScriptOwner&) {
  call.set_int(i32(place_view.add_decor(call.arg_str(1), call.arg_str(2), func_vec_arg(call, 3), call.arg_float(4))));
}

// The kind of argument 2 decides the change: a real turns the decor, a vector moves it, and other
// kinds do nothing.
void func_adjust_decor(ESFuncState& call, const ScriptOwner&) {
  const u32 number = u32(call.arg_int(1));
  // Zero is ruled out before the array is asked, and a deleted record counts as no decor.
  Decor* d = number && !decor_array.is_deleted(number) ? decor_array[number] : nullptr;
  const i32 kind = call.arg_kind(2);
  if (!d || (kind != kValFloat && kind != kValVec)) return;
  // The change is relative unless a third argument of 0 is given. At angle 0.5, a turn of 0.25
  // gives 0.75 when relative and 0.25 when absolute.
  const bool relative = call.arg_count() == 3 ? call.arg_int(3) != 0 : true;
  if (kind == kValFloat) {
    const float turn = call.arg_float(2);
    d->set_angle_x(relative ? d->angle_x + turn : turn);
  } else {
    const ScriptVec v = call.arg_vec(2);
    if (relative)
      d->set_position(d->x + v.x, d->y + v.y, d->z + v.z);
    else
      d->set_position(v.x, v.y, v.z);
  }
  // Done after the change, and only when the decor has an actor that the view's list still holds.
  if (d->actor && view_actor_list[i32(d->actor)]) place_view.release_actor(i32(d->actor));
}

// Sets two bytes on the info record of a model, not on one placed decor. The record is looked up
// as named, then resolved in the given folder, then in the default folder, and the first hit is
// used.
void func_decorinfo_set_shadow(ESFuncState& call, const ScriptOwner&) {
  const char* folder = call.arg_str(1);
  const char* model = call.arg_str(2);
  DecorInfo* info = decor_info_array.find(model, folder);
  // An empty folder name skips this step and goes on to the default folder.
  if (!info && folder[0]) info = decor_info_array.resolve(model, folder, true);
  if (!info) info = decor_info_array.resolve(model, DecorInfoArray::kDefaultFolder, true);
  if (!info) return;
  info->init_bytes[0] = u8(call.arg_int(3));
  info->init_bytes[1] = u8(call.arg_int(4));
}

void func_add_area(ESFuncState& call, const ScriptOwner&) {
  place_view.add_area(u8(call.arg_int(1)), i16(call.arg_int(2)), i16(call.arg_int(3)), i16(call.arg_int(4)),
                      i16(call.arg_int(5)));
}

// Takes the same five arguments in the same order as func_add_area.
void func_del_area(ESFuncState& call, const ScriptOwner&) {
  place_view.del_area(u8(call.arg_int(1)), i16(call.arg_int(2)), i16(call.arg_int(3)), i16(call.arg_int(4)),
                      i16(call.arg_int(5)));
}

void func_unit_is_in_area(ESFuncState& call, const ScriptOwner& owner) {
  const Unit* unit = call.unit_arg(1, owner, true);
  call.set_int(unit && place_view.unit_is_in_area(unit->f.record_no, call.arg_int(2)) ? 1 : 0);
}

// View names match without regard to case, and an unknown name changes nothing. The optional
// second argument names the city or place to go to.
void func_set_view_mode(ESFuncState& call, const ScriptOwner&) {
  const char* view = call.arg_str(1);
  if (plat::names_equal_nocase(view, "CITY_VIEW")) {
    // The mode is switched before the city is looked for; the place branch keeps the same order.
    sys.set_view_mode(kScriptCityViewMode, 1);
    if (call.arg_count() == 2) city_view.goto_city(call.arg_str(2));
  } else if (plat::names_equal_nocase(view, "PLACE_VIEW")) {
    sys.set_view_mode(kScriptPlaceViewMode, 1);
    if (call.arg_count() == 2) place_view.find_place(call.arg_str(2));
  }
}

void func_set_place_view_mode(ESFuncState&, const ScriptOwner&) {}

void func_exit_place_view(ESFuncState&, const ScriptOwner&) { place_view.exit(); }
