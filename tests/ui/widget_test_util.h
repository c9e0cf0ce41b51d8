#pragma once
// Frames of input for the widget tests, fed through the input object's own
// queue so that click counts, held flags and key characters come out as
// the game sees them. The input object is left quiet again afterwards.
#include "app/mouse.h"
#include "ui/key_slot_map.h"

namespace widgettest {

// Keyboard key numbers.
constexpr u32 kKeyEscape = 0x01, kKeyTab = 0x0F, kKeyEnter = 0x1C, kKeyA = 0x1E, kKeyF1 = 0x3B, kKeyF2 = 0x3C;

class InputFrames {
 public:
  InputFrames() { reset(); }
  ~InputFrames() { reset(); }
  InputFrames(const InputFrames&) = delete;
  InputFrames& operator=(const InputFrames&) = delete;

  void move(i32 x, i32 y) { mouse.x = x, mouse.y = y; }
  // One frame whose current event is a button going down (b 0 left, 1
  // right) or up at (x, y). Presses are far apart in time unless `gap` says.
  void press(i32 x, i32 y, int b = 0, u32 gap = 1000) { event(x, y, input_kind::kLeftDown + u32(b), gap); }
  void release(i32 x, i32 y, int b = 0) { event(x, y, input_kind::kLeftUp + u32(b), 10); }
  // A frame whose current event is a key going down (and held from then).
  void key(u32 key, u16 modifiers = 0) {
    roll_wheel();
    mouse.modifiers = modifiers;
    mouse.push_key_event(input_kind::kKeyDown, key, time_ += 10);
    mouse.next_event();
  }
  // A frame in which the held key is let go.
  void key_up(u32 key) {
    roll_wheel();
    mouse.push_key_event(input_kind::kKeyUp, key, time_ += 10);
    mouse.next_event();
    mouse.modifiers = 0;
  }
  // A frame with no event.
  void quiet() {
    roll_wheel();
    mouse.next_event();
  }
  // A frame with no event in which the wheel moved by dz.
  void wheel(i32 dz) {
    quiet();
    mouse.dz = dz;
  }

 private:
  // Last frame's wheel movement becomes the previous one.
  void roll_wheel() {
    mouse.prev_dz = mouse.dz;
    mouse.dz = 0;
  }
  void event(i32 x, i32 y, u32 kind, u32 gap) {
    roll_wheel();
    move(x, y);
    mouse.push_mouse_event(kind, time_ += gap);
    mouse.next_event();
  }
  void reset() {
    mouse.queue_read = mouse.queue_write = 0;
    mouse.next_event();
    mouse.x = mouse.y = 0;
    mouse.held[0] = mouse.held[1] = 0;
    mouse.button[0] = mouse.button[1] = ButtonRecord{};
    mouse.repeat_code = mouse.repeat_char = 0;
    mouse.modifiers = 0;
    mouse.dz = mouse.prev_dz = 0;
    mouse.wheel_step = 120;
    key_slot_map.unbind_all();
  }
  u32 time_ = 100000;
};

}  // namespace widgettest
