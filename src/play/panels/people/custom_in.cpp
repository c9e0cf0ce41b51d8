/*
 * Runs the guest panel's life outside its drawing: it sets up the controls from a table and the
 * screen height, keeps the numbered list of guests and decides which one the single view shows.
 * build_list refills the entries with unit record numbers from the viewed restaurant, and
 * select_entry copies one into unit_recno, which shown() resolves again on each call. update moves
 * the selection on when that guest is gone or belongs to another restaurant. Opening takes two
 * steps, an open_with call for the mode and set_open_flag for the flag. close_and_stamp starts the
 * wait after which update gives the textures back.
 */
#include "play/panels/manage/offer_fd.h"
#include "play/panels/people/custom_in.h"

#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/tables/beverage_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/people/chef_in_util.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_customer.h"

CustomIn customer_panel;
BmpRes customer_panel_res, beverage_preview_res;
extern BmpRes recipe_preview_res;

namespace {

// The member pointer lets init and deinit walk the same table, so a button added to it is both
// created and destroyed.
struct CustomButtonDef {
  Button2D CustomIn::*button;
  i16 x, y;
  const char *up, *down, *over, *disabled;
  u8 momentary;
  const char* tooltip;
  const char* disabled_tooltip;
};

const CustomButtonDef kCustomButtons[] = {
    {&CustomIn::back, 23, 79, "BACK_U", "BACK_D", "BACK_O", nullptr, 1, "LastCust", nullptr},
    {&CustomIn::next, 175, 79, "NEXT_U", "NEXT_D", "NEXT_O", nullptr, 1, "NextCust", nullptr},
    {&CustomIn::profile_tab, 115, 51, "PROFU", "PROFD", "PROFO", nullptr, 0, "Profile", nullptr},
    {&CustomIn::order_tab, 143, 51, "ORDERU", "ORDERD", "ORDERO", nullptr, 0, "Order", nullptr},
    {&CustomIn::complaint_tab, 171, 51, "COMPU", "COMPD", "COMPO", nullptr, 0, "Complain", nullptr},
    {&CustomIn::close_button, 212, 33, "CLOSEU", "CLOSED", "CLOSEO", nullptr, 1, "CloseCu", nullptr},
    {&CustomIn::go_list_button, 200, 48, "GOLISTU", "GOLISTD", "GOLISTO", "GOLISTDI", 1, "SwitList", "SwitLisD"},
    {&CustomIn::offer_button, 158, 142, "offer_up", "offer_dn", "offer_hl", "offer_ds", 0, "OfferFd", nullptr},
};

struct HeightClass {
  i32 below;  // the class holds screens lower than this
  i32 x2, y2;
  i16 bottom, list_rows, complaint_lines;
};
// Rows must stay in rising order of `below`, as init stops at the first that fits; the huge last
// bound ends the search.
constexpr HeightClass kHeightClasses[] = {
    {481, 639, 479, 400, 21, 3},
    {601, 799, 599, 520, 28, 3},
    {1 << 30, 1023, 767, 688, 38, 5},
};

}  // namespace

Unit* CustomIn::customer_unit_at(i32 record) { return chefin::unit_at(record); }

// Record 0 and deleted records give null. The range test comes first, so is_deleted is only asked
// about records within the array.
Recipe* CustomIn::recipe_at(i32 record) {
  return record > 0 && record <= recipe_array.size() && !recipe_array.is_deleted(record) ? recipe_array[record]
                                                                                         : nullptr;
}

const BeverageInfo* CustomIn::beverage_at(i32 id) { return beverage_res.has_id(id) ? &beverage_res[id] : nullptr; }

UnitCustomer* CustomIn::customer_at(i32 record) {
  Unit* u = chefin::unit_at(record);
  return u ? u->as_customer() : nullptr;
}

bool CustomIn::offer_panel_visible() { return offer_favor_food_panel.is_visible(); }

bool CustomIn::blocked() { return chefin::tutorial_blocks() || offer_panel_visible(); }

UnitCustomer* CustomIn::shown() const { return customer_at(unit_recno); }

void CustomIn::init() {
  bitmaps = &customer_panel_res;
  recipe_bitmaps = &recipe_preview_res;
  beverage_bitmaps = &beverage_preview_res;
  for (const CustomButtonDef& d : kCustomButtons) {
    Button2D& b = this->*d.button;
    b.create(d.x, d.y, bitmaps, d.up, d.down, d.over, d.disabled, d.momentary, 0, 0, 1, 1, 0, 0, 0);
    b.set_tooltip(d.tooltip);
    if (d.disabled_tooltip) b.set_disabled_tooltip(d.disabled_tooltip);
  }
  go_list_button.disable();
  custom_tex = recipe_tex = beverage_tex = nullptr;
  open = 0;
  mode = kListMode;
  page = kProfile;
  profile_tab.push();
  list_count = list_index = 0;
  unit_recno = 0;
  following = 0;
  closed_time = 0;

  // A height of 600 passes 481 and stops at 601, taking the row with x2 = 799; 768 goes on to the
  // last row.
  const HeightClass* h = &kHeightClasses[0];
  while (screen_layout.height >= h->below) ++h;
  x1 = 0, y1 = 0, x2 = h->x2, y2 = h->y2;
  bottom = h->bottom;
  // Must be set before the bars are created, as they take it for their lower edge: 479 - 80 = 399
  // in the smallest class.
  scroll_bottom = i16(y2 - 80);
  list_rows = h->list_rows;
  complaint_lines = h->complaint_lines;

  list_scroll.create(203, 79, 212, scroll_bottom, 2, &CustomIn::paint_scroll_bar, 0, 1, 1);
  list_scroll.enable_wheel();
  list_scroll.wheel_scaled = 0;
  list_scroll.set_view_rect(16, 72, 212, scroll_bottom);
  for (ScrollBar2D* bar : {&order_scroll, &complaint_scroll})
    bar->create(203, 200, 212, scroll_bottom, 2, &CustomIn::paint_scroll_bar, 0, 1, 1);
  for (ScrollBar2D* bar : {&list_scroll, &order_scroll, &complaint_scroll}) bar->set_range(0, 1, 0);
  if (!portrait_view) make_portrait();
  setup_portrait_scene();
}

void CustomIn::deinit() {
  clear_portrait();
  free_portrait();
  for (Texture** t : {&custom_tex, &recipe_tex, &beverage_tex}) menus::give_back_texture(*t);
  for (const CustomButtonDef& d : kCustomButtons) (this->*d.button).destroy();
  for (ScrollBar2D* bar : {&list_scroll, &order_scroll, &complaint_scroll}) bar->destroy();
  for (CustomInEntry& e : entries) e.row.destroy(), e.unit_recno = 0;
  open = 0;
}

void CustomIn::open_with_list() {
  mode = kListMode;
  go_list_button.disable();
}

void CustomIn::open_with_customer() {
  mode = kSingleMode;
  go_list_button.enable();
}

void CustomIn::load_bitmaps() {
  menus::take_texture(custom_tex, "CUSTOM");
  menus::take_texture(recipe_tex, "RECIPREV");
  menus::take_texture(beverage_tex, "BEVEPREV");
}

void CustomIn::close() {
  open = 0;
  following = 0;
  city_view.stop_following_unit(0);
  clear_portrait();
}

void CustomIn::close_and_stamp() {
  close();
  closed_time = sys.last_ms;
}

void CustomIn::build_list() {
  for (CustomInEntry& e : entries) e.unit_recno = 0;
  const Firm* f = city_view.get_viewed_firm();
  if (!f) return;
  // The next free entry; entry 0 stays unused so that 0 can mean no guest.
  i32 n = 1;
  // The list holds 499 guests; a fuller restaurant lists its first 499.
  for (i32 i = 1; i <= f->unit_count() && n <= kMaxListed; ++i) {
    const i32 record = f->get_unit(i);
    const Unit* u = chefin::unit_at(record);
    if (!u || u->f.unit_type != 1 || !customer_at(record)) continue;
    CustomInEntry& e = entries[n];
    e.unit_recno = i16(record);
    // Entry 3 gets its top at 72 + 2 * 16 = 104, and odd entries are dark. Scrolling is left out
    // here; draw_list moves the rows later.
    e.row.create(kRowX, i16(kRowTop + (n - 1) * kRowH), bitmaps, n % 2 ? "LISTDARK" : "LISTLIGH", "LISTD", "LISTO",
                 nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
    e.row.set_tooltip("VCust");
    ++n;
  }
  list_count = i16(n - 1);
  // 30 guests on 21 rows give an upper end of 30 - 20 = 10. The present position is passed back in
  // because each layer 1 draw rebuilds the list, which would otherwise lose the player's place.
  if (list_count > list_rows)
    list_scroll.set_range(0, list_count - (list_rows - 1), list_scroll.pos);
  else
    list_scroll.set_range(0, 0, 0);
}

// Both ends are inclusive, and an empty span, such as one starting at list_count + 1, gives 0.
i32 CustomIn::find_present(i32 from, i32 to) const {
  const Firm* viewed = city_view.get_viewed_firm();
  for (i32 n = from; n <= to && n <= list_count; ++n) {
    const UnitCustomer* c = customer_at(entries[n].unit_recno);
    if (!c) continue;
    const Firm* f = c->get_firm();
    if (!f || !viewed || f == viewed) return n;
  }
  return 0;
}

void CustomIn::select_found(i32 n) {
  if (n) {
    select_entry(n);
  } else {
    list_index = 0;
    unit_recno = 0;
  }
}

// The record number is stored before build_portrait, which is not told the guest.
void CustomIn::select_entry(i32 n) {
  list_index = i16(n);
  unit_recno = entries[n].unit_recno;
  build_portrait();
}

void CustomIn::update() {
  // Zeroing the stamp afterwards makes the release happen once per closing.
  if (!open && closed_time && sys.last_ms - closed_time >= kReleaseMs) {
    for (Texture** t : {&custom_tex, &recipe_tex, &beverage_tex}) menus::give_back_texture(*t);
    closed_time = 0;
  }
  if (open && mode == kSingleMode) {
    const UnitCustomer* c = shown();
    const Firm* viewed = city_view.get_viewed_firm();
    if (!c) {
      // The guest left: the next listed one after it, else from the top.
      if (unit_recno || body_slot) {
        city_view.stop_following_unit(0);
        following = 0;
        clear_portrait();
        setup_portrait_scene();
      }
      // With entry 4 of 9 gone, 5 to 9 are tried first, then 1 to 9; if both fail, select_found
      // clears the selection.
      i32 n = find_present(list_index + 1, list_count);
      if (!n) n = find_present(1, list_count);
      select_found(n);
    } else if (c->get_firm() && viewed && c->get_firm() != viewed) {
      select_found(find_present(1, list_count));
    }
    if (shown() && !body_actor()) build_portrait();
  }
  if (open && shown()) update_complaint_scroll();
}

// Changes only the mode and the portrait; the next layer 1 draw refills the list from the new
// restaurant.
void customer_panel_follow_firm() {
  CustomIn& p = customer_panel;
  if (!p.is_open()) return;
  p.open_with_list();
  p.clear_portrait();
}

bool CustomIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return bar && draw_vscroll_bar(VScrollForm::customer, &customer_panel_res, *bar, layer);
}
