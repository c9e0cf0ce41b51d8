// The slots of the interfaces of the subsystems above the game and the world.
#include "core/seam.h"
#include "api/minigame_api.h"
#include "api/panels_api.h"
#include "api/save_api.h"
#include "api/script_api.h"
#include "api/view_api.h"

KV_REQUIRED_SEAM(ViewApi, view_api, install_view_api)
KV_REQUIRED_SEAM(ScriptApi, script_api, install_script_api)
KV_REQUIRED_SEAM(SaveApi, save_api, install_save_api)
KV_REQUIRED_SEAM(PanelsApi, panels_api, install_panels_api)
KV_REQUIRED_SEAM(MinigameApi, minigame_api, install_minigame_api)
