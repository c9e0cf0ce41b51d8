#pragma once
// The new player's road into the game as steps of the player's flow
// (play/panels/player_flow.h): from the title into campaign 1's first
// scenario, then tutorial 1 played from its step 0 to COMPLETE through
// injected clicks and keys only. Each tutorial step first gets an input it
// must hold back (a top-bar button that would enter, step or leave a
// restaurant, a double click on the street, a catalogue tile or tab, Enter
// while NEXT is hidden) and the flow checks
// that nothing of it happened; then the input the step asks for, and the
// step after it. A program that plays on past the tutorial appends its own
// steps after these.
#include "platform/types.h"

namespace kvtest {

// How the road meets campaign 1's intro: watched (its title, hall and
// cooks read off the screen before the clicks that end it) or skipped by
// a click as soon as it shows, for the roads that go on to other things.
enum class Intro { watched, skipped };

// From the title's column (the logo dropping or at rest): new game,
// campaign 1, its intro when the city has the place, and the scenario's
// greeting read, up to tutorial 1's window on its step 0.
void road_to_first_scenario(Intro intro = Intro::watched);

// Tutorial 1 from step 0 to COMPLETE, with the arrows' pixels checked on
// the steps that point at the screen's edges, the cash figure, the
// interior button and the catalogue's tiles. It ends with the game handed
// back: no tutorial, the clock running, saving allowed, the window hidden
// and the placed wall item standing in The Copper Pot.
void play_tutorial1();

// With the interior catalogue open in a restaurant, `count` wall items of
// its wall category (3) hung as a player hangs them, the i-th wall tile of
// the category for the i-th (round the tiles), each on a free wall cell of
// the shown storey and checked standing and paid for.
void hang_wall_items(i32 count);

}  // namespace kvtest
