#pragma once
// What the 2D toolkit asks of the hover help: buttons register their area
// with a help code or a title and text, and a cut-off line of text offers
// its whole text while the cursor rests on it. The help box belongs to the
// game core; until it is built, NullUiHelpSeam shows nothing.
#include "platform/types.h"

class UiHelpSeam {
 public:
  virtual ~UiHelpSeam() = default;

  // While the cursor rests inside the rectangle (when x3 and y3 are -1) or
  // inside the triangle (x1, y1), (x2, y2), (x3, y3), the hover help shows
  // the help entry of the code; an empty code clears the help of that area.
  virtual void set_help_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3, i16 y3) = 0;
  // While the cursor is inside the rectangle this frame (or, when x3 and y3
  // are not -1, inside the triangle of the three points), the hover help
  // shows the title (up to 80 characters) and text (up to 400).
  virtual void set_help_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3, i16 y3) = 0;
};

class NullUiHelpSeam : public UiHelpSeam {
 public:
  void set_help_code(i16, i16, i16, i16, const char*, i16, i16) override {}
  void set_help_text(i16, i16, i16, i16, const char*, const char*, i16, i16) override {}
};

UiHelpSeam& ui_help_seam();
void install_ui_help_seam(UiHelpSeam& seam);
