#pragma once
// TopBar (global `top_menu_bar`): the strip across the top of the city
// view. It shows the company's cash and last month's profit, the seat
// occupancy, name, cuisine and stars of the restaurant whose interior is
// shown and the name of the city shown; it steps between cities and the
// player's restaurants, drops down lists of both, leaves an interior for
// the street and toggles the city map. Under its right end it shows the
// shown restaurant's satisfaction box and, at a new satisfaction level,
// a centred notice that waits for OK (top_bar_satisfaction.cpp).
//
// A plain panel: init and release by the game's loader, draw, draw_lists,
// draw_level_up_notice and the two inputs by the city view. Every position
// comes from the screen size at init.
#include <functional>
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Firm;
class Texture;

class TopBar {
 public:
  static constexpr i16 kStripBottom = 23;
  static constexpr i16 kRowHeight = 20;
  static constexpr i16 kListTop = 24;
  static constexpr i16 kVisibleRows = 7;
  static constexpr i16 kNoticeWidth = 400, kNoticeHeight = 305;
  static constexpr i8 kCueLevelUp = 28;
  static constexpr i16 kCursorWait = 8;

  // The strip's five section origins and four spacers for a screen width:
  // single-precision sums piece by piece, only the stored values truncated.
  // A spacer whose end lies before its start is not drawn.
  struct Layout {
    float s;
    i16 x[5];
    i16 spacer_from[4], spacer_to[4];
  };
  static Layout layout(i16 screen_w);
  // The notice box's top-left corner.
  static i16 notice_x(i16 screen_w) { return i16((screen_w - kNoticeWidth) / 2); }
  static i16 notice_y(i16 screen_h) { return i16((screen_h - kNoticeHeight) / 2); }

  // The city the previous and next city buttons choose from slot k among
  // slots 1..last, `holds` telling which slots hold a city; k when none
  // qualifies.
  using SlotTest = std::function<bool(i32 slot)>;
  static i32 prev_city_slot(i32 k, i32 last, const SlotTest& holds);
  static i32 next_city_slot(i32 k, i32 last, const SlotTest& holds);

  // Whole stars of a rating and the half-star flag, with `fixed_stars`
  // (FIRMRATI 5STAR) in place of the whole count when it is 0..5.
  static i32 stars_of(i32 rating, i32 fixed_stars, bool* half);
  // Last month's sales less its expenses plus its other income, of the
  // player's company; 0 without one.
  static float last_month_profit();

  void init();
  void release();
  void draw(u8 layer);
  void draw_lists(u8 layer);
  bool input();
  bool prev_firm();
  bool next_firm();
  // False while a panel that a step or a list choice must not disturb is
  // shown.
  static bool no_blocking_panel();
  void hide() { visible = 0; }
  void show() { visible = 1; }
  void set_current_city(i32 slot) {
    current_city = i16(slot);
    city_rows_valid = 0;
  }
  // Closes every city-view panel that the bar's world knows of.
  void close_all_panels();
  // The map button's click: the panels the map stands in for close, then
  // the map opens (from an interior, out in the street) or closes.
  void map_button_pressed();
  void draw_stars(i16 x, i16 y, const Firm& f);
  void draw_list_frame(i16 x, i16 y, i16 width, i16 rows);
  bool paint_scroll_bar(u8 layer);

  // ---- the satisfaction box and the level-up notice ----
  void draw_satisfaction(u8 layer);
  // The box's figures for the restaurant.
  const char* satisfaction_text(const Firm& f) const;
  void draw_level_up_notice(u8 layer);
  bool level_up_notice_input();
  // The notice ended: its flag cleared and OK hidden.
  void end_notice();
  // The view's pass ends after the notice's input while this holds.
  bool modal_open() const { return visible && notice_shown; }
  void close_lists() { city_list_open = 0, firm_list_open = 0; }

  struct FirmRow {
    Button2D button;
    u16 city = 0;      // the city's slot
    u16 position = 0;  // in that city's restaurant list
  };
  struct CityRow {
    Button2D button;
    u16 city = 0;
  };

  i16 strip[4] = {};  // left, right, top, bottom
  Button2D prev_city_button, next_city_button;
  Button2D prev_firm_button, next_firm_button;
  Button2D leave_button, map_button;
  Button2D ok_button;
  std::vector<std::unique_ptr<CityRow>> city_rows;
  std::vector<std::unique_ptr<FirmRow>> firm_rows;
  Texture* bar_texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  ScrollBar2D scroll;
  i16 visible_rows = kVisibleRows;
  i16 x[5] = {};
  float spacing = 0;
  i16 spacer_from[4] = {}, spacer_to[4] = {};
  i16 city_row_count = 0;
  i16 city_slots_built = -1;  // the slot count the city rows were built for
  i16 current_city = 0;
  i16 firm_row_count = 0;
  i16 current_firm = 0;
  u8 city_list_open = 0;
  u8 city_rows_valid = 0;
  u8 firm_list_open = 0;
  u8 firm_rows_valid = 0;
  u8 visible = 0;
  u8 notice_shown = 0;
  i16 notice_rating = 0;
  float notice_customers = 0;
  // Buttons painted by the last layer-1 draw; the others report nothing.
  u8 firm_buttons_painted = 0, city_buttons_painted = 0;

 private:
  void keep_rows_current();
  void build_city_rows();
  void build_firm_rows();
  // The restaurant a row names, or null (the rows then marked invalid)
  // when its city, position, restaurant or owner no longer match.
  Firm* row_firm(const FirmRow& row);
  void draw_strip();
  void draw_figures();
  void draw_city_list(u8 layer);
  void draw_firm_list(u8 layer);
  bool firm_list_input();
  bool city_list_input();
  bool buttons_input();
  void step_city(bool forward);
  void choose_city(i32 slot, bool close_restaurant_panel);
  void leave_interior();
  // Shows a restaurant's interior at its main storey with the camera on it.
  void show_firm(Firm& f);
  bool step_firm(bool forward);
  void destroy_rows();
};

extern TopBar top_menu_bar;
// The set "TOPBAR": the strip, its buttons, the list rows and frame, the
// satisfaction box and the level-up notice.
extern BmpRes top_bar_res;
