/*
 * Runs a side pane that lists each city's restaurants under headings that fold, and can turn to a
 * detail view of one restaurant. Opening builds the list if it is out of date, numbers its rows
 * and sets the scroll range, in that order, because each step needs the one before. Drawing and
 * input walk cities and restaurants in the same order, so names, buttons and clicks agree. tick
 * marks the list out of date when the number of cities or restaurants changes. shown_city and
 * shown_position carry the chosen restaurant from the list to the detail view.
 */
#include "play/panels/reports/rest_pane.h"

#include <algorithm>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/city_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

RestPane restaurant_panel;
BmpRes restaurant_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;

constexpr const char* kRestCuisineIcons[6] = {"_AM", "_FR", "_IT", "_GE", "_CF", "_DS"};
constexpr i16 kRestRowX = 24, kRestGroupButtonX = 139;

bool rest_vscroll(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::restaurant_pane, &restaurant_panel_res, *bar, layer);
}

// Both draw and handle_input ask this, so while the pane is not drawn it takes no clicks either.
bool rest_blocked_by_pause() { return script_seam().tutorial_running() && option_menu.is_visible(); }

void make_rest_button(Button2D& b, i16 x, i16 y, const char* up, const char* down, const char* over,
                      const char* disabled, u8 push_mode, u8 pushed, const char* tooltip) {
  b.create(x, y, &restaurant_panel_res, up, down, over, disabled, push_mode, pushed, 0, 1, 1, 0, 0, 0);
  if (tooltip) b.set_tooltip(tooltip);
}

}  // namespace

const char* RestPane::cuisine_icon(const Firm& f) {
  return f.cuisine_class >= 1 && f.cuisine_class <= 6 ? kRestCuisineIcons[f.cuisine_class - 1] : nullptr;
}

const char* RestPane::city_name(i32 city) {
  const City* c = city_array[city];
  if (!c || !city_res.has_id(c->city_res_id)) return "";
  const CityInfo& info = city_res[c->city_res_id];
  return info.display[0] ? info.display : info.name;
}

// ---- pure steps ------------------------------------------------------------------------

RestPane::FrameClass RestPane::frame_class(i32 screen_h) {
  // Three fixed layouts: a height up to 480 shows 21 rows, up to 600 shows 28, and anything taller
  // 35, so a height of 1080 still uses the 1024 by 768 frame.
  if (screen_h <= 480) return {639, 479, 21, 407, 419};
  if (screen_h > 600) return {1023, 767, 35, 695, 707};
  return {799, 599, 28, 527, 539};
}

// Gives the range of monthly slots to chart, ending at 118. Started in month 3 and now in month 5
// of the same year, it runs from 117 to 118. Started in month 10 and now in month 2 of the next
// year, it runs from 115 to 118. From a full year on it stays at 107 to 118, twelve slots. In the
// starting month first is 119, past last, so the range is empty.
void RestPane::chart_months(i32 month, i32 start_month, i32 year, i32 start_year, i32* first, i32* last) {
  *last = 118;
  if (year == start_year)
    *first = 119 - (month - start_month);
  else if (year == start_year + 1 && month < start_month)
    *first = 119 - (month + 12 - start_month);
  else
    *first = 107;
}

// A fixed value from 0 to 5 replaces the whole stars, and one outside that range, such as -1,
// leaves the rating's own. The half star comes from the rating in either case.
i32 RestPane::stars_of(i32 rating, i32 fixed, bool* half) {
  bool h = false;
  i32 whole = i32(Game::rating_to_stars(float(rating), &h));
  if (fixed >= 0 && fixed <= 5) whole = fixed;
  if (half) *half = h;
  return whole;
}

// ---- life ------------------------------------------------------------------------------

void RestPane::init() {
  // Must run before the first open, since the list's buttons and scrolling need the bitmaps and
  // measures set here. The list itself is left for open to build.
  const FrameClass fc = frame_class(screen_layout.height);
  frame_rect[0] = 0, frame_rect[1] = 0, frame_rect[2] = fc.last_column, frame_rect[3] = fc.last_row;
  visible_rows = fc.visible_rows, bottom = fc.bottom, bar_end = fc.bar_end;
  bitmaps = &restaurant_panel_res;
  make_rest_button(close_button, 190, 32, "CLOSEU", "CLOSED", "CLOSEO", nullptr, 1, 0, "CloseRes");
  make_rest_button(switch_button, 169, 49, "switchU", "switchD", "switchO", "switchDi", 1, 0, "ResSwit");
  switch_button.disable();
  make_rest_button(back_button, 23, 79, "back_u", "back_d", "back_o", nullptr, 1, 0, "BackRest");
  make_rest_button(next_button, 175, 79, "next_u", "next_d", "next_o", nullptr, 1, 0, "NextRest");
  make_rest_button(report_button, 24, 395, "reportU", "reportD", "reportO", nullptr, 1, 0, "ResRepo");
  make_rest_button(profit_toggle, 131, 395, "profitU", "profitD", "profitO", nullptr, 0, 1, "ResProOn");
  make_rest_button(revenue_toggle, 163, 395, "revenU", "revenD", "revenO", nullptr, 0, 1, "ResRevOn");
  scroll.create(187, 80, 196, bar_end, 2, rest_vscroll, 0, 1, 1);
  scroll.set_view_rect(24, 80, 197, bar_end);
  scroll.enable_wheel();
  scroll.set_range(0, 1, 0);
  total_rows = 0;
  view = list_view;
  open_flag = 0;
  list_built = 0;
  closed_at = 0;
}

void RestPane::release() {
  menus::give_back_texture(texture);
  for (Button2D* b :
       {&switch_button, &close_button, &back_button, &next_button, &profit_toggle, &revenue_toggle, &report_button})
    b->destroy();
  scroll.destroy();
  city_groups.clear();
  list_built = 0;
  open_flag = 0;
  company = nullptr;
  current_city = nullptr;
}

void RestPane::take_company() {
  Group* g = group_array[kPlayerGroup];
  company = g ? g->as_player_group() : nullptr;
}

// Prepares the pane without showing it; show sets open_flag. Rows are laid out even when the list
// is already built, because restaurants can have changed owner since.
void RestPane::open() {
  current_city = city_view.get_city();
  take_company();
  menus::take_texture(texture, "RESTPANE");
  if (!list_built) build_list();
  layout_rows();
  set_scroll_range();
}

// A restaurant viewed in game mode opens the detail view on it, and normal mode opens the list. In
// other cases the pane keeps the view it last had.
void RestPane::open_for_city_view() {
  const ViewMode mode = city_view.current_mode();
  Firm* viewed = mode.is_game_mode() ? city_view.get_viewed_firm() : nullptr;
  City* c = city_view.get_city();
  if (viewed && c) {
    view = detail_view;
    switch_button.enable();
    shown_city = i16(city_view.city);
    for (i32 i = 1; i <= c->firm_count(); ++i)
      if (c->get_firm(i) == viewed) {
        shown_position = i16(i);
        break;
      }
  } else if (mode.is_normal()) {
    view = list_view;
  }
  open();
  show();
}

void RestPane::show() {
  open_flag = 1;
  closed_at = 0;
}

// The time starts the wait after which tick gives the texture back, so a quick reopening finds it
// still held. show ends the wait by clearing closed_at.
void RestPane::hide() {
  open_flag = 0;
  closed_at = Misc::get_time();
}

// ---- the list --------------------------------------------------------------------------

bool RestPane::firm_listed(const Firm* f) const {
  // Filter 1 lists the other groups' restaurants, 2 lists all, and any other value the player's
  // own. An empty slot is not listed under any filter.
  if (!f) return false;
  if (filter == 1) return f->group_recno != kPlayerGroup;
  if (filter == 2) return true;
  return f->group_recno == kPlayerGroup;
}

i32 RestPane::listed_in(i32 city) const {
  City* c = city_array[city];
  if (!c) return 0;
  i32 n = 0;
  for (i32 i = 1; i <= c->firm_count(); ++i) n += firm_listed(c->get_firm(i)) ? 1 : 0;
  return n;
}

// Not a plain getter: a position out of range is set back to 1 in the pane itself. Gives null when
// the city is gone.
Firm* RestPane::shown_firm() {
  City* c = city_array[shown_city];
  if (!c) return nullptr;
  if (shown_position > c->firm_count() || shown_position < 1) shown_position = 1;
  return c->get_firm(shown_position);
}

// Makes one group per city slot, so that group i belongs to city i + 1. A missing city still gets
// an empty group, and an empty restaurant slot a null button, to keep the numbering.
void RestPane::build_list() {
  city_groups.clear();
  filter = 0;
  const i32 n = city_array.size();
  for (i32 r = 1; r <= n; ++r) {
    auto g = std::make_unique<CityGroup>();
    if (City* c = city_array[r]) {
      g->row_count = i16(c->firm_count());
      for (i32 j = 1; j <= c->firm_count(); ++j) {
        std::unique_ptr<Button2D> b;
        if (c->get_firm(j)) {
          b = std::make_unique<Button2D>();
          // Click mode: the press fires, so the second press reads as the double click.
          b->create(kRestRowX, kListTop, bitmaps, "listDa", "listD", "listO", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
        }
        g->rows.push_back(std::move(b));
      }
      g->expand.create(kRestGroupButtonX, kListTop, bitmaps, "expU", "expD", "expO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
      g->collapse.create(kRestGroupButtonX, kListTop, bitmaps, "closU", "closD", "closO", nullptr, 1, 0, 0, 1, 1, 0, 0,
                         0);
    }
    g->expanded = 1;
    city_groups.push_back(std::move(g));
  }
  list_built = 1;
  layout_rows();
  set_scroll_range();
}

// Numbers the rows from the top. With 2, 0 and 3 listed restaurants, all unfolded, the headings
// are 0, 2 and 3 and the total is 7: rows 0 and 3 are headings, 1 to 2 and 4 to 6 restaurants. An
// empty city's number is not a row of its own, so callers must check its count before drawing.
i16 RestPane::number_headings(const i16* listed, const u8* expanded, size_t n, i16* headings) {
  i16 heading = -1, total = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i == 0)
      heading = listed[0] > 0 ? 0 : -1;
    else
      heading = i16(heading + (listed[i] > 0 ? 1 : 0) + (expanded[i - 1] ? listed[i - 1] : 0));
    headings[i] = heading;
    if (listed[i] > 0) total = i16(total + 1 + (expanded[i] ? listed[i] : 0));
  }
  return total;
}

// Must follow each change of folding, or rows are drawn and scrolled by old numbers.
void RestPane::layout_rows() {
  const size_t n = city_groups.size();
  std::vector<i16> listed(n), headings(n);
  std::vector<u8> expanded(n);
  for (size_t i = 0; i < n; ++i) listed[i] = i16(listed_in(i32(i) + 1)), expanded[i] = city_groups[i]->expanded;
  total_rows = number_headings(listed.data(), expanded.data(), n, headings.data());
  for (size_t i = 0; i < n; ++i) city_groups[i]->heading_row = headings[i];
}

void RestPane::set_scroll_range() {
  // Keeps the scroll position but lowers it when the list got shorter: 30 rows with 21 visible end
  // the range at 30 - 20 = 10, so a position of 15 becomes 10.
  if (total_rows > visible_rows)
    scroll.set_range(0, total_rows - (visible_rows - 1), std::min<i32>(scroll.pos, total_rows - (visible_rows - 1)));
  else
    scroll.set_range(0, 0, 0);
}

bool RestPane::row_shown(i16 row) const {
  const i32 y = row_y(row);
  return y >= kListTop && y <= kListTop + kRowHeight * (visible_rows - 1);
}

void RestPane::pop_rows() {
  for (auto& g : city_groups)
    for (auto& b : g->rows)
      if (b) b->pop();
}

// ---- the update ------------------------------------------------------------------------

void RestPane::follow_viewed_firm() {
  // Keeps the detail view on the restaurant that the city view has moved to. Outside game mode, or
  // when both already agree, nothing changes.
  Firm* viewed = city_view.current_mode().is_game_mode() ? city_view.get_viewed_firm() : nullptr;
  if (!viewed || viewed == shown_firm()) return;
  City* c = city_view.get_city();
  if (!c) return;
  shown_city = i16(city_view.city);
  for (i32 i = c->firm_count(); i >= 1; --i)
    if (c->get_firm(i) == viewed) {
      shown_position = i16(i);
      return;
    }
}

void RestPane::tick() {
  take_company();
  if (!open_flag && closed_at && Misc::get_time() - closed_at >= kTextureHoldMs && texture)
    menus::give_back_texture(texture);
  if (i32(city_groups.size()) != city_array.size()) list_built = 0;
  if (list_built) {
    for (size_t i = 0; i < city_groups.size(); ++i) {
      City* c = city_array[i32(i) + 1];
      // One city with a different number of restaurants is enough to drop all the buttons, since a
      // row's index is a restaurant's position. The null entries this leaves in rows are a reason
      // why drawing and input test each button first.
      if ((c ? c->firm_count() : 0) == city_groups[i]->row_count) continue;
      // Texts and bars stay until the next open builds the buttons again.
      for (auto& g : city_groups) {
        for (auto& b : g->rows) b.reset();
        g->expand.destroy();
        g->collapse.destroy();
      }
      list_built = 0;
      break;
    }
  }
  if (open_flag && view == detail_view) follow_viewed_firm();
}

// ---- drawing the list ------------------------------------------------------------------

void RestPane::draw_row_bars(Firm& f, i16 y) {
  // Profit is other income plus revenue less the month's expenses. A cut shortens a bar from the
  // top: 4 starts it 4 pixels lower, and 10 or more leaves nothing to draw.
  const float revenue = f.get_category_month_total(FIN_REVENUE) * 30.0f;
  const float profit = f.get_category_month_total(FIN_OTHER_INCOME) * 30.0f + revenue - f.estimated_month_expenses();
  const RepoIn::Bar bars[2] = {RepoIn::revenue_bar(revenue), RepoIn::profit_bar(profit)};
  const i16 xs[2] = {156, 172};
  for (int i = 0; i < 2; ++i) {
    const i32 cut = std::clamp(bars[i].cut, 0, 10);
    if (cut >= 10) continue;
    view_2d.put_bitmap(xs[i], i16(y + 3 + cut), bars[i].loss ? "SBAR_M" : "SBAR_P", bitmaps, kWhite, 0, 0, 1, -1,
                       i16(cut));
  }
}

void RestPane::draw_list(u8 layer) {
  for (size_t i = 0; i < city_groups.size(); ++i) {
    City* c = city_array[i32(i) + 1];
    if (!c) continue;
    CityGroup& g = *city_groups[i];
    const i16 h = g.heading_row;
    const i32 listed = listed_in(i32(i) + 1);
    Button2D& shown = g.expanded ? g.collapse : g.expand;
    Button2D& other = g.expanded ? g.expand : g.collapse;
    // Both buttons share one place, so the one not shown is disabled to keep it from taking the
    // click.
    other.disable();
    if (!row_shown(h) || listed == 0) {
      for (Button2D* b : {&g.expand, &g.collapse}) b->set_rect(kRestGroupButtonX, i16(row_y(h) + 4), -1, -1);
      shown.disable();
    } else {
      const i16 y = row_y(h);
      if (layer & 1) view_2d.put_bitmap(kRestRowX, y, "cityname", bitmaps, kWhite);
      shown.enable();
      shown.set_rect(kRestGroupButtonX, i16(y + 4), -1, -1);
      shown.paint(layer);
      if (layer & 1) {
        help.set_help_code(152, y, 166, i16(y + 16), "ReReve");
        help.set_help_code(166, y, 180, i16(y + 16), "ReProf");
      }
    }
    if (!g.expanded) continue;
    // Only the rows built for: a restaurant gained since waits for the build.
    i16 place = 0;
    for (i32 j = 0; j < g.row_count && j < c->firm_count(); ++j) {
      Firm* f = c->get_firm(j + 1);
      if (!firm_listed(f)) continue;
      const i16 row = i16(h + 1 + place);
      Button2D* b = j < i32(g.rows.size()) ? g.rows[size_t(j)].get() : nullptr;
      const bool on = row_shown(row);
      if (b && !on) b->disable();
      if (on) {
        const i16 y = row_y(row);
        if (b) {
          b->set_rect(b->x1, y, b->x2, i16(y + kRowHeight));
          b->enable();
          b->set_image(0, place % 2 == 0 ? "listDa" : "listLi", kWhite);
          b->paint(layer);
        }
        if (layer & 1) {
          if (const char* icon = cuisine_icon(*f))
            view_2d.put_bitmap(29, y, icon, bitmaps, kWhite, 0, 0, 1, -1, -1, -1, -1, 0, 49, i16(y + 16));
          draw_row_bars(*f, y);
        }
      }
      // Counts rows scrolled out of view too, so that each row keeps the place that
      // number_headings allowed for.
      ++place;
    }
  }
}

void RestPane::write_list() {
  for (size_t i = 0; i < city_groups.size(); ++i) {
    City* c = city_array[i32(i) + 1];
    if (!c) continue;
    const CityGroup& g = *city_groups[i];
    if (listed_in(i32(i) + 1) > 0 && row_shown(g.heading_row))
      font_verdana_10_bold.put(29, i16(row_y(g.heading_row) + 1), city_name(i32(i) + 1), kBlack);
    if (!g.expanded) continue;
    // Counts places as draw_list does, skipping unlisted restaurants, so that each name falls on
    // its own button.
    i16 place = 0;
    for (i32 j = 0; j < g.row_count && j < c->firm_count(); ++j) {
      const Firm* f = c->get_firm(j + 1);
      if (!firm_listed(f)) continue;
      const i16 row = i16(g.heading_row + 1 + place++);
      if (!row_shown(row)) continue;
      const Button2D* b = j < i32(g.rows.size()) ? g.rows[size_t(j)].get() : nullptr;
      font_verdana_10_bold.put(54, i16(row_y(row) + 2), f->get_name(), b && b->pushed ? kBlack : kWhite, 144);
    }
  }
}

void RestPane::draw_frame(u8 layer) {
  if (!(layer & 1)) return;
  view_2d.put_bitmap(8, 32, "panelTp", bitmaps, kWhite);
  view_2d.put_bitmap(8, bottom, "panelBt", bitmaps, kWhite);
  view_2d.put_bitmap(8, 184, "panelCt", bitmaps, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, 247, i16(bottom - 1));
}

void RestPane::draw(u8 layer) {
  // In layer, 1 selects the images and 4 the text. Buttons and the scroll bar are handed the whole
  // value.
  if (!open_flag || rest_blocked_by_pause()) return;
  take_company();
  draw_frame(layer);
  if (view == list_view) {
    draw_list(layer);
    if (layer & 4) {
      font_verdana_10_bold_outline.put(18, 36, txt_restin.text_restin_10(), kWhite);
      write_list();
    }
    scroll.paint(layer);
  } else if (view == detail_view) {
    draw_detail(layer);
  }
  close_button.paint(layer);
}

// ---- input -----------------------------------------------------------------------------

bool RestPane::click_row(i32 city, CityGroup&, Button2D& b, i32 position) {
  // Releases the other rows before pressing this one, so that just one row looks chosen.
  pop_rows();
  b.push();
  shown_position = i16(position), shown_city = i16(city);
  const ViewMode mode = city_view.current_mode();
  const Firm* viewed = city_view.get_viewed_firm();
  // Tested after shown_city and shown_position are set, since shown_firm reads them. The city view
  // moves from normal mode, or in game mode when it looks at a different restaurant, and stays put
  // when it is already there.
  const bool moves = (mode.is_game_mode() && viewed && viewed != shown_firm()) || mode.is_normal();
  if (b.detect_double_click()) {
    current_city = city_view.get_city();
    view = detail_view;
    switch_button.enable();
    b.pop();
    if (moves) go_to_firm(true);
    return true;
  }
  if (moves) go_to_firm(false);
  return true;
}

bool RestPane::list_input() {
  for (size_t i = 0; i < city_groups.size(); ++i) {
    const i32 city = i32(i) + 1;
    City* c = city_array[city];
    if (!c) continue;
    CityGroup& g = *city_groups[i];
    if (g.expanded && g.collapse.detect() != 0) {
      // Folding moves the rows below, so they are numbered again and the search ends at once,
      // before a button at its old place can answer the same click.
      g.expanded = 0;
      layout_rows();
      set_scroll_range();
      return true;
    }
    if (!g.expanded && g.expand.detect() != 0) {
      g.expanded = 1;
      layout_rows();
      set_scroll_range();
      return true;
    }
    if (!g.expanded) continue;
    for (i32 j = 0; j < i32(g.rows.size()) && j < c->firm_count(); ++j) {
      Button2D* b = g.rows[size_t(j)].get();
      // A restaurant that the filter hides still has a button, but draw_list gives it no place, so
      // it must be passed over here.
      if (!b || !firm_listed(c->get_firm(j + 1)) || b->detect(0, 0, -1, 0, 1) == 0) continue;
      return click_row(city, g, *b, j + 1);
    }
  }
  return false;
}

bool RestPane::handle_input() {
  if (!open_flag || rest_blocked_by_pause()) return false;
  const bool escape = mouse.key_char == menus::kEscape;
  if (close_button.detect() != 0 || escape) {
    hide();
    after_hide();
    // The press is the panel's too: it must not reach the city below.
    return true;
  }
  if (view == list_view) {
    if (scroll.detect()) return true;
    return list_input();
  }
  if (view == detail_view) return detail_input();
  // In any other view a click on the pane's area is still claimed, so that it does not reach the
  // city below.
  return mouse.click_count_in_area(8, 32, 248, bottom, 1) != 0;
}
