#pragma once
// Test feed for the input devices: tests push buffered records with chosen
// time stamps straight into the acquired devices, fix the system cursor and
// the lock keys, and attach virtual game controllers (SDL virtual joysticks)
// whose axes, hats and buttons they set.
#include "platform/types.h"

namespace plat::input_feed {

// Buffered records, delivered like the data of real events (only to devices
// that are acquired; a full buffer drops the record).
void key(u8 key, bool down, u32 time);
void mouse_move(i32 dx, i32 dy, u32 time);  // an X and then a Y record; a 0 is left out
void mouse_wheel(i32 dz, u32 time);
void mouse_button(int button, bool down, u32 time);  // 0 left, 1 right, 2 middle, 3 fourth
// The same records stamped with the pointer's desktop position at the
// event, as those of the windowing system's events are.
void mouse_move_at(i32 dx, i32 dy, i32 x, i32 y, u32 time);
void mouse_button_at(int button, bool down, i32 x, i32 y, u32 time);

// The sequence number the next record gets (to cross the 32-bit wrap).
void set_next_sequence(u32 sequence);

// The system cursor position that cursor_position() answers, until cleared.
void set_cursor_position(i32 x, i32 y);
void clear_cursor_position();

// Whether pointer_captured() answers that the pointer is captured (relative
// motion only), until reset.
void set_pointer_captured(bool captured);

// The lock keys that lock_keys() answers, until cleared.
void set_lock_keys(bool num_lock, bool caps_lock, bool scroll_lock);
void clear_lock_keys();

// Virtual game controllers. While `only_fed_controllers` is on (the default
// after reset()), device enumeration lists only controllers attached here,
// so a real pad on the test machine changes nothing.
void only_fed_controllers(bool on);
// Attaches a controller; returns its handle, or -1 when SDL has no joystick
// support.
int attach_controller(int axes, int buttons, int hats, const char* name = "Test pad");
void detach_controller(int handle);
void set_controller_axis(int handle, int axis, i16 value);
void set_controller_button(int handle, int button, bool down);
// Hat direction in hundredths of a degree (0, 4500 ... 31500), or -1 centred.
void set_controller_hat(int handle, int hat, i32 direction);

// Back to the real system: overrides cleared, fed controllers detached,
// foreground on, only_fed_controllers on.
void reset();

}  // namespace plat::input_feed
