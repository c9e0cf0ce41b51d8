#pragma once
// The 2D toolkit's hover-help registrations go to the game's help object.
#include "ui/seams/ui_help_seam.h"

class UiHelpLink final : public UiHelpSeam {
 public:
  void set_help_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3, i16 y3) override;
  void set_help_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3, i16 y3) override;
};
