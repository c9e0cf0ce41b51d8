#pragma once
// EndMonthIn (global `end_of_month_report`): the income summary of the month
// just closed, shown at each month end while the scenario runs: revenue,
// costs and profit as daily averages and month totals, first for the viewed
// restaurant (when the company has several), then for the whole company.
// It waits, drawing nothing, until every restaurant of the company has
// closed for the day; while it is up the game stays paused and the clock
// may not skip closed hours.
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class Group;
class Texture;

class EndMonthIn : public Panel2D {
 public:
  static constexpr i16 kWidth = 599, kHeight = 425;
  static constexpr u32 kIdleCloseMs = 50000;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i8 kReportCue = 26;
  static constexpr int kCategories = 13;
  static constexpr int kMaxRows = 14;

  // The last closed month's books of the page's source.
  struct Figures {
    float m[kCategories] = {};  // category totals
    float cost_of_sales = 0;    // categories 1 and 2
    float expenses = 0;         // categories 1 to 11
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void prepare();
  void show();
  void close();
  void update();

  // The window's corner on the screen.
  static i16 origin_x();
  static i16 origin_y();
  // The month before the clock's month (December of the year before after
  // January).
  static void report_month_of(u32 clock_month, u32 clock_year, i32* month, i32* year);
  // The calendar's length of the month.
  static i32 month_days(i32 month, i32 year);
  // value ÷ days in floating point, truncated toward zero.
  static i32 daily_average(float value, i32 days);

  // The source of the page: the viewed restaurant on the restaurant page
  // while one is viewed, else the company.
  Figures figures() const;
  // The net row: revenue − cost of sales − operating costs + category 12.
  static float net_result(const Figures& f);
  // The restaurant page is up and a restaurant is still viewed.
  bool showing_restaurant() const;
  // The ENDMONTH texts of the rows the page shows, in their order (the two
  // fixed rows last); their count.
  static int shown_rows(bool company_page, i16 (&texts)[kMaxRows]);

  Button2D proceed;
  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Group* company = nullptr;
  i32 report_month = 1, report_year = 0;
  u8 active = 0;
  u8 restaurant_page = 0;
  u8 music_pending = 0;
  i16 last_x = 0, last_y = 0;
  u32 last_activity = 0;
  u32 closed_at = 0;

 private:
  void paint_bars(int kind, int count, i16 top) const;
  void paint_figures() const;
  void update_report_month();
};

extern EndMonthIn end_of_month_report;
extern BmpRes end_of_month_report_res;

namespace menus {
// One of the screens a month-end screen waits behind or never opens over:
// the title, the campaign choice, the sandbox set-up, the credits or the
// demo screen.
bool title_side_visible();
// The recipe research report is up.
bool research_report_visible();
}  // namespace menus
