// The staff panel's two chef pages besides the skills: the inventory (what
// the chef carries, with a trash button a slot) and the status (what the
// chef cooks, and the restaurant's queue of dishes no chef took yet).
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

// Draws two pages about the selected chef and takes their clicks, with images and texts in
// separate passes. The inventory page keeps a trash button for each entry carried, built by
// build_inventory and moved by draw_inventory, so the buttons must be rebuilt whenever the entries
// or the chef change. The status page keeps no list of its own: cooking_order and queue_orders
// read the chef's order and the restaurant's orders afresh in each pass. Both pages check that
// records still exist before using them, as recipes and orders can be deleted while the panel is
// open.
constexpr ColorRGBA kPageWhite{255, 255, 255, 255};
// The pages' headings and names stand on the panel's dark wood: white,
// where black would not read.
constexpr ColorRGBA kPageInk = kPageWhite;
constexpr i16 kSlotTop = 256, kSlotH = 32, kQueueTop = 410, kQueueRowH = 20;

void put_page(i16 x, i16 y, const char* name, const BmpRes* set, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name, set, kPageWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

const char* page_text(i32 n) { return txt_chefin.get_text("CHEFIN", n); }

// The minutes one clock stands for, read once.
i16 minutes_a_clock() {
  // The table is read at the first call and the value kept, so the table has to be loaded by then.
  static const i16 n = i16(gameplay_int(game_play_res.value("RECIPEIN", "NUMMIN")));
  return n;
}

void put_stars(i16 y, float stars, bool half, const BmpRes* set) {
  u8 kinds[5];
  const i32 n = ChefIn::star_kinds(stars, half, kinds);
  for (i32 j = 0; j < n; ++j) put_page(i16(63 + 12 * j), y, kinds[j] == 1 ? "star_fu" : "star_ha", set);
}

}  // namespace

// Fills kinds with 1 for a full star and 2 for a half one and returns how many entries were set;
// the rest stay unwritten. For 3.5 stars with half set the entries are 1, 1, 1, 2 and the result
// is 4. Values above 5 stop at five full stars.
i32 ChefIn::star_kinds(float stars, bool half, u8 kinds[5]) {
  i32 n = i32(stars), count = 0;
  for (i32 j = 1; j <= 5; ++j, --n) {
    if (n >= 1)
      kinds[count++] = 1;
    else if (n == 0 && half)
      kinds[count++] = 2;
    else
      break;
  }
  return count;
}

// A dish without a time shows no clock, so the division into clocks is asked only for times of at
// least 1.
i32 ChefIn::status_clocks(i32 total_time, i32 per_clock) {
  return total_time < 1 ? 0 : RecipeIn::clock_count(total_time, per_clock);
}

// ---- inventory ---------------------------------------------------------------------

UnitChef* ChefIn::page_chef() const { return sel_chef > 0 ? chef_at(sel_chef) : nullptr; }

// Makes a trash button for every entry carried, not just for the visible rows, so that button i
// belongs to entry i + 1. With no chef selected it only clears the buttons and the scroll range.
void ChefIn::build_inventory() {
  while (!trash_buttons.empty()) {
    if (trash_buttons.back()) trash_buttons.back()->destroy();
    trash_buttons.pop_back();
  }
  UnitChef* ch = page_chef();
  const i32 n = ch ? ch->inventory_count() : 0;
  for (i32 i = 0; i < n; ++i) {
    auto b = std::make_unique<Button2D>();
    // The height of 0 is provisional; draw_inventory places the button beside its slot.
    b->create(29, 0, bmp_chef, "trashU", "trashD", "trashO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    b->set_tooltip("TrashInv");
    trash_buttons.push_back(std::move(b));
  }
  // One entry more than fits gives an end of 2, and a list that fits gives 0. The position goes
  // back to the start either way.
  if (n > inventory_rows)
    sb_inventory.set_range(0, n - inventory_rows + 1, 0);
  else
    sb_inventory.set_range(0, 0, 0);
}

void ChefIn::draw_inventory() {
  sb_inventory.paint(7);
  UnitChef* ch = page_chef();
  if (!ch) return;
  const i32 n = ch->inventory_count();
  const i32 p = sb_inventory.pos;
  // Draws an empty slot and registers the help areas for its name, quantity and quality. Entries
  // and unused slots share it, so both look alike.
  auto slot = [&](i32 i, i16 y0) {
    put_page(24, y0, i % 2 ? "inslotLi" : "inslotDa", bmp_chef);
    help.set_help_code(24, y0, 152, i16(y0 + 16), "InvName");
    help.set_help_code(24, i16(y0 + 16), 104, i16(y0 + 32), "InvQuan");
    help.set_help_code(104, i16(y0 + 16), 152, i16(y0 + 32), "InvQual");
  };
  // Runs over all entries, not just the visible ones, because the buttons of entries scrolled away
  // have to be disabled here; otherwise they could still be hit.
  for (i32 i = 0; i < n; ++i) {
    const i32 d = i - p;
    const i16 y0 = i16(kSlotTop + kSlotH * d);
    Button2D* trash = get_trash_button(i16(i + 1));
    if (trash) trash->set_rect(29, i16(y0 + 17), -1, -1);
    if (d < 0 || d >= inventory_rows) {
      if (trash) trash->disable();
      continue;
    }
    slot(i, y0);
    if (const InventoryRecord* r = ch->get_inventory(i + 1)) {
      // Quality above 100 counts as full. The bar is 40 pixels at most, so a quality of 25 gives
      // 10, and a width of 0 is skipped.
      const float q = r->quality <= 100 ? float(r->quality) / 100.0f : 1.0f;
      const i16 w = i16(40 * q);
      if (w > 0)
        view_2d.put_bitmap(108, i16(y0 + 20), "insbar", bmp_chef, kPageWhite, 0, 0, 0, 0, 0, w, 8, 0, i16(40 * q + 108),
                           i16(y0 + 28));
    }
    if (trash) trash->enable(), trash->paint(7);
  }
  // Fills the remaining rows with empty slots when the chef carries fewer entries than the page
  // has room for.
  for (i32 i = n; i < inventory_rows; ++i) slot(i, i16(kSlotTop + kSlotH * (i - p)));
}

void ChefIn::draw_inventory_texts() {
  put_text(font_verdana_10_bold, 24, 238, page_text(57), -1, kPageInk);
  UnitChef* ch = page_chef();
  if (!ch) return;
  const i32 p = sb_inventory.pos;
  for (i32 i = p; i < ch->inventory_count() && i - p < inventory_rows; ++i) {
    const InventoryRecord* r = ch->get_inventory(i + 1);
    if (!r) continue;
    const i16 y0 = i16(kSlotTop + kSlotH * (i - p));
    const char* name = nullptr;
    // Kind 0 is looked up among the items and kind 1 among the ingredients. An id missing from its
    // table leaves the name null, and no name is drawn.
    if (r->kind == 0) {
      if (item_res.has_id(r->other_id)) name = item_res[r->other_id].name;
    } else if (r->kind == 1 && ingred_res.has_id(r->ingredient)) {
      // A special name for this ingredient and quality comes first; the plain ingredient name is
      // used only when there is none.
      name = supplier_res.find_super_ingredient(r->ingredient, float(r->quality));
      if (!name) name = ingred_res[r->ingredient].name;
    }
    if (name) put_text(font_verdana_10_bold, 34, i16(y0 + 2), name, 144);
    char quantity[48];
    if (r->kind == 1 && ingred_res.has_id(r->ingredient)) {
      float amount = 0;
      i32 unit = 0;
      // Ingredient amounts are stored in purchase units and converted for display. A unit outside
      // the table leaves the number without a unit name, and the fraction is cut off.
      ingred_res.to_display_units_from_purchase(r->amount, r->ingredient, amount, unit);
      const char* unit_name = unit >= 1 && unit <= ingred_res.unit_count() ? ingred_res.unit_info(unit).name : "";
      std::snprintf(quantity, sizeof quantity, "%d %s", i32(amount), unit_name);
    } else if (r->kind == 0) {
      // An item has no unit: its amount alone.
      std::snprintf(quantity, sizeof quantity, "%d", i32(r->amount));
    } else {
      continue;
    }
    put_text_centre(font_verdana_10_bold, 34, i16(y0 + 18), 92, i16(y0 + 30), quantity);
  }
}

bool ChefIn::detect_inventory() {
  if (sb_inventory.detect()) return true;
  UnitChef* ch = page_chef();
  if (!ch) return false;
  for (size_t i = 0; i < trash_buttons.size(); ++i) {
    if (!trash_buttons[i] || !trash_buttons[i]->detect()) continue;
    // The entry may have gone since the buttons were built, so the index is checked against the
    // present count. Entries count from 1, buttons from 0.
    if (i32(i) < ch->inventory_count()) ch->remove_inventory(i32(i) + 1);
    // Removing an entry shifts those after it, so the buttons are made anew. The loop has to end
    // here, as the list it was running over has been replaced.
    build_inventory();
    return true;
  }
  return false;
}

// ---- status and cooking queue ---------------------------------------------------------

FoodOrder* ChefIn::cooking_order(Recipe** recipe) const {
  // Every step can fail: no chef, no order, an order without a dish, a deleted recipe or one
  // outside the catalogue. All of them give null, and recipe is written only on success.
  UnitChef* ch = page_chef();
  FoodOrder* o = ch ? ch->get_current_order(false) : nullptr;
  // An order whose recipe is gone is not cooked.
  Recipe* r = o && o->has_dish() && !recipe_array.is_deleted(o->recipe) ? recipe_array[o->recipe] : nullptr;
  if (!r || !recipe_res.has_id(r->catalogue_id)) return nullptr;
  if (recipe) *recipe = r;
  return o;
}

// Null means the dish can no longer be named. The order still counts in the queue, and its row is
// drawn without icons or name.
const RecipeInfo* ChefIn::queue_dish(const FoodOrder& o) {
  if (!o.dish || recipe_array.is_deleted(o.dish->recipe)) return nullptr;
  const Recipe* r = recipe_array[o.dish->recipe];
  return r && recipe_res.has_id(r->catalogue_id) ? &recipe_res[r->catalogue_id] : nullptr;
}

// Counts the waiting orders and, when out is given, also collects them in the restaurant's order.
// One method serves both uses so that the count and the rows follow the same rule.
i32 ChefIn::queue_orders(std::vector<const FoodOrder*>* out) const {
  Firm* f = viewed_firm();
  if (!f) return 0;
  i32 n = 0;
  for (i32 i = 1; i <= f->get_food_order_count(); ++i) {
    const i32 record = f->get_food_order(i);
    // The restaurant's list may hold empty or deleted records, which must be sorted out before the
    // array is read.
    if (record <= 0 || food_order_array.is_deleted(record)) continue;
    const FoodOrder* o = food_order_array[record];
    // Waiting means a live order with a dish, still in state 0 and with unit_flag clear.
    if (!o || !o->live || !o->has_dish() || o->state != 0 || o->unit_flag) continue;
    if (out) out->push_back(o);
    ++n;
  }
  return n;
}

// Sets only the end of the range, so the user's place in the queue is not reset at each draw. One
// order more than fits gives an end of 2.
void ChefIn::update_queue_range() {
  if (!viewed_firm()) return;
  const i32 q = queue_orders(nullptr);
  sb_queue.set_last(q > queue_rows ? q - (queue_rows - 1) : 0);
}

void ChefIn::draw_status() {
  help.set_help_code(63, 311, 163, 329, "ChStSk");
  help.set_help_code(63, 335, 163, 353, "ChStRr");
  help.set_help_code(63, 359, 163, 377, "ChStOrr");
  help.set_help_code(63, 387, 163, 405, "ChStCt");
  put_page(63, 311, "stGuaBg", bmp_chef, 135);
  put_page(16, i16(lists_bottom - 23), "queueBot", bmp_chef);
  Recipe* R = nullptr;
  if (cooking_order(&R)) {
    const RecipeInfo& I = recipe_res[R->catalogue_id];
    put_page(24, 264, "stPreBg", bmp_chef);
    put_page(21, 269, I.code, bmp_recipe_preview, 67, 301);
    i32 s = 0;
    // page_chef cannot be null here, since cooking_order succeeds only with a chef.
    page_chef()->get_recipe_skill(R->record, false, s);
    // Full skill is 72 pixels: a skill of 50 gives 36, so the gauge ends at x = 100. Above 100 it
    // stays at full width.
    const float w = s > 100 ? 72.0f : float(s) / 100.0f * 72.0f;
    if (i16(64 + w) > 64) put_page(64, 312, "stGuage", bmp_chef, i16(64 + w), 327);
    bool half = false;
    const float quality = R->quality_stars(0, false, false);
    // Any fraction of the ingredient quality earns a half star, while for the rating
    // rating_to_stars decides about the half itself.
    put_stars(335, quality, quality - float(i32(quality)) > 0, bmp_chef);
    const float rating = Game::rating_to_stars(float(R->food_rating(u16(sel_chef), 0, 1)), &half);
    put_stars(359, rating, half, bmp_chef);
    const i32 t = I.total_step_time();
    const i32 clocks = status_clocks(t, minutes_a_clock());
    for (i32 j = 1; j <= clocks; ++j) put_page(i16(63 + 12 * (j - 1)), 387, "time", bmp_chef);
  }
  put_page(24, 308, "stSkill", bmp_chef);
  put_page(24, 332, "stIngred", bmp_chef);
  put_page(24, 352, "stRate", bmp_chef);
  put_page(24, 378, "stClock", bmp_chef);
  // Orders come and go between draws, so the range is renewed just before the bar is painted.
  update_queue_range();
  sb_queue.paint(7);
  if (!viewed_firm()) return;
  std::vector<const FoodOrder*> queue;
  queue_orders(&queue);
  const i32 p = sb_queue.pos;
  // Indexed directly by dish type, and the next table by cuisine. Entry 0 only fills the place, as
  // the checks below let through 1 and up.
  static constexpr const char* kCourses[16] = {"",     "bre",  "app",   "soup",  "main",  "des",   "cHot", "cIced",
                                               "cTea", "cOth", "cFood", "dCake", "dPast", "dSorb", "dOth", "dBev"};
  static constexpr const char* kCuisines[7] = {"", "usa", "french", "italian", "german", "coffee", "dessert"};
  for (i32 k = p; k < i32(queue.size()) && k - p < queue_rows; ++k) {
    const i16 y = i16(kQueueTop + kQueueRowH * (k - p));
    put_page(20, y, k % 2 ? "queueLi" : "queueDa", bmp_chef);
    const RecipeInfo* I = queue_dish(*queue[size_t(k)]);
    if (!I) continue;
    if (const i32 type = I->default_type(); type >= 1 && type <= 15) put_page(32, i16(y + 2), kCourses[type], bmp_chef);
    if (const i32 c = I->main_class(); c >= 1 && c <= 6) put_page(19, i16(y - 2), kCuisines[c], bmp_chef);
  }
}

void ChefIn::draw_status_texts() {
  put_text(font_verdana_10_bold, 24, 238, page_text(58), -1, kPageInk);
  if (UnitChef* ch = page_chef()) {
    Recipe* R = nullptr;
    if (cooking_order(&R)) {
      const RecipeInfo& I = recipe_res[R->catalogue_id];
      put_text(font_verdana_10_bold, 24, 252, page_text(19), -1, kPageInk);
      put_text_paragraph(font_verdana_10, 68, 268, 163, 308, R->name, 2, kPageInk);
      i32 s = 0;
      ch->get_recipe_skill(R->record, false, s);
      put_text(font_verdana_10_bold, 141, 312, misc.format_int(s, 3));
      // The figure is the mean of the dish's base value and its ingredient quality: 60 and 80 show
      // as 70.
      put_text(font_verdana_10_bold, 138, 336,
               misc.format_int(i32((float(I.base_value) + R->ingredient_quality(0)) / 2.0f), 3));
      put_text(font_verdana_10_bold, 138, 360, misc.format_int(R->food_rating(u16(sel_chef), 0, 1), 3));
    } else {
      put_text_paragraph(font_verdana_10, 24, 252, 163, 308, txt_chefin.get_text("CHEFIN", 20, ch->get_name()), 2,
                         kPageInk);
    }
  }
  std::vector<const FoodOrder*> queue;
  // The whole queue is counted, not just the visible rows, and this total is the number at the
  // foot of the page.
  const i32 q = queue_orders(&queue);
  const i32 p = sb_queue.pos;
  for (i32 k = p; k < i32(queue.size()) && k - p < queue_rows; ++k)
    if (const RecipeInfo* I = queue_dish(*queue[size_t(k)]))
      put_text(font_verdana_10, 61, i16(413 + kQueueRowH * (k - p)), I->name, 147);
  put_text_paragraph(font_verdana_10, 24, i16(lists_bottom - 21), 134, i16(lists_bottom + 7), page_text(70), 2);
  const char* count = misc.format_short(i16(q), 1);
  font_verdana_12_bold_outline_shadow.put_right(164, i16(lists_bottom - 19), count, kPageWhite);
  // The count is written directly through the font and not by put_text, so its log entry is added
  // by hand.
  if (text_log)
    text_log->push_back(
        {ChefText::kAt, &font_verdana_12_bold_outline_shadow, 164, i16(lists_bottom - 19), -1, -1, count});
}

// After the scroll bar, only the picture of the dish being cooked reacts, and only while there is
// one.
bool ChefIn::detect_status() {
  if (sb_queue.detect()) return true;
  Recipe* R = nullptr;
  if (!cooking_order(&R) || !mouse.single_click_in_area(24, 264, 64, 304, 0)) return false;
  // The other windows are closed before the recipe menu opens. The recipe is selected last, once
  // the menu has been opened for the restaurant.
  city_view.close_interfaces(true, true, false);
  recipe_menu_interface.set_open_flag();
  recipe_menu_interface.open_for_selected_firm();
  recipe_menu_interface.select_recipe(R->record);
  return true;
}
