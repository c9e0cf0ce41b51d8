#pragma once
// ChefAsIn (global `chef_assignment_panel`): the small window that puts a
// chef of the viewed restaurant to one recipe. It shows the chef in 3D with
// popularity, rating and recipe-skill gauges, years of service, salary and
// age, steps through the chefs and lets the player choose which ingredients
// of the chef's inventory go into the recipe. Three callers, one at a time:
// the food menu designer for a dish (its chef and set-aside stock), the
// cooking stage for a contest entry (its chosen stock) and the offer-a-dish
// panel for its offer (`chef_unit`, `inventory_ids`).
#include <memory>
#include <vector>

#include "platform/types.h"
#include "play/panels/people/cust4_dlg.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Recipe;
class Texture;
class UnitChef;
struct FoodMenuDish;
struct InventoryRecord;

// What a contest entry shows the panel: its recipe (a `recipe_array`
// record) and the inventory records chosen for it.
struct ChefAsContestEntry {
  i16 recipe = 0;
  std::vector<i16> chosen;
};

class ChefAsIn final : public Panel2D {
 public:
  static constexpr i32 kWidth = 344, kHeight = 283;
  static constexpr i32 kPageRows = 5, kRowHeight = 32;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr const char* kTexture = "ChefAss";
  // The preview's viewport and camera, relative to the panel.
  static constexpr i32 kViewX1 = 18, kViewY1 = 71, kViewX2 = 72, kViewY2 = 149;
  static constexpr i32 kGaugeWidth = 79;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open_for_dish(i32 dish_position);
  void open_for_contest(i32 chef_unit);
  void open_for_offer(i32 chef_unit);
  void close();
  void update();
  void render_preview();

  // The chef at a 1-based position of `chefs`; null outside it or for a
  // unit that is no chef.
  UnitChef* chef_at(i32 position) const;
  UnitChef* shown_chef() const { return chef_at(chef_pos); }
  // Dish mode: the dish of the food menu the designer shows; null when the
  // menu or the dish is gone.
  FoodMenuDish* current_dish() const;
  // The recipe of the mode: the dish's, the contest entry's or the offer's.
  Recipe* mode_recipe() const;
  void build_chef_list();
  // Mark mode 1 from the dish's stock, 2 from `chosen`.
  void build_rows(i32 mark_mode);
  void build_offer_rows();
  void commit_selection();
  void show_chef(i32 unit_recno);
  void clear_lists();
  void clear_preview();
  void setup_scene();
  // The visible rows laid out at their places of the scroll position.
  void layout_rows();

  static bool paint_row(Button2D* row, u8 layer);
  static bool paint_check_box(Button2D* box, u8 layer);
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);

  i16 x0 = 0, y0 = 0;
  Texture* panel_texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Button2D btn_ok, btn_cancel, btn_close, btn_prev, btn_next, btn_assign, btn_reset;
  ScrollBar2D scroll_bar;
  Cust4Dlg::Figure figure;
  i16 dish_pos = 0;
  i16 chef_pos = -1;
  u32 close_time = 0;
  i16 assigned_chef = 0;
  u8 contest_mode = 0, offer_mode = 0;
  std::vector<i16> chefs;
  std::vector<std::unique_ptr<Button2D>> rows;
  std::vector<i16> chosen;
  // The entry the cooking stage shows, set before a contest opening; null
  // opens the contest mode empty.
  ChefAsContestEntry* contest_entry = nullptr;

 private:
  void clear_rows();
  // Rows of the chef at `chef_pos` for the recipe: its ingredient records
  // the recipe lists and uses.
  void make_rows(const Recipe* R);
  // A stepped chef position, wrapping round the list.
  void step_chef(i32 delta);
  bool dish_input();
  // The contest and offer modes' rows: a click pops the other rows of the
  // same ingredient.
  bool free_rows_input();
  bool contest_input();
  bool offer_input();
  // Pops every other row of the clicked row's kind and ingredient.
  void pop_same_ingredient(const Button2D& clicked);
  std::vector<i16> pushed_rows() const;
};

extern ChefAsIn chef_assignment_panel;
// The set "CHEFASS".
extern BmpRes chef_assignment_res;
