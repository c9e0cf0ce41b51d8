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

KV_RECORDING_GAME_SEAM(GameCitySeam);
KV_RECORDING_GAME_SEAM(GameUnitSeam);
KV_RECORDING_GAME_SEAM(GameSaveSeam);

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
};

class RecordingGameStaffSeam : public NullGameStaffSeam {
 public:
  using Base = NullGameStaffSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, load_attributes, (), ())
};

class RecordingGameViewSeam : public NullGameViewSeam {
 public:
  using Base = NullGameViewSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, close_city_view_interfaces, (), ())
  KV_GAME_SEAM_FN(void, close_place_view_interfaces, (), ())
  KV_GAME_SEAM_FN(void, leave_city_view_again, (), ())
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
};

class RecordingGamePanelsSeam : public NullGamePanelsSeam {
 public:
  using Base = NullGamePanelsSeam;
  KV_GAME_STEP_FNS
  KV_GAME_SEAM_FN(void, open_end_month_report, (), ())
  KV_GAME_SEAM_FN(void, show_win_lose, (int result, int mode), (result, mode))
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
