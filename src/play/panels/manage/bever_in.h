#pragma once
// BeverIn (global `beverage_panel`): the check list of every beverage of the
// table, in two groups by type, with which the food menu designer chooses
// the beverages of the menu it edits or the one beverage of a set menu. OK
// writes the checked beverages within the per-type limits and offers the
// alcohol licence when an alcoholic one is checked and the restaurant has
// none.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"

class BmpRes;
class Texture;

class BeverIn : public Panel2D {
 public:
  static constexpr i16 kWidth = 263, kHeight = 260;
  static constexpr i16 kRowStep = 14;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i16 kColdDrinks = 16, kHotDrinks = 17;
  static constexpr const char* kTexture = "BeverIn";

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_taken) override;
  bool Draw(u8 layer) override;

  // Shows the panel with the beverages of `target_list` checked.
  void open_for_menu();
  void close();
  void update();
  // Writes the checked beverages into the target list, then closes and
  // hands the designer its rebuilt lines; nothing while no restaurant is
  // viewed.
  void apply();
  static bool draw_beverage_button(Button2D* button, u8 layer);

  // The menu limit of a beverage type: the type record's third limit; 0
  // for a type the table lacks.
  static i32 type_limit(i32 type);
  // The gameplay price of the licence, read once.
  static float licence_cost();
  // The checked beverages per type (16, 17) and whether one is alcoholic.
  void count_checked(i32* cold, i32* hot, bool* alcoholic) const;
  // The OK button's check: the limit pop-up, the licence offer or the
  // selection applied.
  void confirm();

  BmpRes* bitmap_set = nullptr;
  Texture* texture = nullptr;
  Button2D ok_button, cancel_button, close_button;
  // The panel owns every beverage button; the two lists point into it,
  // sorted by name.
  std::vector<Button2D*> type16_buttons, type17_buttons;
  PopUpWin licence_popup, limit_popup;
  u8 target_list = 0;
  u32 close_time = 0;

 private:
  void paint_rows(const std::vector<Button2D*>& rows, i16* y, u8 layer);
  void check_from_menu();
  void apply_to_section();
  void apply_to_menu();
  bool row_input(Button2D& b);
  std::vector<std::unique_ptr<Button2D>> owned_;
};

extern BeverIn beverage_panel;
// The set "BEVERIN".
extern BmpRes beverage_panel_res;
