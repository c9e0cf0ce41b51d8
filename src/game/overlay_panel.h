#pragma once
// A panel-like object that the views call each frame with their drawing and
// the main loop's key handling asks about keys: it draws nothing and takes
// no key. Beside it stand the overlay font and colour and a painter of a
// labelled rectangular button.
#include "gfx/color_rgba.h"
#include "platform/types.h"

class Font2D;

class OverlayPanel {
 public:
  OverlayPanel() = default;
  ~OverlayPanel() {}
  void init() {}
  void deinit() {}
  void process() {}
  void draw(int) {}
  int handle_key() { return 0; }
  void toggle() { flag ^= 1; }

  u8 flag = 0;
};

// A labelled button of the overlay painter.
struct OverlayButton {
  u8 scaled = 0;
  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  u8 pressed = 0;
  const char* label = nullptr;
};

// Bit 1 fills and outlines the rectangle, bit 2 draws the label; with bit 0
// only 7 is taken.
void paint_overlay_button(const OverlayButton& button, int flags);

extern OverlayPanel overlay_panel;
extern Font2D* overlay_font;
extern ColorRGBA overlay_colour;
