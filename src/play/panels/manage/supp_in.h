#pragma once
// SuppIn (global `supplier_panel`): the modal list in which the player
// chooses the supplier of one ingredient of a recipe among the company's
// suppliers that sell it, with the name it is sold under, its quality, its
// price and a gauge of the company's purchases. The recipe book opens it,
// draws it and sends it every input while it is visible.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Group;
class Texture;
struct Ingredient;

class SuppIn final : public Panel2D {
 public:
  static constexpr i32 kWidth = 599, kHeight = 335;
  static constexpr i32 kPageRows = 15;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr const char* kTexture = "Supplist";

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open(i32 mode, i32 recipe, i32 ingredient);
  void close();
  void update();
  void build_rows();
  void confirm();
  void reset_choice();

  static bool paint_row(Button2D* row, u8 layer);
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);

  // The player's company; null when there is none.
  static Group* company();
  // The position of a supply contract for (supplier position, ingredient
  // id) in the company's list; 0 when none.
  static i32 contract_of(i32 position, i32 ingredient_id);
  // Removes the contract unless another of the company's recipe
  // ingredients still buys that ingredient from that supplier.
  void drop_contract(i32 position, i32 ingredient_id) const;
  Ingredient* shown_ingredient() const;

  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Button2D reset_button, ok_button, cancel_button, close_button;
  ScrollBar2D scroll;
  std::vector<std::unique_ptr<Button2D>> rows;
  i32 mode = 0;
  u32 close_time = 0;
  i16 recipe = 0;
  i16 ingredient = 0;
  i16 current_row = 0;
  i16 x0 = 0, y0 = 0;

 private:
  void clear_rows();
};

extern SuppIn supplier_panel;
// The set "SUPPLIST".
extern BmpRes supplier_panel_res;
