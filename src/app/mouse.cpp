/*
 * Turns buffered DirectInput mouse and keyboard data into a ring of input events and makes one of
 * them at a time the current event. process_events drains both devices in order of arrival,
 * updates cursor, buttons and modifiers, and queues events; next_event takes them out, counts
 * clicks and fills the event fields. Position and modifiers therefore exist twice: live in the
 * object, and copied into each queued event. init has to run before reading, and release_devices
 * and acquire_devices suspend and resume it. The cursor bounds, the movable origin and the drag
 * tags work on the same state.
 */
#include "app/mouse.h"

#include "app/mouse_cursor.h"
#include "app/seams/pointer_seam.h"

#include <algorithm>
#include <cstdlib>

#include "core/game_config.h"
#include "core/screen_mode.h"
#include "core/err.h"
#include "core/misc.h"
#include "gfx/sys3d.h"
#include "platform/input/dik.h"
#include "platform/input/input_system.h"

constinit Mouse mouse;
namespace {

constexpr u32 kDataDown = 0x80;
constexpr i32 kDefaultWheelStep = 120;

// Takes 64 bits so that a position plus a large step cannot overflow before it is limited.
i32 clamp_i64(i64 v, i32 lo, i32 hi) {
  // The lower bound wins when the bounds cross (the diamond's narrow ends).
  return v < lo ? lo : (v < hi ? i32(v) : hi);
}

}  // namespace

// ---- devices ------------------------------------------------------------------

void Mouse::init(HINSTANCE instance, HWND win, IDirectInput8* input) {
  window = win;
  POINT p{x, y};
  // If the system gives no position, the one held so far stays.
  if (plat::cursor_position(p)) x = p.x, y = p.y;
  z = (screen_layout.wheel_min + screen_layout.wheel_max) / 2;

  // A passed-in interface gets a reference of its own, so deinit can release direct_input the same
  // way in both cases.
  if (input) {
    input->AddRef();
    direct_input = input;
  } else if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, &direct_input))) {
    direct_input = nullptr;
    err.fatal("Failed creating DirectInput");
  }

  if (FAILED(direct_input->CreateDevice(GUID_SysMouse, &mouse_device, nullptr))) {
    mouse_device = nullptr;
    err.fatal("Failed creating mouse interface from DirectInput");
  }
  // With relative axes an axis datum is a motion, not a position, which the captured-pointer
  // branch of handle_mouse_datum relies on.
  DIPROPDWORD axis_mode{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, DIPROPAXISMODE_REL};
  DIPROPDWORD mouse_buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, kMouseBufferSize};
  // All of this has to come before Acquire, since DirectInput refuses these changes on an acquired
  // device. The buffer size is needed too: it is 0 by default, and GetDeviceData then fails.
  if (FAILED(mouse_device->SetDataFormat(&c_dfDIMouse)) ||
      FAILED(mouse_device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) ||
      FAILED(mouse_device->SetProperty(DIPROP_AXISMODE, &axis_mode.diph)) ||
      FAILED(mouse_device->SetProperty(DIPROP_BUFFERSIZE, &mouse_buffer.diph)))
    err.fatal("Failed initializing mouse interface");
  // The result does not matter: a foreground device cannot be acquired while the window is in the
  // background, and process_events tries again on each call.
  mouse_device->Acquire();

  if (FAILED(direct_input->CreateDevice(GUID_SysKeyboard, &keyboard_device, nullptr))) {
    keyboard_device = nullptr;
    err.fatal("Failed creating keyboard interface from DirectInput");
  }
  DIPROPDWORD key_buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, kKeyboardBufferSize};
  if (FAILED(keyboard_device->SetDataFormat(&c_dfDIKeyboard)) ||
      FAILED(keyboard_device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) ||
      FAILED(keyboard_device->SetProperty(DIPROP_BUFFERSIZE, &key_buffer.diph)))
    err.fatal("Failed initializing keyboard interface");
  keyboard_device->Acquire();

  reset_keyboard_state();

  // This overwrites the slots without releasing their devices, so deinit must run before another
  // init. Numbers and slot pointers are set after the enumeration, for empty slots as well.
  for (Controller& c : controller) c = Controller{};
  direct_input->EnumDevices(DI8DEVCLASS_GAMECTRL, &Mouse::add_controller, this, DIEDFL_ATTACHEDONLY);
  for (int i = 0; i < kControllers; ++i) {
    controller_state[i] = ControllerState{};
    prev_controller_state[i] = ControllerState{};
    controller[i].number = i;
    controller_state[i].slot = &controller[i];
  }

  reset_bounds();
  origin_x = origin_y = 0;
  queue_read = queue_write = 0;

  // Asks for the wheel's granularity; a failed query or an answer of 0 falls back to the default
  // step.
  DIPROPDWORD granularity{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), DIMOFS_Z, DIPH_BYOFFSET}, 0};
  if (FAILED(mouse_device->GetProperty(DIPROP_GRANULARITY, &granularity.diph)) || granularity.dwData == 0)
    wheel_step = kDefaultWheelStep;
  else
    wheel_step = i32(granularity.dwData);

  drag_tags[0] = drag_tags[1] = 0;
  suspended = 0;
  inited = 1;
}

void Mouse::deinit() {
  // Dropped first, so process_events and the suspend and resume calls leave the devices alone from
  // here on. The devices go before the interface that created them.
  inited = 0;
  for (Controller& c : controller) {
    if (!c.device) continue;
    c.device->Unacquire();
    safe_release(c.device);
  }
  if (keyboard_device) keyboard_device->Unacquire();
  safe_release(keyboard_device);
  if (mouse_device) mouse_device->Unacquire();
  safe_release(mouse_device);
  safe_release(direct_input);
}

void Mouse::release_devices() {
  // Calls do not nest: after several releases a single acquire_devices resumes reading.
  if (suspended) return;
  suspended = 1;
  if (!inited) return;
  for (Controller& c : controller)
    if (c.device) c.device->Unacquire();
  mouse_device->Unacquire();
  keyboard_device->Unacquire();
}

void Mouse::acquire_devices() {
  if (!suspended) return;
  suspended = 0;
  if (!inited) return;
  mouse_device->Acquire();
  keyboard_device->Acquire();
  for (Controller& c : controller)
    if (c.device) c.device->Acquire();
  // Lock keys may have been switched in another window meanwhile, so the next process_events reads
  // them anew.
  reacquired = 1;
}

void Mouse::reset_keyboard_state() { read_toggle_keys(); }

void Mouse::read_toggle_keys() {
  plat::LockKeys locks = plat::lock_keys();
  // The word starts over: held Shift, Ctrl and Alt bits are dropped, because their releases may
  // have gone unseen, and insert mode is switched on. A key still held counts again only after its
  // next press.
  modifiers = key_mod::kInsert;
  if (locks.num_lock) modifiers |= key_mod::kNumLock;
  if (locks.caps_lock) modifiers |= key_mod::kCapsLock;
  if (locks.scroll_lock) modifiers |= key_mod::kScrollLock;
  arrows = 0;
}

// ---- reading the devices ----------------------------------------------------

int Mouse::process_events() {
  if (!inited || suspended) return 0;
  // Foreground devices are lost when the window loses the focus, so both are acquired again on
  // each call.
  bool use_mouse = SUCCEEDED(mouse_device->Acquire());  // DI_NOEFFECT: acquired already
  bool use_keyboard = SUCCEEDED(keyboard_device->Acquire());
  if (reacquired) {
    read_toggle_keys();
    reacquired = 0;
  }

  bool button_datum = false, key_event = false, moved = false;
  DIDEVICEOBJECTDATA mouse_data[kMouseBufferSize];
  DIDEVICEOBJECTDATA key_data[kKeyboardBufferSize];
  // The second pass picks up what arrived while the first was handled, and the limit keeps steady
  // input from holding up the frame.
  for (int pass = 0; pass < 2; ++pass) {
    // GetDeviceData takes the room in these counts and returns the number read, so they must be
    // reset in each pass.
    DWORD mouse_count = kMouseBufferSize, key_count = kKeyboardBufferSize;
    if (!use_mouse || FAILED(mouse_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), mouse_data, &mouse_count, 0)))
      mouse_count = 0;
    if (!use_keyboard || FAILED(keyboard_device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), key_data, &key_count, 0)))
      key_count = 0;
    if (mouse_count == 0 && key_count == 0) break;

    // Both lists in the order the data arrived.
    DWORD m = 0, k = 0;
    while (m < mouse_count && k < key_count) {
      // The signed difference keeps the order right when the sequence number wraps: 0xFFFFFFFF
      // against 1 gives -2, so the mouse datum still goes first.
      if (i32(mouse_data[m].dwSequence - key_data[k].dwSequence) <= 0)
        handle_mouse_datum(mouse_data[m++], &button_datum, &moved);
      else
        key_event |= handle_key_datum(key_data[k++]);
    }
    while (m < mouse_count) handle_mouse_datum(mouse_data[m++], &button_datum, &moved);
    while (k < key_count) key_event |= handle_key_datum(key_data[k++]);
  }
  if (moved) move_cursor();
  // Motion, modifier keys and lock keys alone give 0, although they have changed the state.
  return button_datum || key_event ? 1 : 0;
}

// The pointer where the game's picture stands in the window's client area,
// scaled to the screen layout: where it was at the datum's event when the
// datum says, else the system cursor now. False when the position cannot
// be had.
bool Mouse::window_position(const DIDEVICEOBJECTDATA& d, bool x_axis, i32* value) const {
  POINT p{};
  if (!plat::datum_cursor_position(d, p) && !plat::cursor_position(p)) return false;
  plat::screen_to_client(window, p);
  int left = 0, top = 0, width = 0, height = 0;
  plat::window_picture_area(window, &left, &top, &width, &height);
  // Measured from the corner of the picture, which need not fill the client area. In a picture 800
  // wide and a layout 1024 wide, 400 becomes 400 * 1024 / 800 = 512.
  i64 client = x_axis ? p.x - left : p.y - top;
  i64 size = x_axis ? width : height;
  i64 layout = x_axis ? screen_layout.width : screen_layout.height;
  *value = size ? i32(client * layout / size) : 0;
  return true;
}

// A button datum that says where the pointer was puts the cursor there
// first: a batch of data can hold several presses far apart, and each
// happened where it happened (two quick clicks on two places are no double
// click).
void Mouse::take_press_position(const DIDEVICEOBJECTDATA& d, bool* moved) {
  // A captured pointer outside windowed mode is moved by its raw motion, so the system position
  // has no say.
  if (!sys3d.is_windowed() && plat::pointer_captured()) return;
  POINT p{};
  if (!plat::datum_cursor_position(d, p)) return;
  for (bool x_axis : {true, false}) {
    i32 v;
    if (!window_position(d, x_axis, &v)) continue;
    // In a window the position is taken as it is, just as for the axis data.
    if (!sys3d.is_windowed()) v = std::clamp(v, x_axis ? min_x : min_y, x_axis ? max_x : max_y);
    i32& pos = x_axis ? x : y;
    if (v != pos) {
      (x_axis ? dx : dy) += v - pos;
      pos = v;
      *moved = true;
    }
  }
}

void Mouse::handle_mouse_datum(const DIDEVICEOBJECTDATA& d, bool* button_datum, bool* moved) {
  switch (d.dwOfs) {
    case DIMOFS_X:
    case DIMOFS_Y: {
      bool x_axis = d.dwOfs == DIMOFS_X;
      i32& pos = x_axis ? x : y;
      i32& delta = x_axis ? dx : dy;
      // The cursor is where the system pointer is (a tablet, a remote desktop
      // and injected positions land where they point); only a captured
      // pointer moves it by its motion and the mouse speed.
      if (sys3d.is_windowed() || !plat::pointer_captured()) {
        i32 v;
        if (window_position(d, x_axis, &v)) {
          if (!sys3d.is_windowed()) v = std::clamp(v, x_axis ? min_x : min_y, x_axis ? max_x : max_y);
          if (v != pos) {
            delta = v - pos;
            pos = v;
            *moved = true;
          }
        }
        break;
      }
      i32 raw = i32(d.dwData);
      i64 step = i64(scale_motion(raw)) * i8(game_config.mouse_speed);
      // However slow the setting, a motion moves at least one pixel its way.
      if (raw < 0 && step >= 0) step = -1;
      if (raw > 0 && step < 1) step = 1;
      // Limited first, so that narrowing to the 32-bit delta cannot flip its sign.
      step = std::clamp<i64>(step, INT32_MIN, INT32_MAX);
      delta = i32(step);
      i32 lo = x_axis ? min_x : min_y, hi = x_axis ? max_x : max_y;
      // In the diamond each axis loses the other's distance from the centre: with bounds 0 to 100
      // both ways and y at 80, the distance is 30 and x may run from 30 to 70.
      if (clamp_mode == 1) {
        i32 a = x_axis ? std::abs(y - (min_y + max_y) / 2) : std::abs(x - (min_x + max_x) / 2);
        lo += a;
        hi -= a;
      }
      pos = clamp_i64(i64(pos) + step, lo, hi);
      *moved = true;
      break;
    }
    case DIMOFS_Z: {
      i32 step = scale_motion(i32(d.dwData));
      // dz keeps the full step even when z is stopped at its bound.
      dz = step;
      z = clamp_i64(i64(z) + step, min_z, max_z);
      *moved = true;
      break;
    }
    case DIMOFS_BUTTON0:
      *button_datum = true;
      take_press_position(d, moved);
      if (d.dwData & kDataDown) {
        left_down = 1;
        push_mouse_event(input_kind::kLeftDown, d.dwTimeStamp);
      } else {
        left_down = 0;
        push_mouse_event(input_kind::kLeftUp, d.dwTimeStamp);
        // Bounds narrowed by set_bounds last until the left button is released. The event is
        // queued first, so it carries the position from before the reset.
        reset_bounds();
      }
      break;
    case DIMOFS_BUTTON1:
      *button_datum = true;
      take_press_position(d, moved);
      if (d.dwData & kDataDown) {
        right_down = 2;
        push_mouse_event(input_kind::kRightDown, d.dwTimeStamp);
      } else {
        right_down = 0;
        push_mouse_event(input_kind::kRightUp, d.dwTimeStamp);
      }
      break;
    case DIMOFS_BUTTON2:
      *button_datum = true;
      // The middle button only changes this state and queues no event, though process_events still
      // returns 1 for it.
      middle_down = (d.dwData & kDataDown) ? 4 : 0;
      break;
    default:
      break;
  }
}

bool Mouse::handle_key_datum(const DIDEVICEOBJECTDATA& d) {
  return handle_key(d.dwOfs, (d.dwData & kDataDown) != 0, d.dwTimeStamp);
}

// Returns whether an event was queued. Modifier and lock keys never queue one; they change the
// word that later events copy.
bool Mouse::handle_key(u32 key, bool pressed, u32 time) {
  u16 held_bit = 0, lock_bit = 0;
  switch (key) {
    case dik::LSHIFT:
      held_bit = key_mod::kLeftShift;
      break;
    case dik::RSHIFT:
      held_bit = key_mod::kRightShift;
      break;
    case dik::LCONTROL:
      held_bit = key_mod::kLeftCtrl;
      break;
    case dik::RCONTROL:
      held_bit = key_mod::kRightCtrl;
      break;
    case dik::LMENU:
      held_bit = key_mod::kLeftAlt;
      break;
    case dik::RMENU:
      held_bit = key_mod::kRightAlt;
      break;
    case dik::CAPITAL:
      lock_bit = key_mod::kCapsLock;
      break;
    case dik::NUMLOCK:
      lock_bit = key_mod::kNumLock;
      break;
    case dik::SCROLL:
      lock_bit = key_mod::kScrollLock;
      break;
    default:
      break;
  }
  bool queued = false;
  if (held_bit) {
    modifiers = pressed ? u16(modifiers | held_bit) : u16(modifiers & ~held_bit);
  } else if (lock_bit) {
    // Flipped on the press only, since a flip on the release as well would cancel it.
    if (pressed) modifiers ^= lock_bit;
  } else if (key == dik::INSERT) {
    // Insert toggles the insert mode and never reports its release.
    if (pressed) {
      modifiers ^= key_mod::kInsert;
      push_key_event(input_kind::kKeyDown, key, time);
      queued = true;
    }
  } else {
    push_key_event(pressed ? input_kind::kKeyDown : input_kind::kKeyUp, key, time);
    queued = true;
  }

  // Arrow keys also keep a held state beside their events, one bit each, so left and up together
  // give 0x05.
  u16 arrow = key == dik::LEFT ? 0x01 : key == dik::RIGHT ? 0x02 : key == dik::UP ? 0x04 : key == dik::DOWN ? 0x08 : 0;
  if (arrow) arrows = pressed ? u16(arrows | arrow) : u16(arrows & ~arrow);
  return queued;
}

// ---- the queue and the current event ------------------------------------------

void Mouse::push_event(const InputEvent& e) {
  // One slot stays free so that a full ring differs from an empty one.
  if (queue_write == queue_read - 1 || (queue_write == kQueueSize - 1 && queue_read == 0)) return;
  // On a full ring the newest event is the one dropped; those already queued stay. The second half
  // of the test above covers a read index of 0, which has no slot before it.
  queue[queue_write] = e;
  if (++queue_write == kQueueSize) queue_write = 0;
}

void Mouse::push_mouse_event(u32 kind, u32 time) { push_key_event(kind, 0, time); }

void Mouse::push_key_event(u32 kind, u32 key, u32 time) {
  InputEvent e;
  e.kind = kind;
  e.time = time;
  // Copied at the time of the stroke, so a Shift released before next_event runs still counts for
  // this key.
  e.modifiers = modifiers;
  e.x = x;
  e.y = y;
  e.key = key;
  e.state = controller_state[0];
  push_event(e);
}

void Mouse::push_controller_event(u32 kind, int slot, int virtual_button) {
  InputEvent e;
  e.kind = kind;
  // Controller events are stamped with the time of queueing, while mouse and key events carry the
  // time stamp of their datum.
  e.time = Misc::get_time();
  e.modifiers = modifiers;
  e.x = x;
  e.y = y;
  e.slot = u8(slot);
  e.virtual_button = u8(virtual_button);
  e.state = controller_state[slot];
  push_event(e);
}

int Mouse::next_event() {
  asked_count_ = 0;
  // The states are kept before polling, so a comparison of the two shows what this poll changed.
  // Events the poll queues line up behind those already waiting and can be returned by this same
  // call.
  for (int i = 0; i < kControllers; ++i) prev_controller_state[i] = controller_state[i];
  poll_controllers(-1);

  while (queue_read != queue_write) {
    // This refers into the ring, and the slot counts as free after the next line. Nothing in the
    // loop may push an event, or it could overwrite the one being read.
    const InputEvent& e = queue[queue_read];
    if (++queue_read == kQueueSize) queue_read = 0;
    // Set ahead of the switch, so a key release updates these three although it is never returned.
    event_modifiers = e.modifiers;
    event_kind = e.kind;
    event_time = e.time;
    switch (e.kind) {
      case input_kind::kLeftDown:
      case input_kind::kRightDown: {
        // The down kinds serve as indexes, so left must be 0 and right 1. A press of one button
        // ends the other's click series.
        int b = int(e.kind);
        button[1 - b].clicks = 0;
        ButtonRecord& r = button[b];
        // Compared with the previous press, not the first of the series, so quick clicks go on to
        // 3 and more. The unsigned time difference also holds when the millisecond counter wraps.
        if (e.time - r.down_time < kDoubleClickMs && std::abs(i64(e.x) - r.down_x) < kDoubleClickDistance &&
            std::abs(i64(e.y) - r.down_y) < kDoubleClickDistance)
          ++r.clicks;
        else
          r.clicks = 1;
        r.down_time = e.time;
        r.down_x = e.x;
        r.down_y = e.y;
        key_code = key_char = 0;
        mouse_event = 1;
        controller_event = 0;
        event_slot = e.slot;
        event_button = e.virtual_button;
        event_controller_state = e.state;
        held[b] = 1;
        held_since[b] = e.time;
        return 1;
      }
      case input_kind::kLeftUp:
      case input_kind::kRightUp: {
        // The two up kinds must follow each other, left first, to give 0 and 1.
        int b = int(e.kind - input_kind::kLeftUp);
        ButtonRecord& r = button[b];
        r.up_time = e.time;
        r.up_x = e.x;
        r.up_y = e.y;
        key_code = key_char = 0;
        mouse_event = 1;
        controller_event = 0;
        event_slot = e.slot;
        event_button = e.virtual_button;
        event_controller_state = e.state;
        held[b] = 0;
        // The tag is gone before the caller sees the release, so a handler that needs it has to
        // fetch it earlier.
        for (int i = 0; i < 2; ++i)
          if (!held[i]) drag_tags[i] = 0;
        return 1;
      }
      case input_kind::kKeyDown:
        key_code = e.key;
        // A wanted character of 0 accepts whatever the key types.
        key_char = translate_key(e.key, e.modifiers, 0, kKeyCharFlags);
        mouse_event = controller_event = 0;
        event_slot = e.slot;
        event_button = e.virtual_button;
        event_controller_state = e.state;
        // The repeat follows the latest key pressed, and the release of any queued key ends it,
        // even if another is still down.
        repeat_code = key_code;
        repeat_char = key_char;
        repeat_time = e.time;
        return 1;
      case input_kind::kControllerDown:
      case input_kind::kControllerUp:
        mouse_event = 0;
        key_code = key_char = 0;
        controller_event = 1;
        event_slot = e.slot;
        event_button = e.virtual_button;
        event_controller_state = e.state;
        return 1;
      case input_kind::kKeyUp:
        // A release ends the key repeat but never becomes current.
        controller_event = 0;
        event_slot = e.slot;
        event_button = e.virtual_button;
        event_controller_state = e.state;
        repeat_code = repeat_char = 0;
        break;
      default:
        break;
    }
  }
  // With the ring empty, the key, mouse and controller fields are cleared, while event_kind,
  // event_time and event_modifiers keep the last event's values.
  key_code = key_char = 0;
  mouse_event = controller_event = 0;
  return 0;
}

void Mouse::flush_events() {
  // Stops at the first call that reports no button or key event.
  while (process_events()) {
  }
  // Cleared by hand, because the releases that would do it are dropped with the queue.
  held[0] = held[1] = 0;
  queue_read = queue_write;
}

// ---- bounds, cursor and origin ------------------------------------------------

void Mouse::reset_bounds() {
  min_x = screen_layout.cursor_x1;
  min_y = screen_layout.cursor_y1;
  max_x = screen_layout.cursor_x2;
  max_y = screen_layout.cursor_y2;
  min_z = screen_layout.wheel_min;
  max_z = screen_layout.wheel_max;
  // In a window the cursor follows the system pointer, so it is not forced into the bounds.
  if (sys3d.is_windowed()) return;
  clamp_mode = 0;
  x = clamp_i64(x, min_x, max_x);
  y = clamp_i64(y, min_y, max_y);
  z = clamp_i64(z, min_z, max_z);
}

void Mouse::set_bounds(i32 x1, i32 y1, i32 x2, i32 y2, i32 mode) {
  // A negative argument keeps the present bound. A given one can narrow the area but not pass the
  // layout's: x2 = 5000 with a cursor_x2 of 1023 gives 1023.
  if (x1 >= 0) min_x = std::max(x1, screen_layout.cursor_x1);
  if (y1 >= 0) min_y = std::max(y1, screen_layout.cursor_y1);
  if (x2 >= 0) max_x = std::min(x2, screen_layout.cursor_x2);
  if (y2 >= 0) max_y = std::min(y2, screen_layout.cursor_y2);
  min_z = screen_layout.wheel_min;
  max_z = screen_layout.wheel_max;
  if (mode >= 0) clamp_mode = mode;

  i32 old_x = x, old_y = y;
  i64 w = i64(max_x) - min_x, h = i64(max_y) - min_y;
  if (clamp_mode == 1 && w != 0 && h != 0) {
    // Into the diamond whose corners are the midpoints of the sides.
    i64 cx = (i64(min_x) + max_x) / 2, cy = (i64(min_y) + max_y) / 2;
    // Along the diagonals u and v the diamond is a plain square from -limit to limit, so each is
    // limited alone and then turned back into x and y. With bounds 0 to 100 both ways, the point
    // (90, 90) gives u = 16000, cut to 10000, and v = 0, which lands on (75, 75), the middle of
    // the diamond's edge.
    i64 limit = w * h;
    i64 u = std::clamp<i64>(2 * ((x - cx) * h + (y - cy) * w), -limit, limit);
    i64 v = std::clamp<i64>(2 * ((y - cy) * w - (x - cx) * h), -limit, limit);
    x = i32(((u - v) / h / 2 + min_x + max_x) / 2);
    y = i32(((u + v) / w / 2 + min_y + max_y) / 2);
    z = (min_z + max_z) / 2;
  } else if (clamp_mode == 0 || clamp_mode == 1) {
    // A diamond without width or height is its rectangle.
    x = clamp_i64(x, min_x, max_x);
    y = clamp_i64(y, min_y, max_y);
  }
  if (x != old_x || y != old_y) move_cursor();
}

// x and y are relative to the origin, so it is added back for the pointer.
void Mouse::move_cursor() const { pointer_seam().move_to(x + origin_x, y + origin_y); }

void Mouse::hide_cursor() {
  pointer_seam().set_hidden(1);
  move_cursor();
}

void Mouse::show_cursor() {
  pointer_seam().set_hidden(0);
  move_cursor();
}

void Mouse::protect_area(i32 x1, i32 y1, i32 x2, i32 y2) { pointer_seam().protect_area(x1, y1, x2, y2); }

void Mouse::end_protect() { pointer_seam().end_protect(); }

void Mouse::end_frame_motion() {
  // The main loop calls this after the keys are processed, so the motion read in the same tick is
  // still in dx, dy and dz until then.
  prev_dx = dx, prev_dy = dy, prev_dz = dz;
  dx = dy = dz = 0;
}

void Mouse::push_origin(i32 new_x, i32 new_y, POINT* previous) {
  if (previous) *previous = POINT{origin_x, origin_y};
  // The cursor keeps its place on the screen: with origin 0 and x = 300, a new origin of 100 makes
  // x = 200, and move_cursor still adds up to 300. The press records move along, so click
  // distances stay right.
  i32 ox = new_x - origin_x, oy = new_y - origin_y;
  x -= ox;
  y -= oy;
  shift_records(ox, oy);
  origin_x = new_x;
  origin_y = new_y;
}

void Mouse::pop_origin(const POINT& previous) {
  // Undone by the difference, so cursor motion made since the push is kept. Nested origins must be
  // popped in reverse order, each with the point its push stored.
  i32 ox = origin_x - previous.x, oy = origin_y - previous.y;
  x += ox;
  y += oy;
  shift_records(-ox, -oy);
  origin_x = previous.x;
  origin_y = previous.y;
}

void Mouse::shift_records(i32 offset_x, i32 offset_y) {
  for (ButtonRecord& r : button) {
    r.down_x -= offset_x;
    r.down_y -= offset_y;
    r.up_x -= offset_x;
    r.up_y -= offset_y;
  }
}

void Mouse::clear_clicks() {
  mouse_event = 0;
  // From 0 even a quick second press only counts up to 1, so it starts a new series.
  button[0].clicks = button[1].clicks = 0;
}

void Mouse::set_drag_tag(int b, u32 value) {
  if (b == 0 || b == 1) drag_tags[b] = value;
}

// Goes by the presses and releases next_event has handed out, not by the live left_down and
// right_down, so a tag lasts until its release is taken from the queue.
u32 Mouse::drag_tag(int b) const { return (b == 0 || b == 1) && held[b] ? drag_tags[b] : 0; }
