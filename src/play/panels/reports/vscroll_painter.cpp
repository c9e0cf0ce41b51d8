/*
 * Draws a panel's vertical scroll bar from named bitmaps, keeping nothing between calls. The bar
 * supplies its rectangle, thumb ends and drag flag, the mouse supplies the hover, and the style
 * supplies names and offsets. The track goes down first so that the thumb lies over it, either as
 * three pieces or, when short, as two.
 */
#include "play/panels/reports/vscroll_painter.h"

#include <string>

#include "app/mouse.h"
#include "gfx/color_rgba.h"
#include "scene/view_2d.h"
#include "ui/scroll_bar_2d.h"

namespace {

constexpr ColorRGBA kPainterWhite{255, 255, 255, 255};
constexpr i16 kShortThumb = 18;
constexpr i16 kShortHalf = 9;

// An `x2` or `y2` of -1 leaves that side at the image's own size.
void put_piece(i16 x, i16 y, const std::string& name, const BmpRes* set, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name.c_str(), set, kPainterWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

}  // namespace

// The values follow the field order of VScrollStyle, so a field added or moved there shifts these
// and the save list's.
const VScrollStyle kReportScrollStyle{
    {"sbvtop", "sbvcen", "sbvbot"}, {"sbvtop_", "sbvcen_", "sbvbot_"}, {"d", "o", "u"}, 0, -1, 8, -6, -5, 1, 3, 1, 0};

const VScrollStyle kSaveListScrollStyle{{"vback_tp", "vback_ct", "vback_bt"},
                                        {"vb_tp_", "vb_ct_", "vb_bt_"},
                                        {"dn", "hl", "up"},
                                        1,
                                        0,
                                        9,
                                        -7,
                                        -7,
                                        0,
                                        0,
                                        1,
                                        1};

bool paint_vscroll_bar(const ScrollBar2D& bar, const BmpRes* set, const VScrollStyle& s, u8 layer) {
  // A mask test: a style for layer 1 draws on layer 5 (4 + 1) but not on 6.
  if (s.only_layer && !(layer & s.only_layer)) return false;
  const i16 x1 = bar.x1, y1 = bar.y1, x2 = bar.x2, y2 = bar.y2;
  const i16 cap_right = s.caps_stretched ? x2 : i16(-1);
  put_piece(x1, y1, s.track[0], set, cap_right);
  put_piece(x1, i16(y1 + 5), s.track[1], set, x2, i16(y2 - 5));
  put_piece(x1, i16(y2 - 4), s.track[2], set, cap_right);

  // Dragging is tested first, so the thumb keeps its dragged look when the mouse leaves the bar.
  const char* state = bar.dragging ? s.state[0] : mouse.in_area(x1, y1, x2, y2) ? s.state[1] : s.state[2];
  const std::string top = std::string(s.thumb[0]) + state, centre = std::string(s.thumb[1]) + state,
                    bottom = std::string(s.thumb[2]) + state;
  const i16 t = bar.thumb_top(), b = bar.thumb_bottom();
  if (b - t >= kShortThumb || !s.short_thumb) {
    put_piece(i16(x1 - 1), i16(t + s.top_dy), top, set);
    put_piece(i16(x1 - 1), i16(t + s.centre_dy), centre, set, s.centre_stretch_width ? i16(x2 + s.centre_right) : -1,
              i16(b + s.centre_bottom_dy));
    put_piece(i16(x1 - 1), i16(b + s.bottom_dy), bottom, set);
    return true;
  }
  // The midpoint is kept 9 pixels inside the bar. With y1 = 100 and a thumb from 100 to 110, 105
  // becomes 109 and the pieces start at 100 and 109.
  i16 m = i16((t + b) / 2);
  if (m - kShortHalf < y1)
    m = i16(y1 + kShortHalf);
  else if (m + kShortHalf > y2)
    m = i16(y2 - kShortHalf);
  put_piece(i16(x1 - 1), i16(m - kShortHalf), top, set);
  put_piece(i16(x1 - 1), m, bottom, set);
  return true;
}
