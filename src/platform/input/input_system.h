#pragma once
// What the input devices take from the windowing system: its events, the
// foreground state, the system cursor position and the lock keys.
#include "platform/d3d_types.h"
#include "platform/input/dinput.h"

union SDL_Event;

namespace plat {

struct Window;

// The shell's message pump passes every SDL event here, before its own
// handling. Keys (not auto-repeats), mouse motion, buttons and the wheel
// become buffered data of the acquired keyboard and mouse devices, stamped
// with time_get_time(); focus changes of a window set the foreground state.
// Game controllers are read from SDL's joystick state when polled, so their
// events need nothing here.
void input_handle_event(const SDL_Event& event);

// The program moved the pointer to (x, y) in the window's client area. The
// motion the windowing system reports for that move is not the player's, so
// the mouse device leaves it out, as a real mouse reports only its own
// movement; without this the game's cursor would chase its own moves.
void input_note_warp(Window* window, int x, int y);

// Devices with a foreground cooperative level get data and can be acquired
// only while the game is in the foreground; losing it unacquires them.
// True until a window reports that it lost the focus.
void input_set_foreground(bool foreground);
bool input_foreground();

// The system cursor position in desktop pixels; false when unknown (then
// the point is left as it was).
bool cursor_position(POINT& point);
// Where the pointer was on the desktop when the mouse datum's event
// happened; false for a datum that does not say (then the point is left as
// it was). Data read in one batch may be far apart in time: this, not the
// present cursor, is where a press happened.
bool datum_cursor_position(const DIDEVICEOBJECTDATA& d, POINT& point);
// Desktop pixels to the window's client area; false without a window.
bool screen_to_client(Window* window, POINT& point);
// The client area's size; 0 x 0 while the window is minimised or missing.
void window_client_area(Window* window, int* width, int* height);
// The part of the client area the game's picture fills (all of it, unless
// full screen shows the picture with bars beside it).
void window_picture_area(Window* window, int* x, int* y, int* width, int* height);
// Whether the pointer is captured (relative motion only); the game then
// moves its cursor by the motion and its mouse speed.
bool pointer_captured();

// Num Lock, Caps Lock and Scroll Lock as the system has them toggled.
struct LockKeys {
  bool num_lock = false;
  bool caps_lock = false;
  bool scroll_lock = false;
};
LockKeys lock_keys();

}  // namespace plat
