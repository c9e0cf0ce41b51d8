#pragma once
// RestPane (global `restaurant_panel`): the restaurant overview at the
// screen's left edge. The list view shows the player's restaurants grouped
// by city, each with its cuisine icon and its revenue and profit bars; a
// click flies to a restaurant, a double click opens the detail view (its
// address, type, size, figures, stars and a chart of the last twelve
// months) and enters it. Not a Panel2D: the panel lists call its steps.
#include <memory>
#include <vector>

#include "gfx/color_rgba.h"
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class City;
class Firm;
class PlayerGroup;
class Texture;

class RestPane {
 public:
  static constexpr i16 kRowHeight = 16, kListTop = 80;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i16 kPlayerGroup = 1;
  static constexpr ColorRGBA kProfitColour{255, 255, 102, 255}, kRevenueColour{224, 0, 0, 255};
  enum View : i16 { list_view = 0, detail_view = 1 };

  // The frame class of a screen height: its last column and row, the list
  // rows shown, the panel's bottom edge and the scroll bar's lower end.
  struct FrameClass {
    i16 last_column, last_row, visible_rows, bottom, bar_end;
  };
  static FrameClass frame_class(i32 screen_h);
  // The chart's entries first..last of the 120 monthly ones, from the
  // calendar months (1..12) and years of now and of the start.
  static void chart_months(i32 month, i32 start_month, i32 year, i32 start_year, i32* first, i32* last);
  // Whole stars and the half flag of a 0..100 rating; `fixed` 0..5
  // replaces the whole count.
  static i32 stars_of(i32 rating, i32 fixed, bool* half);
  // The image of a cuisine class 1..6 (null for another), a city's name.
  static const char* cuisine_icon(const Firm& f);
  static const char* city_name(i32 city);
  // The heading row of each city from its listed count and expanded flag
  // (-1 before any row); answers the total rows.
  static i16 number_headings(const i16* listed, const u8* expanded, size_t n, i16* headings);

  // One city of the list: its heading's buttons and one row button per
  // position of the city's restaurant list when built (null for none).
  struct CityGroup {
    Button2D expand, collapse;
    std::vector<std::unique_ptr<Button2D>> rows;
    u8 expanded = 1;
    i16 heading_row = -1;
    i16 row_count = 0;
  };

  void init();
  void release();
  void open();
  void show();
  void hide();
  void after_hide() {}
  bool is_open() const { return open_flag != 0; }
  void tick();
  void build_list();
  void layout_rows();
  void draw(u8 layer);
  bool handle_input();
  void go_to_firm(bool enter);
  // The bottom bar's way in: the detail view of the restaurant inside,
  // else the list.
  void open_for_city_view();

  // The shown restaurant; the position reads as 1 beyond the city's count.
  Firm* shown_firm();
  // The city's restaurants that pass the filter.
  i32 listed_in(i32 city) const;
  i16 row_y(i16 row) const { return i16(kListTop + kRowHeight * (row - scroll.pos)); }
  bool row_shown(i16 row) const;
  // The 120 values the chart plots: income less expenses, or income.
  static void chart_values(const Firm& f, bool profit, i32* out);
  // The back and next buttons apply: more than one restaurant in all the
  // cities and no tutorial.
  bool stepping_allowed() const;

  i16 shown_position = 1;
  i16 shown_city = 0;
  i16 view = list_view;
  Button2D switch_button, close_button, back_button, next_button, profit_toggle, revenue_toggle, report_button;
  ScrollBar2D scroll;
  i16 bar_end = 0;
  i16 total_rows = 0;
  i16 visible_rows = 0;
  u8 open_flag = 0;
  u8 list_built = 0;
  i16 filter = 0;
  City* current_city = nullptr;
  PlayerGroup* company = nullptr;
  BmpRes* bitmaps = nullptr;
  Texture* texture = nullptr;
  u32 closed_at = 0;
  i16 frame_rect[4] = {};
  i16 bottom = 0;
  std::vector<std::unique_ptr<CityGroup>> city_groups;
  // The chart's last plotted range of each curve (profit, revenue); -1
  // when the curve was left out.
  i32 plotted_first[2] = {-1, -1}, plotted_last[2] = {-1, -1};

 private:
  void take_company();
  bool firm_listed(const Firm* f) const;
  void set_scroll_range();
  void pop_rows();
  void draw_frame(u8 layer);
  void draw_list(u8 layer);
  void write_list();
  void draw_row_bars(Firm& f, i16 y);
  void draw_detail(u8 layer);
  void write_detail(Firm& f);
  void draw_stars(const Firm& f);
  void draw_chart(const Firm& f);
  void paint_detail_buttons(u8 layer);
  bool list_input();
  bool detail_input();
  bool click_row(i32 city, CityGroup& g, Button2D& b, i32 position);
  void follow_viewed_firm();
};

extern RestPane restaurant_panel;
// The set "RESTPANE": the frame, the buttons, the list's and the detail
// view's images and the scroll bar's.
extern BmpRes restaurant_panel_res;
