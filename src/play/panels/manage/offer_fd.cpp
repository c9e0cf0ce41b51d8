// The offer-a-dish panel: opening on the customer panel's guest, the price
// and the sub-panels, the offer and its outcome, the drawing and the three
// previews.
#include "play/panels/manage/offer_fd.h"

#include <new>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/manage/dish_preview.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/chef_in_util.h"
#include "play/panels/people/custom_in.h"
#include "scene/bmp_res.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"

// Runs a dialog that offers a guest a dish at a chosen price, cooked by a chosen chef. Opening
// takes the guest from the customer panel, settles a starting recipe and price and fills three
// small 3D views; closing wipes that state again. While a recipe, chef or supplier panel is up,
// this one neither draws nor reacts. An offer goes to the guest, whose answer picks the popup text
// and, when accepted, puts the dish on the viewed firm's menu. Init must run before opening. The
// update step closes the panel if its guest vanishes and frees the panel texture some time after
// closing.
OfferFd offer_favor_food_panel;
BmpRes offer_favor_food_panel_res;

namespace {

constexpr ColorRGBA kOfferWhite{255, 255, 255, 255};
constexpr ColorRGBA kOfferBlack{0, 0, 0, 255};
constexpr float kOfferZoom = 8.0f, kOfferFar = 16392.0f;
// The pitch is a quarter of pi, 45 degrees in radians. It goes to both the view set-up and the
// scene reset, so change it here rather than in one of them.
constexpr float kOfferDishPitch = 0.7853982f, kOfferDishDistance = 21.0f;
constexpr i16 kOfferPopupW = 150, kOfferPopupH = 170, kOfferPopupChars = 200;

void of_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &offer_favor_food_panel_res, kOfferWhite, 0, 0, 0, -1, -1, -1, -1, 0,
                     i16(x2), i16(y2));
}

// Recipe records count from 1, so 0 means no recipe and gives null, as do numbers past the end and
// deleted records. Callers use that null as their validity test.
Recipe* offer_recipe_of(i32 r) {
  return r >= 1 && r <= recipe_array.size() && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr;
}

// A missing unit is treated like gender 1, so texts can be fetched even when there is no guest.
i32 of_gender_arg(const Unit* u) { return !u || u->get_gender() == 1 ? 1 : 0; }

const char* of_text(i32 n, const Unit* u) { return txt_custin.get_text("OFFERFD", n, of_gender_arg(u)); }

// Gives null when no firm is viewed, or when its menu is unset or deleted.
FoodMenu* of_viewed_menu() {
  const Firm* f = chefin::viewed_firm();
  if (!f || !f->food_menu_recno || food_menu_array.is_deleted(f->food_menu_recno)) return nullptr;
  return food_menu_array[f->food_menu_recno];
}

// The button keeps its size.
void of_move_button(Button2D& b, i32 x, i32 y) {
  // The size is worked out from the old rectangle before it is replaced: a button spanning 75 to
  // 90 moved to 100 spans 100 to 115.
  b.set_rect(i16(x), i16(y), i16(x + b.x2 - b.x1), i16(y + b.y2 - b.y1));
}

void of_place_figure(Cust4Dlg::Figure& f, i32 x1, i32 y1, i32 x2, i32 y2) {
  Cust4Dlg::make_figure(f);
  f.view->set_viewport(&back_buffer, &depth_buffer, x1, y1, x2, y2);
}

// The only light added is a white ambient one at full strength, so the figure is lit evenly from
// all sides. It has to be set up on each opening because clear_previews empties the scene on
// closing.
void of_light_figure(Scene& s) {
  static constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
  s.clear(kBounds);
  if (Light3D* light = s.add_light()) {
    light->set_type(Light3D::kAmbient);
    light->intensity = 1.0f;
    light->color = ColorRGBA(255, 255, 255, 255);
    light->switch_on();
  }
}

}  // namespace

OfferFd::~OfferFd() = default;

// ---- life cycle -----------------------------------------------------------------

bool OfferFd::Init() {
  const i32 W = screen_layout.width, H = screen_layout.height;
  x0 = i16((W - kWidth) / 2);
  y0 = i16((H - kHeight) / 2);
  // x2 and y2 are the last pixels inside the panel, hence the -1.
  x1 = x0, y1 = y0, x2 = i16(x0 + kWidth - 1), y2 = i16(y0 + kHeight - 1);
  w = kWidth, h = kHeight;
  bitmaps = &offer_favor_food_panel_res;
  // Positions are given relative to the panel's corner. Only the OK button gets a disabled image,
  // as it is the only one Draw ever disables.
  auto make = [this](Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over, const char* off,
                     const char* tip) {
    b.create(i16(x0 + x), i16(y0 + y), bitmaps, up, down, over, off, 1, 0, 0, 1, 1, 0, 0, 0);
    if (tip) b.set_tooltip(tip);
  };
  make(ok_button, 139, 227, "okU", "okD", "okH", "okDs", nullptr);
  ok_button.set_disabled_tooltip("OfConDis");
  make(cancel_button, 171, 227, "cancelU", "cancelD", "cancelH", nullptr, nullptr);
  make(recipe_button, 226, 81, "recipe_u", "recipe_d", "recipe_h", nullptr, "OfRecipe");
  make(chef_button, 226, 145, "chef_up", "chef_dn", "chef_hl", nullptr, "OfChef");
  make(price_up_button, 75, 184, "add_up", "add_dn", "add_hl", nullptr, "OfInPric");
  make(price_down_button, 95, 184, "sub_up", "sub_dn", "sub_hl", nullptr, "OfDePric");
  popup.create(i16((W - kOfferPopupW) / 2), i16((H - kOfferPopupH) / 2), kOfferPopupW, kOfferPopupH, 0,
               &font_verdana_12_bold, 1, kOfferPopupChars);
  // The three views form a column at the right, guest, dish and chef, with tops 64 pixels apart at
  // 18, 82 and 146.
  of_place_figure(customer_figure, x0 + 254, y0 + 18, x0 + 322, y0 + 70);
  of_place_figure(chef_figure, x0 + 254, y0 + 146, x0 + 322, y0 + 198);
  dish_scene.init();
  // The nothrow form yields null on failure instead of throwing, so the check below can report it
  // through err.
  dish_view.reset(new (std::nothrow) View3D);
  dish_actors.reset(new (std::nothrow) PanelActorList);
  if (!dish_view || !dish_actors) err.out_of_memory();
  dish_actors->init();
  dish_preview::setup_view(*dish_view, x0 + 254, y0 + 82, x0 + 322, y0 + 134, &dish_scene, kOfferZoom, kOfferFar,
                           kOfferDishPitch, kOfferDishDistance);
  // Zero means that no texture is waiting to be freed; update relies on this.
  close_time = 0;
  return true;
}

bool OfferFd::Release() {
  for (Button2D* b : {&ok_button, &cancel_button, &recipe_button, &chef_button, &price_up_button, &price_down_button})
    b->destroy();
  popup.destroy();
  bitmaps = nullptr;
  // The pointer is cleared after the release so that neither update nor a second call releases the
  // same texture again.
  if (panel_texture) texture_manager.release_texture(panel_texture);
  panel_texture = nullptr;
  // This must come before the figures, the scene and the actor list are torn down, because it
  // still works through them.
  clear_previews();
  Cust4Dlg::free_figure(customer_figure);
  Cust4Dlg::free_figure(chef_figure);
  dish_scene.deinit();
  dish_actors.reset();
  if (dish_view) dish_view->deinit();
  dish_view.reset();
  return true;
}

void OfferFd::set_up_scenes() {
  of_light_figure(customer_figure.scene);
  of_light_figure(chef_figure.scene);
  dish_preview::reset_scene(dish_scene, kOfferDishPitch);
}

void OfferFd::clear_previews() {
  for (Cust4Dlg::Figure* f : {&customer_figure, &chef_figure}) {
    if (!f->actors) continue;
    Cust4Dlg::clear_figure(*f);
    f->scene.clear(nullptr);
  }
  // The actors are taken out while their scene is still filled; only then is the scene emptied.
  dish_preview::remove(dish_actors.get(), dish_scene, dish_actor);
  dish_preview::remove(dish_actors.get(), dish_scene, plate_actor);
  dish_scene.clear(nullptr);
}

// The unit is looked up from its number on each call rather than kept as a pointer, because it may
// be deleted while the panel is open. The result is null for a bad number, a deleted unit or one
// that is not a customer, so callers must test it.
UnitCustomer* OfferFd::customer() const {
  const i32 u = customer_unit;
  if (u < 1 || u > unit_array.size() || unit_array.is_deleted(u) || !unit_array[u]) return nullptr;
  return unit_array[u]->as_customer();
}

// The value from get_visitor_class is matched against recipe catalogue ids. A recipe among the
// guest's own courses wins, the first match being taken; otherwise the recipe array is searched by
// that id. The result is a record number, or 0 if the value is not positive.
i32 OfferFd::offered_recipe(const UnitCustomer& c) {
  const i32 fav = c.get_visitor_class();
  for (i32 i = 1; i <= c.course_count(); ++i)
    if (const Recipe* R = offer_recipe_of(c.get_course_recipe(i)); R && R->catalogue_id == fav) return R->record;
  return fav > 0 ? recipe_array.find_by_res_id(u16(fav)) : 0;
}

void OfferFd::open() {
  set_up_scenes();
  // The button on the customer panel stays pushed while this panel is open; close pops it again.
  customer_panel.offer_button.push();
  show();
  inventory_ids.clear();
  const i32 u = customer_panel.unit_recno;
  if (u < 1 || u > unit_array.size() || unit_array.is_deleted(u) || !unit_array[u]) return;
  customer_unit = i16(u);
  if (const UnitCustomer* c = customer()) {
    // The starting price is the recipe's own. If the number does not lead to a live recipe it is
    // reset to 0, and can_offer then keeps OK disabled.
    recipe = i16(offered_recipe(*c));
    if (const Recipe* R = offer_recipe_of(recipe))
      price = R->price;
    else
      recipe = 0;
  }
  // The previews come last because they read the unit numbers set above. The chef view stays empty
  // as long as chef_unit is 0.
  build_customer_preview();
  build_dish_preview();
  build_chef_preview();
}

void OfferFd::close() {
  // The sub-panels go first, so that none is left open for an offer that no longer exists.
  if (recipe_menu_interface.is_open()) recipe_menu_interface.close();
  if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
  clear_previews();
  price = 0;
  recipe = chef_unit = customer_unit = 0;
  inventory_ids.clear();
  // Starts the hold time after which update frees the texture. Reopening sooner reuses it, since
  // Draw fetches a texture only when the pointer is null.
  close_time = sys.last_ms;
  customer_panel.offer_button.pop();
  popup.clear_open_flag();
  hide();
}

void OfferFd::update() {
  if (visible) {
    const i32 u = customer_unit;
    // The unit may have been deleted since the last update. A number of 0 means no guest was set
    // and does not close the panel.
    if (u && (u > unit_array.size() || unit_array.is_deleted(u) || !unit_array[u])) close();
    return;
  }
  // Reached only when hidden, so a visible panel never loses its texture here, even with an older
  // close_time still set.
  if (!close_time || sys.last_ms - close_time <= kTextureHoldMs) return;
  if (panel_texture) texture_manager.release_texture(panel_texture);
  panel_texture = nullptr;
  close_time = 0;
}

// ---- the previews ---------------------------------------------------------------

void OfferFd::build_customer_preview() {
  if (UnitCustomer* c = customer(); c && customer_figure.actors) Cust4Dlg::build_figure(customer_figure, *c, false);
}

void OfferFd::build_chef_preview() {
  const i32 u = chef_unit;
  if (u < 1 || u > unit_array.size() || unit_array.is_deleted(u) || !unit_array[u] || !chef_figure.actors) return;
  Cust4Dlg::build_figure(chef_figure, *unit_array[u], true);
}

void OfferFd::build_dish_preview() {
  // Old models are removed first, so a repeated call replaces them instead of stacking new ones.
  // If a check below fails, the view is left without a dish.
  dish_preview::remove(dish_actors.get(), dish_scene, dish_actor);
  dish_preview::remove(dish_actors.get(), dish_scene, plate_actor);
  const UnitCustomer* c = customer();
  const i32 fav = c ? c->get_visitor_class() : 0;
  if (!c || !dish_actors || !recipe_res.has_id(fav)) return;
  // The model follows the dish tied to the guest, not the recipe currently chosen for the offer.
  dish_actor =
      dish_preview::add_model(*dish_actors, dish_scene, recipe_res[fav].get_model(0), ColorRGBA(0, 0, 0, 0), 0);
  plate_actor = dish_preview::add_model(*dish_actors, dish_scene, dish_preview::plate_model(),
                                        ColorRGBA(255, 255, 255, 255), 25.0f);
}

void OfferFd::render_previews() {
  // Uses the same test as Draw, so the 3D views don't appear on top of a sub-panel when the panel
  // itself is not drawn.
  if (!is_visible() || blocked()) return;
  Cust4Dlg::render_figure(customer_figure);
  if (dish_view && dish_view->is_ready()) dish_view->render(1);
  Cust4Dlg::render_figure(chef_figure);
}

// ---- input and the offer --------------------------------------------------------

bool OfferFd::blocked() {
  return recipe_menu_interface.is_open() || chef_assignment_panel.is_visible() || supplier_panel.is_visible() ||
         chefin::tutorial_blocks();
}

bool OfferFd::can_offer() const {
  // The recipe, the chef and the guest must all still exist, and the price must be above zero.
  // Draw asks this each time to switch OK on or off.
  return offer_recipe_of(recipe) && chefin::chef_at(chef_unit) && customer() && price > 0.0f;
}

bool OfferFd::handle_input(bool already_handled) {
  if (!is_created() || !is_visible() || !drawn || !input_enabled || blocked()) return false;
  // Clicks on the bare panel count as handled too, so they don't reach what lies behind. This
  // holds even when already_handled keeps the buttons from being read.
  const bool inside = mouse.click_count_in_area(x1, y1, x2, y2, 0) || mouse.held_in_area(x1, y1, x2, y2, 0);
  bool used = false;
  if (!already_handled) {
    if (popup.is_open()) {
      // An open popup takes all input. Confirming it closes the whole panel, whatever the outcome
      // of the offer was.
      if (popup.detect() == 1) close();
      used = true;
    } else if (ok_button.detect()) {
      make_offer();
      used = true;
    } else if (cancel_button.detect()) {
      close();
      used = true;
    } else if (mouse.key_char == 27) {
      // Code 27 is the Escape key; it is reported as used, and the panel stays open.
      used = true;
    } else if (recipe_button.detect()) {
      if (const UnitCustomer* c = customer()) recipe_menu_interface.open_for_offer(c->get_visitor_class());
      used = true;
    } else if (chef_button.detect()) {
      chef_assignment_panel.open_for_offer(chef_unit);
      used = true;
    } else {
      if (const i32 up = price_up_button.detect(0, 0, -1, 1)) {
        // A result of 2 picks the large step, any other non-zero result the small one.
        price += up == 2 ? kLargeStep : kSmallStep;
        used = true;
      }
      if (const i32 down = price_down_button.detect(0, 0, -1, 1)) {
        const float step = down == 2 ? kLargeStep : kSmallStep;
        // A step that would go below zero is refused, not cut short: a price of 3 with a step of 5
        // stays at 3.
        if (price - step >= 0.0f) {
          price -= step;
          used = true;
        }
      }
    }
  }
  return inside || used;
}

// Returns the number of the text shown in the popup, or 0 when there was no guest or the choices
// were incomplete and nothing was shown.
i32 OfferFd::make_offer() {
  UnitCustomer* c = customer();
  if (!c) return 0;
  i32 text = 0;
  if (c->can_be_offered_dish(false) == 0) {
    text = 9;
  } else if (offer_recipe_of(recipe) && chefin::chef_at(chef_unit) && price > 0.0f) {
    const i32 result = c->offer_dish(u16(recipe), price, u16(chef_unit));
    static constexpr i32 kResultText[6] = {6, 9, 7, 10, 11, 8};
    // The guest's answer indexes the table: 0 gives text 6, 2 gives 7 and 5 gives 8. An answer
    // outside 0 to 5 falls back to text 9, so the table is never read out of bounds.
    text = result >= 0 && result <= 5 ? kResultText[result] : 9;
    if (result == 0)
      if (FoodMenu* m = of_viewed_menu()) {
        i32 d = m->find_dish(u16(recipe));
        // A dish not yet on the menu is added at the recipe's own price; the price agreed with
        // this guest does not carry over to the menu.
        if (d == 0) d = m->add_dish(u16(recipe), offer_recipe_of(recipe)->price, 1, 0, 0);
        if (FoodMenuDish* dish = d > 0 ? m->get_dish(d) : nullptr) {
          dish->unit = u16(chef_unit);
          // The stock ids are walked from last to first, and those out of range or deleted by now
          // are skipped.
          for (auto it = inventory_ids.rbegin(); it != inventory_ids.rend(); ++it)
            if (*it >= 1 && *it <= inventory_array.size() && !inventory_array.is_deleted(*it)) dish->add_stock(*it);
        }
      }
  }
  if (!text) return 0;
  popup.set_text(of_text(text, c));
  popup.open();
  return text;
}

// ---- drawing ----------------------------------------------------------------------

bool OfferFd::Draw(u8 layer) {
  if (blocked()) return false;
  // Fetched on the first draw after update or Release has dropped it.
  if (!panel_texture) panel_texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  const i32 X = x0, Y = y0;
  const char* P = misc.format_real(double(price), 2);
  // The width of the price text stretches the bar. At 30 pixels the middle runs from X + 38 to X +
  // 67, the right cap starts at X + 69 and the raise button at X + 73.
  const i32 T = font_verdana_10_bold_outline.text_width(P);
  if (layer & 1) {
    of_put(X, Y, "panel");
    of_put(X + 16, Y + 185, "discBarL");
    of_put(X + 38, Y + 185, "price1px", X + 38 + T - 1, -1);
    of_put(X + 39 + T, Y + 185, "discBarR");
  }
  const UnitCustomer* c = customer();
  if (layer & 4) {
    font_verdana_10_bold_outline.put_paragraph_vcentre(i16(X + 10), i16(Y + 5), i16(X + 175), i16(Y + 19),
                                                       txt_custin.get_text("OFFERFD", 12), kOfferWhite);
    // The guest may be null here; of_text then uses its default gender form.
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 38), of_text(1, c), kOfferBlack);
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 80), of_text(2, c), kOfferBlack);
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 144), txt_custin.get_text("OFFERFD", 3), kOfferBlack);
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 170), txt_custin.get_text("OFFERFD", 4), kOfferBlack);
    font_verdana_12.put_paragraph_vcentre(i16(X + 16), i16(Y + 210), i16(X + 321), i16(Y + 225), of_text(5, c),
                                          kOfferWhite);
    if (c) {
      font_verdana_10.put_paragraph_vcentre(i16(X + 16), i16(Y + 52), i16(X + 221), i16(Y + 72), c->get_name(),
                                            kOfferBlack);
      const i32 fav = c->get_visitor_class();
      if (recipe_res.has_id(fav))
        font_verdana_10.put_paragraph_vcentre(i16(X + 16), i16(Y + 93), i16(X + 221), i16(Y + 137),
                                              recipe_res[fav].display_name, kOfferBlack);
    }
    if (const UnitChef* ch = chefin::chef_at(chef_unit))
      font_verdana_10.put_paragraph_vcentre(i16(X + 16), i16(Y + 157), i16(X + 221), i16(Y + 171), ch->get_name(),
                                            kOfferBlack);
    font_verdana_10_bold_outline.put_vcentre(i16(X + 38), i16(Y + 187), i16(Y + 198), P, kOfferWhite);
  }
  // OK waits for a price as well: at 0 the offer would do nothing.
  if (can_offer())
    ok_button.enable();
  else
    ok_button.disable();
  // The two price buttons are left out of this loop because they must be moved into place before
  // they are painted.
  for (Button2D* b : {&ok_button, &cancel_button, &recipe_button, &chef_button}) b->paint(layer);
  of_move_button(price_down_button, X + 18, Y + 187);
  price_down_button.paint(layer);
  // The raise button follows the width of the price, so it shifts as digits are added. Moving its
  // rectangle on each draw keeps the picture beside the number.
  of_move_button(price_up_button, X + 43 + T, Y + 187);
  price_up_button.paint(layer);
  return true;
}
