// Seams whose subsystem exists have no Null… default in the program: the
// program's wiring installs the real one. Test programs start with silent
// stand-ins instead, so that a test that does not care about a subsystem
// does not need it; tests that do care swap in recording or real ones.
#include "mesh/actor.h"
#include "support/recording_seams.h"

void SilentMeshSceneSeam::remove_actor_from_sector(SceneSector*, Actor& actor) {
  actor.next_in_sector = actor.prev_in_sector = nullptr;
  actor.set_sector(nullptr);
}

namespace kvtest {

void install_silent_seams() {
  static SilentGfxShellSeam gfx_shell;
  install_gfx_shell_seam(gfx_shell);
  static SilentGfxSceneSeam gfx_scene;
  install_gfx_scene_seam(gfx_scene);
  static SilentSceneSeam scene;
  install_scene_seam(scene);
  static SilentAudioSeam audio;
  install_audio_seam(audio);
  static SilentUiSeam ui;
  install_ui_seam(ui);
  static SilentMovieSoundSeam movie_sound;
  install_movie_sound_seam(movie_sound);
  static SilentGameSeam game;
  install_game_seam(game);
  static SilentUiSoundSeam ui_sound;
  install_ui_sound_seam(ui_sound);
  static SilentUiHelpSeam ui_help;
  install_ui_help_seam(ui_help);
  static SilentMeshSceneSeam mesh_scene;
  install_mesh_scene_seam(mesh_scene);
  static SilentSceneClockSeam scene_clock;
  install_scene_clock_seam(scene_clock);
  static SilentGameCitySeam game_city;
  install_game_city_seam(game_city);
  static SilentGameTrafficSeam game_traffic;
  install_game_traffic_seam(game_traffic);
  static SilentTrafficSeam traffic;
  install_traffic_seam(traffic);
  static SilentSoundTrafficSeam sound_traffic;
  install_sound_traffic_seam(sound_traffic);
  static SilentGameFoodSeam game_food;
  install_game_food_seam(game_food);
  static SilentGameFirmSeam game_firm;
  install_game_firm_seam(game_firm);
  static SilentSoundFirmSeam sound_firm;
  install_sound_firm_seam(sound_firm);
  static SilentGameUnitSeam game_unit;
  install_game_unit_seam(game_unit);
  static SilentGameStaffSeam game_staff;
  install_game_staff_seam(game_staff);
  static SilentStaffSeam staff;
  install_staff_seam(staff);
  static SilentSoundUnitSeam sound_unit;
  install_sound_unit_seam(sound_unit);
  static SilentUiUnitSeam ui_unit;
  install_ui_unit_seam(ui_unit);
  static SilentCrashSeam crash;
  install_crash_seam(crash);
  install_silent_panel_seams();
  install_silent_view_seams();
  static SilentSaveApi save_api;
  install_save_api(save_api);
  static SilentSaveSeam save;
  install_save_seam(save);
  static SilentMinigameApi minigame;
  install_minigame_api(minigame);
  static SilentScriptApi script;
  install_script_api(script);
  static SilentScriptSeam script_shell;
  install_script_seam(script_shell);
  static SilentDevToolsSeam dev_tools;
  install_dev_tools_seam(dev_tools);
}

}  // namespace kvtest
