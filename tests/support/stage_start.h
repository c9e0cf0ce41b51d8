#pragma once
// A campaign stage's start as a saved game, shared by the roads that play a
// stage from its start: written by the game's own saver in one process,
// loaded from the title's load page in the next, as the player goes on.
#include <string>

#include "platform/types.h"

namespace kvtest {

// The stage's world set up as the game sets it up when the last one is
// won, saved in the same frame, before its script has run, under the
// description "stage N". A `tutorial_level` of 0 or more is the level the
// earlier stages' lessons leave (what the bar offers follows it).
void save_stage_start(i32 stage, i32 tutorial_level = -1);

// The title's load page, the stage's save (the newest, the first row), OK:
// the stage begins, in `campaign` with `script` its stage script.
void load_stage_start(i32 stage, const char* script, i32 campaign);

// The scenario's opening lines read with a click each, until none shows.
void read_stage_lines(const std::string& what);

}  // namespace kvtest
