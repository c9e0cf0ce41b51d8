#pragma once
// What the dialogue box asks of the city view: a new line of dialogue
// closes the city's open panels and pop-ups.
#include "platform/types.h"

class UiViewSeam {
 public:
  virtual ~UiViewSeam() = default;
  // Closes the open panels and pop-up windows of the city view; the
  // restaurant panel when a is set, the mini map when b is set, and the
  // dialogues too when close_dialogues is set.
  virtual void close_city_interfaces(u8 a, u8 b, u8 close_dialogues) = 0;
};

UiViewSeam& ui_view_seam();
void install_ui_view_seam(UiViewSeam& seam);
