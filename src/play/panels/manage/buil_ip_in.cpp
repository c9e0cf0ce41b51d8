/*
 * Turns a picked site into a complete order for a restaurant: recipe class, firm type, storeys and
 * footprint, with the price and upkeep they lead to. Clicks store the choices in the panel's
 * fields, and Draw works the figures out again from those fields whenever it paints the text
 * layer. The site is not held here: it is read from the building-site panel's selected row, or
 * from rebuilt_firm when rebuild is set. One of the take_ methods has to run for a site before the
 * size buttons match it. OK opens the rename panel, which reads the choices back through the
 * getters.
 */
#include "play/panels/manage/buil_ip_in.h"

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/firm_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/manage/founding_common.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/city/building.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"

BuilIpIn building_resturant_independent_panel;
BmpRes building_resturant_independent_res;

namespace {

using menus::kBlack;
using menus::kWhite;
// The prices stand on the light paper: a dark amber that reads there.
constexpr ColorRGBA kMoney{150, 80, 10, 255};

// The class buttons by class (1..6): position and images.
struct ClassLook {
  i16 x;
  const char* up;
  const char* down;
  const char* over;
  const char* tooltip;
};
// Indexed by class minus 1, not by place on screen: class 2 is entry 1 and stands leftmost at x
// 32, while class 1 is entry 0 at x 96. Reordering the entries would change which recipe_class a
// click selects.
constexpr ClassLook kClassLooks[BuilIpIn::kClasses] = {
    {96, "ip-usRtU", "ip-usRtD", "ip-usRtO", "ACuisine"},  {32, "ip-frRtU", "ip-frRtD", "ip-frRtO", "FCuisine"},
    {64, "ip-itRtU", "ip-itRtD", "ip-itRtO", "ICuisine"},  {128, "ip-geRtU", "ip-geRtD", "ip-geRtO", "GCuisine"},
    {160, "ip-cfRtU", "ip-cfRtD", "ip-cfRtO", "CCuisine"}, {192, "ip-dsRtU", "ip-dsRtD", "ip-dsRtO", "DCuisine"},
};

// The footprint buttons in their order (3x3, 3x2, 4x3): x, images, width
// and depth once clicked.
struct SizeLook {
  i16 x;
  const char* up;
  const char* down;
  const char* over;
  const char* tooltip;
  u8 w, d;
};
// The order must match the Size enum, because size_choice indexes size_buttons and a click on
// button k reads its width and depth from entry k.
constexpr SizeLook kSizeLooks[3] = {{259, "ip-3x3U", "ip-3x3D", "ip-3x3O", "MSize", 3, 3},
                                    {227, "ip-3x2U", "ip-3x2D", "ip-3x2O", "SSize", 3, 2},
                                    {291, "ip-4X3U", "ip-4X3D", "ip-4X3O", "LSize", 4, 3}};

void ip_button(Button2D& b, i16 x, i16 y, const char* up, const char* down, const char* over, u8 push_mode) {
  b.create(x, y, &building_resturant_independent_res, up, down, over, nullptr, push_mode, 0, 0, 1, 1, 0, 0, 0);
}

// The last argument of detect follows the kind of button: 1 for the choice buttons made with
// push_mode 0, and 0 for the action buttons made with push_mode 1.
bool ip_pressed(Button2D& b) { return b.detect(0, 0, -1, 0, b.push_mode ? 0 : 1) != 0; }

}  // namespace

Building* BuilIpIn::any_building(u16 occupier) {
  // Record 0 stands for no occupier, so it gives null without a lookup.
  Occupier* o = occupier ? occupier_array[occupier] : nullptr;
  return o ? o->as_building() : nullptr;
}

bool BuilIpIn::draw_type_button(Button2D* b, u8 layer) {
  const i32 t = i32(b->tag);
  // The tag is an index into firm_res. A tag outside the offered types paints nothing, as does a
  // pass without layer bit 1, and both still return true.
  if (!(layer & 1) || t < 0 || t >= firm_res.offered_count()) return true;
  const BmpRes* set = &building_resturant_independent_res;
  view_2d.put_bitmap(b->x1, b->y1, "ip-sqaur", set, kWhite);
  view_2d.put_bitmap(i16(b->x1 + 4), b->y1, firm_res[t].code, set, kWhite);
  // The frame of the chosen type wins over the hover frame, so the chosen button looks the same
  // under the mouse.
  if (b->pushed)
    view_2d.put_bitmap(b->x1, b->y1, "restboxH", set, kWhite);
  else if (mouse.in_area(b->x1, b->y1, b->x2, b->y2))
    view_2d.put_bitmap(b->x1, b->y1, "restboxO", set, kWhite);
  help.set_help_text(b->x1, b->y1, b->x2, b->y2, firm_res[t].name, "");
  return true;
}

bool BuilIpIn::Init() {
  x1 = 8, y1 = 32, x2 = 392, y2 = 342;
  w = 385, h = 311;
  bitmaps = &building_resturant_independent_res;
  texture = nullptr;
  closed_at = 0;
  size_choice = size_3x3;
  recipe_class = 2;
  // Storeys are stored from 0, so 1 means two floors here. Users of the field add 1 when they need
  // the real count.
  storeys = 1;
  ip_button(close_button, 365, 34, "ip-closU", "ip-closD", "ip-closO", 1);
  ip_button(ok_button, 322, 306, "ip-okU", "ip-okD", "ip-okH", 1);
  ip_button(cancel_button, 354, 306, "ip-cancU", "ip-cancD", "ip-cancH", 1);
  for (int k = 0; k < kClasses; ++k) {
    const ClassLook& c = kClassLooks[k];
    ip_button(class_buttons[k], c.x, 104, c.up, c.down, c.over, 0);
  }
  ip_button(storey_buttons[0], 144, 228, "ip-1FU", "ip-1FD", "ip-1FO", 0);
  ip_button(storey_buttons[1], 176, 228, "ip-2FU", "ip-2FD", "ip-2FO", 0);
  for (int k = 0; k < 3; ++k) {
    const SizeLook& s = kSizeLooks[k];
    ip_button(size_buttons[k], s.x, 221, s.up, s.down, s.over, 0);
  }
  ip_button(back_button, 32, 162, "back_u", "back_d", "back_o", 1);
  ip_button(next_button, 347, 162, "next_u", "next_d", "next_o", 1);
  // The pushed buttons have to mirror the fields set above. Classes count from 1, so class 2
  // pushes class_buttons[1], while the size and the storeys index their buttons directly.
  size_buttons[size_choice].push();
  class_buttons[recipe_class - 1].push();
  storey_buttons[storeys].push();
  clear_type_buttons();
  return true;
}

void BuilIpIn::clear_type_buttons() {
  for (auto& b : type_buttons) b->destroy();
  type_buttons.clear();
}

bool BuilIpIn::Release() {
  for (Button2D* b : {&close_button, &ok_button, &cancel_button, &back_button, &next_button}) b->destroy();
  for (Button2D& b : class_buttons) b.destroy();
  for (Button2D& b : storey_buttons) b.destroy();
  for (Button2D& b : size_buttons) b.destroy();
  clear_type_buttons();
  bitmaps = nullptr;
  menus::give_back_texture(texture);
  return true;
}

void BuilIpIn::reopen() {
  // The mode follows from rebuilt_firm, so that record has to be set before the call. Building the
  // list again returns the type to the first one serving the class, while class, storeys and size
  // stay as they were.
  rebuild = rebuilt_firm != 0;
  build_type_list();
  show();
}

void BuilIpIn::close() {
  // The time stamp is what update() measures the texture's hold time from.
  closed_at = Misc::get_time();
  hide();
}

void BuilIpIn::build_type_list() {
  first_type = 1;
  clear_type_buttons();
  for (i32 i = 0; i < firm_res.offered_count(); ++i) {
    if (!firm_res[i].find_value(recipe_class)) continue;
    auto b = std::make_unique<Button2D>();
    b->create_custom(0, 0, 0, 0, draw_type_button, 0, 0, 0, 1, 1);
    // The tag keeps the firm_res index because places in type_buttons differ from it once types
    // are skipped: if types 0 and 3 serve the class, the second button has tag 3.
    b->set_tag(u32(i));
    // The first match becomes the choice. Without a match firm_type keeps its former value, and
    // Draw holds OK disabled for as long as the list is empty.
    if (type_buttons.empty()) {
      b->push();
      firm_type = u8(i);
    }
    type_buttons.push_back(std::move(b));
  }
  show_type_window();
}

void BuilIpIn::show_type_window() {
  // Positions count from 1 and three buttons are enabled from first_type on: with first_type 2
  // these are 2, 3 and 4. Draw places and paints the enabled ones alone.
  for (i32 i = 1; i <= type_count(); ++i) {
    Button2D& b = *type_buttons[size_t(i - 1)];
    if (i >= first_type && i <= first_type + 2)
      b.enable();
    else
      b.disable();
  }
}

void BuilIpIn::push_only(Button2D* group, int count, int chosen) {
  for (int k = 0; k < count; ++k) group[k].pushed = u8(k == chosen);
}

void BuilIpIn::apply_size_limits() {
  // Offers the footprints by the site's size and pushes the largest one offered: a 3 by 3 site
  // gets 3x3 pushed with 3x2 as the other choice, and a 3 by 2 site gets 3x2 alone.
  if (width > 3) {
    for (Button2D& b : size_buttons) b.enable();
    size_choice = size_4x3;
  } else if (depth > 2) {
    size_buttons[size_3x3].enable();
    size_buttons[size_3x2].enable();
    size_buttons[size_4x3].disable();
    size_choice = size_3x3;
  } else {
    size_buttons[size_3x3].disable();
    size_buttons[size_3x2].enable();
    size_buttons[size_4x3].disable();
    size_choice = size_3x2;
  }
  push_only(size_buttons, 3, size_choice);
}

void BuilIpIn::take_building_size() {
  const u16 site = rebuild ? rebuilt_firm : building_resturant_building_detail_panel.selected_building();
  Building* b = any_building(site);
  if (!b) return;
  width = u8(b->width());
  // A building's height counts one row more than the depth used in this panel, so a height of 4
  // gives depth 3. The row is added back when the rename panel searches for a model.
  depth = u8(b->height() - 1);
  apply_size_limits();
}

void BuilIpIn::take_plot_size() {
  for (Button2D& b : storey_buttons) b.enable();
  for (Button2D& b : size_buttons) b.enable();
  EmptySpace* e = BuilBdIn::site_plot(building_resturant_building_detail_panel.selected_plot());
  if (!e) return;
  width = u8(e->width());
  depth = u8(e->height() - 1);
  apply_size_limits();
}

void BuilIpIn::take_firm_size() {
  Building* b = any_building(rebuilt_firm);
  Firm* f = b ? b->as_firm() : nullptr;
  if (!f) return;
  // The limit is the site recorded at founding, not the present restaurant's size: one built 3x2
  // on a site of width 4 and height 4 can be rebuilt as large as 4x3.
  width = f->placement_width;
  depth = u8(f->placement_height - 1);
  apply_size_limits();
}

float BuilIpIn::cost_of(i32 s, i32 w, i32 d, i32 t) {
  BuilBdIn& bd = building_resturant_building_detail_panel;
  // The result also stays in `cost`, which the rename panel compares with the company's cash and
  // then charges. The last call before OK must therefore carry the chosen values, as Draw's does.
  // If the site is gone, kNoSiteCost remains.
  cost = kNoSiteCost;
  if (bd.get_mode() == BuilBdIn::kPlot) {
    if (EmptySpace* e = BuilBdIn::site_plot(bd.selected_plot()))
      cost = e->land_cost() + e->build_cost(i16(s), i8(w), i8(d), i8(t));
  } else if (Building* b = any_building(rebuild ? rebuilt_firm : bd.selected_building())) {
    cost = b->land_cost() + b->build_cost(i16(s), i8(w), i8(d), i8(t));
  }
  return cost;
}

i32 BuilIpIn::maintenance(i32 s, i32 w, i32 d, i32 t) {
  BuilBdIn& bd = building_resturant_building_detail_panel;
  if (bd.get_mode() == BuilBdIn::kPlot) {
    EmptySpace* e = BuilBdIn::site_plot(bd.selected_plot());
    // Unlike the price, the upkeep falls back to 0 without a site and is not stored.
    return e ? i32(e->maintenance_cost(i16(s), i8(w), i8(d), i8(t))) : 0;
  }
  Building* b = any_building(rebuild ? rebuilt_firm : bd.selected_building());
  return b ? i32(b->maintenance_cost(i16(s), i8(w), i8(d), i8(t))) : 0;
}

bool BuilIpIn::Draw(u8 layer) {
  menus::take_texture(texture, "BuilIpIn");
  if (layer & 1) {
    view_2d.put_bitmap(8, 32, "ip-ftop", bitmaps, kWhite);
    view_2d.put_bitmap(8, 296, "ip-fbot", bitmaps, kWhite);
  }
  for (i32 i = 1; i <= type_count(); ++i) {
    Button2D& b = *type_buttons[size_t(i - 1)];
    if (!b.enabled) continue;
    // Maps the visible buttons to three slots 100 apart: with first_type 2, button 3 gets x 153 to
    // 241. The buttons are created with an empty rectangle, so it has to be set before painting.
    const i16 x = i16(53 + 100 * (i - first_type));
    b.set_rect(x, 128, i16(x + 88), 216);
    b.paint(layer);
  }
  // No type serves the cuisine: nothing to found, so OK waits for a type.
  if (type_buttons.empty())
    ok_button.disable();
  else
    ok_button.enable();
  for (Button2D* b : {&back_button, &next_button, &close_button, &ok_button, &cancel_button}) b->paint(layer);
  // There may be fewer recipe classes than buttons. HandleInput uses the same bound, so a class
  // button that is not painted does not react.
  for (i32 k = 0; k < RecipeRes::class_count() && k < kClasses; ++k) class_buttons[k].paint(layer);
  for (Button2D& b : storey_buttons) b.paint(layer);
  for (Button2D& b : size_buttons) b.paint(layer);
  if (layer & 4) {
    font_verdana_10_bold_outline.put(19, 36, txt_basic.get_text("BUILDIN", 27), kWhite);
    font_verdana_12_bold.put(24, 78, txt_basic.get_text("BUILDIN", 6), kBlack);
    font_verdana_10_bold.put_paragraph(24, 228, 129, 258, txt_basic.get_text("BUILDIN", 7), kWhite);
    font_verdana_10_bold.put(32, 259, txt_basic.get_text("BUILDIN", 8), kBlack);
    font_verdana_10_bold.put(32, 282, txt_basic.get_text("BUILDIN", 26), kBlack);
    const i32 upkeep = maintenance(storeys + 1, width, depth, firm_type);
    font_verdana_12_bold_outline.put_right(362, 279, misc.format_int(upkeep, 2), kMoney);
    const float price = cost_of(storeys + 1, width, depth, firm_type);
    font_verdana_12_bold_outline.put_right(362, 255, misc.format_real(price, 2), kMoney);
    building_resturant_building_detail_panel.draw_plot_highlight();
  }
  return true;
}

void BuilIpIn::set_tooltips() {
  close_button.set_tooltip("IpClose");
  ok_button.set_tooltip("IpConfir");
  cancel_button.set_tooltip("IpCancel");
  for (int k = 0; k < kClasses; ++k) class_buttons[k].set_tooltip(kClassLooks[k].tooltip);
  storey_buttons[0].set_tooltip("OneFloor");
  storey_buttons[1].set_tooltip("TwoFloor");
  for (int k = 0; k < 3; ++k) size_buttons[k].set_tooltip(kSizeLooks[k].tooltip);
}

bool BuilIpIn::act_on_buttons() {
  BuilBdIn& bd = building_resturant_building_detail_panel;
  if (ip_pressed(close_button)) {
    close();
    bd.cancel_location_pick();
    bd.clear_selection();
    return true;
  }
  if (ip_pressed(cancel_button)) {
    close();
    // A rebuild did not come from the site list, so Cancel just closes the panel then.
    if (!rebuild) {
      bd.clear_selection();
      bd.open();
    }
    return true;
  }
  if (ip_pressed(ok_button)) {
    confirm();
    // The rename panel still asks the site panel for the selected row when it founds, so this call
    // must leave that selection readable until then.
    bd.clear_selection();
    return true;
  }
  for (int k = 0; k < 2; ++k)
    if (ip_pressed(storey_buttons[k])) {
      push_only(storey_buttons, 2, k);
      storeys = u8(k);
      return true;
    }
  for (int k = 0; k < 3; ++k)
    if (ip_pressed(size_buttons[k])) {
      push_only(size_buttons, 3, k);
      size_choice = u8(k);
      width = kSizeLooks[k].w;
      depth = kSizeLooks[k].d;
      return true;
    }
  if (ip_pressed(back_button)) {
    if (first_type > 1) --first_type;
    show_type_window();
    return true;
  }
  if (ip_pressed(next_button)) {
    // The last window starts at type_count() - 2: five types stop at 3 and show 3 to 5, and with
    // three or fewer the window does not move.
    if (first_type < type_count() - 2) ++first_type;
    show_type_window();
    return true;
  }
  return false;
}

bool BuilIpIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  set_tooltips();
  bool consumed = false;
  for (auto& b : type_buttons) {
    if (!b->detect(0, 0, -1, 0, 1)) continue;
    for (auto& other : type_buttons) other->pushed = u8(other == b);
    firm_type = u8(b->tag);
    consumed = true;
    break;
  }
  // Runs even after a type was picked above. The class buttons below are tried when neither took
  // the click.
  if (act_on_buttons()) consumed = true;
  if (consumed) return true;
  const i32 classes = RecipeRes::class_count() < kClasses ? RecipeRes::class_count() : kClasses;
  for (i32 k = 0; k < classes; ++k) {
    if (!ip_pressed(class_buttons[k])) continue;
    push_only(class_buttons, kClasses, k);
    recipe_class = u8(k + 1);
    // Destroys and refills type_buttons, so it must stay outside the loop that walks them. The
    // type picked for the old class is replaced by the first one of the new class.
    build_type_list();
    return true;
  }
  return false;
}

void BuilIpIn::confirm() {
  close();
  BuilRrIn& rr = building_resturant_rename_panel;
  rr.set_mode(1);
  rr.open();
}

void BuilIpIn::update() {
  founding::drop_texture_after(is_visible(), closed_at, texture, kTextureHoldMs);
  if (founding::interior_shown()) close();
}
