#pragma once
// The program as it starts, up to its title: a 1024 x 768 window, the shell,
// every resource, the title world in the city view and the loading bar
// finished. The seams and the data folder are the caller's.
#include "app/seams/game_seam.h"
#include "app/sys.h"
#include "core/display_option.h"
#include "core/game_config.h"
#include "game/game.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "play/panels/menus/progress_in.h"

namespace kvtest {

// False when the shell or the device did not start.
inline bool start_at_title() {
  display_option.set_defaults();
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 1024;
  video_config.height = 768;
  const bool loaded = game_seam().load_gameplay_constants();
  game_config.reset();
  if (loaded) game_seam().unload_gameplay_constants();
  if (!sys.init(nullptr) || !sys3d.device) return false;
  game.begin();
  game.load_all_res();
  game.new_game();
  sys.set_view_mode(3, 1);
  progress_bar.finish();
  return true;
}

}  // namespace kvtest
