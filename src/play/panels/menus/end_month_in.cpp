/*
 * Shows the month-end income summary in steps driven by update(). prepare() picks the company, the
 * first page and the month. show() makes the panel visible but leaves `active` at 0. update()
 * raises `active` once it finds no open restaurant, and Draw() and HandleInput() do nothing before
 * that. The research report opens first, and the summary stays undrawn and deaf to input until it
 * has gone. Proceed then turns from the restaurant page to the company page, or closes the panel,
 * after which update() gives the texture back.
 */
#include "play/panels/menus/end_month_in.h"

#include <cstdio>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/date.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "play/panels/manage/recipe_research_in.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_types.h"
#include "world/firm/group.h"

EndMonthIn end_of_month_report;
BmpRes end_of_month_report_res;

namespace menus {

bool title_side_visible() {
  PanelSeam& panels = panel_seam();
  return panels.visible(panel_step::main_menu) || panels.visible(panel_step::select_campaign_panel) ||
         panels.visible(panel_step::sand_box_panel) || panels.visible(panel_step::credits_screen) ||
         game_seam().demo_screen_open();
}

bool research_report_visible() { return panel_seam().visible(panel_step::recipe_research_report); }

}  // namespace menus

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kEndMonthYellow{255, 255, 0, 255};
constexpr i8 kEndMonthCityView = 3;
constexpr i32 kEndMonthPlayerGroup = 1;

// A row of the figures table: its text, what it shows and when.
enum class RowValue : u8 { category, cost_of_sales, gross, operating, net };
enum class RowShown : u8 { always, feature, company_stage_3, scenario };
struct FigureRow {
  i16 text;
  RowValue value;
  i8 category;
  u8 large;
  RowShown shown;
};

// Top to bottom order on the page, with the heights matching the bars Draw() paints. From 56, a
// large row of 26 leads to 82, a small one of 18 to 100, two large ones to 152, and eight small
// ones end at 296. `category` is read for RowValue::category rows and ignored in the others. A new
// row needs a bar in Draw() and room in kMaxRows.
constexpr FigureRow kFigureRows[] = {
    {4, RowValue::category, 0, 1, RowShown::always},
    {5, RowValue::cost_of_sales, 0, 0, RowShown::always},
    {6, RowValue::gross, 0, 1, RowShown::always},
    {7, RowValue::operating, 0, 1, RowShown::always},
    {10, RowValue::category, 3, 0, RowShown::always},
    {11, RowValue::category, 4, 0, RowShown::always},
    {21, RowValue::category, 5, 0, RowShown::feature},
    {12, RowValue::category, 7, 0, RowShown::always},
    {22, RowValue::category, 8, 0, RowShown::company_stage_3},
    {13, RowValue::category, 9, 0, RowShown::always},
    {14, RowValue::category, 10, 0, RowShown::always},
    {18, RowValue::category, 11, 0, RowShown::always},
};
constexpr i16 kLargeRow = 26, kLargeFigure = 22, kSmallRow = 18, kSmallFigure = 15;

float row_value(const FigureRow& row, const EndMonthIn::Figures& f) {
  switch (row.value) {
    case RowValue::category:
      return f.m[row.category];
    case RowValue::cost_of_sales:
      return f.cost_of_sales;
    case RowValue::gross:
      return f.m[0] - f.cost_of_sales;
    // `expenses` already includes the cost of sales, so that part is taken out to leave the
    // operating costs.
    case RowValue::operating:
      return f.expenses - f.cost_of_sales;
    // With revenue 1000, cost of sales 300, expenses 700 and 50 in category 12, this gives 1000 -
    // 300 - 400 + 50 = 350.
    case RowValue::net:
      return f.m[0] - f.cost_of_sales - (f.expenses - f.cost_of_sales) + f.m[12];
  }
  return 0;
}

bool row_shown(const FigureRow& row, bool company_page) {
  switch (row.shown) {
    case RowShown::always:
      return true;
    case RowShown::feature:
      return game.campaign_allows_feature();
    case RowShown::company_stage_3:
      return company_page && game.campaign_stage_at_least_3();
    case RowShown::scenario:
      return game.stage != 0;
  }
  return false;
}

// The daily average and the month's total centred in their columns.
void put_figures(float value, i32 days, i16 x, i16 top, i16 height, Font2D& font, ColorRGBA colour) {
  // The average is taken from the untruncated value, not from the total printed beside it: 1000.9
  // over 30 days prints 33 and 1000. The column edges 238 and 408 are those of the short bars in
  // paint_bars().
  font.put_centre(i16(x + 238), top, i16(x + 406), i16(top + height),
                  misc.format_int(EndMonthIn::daily_average(value, days), 2), colour);
  font.put_centre(i16(x + 408), top, i16(x + 576), i16(top + height), misc.format_int(i32(value), 2), colour);
}

}  // namespace

// Computed from the current screen size at each call, so drawing follows a resolution change. The
// Proceed button is placed in Init() only, so Init() has to run again after such a change.
i16 EndMonthIn::origin_x() { return i16((screen_layout.width - kWidth) / 2); }
i16 EndMonthIn::origin_y() { return i16((screen_layout.height - kHeight) / 2); }

// A clock month of 0 is treated like January. Month 1 of 2005 gives month 12 of 2004.
void EndMonthIn::report_month_of(u32 clock_month, u32 clock_year, i32* month, i32* year) {
  if (clock_month <= 1) {
    *month = 12;
    *year = i32(clock_year) - 1;
  } else {
    *month = i32(clock_month) - 1;
    *year = i32(clock_year);
  }
}

// Counts the days between the first of this month and the first of the next. December steps to
// January of the following year, so month 13 is never asked for. If the day numbers are not
// positive and rising, 30 is returned, which keeps the divisor of the averages above zero.
i32 EndMonthIn::month_days(i32 month, i32 year) {
  const i32 first = Date::julian(year, month, 1);
  const i32 next = month == 12 ? Date::julian(year + 1, 1, 1) : Date::julian(year, month + 1, 1);
  return first > 0 && next > first ? next - first : 30;
}

// Zero or negative days give 0 instead of a division.
i32 EndMonthIn::daily_average(float value, i32 days) { return days > 0 ? i32(double(value) / days) : 0; }

bool EndMonthIn::Init() {
  bitmap_set = &end_of_month_report_res;
  texture = nullptr;
  company = nullptr;
  closed_at = 0;
  active = restaurant_page = music_pending = 0;
  proceed.create(i16(origin_x() + 358), i16(origin_y() + 356), bitmap_set, "procU", "procD", "procO", nullptr, 1, 0, 0,
                 1, 1, 0, 0, 0);
  proceed.set_tooltip("Proceed");
  hide();
  return true;
}

bool EndMonthIn::Release() {
  bitmap_set = nullptr;
  menus::give_back_texture(texture);
  proceed.destroy();
  company = nullptr;
  active = 0;
  return true;
}

void EndMonthIn::update_report_month() {
  report_month_of(game_clock.month, game_clock.year, &report_month, &report_year);
}

// Does nothing while a title-side screen is up. The restaurant page comes first only with a
// restaurant in view and at least two in the company; otherwise the panel starts on the company
// page.
void EndMonthIn::prepare() {
  if (menus::title_side_visible()) return;
  company = group_array.size() >= kEndMonthPlayerGroup ? group_array[kEndMonthPlayerGroup] : nullptr;
  menus::take_texture(texture, "ENDMONTH");
  restaurant_page = city_view.get_viewed_firm() && company && company->firm_count() >= 2 ? 1 : 0;
  update_report_month();
}

// Clears `active` so that update() has to find the restaurants closed again for this showing. The
// stored mouse position is brought up to date so that an old one is not taken for movement.
void EndMonthIn::show() {
  if (menus::title_side_visible()) return;
  active = 0;
  music_pending = 0;
  last_activity = Misc::get_time();
  last_x = i16(mouse.x), last_y = i16(mouse.y);
  Panel2D::show();
}

void EndMonthIn::close() {
  // Starts the hold time after which update() gives the texture back.
  closed_at = Misc::get_time();
  // In a campaign the month-progress screen that follows gives both back.
  if (game.stage == 0) {
    // Same view mode as the one in which Draw() pauses the game.
    if (sys.view_mode == kEndMonthCityView) sys.resume_game();
    game_clock.allow_time_skip();
  }
  active = 0;
  hide();
}

// Needs regular calls even while the panel is hidden, since the texture goes back from here. The
// company is looked up afresh each time instead of relying on the pointer prepare() stored.
void EndMonthIn::update() {
  company = group_array.size() >= kEndMonthPlayerGroup ? group_array[kEndMonthPlayerGroup] : nullptr;
  if (!visible) {
    // Hidden, the clock is read only while a texture waits to go back.
    if (closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
      menus::give_back_texture(texture);
      closed_at = 0;
    }
  } else {
    const u32 now = Misc::get_time();
    // Idle time counts only while the summary itself can be seen, not while the research report is
    // still in front of it.
    if (active && !music_pending) {
      if (mouse.x != last_x || mouse.y != last_y || mouse.key_code != 0) {
        last_activity = now;
        last_x = i16(mouse.x), last_y = i16(mouse.y);
      }
      // After 50000 ms without mouse movement or a key the whole panel closes, even from the
      // restaurant page. The unsigned difference stays right when the millisecond counter wraps.
      if (last_activity && now - last_activity > kIdleCloseMs) {
        close();
        return;
      }
    }
    if (company) {
      bool all_closed = true;
      // Restaurants are numbered from 1. Null entries are skipped, and a company without
      // restaurants counts as all closed.
      for (i32 i = 1; i <= company->firm_count() && all_closed; ++i) {
        const Firm* f = company->get_firm(i);
        if (f && f->get_open_state() != kFirmClosed) all_closed = false;
      }
      // Runs only on the change to active, so the research report opens once. If a restaurant
      // opens again, `active` drops, the summary vanishes, and the next full closing opens the
      // report anew.
      if (all_closed && !active) {
        active = 1;
        recipe_research_report.open();
        music_pending = 1;
      } else if (!all_closed) {
        active = 0;
      }
      if (active) game_clock.block_time_skip();
    }
    // The cue waits until the research report is gone, or plays in this same update if none came
    // up. Restarting the idle time here keeps the time spent on the report from closing the
    // summary early.
    if (music_pending && !menus::research_report_visible()) {
      sound_man.play_music(kReportCue);
      last_activity = Misc::get_time();
      music_pending = 0;
    }
  }
  update_report_month();
}

bool EndMonthIn::HandleInput(u8) {
  if (!visible || !active || menus::title_side_visible() || menus::research_report_visible()) return false;
  if (!proceed.detect()) return false;
  if (restaurant_page)
    restaurant_page = 0;
  else
    close();
  return true;
}

// The page flag can outlast the viewed restaurant; figures and title then fall back to the
// company.
bool EndMonthIn::showing_restaurant() const { return restaurant_page && city_view.get_viewed_firm(); }

// With neither a viewed restaurant nor a company, the result stays all zeros.
EndMonthIn::Figures EndMonthIn::figures() const {
  Figures f;
  if (const Firm* firm = showing_restaurant() ? city_view.get_viewed_firm() : nullptr) {
    for (int k = 0; k < kCategories; ++k) f.m[k] = firm->get_month_value_a(i16(k));
    f.cost_of_sales = firm->last_month_cost_of_sales();
    f.expenses = firm->last_month_expenses();
  } else if (company) {
    for (int k = 0; k < kCategories; ++k) f.m[k] = company->get_month_value(i16(k));
    f.cost_of_sales = company->last_month_cost_of_sales();
    f.expenses = company->last_month_expenses();
  }
  return f;
}

void EndMonthIn::paint_bars(int kind, int count, i16 top) const {
  const i16 x = origin_x(), step = kind == 1 ? kLargeRow : kSmallRow;
  const char* long_image = kind == 1 ? "dpBlLo" : "liBlLo";
  const char* short_image = kind == 1 ? "dpBlSh" : "liBlSh";
  for (int k = 1; k <= count; ++k) {
    const i16 y = i16(top + (k - 1) * step);
    view_2d.put_bitmap(i16(x + 16), y, long_image, bitmap_set, kWhite);
    view_2d.put_bitmap(i16(x + 238), y, short_image, bitmap_set, kWhite);
    view_2d.put_bitmap(i16(x + 408), y, short_image, bitmap_set, kWhite);
  }
}

// Kept out of kFigureRows because these two rows sit at fixed heights and do not move up when a
// row above is hidden.
constexpr FigureRow kAdjustmentRow{15, RowValue::category, 12, 1, RowShown::scenario};
constexpr FigureRow kNetRow{16, RowValue::net, 0, 1, RowShown::always};

float EndMonthIn::net_result(const Figures& f) { return row_value(kNetRow, f); }

// Uses the same row_shown() test as paint_figures(), so both agree on the rows. The array has to
// hold the twelve table rows and the two fixed ones.
int EndMonthIn::shown_rows(bool company_page, i16 (&texts)[kMaxRows]) {
  int n = 0;
  for (const FigureRow& row : kFigureRows)
    if (row_shown(row, company_page)) texts[n++] = row.text;
  for (const FigureRow& row : {kAdjustmentRow, kNetRow})
    if (row_shown(row, company_page)) texts[n++] = row.text;
  return n;
}

void EndMonthIn::paint_figures() const {
  const i16 x = origin_x(), y0 = origin_y();
  const Figures f = figures();
  const i32 days = month_days(report_month, report_year);
  const bool company_page = !restaurant_page;
  i16 y = i16(y0 + 56);
  for (const FigureRow& row : kFigureRows) {
    // A hidden row takes no height, so the rows after it move up while the bars stay where they
    // are.
    if (!row_shown(row, company_page)) continue;
    const char* label = txt_basic.get_text("ENDMONTH", row.text);
    Font2D& font = row.large ? font_verdana_12_bold : font_verdana_10_bold;
    const ColorRGBA colour = row.large ? kWhite : kBlack;
    font.put(i16(x + (row.large ? 24 : 25)), i16(y + 3), label, colour);
    put_figures(row_value(row, f), days, x, i16(y - 1), row.large ? kLargeFigure : kSmallFigure, font_verdana_12_bold,
                colour);
    y = i16(y + (row.large ? kLargeRow : kSmallRow));
  }
  if (row_shown(kAdjustmentRow, company_page)) {
    font_verdana_12_bold.put(i16(x + 24), i16(y0 + 299), txt_basic.get_text("ENDMONTH", 15), kWhite);
    put_figures(f.m[12], days, x, i16(y0 + 295), kLargeFigure, font_verdana_12_bold, kWhite);
  }
  font_verdana_12_bold_outline.put(i16(x + 24), i16(y0 + 324), txt_basic.get_text("ENDMONTH", 16), kWhite);
  put_figures(row_value(kNetRow, f), days, x, i16(y0 + 321), kLargeFigure, font_verdana_12_bold_outline, kWhite);
}

bool EndMonthIn::Draw(u8 layer) {
  if (!visible || !active || menus::title_side_visible() || menus::research_report_visible()) return false;
  // The speed test keeps later draws from pausing a game that already stands still. close() undoes
  // this pause outside a campaign.
  if (sys.speed != 0 && sys.view_mode == kEndMonthCityView) sys.pause_game();
  city_view.close_interfaces(true, true, false);
  const i16 x = origin_x(), y = origin_y();
  if (layer & 1) {
    view_2d.put_frame(x, y, i16(x + kWidth), i16(y + kHeight), "panel", bitmap_set, kWhite);
    paint_bars(1, 1, i16(y + 56));
    paint_bars(2, 1, i16(y + 82));
    paint_bars(1, 2, i16(y + 100));
    paint_bars(2, 8, i16(y + 152));
    paint_bars(1, 2, i16(y + 296));
    view_2d.put_bitmap(i16(x + 232), i16(y + 354), "procFr", bitmap_set, kWhite);
  }
  if (layer & 4) {
    char month_text[96], title[192];
    std::snprintf(month_text, sizeof month_text, "%s %d", txt_basic.date_text(report_month, false, true), report_year);
    const Firm* firm = showing_restaurant() ? city_view.get_viewed_firm() : nullptr;
    std::snprintf(title, sizeof title, "%s %s", txt_basic.get_text("ENDMONTH", 1, month_text),
                  firm ? firm->get_name() : txt_basic.get_text("ENDMONTH", 20));
    font_verdana_12_bold_outline.put_centre(x, i16(y + 20), i16(x + kWidth), i16(y + 35), title, kWhite);
    font_verdana_10_bold.put(i16(x + 304), i16(y + 44), txt_basic.get_text("ENDMONTH", 2), kWhite);
    font_verdana_10_bold.put(i16(x + 470), i16(y + 44), txt_basic.get_text("ENDMONTH", 3), kWhite);
    paint_figures();
    font_verdana_12_bold_outline.put(i16(x + 264), i16(y + 364), txt_basic.get_text("ENDMONTH", 19), kEndMonthYellow);
  }
  proceed.paint(layer);
  return true;
}
