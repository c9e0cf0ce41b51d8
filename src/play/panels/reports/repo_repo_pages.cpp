// The reports page's statistics, income statement, graph and complaints
// pages, all read for the report window's selection: the player company,
// one franchise or one restaurant.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <type_traits>

#include "app/interface_texts.h"
#include "core/date.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/help.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/line_chart.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/staff/opinion_array.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// What the pages read of the selection's record, whichever kind it is.
struct BookView {
  // Points at the record's own MonthlySeries part. All pointers in the view are borrowed from the
  // selected record, so a view must be filled anew for each use and not kept once the record may
  // have gone.
  const MonthlySeries* series = nullptr;
  const i16* count_history = nullptr;  // restaurants; the company and a franchise only
  const float* revenue = nullptr;
  const float* expense = nullptr;
  // The four totals tables are indexed by finance category (the FIN_ values). `month` is the
  // running month, which can still change between two reads.
  const float* month = nullptr;
  const float* year = nullptr;
  const float* last_month = nullptr;
  const float* last_year = nullptr;
  // One row of kHistoryMonths floats per category, so `categories[n]` can be handed to
  // sum_float_range as a plain history.
  const float (*categories)[kHistoryMonths] = nullptr;
  // `firm`, `company` and `franchise` tell the kinds apart: selection_books sets exactly one of
  // them on success. income_figures relies on that when it dereferences `company` after ruling out
  // the other two.
  Firm* firm = nullptr;
  PlayerGroup* company = nullptr;
  bool franchise = false;
};

// Fills the part common to the three record types. It is a template because it needs just the
// member names to match; whatever belongs to one kind (`count_history`, `firm`, `company`,
// `franchise`) is set by selection_books afterwards.
template <class T>
void take_books(BookView& v, T& r) {
  v.series = &r;
  v.revenue = r.revenue_history, v.expense = r.expense_history;
  v.month = r.month_totals, v.year = r.year_totals;
  v.last_month = r.last_month_totals, v.last_year = r.last_year_totals;
  v.categories = r.category_history;
}

// False when the record is missing (no company, an empty franchise slot,
// no restaurant at the position).
bool selection_books(BookView& v) {
  // A player company is required even when a franchise is selected, so without one no statistics,
  // income or graph value is read from a record.
  PlayerGroup* company = RepoRepo::player_company();
  if (!company) return false;
  const RepoIn& w = report_panel;
  if (w.kind == RepoIn::franchise_kind) {
    // The slot is tested for deletion before it is indexed, and the pointer is tested again, so an
    // emptied franchise counts as no record.
    if (franchise_array.is_deleted(w.selected_franchise)) return false;
    Franchise* f = franchise_array[w.selected_franchise];
    if (!f) return false;
    take_books(v, *f);
    v.count_history = f->member_history;
    v.franchise = true;
  } else if (w.kind == RepoIn::restaurant_kind) {
    Firm* f = company->get_firm(w.position);
    if (!f) return false;
    take_books(v, *f);
    v.firm = f;
  } else {
    // Whatever is neither a franchise nor a restaurant selection is read as the company, the same
    // split that company_or_franchise makes. The two must agree: the restaurant count row exists
    // for just the kinds that set `count_history` here.
    take_books(v, *company);
    v.count_history = company->restaurant_count_history;
    v.company = company;
  }
  return true;
}

bool company_or_franchise() { return report_panel.kind != RepoIn::restaurant_kind; }

std::string formatted(i32 value, i32 style) { return misc.format_int(value, style); }

// ---- the statistics rows ----

enum StatReader : u8 { stat_float, stat_short, stat_byte };
// One line of the statistics table. `label` is the entry looked up by stat_label; `reader` names
// the element type to which statistics_text casts the untyped history back, so it must match the
// field behind `history` or the memory is misread. `style` goes to format_int, with 0 meaning a
// plain number; `times_100` acts together with style 3.
struct StatRow {
  i16 label;
  StatReader reader;
  i16 style;
  bool average, times_100, stars;
  const void* (*history)(const BookView&);
};

// A lambda without captures converts to a function pointer, which lets the table be constexpr
// while each row still picks its field from the record at run time. The element type is lost here
// and restored through `reader`.
#define KV_STAT_HISTORY(field) [](const BookView& v) -> const void* { return v.series->field; }
// The order here is the order on the screen. The array size, the 14 and 15 of statistics_row_count
// and the 16 and 17 stripes of draw_statistics_page are separate numbers, to be changed together.
constexpr StatRow kStatRows[14] = {
    {60, stat_byte, 0, true, false, true, KV_STAT_HISTORY(rating_history)},
    {61, stat_float, 3, true, false, false, KV_STAT_HISTORY(satisfaction_history)},
    {74, stat_float, 2, true, false, false, KV_STAT_HISTORY(hourly_profit_history)},
    {67, stat_float, 2, true, false, false, KV_STAT_HISTORY(average_spend_history)},
    {62, stat_byte, 3, true, false, false, KV_STAT_HISTORY(appeal_history)},
    {69, stat_float, 3, true, true, false, KV_STAT_HISTORY(customers_per_seat_history)},
    {68, stat_float, 3, true, true, false, KV_STAT_HISTORY(seat_occupancy_history)},
    {73, stat_float, 3, true, true, false, KV_STAT_HISTORY(margin_history)},
    {65, stat_short, 0, false, false, false, KV_STAT_HISTORY(dish_history)},
    {66, stat_short, 0, false, false, false, KV_STAT_HISTORY(drink_history)},
    {63, stat_short, 0, false, false, false, KV_STAT_HISTORY(customer_history)},
    {71, stat_short, 1, true, false, false, KV_STAT_HISTORY(staff_history)},
    {64, stat_short, 1, true, false, false, KV_STAT_HISTORY(seat_history)},
    {70, stat_float, 3, true, true, false, KV_STAT_HISTORY(percour_history)},
};
#undef KV_STAT_HISTORY
// The null history marks this row: statistics_text then reads `count_history`, which is not part
// of the monthly series.
constexpr StatRow kCountRow = {58, stat_short, 0, true, false, false, nullptr};

// The default branch serves entry 74, and also any number without a case, so a new table row needs
// its own case or it shows the text of 74.
const char* stat_label(i16 entry) {
  switch (entry) {
    case 58:
      return txt_basic.text_report_58();
    case 60:
      return txt_basic.text_report_60();
    case 61:
      return txt_basic.text_report_61();
    case 62:
      return txt_basic.text_report_62();
    case 63:
      return txt_basic.text_report_63();
    case 64:
      return txt_basic.text_report_64();
    case 65:
      return txt_basic.text_report_65();
    case 66:
      return txt_basic.text_report_66();
    case 67:
      return txt_basic.text_report_67();
    case 68:
      return txt_basic.text_report_68();
    case 69:
      return txt_basic.text_report_69();
    case 70:
      return txt_basic.text_report_70();
    case 71:
      return txt_basic.text_report_71();
    case 73:
      return txt_basic.text_report_73();
    default:
      return txt_basic.text_report_74();
  }
}

// For the company or a franchise the count row comes first and the table shifts by one: row 1 is
// kStatRows[0], row 14 is kStatRows[13]. There is no range check, so callers stay below
// statistics_row_count().
const StatRow& stat_row(i32 row) {
  if (company_or_franchise()) return row == 0 ? kCountRow : kStatRows[row - 1];
  return kStatRows[row];
}

// The period's value of one history: the entry for a month, the sum for a
// longer period, the mean over its months with `average`. Integer
// histories are summed and divided in 32 bits, so a company's year of
// seats keeps its value.
template <class T>
double stat_reading(const RepoRepo& p, const T* h, bool average) {
  // The two month periods are answered from a single entry and return before any range is worked
  // out, so `average` has no effect on them.
  if (p.period == RepoRepo::this_month) return double(h[119]);
  if (p.period == RepoRepo::last_month) return double(h[118]);
  const RepoRepo::Range r = p.current_range();
  if (r.none) return 0;
  if constexpr (std::is_floating_point_v<T>) {
    const float sum = RepoRepo::sum_float_range(h, r.first, r.last);
    // The months test keeps the mean from dividing by zero; a range without months gives the plain
    // sum.
    return average && sum != 0 && r.months > 0 ? double(sum / float(r.months)) : double(sum);
  } else {
    i32 sum = 0;
    if constexpr (sizeof(T) == 1)
      sum = RepoRepo::sum_byte_range(h, r.first, r.last);
    else
      sum = RepoRepo::sum_short_range(h, r.first, r.last);
    // Both operands are integers, so the mean drops its fraction: 25 over 12 months reads as 2.
    return average && sum != 0 && r.months > 0 ? double(sum / r.months) : double(sum);
  }
}

// ---- the income statement's lines ----

struct IncomeLine {
  i16 label;     // entry of "ENDMONTH"
  i16 category;  // -1 revenue, -2 cost of sales, -3 gross profit, -4 operating expenses, -5 net profit
  bool black;
};
// The four summary lines above the detail. The negative categories are codes for income_value, not
// indexes, and must not be used on `line`.
constexpr IncomeLine kIncomeTop[4] = {{4, -1, true}, {5, -2, false}, {6, -3, true}, {7, -4, true}};
// Matched by index with kIncomeTop and with the strips that draw_income_page puts at 112, 133, 154
// and 175; moving a line means changing both places.
constexpr i16 kIncomeTopY[4] = {114, 134, 156, 177};
// Screen order from the top. The categories here index IncomeFigures::line directly and so must
// stay within 0 to 12.
constexpr IncomeLine kIncomeDetail[9] = {{10, 3, false},  {11, 4, false},  {21, 5, false},
                                         {12, 7, false},  {22, 8, false},  {13, 9, false},
                                         {14, 10, false}, {18, 11, false}, {15, 12, false}};

// The default branch returns entry 22, so a label added to the tables above without a case here
// would show that text.
const char* endmonth_label(i16 entry) {
  switch (entry) {
    case 4:
      return txt_basic.text_endmonth_4();
    case 5:
      return txt_basic.text_endmonth_5();
    case 6:
      return txt_basic.text_endmonth_6();
    case 7:
      return txt_basic.text_endmonth_7();
    case 10:
      return txt_basic.text_endmonth_10();
    case 11:
      return txt_basic.text_endmonth_11();
    case 12:
      return txt_basic.text_endmonth_12();
    case 13:
      return txt_basic.text_endmonth_13();
    case 14:
      return txt_basic.text_endmonth_14();
    case 15:
      return txt_basic.text_endmonth_15();
    case 16:
      return txt_basic.text_endmonth_16();
    case 18:
      return txt_basic.text_endmonth_18();
    case 21:
      return txt_basic.text_endmonth_21();
    default:
      return txt_basic.text_endmonth_22();
  }
}

// Decides which detail lines appear. The label loop and the value loop both ask it and move down
// just for the lines shown, which keeps each amount beside its label. Hiding a line does not alter
// the totals, since income_figures does not consult it.
bool income_line_shown(i16 category) {
  if (category == 5) return game.campaign_allows_feature();
  if (category == 8) return report_panel.kind == RepoIn::company_kind;
  if (category == 12) return game.stage != 0 && report_panel.kind == RepoIn::company_kind;
  return true;
}

// Negative codes pick a computed figure and the rest index `line`, unchecked.
float income_value(const RepoRepo::IncomeFigures& f, i16 category) {
  switch (category) {
    case -1:
      return f.revenue;
    case -2:
      return f.cost_of_sales;
    case -3:
      return f.gross;
    case -4:
      return f.expenses;
    case -5:
      return f.net;
    default:
      return f.line[category];
  }
}

// The general rule over one totals table.
void income_from_totals(RepoRepo::IncomeFigures& f, const float* x) {
  // Leaves `gross` and `net` to income_figures, which works them out once all adjustments are
  // made.
  f.revenue = x[FIN_REVENUE];
  f.cost_of_sales = x[FIN_FOOD_COST] + x[FIN_DRINK_COST];
  float all = 0;
  // Sums the whole expense range, then takes the cost of sales off so that it is not deducted
  // twice in the net. With 900 in all, of which 200 food and 100 drink, the cost of sales is 300
  // and the expenses 600.
  for (i32 n = kFirstExpense; n <= kLastExpense; ++n) all += x[n];
  f.expenses = all - f.cost_of_sales;
  for (i32 n = FIN_WAGES; n <= FIN_OTHER_INCOME; ++n) f.line[n] = x[n];
}

// ---- the graph's series ----

struct GraphLook {
  // The curve takes its colour from here, while the legend is a bitmap with that name; nothing
  // ties the two, so a changed colour needs a matching bitmap.
  ColorRGBA colour;
  const char* legend;
};
// Indexed by box number less one, in the same order as graph_name and graph_series.
constexpr GraphLook kGraphLooks[12] = {
    {{255, 255, 102, 255}, "yellow"}, {{224, 0, 0, 255}, "red"},      {{0, 224, 0, 255}, "green"},
    {{255, 102, 255, 255}, "purple"}, {{255, 128, 0, 255}, "orange"}, {{93, 24, 178, 255}, "darkblue"},
    {{128, 128, 128, 255}, "black"},  {{96, 57, 19, 255}, "brown"},   {{198, 156, 109, 255}, "brown2"},
    {{0, 0, 255, 255}, "blue"},       {{0, 153, 255, 255}, "blue2"},  {{0, 255, 0, 255}, "green2"},
};

// Takes the 1-based box number; box 12 falls to the default.
const char* graph_name(i32 box) {
  switch (box) {
    case 1:
      return txt_basic.text_report_105();
    case 2:
      return txt_basic.text_report_106();
    case 3:
      return txt_basic.text_report_107();
    case 4:
      return txt_basic.text_report_108();
    case 5:
      return txt_basic.text_report_109();
    case 6:
      return txt_basic.text_report_110();
    case 7:
      return txt_basic.text_report_173();
    case 8:
      return txt_basic.text_report_161(1);
    case 9:
      return txt_basic.text_report_163(1);
    case 10:
      return txt_basic.text_report_162(1);
    case 11:
      return txt_basic.text_report_164(1);
    default:
      return txt_basic.text_report_165(1);
  }
}

// Converts a history of any element type to the whole numbers the chart works on. Fractions are
// cut toward zero: 12.9 becomes 12 and -12.9 becomes -12. `out` needs room for kHistoryMonths
// values.
template <class T>
void series_values(const T* h, i32* out) {
  for (i32 i = 0; i < kHistoryMonths; ++i) out[i] = i32(h[i]);
}

// Box numbers are 1-based and inclusive at both ends, so they must lie within 1 to kCheckBoxes.
bool any_box(const RepoRepo& p, i32 from, i32 to) {
  for (i32 b = from; b <= to; ++b)
    if (p.check_boxes[b - 1].pushed) return true;
  return false;
}

// The day-of-month counter, at most the length of the month named.
i32 date_day(i32 month) { return std::min(i32(game_clock.day_of_month), i32(Date::days_in_month(month))); }

}  // namespace

// ---- the statistics page ---------------------------------------------------------------

i32 RepoRepo::statistics_row_count() const { return company_or_franchise() ? 15 : 14; }

// Picks the row, reads its history for the period, scales it and then either reports stars through
// the pointers or returns text. An empty string with `stars` above 0 means icons are to be drawn;
// an empty string with `stars` at 0 means there is nothing to show. write_statistics_values
// depends on that difference.
std::string RepoRepo::statistics_text(i32 row, float* stars, bool* half) const {
  // Cleared before any early return, so a caller that reuses its variables does not draw the icons
  // of the row before.
  if (stars) *stars = 0;
  if (half) *half = false;
  BookView v;
  // The row is checked before stat_row uses it as an index, and selection_books fills `v` as part
  // of the same test.
  if (row < 0 || row >= statistics_row_count() || !selection_books(v)) return "";
  const StatRow& r = stat_row(row);
  double value = 0;
  if (!r.history)
    value = stat_reading(*this, v.count_history, r.average);
  else if (r.reader == stat_float)
    value = stat_reading(*this, static_cast<const float*>(r.history(v)), r.average);
  else if (r.reader == stat_short)
    value = stat_reading(*this, static_cast<const i16*>(r.history(v)), r.average);
  else
    value = stat_reading(*this, static_cast<const u8*>(r.history(v)), r.average);
  // Ratios are turned into percent before the cut to a whole number below: 0.85 becomes 85, where
  // cutting first would give 0.
  if (r.style == 3 && r.times_100) value *= 100;
  if (r.stars) {
    bool h = false;
    const float s = Game::rating_to_stars(float(value), &h);
    // A rating worth no stars is written as the number 0, since no icon would appear and the line
    // would look empty.
    if (s == 0) return formatted(0, 1);
    if (stars) *stars = s;
    if (half) *half = h;
    return "";
  }
  if (r.style != 0) return formatted(i32(value), r.style);
  char buf[48];
  if (r.reader == stat_float)
    std::snprintf(buf, sizeof buf, "%f", value);
  else
    std::snprintf(buf, sizeof buf, "%d", i32(value));
  return buf;
}

// Lays the icons out from a fixed right edge, so ratings line up in the column whatever their
// length. Three with a half stand at 532, 546 and 560 with the half at 574; three without stand at
// 546, 560 and 574. `y` is relative to the window, as the origin is added here.
int RepoRepo::draw_value_icons(float value, i16 y, i16 kind, bool half) {
  const char *whole_name = nullptr, *half_name = nullptr;
  if (kind == 1) whole_name = "starW", half_name = "starH";
  if (kind == 2) whole_name = "satisW", half_name = "satisH";
  // Any other kind has no bitmaps and draws nothing.
  if (!whole_name) return 0;
  const i16 ox = x0(), oy = y0();
  int result = 0;
  const i32 n = i32(value);
  for (i32 k = n; k >= 1; --k) {
    const i32 x = half ? 574 - 14 * k : 574 - 14 * (k - 1);
    result = view_2d.put_bitmap(i16(ox + x), i16(oy + y), whole_name, bitmaps, kWhite);
  }
  if (half) result = view_2d.put_bitmap(i16(ox + 574), i16(oy + y), half_name, bitmaps, kWhite);
  return result;
}

void RepoRepo::draw_statistics_page() {
  statistics_scroll.enable();
  statistics_scroll.paint(7);
  const i16 ox = x0(), oy = y0();
  const i32 position = statistics_scroll.pos;
  // Two stripes more than there are rows, so that lines scrolled in past the last row still have a
  // background.
  const i32 stripes = company_or_franchise() ? 17 : 16;
  for (i32 r = 0; r < stripes; ++r) {
    const i32 line = r - position;
    if (line < 0 || line >= kStatisticsLines) continue;
    const i16 y = i16(oy + 112 + kLineHeight * line);
    view_2d.put_frame(i16(ox + 80), y, i16(ox + 592), i16(y + 16), (r & 1) ? "statLi1" : "statDa1", bitmaps, kWhite);
  }
}

void RepoRepo::write_statistics_page() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_57(), kBlack);
  const i32 position = statistics_scroll.pos;
  for (i32 r = 0; r < statistics_row_count(); ++r) {
    const i32 line = r - position;
    if (line < 0 || line >= kStatisticsLines) continue;
    // Two pixels below the top of the stripe, the same offset write_statistics_values uses; the
    // line arithmetic must stay the same in all three statistics loops.
    font_verdana_10_bold.put(i16(ox + 88), i16(oy + 114 + kLineHeight * line), stat_label(stat_row(r).label), kWhite);
  }
  write_statistics_values();
}

void RepoRepo::write_statistics_values() {
  const i16 ox = x0(), oy = y0();
  const i32 position = statistics_scroll.pos;
  for (i32 r = 0; r < statistics_row_count(); ++r) {
    const i32 line = r - position;
    if (line < 0 || line >= kStatisticsLines) continue;
    // Kept relative to the window, because draw_value_icons adds the origin itself; the text
    // branch below adds `oy` on its own.
    const i16 y = i16(112 + kLineHeight * line);
    float stars = 0;
    bool half = false;
    const std::string text = statistics_text(r, &stars, &half);
    if (stars > 0)
      draw_value_icons(stars, i16(y + 1), 1, half);
    else if (!text.empty())
      font_verdana_10_bold.put_right(i16(ox + 584), i16(oy + y + 2), text.c_str(), kWhite);
  }
}

bool RepoRepo::statistics_page_input() { return statistics_scroll.detect() != 0; }

// ---- the income statement ------------------------------------------------------------

bool RepoRepo::income_figures(IncomeFigures& f) const {
  // Cleared first, so that both early returns leave zeros rather than the caller's old figures.
  f = IncomeFigures{};
  if (!player_company()) return false;
  BookView v;
  if (!selection_books(v)) return true;  // an empty slot writes its zeros
  const float* t0 = v.month;
  switch (period) {
    case this_month:
      // A franchise must leave here: its view has neither `firm` nor `company`, and the branches
      // below would dereference a null pointer. Its running month goes through the general rule
      // instead.
      if (v.franchise) {
        income_from_totals(f, t0);
        break;
      }
      f.revenue = t0[FIN_REVENUE];
      f.cost_of_sales = t0[FIN_FOOD_COST] + t0[FIN_DRINK_COST];
      for (i16 n : {FIN_CATEGORY_6, FIN_WRITE_OFF, FIN_FEES_INTEREST, FIN_OTHER_INCOME}) f.line[n] = t0[n] / 30;
      if (v.firm) {
        Firm& firm = *v.firm;
        f.expenses = firm.estimated_month_expenses() / 30 - f.cost_of_sales;
        f.line[FIN_WAGES] = firm.pending_wages() / 30;
        f.line[FIN_TRAINING] = firm.get_training_budget() / 30;
        f.line[FIN_PERFORMERS] = firm.perform_group_fees() / 30;
        f.line[FIN_ADVERTISING] = firm.get_advertising_budget() / 30;
        f.line[FIN_MAINTENANCE] = firm.daily_maintenance() / 30;
      } else {
        PlayerGroup& g = *v.company;
        f.expenses = g.estimated_month_expenses() / 30 - f.cost_of_sales;
        for (i32 p = 1; p <= g.firm_count(); ++p) {
          // Positions start at 1, and one without a restaurant is skipped rather than ending the
          // sum.
          Firm* firm = g.get_firm(p);
          if (!firm) continue;
          f.line[FIN_WAGES] += firm->pending_wages();
          f.line[FIN_TRAINING] += firm->get_training_budget();
          f.line[FIN_PERFORMERS] += firm->perform_group_fees();
          f.line[FIN_ADVERTISING] += firm->get_advertising_budget();
          f.line[FIN_MAINTENANCE] += firm->daily_maintenance();
        }
        for (i16 n : {FIN_WAGES, FIN_TRAINING, FIN_PERFORMERS, FIN_ADVERTISING, FIN_MAINTENANCE}) f.line[n] /= 30;
        f.line[FIN_RESEARCH] = g.research_progress() / 30;
      }
      break;
    case last_month:
      income_from_totals(f, v.last_month);
      break;
    case this_year:
      income_from_totals(f, v.year);
      if (!v.franchise) {
        // The month running is left out of all but categories 3 to 9.
        IncomeFigures now;
        // The running month goes through the same rule as the year, so the cost of sales is split
        // off alike on both sides and the difference stays consistent: 5000 of revenue for the
        // year with 400 in the running month leaves 4600.
        income_from_totals(now, t0);
        f.revenue -= now.revenue, f.cost_of_sales -= now.cost_of_sales, f.expenses -= now.expenses;
        for (i16 n : {FIN_WRITE_OFF, FIN_FEES_INTEREST, FIN_OTHER_INCOME}) f.line[n] -= now.line[n];
      }
      break;
    case last_year:
      income_from_totals(f, v.last_year);
      break;
    default: {
      // No ready totals table covers the time since the start, so one is built from the category
      // histories and passed through the same rule. Five months played sum the five entries before
      // kThisMonth; none played gives an empty range and zeros. `months_played` must not exceed
      // kThisMonth, or the first index turns negative.
      float s[kFinanceCategories] = {};
      for (i32 n = 0; n < kFinanceCategories; ++n)
        s[n] = sum_float_range(v.categories[n], kThisMonth - months_played, kThisMonth - 1);
      income_from_totals(f, s);
      break;
    }
  }
  // Worked out after the switch so that they follow from the final figures of every period.
  // Revenue 1000, cost of sales 300, expenses 500 and other income 50 give a gross of 700 and a
  // net of 250.
  f.gross = f.revenue - f.cost_of_sales;
  f.net = f.gross - f.expenses + f.line[FIN_OTHER_INCOME];
  return true;
}

void RepoRepo::draw_income_page() {
  const i16 ox = x0(), oy = y0();
  auto frame = [&](i16 x1, i16 y1, i16 x2, i16 y2, const char* name) {
    view_2d.put_frame(i16(ox + x1), i16(oy + y1), i16(ox + x2), i16(oy + y2), name, bitmaps, kWhite);
  };
  frame(128, 112, 560, 127, "inStSlt");
  frame(128, 133, 560, 149, "inStDa");
  frame(128, 154, 560, 169, "inStSlt");
  frame(128, 175, 560, 190, "inStSlt");
  // All nine strips are drawn even when income_line_shown hides some lines; the text closes up, so
  // the empty strips are the lowest ones.
  for (i16 i = 0; i <= 8; ++i) frame(128, i16(196 + 16 * i), 560, i16(211 + 16 * i), (i & 1) ? "inStLi" : "inStDa");
  frame(128, 345, 560, 368, "inStpro");
}

void RepoRepo::write_income_page() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_43(), kBlack);
  for (i32 i = 0; i < 4; ++i)
    font_verdana_10_bold.put(i16(ox + 136), i16(oy + kIncomeTopY[i]), endmonth_label(kIncomeTop[i].label),
                             kIncomeTop[i].black ? kBlack : kWhite);
  // One pixel below the first detail strip, which starts at 196. `y` grows just for a line that is
  // shown: the third shown line stands at 229, be it category 5 or, when that is hidden, category
  // 7.
  i16 y = 197;
  for (const IncomeLine& l : kIncomeDetail) {
    if (!income_line_shown(l.category)) continue;
    font_verdana_10_bold.put(i16(ox + 136), i16(oy + y), endmonth_label(l.label), kWhite);
    y = i16(y + kLineHeight);
  }
  font_verdana_12_bold.put(i16(ox + 136), i16(oy + 349), endmonth_label(16), kBlack);
  // Without a company the page still shows its labels.
  if (player_company()) write_income_values();
}

void RepoRepo::write_income_values() {
  IncomeFigures f;
  if (!income_figures(f)) return;
  const i16 ox = x0(), oy = y0();
  // Each amount is cut to a whole number separately, so the figures on the page may differ by one
  // from their own arithmetic: 10.5 less 3.9 is 6.6, written as 10, 3 and 6.
  auto value = [&](Font2D& font, i16 y, float v, ColorRGBA colour) {
    font.put_right(i16(ox + 552), i16(oy + y), formatted(i32(v), 2).c_str(), colour);
  };
  for (i32 i = 0; i < 4; ++i)
    value(font_verdana_10_bold, kIncomeTopY[i], income_value(f, kIncomeTop[i].category),
          kIncomeTop[i].black ? kBlack : kWhite);
  // Has to repeat the walk of write_income_page exactly, with the same start, the same filter and
  // the same step.
  i16 y = 197;
  for (const IncomeLine& l : kIncomeDetail) {
    if (!income_line_shown(l.category)) continue;
    value(font_verdana_10_bold, y, income_value(f, l.category), kWhite);
    y = i16(y + kLineHeight);
  }
  value(font_verdana_12_bold, 349, f.net, kBlack);
}

// ---- the graph page ------------------------------------------------------------------------

bool RepoRepo::graph_series(i32 box, i32* out) const {
  BookView v;
  // On failure `out` is left untouched, so the caller must not use it. Otherwise all
  // kHistoryMonths entries are written, whatever the period.
  if (box < 1 || box > kCheckBoxes || !selection_books(v)) return false;
  const MonthlySeries& s = *v.series;
  switch (box) {
    case 1:
      // The difference is taken in floating point and cut afterwards, so it can differ by one from
      // the curves of boxes 2 and 3.
      for (i32 i = 0; i < kHistoryMonths; ++i) out[i] = i32(v.revenue[i] - v.expense[i]);
      break;
    case 2:
      series_values(v.revenue, out);
      break;
    case 3:
      series_values(v.expense, out);
      break;
    case 4:
      series_values(s.satisfaction_history, out);
      break;
    case 5:
      series_values(s.customers_per_seat_history, out);
      break;
    case 6:
      series_values(s.customer_history, out);
      break;
    case 7:
      series_values(s.rating_history, out);
      break;
    case 8:
      series_values(s.food_rating_history, out);
      break;
    case 9:
      series_values(s.service_rating_history, out);
      break;
    case 10:
      series_values(s.environment_rating_history, out);
      break;
    case 11:
      series_values(s.price_level_history, out);
      break;
    default:
      series_values(s.complaint_history, out);
      break;
  }
  return true;
}

void RepoRepo::period_range(i32& first, i32& last) const {
  const i32 month = i32(game_clock.month), start = Date::get_month(i32(game_clock.start_day));
  // In the first year there is no last year. Equal ends tell plot_graph to draw nothing.
  if (period == last_year && game_clock.year == game_clock.start_year) {
    first = last = 0;
    return;
  }
  const Range r = period_range(period, month, start, i32(game_clock.year), i32(game_clock.start_year), months_played);
  first = r.first, last = r.last;
}

// Says nothing about `box` itself: with no box pushed it is true for every one. Callers therefore
// test that the box is pushed as well.
bool RepoRepo::only_check_box(i32 box) const {
  for (i32 b = 1; b <= kCheckBoxes; ++b)
    if (b != box && check_boxes[b - 1].pushed) return false;
  return true;
}

// Draws the pushed boxes in order and leaves behind what write_graph_page needs for the axis: the
// range of the last pushed box and the screen height of the zero line. The drawing therefore has
// to come before the writing.
void RepoRepo::plot_graph() {
  i32 first = 0, last = 0;
  period_range(first, last);
  i32 max = 0, min = 0;
  i32 values[kHistoryMonths];
  const i16 ox = x0(), oy = y0();
  for (i32 box = 1; box <= kCheckBoxes; ++box) {
    if (!check_boxes[box - 1].pushed) continue;
    // The box number is in range here, so a failure means there is no record for the selection,
    // and the remaining boxes would fail as well.
    if (!graph_series(box, values)) return;
    // Box 1 and boxes 4 to 7 start a new range, while the others widen the one they find. That
    // lets the money curves 1 to 3 share a scale, and the ratings from 7 on. Starting from 0 keeps
    // zero inside every range.
    if (box == 1 || (box >= 4 && box <= 7)) max = min = 0;
    // Taken over all 120 entries and not just those drawn, so the scale stays put when another
    // period is chosen.
    for (i32 v : values) max = std::max(max, v), min = std::min(min, v);
    // As the range contains 0, equal ends mean that every value is 0 and there is no height to
    // scale by. Equal entries mean that the period has nothing to draw.
    if (max != min && first != last)
      graph_zero_y = draw_line_chart(ox + 169, oy + 121, ox + 509, oy + 257, values, first, last, max, min,
                                     kGraphLooks[box - 1].colour);
    graph_range_max = max, graph_range_min = min;
  }
}

void RepoRepo::draw_graph_page() {
  const i16 ox = x0(), oy = y0();
  view_2d.put_frame(i16(ox + 160), i16(oy + 112), i16(ox + 520), i16(oy + 272), "graph", bitmaps, kWhite);
  for (i32 i = 0; i < kCheckBoxes; ++i) {
    // Two columns of six. Box 9 has index 8, so row 2 of the right column, with its legend at x
    // 375 and y 313.
    const i16 row = i16(i % 6), left = i < 6 ? 160 : 375;
    view_2d.put_bitmap(i16(ox + left), i16(oy + 281 + 16 * row), kGraphLooks[i].legend, bitmaps, kWhite);
    view_2d.put_bitmap(i16(ox + left + 16), i16(oy + 280 + 16 * row), "checkbox", bitmaps, kWhite);
  }
  // Painted after the empty box images, so that a pushed mark is not covered by them.
  for (Button2D& b : check_boxes) b.paint(7);
  plot_graph();
}

bool RepoRepo::graph_dates(std::string& from, std::string& to) const {
  const i32 year = i32(game_clock.year), start_year = i32(game_clock.start_year), month = i32(game_clock.month);
  const i32 sd = Date::get_day(i32(game_clock.start_day)), sm = Date::get_month(i32(game_clock.start_day));
  // The figures of a longer period stop before the running month, so the end date names the month
  // before; January has none in this year and stands for itself.
  const i32 end_month = month >= 2 ? month - 1 : 1;
  auto date = [](i32 d, i32 m, i32 y) { return std::string(txt_basic.text_date_2(d, m, y)); };
  from.clear(), to.clear();
  if (period == this_year || period == since_start) {
    // In the first year the span begins at the start date of the game, not on 1 January.
    from = period == since_start || year == start_year ? date(sd, sm, start_year) : date(1, 1, year);
    to = date(date_day(end_month), end_month, year);
  } else if (period == last_year && year != start_year) {
    // A difference of one year means that last year was the start year, so again the start date is
    // used.
    from = year - start_year == 1 ? date(sd, sm, start_year) : date(1, 1, year - 1);
    to = date(1, 12, year - 1);
  }
  // The two month periods leave both strings empty, as does last year during the first year, and
  // no dates are written then.
  return !from.empty() && !to.empty();
}

void RepoRepo::write_graph_page() {
  const i16 ox = x0(), oy = y0();
  Font2D& small = font_verdana_10_bold;
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_104(), kBlack);
  // The legend and the axis labels stand on the page's light paper, where
  // white would not read; the dates inside the dark chart stay white.
  for (i32 i = 0; i < kCheckBoxes; ++i)
    small.put(i16(ox + (i < 6 ? 192 : 407)), i16(oy + 278 + 16 * (i % 6)), graph_name(i + 1), kBlack);

  std::string from, to;
  if (graph_dates(from, to)) {
    small.put(i16(ox + 169), i16(oy + 259), from.c_str(), kWhite);
    small.put_right(i16(ox + 510), i16(oy + 259), to.c_str(), kWhite);
  }

  // The axis labels, when the curves shown share one kind of scale.
  const bool money = !any_box(*this, 4, 12) && any_box(*this, 1, 3);
  // Boxes 4, 5 and 6 each have a scale of their own, so each is labelled just when it is alone.
  // The array counts from 0: check_boxes[5] is box 6.
  const bool single = (check_boxes[5].pushed && only_check_box(6)) || (check_boxes[3].pushed && only_check_box(4)) ||
                      (check_boxes[4].pushed && only_check_box(5));
  // Boxes 7 to 12 count as one kind of scale, as the money boxes 1 to 3 do.
  const bool ratings = !any_box(*this, 1, 6) && any_box(*this, 7, 12);
  // With mixed scales one set of numbers could not fit all the curves. No box pushed ends here
  // too, since all three tests are false.
  if (!money && !single && !ratings) return;
  small.put_right(i16(ox + 154), i16(oy + 121), formatted(graph_range_max, 1).c_str(), kBlack);
  small.put_right(i16(ox + 154), i16(oy + 247), formatted(graph_range_min, 1).c_str(), kBlack);
  // The zero label is left out near the ends, where it would run into the maximum at 121 or the
  // minimum at 247. `graph_zero_y` is already a screen position, so `oy` is not added again when
  // writing.
  if (graph_zero_y > oy + 131 && graph_zero_y < oy + 247)
    small.put_right(i16(ox + 154), i16(graph_zero_y), formatted(0, 1).c_str(), kBlack);
}

bool RepoRepo::graph_page_input() {
  if (page != graph) return false;
  // The first box that takes the input ends the walk, so one click changes at most one box.
  for (Button2D& b : check_boxes)
    if (b.detect() != 0) return true;
  return false;
}

// ---- the complaints page ---------------------------------------------------------------------

int compare_complaints(const ComplaintEntry* a, const ComplaintEntry* b) {
  // The reversed signs put the highest score first.
  if (a->score > b->score) return -1;
  if (a->score < b->score) return 1;
  return 0;
}

namespace {

// Record 0 stands for no opinion, and a deleted slot is treated the same way, so callers need just
// the null test.
const Opinion* live_opinion(u16 recno) {
  return recno && !opinion_array.is_deleted(recno) ? opinion_array[recno] : nullptr;
}

}  // namespace

void RepoRepo::count_opinions() {
  i32 n = 0;
  // Counts each restaurant's opinions as they are held, repeats included, so the total can be
  // higher than the number of lines in the list.
  for (const Firm* f : selection_firms()) n += f->get_opinion_count();
  // Capped before it is narrowed: 70000 would otherwise wrap round to 4464.
  opinion_count = u16(std::min(n, 65535));
}

// An entry is found by its opinion's id, variant and text, as the list's
// walk compared them; entries are only ever added, each for a key not yet
// listed, so a key names at most one entry and the lookup finds the entry
// the walk found first. The texts are viewed in place, valid while the
// opinions live: an index serves one rebuild only.
struct RepoRepo::ComplaintIndex {
  struct Key {
    i16 id;
    i8 sub;
    std::string_view text;
    // Compares the characters of the text and not its address, so equal texts stored in different
    // opinions still match.
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const {
      // Puts the id above the variant byte (id 3 with variant 2 gives 770) and multiplies to
      // spread the bits before mixing in the text. The unsigned casts keep a negative value from
      // filling the upper bits. A collision costs time alone, as equality decides the match.
      return std::hash<std::string_view>()(k.text) ^
             (size_t(u16(k.id)) << 8 | size_t(u8(k.sub))) * 0x9E3779B97F4A7C15ull;
    }
  };
  static Key key_of(const Opinion& o) { return {o.opinion_id, o.sub_opinion, o.get_text()}; }
  // The entries belong to `complaint_list`, which holds them by unique_ptr, so these pointers
  // survive the list growing and being sorted. They do not survive a clear.
  std::unordered_map<Key, ComplaintEntry*, Hash> entries;
};

// Adds one restaurant to a list that already exists, building the index from the entries first.
// try_emplace keeps the first entry when a key turns up twice. build_complaint_list shares one
// index over all restaurants instead, which saves this step for each of them.
void RepoRepo::add_firm_complaints(Firm& firm) {
  ComplaintIndex index;
  for (const auto& e : complaint_list)
    if (const Opinion* seen = live_opinion(e->opinion))
      index.entries.try_emplace(ComplaintIndex::key_of(*seen), e.get());
  merge_firm_complaints(firm, index);
}

// Counts the restaurant's opinions into the list, then scores and sorts the whole list again,
// since a repeat raises the count of an entry that another restaurant may have added.
void RepoRepo::merge_firm_complaints(Firm& firm, ComplaintIndex& index) {
  for (i32 i = 1; i <= firm.get_opinion_count(); ++i) {
    const u16 recno = u16(firm.get_opinion_recno(i));
    const Opinion* o = live_opinion(recno);
    if (!o) continue;
    // Looks up and reserves the place in one step. The null put in for a new key is replaced in
    // the branch below before anything reads it.
    auto [at, added] = index.entries.try_emplace(ComplaintIndex::key_of(*o), nullptr);
    if (!added) {
      ++at->second->count;
    } else {
      auto e = std::make_unique<ComplaintEntry>();
      e->opinion = recno, e->count = 1, e->score = 0;
      at->second = e.get();
      complaint_list.push_back(std::move(e));
    }
  }
  for (const auto& e : complaint_list) {
    const Opinion* o = live_opinion(e->opinion);
    // An entry without a variant keeps its score of 0, and shown_opinion keeps it off the page.
    if (!o || !o->get_sub_opinion()) continue;
    // Multiplied in 32 bits and capped before it is stored: a seriousness of 15 met 4 times scores
    // 60, and met 8 times 120, kept as 100.
    e->score = i16(std::min<i32>(i32(o->seriousness()) * e->count, 100));
  }
  // A stable sort leaves entries with equal scores in their present order, so they do not change
  // places from one rebuild to the next.
  std::stable_sort(complaint_list.begin(), complaint_list.end(),
                   [](const auto& a, const auto& b) { return compare_complaints(a.get(), b.get()) < 0; });
}

void RepoRepo::build_complaint_list() {
  count_opinions();
  // Cleared before the index exists, because the index points into the list.
  complaint_list.clear();
  ComplaintIndex index;
  for (Firm* f : selection_firms()) merge_firm_complaints(*f, index);
  // Up to 12 entries need no scrolling. Beyond that the end is the count less 11: 20 entries
  // scroll to 9, which shows entries 10 to 20 and one empty line.
  const i32 n = i32(complaint_list.size());
  // The rebuild runs every frame: the position stays, cut to the new end.
  complaints_scroll.set_range(0, n <= kComplaintLines ? 0 : n - (kComplaintLines - 1), complaints_scroll.pos);
}

// The pointer belongs to the list and is good until the next rebuild, so it must be fetched anew
// and not stored.
ComplaintEntry* RepoRepo::complaint_at(i32 i) const {
  return i >= 1 && i <= i32(complaint_list.size()) ? complaint_list[size_t(i - 1)].get() : nullptr;
}

namespace {

// The entry's opinion when the row shows it: a live slot with its variant.
const Opinion* shown_opinion(const ComplaintEntry* e) {
  // Accepts null, so the result of complaint_at can be passed straight in for lines past the end
  // of the list.
  const Opinion* o = e ? live_opinion(e->opinion) : nullptr;
  return o && o->get_sub_opinion() ? o : nullptr;
}

}  // namespace

void RepoRepo::draw_complaints_page() {
  const i16 ox = x0(), oy = y0();
  view_2d.put_frame(i16(ox + 80), i16(oy + 128), i16(ox + 600), i16(oy + 336), "compBg", bitmaps, kWhite);
  view_2d.put_frame(i16(ox + 80), i16(oy + 344), i16(ox + 600), i16(oy + 368), "srepoTo", bitmaps, kWhite);
  complaints_scroll.enable();
  complaints_scroll.paint(7);
  const i32 position = complaints_scroll.pos;
  // `i` is the 1-based place in the list. With the scroll at 3, entry 5 is on the second line, at
  // 136 + 16 = 152. An entry that is not shown leaves its line empty instead of moving the others
  // up.
  for (i32 i = position + 1; i <= position + kComplaintLines; ++i) {
    const ComplaintEntry* e = complaint_at(i);
    if (!shown_opinion(e)) continue;
    const i16 y = i16(kFirstLineY + kLineHeight * (i - 1 - position));
    // The shade follows the place in the list, so it stays with the entry while scrolling.
    view_2d.put_bitmap(i16(ox + 88), i16(oy + y), (i & 1) ? "compDa" : "compLi", bitmaps, kWhite);
    bool half = false;
    // The cap of 100 on the score lets it be read as a rating here.
    const float stars = Game::rating_to_stars(float(e->score), &half);
    draw_icons(i16(y + 2), complaint, stars, half, 498);
  }
}

void RepoRepo::write_complaints_page() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_153(), kBlack);
  // The column headings stand on the paper above the list: black to read.
  font_verdana_10_bold.put(i16(ox + 112), i16(oy + 112), txt_basic.text_report_154(), kBlack);
  font_verdana_10_bold.put(i16(ox + 504), i16(oy + 112), txt_basic.text_report_155(), kBlack);
  font_verdana_12_bold.put(i16(ox + 85), i16(oy + 347), txt_basic.text_report_156(), kBlack);
  font_verdana_12_bold.put_right(i16(ox + 592), i16(oy + 347), formatted(opinion_count, 1).c_str(), kBlack);
  const i32 position = complaints_scroll.pos;
  for (i32 i = position + 1; i <= position + kComplaintLines; ++i) {
    const ComplaintEntry* e = complaint_at(i);
    // The same test as in draw_complaints_page, so text appears just on lines that have a stripe.
    const Opinion* o = shown_opinion(e);
    if (!o) continue;
    const i16 y = i16(oy + kFirstLineY + kLineHeight * (i - 1 - position) + 2);
    const char* text = o->get_text();
    // The last argument is the right edge. From 96 to 436 leaves 340 pixels, the width tested on
    // the next line; the two must change together.
    font_verdana_10.put(i16(ox + 96), y, text, kWhite, i16(ox + 436));
    if (font_verdana_10.text_width(text) > 340)
      help.set_help_text(i16(ox + 96), y, i16(ox + 436), i16(y + 16), txt_basic.text_report_36(), text);
    char count[24];
    std::snprintf(count, sizeof count, "(X %d)", i32(e->count));
    font_verdana_10_bold.put_right(i16(ox + 478), y, count, kBlack);
  }
}

bool RepoRepo::complaints_page_input() { return complaints_scroll.detect() != 0; }
