/*
 * Runs the report window: four tabs that each show a page panel of its own, and a header that
 * picks the company, a franchise or a restaurant, with a scrolling drop-down list of such choices.
 * The choice is kept in kind plus position or selected_franchise, and the list rows carry those
 * numbers as tags. build_firm_list() makes the rows and number_rows() gives them line numbers,
 * which drawing and scrolling share. tick() hides pages that are not current, discards a stale
 * list and repairs the selection. open() takes the texture; tick() gives it back after close().
 */
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_in.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/city_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/line_chart.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_mana.h"
#include "play/panels/reports/repo_list.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

RepoIn report_panel;
BmpRes report_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;

constexpr i16 kReportPlayerGroup = 1;
constexpr const char* kReportCuisineIcons[6] = {"_AM", "_FR", "_IT", "_GE", "_CF", "_DS"};

struct ReportTabLook {
  const char *up, *down, *over, *disabled, *tooltip, *disabled_tooltip;
  i16 y;
};
// The entries stand in the order of the page numbers, because input and tick() index the tabs by
// page. The last two have no disabled tooltip, and update_tab_states() disables just the first
// two.
constexpr ReportTabLook kReportTabs[4] = {
    {"manageU", "manageD", "manageO", "manageDi", "RepoMana", "RepoManD", 40},
    {"listU", "listD", "listO", "listDi", "RepoList", "RepoLisD", 104},
    {"reportsU", "reportsD", "reportsO", "reportDi", "RepoRepo", nullptr, 168},
    {"goalU", "goalD", "goalO", "goalDi", "RepoGoal", nullptr, 232},
};

bool report_vscroll(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::report, &report_panel_res, *bar, layer);
}

const char* report_cuisine_icon(const Firm& f) {
  // Classes count from 1 and the icons from 0, so class 6 reads entry 5. A class outside 1 to 6
  // gives null, which the callers take as no icon.
  return f.cuisine_class >= 1 && f.cuisine_class <= 6 ? kReportCuisineIcons[f.cuisine_class - 1] : nullptr;
}

// Campaign stages that leave the management and lists pages to the player.
bool company_pages_open() { return game.stage == 0 || (game.campaign == 1 && game.stage > 3) || game.campaign == 2; }
// Stages whose window opens on the goals page when those two are asked.
bool goals_forced() { return game.stage == 0 || (game.campaign == 1 && game.stage < 4) || game.campaign == 2; }

// Draw() and HandleInput() both ask this, so a window that is not drawn over the option menu
// during the tutorial does not take its clicks either.
bool report_blocked_by_pause() { return script_seam().tutorial_running() && option_menu.is_visible(); }

const char* list_city_name(i32 city) {
  const City* c = city_array[city];
  // The result is an empty text and not null when the city or its table entry is missing, so
  // draw_group_texts() can hand it to the font without a test.
  if (!c || !city_res.has_id(c->city_res_id)) return "";
  const CityInfo& info = city_res[c->city_res_id];
  return info.display[0] ? info.display : info.name;
}

void make_list_row(Button2D& b, i16 x, i16 y, BmpRes* set, bool odd) {
  b.create(x, y, set, odd ? "listbLi" : "listbDa", "listbD", "listbO", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
}

}  // namespace

// ---- the bars and names ----------------------------------------------------------

RepoIn::Bar RepoIn::revenue_bar(float revenue_30_days) {
  // The cut is the part of the 10 steps left off the bar: half of kRevenueFull gives a cut of 5,
  // and kRevenueFull or more gives 0. Revenue below zero would give more than 10, which
  // draw_bars() clamps.
  const float r = std::min(1.0f, revenue_30_days / kRevenueFull);
  return {i32(10.0f * (1.0f - r)), false};
}

RepoIn::Bar RepoIn::profit_bar(float profit_30_days) {
  float p = profit_30_days / kProfitFull;
  const bool loss = p < 0;
  // A loss is capped at -1 and then turned positive, so both signs share one scale. At minus half
  // of kProfitFull the cut is 5 with loss set, and at minus twice that it is 0, a full loss bar.
  p = loss ? -std::max(p, -1.0f) : std::min(p, 1.0f);
  return {i32(10.0f * (1.0f - p)), loss};
}

bool RepoIn::cut_name(const char* name, size_t keep, char* out, size_t size) {
  const size_t n = std::strlen(name);
  if (n <= keep) {
    std::snprintf(out, size, "%s", name);
    return false;
  }
  // Just the kept part is counted against keep; the dots come on top. With keep 13 a name of 14
  // characters becomes 13 plus three dots. The result tells draw_group_texts() whether the full
  // name is needed as help text.
  std::snprintf(out, size, "%.*s...", int(keep), name);
  return true;
}

i32 RepoIn::draw_line_chart(i32 x1, i32 y1, i32 x2, i32 y2, const i32* values, i32 first, i32 last, i32 max, i32 min,
                            ColorRGBA colour) {
  // The leading colons are needed: without them the name would find this member again and the call
  // would never end.
  return ::draw_line_chart(x1, y1, x2, y2, values, first, last, max, min, colour);
}

// ---- life ------------------------------------------------------------------------

bool RepoIn::Init() {
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  x1 = i16((sw - kWidth) / 2), y1 = i16((sh - kHeight) / 2);
  // The far corner is inclusive, hence the - 1. HandleInput() tests the mouse against these four
  // values.
  x2 = i16(x1 + kWidth - 1), y2 = i16(y1 + kHeight - 1);
  w = kWidth, h = kHeight;
  bitmaps = &report_panel_res;
  texture = nullptr;
  // Zero means that no hold is running, so tick() does not try to give back a texture before the
  // window has been closed once.
  closed_at = 0;
  const i16 ox = x0(), oy = y0();
  close_button.create(i16(ox + 605), i16(oy + 3), bitmaps, "closeU", "closeD", "closeO", nullptr, 1, 0, 0, 1, 1, 0, 0,
                      0);
  for (int t = 0; t < 4; ++t) {
    const ReportTabLook& l = kReportTabs[t];
    tabs[t].create(i16(ox + 24), i16(oy + l.y), bitmaps, l.up, l.down, l.over, l.disabled, 0, 0, 0, 1, 1, 0, 0, 0);
    tabs[t].set_tooltip(l.tooltip);
    if (l.disabled_tooltip) tabs[t].set_disabled_tooltip(l.disabled_tooltip);
  }
  back_button.create(i16(ox + 424), i16(oy + 40), bitmaps, "back_u", "back_d", "back_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                     0);
  back_button.set_tooltip("BackRest");
  next_button.create(i16(ox + 592), i16(oy + 40), bitmaps, "next_u", "next_d", "next_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                     0);
  next_button.set_tooltip("NextRest");
  // This place is provisional: draw_list() sets the row's position again on each draw, from the
  // scroll position of that moment.
  all_row.create(i16(ox + 432), row_y(0), bitmaps, "allRTU", "allRTD", "allRTO", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
  make_group_buttons(franchise_group);
  scroll.create(i16(ox + 595), i16(oy + 64), i16(ox + 604), i16(oy + 352), 2, report_vscroll, 0, 1, 1);
  scroll.set_range(0, 1, 0);
  scroll.set_view_rect(i16(ox + 424), i16(oy + 40), i16(ox + 608), i16(oy + 360));
  scroll.enable_wheel();
  page = management;
  kind = company_kind;
  position = 1;
  list_mode = 1;
  list_open = 0;
  total_rows = 1;
  visible_rows = kVisibleRows;
  franchises_built = cities_built = 0;
  return true;
}

bool RepoIn::Release() {
  menus::give_back_texture(texture);
  for (Button2D* b : {&all_row, &close_button, &back_button, &next_button}) b->destroy();
  for (Button2D& t : tabs) t.destroy();
  discard_list();
  franchise_group.expand.destroy();
  franchise_group.collapse.destroy();
  scroll.destroy();
  bitmaps = nullptr;
  company = nullptr;
  return true;
}

void RepoIn::take_company() {
  // The pointer is fetched anew by tick(), Draw() and the list code instead of being kept for
  // good. It is null when there is no such group or it is not a player group, so its users test it
  // first.
  Group* g = group_array[kReportPlayerGroup];
  company = g ? g->as_player_group() : nullptr;
}

void RepoIn::take_texture() { menus::take_texture(texture, "REPORT"); }

void RepoIn::open() {
  // The page is left over from the last time the window was used. It is replaced before
  // show_page() runs, so that the page shown and the tab pressed in tick() agree.
  if ((page == management || page == lists) && goals_forced()) page = goals;
  take_texture();
  if (chef_panel.is_open()) chef_panel.close_and_stamp();
  if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
  show_page(page);
  Panel2D::show();
}

void RepoIn::close() {
  // The time is taken just when the window was visible. A second close() on a hidden window would
  // otherwise start the hold again and put off the return of the texture in tick().
  if (visible) closed_at = Misc::get_time();
  list_open = 0;
  for (i16 p = management; p <= goals; ++p) hide_page(p);
  Panel2D::hide();
}

// ---- the pages ---------------------------------------------------------------------
// The four pages are panels of their own, each plugged in at these calls:
// showing runs RepoMana::prepare then RepoMana::open (which sets the list
// mode itself), RepoList::prepare then RepoList::open, RepoRepo::open_page
// then RepoRepo::show, RepoGoal::open_page then RepoGoal::show_page; hiding
// RepoMana::close, RepoList::close, RepoRepo::hide, RepoGoal::close_page;
// then the pages' visible flags, the management page's sub-page, the
// reports page's sales rows, and the header's closing of the reports
// page's period list and the lists page's two drop-downs. A page whose
// panel is not created (its resources not loaded) shows the window without
// its page.

void RepoIn::show_page(i16 p) {
  switch (p) {
    case management:
      if (!report_management_panel.is_created()) return;
      report_management_panel.prepare();
      report_management_panel.open();
      return;
    case lists:
      if (!report_list_panel.is_created()) return;
      report_list_panel.prepare();
      report_list_panel.open();
      return;
    case reports:
      if (!report_report_panel.is_created()) return;
      report_report_panel.open_page();
      report_report_panel.show();
      return;
    case goals:
      if (!report_goal_panel.is_created()) return;
      report_goal_panel.open_page();
      report_goal_panel.show_page();
      return;
    default:
      return;
  }
}

void RepoIn::hide_page(i16 p) {
  switch (p) {
    case management:
      report_management_panel.close();
      return;
    case lists:
      if (report_list_panel.is_created()) report_list_panel.close();
      return;
    case reports:
      report_report_panel.hide();
      return;
    case goals:
      report_goal_panel.close_page();
      return;
    default:
      return;
  }
}

bool RepoIn::page_visible(i16 p) const {
  switch (p) {
    case management:
      return report_management_panel.is_created() && report_management_panel.is_visible();
    case lists:
      return report_list_panel.is_created() && report_list_panel.is_visible();
    case reports:
      return report_report_panel.is_created() && report_report_panel.is_visible();
    case goals:
      return report_goal_panel.is_created() && report_goal_panel.is_visible();
    default:
      return false;
  }
}

// The pages are panels of their own with their own visible state, so the window's flag alone does
// not answer whether something of the report is on screen.
bool RepoIn::window_or_page_visible() const {
  if (visible) return true;
  for (i16 p = management; p <= goals; ++p)
    if (page_visible(p)) return true;
  return false;
}
i16 RepoIn::management_sub_page() const { return report_management_panel.section; }
void RepoIn::build_sales_rows() {
  if (report_report_panel.is_created()) report_report_panel.build_sales_rows();
}
void RepoIn::close_page_drop_downs() {
  report_report_panel.period_list_open = 0;
  report_list_panel.city_list_open = 0;
  report_list_panel.company_list_open = 0;
}

bool RepoIn::selector_shown() const {
  if (page == reports) return true;
  if (page != management) return false;
  // The management page has a use for the header on two of its sub-pages, while the reports page
  // shows it throughout. Draw() and HandleInput() both go by this, so hidden arrows do not take
  // clicks.
  const i16 sub = management_sub_page();
  return sub == kPolicySubPage || sub == kUniformsSubPage;
}

void RepoIn::update_tab_states() {
  const bool open_pages = company_pages_open();
  for (int t : {management, lists}) {
    if (open_pages)
      tabs[t].enable();
    else
      tabs[t].disable();
  }
}

void RepoIn::click_tab(i16 to) {
  // The old page is not hidden here. tick() does that, hiding each page whose number differs from
  // this one.
  page = to;
  list_open = 0;
  show_page(page);
}

// ---- the selection -----------------------------------------------------------------

void RepoIn::select_next() {
  // Steps through a ring: company, franchises 1 to slots, restaurants 1 to count, company again.
  // It may stop on a deleted franchise or on the company while the list has no such row;
  // step_selection() walks on from there.
  const i32 slots = franchise_array.size();
  const i32 count = company ? company->firm_count() : 0;
  if (kind == company_kind) {
    kind = franchise_kind, selected_franchise = 1;
  } else if (kind == franchise_kind) {
    if (selected_franchise >= slots)
      kind = restaurant_kind, position = 1;
    else
      ++selected_franchise;
  } else if (position >= count) {
    kind = company_kind;
  } else {
    ++position;
  }
}

void RepoIn::select_prev() {
  // The same ring as select_next() run backwards: from the company to the last restaurant, from
  // restaurant 1 to the last franchise slot, from franchise 1 to the company. A change to one
  // order has to be made in the other too.
  const i32 slots = franchise_array.size();
  const i32 count = company ? company->firm_count() : 0;
  if (kind == company_kind) {
    kind = restaurant_kind, position = i16(count);
  } else if (kind == franchise_kind) {
    if (selected_franchise >= 2)
      --selected_franchise;
    else
      kind = company_kind;
  } else if (position >= 2) {
    --position;
  } else {
    kind = franchise_kind, selected_franchise = i16(slots);
  }
}

bool RepoIn::selection_valid() const {
  switch (kind) {
    case company_kind:
      return list_mode == 1;
    case franchise_kind:
      return franchise_array.size() >= 1 && !franchise_array.is_deleted(selected_franchise);
    default:
      return true;
  }
}

void RepoIn::step_selection(i32 direction) {
  take_company();
  // Walks until the choice is valid. With 3 franchise slots and the second deleted, a step forward
  // from 1 tries 2, rejects it and ends on 3. The step limit ends the walk when nothing valid
  // turns up.
  for (i32 step = 0; step < kMaxWalkSteps; ++step) {
    if (direction > 0)
      select_next();
    else
      select_prev();
    if (selection_valid()) break;
  }
  build_sales_rows();
}

void RepoIn::set_list_mode(u8 mode) {
  if (mode == list_mode) return;
  list_mode = mode;
  // Clearing the flags makes build_firm_list() create the rows anew, as it skips a group that is
  // marked as built.
  franchises_built = cities_built = 0;
  const i16 kept_kind = kind, kept_position = position, kept_city = selected_city, kept_franchise = selected_franchise;
  build_firm_list();
  // A chosen restaurant or franchise stays chosen; the list build's look
  // at the shown interior does not change it.
  kind = kept_kind, position = kept_position, selected_city = kept_city, selected_franchise = kept_franchise;
  // Mode 0 has no company row, so a company choice could not be found in the list. The first
  // restaurant takes its place if there is one.
  if (kind == company_kind && mode == 0 && company && company->firm_count() > 0) kind = restaurant_kind, position = 1;
}

// ---- the list: building --------------------------------------------------------------

i32 RepoIn::player_franchise_count() const {
  // Counts by the same test that build_franchise_group() uses to add rows. check_list() compares
  // the two numbers, so a different test here would have the list discarded again and again.
  i32 n = 0;
  for (i32 r = 1; r <= franchise_array.size(); ++r)
    if (const Franchise* f = franchise_array[r]; f && f->get_group() == kReportPlayerGroup) ++n;
  return n;
}

i32 RepoIn::player_restaurants_in(i32 city) const {
  City* c = city_array[city];
  if (!c) return 0;
  i32 n = 0;
  for (i32 i = 1; i <= c->firm_count(); ++i)
    if (const Firm* f = c->get_firm(i); f && f->group_recno == kReportPlayerGroup) ++n;
  return n;
}

void RepoIn::make_group_buttons(RowGroup& g) {
  // Both buttons get the same spot, since draw_group() enables one of them at a time and moves it
  // to the group's heading.
  const i16 x = i16(x0() + 547);
  g.expand.create(x, y0(), bitmaps, "expU", "expD", "expO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  g.collapse.create(x, y0(), bitmaps, "closU", "closD", "closO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
}

void RepoIn::discard_franchise_group() {
  franchise_group.rows.clear();
  franchise_group.row_count = 0;
  franchise_group.heading_row = -1;
  franchises_built = 0;
}

void RepoIn::discard_city_groups() {
  city_groups.clear();
  cities_built = 0;
}

void RepoIn::discard_list() {
  discard_franchise_group();
  discard_city_groups();
  total_rows = 1;
}

void RepoIn::build_franchise_group() {
  discard_franchise_group();
  const i16 ox = i16(x0() + 432);
  i32 i = 0;
  for (i32 r = 1; r <= franchise_array.size(); ++r) {
    const Franchise* f = franchise_array[r];
    if (!f || f->get_group() != kReportPlayerGroup) continue;
    auto b = std::make_unique<Button2D>();
    make_list_row(*b, ox, i16(y0() + 64 + kRowHeight * (i + 1)), bitmaps, (i & 1) != 0);
    // The tag is the franchise's record number and not its place among the rows, because other
    // groups' franchises are passed over. choose_row() stores it in selected_franchise as it is.
    b->set_tag(u32(r));
    franchise_group.rows.push_back(std::move(b));
    ++i;
  }
  franchise_group.row_count = i16(i);
  franchise_group.expanded = 1;
  franchises_built = 1;
}

void RepoIn::build_city_groups() {
  discard_city_groups();
  const i16 ox = i16(x0() + 432);
  for (i32 c = 1; c <= city_array.size(); ++c) {
    // A group is made for each city, even one without restaurants, so that the number of groups
    // equals city_array.size(). check_list() takes a difference between the two as a sign that
    // cities were added or removed.
    auto g = std::make_unique<RowGroup>();
    g->city = c;
    make_group_buttons(*g);
    if (company && city_array[c]) {
      // The rows follow the company's own order of its restaurants.
      for (i32 p = 1; p <= company->firm_count(); ++p) {
        const Firm* f = company->get_firm(p);
        if (!f || f->city_no != c) continue;
        auto b = std::make_unique<Button2D>();
        make_list_row(*b, ox, y0(), bitmaps, (g->rows.size() & 1) != 0);
        // The tag is the restaurant's place in the company's own order, counted from 1, the same
        // number that position holds. It is not the firm's record number.
        b->set_tag(u32(p));
        g->rows.push_back(std::move(b));
      }
    }
    g->row_count = i16(g->rows.size());
    city_groups.push_back(std::move(g));
  }
  cities_built = 1;
}

void RepoIn::number_rows() {
  // Row 0 belongs to the company in mode 1. Then 2 open franchises put their heading on 1, a
  // closed city of 3 restaurants gets 4, an empty city gets none and stays at -1, and an open city
  // with 1 restaurant gets 5, for a total of 7 rows.
  i16 row = list_mode == 1 ? 1 : 0;
  RowGroup& fg = franchise_group;
  fg.heading_row = -1;
  if (fg.row_count > 0) {
    fg.heading_row = row;
    row = i16(row + 1 + (fg.expanded ? fg.row_count : 0));
  }
  for (auto& g : city_groups) {
    g->heading_row = -1;
    if (g->row_count == 0) continue;
    g->heading_row = row;
    row = i16(row + 1 + (g->expanded ? g->row_count : 0));
  }
  total_rows = row;
}

void RepoIn::set_scroll_range() {
  // With 7 rows and 5 visible the range ends at 7 - 4 = 3, one past the top row 2 that shows the
  // last row at the bottom. A list that fits goes back to the top.
  if (total_rows > visible_rows)
    scroll.set_range(0, total_rows - (visible_rows - 1), scroll.pos);
  else
    scroll.set_range(0, 0, 0);
}

void RepoIn::build_firm_list() {
  take_company();
  take_texture();
  if (!franchises_built) build_franchise_group();
  if (!cities_built) build_city_groups();
  // Each call opens all groups again, also those that were built before and closed by the player.
  // The row numbers depend on this, so number_rows() comes after it and the scroll range after
  // that.
  franchise_group.expanded = 1;
  for (auto& g : city_groups) g->expanded = 1;
  number_rows();
  set_scroll_range();
  // In a game mode the restaurant being viewed becomes the selection. A caller that wants to keep
  // its own choice has to save it first, as set_list_mode() does.
  if (company && city_view.current_mode().is_game_mode())
    if (const Firm* f = city_view.get_viewed_firm())
      if (const i32 p = company->find_firm(f->record_no)) kind = restaurant_kind, position = i16(p);
}

void RepoIn::check_list() {
  // Just the counts are compared, so a franchise gained and another lost between two checks goes
  // unnoticed here. A difference throws away the city groups as well.
  if (franchises_built && player_franchise_count() != franchise_group.row_count) {
    discard_list();
    return;
  }
  if (i32(city_groups.size()) != city_array.size()) cities_built = 0;
  if (!cities_built) return;
  for (const auto& g : city_groups)
    if (player_restaurants_in(g->city) != g->row_count) {
      discard_list();
      return;
    }
}

// ---- the list: input -------------------------------------------------------------------

void RepoIn::pop_rows() {
  all_row.pop();
  for (auto& b : franchise_group.rows) b->pop();
  for (auto& g : city_groups)
    for (auto& b : g->rows) b->pop();
}

void RepoIn::toggle_group(RowGroup& g, bool expand) {
  g.expanded = expand ? 1 : 0;
  // The row numbers are made anew first because the scroll range is worked out from the total they
  // leave behind.
  number_rows();
  if (expand || total_rows > visible_rows)
    set_scroll_range();
  else
    scroll.set_range(0, 0, 0);
}

void RepoIn::choose_row(RowGroup& g, const Button2D& row, bool franchises) {
  if (franchises) {
    // The tag is read by the kind of group: a franchise record for the franchise group, a place in
    // the company's order for a city. selected_city is set along with a restaurant and keeps its
    // old value for a franchise.
    kind = franchise_kind, selected_franchise = i16(row.tag);
  } else {
    kind = restaurant_kind, position = i16(row.tag), selected_city = i16(g.city);
  }
  list_open = 0;
  pop_rows();
  build_sales_rows();
}

bool RepoIn::group_input(RowGroup& g, bool franchises) {
  if (g.row_count == 0) return false;
  // A closed group answers to its expand button and nothing else. Its rows still exist, so without
  // this return they would be asked for clicks although they are not drawn.
  if (!g.expanded) {
    if (g.expand.detect() == 0) return false;
    toggle_group(g, true);
    return true;
  }
  if (g.collapse.detect() != 0) {
    toggle_group(g, false);
    return true;
  }
  for (auto& b : g.rows) {
    if (b->detect(0, 0, -1, 0, 1) == 0) continue;
    // A single click moves the highlight to this row and leaves the selection alone; a double
    // click makes it the selection and closes the list.
    pop_rows();
    b->push();
    if (b->detect_double_click()) choose_row(g, *b, franchises);
    return true;
  }
  return false;
}

bool RepoIn::franchise_input() { return group_input(franchise_group, true); }

bool RepoIn::list_input() {
  if (scroll.detect()) return true;
  for (auto& g : city_groups)
    if (group_input(*g, false)) return true;
  return false;
}

bool RepoIn::HandleInput(u8 already_handled) {
  if (already_handled || !visible || report_blocked_by_pause()) return false;
  const i16 ox = x0(), oy = y0();
  for (i16 t = management; t <= goals; ++t)
    if (tabs[t].detect() != 0) {
      click_tab(t);
      return true;
    }
  // Escape shares the close button's path, but the tabs are asked first, so a tab hit in the same
  // call wins.
  const bool escape = mouse.key_char == menus::kEscape;
  if (close_button.detect() != 0 || escape) {
    close();
    return true;
  }
  if (selector_shown()) {
    if (list_open && list_mode == 1 && all_row.detect() != 0) {
      // Its own highlight toggles; a double click chooses the company.
      const u8 lit = all_row.pushed;
      pop_rows();
      if (lit) all_row.push();
      if (all_row.detect_double_click()) {
        kind = company_kind;
        list_open = 0;
        all_row.pop();
        build_sales_rows();
      }
      return true;
    }
    // Both arrows are asked before either result is used. Should both answer, the step goes
    // forward.
    const i32 back = back_button.detect(0, 0, -1, 0, 0, 1), next = next_button.detect(0, 0, -1, 0, 0, 1);
    if (back != 0 || next != 0) {
      step_selection(next != 0 ? 1 : -1);
      return true;
    }
    // The click that opens the list also closes the drop-downs of the pages, as they are separate
    // lists with flags of their own.
    if (!list_open && mouse.single_click_in_area(ox + 444, oy + 41, ox + 588, oy + 55, 0)) {
      list_open = 1;
      close_page_drop_downs();
      return true;
    }
    // While the list is open a click is used up here wherever it falls. Inside the list's box it
    // goes to the rows and the bar, and outside the box it closes the list.
    if (list_open && mouse.click_count(0) > 0) {
      if (mouse.in_area(ox + 424, oy + 56, ox + 608, oy + 360)) {
        if (!franchise_input()) list_input();
      } else {
        list_open = 0;
      }
      return true;
    }
    if (list_open && (franchise_input() || list_input())) return true;
  } else if (page == management) {
    // On the management sub-pages without the selector even a click over the window is left
    // unclaimed.
    return false;
  }
  // Only a mouse event over the window is its own; keys go on to the
  // city view's hotkeys.
  return mouse.mouse_event && mouse.in_area(x1, y1, x2, y2) != 0;
}

// ---- the update ---------------------------------------------------------------------------

void RepoIn::tick() {
  take_company();
  // The texture is kept for kTextureHoldMs after closing, so a quick reopening still finds it
  // held. The visible test matters because open() does not clear closed_at.
  if (!visible && closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
    menus::give_back_texture(texture);
    closed_at = 0;
  }
  for (i16 t = management; t <= goals; ++t) {
    if (t == page) {
      tabs[t].push();
    } else {
      tabs[t].pop();
      hide_page(t);
    }
  }
  check_list();
  // A franchise can be deleted while it is selected. The choice then falls back to a restaurant,
  // and the block below brings position into range in the same tick.
  if (kind == franchise_kind && franchise_array.is_deleted(selected_franchise)) {
    kind = restaurant_kind;
    build_firm_list();
  }
  if (kind == restaurant_kind) {
    const i16 count = company ? company->firm_count() : 0;
    // When restaurants are lost the choice moves to the last one left, or to 0 if there are none.
    // As soon as there is one again, position 0 becomes 1.
    if (position > count) {
      position = count;
      build_firm_list();
    }
    if (position == 0 && count > 0) position = 1;
  }
}

// ---- drawing ------------------------------------------------------------------------------

i16 RepoIn::row_y(i16 row) const { return i16(y0() + 64 + kRowHeight * (row - scroll.pos)); }

bool RepoIn::row_visible(i16 row) const {
  // Row numbers count from the top of the whole list and the scroll position is taken off here and
  // in row_y(). With the position at 2, row 2 is the first one in view and row 1 gives -1 and is
  // hidden.
  const i32 r = row - scroll.pos;
  return r >= 0 && r < visible_rows;
}

void RepoIn::draw_header(u8 layer) {
  const i16 ox = x0(), oy = y0();
  const i16 count = company ? company->firm_count() : 0;
  // Drawing may come before tick() has corrected the position, so the same limit is applied here
  // before the restaurant is looked up.
  if (kind == restaurant_kind && position > count) position = count;
  const Franchise* fr = kind == franchise_kind ? franchise_array[selected_franchise] : nullptr;
  const Firm* firm = kind == restaurant_kind && company ? company->get_firm(position) : nullptr;
  // The layer is a set of bits: 1 draws the bitmaps and 4 the texts. Both may be set in one call,
  // and then the name goes over its plate.
  if (layer & 1) {
    view_2d.put_bitmap(i16(ox + 424), i16(oy + 40), "restName", bitmaps, kWhite);
    if (fr) view_2d.put_bitmap(i16(ox + 444), i16(oy + 41), "franmark", bitmaps, kWhite);
    if (firm)
      if (const char* icon = report_cuisine_icon(*firm))
        view_2d.put_bitmap(i16(ox + 444), i16(oy + 38), icon, bitmaps, kWhite);
  }
  if (layer & 4) {
    const char* text = nullptr;
    i16 from = 0;
    if (kind == company_kind)
      text = txt_basic.text_report_1(), from = i16(ox + 448);
    else if (fr)
      text = fr->name, from = i16(ox + 473);
    else if (firm)
      text = firm->get_name(), from = i16(ox + 468);
    if (text) font_verdana_10_bold.put_centre(from, i16(oy + 42), i16(ox + 584), i16(oy + 54), text, kBlack);
  }
}

bool RepoIn::Draw(u8 layer) {
  if (!visible || report_blocked_by_pause()) return false;
  update_tab_states();
  take_company();
  const bool selector = selector_shown();
  if (layer & 1) view_2d.put_bitmap(x0(), y0(), "panel", bitmaps, kWhite);
  if (layer & 4) font_verdana_10_bold_outline.put(i16(x0() + 10), i16(y0() + 4), txt_basic.text_report_169(), kWhite);
  if (selector) draw_header(layer);
  if (layer & (1 | 4)) {
    close_button.paint(layer);
    for (Button2D& t : tabs) t.paint(layer);
  }
  if (selector) {
    back_button.paint(layer);
    next_button.paint(layer);
  }
  return true;
}

void RepoIn::draw_bars(Firm& f, i16 y) {
  const float revenue = f.get_category_month_total(FIN_REVENUE) * 30.0f;
  // Revenue and other income are both multiplied by 30 before the month's expenses come off, which
  // puts the three on one scale.
  const float profit = f.get_category_month_total(FIN_OTHER_INCOME) * 30.0f + revenue - f.estimated_month_expenses();
  const Bar bars[2] = {revenue_bar(revenue), profit_bar(profit)};
  const i16 xs[2] = {i16(x0() + 564), i16(x0() + 580)};
  for (int i = 0; i < 2; ++i) {
    const i32 cut = std::clamp(bars[i].cut, 0, 10);
    // A cut of 10 leaves nothing of the bar. A smaller one moves its top down by as many pixels:
    // with a cut of 4 the drawing starts at y + 7.
    if (cut >= 10) continue;
    view_2d.put_bitmap(xs[i], i16(y + 3 + cut), bars[i].loss ? "SBAR_M" : "SBAR_P", bitmaps, kWhite, 0, 0, 1, -1,
                       i16(cut));
  }
}

void RepoIn::draw_group(RowGroup& g, u8 layer, bool franchises) {
  const i16 ox = x0();
  const bool heading = g.row_count > 0 && g.heading_row >= 0 && row_visible(g.heading_row);
  for (size_t i = 0; i < g.rows.size(); ++i) {
    Button2D& b = *g.rows[i];
    const i16 row = i16(g.heading_row + 1 + i16(i));
    // Rows of a closed group or outside the view are disabled, so that a button left at an old
    // position does not react there.
    if (!g.expanded || g.heading_row < 0 || !row_visible(row)) {
      b.disable();
      continue;
    }
    b.enable();
    const i16 y = row_y(row);
    b.set_rect(i16(ox + 432), y, -1, -1);
    b.paint(layer);
    if (franchises || !(layer & 1) || !company) continue;
    Firm* f = company->get_firm(i32(b.tag));
    if (!f) continue;
    if (const char* icon = report_cuisine_icon(*f))
      view_2d.put_bitmap(i16(b.x1 + 2), i16(y - 2), icon, bitmaps, kWhite, 0, 0, 1);
    draw_bars(*f, y);
  }
  Button2D& shown = g.expanded ? g.collapse : g.expand;
  Button2D& other = g.expanded ? g.expand : g.collapse;
  // The button that does not fit the group's state is disabled on each draw, as both lie on the
  // same spot. An empty group has no heading row and ends up with both disabled.
  other.disable();
  if (!heading) {
    shown.disable();
    return;
  }
  const i16 y = row_y(g.heading_row);
  if (layer & 1) view_2d.put_bitmap(i16(ox + 432), y, "cityname", bitmaps, kWhite);
  shown.enable();
  shown.set_rect(i16(ox + 547), i16(y + 4), -1, -1);
  shown.paint(layer);
}

void RepoIn::draw_group_texts(const RowGroup& g, bool franchises) {
  if (g.row_count == 0 || g.heading_row < 0) return;
  const i16 ox = x0();
  Font2D& font = font_verdana_10_bold;
  if (row_visible(g.heading_row)) {
    const char* heading = franchises ? txt_basic.text_report_2() : list_city_name(g.city);
    font.put(i16(ox + 437), i16(row_y(g.heading_row) + 1), heading, kBlack);
  }
  if (!g.expanded) return;
  char shown[80];
  for (size_t i = 0; i < g.rows.size(); ++i) {
    Button2D& b = *g.rows[i];
    const i16 row = i16(g.heading_row + 1 + i16(i));
    if (!row_visible(row)) continue;
    const i16 y = row_y(row);
    const char* name = nullptr;
    if (franchises) {
      const Franchise* fr = franchise_array[i32(b.tag)];
      name = fr ? fr->name : nullptr;
    } else {
      const Firm* f = company ? company->get_firm(i32(b.tag)) : nullptr;
      name = f ? f->get_name() : nullptr;
    }
    if (!name) continue;
    const bool cut = cut_name(name, franchises ? 16 : 13, shown, sizeof shown);
    // The help text is emptied when the name fits, otherwise a row would go on showing the text
    // set for a longer name.
    b.set_help_text(cut ? name : "", "");
    if (franchises)
      font.put(i16(ox + 437), i16(y + 2), shown, kWhite);
    else
      font.put(i16(ox + 457), i16(y + 2), shown, b.pushed ? kBlack : kWhite, i16(ox + 552));
  }
}

void RepoIn::draw_list(u8 layer) {
  if (!visible || !list_open || page == goals) return;
  const i16 ox = x0(), oy = y0();
  if (layer & 1) {
    view_2d.put_frame(i16(ox + 424), i16(oy + 40), i16(ox + 608), i16(oy + 360), "dropBox", bitmaps, kWhite);
    draw_group(franchise_group, layer, true);
    for (auto& g : city_groups) draw_group(*g, layer, false);
  }
  if (layer & 4) {
    if (list_mode == 1 && row_visible(0))
      font_verdana_10_bold.put(i16(ox + 437), i16(row_y(0) + 3), txt_basic.text_report_1(),
                               all_row.pushed ? kBlack : kWhite);
    draw_group_texts(franchise_group, true);
    for (const auto& g : city_groups) draw_group_texts(*g, false);
  }
  // Row 0 is the company's in mode 1 alone; in the other mode number_rows() gives it to the first
  // heading. The row's button is moved before it is painted, and disabled once it scrolls out of
  // view.
  if (list_mode == 1) {
    all_row.set_rect(i16(ox + 432), row_y(0), -1, -1);
    if (row_visible(0)) {
      all_row.enable();
      all_row.paint(layer);
    } else {
      all_row.disable();
    }
  }
  scroll.paint(layer);
}
