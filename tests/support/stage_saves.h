#pragma once
// A campaign stage's start as a saved game, for the roads that play a stage
// from its beginning: written by the game's own saver in one process, loaded
// from the title's load page in the next, as the player goes on.
#include <string>

#include "platform/types.h"

namespace stagesaves {

// The stage's world set up as the game sets it up when the last one is won,
// and saved in the same frame, before its script has run; the save's
// description is "stage N".
void add_save_stage_start(i32 stage);

// The title's load page, the stage's save (the newest, the first row), OK:
// the stage begins, in `campaign` at `stage` with its script `script`.
void add_load_stage_start(i32 stage, const char* script, i32 campaign = 2);

}  // namespace stagesaves
