// What the tutorials share: the input gate (which control under the cursor
// a step lets the player use), the arrows led through the interior build
// catalogue to a tab or a tile, and the top-storey room test. Each control
// is read from its own panel; nothing here changes another panel.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/tables/furni_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/custom_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/rest_pane.h"
#include "play/script/tutorial.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/room.h"

namespace {

bool gate_cursor_in(i32 x1, i32 y1, i32 x2, i32 y2) { return mouse.in_area(x1, y1, x2, y2) != 0; }

// A code that no created button carries gives a null button, which cursor_over reports as not
// hovered.
bool gate_over_bottom(const char* code) { return TutorIn::cursor_over(TutorIn::bottom_button(code)); }

bool gate_over_any_bottom(std::initializer_list<const char*> codes) {
  for (const char* c : codes)
    if (gate_over_bottom(c)) return true;
  return false;
}

// True when a visible tab under the cursor has one of the given tags.
bool gate_over_tab(const std::vector<Button2D*>& list, std::initializer_list<u32> ids) {
  for (const Button2D* b : list)
    if (TutorIn::cursor_over(b))
      for (u32 id : ids)
        if (b->tag == id) return true;
  return false;
}

// `want` is a plain function pointer, so the lambdas passed in cannot capture anything; it is
// asked only about a tile under the cursor.
bool gate_over_tile(bool (*want)(u32 entry)) {
  for (const Button2D* b : interior_panel.tiles)
    if (TutorIn::cursor_over(b) && want(b->tag)) return true;
  return false;
}

// Expects four values in the order left, top, right, bottom.
bool gate_over_rect(const i16* r) { return gate_cursor_in(r[0], r[1], r[2], r[3]); }

// The open test comes first, so the rectangle of a closed popup lets nothing through.
bool gate_over_open_popup(const PopUpWin& w) { return w.is_open() && gate_cursor_in(w.x1, w.y1, w.x2, w.y2); }

bool gate_over_any(std::initializer_list<const Button2D*> buttons) {
  for (const Button2D* b : buttons)
    if (TutorIn::cursor_over(b)) return true;
  return false;
}

// Rule 5 over the recipe book: its meal-type tabs in tutorial 2's step 2,
// its duplicate, designer and list buttons in step 6, the contest button
// in tutorial 5's step 6; the rest of the book is free.
bool gate_over_recipe_book(i32 n, i32 s) {
  const RecipeIn& book = recipe_menu_interface;
  if (n == 2 && s == 2) {
    // The smaller count keeps the loop inside `slots` even if the recipe table has more types than
    // the book has tabs.
    const i32 types = std::min<i32>(recipe_res.type_count(), RecipeIn::kTypes);
    for (i32 t = 0; t < types; ++t)
      if (TutorIn::cursor_over(&book.slots[t].tab)) return false;
  }
  if (n == 2 && s == 6 && gate_over_any({&book.duplicate, &book.designer, &book.all_recipes, &book.menu_recipes}))
    return false;
  if (n == 5 && s == 6 && TutorIn::cursor_over(&book.contest)) return false;
  return gate_cursor_in(book.x1, book.y1, book.x2, book.y2);
}

// Rule 5 over the food menu designer: -1 when it decides nothing. The
// first area is the bottom tool bar, the second the book.
i32 gate_over_food_menu(i32 n, i32 s) {
  const FdMenuIn& menu = food_menu_interface;
  if (n == 2 && s == 1) {
    // Tested before the tool bar, so the add button stays usable in this step even where the bar's
    // refusal would cover it.
    if (TutorIn::cursor_over(&menu.add_button)) return 1;
    if (TutorIn::cursor_over(&menu.close_button) || gate_over_rect(menu.tool_bar)) return 0;
  }
  if (gate_over_rect(menu.tool_bar) || gate_over_rect(menu.book) || gate_over_any({&menu.next_page, &menu.prev_page}))
    return 1;
  return -1;
}

// Rule 6 over the staff panel: -1 when it decides nothing.
i32 gate_over_staff_panel() {
  const ChefIn& staff = chef_panel;
  // These three are refused before the panel's rectangle is tested, since that test would let them
  // through.
  if (gate_over_any({&staff.btn_next_rest, &staff.btn_back_rest, &staff.btn_transfer})) return 0;
  if (gate_cursor_in(staff.panel_x1, staff.panel_y1, staff.panel_x2, staff.panel_y2)) return 1;
  for (const PopUpWin* w : {&staff.popup_1, &staff.popup_2, &staff.popup_3, &staff.popup_4})
    if (gate_over_open_popup(*w)) return 1;
  return -1;
}

// The report window's tab of a tooltip code.
bool gate_over_report_tab(const char* tooltip) {
  for (const Button2D& b : report_panel.tabs)
    if (b.created && std::strcmp(b.tooltip_code, tooltip) == 0 && TutorIn::cursor_over(&b)) return true;
  return false;
}

// Rule 3 inside the interior build panel's rectangle.
bool gate_inside_catalogue(i32 n, i32 s) {
  // The order matters: the first test that matches decides, and a control none of them names is
  // allowed. In tutorial 1 at step 15, category tabs 4 and 5 are refused while the tiles, blocked
  // up to step 13, are free again.
  InterIn& p = interior_panel;
  if (n == 1 && s <= 13 && gate_over_tile([](u32) { return true; })) return false;
  if (n == 1 && s == 13 && gate_over_tab(p.category_tabs, {9, 10, 11})) return false;
  if (n == 1 && s >= 14 && s <= 17 && gate_over_tab(p.category_tabs, {4, 5})) return false;
  // Returns early so that the page tab test at the end cannot refuse the delete button in this
  // step.
  if (n == 2 && s == 5 && TutorIn::cursor_over(&p.delete_item)) return true;
  // Up to step 4 only the tile of entry 3 can be used; hovering over another tile refuses the
  // input.
  if (n == 6 && s <= 4 && gate_over_tile([](u32 e) { return e != 3; })) return false;
  if (n == 6 && s <= 4 && TutorIn::cursor_over(&p.add_room)) return false;
  if (n == 6 && s <= 7 && TutorIn::cursor_over(&p.delete_room)) return false;
  // Page tabs 1 and 4 are held back only in tutorials 1 and 2.
  if (n > 2) return true;
  return !gate_over_tab(p.page_tabs, {1, 4});
}

}  // namespace

// The pointer leads into the bottom bar's own button list; the caller does not own it.
const Button2D* TutorIn::bottom_button(const char* tooltip) {
  for (const Button2D& b : bot_menu_bar.buttons)
    if (b.created && std::strcmp(b.tooltip_code, tooltip) == 0) return &b;
  return nullptr;
}

bool TutorIn::cursor_over(const Button2D* b) {
  return b && b->created && b->visible && gate_cursor_in(b->x1, b->y1, b->x2, b->y2);
}

// The numbered rules run in order and the first one that decides ends the search; input that none
// of them accepts is refused. Moving a rule can therefore change the result where panels overlap.
bool TutorIn::input_allowed() {
  const i32 n = tutorial.tutorial_id(), s = tutorial.cur_step();
  const bool in_game = sys.view_mode == 3;
  const i8 mode = city_view.current_mode().get();
  const i32 bar_top = i32(screen_layout.height) - BotBarIn::kHeight;
  // 1.
  if (n == 6 && s >= 11 && s <= 16 && mouse.y >= bar_top && !gate_over_bottom("BOption")) return false;
  // 2.
  if (in_game && mode == 0 && gate_over_bottom("BOption")) return true;
  // 3.
  if (in_game && mode >= 1 && mode <= 9) {
    if (gate_over_any_bottom({"BInter", "BOption"})) return true;
    InterIn& p = interior_panel;
    if (p.is_visible()) {
      // The delete buttons are refused here only outside the panel's rectangle. Inside it,
      // gate_inside_catalogue has the final word and the later rules are not reached.
      if (!gate_cursor_in(p.x1, p.y1, p.x2, p.y2)) {
        if (cursor_over(&p.delete_item) || cursor_over(&p.delete_room)) return false;
      } else {
        return gate_inside_catalogue(n, s);
      }
    }
  }
  // 4.
  if (option_menu.is_visible()) {
    // The game option menu is looked at only while this one is hidden. A cursor outside both their
    // areas is not refused yet but goes on to the next rules.
    if (gate_cursor_in(option_menu.x1, option_menu.y1, option_menu.x2, option_menu.y2)) return true;
    for (const PopUpWin& w : option_menu.popups)
      if (gate_over_open_popup(w)) return true;
  } else if (game_option_menu.is_open()) {
    const GameOptionMenu& g = game_option_menu;
    if (gate_cursor_in(g.x1, g.y1, g.x2, g.y2) || gate_over_open_popup(g.confirm)) return true;
    const InputBox& box = g.name_box;
    if (box.is_open() && gate_cursor_in(box.x1, box.y1, box.x2, box.y2)) return true;
  }
  // 5.
  if (n >= 2) {
    if (in_game && gate_over_any_bottom({"BRecipe", "BMenu"})) return true;
    // A false from the book is no final refusal: the checks go on, and another open panel under
    // the cursor may still accept the input.
    if (recipe_menu_interface.is_open() && gate_over_recipe_book(n, s)) return true;
    // Here 1 and 0 are both final, and only -1 passes the question on to the next panel.
    if (food_menu_interface.is_open())
      if (const i32 v = gate_over_food_menu(n, s); v >= 0) return v == 1;
    for (const Panel2D* p :
         {static_cast<const Panel2D*>(&beverage_panel), static_cast<const Panel2D*>(&supplier_panel)})
      if (p->is_visible() && gate_cursor_in(p->x1, p->y1, p->x2, p->y2)) return true;
  }
  // 6.
  if (n >= 3) {
    if (in_game && gate_over_any_bottom({"BRest", "BCust", "BChef", "BReport"})) return true;
    // In tutorial 6 at step 25 these two are refused at once, without trying the later rules.
    if (in_game && gate_over_any_bottom({"BPlay", "BStop"})) return !(n == 6 && s == 25);
    // While this panel is open, input that gets this far passes wherever the cursor is.
    if (restaurant_panel.is_open()) return true;
    if (customer_panel.is_open() && gate_cursor_in(8, 32, 240, customer_panel.bottom)) return true;
    if (chef_panel.is_open())
      if (const i32 v = gate_over_staff_panel(); v >= 0) return v == 1;
    // Being inside the window is enough, except that tutorial 3 keeps the player off two of its
    // tabs.
    if (report_panel.is_visible() && gate_cursor_in(report_panel.x1, report_panel.y1, report_panel.x2, report_panel.y2))
      return !(n == 3 && (gate_over_report_tab("RepoMana") || gate_over_report_tab("RepoList")));
  }
  // 7.
  if (n < 4) return false;
  // 8.
  return gate_over_any_bottom({"BFup", "BFdown", "WallOff"});
}

// Leads the player one click at a time: while another page is open the arrow goes to the page tab,
// and once the page matches, a later call points at the category tab.
void TutorIn::point_at_catalogue_tab(i16 page, i16 category) {
  InterIn& p = interior_panel;
  if (!p.is_visible()) return;
  if (p.page_id() != page) {
    for (const Button2D* b : p.page_tabs)
      if (b->tag == u32(page)) point_at(b->x1, b->y1, b->x2, b->y2);
    return;
  }
  // Searched from the end, so if two tabs share the tag the last one gets the arrow.
  for (auto it = p.category_tabs.rbegin(); it != p.category_tabs.rend(); ++it)
    if ((*it)->tag == u32(category)) {
      point_at((*it)->x1, (*it)->y1, (*it)->x2, (*it)->y2);
      return;
    }
}

// Points at the first matching tile on show, or at the tab that leads to it. An `item_id` of 0
// accepts any item whose type is `value`.
void TutorIn::point_at_catalogue_item(i16 page, i16 category, i32 value, i32 item_id) {
  InterIn& p = interior_panel;
  if (!p.is_visible()) return;
  // With a single category tab or none there is nothing to switch to, so a differing category does
  // not send the arrow back to the tabs.
  if (p.page_id() != page || (p.category_id() != category && p.category_tabs.size() > 1)) {
    point_at_catalogue_tab(page, category);
    return;
  }
  if (p.first_tile < 1) return;
  const InterIn::Grid g = InterIn::grid_for(p.category_id());
  // Tile numbers start at 1 and the last page may be partly filled: from first tile 13 with 3 rows
  // of 4 and 20 tiles, the range is 13 to min(24, 20), so 20.
  const i32 last = std::min(p.first_tile + g.rows * g.columns - 1, p.tile_count());
  const bool items = FurniRes::table_of(p.category_id()) == FurniTable::items;
  for (i32 t = p.first_tile; t <= last; ++t) {
    const Button2D* b = p.tiles[size_t(t - 1)];
    // The tag is the tile's entry number. Page 4 compares it with `value` directly; the other
    // pages use it as an item number, checked with has_id before the item table is read.
    const i32 e = i32(b->tag);
    bool hit;
    if (page == 4)
      hit = category == 8 && e == value;
    else
      hit = items && item_res.has_id(e) && item_res[e].type == value && (item_id == 0 || e == item_id);
    if (hit) {
      point_at(b->x1, b->y1, b->x2, b->y2);
      return;
    }
  }
}

// Storeys count from 0, so in a building of three the shown one must be number 2.
bool TutorIn::top_floor_has_room(i16 kind) {
  const Firm* f = city_view.get_viewed_firm();
  const Floor* storey = city_view.get_floor();
  if (!f || !storey || storey->floor_no != f->get_floor_count() - 1) return false;
  const i32 r = city_view.room;
  // Rejects no room and a deleted one before the room array is read.
  if (r <= 0 || room_array.is_deleted(r)) return false;
  // The selected room must also be listed on the shown storey; one that belongs to another storey
  // gives false whatever its kind.
  for (i32 i = 1; i <= storey->room_count(); ++i)
    if (storey->get_room(i) == r) return room_array[r]->kind == kind;
  return false;
}
