// The slots of the seams the game object owns.
#include "core/seam.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/seams/game_unit_seam.h"

// Each use names a seam's interface, the accessor through which callers fetch it and the function
// that installs an implementation, so the three names have to match what that seam's own header
// declares for the game's code.
KV_REQUIRED_SEAM(GameCitySeam, game_city_seam, install_game_city_seam)
KV_REQUIRED_SEAM(GameTrafficSeam, game_traffic_seam, install_game_traffic_seam)
KV_REQUIRED_SEAM(GameFirmSeam, game_firm_seam, install_game_firm_seam)
KV_REQUIRED_SEAM(GameFoodSeam, game_food_seam, install_game_food_seam)
KV_REQUIRED_SEAM(GameUnitSeam, game_unit_seam, install_game_unit_seam)
KV_REQUIRED_SEAM(GameStaffSeam, game_staff_seam, install_game_staff_seam)
