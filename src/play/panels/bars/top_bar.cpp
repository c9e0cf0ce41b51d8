/*
 * Draws the strip across the top of the screen with the player's cash, last month's profit, the
 * shown restaurant's occupancy, name and stars, and the city name, and handles its buttons and two
 * drop-down lists. Each draw() first brings the cached city and restaurant rows up to date; the
 * pass for layer 1 then sets which buttons are enabled and painted, and input() relies on that
 * state. Stepping or picking a row goes through city_view, which holds what is on view, while
 * current_city and current_firm follow it. Code that finds the rows out of date only clears a
 * valid flag, and the next draw rebuilds them. init() must run first, and after release() both
 * draw() and input() return at once.
 */
#include "play/panels/bars/top_bar.h"

#include <algorithm>

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/city_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/manage/ug_ext_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/custom_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/rest_pane.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/group.h"

TopBar top_menu_bar;
BmpRes top_bar_res;

namespace {

using menus::kWhite;
constexpr ColorRGBA kTopBarLoss{224, 0, 0, 255};
constexpr i16 kTopBarTextY = 5;

// The player's firms are those of group 1, the same group the money figures read from
// group_array[1].
bool tb_player_firm(const Firm* f) { return f && f->group_recno == 1; }

// Positions 1..n of the city's list and what stands there.
i32 tb_firm_count(City* c) { return c ? c->firm_count() : 0; }

// The position is 1-based and counts all the firms in the city's list, rivals included. 0 means
// the firm is not there, or that either argument is null.
i32 tb_position_in_city(City* c, const Firm* f) {
  if (!c || !f) return 0;
  for (i32 i = 1; i <= c->firm_count(); ++i)
    if (c->get_firm(i) == f) return i;
  return 0;
}

// Walks all the cities afresh so that keep_rows_current() can compare the total with the rows it
// holds. A gain and a loss that cancel out pass unseen here; row_firm() catches a row that no
// longer names a player's firm.
i32 tb_count_player_firms() {
  i32 n = 0;
  for (i32 k = 1; k <= city_array.size(); ++k)
    if (City* c = city_array[k])
      for (i32 i = 1; i <= c->firm_count(); ++i)
        if (tb_player_firm(c->get_firm(i))) ++n;
  return n;
}

bool tb_interior_shown() { return city_view.get_viewed_firm() != nullptr; }

// set_rect takes both corners, so the size is read from the old rectangle first and carried over.
void tb_move(Button2D& b, i16 x, i16 y) {
  const i16 w = i16(b.x2 - b.x1), h = i16(b.y2 - b.y1);
  b.set_rect(x, y, i16(x + w), i16(y + h));
}

void tb_create(Button2D& b, i16 x, i16 y, BmpRes* set, const char* up, const char* down, const char* over,
               const char* disabled, u8 push_mode, const char* tooltip) {
  b.create(x, y, set, up, down, over, disabled, push_mode, 0, 0, 1, 1, 0, 0, 0);
  if (tooltip) b.set_tooltip(tooltip);
}

void tb_enable_if(Button2D& b, bool on) {
  if (on)
    b.enable();
  else
    b.disable();
}

// The left and right ends of the name area between two buttons: past the
// left one's right edge (its left edge while disabled), before the right
// one's left edge (its right edge while disabled).
i16 tb_area_left(const Button2D& b) { return b.enabled ? i16(b.x2 + 1) : b.x1; }
i16 tb_area_right(const Button2D& b) { return b.enabled ? i16(b.x1 - 1) : b.x2; }

// The scroll bar takes a plain function as its painter, so this passes the call on to the global
// bar.
bool tb_scroll_painter(ScrollBar2D*, u8 layer) { return top_menu_bar.paint_scroll_bar(layer); }

// Classes 1 to 6 map to the table from index 0. Others give null, and the callers then draw no
// icon.
const char* tb_cuisine_icon(u8 cuisine) {
  constexpr const char* kIcons[] = {"usa", "french", "italian", "german", "coffee", "dessert"};
  return cuisine >= 1 && cuisine <= 6 ? kIcons[cuisine - 1] : nullptr;
}

}  // namespace

// ---- pure steps --------------------------------------------------------------------

TopBar::Layout TopBar::layout(i16 screen_w) {
  // The first four pieces take 773 pixels and the last is allowed 200, so what exceeds 973 is
  // shared by four spacers. At 1024 wide each is 51 / 4 = 12.75: the first runs from 140 to 151
  // and x[1] is 152, while x[4] comes to 824, exactly 200 from the right edge.
  constexpr i16 kPieces[4] = {140, 126, 105, 402};
  Layout l{};
  l.s = float(screen_w - 973) / 4.0f;
  // The running sum stays in floating point and only the stored values are cut to whole pixels, so
  // the fractions do not add up to a gap at the right.
  float run = 0.0f;
  l.x[0] = 0;
  for (int i = 0; i < 4; ++i) {
    run += float(kPieces[i]);
    l.spacer_from[i] = i16(run);
    // The spacer's end is inclusive. At a width of 973 it falls one short of its start, which
    // draw_strip() takes as no spacer at all.
    l.spacer_to[i] = i16(i16(run + l.s) - 1);
    run += l.s;
    l.x[i + 1] = i16(run);
  }
  return l;
}

// With every slot holding a city both step by one and wrap around. A run
// of empty slots is skipped in both directions (slot 1 below, the last
// slot above), so that a held city is always reached.
i32 TopBar::prev_city_slot(i32 k, i32 last, const SlotTest& holds) {
  // The min keeps the search inside the array when k lies beyond its last slot. With cities in 2
  // and 5 and k = 2, slot 1 is tried first, then the second loop starts from the top and gives 5.
  for (i32 s = std::min(k - 1, last); s >= 1; --s)
    if (holds(s)) return s;
  for (i32 s = last; s > k; --s)
    if (holds(s)) return s;
  return k;
}

i32 TopBar::next_city_slot(i32 k, i32 last, const SlotTest& holds) {
  for (i32 s = std::max(k + 1, 1); s <= last; ++s)
    if (holds(s)) return s;
  for (i32 s = 1; s < k; ++s)
    if (holds(s)) return s;
  // No other slot holds a city, so the caller stays where it is.
  return k;
}

i32 TopBar::stars_of(i32 rating, i32 fixed_stars, bool* half) {
  bool h = false;
  i32 whole = i32(Game::rating_to_stars(float(rating), &h));
  // A fixed count from 0 to 5 replaces the whole stars worked out from the rating; a value outside
  // that range leaves them alone.
  if (fixed_stars >= 0 && fixed_stars <= 5) whole = fixed_stars;
  if (half) *half = h;
  return whole;
}

float TopBar::last_month_profit() {
  const Group* g = group_array[1];
  if (!g) return 0;
  // Revenue of 12000, expenses of 9500 and other income of 300 give 2800. A negative result is
  // drawn in the loss colour by draw_figures().
  return g->last_month_revenue() - g->last_month_expenses() + g->last_month_other_income();
}

namespace {

// An open recipe book is opened again for the restaurant now shown.
void recipe_book_follow_firm() {
  if (recipe_menu_interface.is_open()) recipe_menu_interface.open_for_selected_firm();
}

}  // namespace

// While one of these five panels is visible, the shown restaurant or city must not change through
// the arrows or the lists. step_firm(), both list handlers and buttons_input() ask here first.
bool TopBar::no_blocking_panel() {
  return !chef_assignment_panel.is_visible() && !beverage_panel.is_visible() && !supplier_panel.is_visible() &&
         !close_firm_panel.is_visible() && !offer_favor_food_panel.is_visible();
}

// ---- life cycle --------------------------------------------------------------------

void TopBar::init() {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  bitmap_set = &top_bar_res;
  // All positions below hang on the piece offsets in x, so the layout has to be computed before
  // the buttons are created.
  const Layout l = layout(w);
  spacing = l.s;
  for (int i = 0; i < 5; ++i) x[i] = l.x[i];
  for (int i = 0; i < 4; ++i) spacer_from[i] = l.spacer_from[i], spacer_to[i] = l.spacer_to[i];
  strip[0] = 0, strip[1] = i16(w - 1), strip[2] = 0, strip[3] = kStripBottom;
  BmpRes* set = bitmap_set;
  tb_create(prev_city_button, i16(x[4] + 2), 3, set, "LEFT_U", "LEFT_D", "LEFT_O", nullptr, 1, "LastCity");
  tb_create(next_city_button, i16(x[4] + 138), 3, set, "RIGHT_U", "RIGHT_D", "RIGHT_O", nullptr, 1, "NextCity");
  tb_create(prev_firm_button, i16(x[3] + 18), 3, set, "LEFT_U", "LEFT_D", "LEFT_O", nullptr, 1, "BackRest");
  tb_create(next_firm_button, i16(x[3] + 336), 3, set, "RIGHT_U", "RIGHT_D", "RIGHT_O", nullptr, 1, "NextRest");
  tb_create(leave_button, i16(x[3] + 357), 1, set, "EXTER_U", "EXTER_D", "EXTER_O", "EXTER_DI", 1, "Leave");
  leave_button.set_disabled_tooltip("LeaveDis");
  tb_create(map_button, i16(x[4] + 159), 1, set, "MAPU", "MAPD", "MAPO", "MAPDI", 0, "BMap");
  tb_create(ok_button, i16(notice_x(w) + 354), i16(notice_y(h) + 260), set, "OKU", "okD", "OKH", nullptr, 1, nullptr);
  ok_button.hide();
  scroll.create(i16(x[3] + 344), kListTop, i16(x[3] + 353), 164, 2, tb_scroll_painter, 0, 1, 1);
  scroll.set_range(0, 1, 0);
  scroll.enable_wheel();
  menus::take_texture(bar_texture, "topbar");
  destroy_rows();
  // -1 can't match the size of the city array, so the first keep_rows_current() rebuilds both sets
  // of rows.
  city_slots_built = -1;
  current_city = current_firm = 0;
  city_list_open = firm_list_open = 0;
  city_rows_valid = firm_rows_valid = 0;
  firm_buttons_painted = city_buttons_painted = 0;
  visible = 1;
  notice_shown = 0;
}

void TopBar::release() {
  menus::give_back_texture(bar_texture);
  for (Button2D* b : {&prev_city_button, &next_city_button, &prev_firm_button, &next_firm_button, &leave_button,
                      &map_button, &ok_button})
    b->destroy();
  scroll.destroy();
  destroy_rows();
  city_rows_valid = firm_rows_valid = 0;
  city_list_open = firm_list_open = 0;
  notice_shown = 0;
  // Released, it neither draws nor holds its strip until init.
  visible = 0;
  bitmap_set = nullptr;
}

// Each button is destroyed before its row is dropped. The valid flags are left to the callers,
// init() and release(), which clear them right after.
void TopBar::destroy_rows() {
  for (auto& r : city_rows) r->button.destroy();
  for (auto& r : firm_rows) r->button.destroy();
  city_rows.clear();
  firm_rows.clear();
  city_row_count = firm_row_count = 0;
}

// ---- the rows ----------------------------------------------------------------------

void TopBar::build_city_rows() {
  for (auto& r : city_rows) r->button.destroy();
  city_rows.clear();
  const i32 slots = city_array.size();
  for (i32 k = 1; k <= slots; ++k) {
    if (!city_array[k]) continue;  // an empty slot is never listed
    auto row = std::make_unique<CityRow>();
    row->city = u16(k);
    // The y from the slot number is provisional: draw_city_list() moves the rows together, leaving
    // out the current city.
    tb_create(row->button, i16(x[4] + 16), i16(kRowHeight * (k - 1) + kListTop), bitmap_set, "c_dark", "c_down",
              "c_over", nullptr, 1, nullptr);
    city_rows.push_back(std::move(row));
  }
  city_row_count = i16(city_rows.size());
  // The array size is remembered, not the number of cities, because keep_rows_current() compares
  // it with city_array.size().
  city_slots_built = i16(slots);
  current_city = city_view.city;
  city_rows_valid = 1;
}

void TopBar::build_firm_rows() {
  for (auto& r : firm_rows) r->button.destroy();
  firm_rows.clear();
  i32 k = 0;
  for (i32 c = 1; c <= city_array.size(); ++c) {
    City* city = city_array[c];
    for (i32 i = 1; i <= tb_firm_count(city); ++i) {
      if (!tb_player_firm(city->get_firm(i))) continue;
      auto row = std::make_unique<FirmRow>();
      // A row stores the city slot and the place in its list, not a pointer, so it can be checked
      // again when the firm has gone. In a city listing a rival and then two player firms, the
      // positions are 2 and 3.
      row->city = u16(c), row->position = u16(i);
      tb_create(row->button, i16(x[3] + 32), i16(kRowHeight * k + kListTop), bitmap_set, "b_dark", "b_down", "b_over",
                nullptr, 1, nullptr);
      firm_rows.push_back(std::move(row));
      ++k;
    }
  }
  firm_row_count = i16(firm_rows.size());
  // The rebuild forgets the current restaurant; keep_rows_current() sets it again straight after.
  current_firm = 0;
  firm_rows_valid = 1;
}

// Looks the firm up anew on each use and accepts it only if it is still the player's. On failure
// the rows are just flagged, not destroyed, because the callers are looping over firm_rows at that
// moment.
Firm* TopBar::row_firm(const FirmRow& row) {
  City* c = city_array[row.city];
  Firm* f = c && row.position >= 1 && row.position <= c->firm_count() ? c->get_firm(row.position) : nullptr;
  if (!tb_player_firm(f)) {
    firm_rows_valid = 0;
    return nullptr;
  }
  return f;
}

void TopBar::keep_rows_current() {
  // Firm rows refer to city slots, so a change in the city array makes both sets stale.
  if (city_slots_built != city_array.size()) city_rows_valid = firm_rows_valid = 0;
  current_city = city_view.city;
  if (!city_rows_valid) build_city_rows();
  if (tb_count_player_firms() != firm_row_count) firm_rows_valid = 0;
  if (!firm_rows_valid) build_firm_rows();
  // This must come after the rebuild, which resets current_firm to 0. In normal mode no restaurant
  // counts as current, so the next line puts it back to 0.
  if (Firm* f = city_view.get_viewed_firm()) current_firm = i16(tb_position_in_city(city_view.get_city(), f));
  if (city_view.current_mode().is_normal()) current_firm = 0;
}

// ---- drawing -----------------------------------------------------------------------

void TopBar::draw(u8 layer) {
  if (!visible) return;
  keep_rows_current();
  // Button states are settled once, in the pass for layer 1, and the other layers and input()
  // reuse them. Changing them in a later pass could paint a button's layers in different states.
  if (layer & 1) {
    draw_strip();
    firm_buttons_painted = 0, city_buttons_painted = 0;
    City* c = city_view.get_city();
    // The arrows depend on the viewed city having a firm of any owner, not on the player owning
    // one there.
    tb_enable_if(prev_firm_button, c && c->firm_count() > 0);
    tb_enable_if(next_firm_button, c && c->firm_count() > 0);
    tb_enable_if(leave_button, tb_interior_shown());
    // The map button mirrors the map's real state, so it stays right when the map is opened or
    // closed from elsewhere.
    if (mini_map.is_open())
      map_button.push();
    else
      map_button.pop();
    firm_buttons_painted = prev_firm_button.enabled;
    city_buttons_painted = city_row_count > 1;
  }
  if (firm_buttons_painted) {
    prev_firm_button.paint(layer);
    next_firm_button.paint(layer);
  }
  leave_button.paint(layer);
  if (city_buttons_painted) {
    prev_city_button.paint(layer);
    next_city_button.paint(layer);
  }
  map_button.paint(layer);
  if (layer & 4) draw_figures();
  draw_satisfaction(layer);
}

void TopBar::draw_strip() {
  BmpRes* set = bitmap_set;
  help.set_help_code(i16(x[0] + 47), 0, i16(x[0] + 137), kStripBottom, "Revenue");
  help.set_help_code(i16(x[1] + 33), 0, i16(x[1] + 123), kStripBottom, "Profit");
  help.set_help_code(i16(x[2] + 33), 0, i16(x[2] + 102), kStripBottom, "SeatOccu");
  if (city_row_count > 1) help.set_help_code(prev_city_button.x1, 0, next_city_button.x2, kStripBottom, "CitySel");
  constexpr const char* kPieces[5] = {"TBLEFT", "TBLEFT1", "seatOccu", "TBCENTER", "TBRIGHT"};
  for (int i = 0; i < 5; ++i) {
    view_2d.put_bitmap(x[i], 0, kPieces[i], set, kWhite);
    // Spacers are drawn only when they have at least one pixel, which fails on screens 973 wide or
    // narrower.
    if (i < 4 && spacer_to[i] >= spacer_from[i])
      view_2d.put_bitmap(spacer_from[i], 0, "SPACER", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, spacer_to[i],
                         kStripBottom);
  }
  if (Firm* f = city_view.get_viewed_firm()) {
    if (const char* icon = tb_cuisine_icon(f->cuisine_class)) view_2d.put_bitmap(i16(x[3] + 35), 1, icon, set, kWhite);
    draw_stars(i16(x[3] + 293), 5, *f);
  }
}

void TopBar::draw_figures() {
  Font2D& font = font_verdana_10_bold;
  auto centred = [&](i16 x1, i16 x2, const char* text, ColorRGBA colour) {
    // Half of the room left beside the text goes on its left: text 49 wide between 52 and 131
    // starts at 52 + (79 - 49) / 2 = 67.
    const i16 tw = font.text_width(text);
    font.put(i16(x1 + (x2 - x1 - tw) / 2), kTopBarTextY, text, colour);
  };
  const Group* g = group_array[1];
  const i32 cash = g ? i32(g->get_cash()) : 0;
  centred(i16(x[0] + 52), i16(x[0] + 131), misc.format_int(cash, 1), kWhite);
  const i32 profit = i32(last_month_profit());
  centred(i16(x[1] + 38), i16(x[1] + 117), misc.format_int(profit, 1), profit < 0 ? kTopBarLoss : kWhite);
  if (Firm* f = city_view.get_viewed_firm()) {
    // The occupancy is a fraction, and the conversion drops the decimals: 0.756 shows as 75.
    const i32 occupancy = i32(f->get_occupancy() * 100.0);
    centred(i16(x[2] + 38), i16(x[2] + 97), misc.format_int(occupancy, 3), kWhite);
    centred(i16(x[3] + 65), i16(x[3] + 286), f->get_name(), kWhite);
  }
  // The table is indexed only after has_id confirms the id; otherwise the name area stays blank.
  if (City* c = city_view.get_city(); c && city_res.has_id(c->city_res_id))
    centred(i16(x[4] + 17), i16(x[4] + 134), city_res[c->city_res_id].name, kWhite);
}

void TopBar::draw_stars(i16 sx, i16 sy, const Firm& f) {
  bool half = false;
  const i32 whole = stars_of(f.overall_rating, firm_late::five_star(), &half);
  // Stars stand 6 pixels apart and the half star takes the next place: three and a half stars lie
  // at sx, sx + 6, sx + 12 and sx + 18.
  for (i32 i = 0; i < whole; ++i) view_2d.put_bitmap(i16(sx + 6 * i), sy, "STAR_W", bitmap_set, kWhite);
  if (half) view_2d.put_bitmap(i16(sx + 6 * whole), sy, "STAR_H", bitmap_set, kWhite);
}

void TopBar::draw_list_frame(i16 fx, i16 fy, i16 width, i16 rows) {
  BmpRes* set = bitmap_set;
  // b is the first y below the last row, and the bottom pieces are placed upwards from it. The
  // side pieces lie just outside the row area, at fx - 4 and fx + width.
  const i16 b = i16(fy + kRowHeight * rows);
  auto put = [&](i16 px, i16 py, const char* name, i16 x2 = -1, i16 y2 = -1) {
    view_2d.put_bitmap(px, py, name, set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
  };
  put(i16(fx - 4), fy, "ft");
  put(i16(fx + width), fy, "ft");
  put(i16(fx - 4), i16(fy + 4), "fd", -1, i16(b - 5));
  put(i16(fx + width), i16(fy + 4), "fd", -1, i16(b - 5));
  put(i16(fx - 4), i16(b - 5), "flc");
  put(i16(fx + width - 4), i16(b - 5), "frc");
  put(i16(fx + 4), i16(b - 1), "fb", i16(fx + width - 3));
}

bool TopBar::paint_scroll_bar(u8 layer) { return draw_vscroll_bar(VScrollForm::top_bar, bitmap_set, scroll, layer); }

// An open list is skipped while its rows are flagged stale, so input() can clear the flag without
// a list being drawn from old rows.
void TopBar::draw_lists(u8 layer) {
  if (city_rows_valid && city_list_open) draw_city_list(layer);
  if (firm_rows_valid && firm_list_open) draw_firm_list(layer);
}

void TopBar::draw_city_list(u8 layer) {
  if (layer & 1) {
    i16 r = 0;
    for (auto& row : city_rows) {
      // The current city is left out and its button disabled. The enabled flag then tells the text
      // pass and city_list_input() which rows are really on show.
      if (row->city == u16(current_city) || !city_array[row->city]) {
        row->button.disable();
        continue;
      }
      tb_move(row->button, i16(x[4] + 16), i16(kRowHeight * r + kListTop));
      row->button.enable();
      row->button.paint(layer);
      ++r;
    }
    // The row count includes the current city, which is not listed, hence one less.
    draw_list_frame(i16(x[4] + 16), kListTop, 124, i16(city_row_count - 1));
  }
  if (!(layer & 4)) return;
  i16 r = 0;
  for (auto& row : city_rows) {
    if (!row->button.enabled) continue;
    City* c = city_array[row->city];
    if (c && city_res.has_id(c->city_res_id))
      font_verdana_10_bold.put_centre(i16(x[4] + 17), i16(kRowHeight * r + kListTop), i16(x[4] + 134),
                                      i16(kRowHeight * (r + 1) + kListTop), city_res[c->city_res_id].name, kWhite);
    // The counter moves on even when the city has no name to draw, so the names below stay level
    // with their buttons.
    ++r;
  }
}

void TopBar::draw_firm_list(u8 layer) {
  const i16 last_row_y = i16(kRowHeight * (visible_rows - 1) + kListTop);
  if (layer & 1) {
    const bool inside = tb_interior_shown();
    i16 r = 0;
    for (auto& row : firm_rows) {
      Firm* f = row_firm(*row);
      // The restaurant on view is left out only while its interior is shown; from outside, all the
      // player's restaurants are listed.
      if (!f || (inside && row->city == u16(city_view.city) && row->position == u16(current_firm))) {
        row->button.disable();
        continue;
      }
      // scroll.pos is the number of rows pushed off the top: at 2, the third listed row stands at
      // kListTop.
      const i16 y = i16(kRowHeight * (r - scroll.pos) + kListTop);
      tb_move(row->button, i16(x[3] + 32), y);
      // Counted before the off-screen test, so r ends as the full number of listed rows and can
      // decide below whether the scroll bar is needed.
      ++r;
      if (y < kListTop || y > last_row_y) {
        // Rows scrolled out of the window are disabled, so they take no clicks and the text pass
        // skips them.
        row->button.disable();
        continue;
      }
      row->button.enable();
      row->button.paint(layer);
      if (const char* icon = tb_cuisine_icon(f->cuisine_class))
        view_2d.put_bitmap(i16(x[3] + 35), y, icon, bitmap_set, kWhite);
      draw_stars(i16(x[3] + 293), i16(y + 3), *f);
    }
    if (r <= visible_rows) {
      scroll.disable();
      draw_list_frame(i16(x[3] + 32), kListTop, 306, r);
    } else {
      scroll.enable();
      scroll.set_last(r - (visible_rows - 1));
      scroll.paint(layer);
      draw_list_frame(i16(x[3] + 32), kListTop, 306, visible_rows);
    }
  }
  if (!(layer & 4)) return;
  // Here r counts only the enabled rows, which are the ones in the window, so the scroll offset is
  // not applied again.
  i16 r = 0;
  for (auto& row : firm_rows) {
    if (!row->button.enabled) continue;
    if (Firm* f = row_firm(*row))
      font_verdana_10_bold.put_centre(i16(x[3] + 65), i16(kRowHeight * r + kListTop), i16(x[3] + 286),
                                      i16(kRowHeight * (r + 1) + kListTop), f->get_name(), kWhite);
    ++r;
  }
}

// ---- input -------------------------------------------------------------------------

bool TopBar::input() {
  if (!visible) return false;
  const i16 w = i16(screen_layout.width);
  // The income statement.
  if (mouse.single_click_in_area(x[1] + 33, 0, x[1] + 123, kStripBottom, 0)) {
    // In tutorial levels 1 and 2 the click does not open the report and is left to others.
    if (game.tutorial_level == 1 || game.tutorial_level == 2) return false;
    city_view.close_interfaces(true, true, false);
    Firm* f = city_view.get_viewed_firm();
    RepoIn& r = report_panel;
    // With no restaurant on view the report covers the company, and for one of the player's it
    // opens on that restaurant. For a rival's, kind and position keep their earlier values.
    if (!f) {
      r.kind = RepoIn::company_kind;
    } else if (tb_player_firm(f)) {
      const Group* g = group_array[1];
      if (const i32 p = g ? g->find_firm(f->record_no) : 0) r.kind = RepoIn::restaurant_kind, r.position = i16(p);
    }
    r.page = RepoIn::reports;
    r.build_firm_list();
    report_report_panel.page = RepoRepo::income;
    report_report_panel.period = RepoRepo::last_month;
    report_report_panel.period_list_open = 0;
    r.open();
    return true;
  }
  // The restaurant name area.
  if (mouse.single_click_in_area(tb_area_left(prev_firm_button), 0, tb_area_right(next_firm_button), kStripBottom, 0)) {
    if (!firm_list_open) {
      // Inside a restaurant the shown one is not listed, so it takes two to have something to
      // offer; otherwise one is enough.
      const i32 need = city_view.current_mode().is_game_mode() ? 2 : 1;
      if (firm_row_count >= need) {
        firm_list_open = 1;
        // Makes the next draw rebuild the rows before the list appears. Until then
        // firm_list_input() is not called, because the valid flag is part of its condition.
        firm_rows_valid = 0;
        scroll.set_pos(0);
      }
    } else {
      firm_list_open = 0;
    }
    // At most one of the two lists is open: a click on either name area closes the other list.
    city_list_open = 0;
    return true;
  }
  // While the list is open it replaces the arrow and leave buttons, which lie in the same part of
  // the bar and are not asked.
  if (firm_rows_valid && firm_list_open) {
    if (firm_list_input()) return true;
  } else if (buttons_input()) {
    return true;
  }
  // The city name area.
  if (mouse.single_click_in_area(tb_area_left(prev_city_button), 0, tb_area_right(next_city_button), kStripBottom, 0)) {
    if (city_list_open)
      city_list_open = 0;
    else if (city_row_count > 1)
      city_list_open = 1;
    firm_list_open = 0;
    return true;
  }
  if (city_rows_valid && city_list_open) {
    if (city_list_input()) return true;
  } else {
    // The painted flag is tested first, so buttons left undrawn for a single city do not react.
    auto fires = [&](Button2D& b) { return city_buttons_painted && b.detect() != 0; };
    if (fires(prev_city_button)) {
      if (city_row_count > 1) step_city(false);
      return true;
    }
    if (fires(next_city_button)) {
      if (city_row_count > 1) step_city(true);
      return true;
    }
    if (map_button.detect()) {
      map_button_pressed();
      return true;
    }
  }
  // A double click on the strip that nothing above took is reported as handled, so it does not
  // pass through the bar.
  return mouse.double_click_in_area(0, 0, w - 1, kStripBottom, 0) != 0;
}

bool TopBar::firm_list_input() {
  bool inside = false;
  for (auto& row : firm_rows) {
    Button2D& b = row->button;
    if (!b.enabled) continue;
    if (mouse.in_area(b.x1, b.y1, b.x2, b.y2)) inside = true;
    if (!b.detect()) continue;
    // A blocked pick leaves the list open and the click unhandled.
    if (!no_blocking_panel()) return false;
    Firm* f = row_firm(*row);
    b.pop();
    if (!f) return true;  // sold or gone since the rows were built
    firm_list_open = 0;
    // This follows the same order as show_firm(): enter the floor, stop following a unit, move the
    // view, then let the map, recipe book and customer panel catch up with the new restaurant.
    city_view.enter_firm_floor(f->record_no, f->get_main_floor_index());
    city_view.stop_following_unit(0);
    city_view.fly_to_building(f->record_no, false, false);
    mini_map.open_city_map();
    recipe_book_follow_firm();
    customer_panel_follow_firm();
    return true;
  }
  if (scroll.enabled && mouse.in_area(scroll.x1, scroll.y1, scroll.x2, scroll.y2)) inside = true;
  if (scroll.enabled && scroll.detect()) return true;
  // A click off the rows and the scroll bar closes the list but still returns false, so whatever
  // lies under it can take the same click.
  if (mouse.click_count(0) && !inside) firm_list_open = 0;
  return false;
}

bool TopBar::city_list_input() {
  bool inside = false;
  for (auto& row : city_rows) {
    Button2D& b = row->button;
    if (!b.enabled) continue;
    if (mouse.in_area(b.x1, b.y1, b.x2, b.y2)) inside = true;
    if (!b.detect()) continue;
    if (!no_blocking_panel()) return false;
    b.pop();
    // The slot may have been emptied since the rows were built; then the list just closes without
    // a change of city.
    if (city_array[row->city]) choose_city(row->city, true);
    city_list_open = 0;
    return true;
  }
  if (mouse.click_count(0) && !inside) city_list_open = 0;
  return false;
}

bool TopBar::buttons_input() {
  if (firm_buttons_painted) {
    // Held down, each steps again after the button's repeat delay; a step
    // refused by a blocking panel leaves the input to the others.
    if (prev_firm_button.detect(0, 0, -1, 0, 0, 1)) {
      // The result depends on the panels, not on whether a restaurant was found, so a press that
      // finds none is still used up. It is read before the step, which may itself close panels.
      const bool blocked = !no_blocking_panel();
      prev_firm();
      return !blocked;
    }
    if (next_firm_button.detect(0, 0, -1, 0, 0, 1)) {
      const bool blocked = !no_blocking_panel();
      next_firm();
      return !blocked;
    }
  }
  if (leave_button.detect()) {
    leave_interior();
    return true;
  }
  return false;
}

void TopBar::leave_interior() {
  city_view.close_interfaces(false, true, false);
  // The view goes back to the firm's own city before flying to its building, since the city on
  // view need not be that one.
  if (Firm* f = city_view.get_viewed_firm()) {
    city_view.set_city(f->city_no);
    city_view.fly_to_building(f->record_no, false, false);
    city_view.stop_following_unit(0);
  }
  if (recipe_menu_interface.is_open()) recipe_menu_interface.open(0, 0, 0, 0, 0, 0, nullptr);
}

void TopBar::choose_city(i32 slot, bool close_restaurant_panel) {
  city_view.close_interfaces(close_restaurant_panel, false, false);
  mouse_cursor.set_cursor(kCursorWait);
  city_view.set_city(slot);
  city_view.stop_following_unit(0);
  if (city_view.view3d) {
    // Checks the camera against the new city and places it again only when limit_camera() returns
    // true.
    Camera3D cam = city_view.installed_camera();
    if (city_view.limit_camera(cam)) city_view.place_camera(cam, true);
  }
  // Set at once instead of at the next draw, so another step taken before then starts from the new
  // city.
  current_city = i16(slot);
  firm_rows_valid = 0;
  mini_map.open_city_map();
}

void TopBar::step_city(bool forward) {
  city_view.close_interfaces(true, true, false);
  auto holds = [](i32 s) { return city_array[s] != nullptr; };
  const i32 last = city_array.size();
  // With no other city the result is the current slot and choose_city() runs on it all the same;
  // input() avoids that by asking for more than one city first.
  const i32 k = forward ? next_city_slot(current_city, last, holds) : prev_city_slot(current_city, last, holds);
  choose_city(k, true);
}

// Other panels are closed whether the map is about to open or to close. The state of the map is
// read only after that.
void TopBar::map_button_pressed() {
  if (chef_panel.is_open()) chef_panel.close_and_stamp();
  if (customer_panel.is_open()) customer_panel.close_and_stamp();
  if (game_option_menu.is_open()) game_option_menu.close();
  if (interior_panel.is_visible()) interior_panel.hide();
  if (food_menu_interface.is_open()) food_menu_interface.close_and_stamp();
  if (recipe_menu_interface.is_open()) recipe_menu_interface.close();
  if (report_panel.is_visible()) report_panel.close();
  if (!mini_map.is_open()) {
    // From inside a restaurant the view first moves out to its building, and only then is the map
    // opened.
    if (city_view.current_mode().is_game_mode()) {
      city_view.close_interfaces(false, true, false);
      if (Firm* f = city_view.get_viewed_firm()) {
        city_view.set_city(f->city_no);
        city_view.fly_to_building(f->record_no, false, false);
        city_view.stop_following_unit(0);
      }
    }
    mini_map.open_city_map();
    mini_map.show();
  } else {
    // Hiding is a two-part step here and in close_all_panels(): after_hide() must follow hide()
    // each time.
    mini_map.hide();
    mini_map.after_hide();
  }
  if (upgrade_exterior_panel.is_visible()) upgrade_exterior_panel.close();
  bot_menu_bar.close_build_panels();
}

// Each panel is asked whether it is open before it is closed, so calling this with nothing open
// does no more than the final close_build_panels(). The bar's own lists are not touched.
void TopBar::close_all_panels() {
  if (chef_panel.is_open()) chef_panel.close_and_stamp();
  if (customer_panel.is_open()) customer_panel.close_and_stamp();
  if (interior_panel.is_visible()) interior_panel.hide();
  if (game_option_menu.is_open()) game_option_menu.close();
  if (mini_map.is_open()) {
    mini_map.hide();
    mini_map.after_hide();
  }
  if (report_panel.window_or_page_visible()) report_panel.close();
  if (restaurant_panel.is_open()) {
    restaurant_panel.hide();
    restaurant_panel.after_hide();
  }
  if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
  if (food_menu_interface.is_open()) food_menu_interface.close_and_stamp();
  if (recipe_menu_interface.is_open()) recipe_menu_interface.close();
  if (beverage_panel.is_visible()) beverage_panel.close();
  if (adventure_panel.is_open()) adventure_panel.close();
  bot_menu_bar.close_build_panels();
}

// ---- stepping through restaurants --------------------------------------------------

void TopBar::show_firm(Firm& f) {
  const i32 storey = f.get_main_floor_index();
  // A step can lead back to the restaurant already on view, when it is the only one. Then the
  // floor is not entered again, but the camera still flies to it.
  if (&f != city_view.get_viewed_firm()) city_view.enter_firm_floor(f.record_no, storey);
  city_view.stop_following_unit(0);
  city_view.fly_to_building(f.record_no, false, false);
  if (item_detail_panel.is_visible()) item_detail_panel.close();
  recipe_book_follow_firm();
  customer_panel_follow_firm();
}

bool TopBar::step_firm(bool forward) {
  if (!no_blocking_panel()) return false;
  const i32 last = city_array.size();
  auto free_firm = [](City* c, i32 i) -> Firm* {
    // Returns null for a position outside the list and for a firm with an AI group, so the search
    // below needs no checks of its own.
    Firm* f = c && i >= 1 && i <= c->firm_count() ? c->get_firm(i) : nullptr;
    return f && !f->get_ai_group() ? f : nullptr;
  };
  i32 found_city = 0, found_pos = 0;
  // Scans one city from a given position in the step's direction and records the first hit.
  // Clamping the start means a position past either end of the list simply finds nothing or begins
  // at the nearest end.
  auto search = [&](i32 c, i32 from) {
    City* city = city_array[c];
    const i32 n = tb_firm_count(city);
    if (forward) {
      for (i32 i = std::max(from, 1); i <= n; ++i)
        if (free_firm(city, i)) return found_city = c, found_pos = i, true;
    } else {
      for (i32 i = std::min(from, n); i >= 1; --i)
        if (free_firm(city, i)) return found_city = c, found_pos = i, true;
    }
    return false;
  };
  bool found = false;
  if (forward) {
    // The first pass covers the rest of the current city and the cities after it; the second
    // starts over from city 1. With free firms at positions 1 and 3 of the only city, forward goes
    // from 1 to 3 and then wraps to 1.
    for (i32 c = std::max<i32>(current_city, 1); c <= last && !found; ++c)
      found = search(c, c == current_city ? current_firm + 1 : 1);
    for (i32 c = 1; c <= last && !found; ++c) found = search(c, 1);
  } else {
    for (i32 c = std::min<i32>(current_city, last); c >= 1 && !found; --c)
      found = search(c, c == current_city ? current_firm - 1 : tb_firm_count(city_array[c]));
    for (i32 c = last; c >= 1 && !found; --c) found = search(c, tb_firm_count(city_array[c]));
  }
  if (!found) {
    // Nothing to show anywhere, so no restaurant is current; the next keep_rows_current() reads
    // the city back from city_view.
    current_city = current_firm = 0;
    return false;
  }
  // Can't be null: the search has just accepted this same city and position.
  Firm* f = free_firm(city_array[found_city], found_pos);
  current_city = i16(found_city), current_firm = i16(found_pos);
  show_firm(*f);
  return true;
}

bool TopBar::prev_firm() { return step_firm(false); }
bool TopBar::next_firm() { return step_firm(true); }
