// FUNC commands that ask how a customer's meal went and open or close the
// panels a customer's or the avatar's scene goes on in: the buy-ingredients
// panel, the customer dialogue with its chef choice and the contest
// registration. A unit argument that names no customer gives 0.
#include "play/minigame/cc_panels.h"
#include "play/panels/manage/bingre_in.h"
#include "play/panels/people/cust4_dlg.h"
#include "play/panels/people/cust4_sel.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/firm.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

// Answers script questions about a customer's meal and opens, polls and closes the panels around
// it. The meal queries send argument 1 through customer_arg, which narrows a unit to a customer or
// gives null, and then store one integer in the call. The ingredients panel spans frames: one
// command opens it for a seller, another names the buyer, and the poll returns false until the
// panel is gone or the wait runs out. The poll also empties the seller's inventory, so it must run
// to its end. The remaining commands act directly on the shared panel and view objects.
const UnitCustomer* customer_arg(const ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner);
  return u ? u->as_customer() : nullptr;
}

}  // namespace

void func_get_recipe_with_missing_optional_ingredient(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  call.set_int(c ? c->dish_missing_optional_ingredient() : 0);
}

// The loop is only a gate: the first course that passes lets best_rated_dish choose the answer, so
// the scan order does not affect which dish is returned. With courses rated 0 and 3, both active
// and eaten, the second opens the gate.
void func_get_recipe_with_highest_rating(ESFuncState& call, const ScriptOwner& owner) {
  // Stored first so that the exits below, and a loop that finds nothing, leave 0 as the answer.
  call.set_int(0);
  const UnitCustomer* c = customer_arg(call, owner);
  if (!c) return;
  // A rating of 0 or less never counts: with no better one the answer is 0.
  for (i32 i = c->course_count(); i >= 1; --i) {
    const Course& course = c->course(i);
    // All three tests must hold: a rating on a course that is inactive or not yet eaten does not
    // open the gate.
    if (course.is_active() && course.state == Course::kEaten && course.rating > 0) {
      call.set_int(c->best_rated_dish());
      return;
    }
  }
}

void func_has_eaten_food(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  call.set_int(c && c->has_eaten_food() ? 1 : 0);
}

void func_has_ordered_favorite_food(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  call.set_int(c && c->has_ordered_favourite() ? 1 : 0);
}

// Works on any unit, not only customers, and asks unit_arg with its third argument true, which
// customer_arg does not do.
void func_is_unit_sitting(ESFuncState& call, const ScriptOwner& owner) {
  const Unit* u = call.unit_arg(1, owner, true);
  call.set_int(u && (u->f.flags & Unit::kSeated) ? 1 : 0);
}

// Argument 2 is a state name, turned into a state value before the comparison. With no customer
// the && stops first and the name is not looked up.
void func_is_customer_status(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  call.set_int(c && c->head.meal_status == UnitCustomer::meal_state_by_name(call.arg_str(2)) ? 1 : 0);
}

void func_get_average_food_rating(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  call.set_int(c ? c->get_average_rating(false) : 0);
}

void func_get_favorite_food_rating(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  call.set_int(c ? c->get_favourite_rating() : 0);
}

void func_get_satisfaction(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  call.set_int(c ? i32(c->calc_visit_score()) : 0);
}

// Goes from the customer to the firm it is in and counts the chefs among that firm's units.
void func_get_firm_chef_count(ESFuncState& call, const ScriptOwner& owner) {
  const UnitCustomer* c = customer_arg(call, owner);
  const Firm* firm = c ? c->get_firm() : nullptr;
  i32 chefs = 0;
  // A null firm gives a start of 0, so the body never runs and firm is not dereferenced. Slots
  // count from 1.
  for (i32 i = firm ? firm->unit_count() : 0; i >= 1; --i) {
    const i32 r = firm->get_unit(i);
    // The range test must come before is_deleted and the array access, since a slot's number is
    // used as an index: a slot holding 0 is skipped here.
    if (r >= 1 && r <= unit_array.size() && !unit_array.is_deleted(r) && unit_array[r]->f.unit_type == kUnitChef)
      ++chefs;
  }
  call.set_int(chefs);
}

// ---- panels ----------------------------------------------------------------------

void func_open_ingredients_panel(ESFuncState& call, const ScriptOwner& owner) {
  // The panel is opened by the unit's record number. Without a unit nothing opens, and a poll that
  // finds the panel hidden ends at once.
  if (const Unit* u = call.unit_arg(1, owner)) buy_ingredients_panel.open_ingredients_panel(u->f.record_no);
}

// Returns true when the wait is over, either because the panel is no longer visible or because the
// time ran out. The seller's inventory is deleted on both paths, from the last slot down so that
// the numbers still to be visited stay valid.
bool poll_open_ingredients_panel(ESFuncState& call, const ScriptOwner& owner) {
  const bool timed_out = panel_wait_timed_out(call);
  // A timed-out panel is closed here, so it does not stay up after the script has moved on.
  if (timed_out) buy_ingredients_panel.close();
  // Leaves before the inventory is touched, as the seller still needs the stock while the panel is
  // up.
  if (!timed_out && buy_ingredients_panel.is_visible()) return false;
  // What the seller did not sell leaves with it.
  if (Unit* seller = call.unit_arg(1, owner))
    for (i32 i = seller->inventory_count(); i >= 1; --i) seller->del_inventory(i);
  return true;
}

void func_set_ingredients_panel_buyer(ESFuncState& call, const ScriptOwner& owner) {
  if (const Unit* u = call.unit_arg(1, owner)) buy_ingredients_panel.set_buyer(u->f.record_no);
}

void func_open_customer_dialog_panel(ESFuncState&, const ScriptOwner&) { open_customer_dialog_panel(); }

void func_close_customer_dialog_panel(ESFuncState&, const ScriptOwner&) { customer_dialog_panel.close(); }

void func_close_customer_dialog_select_chef_panel(ESFuncState&, const ScriptOwner&) {
  // Closes only a visible panel, so a script may call this whether or not the chef choice was
  // opened.
  if (customer_dialog_select_chef_panel.is_visible()) customer_dialog_select_chef_panel.close();
}

void func_get_customer_dialog_panel_chef_recno(ESFuncState& call, const ScriptOwner&) {
  call.set_int(customer_dialog_panel.chef_recno);
}

void func_enable_customer_dialog_panel_chef_select(ESFuncState&, const ScriptOwner&) {
  customer_dialog_panel.chef_button.show();
}

void func_disable_customer_dialog_panel_chef_select(ESFuncState&, const ScriptOwner&) {
  customer_dialog_panel.chef_button.hide();
}

void func_close_city_view_interfaces(ESFuncState&, const ScriptOwner&) {
  city_view.close_interfaces(true, true, false);
}

// The floor record the registration panel opens on: the shown place's; 0
// with no place shown.
i32 func_register_place_floor() {
  const Place* shown = place_view.get_place();
  return shown ? shown->floor_recno : 0;
}

void func_show_cook_cont_register_interface(ESFuncState&, const ScriptOwner&) {
  const i32 floor = func_register_place_floor();
  // 0 means no place is shown, and the panel is then left unopened.
  if (floor != 0) cook_cont_reg_panel.open(floor);
}
