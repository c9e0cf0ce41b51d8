#pragma once
// What the shell asks of the game object, its clock and its data tables.
#include "platform/types.h"

// The per-frame upkeep of shared resources, in order: each visits a few
// records a frame and releases what stayed unused.
namespace upkeep_step {
enum : int {
  anim_clips,  // the game object's refresh of the animation clips in use
  item_res,
  recipe_res,
  animation_res,
  decor_info_array,
  ingred_res,
  place_res,
  model_res,
  firm_upgrade_item_res,
  sound_res,
  count
};
}  // namespace upkeep_step

class GameSeam {
 public:
  virtual ~GameSeam() = default;
  // The value text after a key of the gameplay constants, null when absent.
  virtual const char* gameplay_value(const char* section, const char* key) = 0;
  // Loads the gameplay constants when they are not loaded; true when it
  // loaded them (and the caller unloads them again when done).
  virtual bool load_gameplay_constants() = 0;
  virtual void unload_gameplay_constants() = 0;
  // Loads everything, starts a new game, runs Sys::run(0) and releases the
  // game.
  virtual void run() = 0;
  virtual void deinit_ingame_data() = 0;
  virtual void unload_all_res() = 0;
  virtual void deinit() = 0;
  virtual void load_help(const char* file_name) = 0;
  virtual void release_help() = 0;
  virtual void advance_clock() = 0;
  virtual void process_script() = 0;
  virtual void free_scene_actors() = 0;   // leaving view mode 2
  virtual void prepare_menu_scene() = 0;  // entering view mode 2
  virtual void begin_wait() = 0;
  virtual void end_wait() = 0;  // adds 2 to present_hold itself
  // Also suppresses the end-of-month report.
  virtual bool suppress_switch() = 0;
  virtual void set_game_loaded() = 0;
  virtual bool demo_screen_open() = 0;
  // One step of upkeep_step.
  virtual void upkeep(int step) = 0;
};

GameSeam& game_seam();
void install_game_seam(GameSeam& seam);

// Reads a gameplay constant with a scanf format; false when the constant
// is missing or does not match.
bool read_gameplay_value(const char* section, const char* key, const char* format, ...);
