// The chef assignment panel: its chefs and ingredient rows in the three
// modes, the choice held until OK, and the chef's figure.
#include "play/panels/people/chef_as_in.h"

#include <algorithm>

#include "app/mouse.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/ingredient.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cc_cks_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

ChefAsIn chef_assignment_panel;
BmpRes chef_assignment_res;

namespace {

constexpr float kChefAsBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
constexpr float kChefAsCamX = -2.0f, kChefAsCamZ = 72.0f, kChefAsCamAngle = 20.5f, kChefAsCamDist = 35.0f;

// Record numbers run from 1, so 0, a number past the end and a deleted record all come back as
// null, and callers need just that one test.
Recipe* ca_live_recipe(i32 r) {
  return r >= 1 && r <= recipe_array.size() && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr;
}

InventoryRecord* ca_live_inventory(i32 r) {
  return r >= 1 && r <= inventory_array.size() && !inventory_array.is_deleted(r) ? inventory_array[r] : nullptr;
}

bool ca_holds(const std::vector<i16>& list, i32 v) { return std::find(list.begin(), list.end(), i16(v)) != list.end(); }

// A dish keeps its stock as u16, so the value is cast to that type rather than to the i16 of the
// panel's own lists.
bool ca_holds_stock(const FoodMenuDish& d, i32 v) {
  return std::find(d.stock.begin(), d.stock.end(), u16(v)) != d.stock.end();
}

// The restaurant's chefs from its last unit to its first, hidden ones
// passed over.
std::vector<i16> ca_listed_chefs() {
  std::vector<i16> out;
  const Firm* f = chefin::viewed_firm();
  if (!f) return out;
  for (i32 i = f->unit_count(); i >= 1; --i) {
    const Unit* u = chefin::firm_unit(*f, i);
    // chef_at gives null for a unit that is no chef, which keeps the restaurant's other people out
    // of the list.
    if (u && chefin::chef_at(i32(u->f.record_no)) && (u->f.flags & Unit::kScriptFlag) == 0)
      out.push_back(i16(u->f.record_no));
  }
  return out;
}

// The last position of the unit in the list, 0 when absent.
i32 ca_last_position_of(const std::vector<i16>& list, i32 unit) {
  // The search runs backwards, so a duplicate yields its highest place: unit 4 in {4, 7, 4} gives
  // 3. Positions are 1-based, which leaves 0 free for absent.
  for (i32 i = i32(list.size()); i >= 1; --i)
    if (list[size_t(i - 1)] == unit) return i;
  return 0;
}

}  // namespace

// ---- life cycle -----------------------------------------------------------------

bool ChefAsIn::Init() {
  // The panel is centred and its far corner is inclusive: on an 800 by 600 screen x0 is (800 -
  // 344) / 2 = 228, y0 is (600 - 283) / 2 = 158, and x2 becomes 228 + 344 - 1 = 571.
  x0 = i16((screen_layout.width - kWidth) / 2);
  y0 = i16((screen_layout.height - kHeight) / 2);
  x1 = x0, y1 = y0, x2 = i16(x0 + kWidth - 1), y2 = i16(y0 + kHeight - 1);
  w = kWidth, h = kHeight;
  bitmap_set = &chef_assignment_res;
  // The offsets are relative to the panel's corner, so x0, y0 and bitmap_set must be set before
  // the first call.
  auto make = [this](Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over, const char* tip) {
    b.create(i16(x0 + x), i16(y0 + y), bitmap_set, up, down, over, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    if (tip) b.set_tooltip(tip);
  };
  make(btn_ok, 263, 246, "okU", "okD", "okH", nullptr);
  make(btn_cancel, 295, 246, "cancelU", "cancelD", "cancelH", nullptr);
  make(btn_close, 319, 0, "closeU", "closeD", "closeH", "CloseInt");
  make(btn_prev, 16, 45, "ArLeUn", "ArLeSe", "ArLeH", "ChefAsPR");
  make(btn_next, 152, 45, "ArRiUn", "ArRiSe", "ArRiH", "ChefAsNE");
  make(btn_reset, 296, 214, "resetU", "resetD", "resetH", "ChefAsIR");
  btn_assign.create_custom(i16(x0 + 144), i16(y0 + 231), i16(x0 + 160), i16(y0 + 247), &ChefAsIn::paint_check_box, 0, 0,
                           0, 1, 1);
  btn_assign.set_tooltip("ChefAsCR");
  // The bar spans 160 pixels, from 46 to 206, which is kPageRows rows of kRowHeight.
  scroll_bar.create(i16(x0 + 315), i16(y0 + 46), i16(x0 + 325), i16(y0 + 206), kPageRows, &ChefAsIn::paint_scroll_bar,
                    0, 1, 1);
  // Positions start at 1 because the row loops read rows[pos - 1]; a position of 0 would index
  // before the first row.
  scroll_bar.set_range(1, 1, 1);
  close_time = 0;
  chef_pos = -1;
  contest_mode = offer_mode = 0;
  // The figure is made first, since the viewport and camera calls below go through figure.view.
  Cust4Dlg::make_figure(figure);
  figure.view->set_viewport(&back_buffer, &depth_buffer, x0 + kViewX1, y0 + kViewY1, x0 + kViewX2, y0 + kViewY2);
  Camera3D cam;
  cam.x = kChefAsCamX;
  cam.z = kChefAsCamZ;
  cam.h_dir = kChefAsCamAngle;
  cam.dist = kChefAsCamDist;
  figure.view->set_camera(&cam);
  return true;
}

bool ChefAsIn::Release() {
  // The preview is emptied while the figure still exists, so this has to stay ahead of
  // free_figure.
  clear_preview();
  Cust4Dlg::free_figure(figure);
  if (panel_texture) texture_manager.release_texture(panel_texture);
  panel_texture = nullptr;
  for (Button2D* b : {&btn_ok, &btn_cancel, &btn_close, &btn_prev, &btn_next, &btn_assign, &btn_reset}) b->destroy();
  scroll_bar.destroy();
  chefs.clear();
  chosen.clear();
  clear_rows();
  return true;
}

void ChefAsIn::clear_rows() {
  for (auto& r : rows) r->destroy();
  rows.clear();
}

// The mode flags and dish_pos are left alone, so an opening may set them before or after this
// call. Putting chef_pos back to -1 is what lets the openings tell whether a wanted chef was
// found.
void ChefAsIn::clear_lists() {
  chefs.clear();
  chosen.clear();
  clear_rows();
  chef_pos = -1;
  assigned_chef = 0;
}

void ChefAsIn::setup_scene() {
  figure.scene.clear(kChefAsBounds);
  if (Light3D* light = figure.scene.add_light()) {
    light->set_type(Light3D::kAmbient);
    light->intensity = 1.0f;
    light->color = ColorRGBA(255, 255, 255, 255);
    light->switch_on();
  }
}

void ChefAsIn::clear_preview() {
  if (!figure.actors) return;
  Cust4Dlg::clear_figure(figure);
  figure.scene.clear(nullptr);
}

// The old figure goes first, so a record that is no chef leaves the preview empty instead of
// showing the previous chef.
void ChefAsIn::show_chef(i32 unit_recno) {
  if (!figure.actors) return;
  Cust4Dlg::clear_figure(figure);
  if (UnitChef* ch = chefin::chef_at(unit_recno)) Cust4Dlg::build_figure(figure, *ch, true);
}

// ---- opening --------------------------------------------------------------------

UnitChef* ChefAsIn::chef_at(i32 position) const {
  if (position < 1 || position > i32(chefs.size())) return nullptr;
  return chefin::chef_at(chefs[size_t(position - 1)]);
}

// The dish is looked up anew on each call and no pointer is kept, because the menu can change
// while the panel is open.
FoodMenuDish* ChefAsIn::current_dish() const {
  FoodMenu* m = food_menu_interface.shown_menu();
  return m && dish_pos >= 1 && dish_pos <= m->dish_count() ? m->get_dish(dish_pos) : nullptr;
}

Recipe* ChefAsIn::mode_recipe() const {
  if (contest_mode) return contest_entry ? ca_live_recipe(contest_entry->recipe) : nullptr;
  if (offer_mode) return ca_live_recipe(offer_favor_food_panel.recipe);
  const FoodMenuDish* d = current_dish();
  return d ? ca_live_recipe(d->recipe) : nullptr;
}

// The order matters: build_chef_list reads the dish at dish_pos to find its chef, and build_rows
// marks rows only when that chef is the one shown.
void ChefAsIn::open_for_dish(i32 dish_position) {
  show();
  contest_mode = offer_mode = 0;
  dish_pos = i16(dish_position);
  assigned_chef = 0;
  setup_scene();
  build_chef_list();
  build_rows(1);
}

void ChefAsIn::build_chef_list() {
  if (!chefin::viewed_firm()) return;
  clear_lists();
  chefs = ca_listed_chefs();
  const FoodMenuDish* d = current_dish();
  // A dish whose chef is not in the list counts as unassigned: assigned_chef stays 0 and the first
  // chef is shown with the box unchecked.
  if (d && d->unit) {
    if (const i32 at = ca_last_position_of(chefs, d->unit)) {
      chef_pos = i16(at);
      assigned_chef = i16(d->unit);
      show_chef(d->unit);
      btn_assign.push();
    }
  }
  if (!chefs.empty() && chef_pos == -1) {
    chef_pos = 1;
    show_chef(chefs[0]);
  }
}

// A row needs a shown chef, a recipe known to the catalogue, and an inventory record whose
// ingredient is both listed by the catalogue entry and costed in the recipe itself. If one of the
// first two is lacking, the list stays empty.
void ChefAsIn::make_rows(const Recipe* R) {
  clear_rows();
  const UnitChef* ch = shown_chef();
  if (!R || !ch || !recipe_res.has_id(R->catalogue_id)) return;
  const RecipeInfo& I = recipe_res[R->catalogue_id];
  for (i32 i = 1; i <= ch->inventory_count(); ++i) {
    const InventoryRecord* e = ch->get_inventory(i);
    if (!e || e->kind != inventory_kind::ingredient || I.find_ingredient(e->ingredient) <= 0) continue;
    const i32 at = R->find_ingredient(e->ingredient);
    const Ingredient* in = at > 0 ? R->get_ingredient(at) : nullptr;
    if (!in || !in->costed) continue;
    auto b = std::make_unique<Button2D>();
    // Rows start with an empty rectangle; layout_rows places those on the visible page before they
    // are painted or tested for clicks.
    b->create_custom(0, 0, 0, 0, &ChefAsIn::paint_row, 0, 0, 0, 1, 1);
    // The tag carries the inventory record number, the link by which marking, painting and
    // pushed_rows get back from a button to its stock.
    b->set_tag(e->record);
    rows.push_back(std::move(b));
  }
}

// On opening, the dish's stock is the source of the marks. After a step to another chef it is
// `chosen`, because the dish still holds the old stock until OK.
void ChefAsIn::build_rows(i32 mark_mode) {
  const FoodMenuDish* d = current_dish();
  const UnitChef* ch = shown_chef();
  if (chef_pos == -1 || !ch || !d) {
    scroll_bar.set_range(1, 1, 1);
    return;
  }
  // The choice belongs to one chef's inventory, so rows are marked only when the shown chef is the
  // assigned one.
  const bool marked = assigned_chef == chefs[size_t(chef_pos - 1)];
  make_rows(ca_live_recipe(d->recipe));
  for (auto& r : rows)
    if (marked && (mark_mode == 1 ? ca_holds_stock(*d, i32(r->tag)) : ca_holds(chosen, i32(r->tag)))) r->push();
  // An empty list still gets the range 1 to 1, which keeps the position valid.
  scroll_bar.set_range(1, std::max<i32>(1, i32(rows.size())), 1);
}

// The single chef comes from the caller and there is no assignment to make, so the check box is
// hidden. contest_mode must be set before make_rows, as mode_recipe picks the recipe by it.
void ChefAsIn::open_for_contest(i32 chef_unit) {
  show();
  setup_scene();
  clear_lists();
  contest_mode = 1, offer_mode = 0;
  btn_assign.hide();
  if (chefin::chef_at(chef_unit)) {
    chefs = {i16(chef_unit)};
    chef_pos = 1;
    show_chef(chef_unit);
    make_rows(mode_recipe());
    for (auto& r : rows)
      if (contest_entry && ca_holds(contest_entry->chosen, i32(r->tag))) r->push();
  }
  scroll_bar.set_range(1, std::max<i32>(1, i32(rows.size())), 1);
}

void ChefAsIn::open_for_offer(i32 chef_unit) {
  show();
  setup_scene();
  clear_lists();
  contest_mode = 0, offer_mode = 1;
  btn_assign.hide();
  chefs = ca_listed_chefs();
  // A zero unit means the offer has no chef yet; it and a chef no longer listed both fall through
  // to the first chef.
  if (chef_unit)
    if (const i32 at = ca_last_position_of(chefs, chef_unit)) chef_pos = i16(at);
  if (chef_pos == -1 && !chefs.empty()) chef_pos = 1;
  if (chef_pos != -1) {
    show_chef(chefs[size_t(chef_pos - 1)]);
    build_offer_rows();
  }
}

// Marks come from the offer's stored records, so rows pushed since the last OK are not carried
// over when the player steps to another chef.
void ChefAsIn::build_offer_rows() {
  make_rows(mode_recipe());
  for (auto& r : rows)
    if (ca_holds(offer_favor_food_panel.inventory_ids, i32(r->tag))) r->push();
  scroll_bar.set_range(1, std::max<i32>(1, i32(rows.size())), 1);
}

// Records come out last row first. With rows 5, 8 and 11 and the outer two pushed, the result is
// {11, 5}; the OK of the dish mode walks it backwards and adds 5, then 11.
std::vector<i16> ChefAsIn::pushed_rows() const {
  std::vector<i16> out;
  // A record gone meanwhile is never handed on.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if ((*it)->pushed && ca_live_inventory(i32((*it)->tag))) out.push_back(i16((*it)->tag));
  return out;
}

// Turns the check box into the held choice. Checked, the shown chef takes over with his pushed
// rows, replacing an earlier chef. Unchecked while he was the assigned one, the assignment and its
// rows are dropped. Unchecked while another chef is assigned, nothing changes, so browsing does
// not lose the choice.
void ChefAsIn::commit_selection() {
  const UnitChef* ch = shown_chef();
  if (!current_dish() || !ch) return;
  const i16 shown = chefs[size_t(chef_pos - 1)];
  if (btn_assign.pushed) {
    assigned_chef = shown;
    chosen = pushed_rows();
  } else if (assigned_chef == shown) {
    assigned_chef = 0;
    for (auto& r : rows) r->pop();
    chosen.clear();
  }
}

// OK and cancel both end here, and the lists are emptied, so whatever is to be kept must be
// written out before the call.
void ChefAsIn::close() {
  close_time = sys.last_ms;
  contest_mode = offer_mode = 0;
  // The contest and offer modes hide the check box; the next opening for a dish expects it shown
  // and unchecked.
  btn_assign.show();
  btn_assign.pop();
  clear_lists();
  clear_preview();
  hide();
}

void ChefAsIn::update() {
  // A close_time of 0 means nothing waits to be released. Closed at 50000 ms, the texture goes at
  // the first update past 60000 ms; until then a reopening finds it still loaded.
  if (visible || !close_time || sys.last_ms - close_time <= kTextureHoldMs) return;
  if (panel_texture) texture_manager.release_texture(panel_texture);
  panel_texture = nullptr;
  close_time = 0;
}

void ChefAsIn::render_preview() {
  if (!is_visible() || chefin::tutorial_blocks()) return;
  Cust4Dlg::render_figure(figure);
}

// ---- input ------------------------------------------------------------------------

void ChefAsIn::layout_rows() {
  // The position is the 1-based row at the top of the page. With position 3 and 6 rows, last is
  // min(7, 6) = 6, so rows 3 to 6 take slots 0 to 3 and start at y0 + 46, 78, 110 and 142.
  const i32 p = scroll_bar.pos;
  const i32 last = std::min<i32>(p + kPageRows - 1, i32(rows.size()));
  for (i32 i = p, k = 0; i <= last; ++i, ++k)
    rows[size_t(i - 1)]->set_rect(i16(x0 + 184), i16(y0 + 46 + kRowHeight * k), i16(x0 + 312),
                                  i16(y0 + 78 + kRowHeight * k));
}

// With 3 chefs, a step of 1 from position 3 gives 4 and wraps to 1, and -1 from 1 gives 0 and
// wraps to 3. Callers make sure a chef is shown, so the list is not empty.
void ChefAsIn::step_chef(i32 delta) {
  const i32 n = i32(chefs.size());
  i32 p = chef_pos + delta;
  if (p < 1) p = n;
  if (p > n) p = 1;
  chef_pos = i16(p);
}

// Run after a row was clicked, this leaves at most that one row pushed for its ingredient, so two
// records of the same ingredient are not chosen together.
void ChefAsIn::pop_same_ingredient(const Button2D& clicked) {
  const InventoryRecord* e = ca_live_inventory(i32(clicked.tag));
  if (!e) return;
  for (auto& r : rows) {
    if (r.get() == &clicked) continue;
    const InventoryRecord* o = ca_live_inventory(i32(r->tag));
    if (o && o->kind == e->kind && o->ingredient == e->ingredient) r->pop();
  }
}

// Cancel and close are tested ahead of the mode handlers, so leaving the panel writes nothing to
// the dish, the entry or the offer.
bool ChefAsIn::HandleInput(u8 already_handled) {
  if (chefin::tutorial_blocks() || already_handled) return false;
  bool consumed = false;
  if (btn_cancel.detect() || btn_close.detect(27)) {
    close();
    return true;
  }
  if (mouse.key_char == 27) {
    consumed = true;
  } else if (scroll_bar.detect()) {
    consumed = true;
  }
  if (contest_mode) return contest_input();
  if (offer_mode) return offer_input();
  // dish_input stands first so that it runs even when the scroll bar took the input; the other way
  // round, the short circuit would skip it.
  return dish_input() || consumed;
}

bool ChefAsIn::dish_input() {
  const bool has_chef = chef_pos != -1;
  for (i32 dir : {-1, 1}) {
    Button2D& arrow = dir < 0 ? btn_prev : btn_next;
    if (!has_chef || !arrow.detect()) continue;
    // The choice is taken before the step, because build_rows replaces the buttons that hold the
    // marks.
    commit_selection();
    step_chef(dir);
    // The box must follow the new chef at once: left checked, the next commit_selection would
    // assign whoever is now shown.
    if (assigned_chef == chefs[size_t(chef_pos - 1)])
      btn_assign.push();
    else
      btn_assign.pop();
    show_chef(chefs[size_t(chef_pos - 1)]);
    build_rows(2);
    return true;
  }
  if (btn_assign.detect()) {
    commit_selection();
    return true;
  }
  if (btn_reset.detect()) {
    // The dish keeps its stock until OK: the rows and the held choice go.
    for (auto& r : rows) r->pop();
    chosen.clear();
    return true;
  }
  if (btn_ok.detect()) {
    // Row clicks change just the buttons, so the choice is read once more here; without it, clicks
    // made since the last commit would be lost.
    commit_selection();
    FoodMenuDish* d = current_dish();
    // Only a real choice reaches the dish: a dish and a shown chef.
    if (d && shown_chef()) {
      // An assigned_chef of 0 is stored as well, which is how an unchecked box takes the chef off
      // the dish.
      d->unit = u16(assigned_chef);
      d->stock.clear();
      for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        if (ca_live_inventory(*it)) d->add_stock(*it);
    }
    close();
    return true;
  }
  layout_rows();
  // Rows answer clicks only while the shown chef has the box checked.
  if (!btn_assign.pushed) return false;
  const i32 p = scroll_bar.pos;
  const i32 last = std::min<i32>(p + kPageRows - 1, i32(rows.size()));
  for (i32 i = p; i <= last; ++i) {
    Button2D& r = *rows[size_t(i - 1)];
    if (!r.detect()) continue;
    pop_same_ingredient(r);
    return true;
  }
  return false;
}

bool ChefAsIn::free_rows_input() {
  layout_rows();
  bool consumed = false;
  const i32 p = scroll_bar.pos;
  const i32 last = std::min<i32>(p + kPageRows - 1, i32(rows.size()));
  for (i32 i = p; i <= last; ++i) {
    Button2D& r = *rows[size_t(i - 1)];
    if (!r.detect()) continue;
    pop_same_ingredient(r);
    consumed = true;
  }
  return consumed;
}

// The entry gets the pushed rows before close empties them. Without an entry, OK just closes the
// panel.
bool ChefAsIn::contest_input() {
  if (btn_ok.detect()) {
    if (contest_entry) {
      contest_entry->chosen = pushed_rows();
      cook_cont_cs_panel.set_contest_ingredients(contest_entry->chosen);
    }
    close();
    return true;
  }
  // Unlike the dish mode, the reset reaches the entry and the cooking panel at once, so a later
  // cancel does not bring the ingredients back.
  if (btn_reset.detect()) {
    if (contest_entry) {
      contest_entry->chosen.clear();
      cook_cont_cs_panel.set_contest_ingredients(contest_entry->chosen);
    }
    for (auto& r : rows) r->pop();
    return true;
  }
  return free_rows_input();
}

bool ChefAsIn::offer_input() {
  const bool has_chef = chef_pos != -1;
  for (i32 dir : {-1, 1}) {
    Button2D& arrow = dir < 0 ? btn_prev : btn_next;
    if (!has_chef || !arrow.detect()) continue;
    step_chef(dir);
    show_chef(chefs[size_t(chef_pos - 1)]);
    build_offer_rows();
    return true;
  }
  // Only the rows are popped; the offer keeps its records until OK.
  if (btn_reset.detect()) {
    for (auto& r : rows) r->pop();
    return true;
  }
  if (btn_ok.detect()) {
    OfferFd& offer = offer_favor_food_panel;
    // With no chef shown the offer stays as it was.
    if (UnitChef* ch = shown_chef()) {
      offer.chef_unit = i16(ch->f.record_no);
      offer.build_chef_preview();
      offer.inventory_ids = pushed_rows();
    }
    close();
    return true;
  }
  return free_rows_input();
}
