#pragma once
// RecipeIn (global `recipe_menu_interface`): the recipe book. The company's
// recipes in tabs by dish type, each with its picture, a turning dish, its
// ingredients (quality, optional ones, supplier per ingredient), equipment,
// cooking time, price, quality and menu rank; the player duplicates a
// recipe, puts it on the viewed restaurant's menu or a set menu, or goes to
// the food menu designer. Scripts, the offer-a-dish panel, the
// buy-ingredients panel and the cooking contests reuse it with most
// buttons hidden.
//
// A plain panel: the game's loader creates and destroys it, the city and
// place views draw it and feed it input, the frame step updates it.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"

class Actor;
class BmpRes;
class CookCont;
class Firm;
class FoodMenu;
class PanelActorList;
class Recipe;
class Texture;
class View3D;
struct Ingredient;

// One ingredient of the shown recipe: its row and small buttons.
struct RecipeIngredientRow {
  Button2D row, quality_up, quality_down, enable, disable, supplier;
  u16 ingredient = 0;  // `ingredient_array` record
};

struct RecipeTypeSlot {
  Button2D tab;
  // Rows tagged with their `recipe_array` record.
  std::vector<std::unique_ptr<Button2D>> rows;
};

class RecipeIn {
 public:
  static constexpr i32 kWidth = 631, kHeight = 407;
  static constexpr i32 kTypes = 15;
  static constexpr i32 kDropRows = 6;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr u32 kPopupDelayMs = 500;
  static constexpr float kTurnMsPerRadian = 7000.0f;
  static constexpr float kMinPitch = 0.3490658f, kMaxPitch = 1.5707964f, kMaxDragStep = 2.9670597f;

  RecipeIn() = default;
  RecipeIn(const RecipeIn&) = delete;
  RecipeIn& operator=(const RecipeIn&) = delete;

  void create();
  void destroy();

  // ---- opening, lists and selection ----
  void open(i32 recipe_class, i32 type, i32 res_id, i32 recipe, i32 min_match, i32 ingredient_count,
            const i16* ingredient_ids);
  void open_for_selected_firm();
  void open_recipe_menu(i32 res_id);
  void open_for_offer(i32 res_id);
  void open_for_ingredients();
  void select_recipe(i32 recipe);
  // What a tab's click does: the slot (0-based) becomes the current list on
  // the recipe last shown in it, or its first.
  void switch_tab(i32 index);
  void close();
  void reset();
  void clear_selection();
  void update();
  bool is_open() const { return open_flag != 0; }
  void set_open_flag() { open_flag = 1; }

  void build_lists(i32 recipe_class, i32 type, i32 res_id, i32 recipe, i32 min_match, i32 ingredient_count,
                   const i16* ingredient_ids);
  void build_menu_lists();
  i32 recipe_of_row(i32 n) const;
  void show_group(i32 g);
  void show_recipe();
  void build_ingredient_rows();
  void setup_lights();

  // ---- drawing ----
  void draw(u8 layer);
  void render_view();
  void draw_overlay(u8 layer);
  void render_popup_view();
  static bool paint_recipe_row(Button2D* row, u8 layer);
  static bool paint_ingredient_row(Button2D* row, u8 layer);
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);
  void draw_recipe_facts(u8 layer);
  void draw_ingredients(u8 layer);
  void set_help_areas();
  // Left and top of the cuisine icons drawn up-left from (x2, y2).
  void draw_class_icons(u8 layer, i32 x2, i32 y2, i32 recipe, i32* left, i32* top);
  void draw_dropdown(u8 layer);

  // ---- input and editing ----
  bool input();
  bool script_input();
  bool offer_input();
  bool contest_input(CookCont& contest, bool consumed);
  bool dropdown_input();
  bool ingredient_input();
  bool can_change_quality(i32 ingredient) const;
  bool can_choose_supplier(i32 ingredient) const;
  void duplicate_recipe();
  void add_to_menu();

  // ---- what the drawing and input share ----
  Recipe* shown() const;
  static Firm* viewed_firm();
  static FoodMenu* viewed_menu();
  RecipeTypeSlot* current_slot();
  const RecipeTypeSlot* current_slot() const;
  bool any_popup_open() const { return confirm.is_open() || view_popup.is_open() || message.is_open(); }
  // The number of clock icons for a total cooking time; N the minutes of
  // one clock.
  static i32 clock_count(i32 total_time, i32 n);
  // The quality level a click d pixels into the quality bar sets.
  static i32 quality_of_bar_click(i32 d);
  // A recipe's quality as the facts show it: (stock quality + base) / 2
  // rounded half away from zero.
  static i32 shown_quality(const Recipe& r);
  // The catalogue's secret ingredients (its "T" flag): no quality scale of
  // their own, shown with a question mark.
  static bool ingredient_secret(i32 ingredient_id);
  // A cooking-contest place is on the screen; its contest's phase (-1
  // none).
  static bool place_contest_shown();
  static i32 contest_phase();

  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Button2D duplicate, close_button, to_menu, designer, all_recipes, menu_recipes, group_left, group_right;
  Button2D contest, contest_prev, contest_next, prev_recipe, next_recipe;
  ScrollBar2D scroll;
  PopUpWin confirm, view_popup, message;
  BmpRes* bitmap_set = nullptr;
  Texture* interface_texture = nullptr;
  BmpRes* picture_set = nullptr;
  Texture* picture_texture = nullptr;
  i16 shown_group = 0;
  i16 row = 0;
  i32 type_index = -1;
  i32 recipe = 0;
  float price = 0;
  i16 last_recipe[kTypes] = {};
  u32 close_time = 0;
  u32 dropdown_time = 0;
  u8 open_flag = 0;
  u8 dropdown_open = 0;
  u8 menu_only = 0;
  u8 menu_section = 0;
  u8 script_mode = 0;
  u8 offer_mode = 0;
  u8 ingredients_mode = 0;
  u8 created = 0;
  Scene scene;
  std::unique_ptr<View3D> dish_view;
  std::unique_ptr<PanelActorList> actors;
  i32 dish_actor = 0, plate_actor = 0;
  std::unique_ptr<View3D> popup_view;
  Texture* menu_texture = nullptr;
  RecipeTypeSlot slots[kTypes];
  std::vector<std::unique_ptr<RecipeIngredientRow>> required_rows, optional_rows;
  // The mouse position of the last drag step.
  i32 drag_x = 0, drag_y = 0;

 private:
  void mode_buttons(bool player_mode);
  void remove_actors();
  void empty_slots();
  void push_only(RecipeTypeSlot& slot, i32 position);
  void push_tab(i32 index);
  void step_recipe(i32 by);
  void step_contest_recipe(i32 by);
  void rebuild_after_duplicate();
  bool tab_input();
  bool close_dropdown_outside();
  bool dropdown_header_input(bool offer);
  bool view_popup_input();
  bool drag_turn(View3D* view);
  void turn_view(View3D* view, float radians);
  bool view_area_press() const;
  void cursor_and_popup();
  bool right_click_anywhere() const;
  bool over_row(const RecipeIngredientRow& r) const;
  void place_ingredient_rows(std::vector<std::unique_ptr<RecipeIngredientRow>>& rows, i32 y, bool optional, u8 layer);
};

extern RecipeIn recipe_menu_interface;
// The sets "RECIPGEN" (the book) and "RECIPREV" (the recipe pictures).
extern BmpRes recipe_menu_res;
extern BmpRes recipe_preview_res;
