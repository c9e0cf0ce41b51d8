#pragma once
// CCcksIn (global `cook_cont_cs_panel`): the cooking stage panel of a
// contest round over the arena. In the choosing phase the player picks the
// cook among the entered chefs, the recipe among those that meet the round
// (two arrows or the recipe book), hands over ingredients and presses cook;
// while the round cooks a progress bar runs and a button starts a skill
// mini-game. The chef sheet (requirement, dish ratings, portrait, skill
// table, recipe skills), a rival's shorter sheet and the chosen dish turning
// in a small 3D window are drawn over the arena; a quit box ends the
// contest.
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class CookCont;
class CookContDef;
class DynArray;
class PanelActorList;
class Recipe;
class Texture;
class UnitPlayer;
class View3D;
struct CookContCompetitor;
struct CookContRound;

// One row of the recipe skill list.
struct ContestSkillRow {
  u8 kind = 0;    // 0 a dish-type header, 1 a skill entry
  i16 value = 0;  // the type 1..15, or the 1-based skill entry of the chef
};

// What the chef assignment panel reads and writes of the shown round: the
// chosen recipe record and the contest's chosen inventory records.
struct CCcksEntry {
  u16 recipe = 0;  // recipe_array record; 0 none
  Recipe* recipe_ptr = nullptr;
  DynArray* ingreds = nullptr;
};

// What the panel asks of the tutorial panel, which is built apart from it. Until those panels answer, these
// records stand for them; the panels' own calls replace each member.
struct CCcksOthers {
  i32 tutor_minimized = 0;
  void reset() { *this = CCcksOthers(); }
};
extern CCcksOthers cc_cks_others;

class CCcksIn final : public Panel2D {
 public:
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kSkillPage = 10;
  static constexpr i32 kRowStep = 16;
  static constexpr i16 kListTopAll = 254, kListTopCampaign1 = 174;
  static constexpr i32 kPreviewX1 = 10, kPreviewY1 = 65, kPreviewX2 = 150, kPreviewY2 = 155;
  static constexpr i32 kDishOwnerType = 45;
  static constexpr float kTurnMsPerRadian = 7000.0f;
  static constexpr u32 kArenaClickMs = 201;
  static constexpr i32 kFinishedWait = 93, kFinishedBack = 96;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // ---- the round ----
  void open();
  void close();
  void process();
  void open_dialog(i8 mode);
  void draw_dialog(u8 layer);
  // The contest of the place the place view shows; null when none.
  CookCont* get_cook_cont() const;
  CookContDef* get_cook_cont_def() const;
  // The round's definition record; null outside the rounds.
  const CookContRound* current_round() const;
  // The chosen recipe, null when none or deleted.
  Recipe* chosen_recipe() const;
  // The recipe book's choice: stored, the ingredients emptied when it
  // changed, the dish shown and the arrows' position set. The contest is
  // the shown place's unless one is given.
  void set_recipe(i32 recipe, CookCont* contest = nullptr);
  CCcksEntry contest_entry() const;
  // The chef assignment panel's choice for the round: the contest's chosen
  // inventory records become these (non-positive ones skipped).
  void set_contest_ingredients(const std::vector<i16>& chosen);

  // ---- the mini-games ----
  bool is_mini_game_open() const;
  static i32 mini_game_count();
  bool all_mini_games_played() const;
  // The game the button starts (1..n), drawn as the rules say.
  i32 choose_mini_game() const;
  void start_mini_game();

  // ---- arena and chefs ----
  bool is_arena_click_allowed() const;
  void pick_in_arena();
  void select_chef(i32 position);
  // The followed unit when it is a player avatar; null otherwise.
  static UnitPlayer* followed_avatar();
  // The competitor a rival avatar stands for; null for the player's side
  // and for records outside the definition.
  const CookContCompetitor* rival_of(const UnitPlayer& avatar) const;
  // The rival's dish this round (a RecipeRes id), 0 when it has none.
  i32 rival_dish(const CookContCompetitor& c) const;
  bool rival_has_round_entry(const CookContCompetitor& c) const;

  // ---- drawing ----
  void draw_cooking_progress(u8 layer);
  // The bar's fraction as shown: held at 0.95 until the avatars finish.
  float cooking_progress() const;
  static bool paint_toggle_button(Button2D* b, u8 layer);
  static bool paint_cook_button(Button2D* b, u8 layer);
  static bool paint_quit_button(Button2D* b, u8 layer);
  static bool paint_chef_button(Button2D* b, u8 layer);
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);

  // ---- the chef sheets ----
  std::string requirement_text() const;
  void draw_sheet_header(u8 layer, bool with_box);
  void draw_chef_sheet(u8 layer, i16 position);
  void draw_rival_sheet(u8 layer, i16 unit);
  void build_skill_list(i16 unit);
  ContestSkillRow* get_skill_row(i16 position) const;
  // The left column's figures of the cooking chef's chosen dish.
  i32 chef_skill(i16 position) const;
  i32 food_rating(i16 position) const;
  // The x of a percent text after the star row of `stars`.
  static i32 star_text_x(float stars);

  // ---- the dish preview ----
  void show_recipe_model(i16 res_id);
  void clear_preview();
  void set_preview_lights();
  void render_preview();
  void turn_preview();
  void build_recipe_list();
  static i32 compare_recipes(const u16* a, const u16* b);
  void show_overview();

  Texture* cs_texture = nullptr;
  Texture* face_texture = nullptr;
  Texture* portrait_texture = nullptr;
  BmpRes* cs_res = nullptr;
  BmpRes* face_res = nullptr;
  BmpRes* portrait_res = nullptr;
  Button2D cook_button, quit_button, recipe_button, left_button, ingredient_button, right_button, mini_game_button;
  ScrollBar2D skill_scroll;
  Button2D ok_button, cancel_button;
  std::unique_ptr<std::vector<std::unique_ptr<Button2D>>> chef_buttons;
  i16 recipe_index = 0;
  u32 close_time = 0;
  u8 dialog_mode = 0;
  // The mini-games' points of the current round.
  i16 mini_game_bonus = 0;
  i16 last_mini_game = 0;
  i16 list_top = 0;
  Scene preview_scene;
  std::unique_ptr<View3D> preview_view;
  std::unique_ptr<PanelActorList> preview_actors;
  i32 dish_actor = 0, plate_actor = 0;
  std::vector<std::unique_ptr<ContestSkillRow>> skill_rows;
  std::vector<u16> eligible_recipes;

 private:
  void create_controls();
  void destroy_chef_buttons();
  void place_row_buttons(bool chosen);
  void give_back_textures();
  bool dialog_input();
  bool recipe_button_input();
  bool arrow_input();
  bool ingredient_input();
  bool cook_input();
  bool chef_button_input();
  void draw_star_row(u8 layer, i32 y, float stars, bool half);
  void draw_left_column(u8 layer, i16 position);
  void draw_right_column(u8 layer, i16 position);
  void draw_skill_table(u8 layer, i16 position);
  void draw_skill_list(u8 layer, i16 position);
};

extern CCcksIn cook_cont_cs_panel;
// The set "CCCOOKS".
extern BmpRes cook_cont_cs_res;
