#pragma once
// A test suite on the demo day's program: the built demo data copied into a
// folder of the suite's own and the program brought up once, then released
// with the test seams, the unit classes and the working folder put back.
#include <unistd.h>

#include "game/game.h"
#include "support/demo_city.h"
#include "support/demo_day.h"
#include "support/quiet_progress.h"
#include "support/recording_game_seams.h"
#include "support/recording_seams.h"
#include "support/test_support.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace kvtest {

void install_silent_seams();  // tests/support/silent_seams.cpp

// False when there is no demo data (the program is then not brought up).
inline bool enter_demo_day_suite(const char* folder) {
  if (!enter_demo_data(folder)) return false;
  DemoDay::bring_up();
  return true;
}

// False when the test's working folder could not be entered again.
inline bool leave_demo_day_suite() {
  DemoDay::bring_down();
  install_silent_seams();
  for (i32 t = 1; t <= kUnitTypeCount; ++t) register_unit_class(t, nullptr);
  return chdir(work_dir().c_str()) == 0;
}

// The world of a campaign's stage set up as the campaign choice starts it;
// the contest files it names go to a recording mini-game peer.
inline void start_campaign_world(i16 campaign, i16 stage) {
  QuietProgress quiet;
  game.deinit_ingame_data();
  game.campaign = campaign;
  game.stage = stage;
  game.new_game();
  RecordingMinigameApi minigames;
  SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
  game.setup_world();
}

}  // namespace kvtest
