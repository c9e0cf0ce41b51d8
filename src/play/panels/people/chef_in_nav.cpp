// The staff panel's navigation: the skill filter, the chef page's cycle of
// skills, inventory and status, the camera following the person, the tabs,
// stepping through people and candidates, and through the restaurants.
#include "app/mouse.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

// Moves the panel between pages, tabs, people and restaurants, and rebuilds what depends on the
// choice. Each detect method polls its buttons, changes view, tab or the selection, and then
// refreshes the lists, the inventory and the preview that read them. The selection is held twice,
// as a unit record number and as a position in the restaurant's unit list, and step_person keeps
// the two in step. The following flag mirrors the camera's state and is cleared with it when the
// user steps to another person or restaurant.
constexpr float kFollowDistance = 200.0f, kFollowAngle = 0.376f;

}  // namespace

// Takes back a command that was begun but not confirmed: the yes and no buttons are disabled and
// the command buttons released, so an answer cannot apply to a page shown later.
void ChefIn::clear_pending_command() {
  for (Button2D* b : {&btn_hire_yes, &btn_hire_no, &btn_fire_yes, &btn_fire_no, &btn_raise_yes, &btn_raise_no,
                      &btn_transfer_yes, &btn_transfer_no, &btn_take_apprentice_yes, &btn_take_apprentice_no,
                      &btn_release_apprentice_yes, &btn_release_apprentice_no, &btn_item_yes, &btn_item_no})
    b->disable();
  for (Button2D* b :
       {&btn_hire, &btn_fire, &btn_raise, &btn_transfer, &btn_take_apprentice, &btn_release_apprentice, &btn_item})
    b->pop();
}

// Returns 0 when neither button was hit, 1 when the filter changed, and -1 when the hit came on a
// page without a filter.
i32 ChefIn::detect_skill_filter() {
  Button2D* buttons[2] = {&btn_all_skills, &btn_menu_skills};
  for (int i = 0; i < 2; ++i) {
    if (!buttons[i]->detect()) continue;
    // Only the chef's main page filters; elsewhere the input call ends.
    if (tab != TAB_CHEF || view != VIEW_MAIN) return -1;
    skill_filter = u8(i == 0 ? 2 : 1);
    refresh_skill_lists();
    return 1;
  }
  return 0;
}

// Each button leads on to the next page, so the views run from main to inventory to status and
// back to main. The inventory is rebuilt on the way into both chef pages, which also takes its
// scroll bar back to the start.
bool ChefIn::detect_page_cycle() {
  if (btn_cycle_invent.detect()) {
    refresh_skill_lists();
    build_inventory();
    view = VIEW_STATUS;
  } else if (btn_cycle_status.detect()) {
    refresh_skill_lists();
    view = VIEW_MAIN;
  } else if (btn_cycle_skill.detect()) {
    refresh_skill_lists();
    build_inventory();
    view = VIEW_INVENTORY;
  } else {
    return false;
  }
  clear_pending_command();
  return true;
}

// A click on the portrait switches following on or off. The result is 0 for no usable click, 1 for
// a handled one and -1 on the hire page, where the portrait is not an employee's.
i32 ChefIn::detect_portrait() {
  Firm* f = viewed_firm();
  if (!f || !f->is_open() || !mouse.single_click_in_area(24, 128, 80, 208, 1)) return 0;
  if (view == VIEW_HIRE) return -1;
  if (following) {
    city_view.stop_following_unit(0);
    following = 0;
    return 1;
  }
  const i16 sel = tab == TAB_CHEF ? sel_chef : tab == TAB_STAFF ? sel_staff : i16(0);
  Unit* u = sel > 0 ? unit_at(sel) : nullptr;
  // With nobody to follow, the click still counts as used.
  if (!u) return 1;
  Floor* storey = floor_array[u->f.floor];
  // The city view changes floor before the camera is attached, and only when the person stands on
  // another floor of the viewed restaurant.
  if (storey && storey != city_view.get_floor() && storey->get_firm() == f)
    city_view.enter_firm_floor(city_view.building, storey->floor_no);
  city_view.camera_follow_unit(sel, kFollowDistance, kFollowAngle);
  following = 1;
  return 1;
}

bool ChefIn::detect_tabs() {
  Button2D* commands[] = {
      &btn_hire, &btn_raise, &btn_transfer, &btn_fire, &btn_take_apprentice, &btn_release_apprentice, &btn_item};
  if (btn_switch.detect()) {
    tab = TAB_LIST;
    // Inventory and status survive a move to the list tab; any other view falls back to the main
    // one.
    if (view != VIEW_INVENTORY && view != VIEW_STATUS) view = VIEW_MAIN;
    btn_hire.pop();
    build_staff_lists();
    clear_preview();
    setup_preview_scene();
    return true;
  }
  for (bool chef : {true, false}) {
    Button2D& button = chef ? btn_chef_tab : btn_staff_tab;
    if (!button.detect()) continue;
    const i16 target = chef ? TAB_CHEF : TAB_STAFF;
    if (tab == target) {
      // The tab shown stays down.
      button.push();
      return true;
    }
    if (!chef && tab == TAB_CHEF) {
      // Inventory and status are chef pages.
      if (view == VIEW_INVENTORY || view == VIEW_STATUS) view = VIEW_MAIN;
      btn_chef_tab.pop();
    }
    if (chef) btn_staff_tab.pop();
    // Set before the refresh calls below, since enable_item_buttons, for one, reads the tab to
    // find its person.
    tab = target;
    for (Button2D* b : commands) b->pop();
    (chef ? chef_auto_selected : staff_auto_selected) = 0;
    refresh_skill_lists();
    pick_cand_chef = pick_cand_staff = 1;
    auto_select();
    pick_default_candidates();
    refresh_preview();
    // The raise page starts from the salary of the person now selected, not from the figure left
    // by the other tab.
    if (view == VIEW_RAISE) {
      Firm* f = viewed_firm();
      UnitStaff* s = !f || f->unit_count() < 1 ? nullptr : chef ? chef_at(sel_chef) : staff_at(sel_staff);
      if (s) new_salary = s->staff.salary;
    }
    if (view == VIEW_ITEM && unit_at(chef ? sel_chef : sel_staff)) enable_item_buttons();
    return true;
  }
  return false;
}

// Walks the restaurant's unit list in a ring until it meets a visible person of the wanted kind.
// It returns false only when the restaurant has no units; if nobody fits, the selection becomes 0
// and the result is still true.
bool ChefIn::step_person(bool chef, int dir) {
  Firm* f = viewed_firm();
  if (!f) return true;
  i16& sel = chef ? sel_chef : sel_staff;
  i16& pos = chef ? sel_chef_pos : sel_staff_pos;
  const i32 n = f->unit_count();
  if (n == 0) {
    sel = 0;
    return false;
  }
  // At most n steps are taken, so the search can come round to the person it started from but
  // cannot run forever.
  for (i32 tries = 1; tries <= n; ++tries) {
    // Positions go from 1 to n and wrap: with n = 4, forward from 4 gives 1 and back from 1 gives
    // 4.
    pos = i16(dir < 0 ? (pos > 1 ? pos - 1 : n) : (pos < n ? pos + 1 : 1));
    Unit* u = firm_unit(*f, pos);
    if (!u || is_hidden(*u)) continue;
    if (chef ? u->f.unit_type != kUnitChef : !is_staff_role(u->f.unit_type)) continue;
    // The record number is the lasting identity of the unit; pos is only its place in this
    // restaurant's list.
    sel = i16(u->f.record_no);
    if (UnitStaff* s = chef ? static_cast<UnitStaff*>(u->as_chef()) : u->as_staff()) new_salary = s->staff.salary;
    return true;
  }
  sel = 0;
  return true;
}

void ChefIn::step_restaurant(int dir) {
  // The person followed belongs to the restaurant being left, so the camera is let go first.
  city_view.stop_following_unit(0);
  following = 0;
  // The top bar chooses the player's previous or next restaurant, which the
  // city view then shows.
  if (dir < 0)
    top_menu_bar.prev_firm();
  else
    top_menu_bar.next_firm();
  chef_auto_selected = staff_auto_selected = 0;
  build_inventory();
  refresh_skill_lists();
  auto_select();
  refresh_preview();
}

bool ChefIn::detect_stepping() {
  for (int dir : {-1, 1}) {
    Button2D& rest = dir < 0 ? btn_back_rest : btn_next_rest;
    if (rest.detect(0, 0, -1, 0, 0, 1)) {
      step_restaurant(dir);
      return true;
    }
  }
  int dir = 0;
  if (btn_back_chef.detect(0, 0, -1, 0, 0, 1))
    dir = -1;
  else if (btn_next_chef.detect(0, 0, -1, 0, 0, 1))
    dir = 1;
  if (!dir) return false;
  city_view.stop_following_unit(0);
  following = 0;
  // The list tab has no single person to step, so the click is used up once following has stopped.
  if (tab == TAB_LIST) return true;
  const bool chef = tab == TAB_CHEF;
  if (!chef) refresh_skill_lists();
  // The hire page steps through candidates instead of employees. When step_candidate fails the
  // pending flag is set, and for chefs draw_skill_grid then draws no skills.
  if (view == VIEW_HIRE) {
    (chef ? cand_chef_pending : cand_staff_pending) = step_candidate(chef, dir) ? 0 : 1;
  } else if (!step_person(chef, dir)) {
    // No unit in the restaurant: the selection is cleared, nothing more.
    return true;
  }
  refresh_preview();
  if (chef) build_inventory(), refresh_skill_lists();
  if (view == VIEW_ITEM) enable_item_buttons();
  return true;
}
