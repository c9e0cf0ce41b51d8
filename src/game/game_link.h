#pragma once
// The game object as the shell asks for it: the gameplay constants, the
// run of the whole game, its releases, the clock and the script each
// frame, the wait cursor, its switches and the per-frame upkeep.
#include "app/seams/game_seam.h"

class GameLink final : public GameSeam {
 public:
  const char* gameplay_value(const char* section, const char* key) override;
  bool load_gameplay_constants() override;
  void unload_gameplay_constants() override;
  void run() override;
  void deinit_ingame_data() override;
  void unload_all_res() override;
  void deinit() override;
  void load_help(const char* file_name) override;
  void release_help() override;
  void advance_clock() override;
  void process_script() override;
  void free_scene_actors() override;
  void prepare_menu_scene() override;
  void begin_wait() override;
  void end_wait() override;
  bool suppress_switch() override;
  void set_game_loaded() override;
  bool demo_screen_open() override;
  void upkeep(int step) override;
};
