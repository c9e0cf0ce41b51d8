#pragma once
// What the contest's rules read of its panels: the chefs the registration
// panel lists and the points the skill mini-games gave this round. The
// panels' own drawing and input live with them.
#include <vector>

#include "platform/types.h"
// The cooking stage panel (`cook_cont_cs_panel`).
#include "play/minigame/cc_cks_in.h"

class BmpRes;

// The registration panel (`cook_cont_reg_panel`).
class CCRegIn {
 public:
  // Unit records of the chefs offered for entry, in list order.
  std::vector<u16> chef_list;
  // The chef the adventure panel's flight brings for entry; 0 none.
  u16 preferred_chef = 0;
};

extern CCRegIn cook_cont_reg_panel;
// The set "CCWINLOS": the contest result frames, which the recipe
// research report shares.
extern BmpRes cook_cont_winlose_res;
