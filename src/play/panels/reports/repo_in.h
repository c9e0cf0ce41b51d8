#pragma once
// RepoIn (global `report_panel`): the report window over the city, the
// frame of the four report pages (management, lists, reports, goals). It
// draws the background, title, tabs and close button, switches the pages
// and owns the selection every page reports on: the player's whole company
// (kind 0), one franchise (1) or one restaurant (2), named in a header with
// back and next buttons and chosen from a drop-down list of the player's
// franchises and of his restaurants grouped by city, each restaurant with
// its cuisine icon and its revenue and profit bars for the month.
#include <memory>
#include <vector>

#include "gfx/color_rgba.h"
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Firm;
class PlayerGroup;
class Texture;

class RepoIn : public Panel2D {
 public:
  static constexpr i16 kWidth = 631, kHeight = 407;
  static constexpr i16 kVisibleRows = 18;
  static constexpr i16 kRowHeight = 16;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kMaxWalkSteps = 3;
  static constexpr float kRevenueFull = 60000, kProfitFull = 30000;
  enum Page : i16 { management = 0, lists = 1, reports = 2, goals = 3 };
  enum Kind : i16 { company_kind = 0, franchise_kind = 1, restaurant_kind = 2 };
  // The management page's sub-pages on which the selection applies.
  static constexpr i16 kPolicySubPage = 0, kUniformsSubPage = 2;

  // A group of rows of the list: the player's franchises, or the player's
  // restaurants of one city (tagged by their position in his company).
  struct RowGroup {
    Button2D expand, collapse;
    std::vector<std::unique_ptr<Button2D>> rows;
    u8 expanded = 1;
    i16 heading_row = -1;
    i16 row_count = 0;
    i32 city = 0;  // the city record of a city group
  };

  // A list bar: the pixels cut off the 10-pixel image's top, and whether
  // it is the loss image ("SBAR_M").
  struct Bar {
    i32 cut;
    bool loss;
  };
  static Bar revenue_bar(float revenue_30_days);
  static Bar profit_bar(float profit_30_days);
  // A name shown whole, or cut to `keep` characters and "..." once it has
  // `keep` + 1 characters or more; true when it was cut.
  static bool cut_name(const char* name, size_t keep, char* out, size_t size);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void close();
  // The window or one of its pages shows (the city view's close-all asks).
  bool window_or_page_visible() const;
  void build_firm_list();
  void build_franchise_group();
  void build_city_groups();
  void set_list_mode(u8 mode);
  void tick();
  void draw_list(u8 layer);
  void select_next();
  void select_prev();
  bool selection_valid() const;
  void update_tab_states();
  // One press of back (-1) or next (+1): a step, then more while the
  // selection is not valid, three in all at most; then the sales rows.
  void step_selection(i32 direction);
  bool franchise_input();
  bool list_input();
  // The shared plotter; uses nothing of the window.
  static i32 draw_line_chart(i32 x1, i32 y1, i32 x2, i32 y2, const i32* values, i32 first, i32 last, i32 max, i32 min,
                             ColorRGBA colour);

  // The origin of the window on the screen.
  i16 x0() const { return x1; }
  i16 y0() const { return y1; }
  // Whether the header, back and next and the list apply: the reports
  // page, or the management page on its policy or uniforms sub-page.
  bool selector_shown() const;
  // The row's y on the screen, and whether it lies in the 18 shown.
  i16 row_y(i16 row) const;
  bool row_visible(i16 row) const;
  // The player franchises counted as the list's group counts them.
  i32 player_franchise_count() const;
  // The player's restaurants standing in a city, counted over the city's
  // own restaurant list.
  i32 player_restaurants_in(i32 city) const;
  void set_scroll_range();

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D all_row, close_button, back_button, next_button;
  Button2D tabs[4];
  std::vector<std::unique_ptr<RowGroup>> city_groups;
  RowGroup franchise_group;
  i16 page = management;
  i16 kind = company_kind;
  u8 list_mode = 1;
  i16 position = 1;
  i16 selected_city = 0;
  i16 selected_franchise = 0;
  u8 list_open = 0;
  u8 cities_built = 0;
  u8 franchises_built = 0;
  PlayerGroup* company = nullptr;
  ScrollBar2D scroll;
  i16 total_rows = 1;
  i16 visible_rows = kVisibleRows;
  u32 closed_at = 0;

 private:
  void take_company();
  void take_texture();
  void discard_franchise_group();
  void discard_city_groups();
  void discard_list();
  void number_rows();
  void pop_rows();
  void toggle_group(RowGroup& g, bool expand);
  bool group_input(RowGroup& g, bool franchises);
  void choose_row(RowGroup& g, const Button2D& row, bool franchises);
  void click_tab(i16 to);
  void check_list();
  void draw_header(u8 layer);
  void draw_group(RowGroup& g, u8 layer, bool franchises);
  void draw_group_texts(const RowGroup& g, bool franchises);
  void draw_bars(Firm& f, i16 y);
  void make_group_buttons(RowGroup& g);
  // The four pages of the window, each a panel of its own.
  void show_page(i16 p);
  void hide_page(i16 p);
  bool page_visible(i16 p) const;
  i16 management_sub_page() const;
  void build_sales_rows();
  void close_page_drop_downs();
};

extern RepoIn report_panel;
// The set "REPORT": the frame, the tabs, the header, the list's images and
// the scroll bar's.
extern BmpRes report_panel_res;
