#pragma once
// What the contest's rules read of its panels: the chefs the registration
// panel lists and the points the skill mini-games gave this round. The
// panels' own drawing and input live with them.
#include <vector>

#include "platform/types.h"
#include "play/minigame/cc_reg_in.h"

class BmpRes;

// The cooking stage panel (`cook_cont_cs_panel`).
class CCcksIn {
 public:
  // The mini-games' points of the current round.
  i16 mini_game_bonus = 0;
};

extern CCRegIn cook_cont_reg_panel;
extern CCcksIn cook_cont_cs_panel;
// The set "CCWINLOS": the contest result frames, which the recipe
// research report shares.
extern BmpRes cook_cont_winlose_res;
