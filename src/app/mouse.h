#pragma once
// The input object `mouse`: the system mouse, the keyboard and up to four
// game controllers turned into a cursor position, held-button flags, a
// modifier word and a queue of discrete events, of which one per frame
// becomes the current event that views and panels ask about.
//
// Frame protocol: process_events reads all buffered device data (motion,
// wheel and held buttons take effect at once; button and key strokes are
// queued); next_event makes one queued event current; the frame's update
// reads it; after the frame the main loop moves dx, dy, dz into the prev_
// fields (end_frame_motion does the same).
//
// mouse.cpp        devices, reading, the queue and the current event, bounds
// mouse_query.cpp  questions about the current event
// controller.cpp   game controllers
#include <span>

#include "app/controller.h"
#include "app/key_translate.h"
#include "platform/input/dinput.h"
#include "platform/types.h"

// Event kinds.
namespace input_kind {
constexpr u32 kLeftDown = 0;
constexpr u32 kRightDown = 1;
constexpr u32 kKeyDown = 2;
constexpr u32 kControllerDown = 3;
constexpr u32 kLeftUp = 4;
constexpr u32 kRightUp = 5;
constexpr u32 kKeyUp = 6;
constexpr u32 kControllerUp = 7;
}  // namespace input_kind

struct InputEvent {
  u32 kind = 0;
  u32 time = 0;  // device time stamp; the millisecond clock for controllers
  u16 modifiers = 0;
  i32 x = 0, y = 0;
  u32 key = 0;            // key events
  u8 slot = 0;            // controller events
  u8 virtual_button = 0;  // controller events
  ControllerState state;  // of the event's controller slot, else of slot 0
};

struct ButtonRecord {
  i32 down_x = 0, down_y = 0;
  i32 up_x = 0, up_y = 0;
  i32 clicks = 0;  // 1 single, 2 double ...; 0 after the other button was pressed
  u32 down_time = 0;
  u32 up_time = 0;
};

class Mouse {
 public:
  static constexpr int kQueueSize = 20;  // at most 19 filled
  static constexpr int kControllers = 4;
  static constexpr u32 kMouseBufferSize = 200;
  static constexpr u32 kKeyboardBufferSize = 16;
  static constexpr u32 kDoubleClickMs = 300;
  static constexpr i32 kDoubleClickDistance = 5;  // pixels, exclusive
  static constexpr u32 kQuickClickMs = 200;
  static constexpr u32 kKeyCharFlags = 0xE200;  // character by shift state, no Ctrl, no Alt

  constexpr Mouse() = default;
  ~Mouse() { deinit(); }
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  // ---- devices (mouse.cpp) ----
  // Creates and acquires the devices; fatal on failure. An interface passed
  // in is used (with a reference added) instead of a new one.
  void init(HINSTANCE instance, HWND window, IDirectInput8* input = nullptr);
  void deinit();
  void release_devices();  // the window was deactivated
  void acquire_devices();  // the window was activated
  void reset_keyboard_state();
  void read_toggle_keys();

  // ---- reading and events (mouse.cpp) ----
  // 1 when a mouse-button datum was handled or a key event was queued.
  int process_events();
  // 1 when an event became current.
  int next_event();
  void flush_events();
  // Modifier, lock and arrow state of one key datum; true when it queued an event.
  bool handle_key(u32 key, bool pressed, u32 time);
  void push_event(const InputEvent& e);
  void push_mouse_event(u32 kind, u32 time);
  void push_key_event(u32 kind, u32 key, u32 time);
  void push_controller_event(u32 kind, int slot, int virtual_button);

  // ---- bounds, cursor and origin (mouse.cpp) ----
  void reset_bounds();
  void set_bounds(i32 x1, i32 y1, i32 x2, i32 y2, i32 mode);
  void hide_cursor();
  void show_cursor();
  void protect_area(i32 x1, i32 y1, i32 x2, i32 y2);
  void end_protect();
  void end_frame_motion();
  void push_origin(i32 new_x, i32 new_y, POINT* previous);
  void pop_origin(const POINT& previous);
  void shift_records(i32 offset_x, i32 offset_y);
  void clear_clicks();
  void set_drag_tag(int button, u32 value);
  u32 drag_tag(int button) const;
  static i32 scale_motion(i32 raw) { return raw; }

  // ---- questions about the current event (mouse_query.cpp) ----
  static int point_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, i32 px, i32 py);
  // Inline: every panel asks it of every element each frame.
  int in_area(i32 x1, i32 y1, i32 x2, i32 y2) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2 ? 1 : 0; }
  int in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3) const;
  int held_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const;
  int single_click_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const;
  int single_click_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const;
  int double_click_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const;
  int double_click_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const;
  int click_count_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const;
  int click_count_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const;
  int click_count(int selector) const;
  int release_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const;
  int release_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const;
  int release_event(int selector) const;
  int quick_click_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector) const;
  int quick_click_in_triangle(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, int selector) const;
  int quick_click(int selector) const;
  int long_press_in_area(i32 x1, i32 y1, i32 x2, i32 y2, int selector, u32 duration) const;
  int button_held(int button) const;
  i32 press_x(int button) const;
  i32 press_y(int button) const;
  u32 key_pressed() const { return key_code; }
  // The areas the questions about a click, a release or a held button named
  // since the current event began (a triangle by its bounds), in screen
  // points: where the shown panels take a click, help text or none. At
  // most kAskedAreas, the first ones.
  struct AskedArea {
    i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  static constexpr int kAskedAreas = 256;
  std::span<const AskedArea> asked_areas() const { return {asked_, size_t(asked_count_)}; }
  u32 key_repeat_count() const;
  i32 wheel_granularity() const { return wheel_step; }

  // ---- game controllers (controller.cpp) ----
  // Device enumeration callback of init; `ref` is the Mouse.
  static BOOL add_controller(const DIDEVICEINSTANCE* instance, void* ref);
  // Slot 0..3, or -1 for all.
  void poll_controllers(int slot);

  // ---- fields ----
  u8 inited = 0;
  u8 suspended = 0;
  u8 reacquired = 0;
  IDirectInput8* direct_input = nullptr;
  IDirectInputDevice8* mouse_device = nullptr;
  IDirectInputDevice8* keyboard_device = nullptr;
  HWND window = nullptr;  // the cooperative window; windowed positions are in its client area

  i32 x = 0, y = 0, z = 0;
  u32 left_down = 0;    // 1 while the left button is down
  u32 right_down = 0;   // 2 while the right button is down
  u32 middle_down = 0;  // 4 while the middle button is down
  i32 dx = 0, dy = 0, dz = 0;
  i32 prev_dx = 0, prev_dy = 0, prev_dz = 0;
  u16 modifiers = 0;  // key_mod bits
  u16 arrows = 0;     // 0x01 left, 0x02 right, 0x04 up, 0x08 down

  ControllerState controller_state[kControllers];
  ControllerState prev_controller_state[kControllers];
  Controller controller[kControllers];

  i32 min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // inclusive
  i32 min_z = 0, max_z = 0;
  i32 clamp_mode = 0;  // 0 rectangle, 1 diamond
  u32 repeat_delay = 500;
  u32 repeat_interval = 100;
  i32 wheel_step = 0;
  i32 origin_x = 0, origin_y = 0;

  // The current event.
  u16 event_modifiers = 0;
  u8 mouse_event = 0;
  u8 controller_event = 0;
  u32 event_kind = 0;
  ButtonRecord button[2];  // 0 left, 1 right
  u32 key_code = 0;
  u32 key_char = 0;
  u32 event_time = 0;
  u8 event_slot = 0;
  u8 event_button = 0;
  ControllerState event_controller_state;

  u8 held[2] = {};  // follow the consumed down and up events
  u32 held_since[2] = {};
  u32 drag_tags[2] = {};  // callers' values for held buttons

  u32 repeat_code = 0;  // key held for repeat, 0 none
  u32 repeat_char = 0;
  u32 repeat_time = 0;

  InputEvent queue[kQueueSize];
  i32 queue_write = 0;
  i32 queue_read = 0;

 private:
  void handle_mouse_datum(const DIDEVICEOBJECTDATA& d, bool* button_datum, bool* moved);
  bool handle_key_datum(const DIDEVICEOBJECTDATA& d);
  void move_cursor() const;
  bool window_position(const DIDEVICEOBJECTDATA& d, bool x_axis, i32* value) const;
  void take_press_position(const DIDEVICEOBJECTDATA& d, bool* moved);
  void note_asked(i32 x1, i32 y1, i32 x2, i32 y2) const;
  void note_asked(i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3) const;
  // What the questions asked: they answer alike whatever it holds.
  mutable AskedArea asked_[kAskedAreas] = {};
  mutable i32 asked_count_ = 0;
  // The button selector (0 left, 1 right, 2 either) applied to a test of one button.
  template <typename Test>
  int select(int selector, Test test) const;
};

extern Mouse mouse;
