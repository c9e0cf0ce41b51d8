#include "play/panels/reports/vscroll_bar.h"

#include <cstdio>
#include <iterator>

#include "app/mouse.h"
#include "gfx/color_rgba.h"
#include "scene/view_2d.h"
#include "ui/scroll_bar_2d.h"

namespace {

constexpr ColorRGBA kVScrollOpaque{255, 255, 255, 255};
constexpr i16 kVScrollShortThumb = 18;

#define KV_SBV_TRACK \
  { "sbvtop", "sbvcen", "sbvbot" }
#define KV_SBV_THUMB \
  { "sbvtop_", "sbvcen_", "sbvbot_" }
#define KV_VB_TRACK \
  { "vback_tp", "vback_ct", "vback_bt" }
#define KV_VB_THUMB \
  { "vb_tp_", "vb_ct_", "vb_bt_" }

constexpr VScrollStyle kVScrollStyles[] = {
    // report, restaurant overview, reports page: the two-piece short thumb
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    // end-of-scenario screen: always three pieces
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 0, 0},
    // the save list
    {KV_VB_TRACK, KV_VB_THUMB, {"dn", "hl", "up"}, 1, -1, 0, 9, -7, -7, 0, 1, 1},
    // the sandbox name list
    {KV_VB_TRACK, KV_VB_THUMB, {"dn", "hl", "up"}, 1, -1, -1, 8, -6, -5, 0, 0, 1},
    // the top bar's restaurant list
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    // the staff panel: the two-piece short thumb
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    // the recipe book's drop-down
    {KV_VB_TRACK, KV_VB_THUMB, {"dn", "hl", "up"}, 1, -1, 0, 9, -7, -7, 0, 1, 1},
    // the supplier panel's list
    {KV_VB_TRACK, KV_VB_THUMB, {"dn", "hl", "up"}, 1, -1, -1, 8, -6, -5, 0, 0, 1},
    // the message log's list
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 0, 0},
    // the goals page's lists: always three pieces
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 0, 0},
    // the management page's lists: the two-piece short thumb
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    // the adventure panel's places and the shop's offers: the two-piece short thumb
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    // the item detail panel's lists
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 0, 0},
    // the customer panel: the two-piece short thumb
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    // the lists page: the two-piece short thumb
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 1, 0},
    // the upgrade panel's lists: always three pieces
    {KV_SBV_TRACK, KV_SBV_THUMB, {"d", "o", "u"}, 0, -1, -1, 8, -6, -5, 1, 0, 0},
    // the cooking stage panel's recipe skills: the two-piece short thumb
    {KV_VB_TRACK, KV_VB_THUMB, {"dn", "hl", "up"}, 0, -1, 0, 9, -7, -7, 0, 1, 1},
    // the chef assignment's ingredient rows
    {KV_VB_TRACK, KV_VB_THUMB, {"dn", "hl", "up"}, 1, -1, -1, 8, -6, -5, 0, 0, 1},
    // the booking panel's list: "s_y_t" and the like
    {{"s_back_t", "s_back_c", "s_back_b"}, {"_t", "_c", "_b"}, {"s_y", "s_m", "s_w"}, 0, -1, -1, 8, -6, -5, 1, 1, 1, 1},
    // the contest registration's skill list
    {KV_VB_TRACK, KV_VB_THUMB, {"dn", "hl", "up"}, 1, -1, 0, 9, -7, -7, 0, 1, 1},
};
// Every form has its row: a missing one would draw nothing, silently.
static_assert(std::size(kVScrollStyles) == size_t(VScrollForm::count));

#undef KV_SBV_TRACK
#undef KV_SBV_THUMB
#undef KV_VB_TRACK
#undef KV_VB_THUMB

void vscroll_put(i16 x, i16 y, const char* name, const BmpRes* set, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name, set, kVScrollOpaque, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

}  // namespace

const VScrollStyle& vscroll_style(VScrollForm form) { return kVScrollStyles[int(form)]; }

i16 vscroll_short_mid(i16 t, i16 b, i16 y1, i16 y2) {
  i16 m = i16((i32(t) + i32(b)) / 2);
  if (m - 9 < y1)
    m = i16(y1 + 9);
  else if (m + 9 > y2)
    m = i16(y2 - 9);
  return m;
}

bool draw_vscroll_bar(VScrollForm form, const BmpRes* set, const ScrollBar2D& bar, u8 layer) {
  const VScrollStyle& s = vscroll_style(form);
  if (s.layer1_only && !(layer & 1)) return false;
  const i16 x1 = bar.x1, y1 = bar.y1, x2 = bar.x2, y2 = bar.y2;
  const i16 cap_x2 = s.track_full_width ? x2 : i16(-1);
  vscroll_put(x1, y1, s.track[0], set, cap_x2);
  vscroll_put(x1, i16(y1 + 5), s.track[1], set, x2, i16(y2 - 5));
  vscroll_put(x1, i16(y2 - 4), s.track[2], set, cap_x2);

  const char* state = bar.dragging ? s.states[0] : mouse.in_area(x1, y1, x2, y2) ? s.states[1] : s.states[2];
  char top[16], centre[16], bottom[16];
  char* names[3] = {top, centre, bottom};
  for (int i = 0; i < 3; ++i)
    std::snprintf(names[i], sizeof top, "%s%s", s.state_first ? state : s.thumb[i], s.state_first ? s.thumb[i] : state);
  const i16 t = bar.thumb_top(), b = bar.thumb_bottom(), x = i16(x1 + s.dx);
  if (b - t >= kVScrollShortThumb || !s.short_thumb) {
    vscroll_put(x, i16(t + s.top_dy), top, set);
    vscroll_put(x, i16(t + s.centre_dy), centre, set, s.centre_to_x2 ? i16(x2 + 3) : i16(-1), i16(b + s.centre_dy2));
    vscroll_put(x, i16(b + s.bottom_dy), bottom, set);
  } else {
    const i16 m = vscroll_short_mid(t, b, y1, y2);
    vscroll_put(x, i16(m - 9), top, set);
    vscroll_put(x, m, bottom, set);
  }
  return true;
}
