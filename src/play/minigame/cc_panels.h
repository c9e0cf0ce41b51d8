#pragma once
// What the contest's rules read of its panels: the chefs the registration
// panel lists and the points the skill mini-games gave this round. The
// panels' own drawing and input live with them.
#include "platform/types.h"
// The cooking stage panel (`cook_cont_cs_panel`) and the registration
// panel (`cook_cont_reg_panel`).
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cc_reg_in.h"

class BmpRes;

extern CCRegIn cook_cont_reg_panel;
// The set "CCWINLOS": the contest result frames, which the recipe
// research report shares.
extern BmpRes cook_cont_winlose_res;
