/*
 * Runs a report panel of six tabbed pages and reduces monthly histories to figures for a chosen
 * period. Slot 119 of a history is the current month and lower slots are older; current_range
 * turns the period and the game clock into slots, and the period readers add them up. Init creates
 * the buttons and scroll bars and must come first; open_page then takes the texture and builds the
 * lists. After that, tick follows the company, the selection and the months played, HandleInput
 * changes page and period, and Draw paints the current page layer by layer.
 */
#include "play/panels/reports/repo_repo.h"

#include <algorithm>
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/date.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

RepoRepo report_report_panel;
BmpRes report_report_res;

namespace {

using menus::kBlack;
using menus::kWhite;

struct ReportsTabLook {
  i16 x;
  const char *up, *down, *over, *tooltip;
};
// The tabs in page order; the images of tabs 3 to 5 are paired with the
// tooltips as the set names them.
constexpr ReportsTabLook kReportsTabs[6] = {
    {184, "ratingU", "ratingD", "ratingO", "ReResRt"}, {224, "salesU", "salesD", "salesO", "ReSales"},
    {264, "incomeU", "incomeD", "incomeO", "ReStat"},  {304, "graphU", "graphD", "graphO", "ReIncome"},
    {344, "statU", "statD", "statO", "ReGraph"},       {384, "compU", "compD", "compO", "ReComp"},
};

// Fits the shared scroll bar painter to the callback that ScrollBar2D::create takes, adding this
// page's form and bitmaps.
bool reports_vscroll(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::report_report, &report_report_res, *bar, layer);
}

// Both conditions are needed: the option menu alone does not block the page.
bool reports_blocked_by_pause() { return script_seam().tutorial_running() && option_menu.is_visible(); }

const char* period_name(i16 period) {
  switch (period) {
    case RepoRepo::this_month:
      return txt_basic.text_report_44();
    case RepoRepo::last_month:
      return txt_basic.text_report_45();
    case RepoRepo::this_year:
      return txt_basic.text_report_46();
    case RepoRepo::last_year:
      return txt_basic.text_report_47();
    // Serves since_start and also any value outside the list, so the name is never null.
    default:
      return txt_basic.text_report_48();
  }
}

// Relies on the order of the page values: a page added between sales and graph would get the
// period controls as well.
bool period_page(i16 page) { return page >= RepoRepo::sales && page <= RepoRepo::graph; }

// Adds the slots first to last, both included, after clamping them to the history: -5 to 2 reads
// slots 0 to 2. A range whose first lies after its last gives 0. The count of non-zero slots is
// optional, so nonzero may be null.
template <class T>
i32 sum_integers(const T* h, i32 first, i32 last, i32* nonzero) {
  i32 sum = 0, n = 0;
  for (i32 i = std::max(first, 0); i <= std::min(last, RepoRepo::kMonths - 1); ++i) {
    sum += i32(h[i]);
    if (h[i] != 0) ++n;
  }
  if (nonzero) *nonzero = n;
  return sum;
}

}  // namespace

// ---- the period model --------------------------------------------------------------

RepoRepo::Range RepoRepo::period_range(i16 period, i32 month, i32 start_month, i32 year, i32 start_year, i32 played) {
  // A month m of the current year sits at slot 119 - (month - m). Apart from this_month, the
  // ranges end before the running month, so an unfinished month does not pull an average down.
  Range r;
  switch (period) {
    case this_month:
      r.first = r.last = 119, r.months = 1;
      break;
    case last_month:
      r.first = r.last = 118, r.months = 1;
      break;
    case this_year:
      if (year == start_year) {
        // With a start in March and July now, this gives slots 115 to 118, the 4 months March to
        // June. A game still in its first month has no finished one and sets none.
        r.first = start_month - month + 119, r.last = 118, r.months = month - start_month;
        r.none = month == start_month;
      } else {
        // In July this gives 113 to 118, January to June. In January it gives 119 to 118, an empty
        // range that the sums read as 0.
        r.first = 120 - month, r.last = 118, r.months = month - 1;
      }
      break;
    case last_year:
      // The year before was the first year of play, so it begins at the start month. With a start
      // in March and July now, the slots are 103 to 112 and the months 10; a full year would begin
      // at 101.
      if (year - start_year == 1)
        r.first = 107 - month + start_month, r.last = 119 - month, r.months = 13 - start_month;
      else
        r.first = 108 - month, r.last = 119 - month, r.months = 12;
      break;
    default:
      // Five months played give slots 114 to 118.
      r.first = 119 - played, r.last = 118, r.months = played;
      r.none = played == 0;
      break;
  }
  return r;
}

// Counts finished months, leaving out the running one. From October of year 1 to March of year 3
// it is 12 for the full year between, 3 for the month number and 2 for 12 - 10, so 17. The limit
// is applied before the narrowing to 16 bits.
i16 RepoRepo::months_played_at(i32 month, i32 start_month, i32 year, i32 start_year) {
  const i32 played =
      year == start_year ? month - start_month : (year - start_year - 1) * 12 + month + (12 - start_month);
  return i16(std::min(played, i32(kMaxMonthsPlayed)));
}

// The clock is read at each call, but months_played is the value the last tick stored, so a tick
// has to come before since_start is read.
RepoRepo::Range RepoRepo::current_range() const {
  return period_range(period, i32(game_clock.month), Date::get_month(i32(game_clock.start_day)), i32(game_clock.year),
                      i32(game_clock.start_year), months_played);
}

float RepoRepo::sum_float_range(const float* h, i32 first, i32 last) {
  i32 n = 0;
  return sum_float_range_nonzero(h, first, last, &n);
}
// Has its own loop because sum_integers cuts each value to a whole number. It clamps the range in
// the same way.
float RepoRepo::sum_float_range_nonzero(const float* h, i32 first, i32 last, i32* nonzero) {
  float sum = 0;
  i32 n = 0;
  for (i32 i = std::max(first, 0); i <= std::min(last, kMonths - 1); ++i) {
    sum += h[i];
    if (h[i] != 0) ++n;
  }
  if (nonzero) *nonzero = n;
  return sum;
}
i32 RepoRepo::sum_short_range(const i16* h, i32 first, i32 last) { return sum_integers(h, first, last, nullptr); }
i32 RepoRepo::sum_short_range(const u16* h, i32 first, i32 last) { return sum_integers(h, first, last, nullptr); }
i32 RepoRepo::sum_byte_range(const i8* h, i32 first, i32 last) { return sum_integers(h, first, last, nullptr); }
i32 RepoRepo::sum_byte_range(const u8* h, i32 first, i32 last) { return sum_integers(h, first, last, nullptr); }
i32 RepoRepo::sum_short_range_nonzero(const i16* h, i32 first, i32 last, i32* nonzero) {
  return sum_integers(h, first, last, nonzero);
}
i32 RepoRepo::sum_short_range_nonzero(const u16* h, i32 first, i32 last, i32* nonzero) {
  return sum_integers(h, first, last, nonzero);
}
i32 RepoRepo::sum_byte_range_nonzero(const i8* h, i32 first, i32 last, i32* nonzero) {
  return sum_integers(h, first, last, nonzero);
}
i32 RepoRepo::sum_byte_range_nonzero(const u8* h, i32 first, i32 last, i32* nonzero) {
  return sum_integers(h, first, last, nonzero);
}

i32 RepoRepo::period_sum(const i16* h) const {
  // A single month is read straight from its slot. The test relies on this_month and last_month
  // being the lowest period values.
  if (period <= last_month) return h[period == this_month ? 119 : 118];
  const Range r = current_range();
  return r.none ? 0 : sum_short_range(h, r.first, r.last);
}

i32 RepoRepo::period_sum(const u16* h) const {
  if (period <= last_month) return h[period == this_month ? 119 : 118];
  const Range r = current_range();
  return r.none ? 0 : sum_short_range(h, r.first, r.last);
}

// Gives the sum or the mean over the period. The mean is taken over the months of the range or,
// with by_nonzero, over those that hold a value: 10, 0, 20, 0 gives 30 / 4 = 7.5 or 30 / 2 = 15.
// For a single month both flags are ignored.
float RepoRepo::period_value(const float* h, bool average, bool by_nonzero) const {
  if (period <= last_month) return h[period == this_month ? 119 : 118];
  const Range r = current_range();
  if (r.none) return 0;
  i32 nonzero = 0;
  const float sum = sum_float_range_nonzero(h, r.first, r.last, &nonzero);
  if (!average) return sum;
  if (sum == 0) return 0;
  const i32 by = by_nonzero ? nonzero : r.months;
  // Guards against a range of 0 months.
  return by > 0 ? sum / float(by) : 0.0f;
}

namespace {

// The 8-bit readers keep their sum and mean as a signed 16-bit integer.
template <class T>
float byte_period_reading(const RepoRepo& p, const T* h, bool average, bool by_nonzero) {
  if (p.period <= RepoRepo::last_month) return float(h[p.period == RepoRepo::this_month ? 119 : 118]);
  const RepoRepo::Range r = p.current_range();
  if (r.none) return 0;
  i32 nonzero = 0;
  // The longer periods end at slot 118, so at most 119 bytes of up to 255 are added. That makes
  // 30345, which a signed 16-bit integer holds.
  const i16 sum = i16(RepoRepo::sum_byte_range_nonzero(h, r.first, r.last, &nonzero));
  if (!average) return float(sum);
  if (sum == 0) return 0;
  const i32 by = by_nonzero ? nonzero : r.months;
  // The division is between integers, so a sum of 7 over 2 months reads 3, not 3.5.
  return by > 0 ? float(i16(sum / by)) : 0.0f;
}

}  // namespace

float RepoRepo::period_rating(const i8* h, bool average, bool by_nonzero) const {
  return byte_period_reading(*this, h, average, by_nonzero);
}
float RepoRepo::period_rating(const u8* h, bool average, bool by_nonzero) const {
  return byte_period_reading(*this, h, average, by_nonzero);
}

// ---- life ------------------------------------------------------------------------------

i16 RepoRepo::x0() const { return i16((screen_layout.width - RepoIn::kWidth) / 2); }
i16 RepoRepo::y0() const { return i16((screen_layout.height - RepoIn::kHeight) / 2); }

bool RepoRepo::Init() {
  bitmaps = &report_report_res;
  texture = nullptr;
  closed_at = 0;
  const i16 ox = x0(), oy = y0();
  for (int t = 0; t < 6; ++t) {
    const ReportsTabLook& l = kReportsTabs[t];
    tabs[t].create(i16(ox + l.x), i16(oy + 24), bitmaps, l.up, l.down, l.over, nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
    tabs[t].set_tooltip(l.tooltip);
  }
  back_button.create(i16(ox + 344), i16(oy + 88), bitmaps, "back_u", "back_d", "back_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                     0);
  back_button.set_tooltip("LstPeri");
  next_button.create(i16(ox + 512), i16(oy + 88), bitmaps, "next_u", "next_d", "next_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                     0);
  next_button.set_tooltip("NxtPeri");
  for (int i = 0; i < kCheckBoxes; ++i) {
    // Two columns of six, 16 apart: box 8 stands at x 391 and y 280 + 32 = 312. The first three
    // boxes start checked.
    const i16 x = i < 6 ? 176 : 391, y = i16(280 + 16 * (i % 6));
    Button2D& b = check_boxes[i];
    b.create(i16(ox + x), i16(oy + y), bitmaps, nullptr, "check", nullptr, nullptr, 0, i < 3 ? 1 : 0, 0, 1, 1, 0, 0, 0);
    if (i < 6) {
      // Texts 1 and 2 are the patterns for title and help, so the series names begin at 3 and box
      // 0 takes text 3.
      const char* series = txt_help.get_text("REPOREPO", i + 3);
      char title[81];
      // A title longer than 80 characters is cut to fit the buffer.
      std::snprintf(title, sizeof title, "%s", txt_help.get_text("REPOREPO", 1, series));
      b.set_help_text(title, txt_help.get_text("REPOREPO", 2, series));
    }
  }
  struct BarLook {
    ScrollBar2D* bar;
    i16 x1, y1, x2, y2, vx1, vy1, vx2, vy2;
  };
  // The first rectangle is the bar itself, the second the wider table area handed to
  // set_view_rect.
  const BarLook bars[3] = {{&sales_scroll, 595, 136, 604, 328, 80, 112, 592, 328},
                           {&statistics_scroll, 595, 112, 604, 336, 80, 112, 592, 336},
                           {&complaints_scroll, 587, 136, 596, 328, 88, 136, 600, 328}};
  for (const BarLook& l : bars) {
    l.bar->create(i16(ox + l.x1), i16(oy + l.y1), i16(ox + l.x2), i16(oy + l.y2), 2, reports_vscroll, 0, 1, 1);
    l.bar->set_range(0, 1, 0);
    l.bar->set_view_rect(i16(ox + l.vx1), i16(oy + l.vy1), i16(ox + l.vx2), i16(oy + l.vy2));
    l.bar->enable_wheel();
  }
  complaint_list.clear();
  complaint_list.reserve(30);
  page = rating;
  period = saved_period = this_month;
  // The graph keeps a period of its own, which HandleInput swaps in when its tab is opened.
  graph_period = since_start;
  // No kind equals -1, so the first tick sets the range of the statistics bar.
  kind_seen = -1;
  period_list_open = 0;
  sales_line_count = -1;
  hide();
  // hide() stamps the time if the panel was visible. Zeroing it again keeps tick from giving back
  // a texture after a fresh start.
  closed_at = 0;
  return true;
}

bool RepoRepo::Release() {
  bitmaps = nullptr;
  menus::give_back_texture(texture);
  for (Button2D& t : tabs) t.destroy();
  back_button.destroy();
  next_button.destroy();
  for (Button2D& b : check_boxes) b.destroy();
  clear_period_list();
  sales_scroll.destroy();
  statistics_scroll.destroy();
  complaints_scroll.destroy();
  clear_sales_rows();
  complaint_list.clear();
  company = nullptr;
  return true;
}

// The player's company is group 1. Null when that group is missing or is not a player group, so
// callers must test it.
PlayerGroup* RepoRepo::player_company() {
  Group* g = group_array[1];
  return g ? g->as_player_group() : nullptr;
}

void RepoRepo::take_company() { company = player_company(); }

// The company is taken first, so that the lists are built with the current one. The period list is
// built closed and waits for a click.
void RepoRepo::open_page() {
  take_company();
  menus::take_texture(texture, "REPOREPO");
  period_list_open = 0;
  build_period_list();
  build_sales_rows();
}

void RepoRepo::show() {
  Panel2D::show();
  report_panel.set_list_mode(1);
}

void RepoRepo::hide() {
  // Stamped only on the change from visible to hidden, so repeated calls do not put off the
  // release of the texture in tick.
  if (visible) closed_at = Misc::get_time();
  Panel2D::hide();
}

void RepoRepo::on_selection_kind_change() {
  // A restaurant gets the same range as an empty bar in Init; the other kinds have one step more.
  statistics_scroll.set_range(0, report_panel.kind == RepoIn::restaurant_kind ? 1 : 2, 0);
}

// Collects the firms the report window has selected: those of a franchise, one restaurant or the
// whole company. Positions count from 1 and empty ones are skipped, so the list holds no null.
// Without a company or a valid franchise it is empty.
std::vector<Firm*> RepoRepo::selection_firms() const {
  std::vector<Firm*> out;
  const RepoIn& w = report_panel;
  PlayerGroup* company = player_company();
  if (!company) return out;
  if (w.kind == RepoIn::franchise_kind) {
    const Franchise* fr =
        franchise_array.is_deleted(w.selected_franchise) ? nullptr : franchise_array[w.selected_franchise];
    if (!fr) return out;
    for (i32 p = 1; p <= fr->firm_count(); ++p)
      if (Firm* f = fr->get_firm(p)) out.push_back(f);
  } else if (w.kind == RepoIn::restaurant_kind) {
    if (Firm* f = company->get_firm(w.position)) out.push_back(f);
  } else {
    for (i32 p = 1; p <= company->firm_count(); ++p)
      if (Firm* f = company->get_firm(p)) out.push_back(f);
  }
  return out;
}

// ---- the update -----------------------------------------------------------------------

void RepoRepo::tick() {
  take_company();
  // The texture is kept for kTextureHoldMs after closing, so a quick reopening finds it still
  // loaded. Zeroing closed_at makes the release happen once.
  if (!visible && closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
    menus::give_back_texture(texture);
    closed_at = 0;
  }
  const RepoIn& w = report_panel;
  if (w.kind != kind_seen) {
    on_selection_kind_change();
    kind_seen = w.kind;
  }
  // The bars share almost the same place, so those of the other pages are disabled. The current
  // page's own bar is left as it is.
  if (page != statistics) statistics_scroll.disable();
  if (page != sales) sales_scroll.disable();
  if (page != complaints) complaints_scroll.disable();
  months_played = months_played_at(i32(game_clock.month), Date::get_month(i32(game_clock.start_day)),
                                   i32(game_clock.year), i32(game_clock.start_year));
  // Marks the sales lines as uncounted when the selection changes. The new selection is remembered
  // only once the company has a firm, so a change made before that is still noticed later.
  if ((w.selected_franchise != remembered_franchise || w.position != remembered_position ||
       w.kind != remembered_kind) &&
      company && company->firm_count() > 0) {
    sales_line_count = -1;
    remembered_kind = w.kind, remembered_franchise = w.selected_franchise, remembered_position = w.position;
  }
  // Only the complaints page shows the list (and the opinion count): every
  // way onto it goes through a tick before its draw, so the other pages
  // skip the rebuild (over 50 restaurants it cost more than the frame).
  if (visible && page == complaints) build_complaint_list();
  // The tabs follow page on each tick, so code that changes page need not set them.
  for (i16 t = rating; t <= complaints; ++t) {
    if (t == page)
      tabs[t].push();
    else
      tabs[t].pop();
  }
}

// ---- the period list -------------------------------------------------------------------

void RepoRepo::clear_period_list() {
  // Only entries that were built have a button to destroy. The fields are reset so that a rebuild
  // can leave some entries out.
  for (PeriodEntry& e : period_entries) {
    if (e.present) e.button.destroy();
    e.text = nullptr, e.row = 0, e.present = 0;
  }
}

// Lists the periods that can be chosen, leaving out the current one and, on the graph, the single
// months. It depends on page and period, so it must be called after either has changed.
void RepoRepo::build_period_list() {
  clear_period_list();
  const i16 ox = x0(), oy = y0();
  i16 row = 0;
  for (i16 p = this_month; p <= since_start; ++p) {
    if (page == graph && p < this_year) continue;
    if (p == period) continue;
    // Entries are indexed by period but placed by row, so the rows close up without gaps. With
    // last_month chosen, this_year has index 2 in the period order but stands in row 1.
    PeriodEntry& e = period_entries[p];
    e.row = row;
    e.button.create(i16(ox + 358), i16(oy + 104 + kLineHeight * row), bitmaps, "periodU", "periodD", "periodO", nullptr,
                    1, 0, 0, 1, 1, 0, 0, 0);
    e.text = period_name(p);
    e.present = 1;
    ++row;
  }
}

void RepoRepo::draw_period_list(u8 layer) {
  if (!visible || !period_list_open) return;
  for (i16 p = this_month; p <= since_start; ++p) {
    PeriodEntry& e = period_entries[p];
    if (!e.present) continue;
    // Button images are painted whole on the first layer and names on the third, so the names come
    // out on top.
    if ((layer & 1) && !(layer & 2)) e.button.paint(7);
    if (layer & 4)
      font_verdana_10_bold.put_centre(e.button.x1, e.button.y1, e.button.x2, e.button.y2, period_name(p), kWhite);
  }
}

bool RepoRepo::period_list_input() {
  if (!period_list_open) return false;
  for (i16 p = page == graph ? this_year : this_month; p <= since_start; ++p) {
    PeriodEntry& e = period_entries[p];
    if (!e.present || e.button.detect() == 0) continue;
    period = p;
    period_list_open = 0;
    // Rebuilt at once, so the chosen period leaves the list and the former one returns to it.
    build_period_list();
    return true;
  }
  return false;
}

// ---- input -------------------------------------------------------------------------------

bool RepoRepo::HandleInput(u8) {
  // Tests run from the top of the screen stack down: the window's list, the period field, the
  // tabs, the arrows and last the open period list and the page. The first one that takes the
  // click returns true and ends the call.
  if (!visible || reports_blocked_by_pause()) return false;
  const i16 ox = x0(), oy = y0();
  RepoIn& w = report_panel;
  // The window's restaurant list lies over the page: what is under it is
  // the list's, not the page's.
  if (w.list_open && mouse.in_area(ox + 424, oy + 40, ox + 608, oy + 360)) return false;
  if (period_page(page) && !w.list_open && !period_list_open &&
      mouse.single_click_in_area(ox + 364, oy + 89, ox + 508, oy + 103, 0)) {
    // Only opens the list: its entries were built earlier, at the last change of page or period.
    period_list_open = 1;
    w.list_open = 0;
    return true;
  }
  if (tabs[rating].detect() != 0) {
    page = rating;
    period_list_open = 0;
    return true;
  }
  for (i16 t : {sales, statistics, income}) {
    if (tabs[t].detect() == 0) continue;
    // Leaving the graph swaps the periods back. If sales showed last_month and the graph
    // since_start, returning to sales stores since_start for the graph and restores last_month.
    if (page == graph) {
      graph_period = period;
      period = saved_period;
    }
    page = t;
    build_period_list();
    return true;
  }
  if (tabs[graph].detect() != 0) {
    // The other pages' period is put aside first, because the graph has no single months and
    // brings its own period.
    saved_period = period;
    page = graph;
    period = graph_period;
    build_period_list();
    return true;
  }
  if (tabs[complaints].detect() != 0) {
    page = complaints;
    period_list_open = 0;
    // The complaints page has no period field, so it is set to the current month here.
    period = this_month;
    build_complaint_list();
    return true;
  }
  // The lowest period the arrows may reach, the same limit as in build_period_list.
  const i16 low = page == graph ? this_year : this_month;
  if (back_button.detect(0, 0, -1, 0, 0, 1) != 0) {
    // The arrows wrap: on the graph, back from this_year goes to since_start, and next from
    // since_start returns to this_year.
    period = period > low ? i16(period - 1) : i16(since_start);
    build_period_list();
    // The sales rows are rebuilt along with the period, whichever page is showing.
    build_sales_rows();
    return true;
  }
  if (next_button.detect(0, 0, -1, 0, 0, 1) != 0) {
    period = period < since_start ? i16(period + 1) : low;
    build_period_list();
    build_sales_rows();
    return true;
  }
  // A click outside the open list only closes it and is used up, so it does not also act on the
  // page below.
  if (period_list_open && mouse.click_count(0) > 0 &&
      !mouse.click_count_in_area(ox + 344, oy + 104, ox + 528, oy + 168, 0)) {
    period_list_open = 0;
    return true;
  }
  // The open period list lies over the page, so it is asked before the page's own controls.
  // Evaluation stops at the first that answers true.
  if (period_list_input() || sales_page_input() || statistics_page_input() || graph_page_input() ||
      complaints_page_input())
    return true;
  return false;
}

// ---- drawing -------------------------------------------------------------------------------

void RepoRepo::page_images() {
  // Any page value without a case of its own is drawn as complaints. page_texts must make the same
  // choice, or words and images would belong to different pages.
  switch (page) {
    case rating:
      draw_rating_page();
      return;
    case sales:
      draw_sales_page();
      return;
    case statistics:
      draw_statistics_page();
      return;
    case income:
      draw_income_page();
      return;
    case graph:
      draw_graph_page();
      return;
    default:
      draw_complaints_page();
      return;
  }
}

void RepoRepo::page_texts() {
  switch (page) {
    case rating:
      write_rating_page();
      return;
    case sales:
      write_sales_table();
      return;
    case statistics:
      write_statistics_page();
      return;
    case income:
      write_income_page();
      return;
    case graph:
      write_graph_page();
      return;
    default:
      write_complaints_page();
      return;
  }
}

// Paints what the layer bits ask for: bit 1 the images and bit 4 the words of the page. With bit 2
// set the page itself is skipped, yet the buttons and tabs still get the layer.
bool RepoRepo::Draw(u8 layer) {
  if (!visible || reports_blocked_by_pause()) return false;
  // Read again here, so that drawing does not depend on the company pointer of an earlier tick.
  take_company();
  const i16 ox = x0(), oy = y0();
  const bool periods = period_page(page);
  if (!(layer & 2)) {
    if (layer & 1) {
      page_images();
      if (periods) view_2d.put_bitmap(i16(ox + 344), i16(oy + 88), "period", bitmaps, kWhite);
    } else if (layer & 4) {
      page_texts();
      if (periods)
        font_verdana_10_bold.put_centre(i16(ox + 344), i16(oy + 88), i16(ox + 528), i16(oy + 104), period_name(period),
                                        kBlack);
    }
  }
  // The arrows are switched on and off while drawing, so their state follows the page that was
  // last painted.
  if (periods) {
    back_button.enable();
    next_button.enable();
    back_button.paint(layer);
    next_button.paint(layer);
  } else {
    back_button.disable();
    next_button.disable();
  }
  for (Button2D& t : tabs) t.paint(layer);
  return true;
}
