// The recipe book's input: tabs, group arrows, previous and next, the
// drop-down list, the list filter, duplicating, putting the recipe on the
// menu, the hand-over to the food menu designer, the ingredient rows'
// quality, enable and supplier controls, turning and enlarging the dish,
// and the script, offer and cooking-contest variants.
#include <algorithm>
#include <cmath>

#include "api/script_api.h"
#include "app/seams/script_seam.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/ingredient.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/menus/option_menu.h"
#include "scene/view3d.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"

namespace {

bool rb_tutorial_blocks() { return script_seam().tutorial_running() && option_menu.is_visible(); }

Ingredient* live_ingredient(i32 g) { return g > 0 && !ingredient_array.is_deleted(g) ? ingredient_array[g] : nullptr; }

Recipe* rb_live(i32 r) { return r > 0 && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr; }

// Called with the recipe being left, before the choice changes; until then draw_overlay keeps
// showing "icNew". A deleted recipe or the number 0 is ignored.
void mark_seen(i32 r) {
  if (Recipe* R = rb_live(r)) R->viewed = 1;
}

}  // namespace

// Turns a pixel offset on the 50-pixel quality bar into a quality of 10 to 60, one step per 5
// pixels. An offset of 23 gives 27 / 5 = 5 and so 50; offset 0 is lifted to 10, and everything
// from 26 on gives 60.
i32 RecipeIn::quality_of_bar_click(i32 d) {
  const i32 v = (d + 4) / 5;
  return 10 * std::clamp(v, 1, 6);
}

bool RecipeIn::right_click_anywhere() const {
  return mouse.click_count_in_area(0, 0, screen_layout.width - 1, screen_layout.height - 1, 1) != 0;
}

bool RecipeIn::view_area_press() const {
  return mouse.quick_click_in_area(x1 + 15, y1 + 205, x1 + 265, y1 + 345, 0) != 0;
}

// The drag turn: the mouse's movement of the frame over 400, each step at
// most ±170°, the pitch kept between 20° and 90°.
bool RecipeIn::drag_turn(View3D* view) {
  // While the button is up the last position follows the mouse, so a drag starts with no movement.
  // Without this the first frame would turn the dish by the distance moved since the previous
  // drag.
  if (!view || !dish_actor || !mouse.button_held(0)) {
    drag_x = mouse.x, drag_y = mouse.y;
    return false;
  }
  // The place of the press decides, not the cursor's present place: a drag begun inside the view
  // goes on after the cursor leaves it, and one begun elsewhere does not turn the dish.
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  if (!(px > view->x1 && px < view->x2 && py > view->y1 && py < view->y2)) return false;
  Camera3D cam{};
  view->get_camera(&cam);
  const float dx = std::clamp(float(mouse.x - drag_x) / 400.0f, -kMaxDragStep, kMaxDragStep);
  const float dy = std::clamp(float(mouse.y - drag_y) / 400.0f, -kMaxDragStep, kMaxDragStep);
  drag_x = mouse.x, drag_y = mouse.y;
  cam.h_dir += dx;
  cam.v_dir = std::clamp(cam.v_dir + dy, kMinPitch, kMaxPitch);
  view->set_camera(&cam);
  return true;
}

void RecipeIn::cursor_and_popup() {
  const bool in_view = mouse.in_area(x1 + 15, y1 + 205, x1 + 265, y1 + 345) != 0;
  mouse_cursor.set_cursor(dish_actor && !dropdown_open && in_view ? 7 : 1);
  // The open list lies over the dish, so the press that chooses an entry can also fall on the
  // dish. The wait since dropdown_time keeps that press from opening the pop-up as well.
  if (dish_actor && !dropdown_open && Misc::get_time() - dropdown_time > kPopupDelayMs && view_area_press()) {
    view_popup.open();
    mouse_cursor.set_cursor(1);
  }
}

// ---- the drop-down and the view pop-up ---------------------------------------------

bool RecipeIn::close_dropdown_outside() {
  if (!dropdown_open || !mouse.quick_click(0) || mouse.in_area(x1 + 12, y1 + 80, x1 + 268, y1 + 393)) return false;
  dropdown_open = 0;
  dropdown_time = Misc::get_time();
  return true;
}

// A quick press on the header toggles the list of more than one row; the
// offer mode's header does nothing else.
bool RecipeIn::dropdown_header_input(bool offer) {
  if (!mouse.quick_click_in_area(x1 + 12, y1 + 80, x1 + 268, y1 + 95, 0)) return false;
  RecipeTypeSlot* s = current_slot();
  const bool several = s && s->rows.size() > 1;
  if (offer && !several) return true;
  if (dropdown_open && s)
    for (auto& r : s->rows) r->pop();
  // A list with one row or none is not opened. On opening, the scroll bar starts at the row now
  // shown, or at 1 without one; on closing, the time is stamped for cursor_and_popup.
  if (several) dropdown_open = dropdown_open ? 0 : 1;
  if (dropdown_open)
    scroll.set_range(1, i32(s->rows.size()), row ? row : 1);
  else
    dropdown_time = Misc::get_time();
  return true;
}

bool RecipeIn::view_popup_input() {
  // An open pop-up takes the whole input: the result is true whether or not the pop-up or the drag
  // used it, so nothing behind it reacts.
  if (!view_popup.is_open()) return false;
  view_popup.detect();
  drag_turn(popup_view.get());
  return true;
}

// ---- choosing the recipe --------------------------------------------------------

void RecipeIn::step_recipe(i32 by) {
  RecipeTypeSlot* s = current_slot();
  if (!s || !row || s->rows.empty()) return;
  const i32 n = i32(s->rows.size());
  // Rows count from 1 and wrap within the list: with 5 rows, next from 5 goes to 1 and previous
  // from 1 goes to 5. Just the sign of by matters.
  row = i16(by < 0 ? (row == 1 ? n : row - 1) : (row >= n ? 1 : row + 1));
  // The order matters: the recipe being left is marked first, and show_recipe takes no argument,
  // so recipe has to hold the new number before it is called.
  mark_seen(recipe);
  recipe = recipe_of_row(row);
  show_recipe();
  push_only(*s, row);
  scroll.set_pos(row);
}

// Previous and next across the type lists: from the first row to the last
// row of the previous list that has rows, after the last to the first row
// of the next one.
void RecipeIn::step_contest_recipe(i32 by) {
  RecipeTypeSlot* s = current_slot();
  if (!s || !row) return;
  const i32 n = i32(s->rows.size());
  i32 next_row = row + by;
  if (next_row < 1 || next_row > n) {
    i32 t = type_index;
    for (i32 k = 0; k < kTypes; ++k) {
      // Adding kTypes keeps the remainder from going negative: from type 0 with by = -1 it gives
      // kTypes - 1. After kTypes steps the search is back at the starting list, so if no other
      // list has rows the step wraps inside it.
      t = (t + by + kTypes) % kTypes;
      if (!slots[t].rows.empty()) break;
    }
    if (slots[t].rows.empty()) return;
    type_index = t;
    push_tab(t);
    s = &slots[t];
    next_row = by < 0 ? i32(s->rows.size()) : 1;
    scroll.set_range(1, i32(s->rows.size()), next_row);
  }
  row = i16(next_row);
  mark_seen(recipe);
  recipe = recipe_of_row(row);
  show_recipe();
  push_only(*s, row);
  scroll.set_pos(row);
}

bool RecipeIn::tab_input() {
  for (i32 t = 0; t < kTypes; ++t) {
    if (!slots[t].tab.detect()) continue;
    switch_tab(t);
    return true;
  }
  return false;
}

void RecipeIn::switch_tab(i32 t) {
  if (t < 0 || t >= kTypes) return;
  {
    // Remembers the recipe shown under the old tab, so that coming back to that type finds it
    // again. A deleted recipe is not stored.
    if (row && rb_live(recipe_of_row(row)) && type_index >= 0) last_recipe[type_index] = i16(recipe_of_row(row));
    if (RecipeTypeSlot* old = current_slot())
      for (auto& r : old->rows) r->pop();
    type_index = t;
    push_tab(t);
    remove_actors();
    recipe = 0;
    auto& list = slots[t].rows;
    if (!list.empty()) {
      bool found = false;
      // Looks for the remembered recipe and shows it if it is still live and in the list.
      // last_recipe holds recipe numbers, not rows, so a changed order of the list does not
      // matter. If it is not found, the first row is chosen below.
      for (i32 k = i32(list.size()); k >= 1 && !found; --k) {
        const i32 r = i32(list[size_t(k - 1)]->tag);
        if (r != last_recipe[t] || !rb_live(r)) continue;
        list[size_t(k - 1)]->push();
        row = i16(k);
        recipe = r;
        scroll.set_range(1, i32(list.size()), row);
        show_recipe();
        found = true;
      }
      if (!found) {
        scroll.set_range(1, i32(list.size()), 1);
        row = 1;
        list[0]->push();
        recipe = i32(list[0]->tag);
        show_recipe();
      }
    } else {
      row = 0;
      build_ingredient_rows();
    }
  }
}

// ---- the main input -------------------------------------------------------------

bool RecipeIn::input() {
  if (!open_flag || rb_tutorial_blocks()) return false;
  // The script and offer modes have their own, shorter input; what follows applies to the ordinary
  // book. It goes from what lies on top, the supplier panel and the pop-ups, down to the page
  // beneath.
  if (script_mode) return script_input();
  if (offer_mode) return offer_input();

  const bool has_menu = viewed_menu() != nullptr;
  to_menu.enabled = designer.enabled = has_menu ? 1 : 0;
  if (supplier_panel.is_created() && supplier_panel.is_visible()) return supplier_panel.dispatch_input(0);

  if (confirm.is_open()) {
    // Result 1 is the agreement to duplicate. The lists are rebuilt second, as the copy has to
    // exist before they can contain it.
    if (confirm.detect() == 1) {
      duplicate_recipe();
      rebuild_after_duplicate();
    }
    return true;
  }
  if (message.is_open()) {
    if (message.detect() == 1) mark_seen(recipe);
    return true;
  }
  if (view_popup_input()) return true;

  if (close_button.detect(27)) {
    close();
    reset();
    return true;
  }
  // An Esc that the close button did not take ends here, so it does not reach the controls below.
  if (mouse.key_char == 27) return true;

  const i32 groups = RecipeRes::class_group_count();
  if (group_left.visible && group_left.detect()) show_group(shown_group <= 1 ? groups : shown_group - 1);
  if (group_right.visible && group_right.detect()) show_group(shown_group >= groups ? 1 : shown_group + 1);
  tab_input();

  if (close_dropdown_outside()) return true;
  if (!shown()) return false;

  if (dropdown_header_input(false)) return true;
  if (dropdown_open) return dropdown_input();

  if (all_recipes.visible && all_recipes.detect()) {
    mark_seen(recipe);
    // menu_only and recipe are written after reset() and before the reopening, so they are in
    // place when the book opens again.
    reset();
    menu_only = 0;
    recipe = 0;
    open_for_selected_firm();
    return true;
  }
  if (menu_recipes.visible && menu_recipes.detect()) {
    mark_seen(recipe);
    reset();
    menu_only = 1;
    recipe = 0;
    open_for_selected_firm();
    return true;
  }
  if (duplicate.visible && duplicate.detect()) {
    confirm.set_text(txt_recipe.get_text("RECIPEIN", 29));
    confirm.open();
    return true;
  }
  if (to_menu.visible && to_menu.detect()) {
    add_to_menu();
    return true;
  }
  if (designer.visible && designer.detect()) {
    const Firm* f = viewed_firm();
    if (!f || !viewed_menu()) return true;
    const u8 section = menu_section;
    const i32 shown_recipe = recipe;
    food_menu_interface.set_open_flag();
    food_menu_interface.open();
    const i32 p = food_menu_interface.page_of_recipe(shown_recipe);
    // current_page is set to an odd page, the first of a pair: a recipe on page 6 opens at 5, and
    // one on page 5 also at 5. Without a page for the recipe the menu stays where it opened.
    if (p > 0) food_menu_interface.current_page = i16(p % 2 == 0 ? p - 1 : p);
    // Coming from section 1 or 2, the section's first page takes precedence over the recipe's
    // page.
    if (section == 1 || section == 2) {
      const i32 g = section == 1 ? FdMenuIn::kSection1Group : FdMenuIn::kSection2Group;
      const i32 first = food_menu_interface.groups[g].first_page;
      if (first > 0) food_menu_interface.current_page = i16(first % 2 == 0 ? first - 1 : first);
    }
    close();
    reset();
    return true;
  }
  if (prev_recipe.visible && prev_recipe.detect(0, 0, -1, 0, 0, 1)) {
    step_recipe(-1);
    return true;
  }
  if (next_recipe.visible && next_recipe.detect(0, 0, -1, 0, 0, 1)) {
    step_recipe(1);
    return true;
  }
  if (ingredient_input()) return true;
  cursor_and_popup();
  if (view_popup.is_open()) return true;
  if (drag_turn(dish_view.get())) return true;
  return right_click_anywhere();
}

void RecipeIn::rebuild_after_duplicate() {
  if (menu_only)
    build_menu_lists();
  else
    open_for_selected_firm();
  if (RecipeTypeSlot* s = current_slot()) {
    scroll.set_range(1, std::max<i32>(1, i32(s->rows.size())), 1);
    if (shown())
      for (size_t i = 0; i < s->rows.size(); ++i)
        if (i32(s->rows[i]->tag) == recipe) {
          // The new copy can shift the rows, so the row number is found again from the recipe's
          // tag; i counts from 0, row from 1.
          s->rows[i]->push();
          row = i16(i + 1);
        }
  }
}

bool RecipeIn::script_input() {
  if (view_popup_input()) return true;
  if (contest.detect() || close_button.detect()) {
    close();
    reset();
    return true;
  }
  cursor_and_popup();
  if (view_popup.is_open()) return true;
  if (drag_turn(dish_view.get())) return true;
  return right_click_anywhere();
}

bool RecipeIn::offer_input() {
  if (supplier_panel.is_created() && supplier_panel.is_visible()) return supplier_panel.dispatch_input(0);
  if (view_popup_input()) return true;
  if (close_button.detect(27)) {
    close();
    reset();
    return true;
  }
  tab_input();
  if (close_dropdown_outside()) return true;
  if (!shown()) return false;
  if (dropdown_header_input(true)) return true;
  if (dropdown_open) return dropdown_input();
  if (prev_recipe.visible && prev_recipe.detect(0, 0, -1, 0, 0, 1)) {
    step_recipe(-1);
    return true;
  }
  if (next_recipe.visible && next_recipe.detect(0, 0, -1, 0, 0, 1)) {
    step_recipe(1);
    return true;
  }
  if (contest.detect()) {
    close();
    reset();
    return true;
  }
  if (ingredient_input()) return true;
  cursor_and_popup();
  if (view_popup.is_open()) return true;
  if (drag_turn(dish_view.get())) return true;
  return right_click_anywhere();
}

// consumed tells that the input was already used before this call. The pop-up and the list are
// still served then, but the buttons and the dish are not, and a true consumed is passed on in the
// result.
bool RecipeIn::contest_input(CookCont& c, bool consumed) {
  if (!open_flag) return consumed;
  if (view_popup_input()) return true;
  if (confirm.is_open() || message.is_open()) return consumed;
  if (close_dropdown_outside()) return true;
  if (!shown()) return consumed;
  if (dropdown_header_input(false)) return true;
  if (dropdown_open) return dropdown_input() || consumed;
  if (!consumed) {
    cursor_and_popup();
    if (view_popup.is_open() || drag_turn(dish_view.get())) consumed = true;
  }
  const bool choosing = c.phase == kContestEntered;
  if (!consumed && contest.visible && contest.detect()) {
    // The choice is handed over before close and reset, while recipe still holds it. In other
    // phases the same button just closes the book.
    if (choosing) cook_cont_cs_panel.set_recipe(recipe, &c);
    close();
    reset();
    consumed = true;
  }
  if (!consumed && choosing && contest_prev.visible && contest_prev.detect()) {
    step_contest_recipe(-1);
    consumed = true;
  }
  if (!consumed && choosing && contest_next.visible && contest_next.detect()) {
    step_contest_recipe(1);
    consumed = true;
  }
  if (!consumed && (c.phase == kContestCooking || c.phase == kContestJudged) && close_button.detect()) {
    close();
    reset();
    consumed = true;
  }
  return consumed;
}

bool RecipeIn::dropdown_input() {
  if (rb_tutorial_blocks()) return false;
  if (scroll.detect()) return true;
  RecipeTypeSlot* s = current_slot();
  if (!s) return right_click_anywhere();
  // The same range of entries that draw_dropdown gives rectangles; entries out of view may hold
  // old positions and must not be tested.
  const i32 p = scroll.pos, last = std::min<i32>(p + kDropRows - 1, i32(s->rows.size()));
  for (i32 i = p; i <= last; ++i) {
    Button2D& b = *s->rows[size_t(i - 1)];
    if (!b.detect()) continue;
    push_only(*s, i);
    row = i16(i);
    mark_seen(recipe);
    recipe = i32(b.tag);
    show_recipe();
    dropdown_open = 0;
    dropdown_time = Misc::get_time();
    return true;
  }
  return right_click_anywhere();
}

// ---- ingredient rows --------------------------------------------------------------

bool RecipeIn::over_row(const RecipeIngredientRow& r) const {
  auto on = [](const Button2D& b) { return b.visible && mouse.in_area(b.x1, b.y1, b.x2, b.y2); };
  // The arrows lie outside the row's rectangle, so they are tested on their own; without that,
  // moving onto an arrow would end the hover and the press would be missed.
  return mouse.in_area(r.row.x1, r.row.y1, r.row.x2, r.row.y2) || on(r.quality_up) || on(r.quality_down) ||
         on(r.enable) || on(r.disable);
}

bool RecipeIn::ingredient_input() {
  for (auto* list : {&required_rows, &optional_rows}) {
    const bool optional = list == &optional_rows;
    // Rows are asked from last to first, because arrows reach into neighbouring rows and the row
    // painted last lies on top.
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      RecipeIngredientRow& r = **it;
      if (!over_row(r)) continue;
      Ingredient* g = live_ingredient(r.ingredient);
      if (!g) continue;
      if (r.quality_down.visible && r.quality_down.detect(0, 0, -1, 0, 0, 1)) {
        // The arrows move the quality by 10 within 10 to 60, the same range a click on the bar can
        // give: one step up from 60 stays at 60.
        g->quality = std::max(10, g->quality - 10);
        return true;
      }
      if (r.quality_up.visible && r.quality_up.detect(0, 0, -1, 0, 0, 1)) {
        g->quality = std::min(60, g->quality + 10);
        return true;
      }
      if (can_choose_supplier(r.ingredient) && r.supplier.detect()) {
        supplier_panel.open(1, recipe, r.ingredient);
        return true;
      }
      // The bar begins where paint_ingredient_row draws the stars, 274 pixels into the row, so
      // mouse.x - bx is the offset of 0 to 50 that quality_of_bar_click works with.
      const i32 bx = r.row.x1 + 274;
      if (can_change_quality(r.ingredient) && mouse.click_count_in_area(bx, r.row.y1, bx + 50, r.row.y2, 0)) {
        g->quality = quality_of_bar_click(mouse.x - bx);
        return true;
      }
      if (optional) {
        if (r.enable.visible && r.enable.detect()) {
          g->costed = 1;
          r.disable.show();
          r.enable.hide();
          return true;
        }
        if (r.disable.visible && r.disable.detect()) {
          g->costed = 0;
          r.enable.show();
          r.disable.hide();
          return true;
        }
      }
    }
  }
  return false;
}

bool RecipeIn::can_change_quality(i32 ingredient) const {
  if (supplier_panel.is_visible() || view_popup.is_open() || message.is_open() || dropdown_open) return false;
  const Ingredient* g = live_ingredient(ingredient);
  if (!g || !g->costed || g->supplier || ingredient_secret(g->ingredient)) return false;
  if (script_mode || ingredients_mode) return false;
  // The stock the offer sets aside fixes its ingredient's quality.
  if (offer_mode)
    for (i16 id : offer_favor_food_panel.inventory_ids)
      if (id >= 1 && id <= inventory_array.size() && !inventory_array.is_deleted(id))
        if (const InventoryRecord* e = inventory_array[id]; e && e->ingredient == g->ingredient) return false;
  const i32 phase = contest_phase();
  return phase != kContestCooking && phase != kContestJudged;
}

bool RecipeIn::can_choose_supplier(i32 ingredient) const {
  const Ingredient* g = live_ingredient(ingredient);
  const Group* company = SuppIn::company();
  if (!g || !company || ingredients_mode) return false;
  // One supplier of the company that carries the ingredient is enough. The supplier now assigned
  // is not looked at, so the button stays available for changing it.
  for (i32 k = company->get_supplier_count(); k >= 1; --k) {
    const u16 id = company->get_supplier(k);
    if (supplier_res.has_id(id) && supplier_res[id].find_ingredient(g->ingredient)) return true;
  }
  return false;
}

// ---- the editing commands ---------------------------------------------------------

void RecipeIn::duplicate_recipe() {
  const Recipe* R = shown();
  if (!R) return;
  // The copy gets the same catalogue entry and tag, and its ingredients are added one by one with
  // the original's values, including the supplier and the costed flag. If no live recipe comes
  // back, the method ends without a message.
  const i32 n = recipe_array.add(R->catalogue_id, false, R->tag);
  Recipe* copy = rb_live(n);
  if (!copy) return;
  for (i32 i = R->ingredient_count(); i >= 1; --i)
    if (const Ingredient* g = R->get_ingredient(i))
      copy->add_ingredient(g->ingredient, g->quality, g->price_factor, g->costed, g->supplier);
  message.set_text(txt_recipe.get_text("RECIPEIN", 2, copy->name));
  message.open();
}

void RecipeIn::add_to_menu() {
  FoodMenu* m = viewed_menu();
  const Recipe* R = shown();
  if (!m || !R || !recipe_res.has_id(R->catalogue_id)) return;
  const i32 t = recipe_type_for_firm(recipe_res[R->catalogue_id], viewed_firm());
  const char* type_name = RecipeRes::is_valid_type(t) ? recipe_res.get_type(t).name : "";
  if (menu_section == 0) {
    // An unknown type has a limit of 0, so nothing of it is added. With a limit of 10 the tenth
    // dish still goes in and the eleventh gets text 11.
    const i32 limit = RecipeRes::is_valid_type(t) ? recipe_res.get_type(t).menu_max : 0;
    if (m->count_dishes_of_type(t) < limit) {
      // Asked before add_dish, since afterwards the dish would be found in either case. It picks
      // the message; add_dish is called both times.
      const bool already = m->find_dish(u16(recipe)) != 0;
      message.set_text(txt_recipe.get_text("RECIPEIN", already ? 19 : 18, R->name));
      m->add_dish(u16(recipe), price, 1, 0, 0);
    } else {
      message.set_text(txt_recipe.get_text("RECIPEIN", 11, type_name));
    }
  } else {
    FoodMenuSection* sec = m->section(menu_section);
    const i32 number = menu_section;
    // The order of the tests picks the message: a recipe already in the section gets text 15, one
    // just added gets 28. What is left was not added, with text 16 for type 1 and otherwise text
    // 14, which names the type and the section.
    if (sec && sec->find(u16(recipe), u16(t)))
      message.set_text(txt_recipe.get_text("RECIPEIN", 15, number));
    else if (sec && m->add_to_section(menu_section, u16(recipe), true))
      message.set_text(txt_recipe.get_text("RECIPEIN", 28, R->name, number));
    else if (t == 1)
      message.set_text(txt_recipe.get_text("RECIPEIN", 16));
    else
      message.set_text(txt_recipe.get_text("RECIPEIN", 14, type_name, number));
  }
  message.open();
}
