#pragma once
// What the settings record asks of the options menu (panels).
#include "platform/types.h"

class OptionsMenuSeam {
 public:
  virtual ~OptionsMenuSeam() = default;
  // The menu's volume value for 100, loading the gameplay constants while it
  // needs them.
  virtual u16 full_volume() = 0;
};

OptionsMenuSeam& options_menu_seam();
void install_options_menu_seam(OptionsMenuSeam& seam);
