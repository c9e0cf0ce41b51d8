#pragma once
// The one painter of the panels' vertical scroll bars: a three-piece track
// and a three-piece thumb from the owning panel's bitmap set, the thumb's
// images chosen by the bar's state (dragged, hovered, idle). Each panel
// binds it to its set and one style, the image names and offsets its art
// is drawn to.
#include "platform/types.h"

class BmpRes;
class ScrollBar2D;

struct VScrollStyle {
  const char* track[3];  // top, centre, bottom
  const char* thumb[3];  // prefixes of the top, centre and bottom pieces
  const char* state[3];  // suffixes: dragged, hovered, idle
  u8 caps_stretched;     // the track's top and bottom stretched to x2
  // The long thumb: its top, its centre's top and bottom, its bottom, as
  // offsets from the thumb's top (t) and bottom (b); the centre's right
  // edge is x2 + centre_right, or its natural width with stretch_width 0.
  i16 top_dy, centre_dy, centre_bottom_dy, bottom_dy;
  u8 centre_stretch_width;
  i16 centre_right;
  // Thumbs shorter than 18 pixels in two pieces about their midpoint.
  u8 short_thumb;
  // Draws only in this layer (0: in every pass, ignoring the layer).
  u8 only_layer;
};

// The report screens' bars ("sbvtop" and its pieces).
extern const VScrollStyle kReportScrollStyle;
// The load and save panel's list ("vback_" and "vb_").
extern const VScrollStyle kSaveListScrollStyle;

// Paints the bar; false when the style draws nothing in this layer.
bool paint_vscroll_bar(const ScrollBar2D& bar, const BmpRes* set, const VScrollStyle& style, u8 layer);
