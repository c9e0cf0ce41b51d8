#pragma once
// BuilBdIn (global `building_resturant_building_detail_panel`): the first
// step of founding a restaurant. It lists the buildings for sale and the
// empty plots of the city shown, shows the picked site's street, size,
// price, view and traffic, flies the camera there, pulses a green rectangle
// on a picked plot, and hands the site to the independent panel.
#include <memory>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Building;
class EmptySpace;
class Texture;

class BuilBdIn : public Panel2D {
 public:
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i16 kRowHeight = 16;
  static constexpr i16 kFirstRowY = 264;
  static constexpr i16 kLastBuildingRowY = 408;
  static constexpr i16 kLastPlotRowY = 392;
  static constexpr u8 kNone = 0, kPlot = 1, kBuilding = 2;

  // A line of the site list: its button and the occupier it names.
  struct SiteRow {
    Button2D button;
    u16 occupier = 0;
  };

  // The occupier as a building for sale, or as an empty plot; null when it
  // is gone or of another kind.
  static Building* site_building(u16 occupier);
  static EmptySpace* site_plot(u16 occupier);
  // The green of the plot highlight at a frame time.
  static u8 pulse_green(u32 now);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void close();
  void cancel_location_pick();
  // Has the next drawing build both site lists anew.
  void clear_selection();
  u8 get_mode() const { return mode; }
  void set_mode(u8 m) { mode = m; }
  // Occupier record of the selected row, 0 when the selection is invalid.
  u16 selected_building() const;
  u16 selected_plot() const;
  i32 count_offered_buildings() const;
  bool draw_plot_highlight();
  void choose_site(i32 index, u8 site_mode);
  void refresh_lists();
  void update();
  // The y of a row after the last drawing's move.
  i16 building_row_y(i32 i) const { return building_rows[i].button.y1; }
  i16 plot_row_y(i32 i) const { return plot_rows[i].button.y1; }

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D close_button, confirm_button, cancel_button;
  ScrollBar2D scroll_bar;
  std::unique_ptr<SiteRow[]> building_rows, plot_rows;
  i16 building_count = 0, plot_count = 0;
  i16 selected_building_row = 0, selected_plot_row = 0;
  u8 mode = 0;
  i16 city = 0;
  u32 closed_at = 0;
  // The building list was built once; the lists are to be built anew.
  u8 lists_made = 0, lists_stale = 0;
  // The price scales of plots and buildings, read on first use.
  float land_scale = 0, building_scale = 0;
  // Which headings the last drawing showed.
  u8 building_heading_shown = 0;
  i16 plot_heading_y = -1;

 private:
  void build_building_list();
  void build_lot_list();
  void make_rows(std::unique_ptr<SiteRow[]>& rows, i16 old, i16 count, const u16* occupiers);
  void draw_rows(u8 layer);
  void fill_row(u8 layer, SiteRow& row, i16 y, bool plot);
  void draw_details();
  void set_tooltips();
  void fly_to(u16 occupier);
};

extern BuilBdIn building_resturant_building_detail_panel;
// The set "BUILBDIN".
extern BmpRes building_resturant_build_detail_res;
