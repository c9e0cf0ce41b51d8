// The lists page's restaurant list: rows by city, the city box with its
// drop-down and arrows, sorting by a heading, the cells of the 26 kinds and
// the column chooser.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/city_res.h"
#include "game/tables/firm_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_list.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/group.h"

namespace {

using menus::kBlack;
using menus::kWhite;
// Opaque white, passed as the colour argument of the bitmaps and of the chooser's frame.
constexpr ColorRGBA kRestOpaque{255, 255, 255, 255};
// The entry the list reads of a 120-month history: the running month, and
// the last completed one.
constexpr i32 kRunningMonth = 119, kLastMonth = 118;

void rest_put(i16 x, i16 y, const char* name) {
  view_2d.put_bitmap(x, y, name, &report_list_res, kRestOpaque, 0, 0, 0, -1, -1, -1, -1, 0, -1, -1);
}

// Prefers the display name and falls back to the plain name when that is blank. A missing city or
// an unknown resource id gives an empty string, so callers can print the result without a check.
const char* rest_city_name(i32 city) {
  const City* c = city_array[city];
  if (!c || !city_res.has_id(c->city_res_id)) return "";
  const CityInfo& info = city_res[c->city_res_id];
  return info.display[0] ? info.display : info.name;
}

// These kinds are compared as text and the others as numbers. The list must agree with the cases
// of rest_text_of, whose default branch serves kind 9.
bool text_kind(i16 kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 9; }

// The text a text kind compares and shows; "" for a gone record.
const char* rest_text_of(const Firm* f, i16 kind) {
  if (!f) return "";
  switch (kind) {
    case 0:
      return f->get_name();
    case 1: {
      const Group* g = group_array[f->group_recno];
      return g ? g->name : "";
    }
    case 2:
      return rest_city_name(f->city_no);
    default:
      // The kind indexes the table directly, so it is checked against the count first and an
      // unknown one reads as blank.
      return f->firm_kind < firm_res.count() ? firm_res[f->firm_kind].name : "";
  }
}

// The number a number kind compares; 0 for a gone record.
double rest_number_of(const Firm* f, i16 kind) {
  // Kinds 4, 6 and 8 are cut to whole numbers, so restaurants that differ only in the fraction
  // compare as equal. Seats and staff read the running month, while the other history figures read
  // the last completed one.
  if (!f) return 0;
  switch (kind) {
    case 3:
      return f->overall_rating;
    case 4:
      return i32(f->food_rating);
    case 5:
      return f->environment_rating;
    case 6:
      return i32(f->service_rating);
    case 7:
      return f->price_level;
    case 8:
      return i32(f->complaints);
    case 10:
      return f->get_floor_count();
    case 11:
      return f->seat_history[kRunningMonth];
    case 12:
      return f->satisfaction;
    case 13:
      return f->get_percent_setting();
    case 14:
      return f->staff_history[kRunningMonth];
    case 15:
      return f->founded_day;
    case 16:
      return f->last_month_revenue();
    case 17:
      return f->last_month_profit();
    case 18:
      return f->customer_history[kLastMonth];
    case 19:
      return f->dish_history[kLastMonth];
    case 20:
      return f->drink_history[kLastMonth];
    case 21:
      return f->seat_occupancy_history[kLastMonth];
    case 22:
      return f->customers_per_seat_history[kLastMonth];
    case 23:
      return f->percour_history[kLastMonth];
    case 24:
      return f->margin_history[kLastMonth];
    case 25:
      return f->average_spend_history[kLastMonth];
    case 26:
      return f->hourly_profit_history[kLastMonth];
    default:
      return 0;
  }
}

// Bytes are compared as unsigned, so characters above 127 sort after plain ASCII whether or not
// char is signed. Case counts: "Zoo" comes before "bar".
int compare_bytes(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (; *x && *y; ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  // The loop ends when either text runs out. Both at their end means equal; otherwise the longer
  // text is the greater, so "Bar" comes before "Barn".
  if (*x == *y) return 0;
  return *x ? 1 : -1;
}

// Takes a value already scaled to percent and drops the fraction: 56.9 becomes "56%".
std::string percent_text(double ratio_times_100) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%d%%", i32(ratio_times_100));
  return buf;
}

}  // namespace

// ---- rows ----------------------------------------------------------------------------------

Firm* RepoList::row_firm(const RestRow& row) {
  // A row holds only a city number and a position counted from 1, and the restaurant is looked up
  // anew at each use. The range check turns a position past the city's current count into null,
  // which callers must handle.
  City* c = city_array[row.city];
  if (!c || row.number < 1 || row.number > c->firm_count()) return nullptr;
  return c->get_firm(row.number);
}

bool RepoList::row_shown(const RestRow& row) const {
  // A filter of 0 lets everything through, for the city as for the company.
  if (city_filter && city_filter != row.city) return false;
  if (company_filter == 0) return true;
  const Firm* f = row_firm(row);
  // A row whose restaurant went stays until the next refresh, drawn blank.
  return !f || f->group_recno == u16(company_filter);
}

i32 RepoList::shown_row_count() const {
  i32 n = 0;
  for (const auto& r : rows)
    if (row_shown(*r)) ++n;
  return n;
}

// Finds the nth row that passes the filters, counting from 1. The countdown runs only for shown
// rows, because && stops at a hidden one: if rows 1 and 3 pass, n = 2 returns row 3. The pointer
// is valid only until refresh_rows clears the list.
const RepoList::RestRow* RepoList::shown_row(i32 n) const {
  if (n < 1) return nullptr;
  for (const auto& r : rows)
    if (row_shown(*r) && --n == 0) return r.get();
  return nullptr;
}

// The first pass counts the restaurants whose get_ai_group is false, and without force an equal
// count leaves the rows and their sort order alone. A caller that needs a rebuild whatever the
// count must pass true. Rebuilt rows stand in city order, not in the last sorted order.
void RepoList::refresh_rows(bool forced) {
  i32 count = 0;
  for (i32 c = 1; c <= city_array.size(); ++c) {
    City* city = city_array[c];
    for (i32 i = 1; city && i <= city->firm_count(); ++i)
      if (const Firm* f = city->get_firm(i); f && !f->get_ai_group()) ++count;
  }
  if (!forced && count == i32(rows.size())) return;
  rows.clear();
  for (i32 c = 1; c <= city_array.size(); ++c) {
    City* city = city_array[c];
    for (i32 i = 1; city && i <= city->firm_count(); ++i) {
      const Firm* f = city->get_firm(i);
      if (!f || f->get_ai_group()) continue;
      auto r = std::make_unique<RestRow>();
      r->number = u16(i), r->city = u16(c);
      rows.push_back(std::move(r));
    }
  }
  // The range depends on the filtered rows, not on all of them. A window of 13 rows has shown - 12
  // possible starts: 20 rows give 8, and 13 or fewer give 1.
  const i32 shown = shown_row_count();
  if (shown < 14)
    row_scroll.set_range(0, 1, 0);
  else
    row_scroll.set_range(0, shown - 12, 0);
}

// ---- sorting -----------------------------------------------------------------------------------

int RepoList::compare_restaurants(const RestRow* a, const RestRow* b) {
  // Being static, the comparison has no object of its own and reads the sort key and direction
  // from the global panel.
  const RepoList& p = report_list_panel;
  const Firm* fa = row_firm(*a);
  const Firm* fb = row_firm(*b);
  int c;
  if (text_kind(p.sort_key)) {
    c = compare_bytes(rest_text_of(fa, p.sort_key), rest_text_of(fb, p.sort_key));
  } else {
    const double va = rest_number_of(fa, p.sort_key), vb = rest_number_of(fb, p.sort_key);
    // Larger numbers come first in natural order, while text runs upwards. By founding day this
    // puts the newest restaurant first.
    c = va > vb ? -1 : va < vb ? 1 : 0;
  }
  return p.natural_order ? c : -c;
}

// The key must be set before sorting because the comparison reads it. The direction flips
// afterwards, so the next click sorts the other way; the flag is shared by all headings, so this
// holds for a different heading too. Rows that compare equal may end up in any order, as std::sort
// is not stable.
void RepoList::sort_rows(i16 kind) {
  sort_key = kind;
  std::sort(rows.begin(), rows.end(), [](const std::unique_ptr<RestRow>& a, const std::unique_ptr<RestRow>& b) {
    return compare_restaurants(a.get(), b.get()) < 0;
  });
  natural_order = natural_order ? 0 : 1;
}

// ---- columns and cells -----------------------------------------------------------------------------

i16 RepoList::column_kind(i32 column) const {
  const i32 at = column_slider.pos + column;
  return at >= 1 && at <= kKinds ? keys[size_t(at)] : 0;
}

// Packs the ticked kinds to the front in kind order, starting at index 1: boxes 2, 5 and 9 give
// keys 2, 5, 9 and zeros after them. The zeros left by the fill mark the unused columns.
void RepoList::derive_column_keys() {
  keys.fill(0);
  i16 n = 0;
  for (i16 k = 1; k <= kKinds; ++k)
    if (column_boxes[k - 1].pushed) keys[size_t(++n)] = k;
  chosen_count = n;
  // Three columns are visible at once, so six chosen kinds give 4 slider positions and three or
  // fewer give 1.
  if (n >= 4)
    column_slider.set_range(0, n - 2, 0);
  else
    column_slider.set_range(0, 1, 0);
}

// The table is indexed by kind, and its text numbers do not run in sequence: kind 3 uses 118 but
// kind 4 uses 161. A new kind needs its entry at the matching place. The list's headings ask for
// form 2, the chooser for form 1.
const char* RepoList::kind_heading(i16 kind, i32 form) {
  static constexpr i16 kHeadingKeys[kKinds + 1] = {114, 115, 117, 118, 161, 162, 163, 164, 165, 119, 120, 121, 122, 123,
                                                   132, 136, 124, 125, 126, 127, 128, 129, 130, 131, 133, 134, 135};
  if (kind < 0 || kind > kKinds) return "";
  return txt_basic.get_text("REPORT", kHeadingKeys[kind], form);
}

// Returns false for a kind that is written as text, leaving both outputs untouched, so they may be
// used only after true.
bool RepoList::cell_icons(const Firm& f, i16 kind, i32& full, bool& half) {
  float value;
  switch (kind) {
    case 3:
      value = f.overall_rating;
      break;
    case 4:
      value = f.food_rating;
      break;
    case 5:
      value = f.environment_rating;
      break;
    case 6:
      value = f.service_rating;
      break;
    case 7:
      // The conversion to float comes before halving, so an odd level keeps its half: 7 becomes
      // 3.5.
      value = float(f.price_level) / 2;
      break;
    case 8:
      value = f.complaints;
      break;
    default:
      return false;
  }
  float stars = Game::rating_to_stars(value, &half);
  if (kind == 3) {
    // For the overall rating, a value from 0 to 5 here replaces the computed star count; anything
    // outside that range leaves it as it is.
    const i32 fixed = firm_late::five_star();
    if (fixed >= 0 && fixed <= 5) stars = float(fixed);
  }
  full = i32(stars);
  return true;
}

std::string RepoList::cell_text(const Firm& f, i16 kind) {
  char buf[64];
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 9:
      return rest_text_of(&f, kind);
    case 10:
    case 11:
    case 14:
    case 18:
    case 19:
    case 20:
      std::snprintf(buf, sizeof buf, "%d", i32(rest_number_of(&f, kind)));
      return buf;
    case 12:
    case 13:
      return percent_text(rest_number_of(&f, kind));
    case 15: {
      const i32 d = i32(f.founded_day);
      return txt_basic.text_date_2(Date::get_day(d), Date::get_month(d), Date::get_year(d));
    }
    case 16:
    case 17:
      return misc.format_real(rest_number_of(&f, kind), 2);
    case 21:
    case 22:
    case 23:
    case 24:
      return percent_text(rest_number_of(&f, kind) * 100);
    case 25:
    case 26:
      std::snprintf(buf, sizeof buf, "$%.2f", rest_number_of(&f, kind));
      return buf;
    default:
      return "";
  }
}

// ---- the city box ---------------------------------------------------------------------------------

void RepoList::build_city_entries() {
  // The buttons are destroyed while the entries that own them still exist; clearing the list first
  // would leave nothing to call destroy on.
  for (auto& e : city_entries) e->button.destroy();
  city_entries.clear();
  const i16 ox = x0(), oy = y0();
  i16 line = 0;
  // The current choice stays in the list but is not shown, because step_city needs its position.
  // Only shown entries get a button and advance the line, so the drop-down has no gap. Other code
  // must test shown before using a button.
  auto add = [&](u16 city, bool shown) {
    auto e = std::make_unique<CityEntry>();
    e->city = city;
    e->shown = shown ? 1 : 0;
    if (shown) {
      e->line = line++;
      e->button.create(i16(ox + 394), i16(oy + 120 + 16 * e->line), bitmaps, "periodU", "periodD", "periodO", nullptr,
                       1, 0, 0, 1, 1, 0, 0, 0);
    }
    city_entries.push_back(std::move(e));
  };
  // City 0 stands for all cities and comes first; it is hidden while it is the current choice.
  add(0, city_filter != 0);
  for (i32 c = 1; c <= city_array.size(); ++c)
    if (city_array[c]) add(u16(c), c != city_filter);
}

// The filter is set first because both rebuilds read it. The refresh is forced since a new filter
// changes the shown rows without changing the number of restaurants. All city entries are replaced
// here, so callers must not touch an old one afterwards.
void RepoList::choose_city(u16 city) {
  city_filter = i16(city);
  city_list_open = 0;
  build_city_entries();
  refresh_rows(true);
}

void RepoList::step_city(i32 direction) {
  if (city_entries.empty()) return;
  const i32 n = i32(city_entries.size());
  // Position of the current city counted from 1, or 0 if it is not in the list. Stepping wraps at
  // both ends: with four entries, back from 1 goes to 4 and forward from 4 goes to 1. From 0, back
  // gives the last entry and forward the first.
  i32 at = 0;
  for (i32 i = 0; i < n; ++i)
    if (city_entries[size_t(i)]->city == u16(city_filter)) {
      at = i + 1;
      break;
    }
  u16 to;
  if (direction < 0)
    to = at < 2 ? city_entries.back()->city : city_entries[size_t(at - 2)]->city;
  else
    to = at < n ? city_entries[size_t(at)]->city : city_entries.front()->city;
  choose_city(to);
}

// Bit 1 of the layer paints the buttons and bit 4 writes the names, so the two can be done in
// separate passes.
void RepoList::draw_city_drop_down(u8 layer) {
  if (current != restaurants || !city_list_open) return;
  for (auto& e : city_entries) {
    if (!e->shown) continue;
    if (layer & 1) e->button.paint(7);
    if (layer & 4) {
      const char* name = e->city ? rest_city_name(e->city) : txt_basic.text_report_113();
      font_verdana_10_bold.put_centre(e->button.x1, e->button.y1, e->button.x2, e->button.y2, name, kWhite);
    }
  }
}

// ---- drawing ----------------------------------------------------------------------------------------

void RepoList::draw_restaurant_list() {
  const i16 ox = x0(), oy = y0();
  rest_put(i16(ox + 380), i16(oy + 104), "restName");
  help.set_help_code(i16(ox + 400), i16(oy + 104), i16(ox + 544), i16(oy + 120), "TimeBar");
  for (Button2D& h : headings) h.paint(1);
  const i32 shown = shown_row_count();
  const i32 r = row_scroll.pos;
  for (i32 k = 0; k < kRowLines; ++k) {
    const i32 n = r + k + 1;
    // Stripes are painted for at least kRowLines rows, so a short list still fills its area. The
    // stripe follows the row number rather than the screen line, so the pattern moves with the
    // rows when scrolling.
    if (n > shown && n > kRowLines) break;
    rest_put(i16(ox + 80), i16(oy + 152 + 16 * k), (n & 1) ? "rtlstDa" : "rtlstLi");
  }
  for (i32 k = 0; k < kRowLines; ++k) {
    const i32 n = r + k + 1;
    const RestRow* row = shown_row(n);
    // No row here means none further down, so the loop ends. A row whose restaurant is gone only
    // skips its icons and keeps its line.
    if (!row) break;
    const Firm* f = row_firm(*row);
    if (!f) continue;
    for (i32 c = 1; c <= 3; ++c) {
      i32 full = 0;
      bool half = false;
      if (!cell_icons(*f, column_kind(c), full, half)) continue;
      const i16 kind = column_kind(c);
      const char* icon = kind == 7 ? "dollar" : kind == 8 ? "complain" : "starall";
      const char* half_icon = kind == 7 ? "dollarH" : kind == 8 ? "complaiH" : "starhalf";
      // Columns are 128 pixels apart and icons 15. The half icon follows the full ones: in column
      // 2 with three full icons it stands at 340 + 45 from the page's left edge.
      const i16 x = i16(ox + 212 + 128 * (c - 1)), y = i16(oy + 154 + 16 * k - 1);
      for (i32 j = 0; j < full; ++j) rest_put(i16(x + 15 * j), y, icon);
      if (half) rest_put(i16(x + 15 * full), y, half_icon);
    }
  }
  row_scroll.paint(1);
  column_slider.paint(1);
  chooser_open.paint(1);
  prev_city.paint(1);
  next_city.paint(1);
}

// Writes the text that belongs to draw_restaurant_list's picture and walks the same rows. Icon
// kinds are skipped here just as text kinds are skipped there, so each filled cell is handled by
// one of the two.
void RepoList::write_restaurant_list() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_111(), kBlack);
  font_verdana_10_bold.put_paragraph(i16(ox + 88), i16(oy + 128), i16(ox + 210), i16(oy + 157), kind_heading(0, 2),
                                     kBlack, 0);
  // Left and right edges of the three headings. The left edges match the cells' 212 + 128 per
  // column, so both must move together.
  static constexpr i16 kHeadBoxes[3][2] = {{212, 338}, {340, 466}, {468, 592}};
  for (i32 c = 1; c <= 3; ++c) {
    const i16 kind = column_kind(c);
    if (!kind) continue;
    font_verdana_10_bold.put_paragraph(i16(ox + kHeadBoxes[c - 1][0]), i16(oy + 128), i16(ox + kHeadBoxes[c - 1][1]),
                                       i16(oy + 157), kind_heading(kind, 2), kBlack);
  }
  const char* city = city_filter ? rest_city_name(city_filter) : txt_basic.text_report_113();
  font_verdana_10_bold.put_centre(i16(ox + 380), i16(oy + 104), i16(ox + 564), i16(oy + 120), city, kBlack);
  const i32 r = row_scroll.pos;
  for (i32 k = 0; k < kRowLines; ++k) {
    const RestRow* row = shown_row(r + k + 1);
    if (!row) break;
    const Firm* f = row_firm(*row);
    if (!f) continue;  // gone since the last refresh: drawn blank
    const i16 y = i16(oy + 154 + 16 * k);
    font_verdana_10_bold.put(i16(ox + 88), y, f->get_name(), kWhite, i16(ox + 88 + 115));
    for (i32 c = 1; c <= 3; ++c) {
      const i16 kind = column_kind(c);
      if (!kind || (kind >= 3 && kind <= 8)) continue;
      const i16 x = i16(ox + 212 + 128 * (c - 1));
      const std::string text = cell_text(*f, kind);
      // Kind 9 is centred in its cell, and the group name gets a right limit so that it stays
      // within its column. The other texts are written without a limit.
      if (kind == 9)
        font_verdana_10_bold.put_centre(x, y, i16(x + 117), i16(y + 11), text.c_str(), kWhite);
      else if (kind == 1)
        font_verdana_10_bold.put(x, y, text.c_str(), kWhite, i16(x + 115));
      else
        font_verdana_10_bold.put(x, y, text.c_str(), kWhite);
    }
  }
}

// ---- input --------------------------------------------------------------------------------------------

bool RepoList::restaurant_input() {
  // While the chooser is open it takes all input, and true is returned even if nothing was hit, so
  // the list beneath it does not react.
  if (chooser_is_open) {
    chooser_input();
    return true;
  }
  if (chooser_open.detect() != 0) {
    chooser_open.push();
    chooser_is_open = 1;
    return true;
  }
  if (row_scroll.detect() != 0) return true;
  if (column_slider.detect() != 0) return true;
  if (prev_city.detect(0, 0, -1, 0, 0, 1) != 0) {
    step_city(-1);
    return true;
  }
  if (next_city.detect(0, 0, -1, 0, 0, 1) != 0) {
    step_city(1);
    return true;
  }
  // The open drop-down is tested before the headings because its entries start at 120 and hang
  // over them; in the other order a click on a city could sort the list. Returning right after
  // choose_city is essential, as it has replaced the entries this loop walks.
  if (city_list_open) {
    for (auto& e : city_entries) {
      if (!e->shown || e->button.detect() == 0) continue;
      choose_city(e->city);
      return true;
    }
  }
  if (headings[0].detect() != 0) {
    sort_rows(0);
    return true;
  }
  // A click on an empty column's heading is used up without sorting.
  for (i32 c = 1; c <= 3; ++c) {
    if (headings[c].detect() == 0) continue;
    if (const i16 kind = column_kind(c)) sort_rows(kind);
    return true;
  }
  return false;
}

// ---- the column chooser -------------------------------------------------------------------------------

void RepoList::draw_chooser(u8 layer) {
  if (current != restaurants || !chooser_is_open) return;
  const i16 ox = x0(), oy = y0();
  const i32 s = chooser_scroll.pos;
  // One pass paints the frame, boxes and stripes and the other writes the text, so both must place
  // the lines alike.
  if (layer & 1) {
    view_2d.put_frame(i16(ox + 176), i16(oy + 72), i16(ox + 544), i16(oy + 416), "rtCusPa", bitmaps, kRestOpaque);
    chooser_close.paint(1);
    chooser_scroll.paint(1);
  } else {
    font_verdana_12_bold.put(i16(ox + 192), i16(oy + 92), txt_basic.text_report_137(), kBlack);
  }
  for (i32 line = 1; line <= kChooserLines; ++line) {
    const i32 at = line - s;
    const bool in_view = at >= 1 && at <= kChooserView;
    // One line is a group heading and has no kind, so lines after it are shifted by one: if the
    // heading is line H, line H - 1 is kind H - 1 and line H + 1 is kind H. Boxes are stored from
    // 0, hence kind - 1.
    const i16 kind = line < kChooserHeadingLine ? i16(line) : line > kChooserHeadingLine ? i16(line - 1) : 0;
    Button2D* box = kind ? &column_boxes[kind - 1] : nullptr;
    if (!in_view) {
      // chooser_input skips disabled boxes, so a line scrolled out of view cannot be ticked.
      if (box && (layer & 1)) box->disable();
      continue;
    }
    const i16 y = i16(oy + 96 + 16 * at);
    if (layer & 1) {
      rest_put(i16(ox + 192), y, !kind ? "rtCusHe" : (line & 1) ? "rtCusDa" : "rtCusLi");
      if (box) {
        // Only the vertical place changes with scrolling. The box starts 3 pixels below the top of
        // its line: the first visible line is at 112, so its box runs from 115 to 124.
        box->set_rect(box->x1, i16(y + 3), box->x2, i16(y + 12));
        box->enable();
        box->paint(1);
      }
    } else if (kind) {
      font_verdana_10_bold.put(i16(ox + 200), i16(y + 2), kind_heading(kind, 1), kWhite);
    } else {
      font_verdana_10_bold.put(i16(ox + 200), i16(y + 1), txt_basic.text_report_138(), kBlack);
    }
  }
}

bool RepoList::chooser_input() {
  if (chooser_close.detect() != 0) {
    close_chooser();
    return true;
  }
  if (chooser_scroll.detect() != 0) return true;
  for (Button2D& b : column_boxes) {
    if (!b.enabled || b.detect() == 0) continue;
    // The keys are rebuilt from all the boxes after a hit, so the list's columns and the slider's
    // range follow at once, without waiting for the chooser to close.
    derive_column_keys();
    return true;
  }
  return false;
}
