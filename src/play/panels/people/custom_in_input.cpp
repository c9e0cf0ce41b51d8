// The customer panel's input: close and Escape, the list rows, and in the
// single mode the pages, the portrait's follow toggle, the tabs, back and
// next and the offer button. A double click on the panel never reaches the
// city behind it.
#include "api/script_api.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/custom_in.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/food/food_order.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr u32 kCustEscape = 27;
constexpr float kCustFollowDistance = 200.0f, kCustFollowAngle = 0.376f;

// input() asks this only after the smaller double click areas had their turn. The dish at (24,
// 238) and the portrait at (24, 104) lie inside this rectangle, so an earlier test would take
// their double clicks.
bool panel_double_click() { return mouse.double_click_in_area(8, 32, 235, 439, 0) != 0; }

// Momentary buttons that repeat while held report minus the repeat code.
bool fires(Button2D& b, u32 repeat = 0) { return b.detect(0, 0, -1, 0, 0, repeat) != 0; }

}  // namespace

// Returns true as soon as one control has taken the input, so a call performs at most one action
// and the order of the tests sets their priority.
bool CustomIn::input() {
  if (!open || blocked()) return false;
  if (close_button.detect(kCustEscape)) {
    close_and_stamp();
    return true;
  }
  if (mouse.key_char == kCustEscape) return true;

  if (mode == kListMode) {
    if (list_scroll.detect()) return true;
    // Entries count from 1. A slot whose unit_recno is 0 holds no guest and is skipped.
    for (i32 n = 1; n <= list_count; ++n) {
      CustomInEntry& e = entries[n];
      if (!e.unit_recno || !e.row.enabled || !e.row.detect()) continue;
      list_index = i16(n);
      unit_recno = e.unit_recno;
      mode = kSingleMode;
      go_list_button.enable();
      update_complaint_scroll();
      // Clears the scene and adds the light, so it has to run before build_portrait() puts the
      // figure in.
      setup_portrait_scene();
      build_portrait();
      ScriptApi& script = script_api();
      // At this tutorial step the panel goes straight to the order page, moving the pressed tab by
      // hand because no tab was clicked.
      if (script_seam().tutorial_running() && script.tutorial_id() == 6 && script.tutorial_step() == 27) {
        (page == kComplaint ? complaint_tab : profile_tab).pop();
        order_tab.push();
        page = kOrder;
      }
      return true;
    }
    return panel_double_click();
  }

  if (order_page_input()) return true;
  UnitCustomer* c = shown();
  if (page == kProfile && c) {
    const FoodOrder* o = c->current_food_order();
    if (o && o->state < 5 && o->has_dish() && mouse.double_click_in_area(24, 238, 64, 278, 0)) {
      // Copied before the interfaces close, so nothing is read from the order afterwards.
      const i32 recipe = o->recipe;
      city_view.close_interfaces(true, true, false);
      recipe_menu_interface.set_open_flag();
      recipe_menu_interface.open_for_selected_firm();
      recipe_menu_interface.select_recipe(recipe);
      return true;
    }
  }
  if (mouse.double_click_in_area(24, 104, 96, 160, 0)) {
    if (!following && c) {
      const Floor* storey = c->get_floor();
      // The view moves to the guest's floor first, then the camera starts to follow.
      if (storey && storey != city_view.get_floor()) city_view.enter_firm_floor(city_view.building, storey->floor_no);
      city_view.camera_follow_unit(unit_recno, kCustFollowDistance, kCustFollowAngle);
      following = 1;
    } else if (following) {
      city_view.stop_following_unit(0);
      following = 0;
    }
    return true;
  }
  if (fires(go_list_button)) {
    mode = kListMode;
    go_list_button.disable();
    clear_portrait();
    return true;
  }
  Button2D* tabs[3] = {&profile_tab, &order_tab, &complaint_tab};
  for (i16 t = 0; t < 3; ++t) {
    if (!tabs[t]->detect()) continue;
    // Pages count from 1 and tabs from 0. Going from profile (1) to complaint (t = 2) pops
    // tabs[0], pushes tabs[2] and sets page to 3.
    if (t + 1 != page) tabs[page - 1]->pop();
    tabs[t]->push();
    page = i16(t + 1);
    return true;
  }
  const bool to_back = back.enabled && fires(back, 1);
  if (to_back || (next.enabled && fires(next, 1))) {
    // With an empty list the click is taken but changes nothing; entries[] is not read.
    if (list_count < 1) return true;
    // Both directions wrap around: with five guests, back from 1 gives 5 and next from 5 gives 1.
    if (to_back)
      list_index = list_index < 2 ? list_count : i16(list_index - 1);
    else
      list_index = list_index >= list_count ? i16(1) : i16(list_index + 1);
    unit_recno = entries[list_index].unit_recno;
    build_portrait();
    // The camera may still be following the previous guest, so the follow ends and its flag is
    // reset with it.
    city_view.stop_following_unit(0);
    following = 0;
    return true;
  }
  if (offer_button.enabled && offer_button.visible && offer_button.detect()) {
    offer_favor_food_panel.open();
    return true;
  }
  if (panel_double_click()) return true;
  if (complaint_page_input()) return true;
  if (page == kOrder && order_scroll.detect()) return true;
  return false;
}
