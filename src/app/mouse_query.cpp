// Questions about the current event, the button records, the cursor and the
// held flags. None changes an answer, so every panel of a frame sees the same
// ones; those about a click note the area they name.
#include <algorithm>
#include <cstdlib>

#include "app/mouse.h"
#include "core/misc.h"

namespace {

// All four edges are inside. Corners must be ascending: a reversed rectangle matches nothing,
// although note_asked would still record it in order.
bool in_rect(i32 x1, i32 y1, i32 x2, i32 y2, i32 px, i32 py) { return x1 <= px && px <= x2 && y1 <= py && py <= y2; }

// These mirror input_kind, where the right button follows the left: down is 0 and 1, up is 4 and
// 5. Renumbering the kinds means changing both functions.
constexpr u32 down_kind(int b) { return u32(b); }
constexpr u32 up_kind(int b) { return u32(4 + b); }

}  // namespace

// A point is inside when it lies on the same side of all three edges, so the corner order matters:
// clockwise on a screen whose y grows downwards. For (0,0), (10,0), (0,10) and the point (2,2) the
// edge values are 20, 60 and 20, which gives 1; the opposite order makes them negative and gives
// 0. Points on an edge count as inside.
int Mouse::point_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, i32 px, i32 py) {
  // Edge values in 32-bit arithmetic, wrapping like the original's.
  auto edge = [](i32 ax, i32 ay, i32 bx, i32 by, i32 qx, i32 qy) {
    u32 a = u32(ax - qx) * u32(by - ay);
    u32 b = u32(ay - qy) * u32(bx - ax);
    return i32(a - b);
  };
  return edge(x1, y1, x2, y2, px, py) >= 0 && edge(x2, y2, x3, y3, px, py) >= 0 && edge(x3, y3, x1, y1, px, py) >= 0
             ? 1
             : 0;
}

// Selector 0 tests the left button, 1 the right, 2 the left and then the
// right; the answer is 1 for the left, 2 for the right.
template <typename Test>
int Mouse::select(int selector, Test test) const {
  // The left button wins when both pass, and any other selector gives 0.
  if ((selector == 0 || selector == 2) && test(0)) return 1;
  if ((selector == 1 || selector == 2) && test(1)) return 2;
  return 0;
}

void Mouse::note_asked(i32 x1, i32 y1, i32 x2, i32 y2) const {
  // Once the list is full, further areas are dropped without affecting the question's answer.
  if (asked_count_ >= kAskedAreas) return;
  // Corners may come in any order here. Adding the origin turns them into screen points: with
  // origin_x 100, the corners 30 and 10 are stored as 110 to 130.
  asked_[asked_count_++] = {std::min(x1, x2) + origin_x, std::min(y1, y2) + origin_y, std::max(x1, x2) + origin_x,
                            std::max(y1, y2) + origin_y};
}

void Mouse::note_asked(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3) const {
  note_asked(std::min({x1, x2, x3}), std::min({y1, y2, y3}), std::max({x1, x2, x3}), std::max({y1, y2, y3}));
}

int Mouse::in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3) const {
  return point_in_triangle(x1, y1, x2, y2, x3, y3, x, y);
}

int Mouse::held_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const {
  // Noted before any test, so a question answered with 0 still records its area.
  note_asked(x1, y1, x2, y2);
  if (!in_area(x1, y1, x2, y2)) return 0;
  // Uses the live cursor and button state, not the current event. right_down holds 2 while
  // pressed, hence the comparison with 0.
  return select(selector, [&](int b) { return (b == 0 ? left_down : right_down) != 0; });
}

int Mouse::single_click_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const {
  note_asked(x1, y1, x2, y2);
  // event_kind starts at 0, which is also the left press, so mouse_event has to be checked before
  // the kind means anything.
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    // The place of the press counts, not where the cursor is now. The second press of a double
    // click has clicks 2 and is not answered here, but its first press already was.
    return event_kind == down_kind(b) && r.clicks == 1 && in_rect(x1, y1, x2, y2, r.down_x, r.down_y);
  });
}

int Mouse::single_click_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const {
  note_asked(x1, y1, x2, y2, x3, y3);
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    return event_kind == down_kind(b) && r.clicks == 1 && point_in_triangle(x1, y1, x2, y2, x3, y3, r.down_x, r.down_y);
  });
}

int Mouse::double_click_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const {
  note_asked(x1, y1, x2, y2);
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    // Exactly 2: a third quick press answers only the click_count questions.
    return event_kind == down_kind(b) && r.clicks == 2 && in_rect(x1, y1, x2, y2, r.down_x, r.down_y);
  });
}

int Mouse::double_click_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const {
  note_asked(x1, y1, x2, y2, x3, y3);
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    return event_kind == down_kind(b) && r.clicks == 2 && point_in_triangle(x1, y1, x2, y2, x3, y3, r.down_x, r.down_y);
  });
}

int Mouse::click_count_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const {
  note_asked(x1, y1, x2, y2);
  if (!mouse_event) return 0;
  int b = select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    return event_kind == down_kind(b) && r.clicks >= 1 && in_rect(x1, y1, x2, y2, r.down_x, r.down_y);
  });
  // select gives 1 or 2, so b - 1 is the record's index. The result is the number of clicks, not
  // the button: a triple right click with selector 2 returns 3.
  return b ? button[b - 1].clicks : 0;
}

int Mouse::click_count_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const {
  note_asked(x1, y1, x2, y2, x3, y3);
  if (!mouse_event) return 0;
  int b = select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    return event_kind == down_kind(b) && r.clicks >= 1 && point_in_triangle(x1, y1, x2, y2, x3, y3, r.down_x, r.down_y);
  });
  return b ? button[b - 1].clicks : 0;
}

// Has no area to test, so it records none.
int Mouse::click_count(int selector) const {
  if (!mouse_event) return 0;
  int b = select(selector, [&](int b) { return event_kind == down_kind(b) && button[b].clicks >= 1; });
  return b ? button[b - 1].clicks : 0;
}

int Mouse::release_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const {
  note_asked(x1, y1, x2, y2);
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    // Only the release point is tested; the press may have begun elsewhere, as at the end of a
    // drag.
    return event_kind == up_kind(b) && in_rect(x1, y1, x2, y2, r.up_x, r.up_y);
  });
}

int Mouse::release_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const {
  note_asked(x1, y1, x2, y2, x3, y3);
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    return event_kind == up_kind(b) && point_in_triangle(x1, y1, x2, y2, x3, y3, r.up_x, r.up_y);
  });
}

int Mouse::release_event(int selector) const {
  if (!mouse_event) return 0;
  return select(selector, [&](int b) { return event_kind == up_kind(b); });
}

namespace {
// A release after exactly 200 ms is still quick, after 201 it is not. The unsigned difference
// stays right when the clock wraps between press and release. Requiring clicks 1 leaves out the
// release that ends a double click.
bool quick(const ButtonRecord& r) { return r.clicks == 1 && r.up_time - r.down_time <= Mouse::kQuickClickMs; }
}  // namespace

int Mouse::quick_click_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const {
  note_asked(x1, y1, x2, y2);
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    // The press point is not looked at, so a short press begun outside the area counts if it ends
    // inside.
    return event_kind == up_kind(b) && in_rect(x1, y1, x2, y2, r.up_x, r.up_y) && quick(r);
  });
}

int Mouse::quick_click_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const {
  note_asked(x1, y1, x2, y2, x3, y3);
  if (!mouse_event) return 0;
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    return event_kind == up_kind(b) && point_in_triangle(x1, y1, x2, y2, x3, y3, r.up_x, r.up_y) && quick(r);
  });
}

int Mouse::quick_click(int selector) const {
  if (!mouse_event) return 0;
  return select(selector, [&](int b) { return event_kind == up_kind(b) && quick(button[b]); });
}

// Reads the held flags, not the current event: it answers in the quiet
// frames while the button stays down.
int Mouse::long_press_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector, u32 duration) const {
  note_asked(x1, y1, x2, y2);
  u32 now = Misc::get_time();
  return select(selector, [&](int b) {
    const ButtonRecord& r = button[b];
    // Both the press and the present cursor must be inside; leaving the area only suspends the
    // answer, since down_time stays. With duration 500, a press at 1000 answers from 1500 on, in
    // every frame until release, so a caller wanting one action must remember that it acted.
    return held[b] && r.clicks >= 1 && in_rect(x1, y1, x2, y2, r.down_x, r.down_y) && in_rect(x1, y1, x2, y2, x, y) &&
           now - r.down_time >= duration;
  });
}

// The range check guards the array index. held follows consumed events, so unlike left_down it
// does not yet show a press still waiting in the queue.
int Mouse::button_held(int b) const { return (b == 0 || b == 1) && held[b] ? 1 : 0; }

// The position stays after the release until another press replaces it. A button other than 0 or 1
// gives 0, which looks the same as a real coordinate 0.
i32 Mouse::press_x(int b) const { return b == 0 || b == 1 ? button[b].down_x : 0; }
i32 Mouse::press_y(int b) const { return b == 0 || b == 1 ? button[b].down_y : 0; }

u32 Mouse::key_repeat_count() const {
  if (!repeat_code) return 0;
  u32 elapsed = Misc::get_time() - repeat_time;
  if (elapsed < repeat_delay) return 1;
  // The total since the key went down, not the repeats of this frame. With delay 500 and interval
  // 100, 499 ms gives 1, 500 gives 2 and 650 gives 3. repeat_interval must not be 0.
  return (elapsed - repeat_delay) / repeat_interval + 2;
}
