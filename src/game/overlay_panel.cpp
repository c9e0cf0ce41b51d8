/*
 * Defines the overlay's shared objects and paints one button, in separate fill and label passes or
 * both at once, from the state the caller passes in and the current mouse position.
 */
#include "game/overlay_panel.h"

#include "app/mouse.h"
#include "ui/font_2d.h"
#include "scene/view_2d.h"

OverlayPanel overlay_panel;
Font2D* overlay_font = &font_verdana_10;
ColorRGBA overlay_colour{255, 255, 0, 255};

namespace {
constexpr ColorRGBA kPressed{255, 221, 187, 255};
constexpr ColorRGBA kHover{136, 136, 204, 255};
constexpr ColorRGBA kIdle{119, 255, 0, 136};
constexpr ColorRGBA kOutline{0, 0, 0, 255};
constexpr ColorRGBA kLabel{0, 51, 102, 255};
}  // namespace

void paint_overlay_button(const OverlayButton& b, int flags) {
  // So 2, 4, 6 and 7 paint, while 3 and 5 return here.
  if ((flags & 1) && flags != 7) return;
  i16 x1 = b.x1, y1 = b.y1, x2 = b.x2, y2 = b.y2;
  if (b.scaled) {
    float fx, fy;
    View2D::scale_rect(b.x1, b.y1, b.x2, b.y2, &fx, &fy, &x1, &y1, &x2, &y2);
  }
  // Pressed wins over hover, and the mouse is tested against the scaled corners, the same ones
  // that are drawn.
  ColorRGBA colour = b.pressed ? kPressed : mouse.in_area(x1, y1, x2, y2) ? kHover : kIdle;
  if (flags & 2) {
    view_2d.put_quad(x1, y1, x2, y2, colour);
    view_2d.put_outline(x1, y1, x2, y2, kOutline, 1);
  }
  if ((flags & 4) && b.label && b.label[0] && overlay_font) {
    // A pressed button's label moves one pixel right and down.
    i16 shift = b.pressed ? 1 : 0;
    overlay_font->put_centre(i16(x1 + shift), i16(y1 + shift), i16(x2 + shift), i16(y2 + shift), b.label, kLabel);
  }
}
