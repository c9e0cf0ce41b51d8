#pragma once
// Recording implementations of the seams the game object owns, for tests:
// each method calls the test's on_<method> function when one is set, and
// otherwise gives the Null… answer. Installing one for a scope:
//
//   RecordingGameFirmSeam firms;
//   SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, firms};
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_minigame_seam.h"
#include "game/seams/game_panels_seam.h"
#include "game/seams/game_save_seam.h"
#include "game/seams/game_script_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/seams/game_unit_seam.h"
#include "game/seams/game_view_seam.h"
#include "support/recording_seams.h"

#define KV_GAME_SEAM_FN(R, method, PARAMS, ARGS) \
  std::function<R PARAMS> on_##method;           \
  R method PARAMS override { return on_##method ? on_##method ARGS : Base::method ARGS; }

// The five steps every game seam begins with.
#define KV_GAME_STEP_FNS                                          \
  KV_GAME_SEAM_FN(void, load, (ResStep step), (step))             \
  KV_GAME_SEAM_FN(void, release, (ResStep step), (step))          \
  KV_GAME_SEAM_FN(void, init_ingame, (IngameStep step), (step))   \
  KV_GAME_SEAM_FN(void, deinit_ingame, (IngameStep step), (step)) \
  KV_GAME_SEAM_FN(BmpRes*, bitmap_set, (BmpStep step), (step))

#define KV_RECORDING_GAME_SEAM(Name)          \
  class Recording##Name : public Null##Name { \
   public:                                    \
    using Base = Null##Name;                  \
    KV_GAME_STEP_FNS                          \
  }

KV_RECORDING_GAME_SEAM(GameSaveSeam);

class RecordingGameCitySeam : public NullGameCitySeam {
 public:
  using Base = NullGameCitySeam;
  KV_GAME_STEP_FNS
  // ---- news messages ----
  KV_GAME_SEAM_FN(i32, city_count, (), ())
  KV_GAME_SEAM_FN(bool, city_deleted, (i32 city), (city))
  KV_GAME_SEAM_FN(i32, city_firm_count, (i32 city), (city))
  KV_GAME_SEAM_FN(i32, city_firm, (i32 city, i32 i), (city, i))
};

class RecordingGameUnitSeam : public NullGameUnitSeam {
 public:
  using Base = NullGameUnitSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(i16, search_unit, (const char* code), (code))
  KV_GAME_SEAM_FN(const char*, chosen_clip_name, (const void* unit), (unit))
};

class RecordingGameTrafficSeam : public NullGameTrafficSeam {
 public:
  using Base = NullGameTrafficSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, visitor_next_month, (), ())
};

class RecordingGameFoodSeam : public NullGameFoodSeam {
 public:
  using Base = NullGameFoodSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, food_menu_next_month, (), ())
  KV_GAME_SEAM_FN(i16, search_recipe_class, (const char* code), (code))
  KV_GAME_SEAM_FN(i32, recipe_class_count, (), ())
  KV_GAME_SEAM_FN(i16, search_recipe_type, (const char* code), (code))
  KV_GAME_SEAM_FN(i16, search_ingredient, (const char* code), (code))
  KV_GAME_SEAM_FN(const char*, ingredient_name, (i32 ingredient), (ingredient))
  KV_GAME_SEAM_FN(float, ingredient_first_price, (i32 ingredient), (ingredient))
  KV_GAME_SEAM_FN(float, ingredient_second_price, (i32 ingredient), (ingredient))
  KV_GAME_SEAM_FN(void, cook_method_code, (const char* word, RecipeStep& step), (word, step))
  KV_GAME_SEAM_FN(void, tableware_code, (const char* word, EatingMethod& method, bool strict), (word, method, strict))
};

class RecordingGameFirmSeam : public NullGameFirmSeam {
 public:
  using Base = NullGameFirmSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, load_constants, (), ())
  KV_GAME_SEAM_FN(void, firm_next_day, (i32 days), (days))
  KV_GAME_SEAM_FN(void, franchise_next_day, (i32 days), (days))
  KV_GAME_SEAM_FN(void, group_next_day, (i32 days), (days))
  KV_GAME_SEAM_FN(void, firm_next_month, (), ())
  KV_GAME_SEAM_FN(void, franchise_next_month, (), ())
  KV_GAME_SEAM_FN(void, group_next_month, (), ())
  KV_GAME_SEAM_FN(void, firm_next_year, (), ())
  KV_GAME_SEAM_FN(void, franchise_next_year, (), ())
  KV_GAME_SEAM_FN(void, group_next_year, (), ())
  KV_GAME_SEAM_FN(PlayerHours, player_hours, (), ())
  KV_GAME_SEAM_FN(i16, search_item, (const char* name), (name))
  KV_GAME_SEAM_FN(i16, search_item_type, (const char* code), (code))
  KV_GAME_SEAM_FN(float, item_price, (i32 item), (item))
  KV_GAME_SEAM_FN(ItemAnimFields, item_anim_fields, (i32 unit_kind, const void* owner), (unit_kind, owner))
  KV_GAME_SEAM_FN(const char*, placed_item_clip, (const void* owner), (owner))
  // ---- news messages ----
  KV_GAME_SEAM_FN(FirmMessages*, firm_messages, (i32 occupier), (occupier))
  KV_GAME_SEAM_FN(i32, add_message, (i32 occupier, i32 type, const char* text), (occupier, type, text))
  KV_GAME_SEAM_FN(void, remove_message, (i32 occupier, i32 i), (occupier, i))
  KV_GAME_SEAM_FN(bool, player_firm, (i32 occupier), (occupier))
  KV_GAME_SEAM_FN(i32, opinion_count, (i32 occupier), (occupier))
  KV_GAME_SEAM_FN(const char*, firm_name, (i32 occupier), (occupier))
};

class RecordingGameStaffSeam : public NullGameStaffSeam {
 public:
  using Base = NullGameStaffSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, load_attributes, (), ())
  KV_GAME_SEAM_FN(i16, search_unique_model, (const char* name, i32 model_class), (name, model_class))
  KV_GAME_SEAM_FN(i16, search_body_model, (const char* name, i32 model_class), (name, model_class))
  KV_GAME_SEAM_FN(i32, model_gender, (i32 model), (model))
  KV_GAME_SEAM_FN(bool, user_file_present, (), ())
};

class RecordingGameViewSeam : public NullGameViewSeam {
 public:
  using Base = NullGameViewSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, close_city_view_interfaces, (), ())
  KV_GAME_SEAM_FN(void, close_place_view_interfaces, (), ())
  KV_GAME_SEAM_FN(void, leave_city_view_again, (), ())
  KV_GAME_SEAM_FN(bool, restaurant_viewed, (), ())
};

class RecordingGameScriptSeam : public NullGameScriptSeam {
 public:
  using Base = NullGameScriptSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(const char*, script_text, (const char* name), (name))
  KV_GAME_SEAM_FN(ScriptStatementCompile*, compile_script, (const char* text, char* error, size_t error_size),
                  (text, error, error_size))
  KV_GAME_SEAM_FN(void, execute_script, (ScriptStatementCompile * root, int phase, Game& game), (root, phase, game))
  KV_GAME_SEAM_FN(void, release_script, (ScriptStatementCompile * root), (root))
  KV_GAME_SEAM_FN(void, finish_tutorial, (), ())
  KV_GAME_SEAM_FN(i32, cust_anim_count, (), ())
  KV_GAME_SEAM_FN(const u8*, get_cust_anim_script, (i32 n, u32& size), (n, size))
  KV_GAME_SEAM_FN(void, load_campaign, (i32 n, const char* archive), (n, archive))
  KV_GAME_SEAM_FN(void, unload_campaign, (i32 n), (n))
  KV_GAME_SEAM_FN(i32, scenario_count, (i32 n), (n))
  KV_GAME_SEAM_FN(const ScenarioDef*, scenario, (i32 n, i32 i), (n, i))
};

class RecordingGamePanelsSeam : public NullGamePanelsSeam {
 public:
  using Base = NullGamePanelsSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, open_end_month_report, (), ())
  KV_GAME_SEAM_FN(void, show_win_lose, (int result, int mode), (result, mode))
  KV_GAME_SEAM_FN(void, set_menu_bars_visible, (bool visible), (visible))
  KV_GAME_SEAM_FN(void, show_main_menu, (), ())
  // ---- news messages ----
  KV_GAME_SEAM_FN(void, refresh_message_panel, (), ())
};

class RecordingGameMinigameSeam : public NullGameMinigameSeam {
 public:
  using Base = NullGameMinigameSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, start_tile_game, (const char* level_file, i32 slot, i32 attempts, u8 flag),
                  (level_file, slot, attempts, flag))
};

#undef KV_RECORDING_GAME_SEAM
#undef KV_GAME_STEP_FNS
#undef KV_GAME_SEAM_FN
