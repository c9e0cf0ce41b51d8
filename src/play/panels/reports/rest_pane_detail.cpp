// The overview's detail view of one restaurant: its lines, stars and chart,
// its buttons, and the moves of the city view to the shown restaurant.
#include <algorithm>
#include <cstdio>

#include "app/interface_texts.h"
#include "app/seams/script_seam.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/firm_res.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/line_chart.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/reports/rest_pane.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/group.h"

namespace {

using menus::kWhite;

// Shared right edge for the right-aligned values and for the box of a wrapped type name, so the
// two stay in one column.
constexpr i16 kRestDetailRight = 191;

// Either part may be null and is then skipped: write_detail passes a label alone where the value
// is drawn in another way, as for the type and the stars.
void rest_detail_line(i16 y, const char* label, const char* value) {
  if (label) font_verdana_10.put(24, y, label, kWhite);
  if (value) font_verdana_10.put_right(kRestDetailRight, y, value, kWhite);
}

void rest_toggle_tip(Button2D& b, const char* on, const char* off) { b.set_tooltip(b.pushed ? on : off); }

}  // namespace

// `out` must have room for 120 entries. The whole history is filled whatever the chart shows;
// draw_chart picks the months afterwards.
void RestPane::chart_values(const Firm& f, bool profit, i32* out) {
  for (i32 i = 0; i < 120; ++i)
    out[i] = profit ? i32(f.revenue_history[i] - f.expense_history[i]) : i32(f.revenue_history[i]);
}

// City slots count from 1 and may be null. The sum runs over all cities, so one restaurant in each
// of two cities is enough; the list's filter plays no part.
bool RestPane::stepping_allowed() const {
  if (script_seam().tutorial_running()) return false;
  i32 n = 0;
  for (i32 c = 1; c <= city_array.size(); ++c)
    if (City* city = city_array[c]) n += city->firm_count();
  return n > 1;
}

// The row is right-aligned at x 180 with 14 pixels a star, and a half star takes the rightmost
// place. Three whole stars stand at 152, 166 and 180; with a half they move to 138, 152 and 166
// and the half goes to 180.
void RestPane::draw_stars(const Firm& f) {
  bool half = false;
  const i32 n = stars_of(f.overall_rating, firm_late::five_star(), &half);
  for (i32 k = n; k >= 1; --k)
    view_2d.put_bitmap(i16(half ? 180 - 14 * k : 180 - 14 * (k - 1)), 213, "STAR_W", bitmaps, kWhite);
  if (half) view_2d.put_bitmap(180, 213, "STAR_H", bitmaps, kWhite);
}

void RestPane::draw_chart(const Firm& f) {
  i32 first = 0, last = 0;
  chart_months(i32(game_clock.month), Date::get_month(i32(game_clock.start_day)), i32(game_clock.year),
               i32(game_clock.start_year), &first, &last);
  const Button2D* toggles[2] = {&profit_toggle, &revenue_toggle};
  const ColorRGBA colours[2] = {kProfitColour, kRevenueColour};
  for (int k = 0; k < 2; ++k) {
    // Reset before any of the skips below, so a curve that is switched off or has nothing to plot
    // reads -1 and not the range of an earlier draw.
    plotted_first[k] = plotted_last[k] = -1;
    if (!toggles[k]->pushed) continue;
    i32 values[120];
    chart_values(f, k == 0, values);
    // Both bounds start at 0, so the scale takes in the zero line: a steady 500 gives 0..500 and
    // is drawn, and only a history of zeros counts as flat. All 120 values set the scale, not just
    // the months shown.
    i32 max = 0, min = 0;
    for (i32 v : values) max = std::max(max, v), min = std::min(min, v);
    // Fewer than two months, or a flat range: no curve.
    if (max == min || last <= first) continue;
    ::draw_line_chart(32, 304, 184, 382, values, first, last, max, min, colours[k]);
    plotted_first[k] = first, plotted_last[k] = last;
  }
}

void RestPane::write_detail(Firm& f) {
  char text[160];
  font_verdana_10_bold_outline.put(18, 36, txt_restin.text_restin_11(), kWhite);
  font_verdana_10_bold.put_centre(42, 80, 174, 96, f.get_name(), kWhite);
  std::snprintf(text, sizeof text, "%s, %s", f.get_street_name(), city_name(f.city_no));
  font_verdana_10.put_paragraph(32, 115, 182, 138, text, kWhite);
  // The position within the company, such as "3/7", is written only for the player's own
  // restaurants and once the company is known.
  if (f.group_recno == kPlayerGroup && company) {
    std::snprintf(text, sizeof text, "%d/%d", company->find_firm(u16(f.record_no)), company->firm_count());
    rest_detail_line(146, txt_restin.text_restin_1(), text);
  }
  // A kind beyond the table gives an empty type name instead of an index past its end.
  const char* type = f.firm_kind < firm_res.count() ? firm_res[f.firm_kind].name : "";
  rest_detail_line(161, txt_restin.text_restin_2(), nullptr);
  // The box from 92 to 191 is 99 pixels wide; a longer name is wrapped and centred in it, a
  // shorter one stays on the label's line.
  if (font_verdana_10.text_width(type) > 99)
    font_verdana_10.put_paragraph_vcentre(92, 161, kRestDetailRight, 188, type, kWhite);
  else
    font_verdana_10.put_right(kRestDetailRight, 161, type, kWhite);
  rest_detail_line(178, txt_restin.text_restin_3(), misc.format_int(f.firm_storeys, 1));
  std::snprintf(text, sizeof text, "%dx%d", f.height(), f.width() - 1);
  rest_detail_line(193, txt_restin.text_restin_4(), text);
  // Label only: draw_stars puts the images at this height in the bitmap layer.
  rest_detail_line(213, txt_restin.text_restin_5(), nullptr);
  rest_detail_line(230, txt_restin.text_restin_6(), misc.format_int(f.get_percent_setting(), 3));
  rest_detail_line(246, txt_restin.text_restin_7(), misc.format_int(i32(f.satisfaction), 3));
  // Demand is scaled by the share of the day the restaurant is open, then cut to a whole number: a
  // demand of 120 with 12 open hours shows 60.
  rest_detail_line(262, txt_restin.text_restin_8(),
                   misc.format_int(i32(float(f.get_demand()) * f.get_open_hours() / 24), 1));
  // Occupancy is a fraction shown as a percentage with its decimals dropped: 0.758 shows 75.
  rest_detail_line(278, txt_restin.text_restin_9(), misc.format_int(i32(f.get_occupancy() * 100), 3));
}

void RestPane::paint_detail_buttons(u8 layer) {
  if (script_seam().tutorial_running()) {
    switch_button.disable();
    switch_button.set_disabled_tooltip("ResSwitD");
  }
  switch_button.paint(layer);
  report_button.paint(layer);
  rest_toggle_tip(profit_toggle, "ResProOn", "ResProOf");
  rest_toggle_tip(revenue_toggle, "ResRevOn", "ResRevOf");
  profit_toggle.paint(layer);
  revenue_toggle.paint(layer);
  for (Button2D* b : {&back_button, &next_button}) {
    // When stepping does not apply, the buttons are both disabled and left unpainted. The test is
    // made at each paint, so they come back once a second restaurant exists or the tutorial ends.
    if (stepping_allowed()) {
      b->enable();
      b->paint(layer);
    } else {
      b->disable();
    }
  }
}

// `layer` is a bit mask: 1 draws the images, 2 the lines and the chart, 4 the text. Without a
// restaurant these are skipped, but the buttons are still painted.
void RestPane::draw_detail(u8 layer) {
  Firm* f = shown_firm();
  if (f && (layer & 1)) {
    view_2d.put_bitmap(24, 80, "namebar", bitmaps, kWhite);
    view_2d.put_bitmap(24, 112, "addbox", bitmaps, kWhite);
    view_2d.put_bitmap(24, 296, "graph", bitmaps, kWhite);
    if (const char* icon = cuisine_icon(*f)) view_2d.put_bitmap(68, 158, icon, bitmaps, kWhite);
    draw_stars(*f);
  }
  if (f && (layer & 2)) {
    static constexpr i16 kLines[4][4] = {
        {24, 104, 192, 104}, {24, 210, 192, 210}, {32, 382, 184, 382}, {32, 304, 32, 382}};
    for (const auto& l : kLines) view_2d.put_line(l[0], l[1], l[2], l[3], kWhite, kWhite);
    draw_chart(*f);
  }
  if (f && (layer & 4)) write_detail(*f);
  paint_detail_buttons(layer);
}

// Answers true when a click was used. The tests run in turn and stop at the first hit, so one call
// acts on one button at most.
bool RestPane::detail_input() {
  if (switch_button.detect() != 0) {
    view = list_view;
    switch_button.disable();
    return true;
  }
  const bool next = next_button.detect(0, 0, -1, 0, 0, 1) != 0;
  if (next || back_button.detect(0, 0, -1, 0, 0, 1) != 0) {
    if (next)
      top_menu_bar.next_firm();
    else
      top_menu_bar.prev_firm();
    // The top bar does the stepping and may land in another city, so both its firm and its city
    // are copied back; otherwise this view would keep showing the former restaurant.
    shown_position = top_menu_bar.current_firm, shown_city = top_menu_bar.current_city;
    return true;
  }
  if (report_button.detect() != 0) {
    // The report is about the restaurant being viewed in the city, not the one this pane shows.
    // With none viewed, or no company, the click is used up and nothing opens.
    Firm* viewed = city_view.current_mode().is_game_mode() ? city_view.get_viewed_firm() : nullptr;
    if (!viewed || !company) return true;
    // Position 0 means the company does not have this firm; the report panel then opens with the
    // kind and position it already had.
    if (const i32 p = company->find_firm(u16(viewed->record_no))) {
      report_panel.kind = RepoIn::restaurant_kind;
      report_panel.position = i16(p);
    }
    hide();
    after_hide();
    report_panel.page = RepoIn::reports;
    report_panel.build_firm_list();
    report_panel.open();
    report_report_panel.page = 0;
    report_report_panel.open_page();
    report_report_panel.show();
    return true;
  }
  // The toggles flip on the click itself.
  return profit_toggle.detect() != 0 || revenue_toggle.detect() != 0;
}

void RestPane::go_to_firm(bool enter) {
  Firm* f = shown_firm();
  if (!f) return;
  // A restaurant being viewed is flown to first, in its own city, before the move to the shown one
  // begins.
  if (Firm* viewed = city_view.get_viewed_firm()) {
    city_view.set_city(viewed->city_no);
    city_view.stop_following_unit(0);
    city_view.fly_to_building(viewed->record_no, false, false);
  }
  if (city_view.city != f->city_no) {
    city_view.set_city(f->city_no);
    city_view.stop_following_unit(0);
  }
  // Only the player's own restaurants can be entered; for another's, `enter` is ignored and the
  // view just flies there. The city has been switched by now, so the record number is used in the
  // restaurant's own city.
  if (f->group_recno == kPlayerGroup && enter) city_view.enter_firm_floor(f->record_no, f->get_main_floor_index());
  city_view.stop_following_unit(0);
  city_view.fly_to_building(f->record_no, false, false);
}
