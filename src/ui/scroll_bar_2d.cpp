/*
 * One template serves a vertical scroll bar and a horizontal slider, with kVertical choosing the
 * axis. The position is kept in range units; thumb_start and thumb_end turn it into screen pixels
 * and pos_from turns pixels back, all through track(), so they share one scaling. detect stays
 * idle until paint has succeeded once, and painting while hidden makes it idle again. A drag runs
 * across frames on values saved at the press.
 */
#include "ui/scroll_bar_2d.h"

#include <algorithm>

#include "app/mouse.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "scene/view_2d.h"

namespace {

constexpr i16 kDesignWidth = 640, kDesignHeight = 480;

i64 clamp64(i64 v, i64 lo, i64 hi) { return v < lo ? lo : v > hi ? hi : v; }

// A far corner of -1 keeps that side's length.
void move_rect(i16& x1, i16& y1, i16& x2, i16& y2, i16 nx1, i16 ny1, i16 nx2, i16 ny2) {
  // The corners are inclusive, hence the + 1, and the lengths must be read before the corners are
  // overwritten.
  const i16 w = i16(x2 - x1 + 1), h = i16(y2 - y1 + 1);
  x1 = nx1, y1 = ny1;
  x2 = nx2 != -1 ? nx2 : i16(nx1 + w - 1);
  y2 = ny2 != -1 ? ny2 : i16(ny1 + h - 1);
}

}  // namespace

template <class Self, bool kVertical>
void TrackBar2D<Self, kVertical>::begin(i16 rx1, i16 ry1, i16 rx2, i16 ry2, i32 page_size, i16 thumb, i8 adjust,
                                        PaintCallback callback, u8 scaled_flag, u8 enabled_flag, u8 visible_flag) {
  x1 = rx1, y1 = ry1, x2 = rx2, y2 = ry2;
  page = page_size;
  thumb_length = thumb;
  count_adjust = adjust;
  paint_callback = callback;
  scaled = scaled_flag;
  enabled = enabled_flag;
  visible = visible_flag;
  armed = 0;
  wheel_enabled = 0;
  dragging = 0;
  wheel_scaled = scaled_flag;
  wheel_x1 = wheel_y1 = 0;
  wheel_x2 = i16((scaled_flag ? kDesignWidth : screen_layout.width) - 1);
  wheel_y2 = i16((scaled_flag ? kDesignHeight : screen_layout.height) - 1);
  created = 1;
}

template <class Self, bool kVertical>
bool TrackBar2D<Self, kVertical>::create(i16 rx1, i16 ry1, i16 rx2, i16 ry2, i32 page_size, PaintCallback callback,
                                         u8 scaled_flag, u8 enabled_flag, u8 visible_flag) {
  // Thumb length 0 and adjust 1: the thumb's size comes from the page, and last counts as an item.
  // For 0..99 with a page of 10, the highest position is 99 - 10 + 1 = 90, which shows items 90 to
  // 99.
  begin(rx1, ry1, rx2, ry2, page_size, 0, 1, callback, scaled_flag, enabled_flag, visible_flag);
  return true;
}

template <class Self, bool kVertical>
bool TrackBar2D<Self, kVertical>::create_with_thumb(i16 rx1, i16 ry1, i16 rx2, i16 ry2, i16 thumb,
                                                    PaintCallback callback, u8 scaled_flag, u8 enabled_flag,
                                                    u8 visible_flag) {
  // Page 0 and adjust 0: the thumb has a fixed length and the position can reach last itself.
  begin(rx1, ry1, rx2, ry2, 0, thumb, 0, callback, scaled_flag, enabled_flag, visible_flag);
  return true;
}

template <class Self, bool kVertical>
int TrackBar2D<Self, kVertical>::destroy() {
  paint_callback = nullptr;
  created = 0;
  return 1;
}

// ---- range and position ---------------------------------------------------

template <class Self, bool kVertical>
i32 TrackBar2D<Self, kVertical>::clamp_pos(i64 v) {
  // The lower bound is applied second so that it wins when the page is longer than the range: 0..4
  // with a page of 10 and adjust 1 gives a limit of -5, and the position becomes 0. The 64-bit sum
  // cannot overflow.
  const i64 limit = i64(last) - page + count_adjust;
  if (v > limit) v = limit;
  if (v < first) v = first;
  pos = i32(v);
  return pos;
}

template <class Self, bool kVertical>
i32 TrackBar2D<Self, kVertical>::set_pos(i32 v) {
  return clamp_pos(v);
}

template <class Self, bool kVertical>
void TrackBar2D<Self, kVertical>::set_first(i32 v) {
  first = v;
  clamp_pos(pos);
}

template <class Self, bool kVertical>
void TrackBar2D<Self, kVertical>::set_last(i32 v) {
  last = v;
  clamp_pos(pos);
}

template <class Self, bool kVertical>
void TrackBar2D<Self, kVertical>::set_range(i32 f, i32 l, i32 p) {
  // Each step clamps the old position, the first one still against the old last. set_pos has to
  // come at the end, when both bounds are new, so that p replaces whatever those clamps left.
  set_first(f);
  set_last(l);
  set_pos(p);
}

template <class Self, bool kVertical>
bool TrackBar2D<Self, kVertical>::set_pos_and_paint(i32 v, u8 layer) {
  set_pos(v);
  return paint(layer);
}

template <class Self, bool kVertical>
bool TrackBar2D<Self, kVertical>::is_empty() const {
  return span() < 1;
}

template <class Self, bool kVertical>
i32 TrackBar2D<Self, kVertical>::max_pos() const {
  if (is_empty()) return first;
  return i32(clamp64(i64(last) - page + count_adjust, first, last));
}

// ---- geometry -------------------------------------------------------------

template <class Self, bool kVertical>
typename TrackBar2D<Self, kVertical>::Track TrackBar2D<Self, kVertical>::track() const {
  Track t{0, 0, 0, x1, y1, x2, y2};
  float fx = 1.0f, fy = 1.0f;
  if (scaled) View2D::scale_rect(x1, y1, x2, y2, &fx, &fy, &t.x1, &t.y1, &t.x2, &t.y2);
  t.lo = kVertical ? t.y1 : t.x1;
  t.hi = kVertical ? t.y2 : t.x2;
  // The thumb length is stored unscaled, so it is scaled here along the bar's own axis.
  t.thumb = Misc::round_to_int(double(thumb_length) * (kVertical ? fy : fx));
  return t;
}

template <class Self, bool kVertical>
i16 TrackBar2D<Self, kVertical>::thumb_start() const {
  const Track t = track();
  if (is_empty()) return i16(t.lo);
  // The pixels not taken by the fixed thumb length. On a track of 100..299 with thumb length 0,
  // first 0 and span() 100, position 25 starts at 100 + 25 * 200 / 100 = 150; with a page of 10,
  // thumb_end gives 100 + 35 * 200 / 100 - 1 = 169.
  const i64 room = i64(t.hi) - t.lo + 1 - t.thumb;
  return i16(clamp64(t.lo + (i64(pos) - first) * room / span(), t.lo, t.hi));
}

template <class Self, bool kVertical>
i16 TrackBar2D<Self, kVertical>::thumb_end() const {
  const Track t = track();
  if (is_empty()) return i16(t.hi);
  const i64 room = i64(t.hi) - t.lo + 1 - t.thumb;
  return i16(clamp64(t.lo + t.thumb + (i64(pos) + page - first) * room / span() - 1, t.lo, t.hi));
}

template <class Self, bool kVertical>
i32 TrackBar2D<Self, kVertical>::pos_from(i32 c) const {
  const Track t = track();
  const i64 room = i64(t.hi) - t.lo + 1 - t.thumb;
  // A thumb as long as the track leaves nowhere to move.
  if (room <= 0) return first;
  const i64 d = (i64(c) - t.lo) * span();
  // Rounds d / room to the nearest whole, halves up, without floating point. With room 200, span()
  // 100 and c 53 pixels into the track, d is 5300; (200 + 10600) / 200 = 54, and half of that is
  // 27, from 26.5.
  const i64 v = first + ((room + 2 * d) / room) / 2;
  return i32(clamp64(v, first, max_pos()));
}

template <class Self, bool kVertical>
void TrackBar2D<Self, kVertical>::set_rect(i16 rx1, i16 ry1, i16 rx2, i16 ry2) {
  move_rect(x1, y1, x2, y2, rx1, ry1, rx2, ry2);
}

template <class Self, bool kVertical>
void TrackBar2D<Self, kVertical>::set_view_rect(i16 rx1, i16 ry1, i16 rx2, i16 ry2) {
  move_rect(wheel_x1, wheel_y1, wheel_x2, wheel_y2, rx1, ry1, rx2, ry2);
}

// ---- input and drawing ----------------------------------------------------

template <class Self, bool kVertical>
int TrackBar2D<Self, kVertical>::detect() {
  if (!created || !is_active() || !armed) return 0;
  const i32 cursor = kVertical ? mouse.y : mouse.x;

  if (dragging) {
    // The frame of the release still moves.
    if (!mouse.button_held(0)) dragging = 0;
    drag_prev_pos = pos;
    // Uses the whole travel since the press, not the step since the last frame, so rounding does
    // not build up and the thumb keeps its offset from the cursor.
    pos = pos_from(cursor - drag_start + drag_thumb_start);
    return pos != drag_prev_pos ? 1 : 2;
  }

  const Track t = track();
  const i16 start = thumb_start(), end = thumb_end();
  if (mouse.single_click_in_area(t.x1, t.y1, t.x2, t.y2, 0)) {
    // The press point, not the current cursor, which may have moved since the button went down.
    const i32 p = kVertical ? mouse.press_y(0) : mouse.press_x(0);
    // Outside the thumb: centre the thumb on the click, then drag from there.
    if (p < start || p > end) pos = pos_from(p - (end - start) / 2);
    dragging = 1;
    drag_start = i16(p);
    // Asked again because pos may just have changed; `start` would be the place before the jump.
    drag_thumb_start = thumb_start();
    drag_prev_pos = pos;
    return 1;
  }

  const i32 granularity = mouse.wheel_granularity();
  // A delta whose sign is opposite to prev_dz is ignored; a prev_dz of 0 lets it through. The
  // granularity test guards the division below.
  if (wheel_enabled && mouse.dz != 0 && i64(mouse.dz) * mouse.prev_dz >= 0 && granularity != 0) {
    i16 wx1 = wheel_x1, wy1 = wheel_y1, wx2 = wheel_x2, wy2 = wheel_y2;
    if (wheel_scaled) {
      float fx, fy;
      View2D::scale_rect(wheel_x1, wheel_y1, wheel_x2, wheel_y2, &fx, &fy, &wx1, &wy1, &wx2, &wy2);
    }
    if (mouse.in_area(wx1, wy1, wx2, wy2)) {
      // Part steps are dropped: a delta of 180 at granularity 120 moves by 1. The result is 1 even
      // when the position stays put.
      const i64 steps = i64(double(mouse.dz) / granularity);
      // A vertical bar moves toward first on a positive delta, a slider toward last.
      clamp_pos(kVertical ? i64(pos) - steps : i64(pos) + steps);
      return 1;
    }
  }
  return 0;
}

template <class Self, bool kVertical>
bool TrackBar2D<Self, kVertical>::paint(u8 layer) {
  if (!created) return false;
  if (!visible) {
    armed = 0;
    return false;
  }
  if (!paint_callback || !paint_callback(static_cast<Self*>(this), layer)) return false;
  armed = 1;
  return true;
}

// The member bodies are in this source file, so other files can link only against the two bars
// instantiated here; another kind of bar needs its own line.
template class TrackBar2D<ScrollBar2D, true>;
template class TrackBar2D<Slider2D, false>;
