// Every seam whose called subsystem exists gets its real implementation
// here, before anything else runs; a seam whose subsystem exists and that
// is left out ends the start with a report naming it. Seams still served by
// their Null… implementation are not listed.
#include "wiring.h"

#include "app/sys.h"
#include "audio/audio_link.h"
#include "audio/movie_sound_link.h"
#include "audio/ui_sound_link.h"
#include "core/seam.h"
#include "crash/crash_link.h"
#include "game/game_link.h"
#include "game/ui_help_link.h"
#include "game/scene_clock_link.h"
#include "play/minigame/minigame_link.h"
#include "play/save/save_link.h"
#include "play/script/script_link.h"
#include "play/panels/panels_link.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "scene/gfx_scene_link.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene_link.h"
#include "ui/ui_link.h"
#include "view/view_link.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm_game_link.h"
#include "world/food/game_food_link.h"
#include "world/staff/staff_links.h"
#include "world/staff/unit_performer.h"
#include "world/staff/unit_player.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_receptionist.h"
#include "world/staff/unit_server.h"
#include "world/traffic/traffic_links.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_links.h"

namespace {
// These links are namespace-level objects rather than locals of install_seams, so they live on
// after it returns and the installed seams can go on calling them. Where a link has a constructor
// that runs at start-up, its order against globals of other source files is not fixed by the
// language, so it should not rely on another subsystem being ready.
SysGfxShell sys_gfx_shell;
AudioLink audio_link;
UiSoundLink ui_sound_link;
UiLink ui_link;
GameLink game_link;
UiHelpLink ui_help_link;
SceneClockLink scene_clock_link;
CityGameLink city_game_link;
GameTrafficLink game_traffic_link;
TrafficLink traffic_link;
SoundTrafficLink sound_traffic_link;
FirmGameLink firm_game_link;
SoundFirmLink sound_firm_link;
UnitGameLink unit_game_link;
SoundUnitLink sound_unit_link;
UiUnitLink ui_unit_link;
StaffGameLink staff_game_link;
StaffLink staff_link;
ViewLink view_link;
SaveLink save_link;
MinigameLink minigame_link;
ScriptLink script_link;
ScriptFirmUnits script_firm_units;
ScriptShellLink script_shell_link;
ScriptDevTools script_dev_tools;
CrashLink crash_link;
PanelsLink panels_link;
ShellPanelsLink shell_panels_link;
OptionsMenuLink options_menu_link;
UiOptionsLink ui_options_link;
}  // namespace

void install_seams() {
  install_gfx_shell_seam(sys_gfx_shell);
  // gfx_scene_link, mesh_scene_link, movie_sound_link, scene_link and game_food_link are not
  // defined above but come in through the included headers; a second definition here would be a
  // different object.
  install_gfx_scene_seam(gfx_scene_link);
  install_audio_seam(audio_link);
  install_ui_sound_seam(ui_sound_link);
  install_ui_seam(ui_link);
  install_mesh_scene_seam(mesh_scene_link);
  install_movie_sound_seam(movie_sound_link);
  install_scene_seam(scene_link);
  install_game_seam(game_link);
  install_ui_help_seam(ui_help_link);
  install_scene_clock_seam(scene_clock_link);
  install_game_city_seam(city_game_link);
  install_game_traffic_seam(game_traffic_link);
  install_traffic_seam(traffic_link);
  install_sound_traffic_seam(sound_traffic_link);
  install_game_food_seam(game_food_link);
  install_game_firm_seam(firm_game_link);
  install_sound_firm_seam(sound_firm_link);
  install_game_unit_seam(unit_game_link);
  install_sound_unit_seam(sound_unit_link);
  install_ui_unit_seam(ui_unit_link);
  install_game_staff_seam(staff_game_link);
  install_staff_seam(staff_link);
  install_view_api(view_link);
  // One view_link object answers the view API, the city view seam and the UI view seam, and hands
  // out its own part for the place view. All four callers therefore meet the same view state,
  // which separate objects would split.
  install_city_view_seam(view_link);
  install_place_view_seam(view_link.place());
  install_ui_view_seam(view_link);
  install_save_api(save_link);
  install_minigame_api(minigame_link);
  // The same save_link was installed as the save API above, so both routes work on one object.
  install_save_seam(save_link);
  install_script_api(script_link);
  // Unlike the other installs this one takes a pointer, so the object's address has to stay valid
  // for as long as the query is used.
  install_firm_unit_query(&script_firm_units);
  install_script_seam(script_shell_link);
  install_dev_tools_seam(script_dev_tools);
  install_crash_seam(crash_link);
  install_panels_api(panels_link);
  install_panel_seam(shell_panels_link);
  install_options_menu_seam(options_menu_link);
  install_ui_options_seam(ui_options_link);
  // The unit classes the factory makes.
  register_customer_class();
  // Registration comes before the first unit is made, since install_seams runs ahead of the rest
  // of the program. A new unit class needs its own call in this list.
  register_chef_class();
  register_captain_class();
  register_server_class();
  register_receptionist_class();
  register_porter_class();
  register_performer_class();
  register_player_class();
  // The check has to stay the last step: run any earlier, it would meet slots that the calls below
  // it were still going to fill.
  SeamSlotBase::verify_all();
}
