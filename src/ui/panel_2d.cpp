/*
 * Runs a panel's life around the four virtuals its subclass supplies. open stores the rectangle
 * and flags before Init, so Init can replace them, and dispatch_input lets nothing through until
 * dispatch_draw has set drawn. A scaled rectangle is converted to screen pixels on each use, so
 * the stored corners stay in design units.
 */
#include "ui/panel_2d.h"

#include "app/mouse.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

bool Panel2D::open(i16 x, i16 y, i16 width, i16 height, u8 scaled_flag, u8 input_flag, u8 visible_flag) {
  x1 = x;
  y1 = y;
  x2 = i16(x + width - 1);
  y2 = i16(y + height - 1);
  w = width;
  h = height;
  scaled = scaled_flag;
  input_enabled = input_flag;
  visible = visible_flag;
  drawn = 0;
  if (!Init()) return false;
  created = 1;
  return true;
}

bool Panel2D::close() {
  if (!Release()) return false;
  created = 0;
  return true;
}

bool Panel2D::dispatch_input(u8 already_handled) {
  if (!created || !visible || !drawn || !input_enabled) return false;
  i16 rx1 = x1, ry1 = y1, rx2 = x2, ry2 = y2;
  if (scaled) {
    float fx, fy;
    View2D::scale_rect(x1, y1, x2, y2, &fx, &fy, &rx1, &ry1, &rx2, &ry2);
  }
  const bool in_rect =
      mouse.click_count_in_area(rx1, ry1, rx2, ry2, 0) != 0 || mouse.release_in_area(rx1, ry1, rx2, ry2, 0) != 0;
  // Called on its own line because `in_rect || HandleInput(...)` would skip the widgets on exactly
  // the clicks that land on them.
  const bool handled = HandleInput(already_handled);
  return in_rect || handled;
}

bool Panel2D::dispatch_draw(u8 layer) {
  if (!created) return false;
  if (!visible) {
    drawn = 0;
    return false;
  }
  // A panel's ground, drawn in its first layer, covers what was drawn
  // before; kept with the rectangle the drawing left (a panel may resize
  // itself while it draws).
  const DrawingOwner owner(this);
  // Counted before Draw, so the lines this panel adds can be told from older ones.
  const size_t lines_before = drawn_lines.size();
  const bool drew = Draw(layer);
  if (keep_drawn_lines && (layer & 1)) {
    i16 rx1 = x1, ry1 = y1, rx2 = x2, ry2 = y2;
    if (scaled) {
      float fx, fy;
      View2D::scale_rect(x1, y1, x2, y2, &fx, &fy, &rx1, &ry1, &rx2, &ry2);
    }
    keep_drawn_box(rx1, ry1, rx2, ry2, lines_before);
  }
  if (!drew) return false;
  drawn = 1;
  return true;
}
