// The CAMERA commands: eased moves of the city or place camera to a
// position, to a unit, to a restaurant or along a place curve, watched by
// the view's camera manager.
#include "core/misc.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "play/script/story_commands.h"
#include "platform/path.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/place_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_customer.h"

namespace {

// These values serve camera_fly_to_unit when the script gives the unit alone: the special set for
// customers with an offer, the unit set for everybody else.
constexpr i32 kFlightMs = 2000;
constexpr float kSpecialDistance = 300.0f, kSpecialPitch = 0.8f, kSpecialSide = 0.5f;
constexpr float kUnitDistance = 80.0f, kUnitPitch = 0.35f, kHeadHeight = 49.0f, kBodyHeight = 54.0f;
constexpr u8 kAimHead = 0, kAimBase = 1;

// CITY_VIEW or PLACE_VIEW, without regard to case; null for another name.
BaseView* view_named(const char* name) {
  if (plat::names_equal_nocase(name, "CITY_VIEW")) return &city_view;
  if (plat::names_equal_nocase(name, "PLACE_VIEW")) return &place_view;
  return nullptr;
}

Vector3 vec(const ESFuncState& call, i32 n) { return func_vec_arg(call, n); }

// Actor 0 stands for none, so it is ruled out before the list is read.
bool listed(u32 actor) { return actor > 0 && view_actor_list[i32(actor)]; }

// A unit's view stopped (or nothing to watch).
bool unit_view_still(const ESFuncState& call, const ScriptOwner& owner) {
  const Unit* unit = call.unit_arg(1, owner, true);
  const BaseView* view = unit ? story_unit_view(*unit) : nullptr;
  // Without a unit or a view there is nothing to wait for, so the poll ends instead of holding the
  // script.
  return !view || !view->camera_is_moving();
}

}  // namespace

// A storey that is a place is shown by the place view, another one by the city view. A unit on no
// storey has no view and gives null, which the callers test.
BaseView* story_unit_view(const Unit& unit) {
  Floor* storey = floor_array[unit.f.floor];
  if (!storey) return nullptr;
  return storey->as_place() ? static_cast<BaseView*>(&place_view) : static_cast<BaseView*>(&city_view);
}

// Curves belong to the place view, so this command and its poll use it without asking for a view
// name.
void camera_follow_curve(ESFuncState& call, const ScriptOwner&) {
  place_view.cam_follow_curve(call.arg_int(1), call.arg_int(2), call.arg_float(3), call.arg_float(4), call.arg_str(5),
                              call.arg_int(6));
}

bool poll_camera_follow_curve(ESFuncState&, const ScriptOwner&) { return !place_view.camera_is_moving(); }

void camera_is_moving(ESFuncState& call, const ScriptOwner&) {
  const BaseView* view = view_named(call.arg_str(1));
  call.set_int(view && view->camera_is_moving() ? 1 : 0);
}

void camera_goto(ESFuncState& call, const ScriptOwner&) {
  BaseView* view = view_named(call.arg_str(1));
  if (!view) return;
  // The number of arguments chooses the move, a position counting as one. Eight give a position
  // with separate values, six give two positions; with another number the camera is left alone.
  if (call.arg_count() == 8)
    view->move_camera_to(vec(call, 2), call.arg_float(3), call.arg_float(4), call.arg_float(5), call.arg_int(6),
                         call.arg_float(7), call.arg_float(8));
  else if (call.arg_count() == 6)
    view->move_camera_eye(vec(call, 2), vec(call, 3), call.arg_int(4), call.arg_float(5), call.arg_float(6));
}

bool poll_camera_goto(ESFuncState& call, const ScriptOwner&) {
  const BaseView* view = view_named(call.arg_str(1));
  return !view || !view->camera_is_moving();
}

// Eight arguments set the flight in full, one leaves it to the defaults and another number starts
// none. Either way the view is the one that shows the unit's storey.
void camera_fly_to_unit(ESFuncState& call, const ScriptOwner& owner) {
  Unit* unit = call.unit_arg(1, owner, true);
  BaseView* view = unit ? story_unit_view(*unit) : nullptr;
  if (!view) return;
  const bool city = view == &city_view;
  // The city view's option is kept for the flight back to the restaurant.
  if (city) city_view.camera_command(city_view.camera_option);
  const i32 who = unit->f.record_no;
  if (call.arg_count() == 8) {
    view->fly_to_actor(who, call.arg_float(2), call.arg_float(3), call.arg_float(4), call.arg_int(5), call.arg_float(6),
                       call.arg_float(7), call.arg_float(8), kAimHead);
    return;
  }
  if (call.arg_count() != 1) return;
  // This test stands before camera_command(1) below, so a customer with an offer is shown with the
  // city view's present option.
  if (const UnitCustomer* c = unit->as_customer(); c && c->get_rand_cust()) {
    // One of two sides by chance, 0.5 or -0.5, so the camera does not come from the same side each
    // time.
    const float side = misc.random_range(0, 1) == 1 ? kSpecialSide : -kSpecialSide;
    view->fly_to_actor(who, side, kSpecialPitch, kSpecialDistance, kFlightMs, 0, 0, 0, kAimHead);
    return;
  }
  if (city) city_view.camera_command(1);
  // The height added depends on which actor is found: 49 with a listed head, otherwise 54 with the
  // body. With neither listed no flight starts.
  if (listed(unit->f.head_actor))
    view->fly_to_actor(who, 0, kUnitPitch, kUnitDistance, kFlightMs, 0, 0, kHeadHeight, kAimBase);
  else if (listed(unit->f.actor))
    view->fly_to_actor(who, 0, kUnitPitch, kUnitDistance, kFlightMs, 0, 0, kBodyHeight, kAimBase);
}

void camera_follow_unit(ESFuncState& call, const ScriptOwner& owner) {
  Unit* unit = call.unit_arg(1, owner, true);
  BaseView* view = unit ? story_unit_view(*unit) : nullptr;
  // Null if the unit, its view or its actor is missing, so the single test below covers all three.
  Actor* body = view && unit->f.actor ? view_actor_list[i32(unit->f.actor)] : nullptr;
  if (!body) return;
  // Taken once: the camera does not keep up with a unit that walks on.
  BoundSphere sphere;
  body->get_bounding_sphere(sphere, 1);
  const Vector3 centre(sphere.center.x, sphere.center.y, sphere.center.z);
  // The same two moves as in camera_goto with one argument fewer each, 7 for 8 and 5 for 6. The
  // unit takes the place of the first position, and the view name is not needed.
  if (call.arg_count() == 7)
    view->move_camera_to(centre, call.arg_float(2), call.arg_float(3), call.arg_float(4), call.arg_int(5),
                         call.arg_float(6), call.arg_float(7));
  else if (call.arg_count() == 5)
    view->move_camera_eye(centre, vec(call, 2), call.arg_int(3), call.arg_float(4), call.arg_float(5));
}

bool poll_camera_unit(ESFuncState& call, const ScriptOwner& owner) { return unit_view_still(call, owner); }

// A name that finds no firm starts no flight, and the poll then ends as soon as the city camera is
// still.
void camera_fly_to_firm(ESFuncState& call, const ScriptOwner& owner) {
  if (Firm* firm = func_firm_named(call.arg_str(1), owner))
    city_view.fly_to_building(i32(firm->record_no), false, false);
}

bool poll_camera_fly_to_firm(ESFuncState& call, const ScriptOwner&) {
  // This must come first: the option is given back after the camera has stopped, not during the
  // flight.
  if (city_view.camera_is_moving()) return false;
  // The flight back to the restaurant gives the city view its option again.
  const char* name = call.arg_str(1);
  // An empty name means the flight home, which closes what camera_fly_to_unit began with
  // camera_command. A flight to a named firm leaves the option as it is.
  if (!name || !*name) city_view.camera_command_end();
  return true;
}
