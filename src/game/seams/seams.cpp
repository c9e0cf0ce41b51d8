// The slots of the seams the game object owns.
#include "core/seam.h"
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

KV_SEAM(GameCitySeam, game_city_seam, install_game_city_seam, NullGameCitySeam, "world/city")
KV_SEAM(GameTrafficSeam, game_traffic_seam, install_game_traffic_seam, NullGameTrafficSeam, "world/traffic")
KV_SEAM(GameFirmSeam, game_firm_seam, install_game_firm_seam, NullGameFirmSeam, "world/firm")
KV_SEAM(GameFoodSeam, game_food_seam, install_game_food_seam, NullGameFoodSeam, "world/food")
KV_SEAM(GameUnitSeam, game_unit_seam, install_game_unit_seam, NullGameUnitSeam, "world/unit")
KV_SEAM(GameStaffSeam, game_staff_seam, install_game_staff_seam, NullGameStaffSeam, "world/staff")
KV_SEAM(GameViewSeam, game_view_seam, install_game_view_seam, NullGameViewSeam, "view")
KV_SEAM(GameScriptSeam, game_script_seam, install_game_script_seam, NullGameScriptSeam, "script")
KV_SEAM(GameSaveSeam, game_save_seam, install_game_save_seam, NullGameSaveSeam, "save")
KV_SEAM(GamePanelsSeam, game_panels_seam, install_game_panels_seam, NullGamePanelsSeam, "panels")
KV_SEAM(GameMinigameSeam, game_minigame_seam, install_game_minigame_seam, NullGameMinigameSeam, "minigame")
