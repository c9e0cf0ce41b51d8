// The buy-ingredients panel: the seller's offers with their chosen amounts,
// the purchase, the turning preview and its drawing.
#include "play/panels/manage/bingre_in.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/misc.h"
#include "platform/path.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/ingred_res.h"
#include "game/tables/supplier_res.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "play/panels/manage/dish_preview.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "world/firm/group.h"
#include "world/food/inventory_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"

BIngreIn buy_ingredients_panel;
BmpRes buy_ingredients_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;

// The pitch is 30 degrees in radians. The distance is also the nearest the camera may come when
// set_up_preview() fits a model.
constexpr float kShopPitch = 0.5235988f, kShopDistance = 24.0f, kShopZoom = 8.0f, kShopFar = 16392.0f;
constexpr i16 kPreviewSide = 300;

// Null for record 0 and for a deleted unit, so a seller or buyer that disappears while the panel
// is open is simply treated as absent.
Unit* shop_unit(i32 record) { return record > 0 && !unit_array.is_deleted(record) ? unit_array[record] : nullptr; }

// The buying company is the first group, and only if it is the player's; otherwise buy() does
// nothing.
Group* shop_company() {
  Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  return g && g->is_player() ? g : nullptr;
}

void shop_button(Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over,
                 const char* disabled = nullptr) {
  b.create(i16(x), i16(y), &buy_ingredients_panel_res, up, down, over, disabled, 1, 0, 0, 1, 1, 0, 0, 0);
}

// The preview's viewport on the screen.
void preview_rect(i32* x1, i32* y1, i32* x2, i32* y2) {
  // The viewport is 300 wide and 230 high. At 1024 by 768 it covers 362 to 661 across and 154 to
  // 383 down; the preview window starts at 134, so 20 pixels stay free above the view and 50 below
  // it.
  const i32 x = (screen_layout.width - kPreviewSide) / 2, y = (screen_layout.height - kPreviewSide) / 2;
  *x1 = x, *y1 = y - 80, *x2 = x + 299, *y2 = y + 149;
}

}  // namespace

i16 BIngreIn::origin_x() const { return i16((screen_layout.width - kWidth) / 2); }
i16 BIngreIn::origin_y() const { return i16((screen_layout.height - kHeight) / 2); }

// A row keeps the record's number, not a pointer, so a record deleted while the panel is open
// comes back as null and callers skip the row.
InventoryRecord* BIngreIn::record_of(const OfferRow& row) const {
  return row.record && !inventory_array.is_deleted(row.record) ? inventory_array[row.record] : nullptr;
}

// Null when the list is empty or the selection lies outside it; build_list() leaves the old
// selection standing when there are no offers.
BIngreIn::OfferRow* BIngreIn::selected_row() const {
  return selected >= 0 && size_t(selected) < offers.size() ? offers[size_t(selected)].get() : nullptr;
}

void BIngreIn::create_frame_buttons(bool from_script) {
  const i16 X = origin_x(), Y = origin_y();
  // Runs from Init and again at each opening, so the earlier controls are destroyed before they
  // are created anew. Only the opening call gives the buy button a picture for its disabled state.
  for (Button2D* b : {&close_button, &buy_button, &cancel_button}) b->destroy();
  scroll_bar.destroy();
  shop_button(close_button, X + 369, Y + 1, "bg_closu", "bg_closd", "bg_closo");
  close_button.set_tooltip("BiClose");
  shop_button(buy_button, X + 210, Y + 235, "okU", "okD", "okH", from_script ? "okDs" : nullptr);
  buy_button.set_tooltip("BiBuy");
  shop_button(cancel_button, X + 243, Y + 235, "cancelU", "cancelD", "cancelH");
  cancel_button.set_tooltip("BiCancel");
  scroll_bar.create(i16(X + 260), i16(Y + 32), i16(X + 269), i16(Y + 210), kPageRows, &BIngreIn::draw_scroll_bar, 0, 1,
                    1);
  scroll_bar.set_range(1, 1, 1);
  scroll_bar.wheel_enabled = 1;
  // The wheel area is the whole panel, so the list scrolls wherever the pointer is over it, not
  // just on the bar.
  scroll_bar.wheel_x1 = X, scroll_bar.wheel_y1 = Y, scroll_bar.wheel_x2 = i16(X + kWidth - 1);
  scroll_bar.wheel_y2 = i16(Y + kHeight - 1);
  scroll_bar.wheel_scaled = 0;
}

bool BIngreIn::Init() {
  const i16 X = origin_x(), Y = origin_y();
  x1 = X, y1 = Y, x2 = i16(X + kWidth - 1), y2 = i16(Y + kHeight - 1);
  w = kWidth, h = kHeight;
  bitmaps = &buy_ingredients_panel_res;
  texture = nullptr;
  closed_at = 0;
  create_frame_buttons(false);
  // These three buttons and the zoom button's card exist once and are shared by all offers; Draw
  // moves them onto the selected card, so their position here does not matter.
  shop_button(more_button, 0, 0, "bg_addu", "bg_addd", "bg_addo");
  more_button.set_tooltip("BiInc");
  shop_button(less_button, 0, 0, "bg_subu", "bg_subd", "bg_subo");
  less_button.set_tooltip("BiDec");
  shop_button(zoom_button, 0, 0, "bg_zoom", "bg_zoom", "bg_zoom");
  zoom_button.set_tooltip("BiZoom");
  shop_button(recipe_button, X + 138, Y + 234, "recipeUp", "recipDn", "recipeHl", "recipeDs");
  recipe_button.set_tooltip("BIRecipe");
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  preview_window.create(i16((W - kPreviewSide) / 2), i16((H - kPreviewSide) / 2 - 100), kPreviewSide, kPreviewSide, 0,
                        &font_verdana_12_bold, 1, 200);
  preview_window.clear_open_flag();
  done_window.create(i16((W - 300) / 2), i16((H - 100) / 2), 300, 100, 0, &font_verdana_12_bold, 1, 200);
  done_window.set_text(txt_basic.get_text("BUYINGRE", 4));
  done_window.clear_open_flag();
  message_window.create(i16((W - 300) / 2), i16((H - 100) / 2), 300, 100, 0, &font_verdana_12_bold, 1, 200);
  message_window.clear_open_flag();
  offers.clear();
  offer_count = 0;
  // The scene comes up before the view, which is set up with a pointer to it.
  scene.init();
  view.reset(new (std::nothrow) View3D);
  if (!view) err.out_of_memory();
  i32 vx1, vy1, vx2, vy2;
  preview_rect(&vx1, &vy1, &vx2, &vy2);
  dish_preview::setup_view(*view, vx1, vy1, vx2, vy2, &scene, kShopZoom, kShopFar, kShopPitch, kShopDistance);
  actors.reset(new (std::nothrow) PanelActorList);
  if (!actors) err.out_of_memory();
  actors->init();
  // Zero stands for no model; update() tests it before it turns anything.
  food_actor = plate_actor = 0;
  return true;
}

bool BIngreIn::Release() {
  // Comes first because taking the models out needs both the scene and the actor list, which are
  // torn down below.
  clear_preview();
  scene.deinit();
  for (Button2D* b :
       {&close_button, &buy_button, &cancel_button, &more_button, &less_button, &zoom_button, &recipe_button})
    b->destroy();
  scroll_bar.destroy();
  for (PopUpWin* p : {&preview_window, &done_window, &message_window}) p->destroy();
  offers.clear();
  offer_count = 0;
  bitmaps = nullptr;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  actors.reset();
  if (view) view->deinit();
  view.reset();
  return true;
}

void BIngreIn::open_ingredients_panel(i32 seller_unit) {
  seller = u16(seller_unit);
  // Emptying the list and its count makes the next Draw rebuild it for the new seller. The buyer
  // is not set here, and buying stays disabled without a valid one.
  offer_count = 0;
  offers.clear();
  create_frame_buttons(true);
  show();
}

void BIngreIn::close() {
  hide();
  preview_window.clear_open_flag();
  clear_preview();
  offer_count = 0;
  offers.clear();
  closed_at = sys.last_ms;
  // Zero means that no texture release is pending, so a close at time 0 is recorded as 1.
  if (!closed_at) closed_at = 1;
}

void BIngreIn::update() {
  // The texture outlives the panel by kTextureHoldMs, so a quick reopening finds it still loaded.
  if (!is_visible() && closed_at > 0 && sys.last_ms - closed_at > kTextureHoldMs) {
    if (texture) texture_manager.release_texture(texture);
    texture = nullptr;
    closed_at = 0;
  }
  Actor* food = food_actor && actors ? (*actors)[food_actor] : nullptr;
  if (!food) return;
  food->set_heading(food->get_heading() - 0.01f);
  // The plate copies the food's heading instead of turning by its own step, so the two cannot
  // drift apart.
  if (Actor* plate = plate_actor ? (*actors)[plate_actor] : nullptr) plate->set_heading(food->get_heading());
}

void BIngreIn::render_preview() {
  // The message windows replace the panel in Draw, so the model must not be rendered over them.
  if (!is_visible() || !preview_window.is_open() || done_window.is_open() || message_window.is_open()) return;
  if (view && view->is_ready()) view->render(0);
}

// ---- the offer list ---------------------------------------------------------------

void BIngreIn::place_row(OfferRow& row, i32 k) {
  // k is the row's position on the visible page, not its index in offers. Cards step 56 pixels to
  // the right and their pictures overlap, but the click areas are narrower: 90 to 144 for k = 0
  // and 146 to 200 for k = 1, so a click meets one card only.
  const i16 X = origin_x(), Y = origin_y();
  row.card.set_rect(i16(X + 70 + 56 * k), i16(Y + 23), i16(X + 164 + 56 * k), i16(Y + 137));
  row.card.set_hit_rect(i16(X + 90 + 56 * k), i16(Y + 18), i16(X + 144 + 56 * k), i16(Y + 137));
  row.more.set_rect(i16(X + 225), i16(Y + 52 + kRowStep * k), -1, -1);
  row.less.set_rect(i16(X + 240), i16(Y + 52 + kRowStep * k), -1, -1);
  row.check.set_rect(i16(X + 241), i16(Y + 35 + kRowStep * k), i16(X + 252), i16(Y + 46 + kRowStep * k));
}

void BIngreIn::build_list() {
  // Runs on each Draw. Without a seller the record list stays empty and the rows go away.
  Unit* s = shop_unit(seller);
  std::vector<u16> records;
  // Inventory places count from 1, and records of kind 0 are not offered.
  for (i32 i = 1; s && i <= s->inventory_count(); ++i)
    if (const InventoryRecord* r = s->get_inventory(i); r && r->kind != 0) records.push_back(r->record);
  // Rebuilding discards the chosen amounts and the selection, so it is done only when the number
  // of offers differs from the rows already built.
  if (i32(records.size()) == offer_count && list_built) return;
  offers.clear();
  for (size_t k = 0; k < records.size(); ++k) {
    auto row = std::make_unique<OfferRow>();
    row->card.create(0, 0, bitmaps, "bg_highb", "bg_highb", "bg_highb", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    shop_button(row->more, 0, 0, "up_u", "up_d", "up_o");
    shop_button(row->less, 0, 0, "down_u", "down_d", "down_o");
    // Only its pushed state has a picture; it is clickable unpushed too.
    row->check.create_custom(0, 0, 11, 11, &BIngreIn::paint_check, 0, 0, 0, 1, 1);
    row->record = records[k];
    place_row(*row, i32(k));
    offers.push_back(std::move(row));
  }
  offer_count = i16(offers.size());
  list_built = 1;
  // The range never falls below one position, even for an empty list, because the bar counts from
  // 1.
  scroll_bar.set_range(1, std::max<i32>(1, offer_count), 1);
  if (offer_count > 0) selected = 0;
}

const char* BIngreIn::offer_name(const InventoryRecord& r) const {
  // Only a quality of exactly 100 can carry a special name; without one the plain ingredient name
  // is used, and an unknown ingredient gives an empty string.
  if (r.quality == 100)
    if (const char* super = supplier_res.find_super_ingredient(r.ingredient, 100.0f)) return super;
  return ingred_res.has_id(r.ingredient) ? ingred_res[r.ingredient].name : "";
}

void BIngreIn::set_row_help(OfferRow& row, const char* name) {
  row.more.set_help_text(txt_help.get_text("BINGREIN", 3), txt_help.get_text("BINGREIN", 4, name));
  row.less.set_help_text(txt_help.get_text("BINGREIN", 5), txt_help.get_text("BINGREIN", 6, name));
  if (row.count > 0)
    row.check.set_help_text(txt_help.get_text("REPOREPO", 1, name), txt_help.get_text("BINGREIN", 2));
  else
    row.check.set_help_text(txt_help.get_text("REPOREPO", 1, name), txt_help.get_text("BINGREIN", 1, name));
}

float BIngreIn::compute_total() const {
  float sum = 0;
  // The price is rounded to cents before it is multiplied: ten units at 0.333 cost 3.30, not 3.33.
  // Rows whose record is gone add nothing.
  for (const auto& row : offers)
    if (const InventoryRecord* r = record_of(*row)) sum += Misc::round_cents(r->unit_price) * float(row->count);
  return sum;
}

i32 BIngreIn::more_of(i32 count, float available) {
  // Only whole units can be chosen. With 4.7 in stock, 3 goes to 4 and then stays at 4; if the
  // stock has dropped to 2.3, a count of 5 comes down to 2, and a negative stock gives 0.
  const i32 whole = i32(std::floor(std::max(available, 0.0f)));
  return count + 1 <= whole ? count + 1 : whole;
}

float BIngreIn::shown_price(float price, i32 ingredient, i32 shown_unit) {
  if (!ingred_res.has_id(ingredient)) return price;
  const IngredInfo& g = ingred_res[ingredient];
  if (shown_unit == g.purchase_unit) return price;
  // Turns a price per purchase unit into one per display unit by the ratio of the table's two
  // prices: with 2.0 and 0.5 there, an offer at 2.2 becomes 0.55. A purchase price of 0 skips the
  // step, which avoids a division by zero.
  if (g.purchase_price != 0) price *= g.display_price / g.purchase_price;
  // Reached when the amount is shown in neither of the two units. Grams and millilitres are then
  // taken to be shown as the unit a thousand times larger, so 0.01 per gram becomes 10 per
  // kilogram; kilograms and litres go the other way, and other symbols leave the price as it is.
  if (shown_unit != g.display_unit && ingred_res.unit_count() >= g.display_unit && g.display_unit >= 1) {
    const char* code = ingred_res.unit_info(g.display_unit).symbol;
    if (plat::names_equal_nocase(code, "G") || plat::names_equal_nocase(code, "ML")) price *= 1000.0f;
    if (plat::names_equal_nocase(code, "KG") || plat::names_equal_nocase(code, "L")) price /= 1000.0f;
  }
  return price;
}

bool BIngreIn::paint_check(Button2D* b, u8 layer) {
  if (b->pushed && (layer & 1)) view_2d.put_bitmap(b->x1, b->y1, "check", &buy_ingredients_panel_res, kWhite);
  return true;
}

bool BIngreIn::draw_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::adventure, &buy_ingredients_panel_res, *bar, layer);
}

// ---- drawing ----------------------------------------------------------------------

bool BIngreIn::Draw(u8 layer) {
  // The recipe book takes the panel's place while it is open, in HandleInput as well.
  if (recipe_menu_interface.is_open()) return false;
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  if (done_window.is_open()) {
    done_window.paint(layer);
    return true;
  }
  if (message_window.is_open()) {
    message_window.paint(layer);
    return true;
  }
  // Must precede the row loop, which uses offer_count as the bound for offers.
  build_list();
  const i16 X = origin_x(), Y = origin_y();
  if (layer & 1) {
    view_2d.put_frame(X, Y, i16(X + 292), i16(Y + 280), "bg", bitmaps, kWhite);
    view_2d.put_frame(i16(X + 12), i16(Y + 28), i16(X + 272), i16(Y + 216), "box", bitmaps, kWhite);
    view_2d.put_frame(i16(X + 16), i16(Y + 237), i16(X + 136), i16(Y + 261), "amount", bitmaps, kWhite);
  }
  if (layer & 4) font_verdana_10_bold_outline.put(i16(X + 16), i16(Y + 4), txt_basic.get_text("BUYINGRE", 6), kWhite);
  // The scroll position counts from 1 and the rows from 0: position 3 puts offers[2] at the top.
  // The input code computes the same start, so clicks meet the rows that were painted.
  const i32 first = std::max<i32>(scroll_bar.pos, 1) - 1;
  for (i32 k = 0; k < kPageRows && first + k < offer_count; ++k) {
    const i32 index = first + k;
    OfferRow& row = *offers[size_t(index)];
    // Scrolling changes which offer sits in which place, so the rectangles are set again before
    // painting and the click areas follow.
    place_row(row, k);
    const InventoryRecord* r = record_of(row);
    if (!r) continue;
    const char* name = offer_name(*r);
    set_row_help(row, name);
    const i16 ry = i16(Y + kRowStep * k);
    if (layer & 4) {
      font_verdana_10_bold.put(i16(X + 21), i16(ry + 34), name, kBlack);
      float amount = 0;
      i32 unit = 0;
      // Returns the unit along with the amount; the price below is converted to that same unit, so
      // both texts agree.
      ingred_res.to_display_units(float(row.count), r->ingredient, amount, unit);
      const char* unit_name = unit >= 1 && unit <= ingred_res.unit_count() ? ingred_res.unit_info(unit).name : "";
      char line[64];
      std::snprintf(line, sizeof line, "%.1f %s", double(amount), unit_name);
      font_verdana_10_bold_outline.put_centre(i16(X + 174), i16(ry + 50), i16(X + 223), i16(ry + 62), line, kBlack);
      std::snprintf(line, sizeof line, "%.3f/%s", double(shown_price(r->unit_price, r->ingredient, unit)), unit_name);
      font_verdana_10_bold.put(i16(X + 83), i16(ry + 53), line, kBlack);
    }
    if (layer & 1) {
      // The shade follows the offer's index, not its place on the page, so an offer keeps its
      // shade while the list scrolls.
      view_2d.put_bitmap(i16(X + 16), i16(ry + 32), (index + 1) % 2 == 1 ? "dark" : "light", bitmaps, kWhite);
      bool half = false;
      const i32 whole = i32(Game::rating_to_stars(float(r->quality), &half));
      i32 j = 0;
      // j is left just past the last whole star, where the half star goes: three and a half stars
      // stand at 20, 28 and 36, with the half at 44.
      for (; j < whole; ++j) view_2d.put_bitmap(i16(X + 20 + 8 * j), i16(ry + 48), "starW", bitmaps, kWhite);
      if (half) view_2d.put_bitmap(i16(X + 20 + 8 * j), i16(ry + 48), "starH", bitmaps, kWhite);
      help.set_help_code(i16(X + 16), i16(ry + 32), i16(X + 236), i16(ry + 48), "IngrName");
      help.set_help_code(i16(X + 16), i16(ry + 48), i16(X + 80), i16(ry + 68), "IngrStar");
      help.set_help_code(i16(X + 80), i16(ry + 48), i16(X + 132), i16(ry + 68), "IngrPric");
      help.set_help_code(i16(X + 176), i16(ry + 48), i16(X + 222), i16(ry + 61), "IngrAmou");
      help.set_help_code(i16(X + 16), i16(Y + 237), i16(X + 136), i16(Y + 261), "IngrTota");
    }
    row.more.paint(layer);
    row.less.paint(layer);
    row.check.paint(layer);
    if (index == selected) {
      row.card.paint(layer);
      const i16 cx = row.card.x1, cy = row.card.y1;
      // Sets the click areas of the shared buttons as well, so HandleInput relies on this having
      // been painted.
      less_button.set_rect(i16(cx + 3), i16(cy + 74), i16(cx + 17), i16(cy + 88));
      more_button.set_rect(i16(cx + 75), i16(cy + 74), i16(cx + 89), i16(cy + 88));
      zoom_button.set_rect(i16(cx + 53), i16(cy + 37), i16(cx + 70), i16(cy + 54));
      less_button.paint(layer);
      more_button.paint(layer);
      zoom_button.paint(layer);
    }
  }
  total = compute_total();
  // The count is what decides; the check mark only mirrors it. Setting it on each Draw keeps the
  // mark right after the arrows have changed the count to or from 0.
  for (auto& row : offers) row->count > 0 ? row->check.push() : row->check.pop();
  // Needs something chosen and a buyer that still exists; buy() tests both again.
  const bool can_buy = total > 0 && shop_unit(buyer);
  can_buy ? buy_button.enable() : buy_button.disable();
  if (layer & 4) {
    // The label stands on the frame's dark brown, below the light list box:
    // white, where the black of an outlined face needs its light border.
    font_verdana_12_bold_outline.put_paragraph(i16(X + 16), i16(Y + 219), i16(X + 136), i16(Y + 236),
                                               txt_basic.get_text("BUYINGRE", 3), kWhite);
    font_verdana_12_bold_outline.put(i16(X + 36), i16(Y + 240), misc.format_real(total, 1), kBlack);
  }
  for (Button2D* b : {&close_button, &buy_button, &cancel_button, &recipe_button}) b->paint(layer);
  // With a single page there is nothing to scroll, so the bar is left out.
  if (offer_count > kPageRows) scroll_bar.paint(layer);
  if (preview_window.is_open()) preview_window.paint(layer);
  return true;
}

// ---- input ------------------------------------------------------------------------

bool BIngreIn::HandleInput(u8 already_handled) {
  // The checks below run from the topmost window down: recipe book, preview, the two messages,
  // then the panel itself. Each open window returns before anything beneath it sees the input.
  if (already_handled) return false;
  RecipeIn& book = recipe_menu_interface;
  if (book.is_open()) {
    if (book.close_button.detect()) {
      book.close();
      book.reset();
      return true;
    }
    return book.input();
  }
  if (preview_window.is_open()) {
    // The window's buttons and keys are its own; a click inside it is the
    // start of a turn of the view.
    const i32 used = preview_window.detect();
    if (used != 0 && used != 2) {
      // The window may have closed itself in detect(); its models are then removed at once so that
      // update() has nothing left to turn.
      if (!preview_window.is_open()) clear_preview();
      return true;
    }
    i32 vx1, vy1, vx2, vy2;
    preview_rect(&vx1, &vy1, &vx2, &vy2);
    // The test uses the point where the button went down, so a drag that began in the viewport
    // goes on when the pointer leaves it.
    const i32 px = mouse.press_x(0), py = mouse.press_y(0);
    if (mouse.button_held(0) && px > vx1 && px < vx2 && py > vy1 && py < vy2 && view) {
      Camera3D cam{};
      view->get_camera(&cam);
      // The turn depends on the distance from the press point, not on the last movement, so the
      // view keeps turning while the button is held. Twenty pixels to the right add 20 / 400 =
      // 0.05 per call, unless kTurnStep caps it.
      cam.h_dir -= std::clamp(float(px - mouse.x) / 400.0f, -kTurnStep, kTurnStep);
      cam.v_dir += std::clamp(float(py - mouse.y) / 400.0f, -kTurnStep, kTurnStep);
      // Limits the sum and not just the step, so a long drag cannot tip the camera beyond the
      // allowed pitch.
      cam.v_dir = std::clamp(cam.v_dir, kPitchMin, kPitchMax);
      view->set_camera(&cam);
    }
    return true;
  }
  if (done_window.is_open()) {
    // The purchase is already made at this point; the answer only closes the panel.
    if (done_window.detect() == 1) close();
    return true;
  }
  if (message_window.is_open()) {
    message_window.detect();
    return true;
  }
  OfferRow* row = selected_row();
  const InventoryRecord* r = row ? record_of(*row) : nullptr;
  if (close_button.detect() || cancel_button.detect()) {
    close();
    return true;
  }
  // The click is used up even when the selected record is gone; the preview then just does not
  // open.
  if (zoom_button.detect()) {
    if (r) {
      set_up_preview();
      preview_window.open();
    }
    return true;
  }
  if (buy_button.detect()) {
    buy();
    return true;
  }
  if (less_button.detect(0, 0, -1, 0, 0, 1)) {
    if (row) row->count = std::max(row->count - 1, 0);
    return true;
  }
  if (more_button.detect(0, 0, -1, 0, 0, 1)) {
    // Raising the count needs the record for its stock, while lowering it needs only the row.
    if (row && r) row->count = more_of(row->count, r->amount);
    return true;
  }
  if (recipe_button.detect()) {
    book.open_for_ingredients();
    return true;
  }
  // Once the bar has taken the input, the cards are not asked, so scrolling does not change the
  // selection.
  bool consumed = scroll_bar.detect() != 0;
  const i32 first = std::max<i32>(scroll_bar.pos, 1) - 1;
  for (i32 k = 0; k < kPageRows && first + k < offer_count && !consumed; ++k)
    if (offers[size_t(first + k)]->card.detect()) {
      selected = i16(first + k);
      consumed = true;
    }
  // detect_rows() stands first so that it runs even when the bar or a card has already used the
  // input.
  return detect_rows() || consumed;
}

bool BIngreIn::detect_rows() {
  const i32 first = std::max<i32>(scroll_bar.pos, 1) - 1;
  for (i32 k = 0; k < kPageRows && first + k < offer_count; ++k) {
    OfferRow& row = *offers[size_t(first + k)];
    const InventoryRecord* r = record_of(row);
    if (!r) continue;
    if (row.more.detect(0, 0, -1, 0, 0, 1)) {
      row.count = more_of(row.count, r->amount);
      return true;
    }
    if (row.less.detect(0, 0, -1, 0, 0, 1)) {
      row.count = std::max(row.count - 1, 0);
      return true;
    }
    if (row.check.detect()) {
      // Ticking takes the whole units of the stock, 4 of 4.7, and unticking goes back to 0. A
      // stock below 1 also gives 0, and the next Draw removes the tick.
      row.count = row.check.pushed ? i32(std::floor(std::max(r->amount, 0.0f))) : 0;
      return true;
    }
  }
  return false;
}

// ---- the purchase and the preview -------------------------------------------------

void BIngreIn::buy() {
  Group* company = shop_company();
  Unit* to = shop_unit(buyer);
  // Computed afresh, since the stock records may have changed after the last Draw. Every refusal
  // below returns before the first change, so a refused purchase leaves cash and inventory as they
  // were.
  total = compute_total();
  if (!company || !to || total <= 0) return;
  // Cash equal to the total is enough.
  if (company->cash < total) {
    message_window.set_text(txt_basic.get_text("EXTUP", 9));
    message_window.open();
    return;
  }
  // Counts the chosen offers that need a new inventory place. Goods the buyer already holds in the
  // same ingredient and quality need none; the same ingredient in another quality does.
  i32 new_records = 0;
  for (const auto& row : offers) {
    const InventoryRecord* r = record_of(*row);
    if (!r || row->count <= 0) continue;
    bool held = false;
    for (i32 i = 1; i <= to->inventory_count() && !held; ++i)
      if (const InventoryRecord* mine = to->get_inventory(i))
        held = mine->ingredient == r->ingredient && mine->quality == r->quality;
    if (!held) ++new_records;
  }
  // A buyer with two free places can take two new kinds and, besides them, more of what is already
  // held.
  if (new_records > kMaxInventory - to->inventory_count()) {
    const UnitStaff* staff = to->as_staff();
    message_window.set_text(txt_basic.get_text("BUYINGRE", 5, staff ? staff->get_name() : ""));
    message_window.open();
    return;
  }
  for (const auto& row : offers)
    if (const InventoryRecord* r = record_of(*row); r && row->count > 0)
      to->add_inventory(1, r->ingredient, float(row->count), r->quality, r->unit_price);
  // The whole purchase is booked once, as a negative income, after the goods have been handed
  // over.
  company->add_income(12, -total, false);
  done_window.open();
}

void BIngreIn::clear_preview() {
  dish_preview::remove(actors.get(), scene, food_actor);
  dish_preview::remove(actors.get(), scene, plate_actor);
}

void BIngreIn::set_up_preview() {
  const OfferRow* row = selected_row();
  const InventoryRecord* r = row ? record_of(*row) : nullptr;
  // Runs before the checks, so the previous model goes away even when the new one cannot be shown.
  clear_preview();
  if (!r || !actors || !view || !ingred_res.has_id(r->ingredient)) return;
  dish_preview::reset_scene(scene, kShopPitch);
  IngredInfo& g = ingred_res[r->ingredient];
  food_actor = dish_preview::add_model(*actors, scene, g.get_model(), ColorRGBA(0, 0, 0, 0), 0);
  float radius = 0;
  if (Actor* a = (*actors)[food_actor]) {
    const BoundSphere s = a->model_sphere();
    // Moves the model by the negated centre of its bounding sphere, which brings the sphere to the
    // scene's origin where the camera fit measures it: a centre at height 1.5 gives a position of
    // -1.5.
    a->set_position_xyz(-s.center.x, -s.center.y, -s.center.z);
    radius = s.radius;
  }
  if (g.flag_a) {
    plate_actor =
        dish_preview::add_model(*actors, scene, dish_preview::plate_model(), ColorRGBA(255, 255, 255, 255), 25.0f);
    if (Actor* p = (*actors)[plate_actor]) {
      const BoundSphere s = p->model_sphere();
      p->set_position_xyz(-s.center.x, -s.center.y, -s.center.z);
      // Keeps the larger of the two spheres, so that the camera distance suits the plate as well
      // as the food.
      radius = std::max(radius, s.radius);
    }
  }
  Camera3D cam{};
  view->get_camera(&cam);
  // Brings the camera closer one unit at a time from 100 until the projected diameter reaches 70
  // percent of 280 pixels, that is 196, or the distance is down to 24. If no model was added, the
  // radius is 0 and the loop stops at 24.
  for (cam.dist = 100.0f;; cam.dist -= 1.0f) {
    // The projection below depends on the camera, so each trial distance has to be set before
    // measuring.
    view->set_camera(&cam);
    i32 ax = 0, ay = 0, bx = 0, by = 0;
    float depth = 0;
    view->project_point(D3DVECTOR{0, 0, -radius}, &ax, &ay, &depth);
    view->project_point(D3DVECTOR{0, 0, radius}, &bx, &by, &depth);
    // Measured as a length in both directions, because the pitch and heading can slant the
    // projected line.
    const double span = std::hypot(double(bx - ax), double(by - ay));
    if (span / 280.0 >= 0.7 || cam.dist <= kShopDistance) break;
  }
  // Set only after the fit, so the height does not enter into the measured size.
  cam.z = 2.0f;
  view->set_camera(&cam);
}
