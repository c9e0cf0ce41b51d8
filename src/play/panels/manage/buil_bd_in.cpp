/*
 * Lets the player pick a site in the viewed city, either a building offered for sale or an empty
 * plot, from one scrolled list with details of the pick above it. Draw brings the rows up to date
 * with the city and lays them out, and HandleInput works on the buttons where drawing left them.
 * Rows keep occupier numbers that are looked up again at each use, and the mode decides which of
 * the two selected row indices counts. An accepted site passes through choose_site, which closes
 * this panel and reopens building_resturant_independent_panel with the site's size. Closing alone
 * leaves rows and selection in place.
 */
#include "play/panels/manage/buil_bd_in.h"

#include <cmath>
#include <cstdio>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/game_play_res.h"
#include "game/tables/road_name_res.h"
#include "mesh/plane.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/manage/founding_common.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/scene.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/group.h"

BuilBdIn building_resturant_building_detail_panel;
BmpRes building_resturant_build_detail_res;

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr i16 kSaleStatusForSale = 3;
constexpr u8 kHighlightPass = 1;
constexpr u32 kHighlightBlend = 14;
constexpr i16 kValueRight = 319;

// The scroll bar takes a plain function, so this one reaches the bitmaps through the global panel
// instead of a member.
bool bd_draw_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return founding::draw_scroll_bar(bar, layer, building_resturant_building_detail_panel.bitmaps);
}

// Ids of 0 or below, and ids the road table does not hold, give the caller's fallback text; the
// table is indexed only after both tests.
const char* street_name(i32 id, const char* none) {
  return id > 0 && road_name_res.has_id(id) ? road_name_res[id].name : none;
}

// A missing key yields 0, which price_icons answers with no icons, so it never divides by a zero
// scale.
float scale_constant(const char* key) {
  const char* v = game_play_res.value("BUILCOST", key);
  return v ? float(gameplay_real(v)) : 0.0f;
}

// Icons by a price against its scale: one per fifth, at most five.
i32 price_icons(float price, float scale) {
  // The fraction is cut off first, so a price below 1 counts as none. With a scale of 1000, a
  // price of 450 gives 2.25 and so 2 icons, 150 gives 0, and 1500 gives 7, held to 5.
  const i32 p = i32(price);
  if (p <= 0 || scale <= 0) return 0;
  const i32 n = i32(std::floor(5.0f * float(p) / scale));
  return n < 5 ? n : 5;
}

}  // namespace

// Null for occupier 0, for an empty slot, for anything that is not a building, and for a building
// that is a firm. Callers take null as "not a site to pick", so a row whose building has since
// changed is turned down here.
Building* BuilBdIn::site_building(u16 occupier) {
  Occupier* o = occupier ? occupier_array[occupier] : nullptr;
  Building* b = o ? o->as_building() : nullptr;
  return b && !b->as_firm() ? b : nullptr;
}

EmptySpace* BuilBdIn::site_plot(u16 occupier) {
  Occupier* o = occupier ? occupier_array[occupier] : nullptr;
  return o ? o->as_empty_space() : nullptr;
}

// Swings between 150 and 255, so the result fits a byte; one full swing takes about 1571 ms. At
// time 0 the sine is 0, giving 52.5 + 150, cut to 202.
u8 BuilBdIn::pulse_green(u32 now) {
  return u8(std::floor((std::sin(0.004 * double(now)) + 1.0) * 0.5 * 105.0 + 150.0));
}

bool BuilBdIn::Init() {
  // The corners are inclusive: 351 - 8 + 1 = 344 wide and 438 - 32 + 1 = 407 high.
  x1 = 8, y1 = 32, x2 = 351, y2 = 438;
  w = 344, h = 407;
  bitmaps = &building_resturant_build_detail_res;
  texture = nullptr;
  closed_at = 0;
  close_button.create(326, 33, bitmaps, "bd-closU", "bd-closD", "bd-closO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  confirm_button.create(270, 418, bitmaps, "bd-confo", "bd-confd", "bd-confh", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  cancel_button.create(300, 418, bitmaps, "bd-cano", "bd-cand", "bd-canh", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  scroll_bar.create(323, 248, 332, 406, 10, bd_draw_scroll_bar, 0, 1, 1);
  scroll_bar.set_range(1, 10, 1);
  building_rows.reset();
  plot_rows.reset();
  building_count = plot_count = 0;
  lists_made = lists_stale = 0;
  return true;
}

bool BuilBdIn::Release() {
  close_button.destroy();
  confirm_button.destroy();
  cancel_button.destroy();
  scroll_bar.destroy();
  // A count of 0 makes make_rows destroy the old buttons and stop before it reads the occupier
  // list, so null is allowed. The old count must still be intact here, hence the zeroing
  // afterwards.
  make_rows(building_rows, building_count, 0, nullptr);
  make_rows(plot_rows, plot_count, 0, nullptr);
  building_count = plot_count = 0;
  lists_made = 0;
  bitmaps = nullptr;
  menus::give_back_texture(texture);
  return true;
}

void BuilBdIn::open() {
  building_resturant_independent_panel.rebuild = 0;
  building_resturant_rename_panel.rebuild = 0;
  show();
}

void BuilBdIn::close() {
  // The time starts the hold after which update gives up the texture, so a quick reopening can
  // still find it loaded.
  closed_at = Misc::get_time();
  hide();
}

void BuilBdIn::cancel_location_pick() {
  // Before the first building list is made there is no pick to undo. Row indices count from 0, so
  // -1 stands for no row, while scroll positions count from 1.
  if (!lists_made) return;
  selected_building_row = -1;
  selected_plot_row = -1;
  scroll_bar.set_pos(1);
  mini_map.refresh();
}

// The rows stay valid for the panels that follow until the next drawing
// builds them anew: the rename panel still founds on the picked site.
void BuilBdIn::clear_selection() { lists_stale = 1; }

// Gives 0 when there is no row or the index lies outside the list; site_building maps that 0 to
// null, so the result can be passed on unchecked.
u16 BuilBdIn::selected_building() const {
  const i32 i = selected_building_row;
  return building_rows && i >= 0 && i < building_count ? building_rows[i].occupier : 0;
}

u16 BuilBdIn::selected_plot() const {
  const i32 i = selected_plot_row;
  return plot_rows && i >= 0 && i < plot_count ? plot_rows[i].occupier : 0;
}

// Must use the same test as build_building_list. If the two differed, refresh_lists would see
// unequal counts and rebuild the rows at each drawing.
i32 BuilBdIn::count_offered_buildings() const {
  City* c = city_view.get_city();
  if (!c) return 0;
  i32 n = 0;
  for (i32 i = 1; i <= c->building_count(); ++i) {
    Building* b = c->get_building(i);
    if (b && !b->as_firm() && b->sale_status == kSaleStatusForSale) ++n;
  }
  return n;
}

// Replaces a whole row array. The caller passes the old count, since the array does not know its
// length, and stores the new one itself after the call. The occupier numbers are copied into the
// rows, so the source list may be temporary.
void BuilBdIn::make_rows(std::unique_ptr<SiteRow[]>& rows, i16 old, i16 count, const u16* occupiers) {
  if (rows)
    for (i32 i = 0; i < old; ++i) rows[i].button.destroy();
  rows.reset();
  if (count <= 0) return;
  rows = std::make_unique<SiteRow[]>(size_t(count));
  for (i32 k = 1; k <= count; ++k) {
    SiteRow& r = rows[k - 1];
    // The position is only a start; draw_rows moves each button according to the scroll bar. Odd
    // and even rows get different backgrounds.
    r.button.create(24, i16(248 + kRowHeight * (k - 1)), bitmaps, k % 2 ? "bd-slot2" : "bd-slot1", "bd-slotd",
                    "bd-sloto", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
    r.button.set_tooltip("BdLocBar");
    r.occupier = occupiers[k - 1];
  }
}

// City buildings are numbered from 1. The record number is what goes into the row, as
// site_building looks it up in the occupier array later.
void BuilBdIn::build_building_list() {
  City* c = city_view.get_city();
  std::vector<u16> offered;
  if (c)
    for (i32 i = 1; i <= c->building_count(); ++i) {
      Building* b = c->get_building(i);
      if (b && !b->as_firm() && b->sale_status == kSaleStatusForSale) offered.push_back(b->record_no);
    }
  make_rows(building_rows, building_count, i16(offered.size()), offered.data());
  building_count = i16(offered.size());
  lists_made = 1;
}

void BuilBdIn::build_lot_list() {
  City* c = city_view.get_city();
  std::vector<u16> plots;
  // Works on a copy of the city's list; without a city the list stays empty and the old rows are
  // simply removed.
  if (c) plots = c->empty_spaces;
  make_rows(plot_rows, plot_count, i16(plots.size()), plots.data());
  plot_count = i16(plots.size());
}

void BuilBdIn::refresh_lists() {
  City* c = city_view.get_city();
  if (!c) return;
  // Another city or a stale mark rebuilds both lists, whatever their counts; the city is
  // remembered so that this happens once per change.
  if (city_view.city != city || lists_stale) {
    lists_stale = 0;
    build_lot_list();
    build_building_list();
    city = i16(city_view.city);
  }
  // Within the same city, a list is rebuilt when its count no longer matches the city's.
  if (count_offered_buildings() != building_count) build_building_list();
  if (c->empty_space_count() != plot_count) build_lot_list();
  // A list of more than one row adds one extra scroll step: 3 buildings and 4 plots give 1 to 9, a
  // single building gives 1 to 1. The present position is handed back so that a refresh does not
  // jump to the top. With no rows the range is left alone.
  if (building_count + plot_count > 0)
    scroll_bar.set_range(1, building_count + plot_count + (plot_count > 1) + (building_count > 1), scroll_bar.pos);
}

// Writes over a button that draw_rows has already placed and painted. Bit 4 of the layer carries
// the text and bit 1 the bitmaps. A site that no longer resolves leaves the row blank.
void BuilBdIn::fill_row(u8 layer, SiteRow& row, i16 y, bool plot) {
  const Button2D& b = row.button;
  float price = 0;
  i32 street = 0, fw = 0, fd = 0;
  if (plot) {
    EmptySpace* e = site_plot(row.occupier);
    if (!e) return;
    price = e->land_cost(), street = e->road_name_id, fw = e->width(), fd = e->height();
  } else {
    Building* s = site_building(row.occupier);
    if (!s) return;
    price = s->land_cost(), street = s->road_name_id, fw = s->width(), fd = s->height();
  }
  if (layer & 4) {
    const ColorRGBA c = b.pushed ? kBlack : kWhite;
    font_verdana_10_bold.put(i16(b.x1 + 6), i16(y + 2), street_name(street, "NIL"), c, 232);
    char size[24];
    // The depth is shown one less than stored: a 4 by 5 footprint reads "4x4". draw_details does
    // the same, so row and details agree.
    std::snprintf(size, sizeof size, "%dx%d", fw, fd - 1);
    font_verdana_10_bold.put(i16(b.x1 + 227), i16(y + 2), size, c);
  }
  if (layer & 1) {
    // A price below 1 gets the bar. Any other price gets signs 6 pixels apart, which may be none
    // when it is under a fifth of the scale.
    if (i32(price) == 0) {
      view_2d.put_bitmap(i16(b.x1 + 260), i16(y + 1), "bd-bar", bitmaps, kWhite);
    } else {
      const i32 n = price_icons(price, plot ? land_scale : building_scale);
      for (i32 j = 0; j < n; ++j) view_2d.put_bitmap(i16(b.x1 + 260 + 6 * j), i16(y + 1), "bd-$sign", bitmaps, kWhite);
    }
  }
}

void BuilBdIn::draw_rows(u8 layer) {
  const i32 p = scroll_bar.pos;
  bool building_visible = false;
  for (i32 i = 0; i < building_count; ++i) {
    SiteRow& r = building_rows[i];
    // The scroll position is the 1-based number of the row at the top: at position 3, row index 2
    // lies on kFirstRowY and index 1 falls above it and is hidden.
    const i16 y = i16(kFirstRowY + kRowHeight * (i + 1 - p));
    r.button.set_rect(r.button.x1, y, r.button.x2, i16(y + kRowHeight - 1));
    if (y < kFirstRowY || y > kLastBuildingRowY) {
      r.button.disable();
      continue;
    }
    building_visible = true;
    r.button.enable();
    r.button.paint(layer);
    fill_row(layer, r, y, false);
  }
  building_heading_shown = 0;
  // The buildings' heading stays fixed at 248 while a building row shows, and also when the last
  // row has just moved up to that line.
  if (building_count > 0 && (building_visible || building_row_y(building_count - 1) == 248)) {
    building_heading_shown = 1;
    const Button2D& first = building_rows[0].button;
    if (layer & 1) view_2d.put_bitmap(24, 248, "header1", bitmaps, kWhite);
    if (layer & 4)
      font_verdana_10_bold.put_centre(first.x1, 248, first.x2, 264, txt_basic.get_text("BUILDIN", 17), kWhite);
  }
  for (i32 j = 0; j < plot_count; ++j) {
    SiteRow& r = plot_rows[j];
    // Plots continue below the last building row, with 32 pixels between the tops to leave room
    // for their heading. Without buildings they scroll by the position directly.
    const i16 y = building_count > 0 ? i16(building_row_y(building_count - 1) + 32 + kRowHeight * j)
                                     : i16(kFirstRowY + kRowHeight * (j + 1 - p));
    // The rectangle is set even for a hidden row, because the heading below is placed from the
    // first plot row's top edge.
    r.button.set_rect(r.button.x1, y, r.button.x2, i16(y + kRowHeight - 1));
    if (y < kFirstRowY || y > kLastPlotRowY) {
      r.button.disable();
      continue;
    }
    r.button.enable();
    r.button.paint(layer);
    fill_row(layer, r, y, true);
  }
  // -1 means that no plot heading is drawn.
  plot_heading_y = -1;
  if (plot_count <= 0) return;
  const Button2D& first = plot_rows[0].button;
  i16 hx = first.x1, hy = i16(first.y1 - kRowHeight);
  // The plot heading rides one row above the first plot. Once that leaves 248 to 408 it is pinned
  // to the top line, unless the buildings' heading already holds it.
  if (hy < 248 || hy > 408) {
    if (building_heading_shown) return;
    hx = 24, hy = 248;
  }
  plot_heading_y = hy;
  if (layer & 1) view_2d.put_bitmap(hx, hy, "header1", bitmaps, kWhite);
  if (layer & 4)
    font_verdana_10_bold.put_centre(first.x1, hy, first.x2, i16(hy + 16), txt_basic.get_text("BUILDIN", 18), kWhite);
}

// Shows something only if the mode's own selection still resolves to a site; a selection left in
// the other list is ignored.
void BuilBdIn::draw_details() {
  const bool building_pick = mode == kBuilding && site_building(selected_building());
  const bool plot_pick = mode == kPlot && site_plot(selected_plot());
  if (!building_pick && !plot_pick) return;
  float price = 0;
  i32 street = 0, fw = 0, fd = 0, view = 0;
  if (building_pick) {
    Building* b = site_building(selected_building());
    price = b->land_cost(), street = b->road_name_id, fw = b->width(), fd = b->height(), view = b->view;
  } else {
    EmptySpace* e = site_plot(selected_plot());
    price = e->land_cost(), street = e->road_name_id, fw = e->width(), fd = e->height(), view = e->view;
  }
  const char* where = street_name(street, building_pick ? "NIL" : "Nil");
  // A building's street name wider than 297 pixels would not fit centred in the field, so it
  // starts at the left edge instead.
  if (building_pick && font_verdana_10_bold.text_width(where) > 297)
    font_verdana_10_bold.put(29, 100, where, kBlack, 328);
  else
    font_verdana_10_bold.put_centre(26, 96, 328, 112, where, kBlack);
  char size[24];
  std::snprintf(size, sizeof size, "%dx%d", fw, fd - 1);
  font_verdana_10.put(32, 127, txt_basic.get_text("BUILDIN", 2), kWhite);
  font_verdana_10_bold_outline.put_right(kValueRight, building_pick ? 126 : 125, size, kWhite);
  font_verdana_10.put(32, building_pick ? 146 : 145, txt_basic.get_text("BUILDIN", building_pick ? 3 : 4), kWhite);
  font_verdana_10_bold_outline.put_right(kValueRight, 143, misc.format_real(price, 2), kWhite);
  font_verdana_10.put(32, 163, txt_basic.get_text("BUILDIN", 24), kWhite);
  bool half = false;
  const i32 stars = i32(Game::rating_to_stars(float(view), &half));
  // Icons fill from the right edge leftwards: three stars land at 306, 293 and 280.
  for (i32 j = 0; j < stars; ++j) view_2d.put_bitmap(i16(306 - 13 * j), 161, "view", bitmaps, kWhite);
  font_verdana_10.put(32, 181, txt_basic.get_text("BUILDIN", 25), kWhite);
  // The number of traffic icons comes from the price against the land scale, for buildings as well
  // as plots.
  const i32 traffic = price_icons(price, land_scale);
  for (i32 j = 0; j < traffic; ++j) view_2d.put_bitmap(i16(303 - 13 * j), 181, "traffic", bitmaps, kWhite);
}

bool BuilBdIn::Draw(u8 layer) {
  menus::take_texture(texture, "BuilBdIn");
  // Must precede the drawing of rows and details, which rely on row arrays and counts that match.
  refresh_lists();
  // The scales are read at the first drawing and then kept; a value of 0 is looked up again next
  // time.
  if (land_scale <= 0) land_scale = scale_constant("MLANCOST");
  if (building_scale <= 0) building_scale = scale_constant("MBUICOST");
  if (layer & 1) {
    view_2d.put_bitmap(8, 32, "bd-ftop", bitmaps, kWhite);
    view_2d.put_bitmap(8, 216, "bd-f1p", bitmaps, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, 407);
    view_2d.put_bitmap(8, 408, "bd-fbot", bitmaps, kWhite);
    view_2d.put_line(24, 216, 335, 216, kWhite, kWhite);
    view_2d.put_bitmap(24, 232, "bd-head", bitmaps, kWhite);
    view_2d.put_bitmap(29, 234, "bd-loc", bitmaps, kWhite);
    view_2d.put_bitmap(246, 234, "bd_size", bitmaps, kWhite);
    view_2d.put_bitmap(286, 234, "bd-price", bitmaps, kWhite);
  }
  if (layer & 4) font_verdana_10_bold_outline.put(24, 36, txt_basic.get_text("BUILDIN", 28), kWhite);
  close_button.paint(layer);
  confirm_button.paint(layer);
  cancel_button.paint(layer);
  draw_rows(layer);
  if (layer & 4) {
    font_verdana_10_bold.put(24, 78, txt_basic.get_text("BUILDIN", 1), kBlack);
    font_verdana_10_bold.put(32, 219, txt_basic.get_text("BUILDIN", 5), kBlack);
    if (building_count + plot_count > 0) draw_details();
  }
  scroll_bar.paint(layer);
  if (layer & 4) draw_plot_highlight();
  return true;
}

void BuilBdIn::set_tooltips() {
  confirm_button.set_tooltip("BSelLoc");
  close_button.set_tooltip("BdClose");
  cancel_button.set_tooltip("BdCancel");
  constexpr i16 kHeads[3][2] = {{24, 240}, {241, 280}, {281, 318}};
  // Each column head takes two consecutive texts: 1 and 2 for the first, 3 and 4 for the second, 5
  // and 6 for the third.
  for (int k = 0; k < 3; ++k)
    help.set_help_text(kHeads[k][0], 232, kHeads[k][1], 248, txt_help3.get_text("BDHELP", 2 * k + 1),
                       txt_help3.get_text("BDHELP", 2 * k + 2));
}

void BuilBdIn::fly_to(u16 occupier) {
  city_view.stop_following_unit(0);
  city_view.fly_to_building(occupier, false, true);
}

bool BuilBdIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  bool consumed = false;
  set_tooltips();
  // Leaving without a choice drops the selection and marks the lists stale, unlike choose_site,
  // which closes but keeps the pick for the next panel.
  if (close_button.detect() || cancel_button.detect()) {
    close();
    cancel_location_pick();
    clear_selection();
    return true;
  }
  if (confirm_button.detect()) {
    choose_site(selected_building_row, mode);
    return true;
  }
  if (scroll_bar.detect()) consumed = true;
  for (i32 i = 0; i < building_count && building_rows; ++i) {
    Button2D& b = building_rows[i].button;
    // The double click is asked for first, so that it chooses the site at once; a single click
    // only selects the row and flies there.
    if (b.detect_double_click() == 1) {
      mini_map.refresh();
      choose_site(i, kBuilding);
      selected_building_row = i16(i);
      consumed = true;
    } else if (b.detect(0, 0, -1, 0, 1)) {
      mini_map.refresh();
      mode = kBuilding;
      selected_building_row = i16(i);
      if (site_building(building_rows[i].occupier)) {
        building_resturant_independent_panel.take_building_size();
        fly_to(building_rows[i].occupier);
      }
      consumed = true;
    }
  }
  for (i32 j = 0; j < plot_count && plot_rows; ++j) {
    Button2D& b = plot_rows[j].button;
    if (b.detect_double_click() == 1) {
      // The row must be selected before the call, since choose_site finds a plot through
      // selected_plot and not through the index it is given.
      selected_plot_row = i16(j);
      choose_site(j, kPlot);
      consumed = true;
    } else if (b.detect(0, 0, -1, 0, 1)) {
      selected_plot_row = i16(j);
      mode = kPlot;
      if (site_plot(plot_rows[j].occupier)) fly_to(plot_rows[j].occupier);
      consumed = true;
    }
  }
  // Redone after the clicks so that at most one row over both lists looks pressed, even though
  // each list keeps its own selected index.
  if (mode == kPlot || mode == kBuilding) {
    for (i32 i = 0; i < building_count && building_rows; ++i)
      building_rows[i].button.pushed = u8(mode == kBuilding && i == selected_building_row);
    for (i32 j = 0; j < plot_count && plot_rows; ++j)
      plot_rows[j].button.pushed = u8(mode == kPlot && j == selected_plot_row);
  }
  return consumed;
}

// Takes a building from the index but a plot from the current selection. The site is checked
// before anything closes, so a missing or unsuitable one leaves this panel open.
void BuilBdIn::choose_site(i32 index, u8 site_mode) {
  BuilIpIn& ip = building_resturant_independent_panel;
  Group* company = founding::player_company();
  // The choice of a firm is offered only to a company that owns at least one.
  ip.firm_choice_enabled = u8(company && company->firm_count() > 0);
  u16 site = 0;
  if (site_mode == kPlot) {
    site = selected_plot();
    if (!site_plot(site)) return;
  } else if (site_mode == kBuilding) {
    site = building_rows && index >= 0 && index < building_count ? building_rows[index].occupier : 0;
    if (!site_building(site)) return;
  } else {
    return;
  }
  close();
  ip.reopen();
  mode = site_mode;
  if (site_mode == kPlot)
    ip.take_plot_size();
  else
    ip.take_building_size();
  fly_to(site);
}

// Marks the selected plot on the ground with a pulsing green rectangle; building picks get none.
// Returns false when nothing was drawn.
bool BuilBdIn::draw_plot_highlight() {
  if (mode != kPlot || !plot_rows) return false;
  EmptySpace* e = site_plot(selected_plot());
  if (!e) return false;
  const u8 g = pulse_green(Misc::get_time());
  Vector3 at;
  e->get_position(at);
  // Footprints are counted in cells of 256 world units, so a width of 4 becomes 1024.
  city_view.draw_ground_rect(at.x, at.y, at.z, float(e->width() * 256), float(e->height() * 256), e->get_angle_x(),
                             ColorRGBA(0, g, 0, 255));
  if (Scene* scene = city_view.get_scene())
    if (Plane* p = scene->overlay_plane)
      for (i32 m = 0; m < p->material_count; ++m) {
        p->materials[m].pass = kHighlightPass;
        p->materials[m].effect = kHighlightBlend;
      }
  return true;
}

// Gives up the texture once the panel has been closed long enough; Draw takes it again when
// needed. The panel also closes itself when an interior is shown.
void BuilBdIn::update() {
  founding::drop_texture_after(is_visible(), closed_at, texture, kTextureHoldMs);
  if (founding::interior_shown()) close();
}
