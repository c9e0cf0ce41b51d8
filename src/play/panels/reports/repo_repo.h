#pragma once
// RepoRepo (global `report_report_panel`): the report window's reports
// page. Six sub-pages behind tabs (rating, sales, statistics, income
// statement, graph, complaints) share one period (this month, last month,
// this year, last year, since the start) with back and next and a
// drop-down list of periods. Every figure is read for the report window's
// selection (the company, one franchise or one restaurant) through the
// period model over the 120-month histories, entry 119 the current month.
//
// The frame, the period model and the range summers live in repo_repo.cpp;
// the rating page in repo_repo_rating.cpp; the sales page and its table in
// repo_repo_sales.cpp; the statistics, income, graph and complaints pages
// in repo_repo_pages.cpp.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Firm;
class FoodMenu;
class PlayerGroup;
class Texture;

// One listed item of the sales page.
struct SalesRow {
  Button2D button;     // its stripe, also its place on the screen
  u16 item = 0;        // dish or beverage position in the menu; unused in section 18
  u16 franchise = 0;   // the franchise record, for the franchise selection
  u16 restaurant = 0;  // position in the company's list, or the franchise's
};

// Rows that sold more in the period first; 0 for equal quantities. They
// read the section being sorted from `report_report_panel`.
int compare_recipe_rows(const SalesRow* a, const SalesRow* b);
int compare_beverage_rows(const SalesRow* a, const SalesRow* b);

// One distinct opinion of the complaints page.
struct ComplaintEntry {
  u16 opinion = 0;  // `opinion_array` record of the first one met
  u16 count = 0;
  i16 score = 0;  // seriousness times count, at most 100
};

// The complaints sort: -1 when a scores more than b, 1 when less, 0 equal.
int compare_complaints(const ComplaintEntry* a, const ComplaintEntry* b);

class RepoRepo : public Panel2D {
 public:
  enum Page : i16 { rating = 0, sales = 1, statistics = 2, income = 3, graph = 4, complaints = 5 };
  enum Period : i16 { this_month = 0, last_month = 1, this_year = 2, last_year = 3, since_start = 4 };
  enum Icon : i16 { star = 1, dollar = 2, complaint = 3, plus = 4, minus = 5, satisfaction = 6 };
  static constexpr i16 kSections = 18;
  static constexpr i16 kColdDrinks = 16, kHotDrinks = 17, kMenuSections = 18;
  static constexpr i16 kSalesLines = 12, kStatisticsLines = 14, kComplaintLines = 12;
  static constexpr i16 kLineHeight = 16, kFirstLineY = 136;
  static constexpr i16 kMonths = 120, kMaxMonthsPlayed = 119;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i16 kCheckBoxes = 12;

  // The entries a period covers (inclusive; first > last covers none) and
  // the months counted for an average; `none` when the period is read as
  // 0 before anything is summed (this year in the start month of the start
  // year, since the start with no month played).
  struct Range {
    i32 first = 0, last = -1, months = 0;
    bool none = false;
  };
  static Range period_range(i16 period, i32 month, i32 start_month, i32 year, i32 start_year, i32 played);
  static i16 months_played_at(i32 month, i32 start_month, i32 year, i32 start_year);
  // The current period on the game clock.
  Range current_range() const;

  // Range summers over entries first..last inclusive (first > last: 0); the
  // _nonzero forms also count the entries that are not 0.
  static float sum_float_range(const float* h, i32 first, i32 last);
  static i32 sum_short_range(const i16* h, i32 first, i32 last);
  static i32 sum_short_range(const u16* h, i32 first, i32 last);
  static i32 sum_byte_range(const i8* h, i32 first, i32 last);
  static i32 sum_byte_range(const u8* h, i32 first, i32 last);
  static float sum_float_range_nonzero(const float* h, i32 first, i32 last, i32* nonzero);
  static i32 sum_short_range_nonzero(const i16* h, i32 first, i32 last, i32* nonzero);
  static i32 sum_short_range_nonzero(const u16* h, i32 first, i32 last, i32* nonzero);
  static i32 sum_byte_range_nonzero(const i8* h, i32 first, i32 last, i32* nonzero);
  static i32 sum_byte_range_nonzero(const u8* h, i32 first, i32 last, i32* nonzero);

  // The period readers: the entry itself for this and last month; for the
  // longer periods the sum, or with `average` the mean over the months
  // counted (over the non-zero entries with `by_nonzero`). The 8-bit
  // reader keeps the sum and the mean as a signed 16-bit integer.
  i32 period_sum(const i16* h) const;
  i32 period_sum(const u16* h) const;
  float period_value(const float* h, bool average, bool by_nonzero) const;
  float period_rating(const i8* h, bool average, bool by_nonzero) const;
  float period_rating(const u8* h, bool average, bool by_nonzero) const;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open_page();
  void show();
  void hide();
  void tick();
  void draw_period_list(u8 layer);
  void on_selection_kind_change();
  void build_period_list();
  bool period_list_input();
  // The origin of the report window.
  i16 x0() const;
  i16 y0() const;
  // The selection's restaurants: the company's or the franchise's in list
  // order, or the one selected; gone positions are left out.
  std::vector<Firm*> selection_firms() const;
  // The player's company as it stands; null when there is none.
  static PlayerGroup* player_company();

  // ---- the rating page ----
  struct RatingFigures {
    float overall = 0, food = 0, service = 0, environment = 0, price = 0, complaints = 0;
    float decoration = 0, comfort = 0, view = 0, performance = 0;
    float franchise = 0;        // the plain consistency average
    float franchise_stars = 0;  // the average of its half stars
    bool has_franchise = false;
    i32 restaurants = 0;
  };
  // Averages over the selection's restaurants; all 0 without one.
  RatingFigures rating_figures() const;
  void draw_rating_page();
  void write_rating_page();
  // The value's whole part as full icons from the kind's x (or from `x`
  // when not 0), then one half icon with `half`.
  void draw_icons(i16 y, i16 kind, float value, bool half, i16 x = 0);
  static float half_stars(float rating);

  // ---- the sales page ----
  struct SalesSection {
    i16 first_line = 0;
    std::vector<std::unique_ptr<SalesRow>> rows;
  };
  void build_sales_rows();
  // Row `position` (1-based) of section k (1 to 18); null out of range.
  SalesRow* sales_row(i32 section, i32 position) const;
  void draw_sales_page();
  void write_sales_table();
  bool sales_page_input();
  i32 total_quantity(i32 item, i32 section) const;
  float average_price(i32 item, i32 section) const;
  float average_rating(i32 item, i32 section) const;
  // The row's restaurant by the selection kind; null when it is gone.
  Firm* row_firm(const SalesRow& row) const;
  // The row's recipe record, beverage id or menu-section item (1 or 2).
  i32 row_item_id(const SalesRow& row, i32 section) const;
  // The row's quantity in the period: its own for one restaurant, the
  // selection's total otherwise; 0 when its restaurant or item is gone.
  i32 row_quantity(const SalesRow& row, i32 section) const;
  // A row's figures in the period, as the sales table writes them.
  struct SalesFigures {
    const char* name = "";
    i32 quantity = 0;
    float price = 0, cost = 0, unit_profit = 0, profit = 0;
  };
  // False when its restaurant, its menu or its item is gone.
  bool sales_figures(const SalesRow& row, i32 section, SalesFigures& out) const;
  i32 sorting_section = 0;

  // ---- the other pages (repo_repo_pages.cpp) ----
  void draw_statistics_page();
  void write_statistics_page();
  void draw_income_page();
  void write_income_page();
  void draw_graph_page();
  void write_graph_page();
  void draw_complaints_page();
  void write_complaints_page();
  bool statistics_page_input();
  bool graph_page_input();
  bool complaints_page_input();
  void build_complaint_list();
  // Entry i (1-based) of the complaints list; null out of range.
  ComplaintEntry* complaint_at(i32 i) const;
  void count_opinions();
  void add_firm_complaints(Firm& firm);

  // The statistics page: rows 0 to 13, 0 to 14 with the restaurant count
  // of the company or a franchise first.
  i32 statistics_row_count() const;
  // A row's value as written ("" for a rating drawn as stars, or with no
  // record); `stars`/`half` give the rating row's icons.
  std::string statistics_text(i32 row, float* stars = nullptr, bool* half = nullptr) const;
  void write_statistics_values();
  // The last bitmap's result; kind 1 stars, kind 2 satisfaction faces.
  int draw_value_icons(float value, i16 y, i16 kind, bool half);

  // The income statement's values for the selection and the period.
  struct IncomeFigures {
    float revenue = 0, cost_of_sales = 0, gross = 0, expenses = 0, net = 0;
    float line[13] = {};  // categories 3 to 12
  };
  // False without a player company (labels only).
  bool income_figures(IncomeFigures& out) const;
  void write_income_values();

  // The graph page. Box 1 to 12's 120 values of the selection's record;
  // false without a record.
  bool graph_series(i32 box, i32* values) const;
  // The entries the graph period draws (first == last draws none).
  void period_range(i32& first, i32& last) const;
  bool only_check_box(i32 box) const;
  // The first and last dates the graph period spans; false when it has none.
  bool graph_dates(std::string& from, std::string& to) const;
  void plot_graph();
  i32 graph_range_max = 0, graph_range_min = 0, graph_zero_y = 0;

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D back_button, next_button;
  Button2D tabs[6];
  ScrollBar2D sales_scroll, statistics_scroll, complaints_scroll;
  i16 page = rating;
  i16 period = this_month;
  i16 saved_period = this_month;
  i16 graph_period = since_start;
  i16 kind_seen = -1;
  u8 period_list_open = 0;
  i16 months_played = 0;
  i16 remembered_kind = 0, remembered_franchise = 0, remembered_position = 0;
  u8 has_franchise = 0;
  Button2D check_boxes[kCheckBoxes];
  struct PeriodEntry {
    Button2D button;
    const char* text = nullptr;
    i16 row = 0;
    u8 present = 0;
  };
  PeriodEntry period_entries[5];
  PlayerGroup* company = nullptr;
  u32 closed_at = 0;
  std::array<SalesSection, kSections> sections;
  // The sales table's line count at its last scroll-range setting; -1
  // when the next draw must set it.
  i16 sales_line_count = -1;
  std::vector<std::unique_ptr<ComplaintEntry>> complaint_list;
  u16 opinion_count = 0;

 private:
  // The list's entries by what they merge on (repo_repo_pages.cpp).
  struct ComplaintIndex;
  void merge_firm_complaints(Firm& firm, ComplaintIndex& index);
  void take_company();
  void clear_sales_rows();
  void clear_period_list();
  void add_firm_sales_rows(Firm& firm, u16 position, u16 franchise, bool merge);
  void lay_out_sales_sections();
  bool section_holds(i32 section, i32 id) const;
  void page_images();
  void page_texts();
};

extern RepoRepo report_report_panel;
// The set "REPOREPO": the tabs, the period controls, the check boxes, the
// rating page's strips and icons, the sales page's strips and heads and the
// scroll bar's images.
extern BmpRes report_report_res;
