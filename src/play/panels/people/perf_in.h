#pragma once
// PerfIn (global `performance_panel`): the booking panel of a stage of the
// viewed restaurant. It lists, under a header, the performance groups the
// player's company can book that no restaurant of it has hired and that
// suit the stage, eight rows at a time, the first row standing for no
// performance; OK books the chosen group (the old one released with its
// cost booked, its window kept) or removes the group.
//
// perf_in.cpp is the panel's life, its list, input and booking;
// perf_in_draw.cpp the drawing and the row and scroll-bar painters.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Group;
class ItemStage;
class Texture;

// One cell of a list row.
struct PerfListCell {
  static constexpr u8 kLeft = 1, kCentre = 2, kRight = 3, kStars = 10, kEmpty = 255;
  u8 kind = kEmpty;
  char text[36] = {};
  float rating = 0;  // the star cell's rating, 0..100
  u16 width = 0;
};

// A row: its button, the PERFG record it books (0: no performance) and
// its five cells.
struct PerfListRow {
  static constexpr i32 kCells = 5;
  Button2D button;
  u16 group_id = 0;
  PerfListCell cells[kCells];
};

class PerfIn final : public Panel2D {
 public:
  static constexpr i16 kX = 100, kY = 100, kWidth = 582, kHeight = 266;
  static constexpr i32 kPage = 8, kRowHeight = 20;
  static constexpr u16 kCellWidths[PerfListRow::kCells] = {120, 125, 130, 85, 80};
  static constexpr u32 kTextureHoldMs = 10000;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open(i32 stage_item);
  void close();
  void update();
  void clear_list();
  void build_list();
  // Appends the row of a PERFG record (0: no performance) below the others.
  void add_row(u16 group_id);
  // The booking of the selected row on the stage.
  void apply_booking();

  // The stage; null when its item is gone or no stage.
  ItemStage* stage() const;
  // The rows shown from the bar's position: first and last, 1-based.
  i32 first_visible() const;
  i32 last_visible() const;

  static bool paint_perf_list_row(Button2D* row, u8 layer);
  static bool paint_perf_list_scroll_bar(ScrollBar2D* bar, u8 layer);

  Texture* texture = nullptr;
  BmpRes* bmp_res = nullptr;
  Group* company = nullptr;
  Button2D ok_button, cancel_button, close_button;
  i16 stage_recno = 0;
  Button2D header_row;
  PerfListCell header_cells[PerfListRow::kCells];
  ScrollBar2D scroll_bar;
  i16 selected_row = 0;
  std::vector<std::unique_ptr<PerfListRow>> rows;
  u32 close_time = 0;
  // The list drawn kind by kind (frames, stars, texts) rather than row by
  // row: the same picture in fewer draws.
  bool grouped_rows = true;

 private:
  bool list_input();
  void place_visible_rows();
  // One part of the header and of every visible row (perf_in_draw.cpp).
  void paint_row_part(int part);
};

extern PerfIn performance_panel;
