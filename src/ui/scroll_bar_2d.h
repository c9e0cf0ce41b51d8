#pragma once
// ScrollBar2D (vertical) and Slider2D (horizontal): an integer position in a
// range, changed by dragging the thumb, clicking the track (the thumb
// centres on the click and a drag starts from there) or turning the wheel
// over an area. A page bar scrolls a list (first..last items, page visible
// rows, a thumb of page/span of the track); a slider has a fixed thumb
// length and no page. The owner's paint callback draws the bar from the
// thumb coordinates the widget reports; nothing reacts before it has
// reported drawing.
//
// Both are one widget along either axis: TrackBar2D<Self, vertical>. Thumb
// and position arithmetic runs in 64 bits, so a large range never wraps.
#include "ui/widget_2d.h"

template <class Self, bool kVertical>
class TrackBar2D : public Widget2D {
 public:
  using PaintCallback = bool (*)(Self* bar, u8 layer);

  TrackBar2D() = default;
  TrackBar2D(const TrackBar2D&) = delete;
  TrackBar2D& operator=(const TrackBar2D&) = delete;

  // A page bar over the track rectangle. Always 1.
  bool create(i16 x1, i16 y1, i16 x2, i16 y2, i32 page, PaintCallback callback, u8 scaled, u8 enabled, u8 visible);
  // A fixed thumb of thumb_length design units, no page. Always 1.
  bool create_with_thumb(i16 x1, i16 y1, i16 x2, i16 y2, i16 thumb_length, PaintCallback callback, u8 scaled,
                         u8 enabled, u8 visible);
  int destroy();

  void set_range(i32 first, i32 last, i32 pos);
  void set_first(i32 v);
  void set_last(i32 v);
  // The position clamped to first..last - page (+1 for page bars), never
  // below first.
  i32 set_pos(i32 v);
  bool set_pos_and_paint(i32 v, u8 layer);
  i32 max_pos() const;
  bool is_empty() const;

  // An x2 or y2 of -1 keeps the width or height.
  void set_rect(i16 x1, i16 y1, i16 x2, i16 y2);
  void set_view_rect(i16 x1, i16 y1, i16 x2, i16 y2);

  // 1 when the position may have changed this frame or a drag began, 2
  // while dragging without change, else 0.
  int detect();
  bool paint(u8 layer);
  // The widget's show and hide; both end a drag.
  void show() { visible = 1, dragging = 0; }
  void hide() { visible = 0, dragging = 0; }

  u8 created = 0;
  i16 x1 = -1, y1 = -1, x2 = -1, y2 = -1;  // track, inclusive
  i16 thumb_length = 0;                    // design units; 0 for page bars
  u8 armed = 0;
  u8 wheel_enabled = 0;
  u8 wheel_scaled = 1;
  i16 wheel_x1 = 1, wheel_y1 = 1, wheel_x2 = 0, wheel_y2 = 0;
  i8 count_adjust = -1;  // 1 page bar (last - first + 1 items), 0 fixed thumb
  i32 first = 0, last = 0, page = 0, pos = 0;
  u8 dragging = 0;
  i16 drag_start = 0;        // cursor coordinate when the drag began
  i16 drag_thumb_start = 0;  // thumb start then
  i32 drag_prev_pos = 0;
  PaintCallback paint_callback = nullptr;

 protected:
  // The thumb's first and last pixel along the axis, on the screen.
  i16 thumb_start() const;
  i16 thumb_end() const;
  // The nearest position whose thumb starts at the coordinate.
  i32 pos_from(i32 c) const;

 private:
  struct Track {
    i32 lo, hi;  // along the axis, on the screen
    i64 thumb;   // T: the thumb length on the screen
    i16 x1, y1, x2, y2;
  };
  Track track() const;
  i64 span() const { return i64(last) - first + count_adjust; }
  i32 clamp_pos(i64 v);
  void begin(i16 rx1, i16 ry1, i16 rx2, i16 ry2, i32 page_size, i16 thumb, i8 adjust, PaintCallback callback,
             u8 scaled_flag, u8 enabled_flag, u8 visible_flag);
};

class ScrollBar2D final : public TrackBar2D<ScrollBar2D, true> {
 public:
  i16 thumb_top() const { return thumb_start(); }
  i16 thumb_bottom() const { return thumb_end(); }
  i32 pos_from_y(i16 y) const { return pos_from(y); }
  void enable_wheel() { wheel_enabled = 1; }
};

// Its wheel moves toward last; the game never turns it on.
class Slider2D final : public TrackBar2D<Slider2D, false> {
 public:
  i16 thumb_left() const { return thumb_start(); }
  i16 thumb_right() const { return thumb_end(); }
  i32 pos_from_x(i16 x) const { return pos_from(x); }
};
