/*
 * Loads the volume steps on first use and converts between a percentage and a step value in both
 * directions.
 */
#include "play/panels/menus/music_volume_steps.h"

#include <cstdio>

#include "core/misc.h"
#include "game/tables/game_play_res.h"

MusicVolumeSteps music_volume_steps;

void MusicVolumeSteps::load() {
  if (loaded) return;
  // The settings' reset may come before the game loads its constants: they
  // are read for the moment then.
  const bool borrowed = !game_play_res.is_loaded();
  if (borrowed) {
    // loaded stays 0 here, so the next call tries again.
    if (!Misc::file_exists(GamePlayRes::kFile)) return;
    game_play_res.load(GamePlayRes::kFile, false);
  }
  for (int k = kSteps - 1; k >= 0; --k) {
    char key[16];
    std::snprintf(key, sizeof key, "musVol%02d", k);
    const char* text = game_play_res.find_value("SOUND", key);
    step[k] = text ? gameplay_int(text) : 0;
  }
  loaded = 1;
  if (borrowed) game_play_res.release();
}

i32 MusicVolumeSteps::value(i32 percent) {
  load();
  // 57 gives step 5; -5 is cut to 0 and gives step 0; 110 is out of range and gives 0.
  const i32 k = percent / 10;
  return k >= 0 && k < kSteps ? step[k] : 0;
}

i32 MusicVolumeSteps::percent(i32 v) {
  load();
  // From the top down, so of several equal steps the highest wins.
  for (int k = kSteps - 1; k >= 0; --k)
    if (v >= step[k]) return 10 * k;
  return 0;
}

void MusicVolumeSteps::set(const i32 (&steps)[kSteps]) {
  for (int k = 0; k < kSteps; ++k) step[k] = steps[k];
  loaded = 1;
}
