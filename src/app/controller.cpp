// Game controllers: slots filled by the device enumeration of Mouse::init,
// polled once a frame by Mouse::next_event; button changes become queued
// events of kinds 3 and 7.
#include "app/controller.h"

#include <climits>
#include <cstring>

#include "app/mouse.h"

namespace {

// Real buttons 0 to 9 to virtual buttons; 10 and 11 are polled but unmapped.
constexpr int kVirtualOfReal[Controller::kMaxButtons] = {0, 1, 2, 3, 4, 5, 8, 9, 7, 6, -1, -1};

// Both ends of the hat's range, produced by channel_value and reported by channel_range, so a
// caller can scale the hat like an axis.
constexpr i32 kHatMax = 127;

}  // namespace

int guid_equal(const void* a, const void* b) { return std::memcmp(a, b, 16) == 0 ? 1 : 0; }

// Counts and maps must be cleared before EnumObjects, since add_object appends at the counts and
// leaves unmatched map entries at 0. Offsets and ranges need no clearing because they are read
// only for entries below the counts.
void Controller::init(IDirectInputDevice8* dev, int axis_count, int button_count_hint) {
  (void)axis_count;
  (void)button_count_hint;
  dev->AddRef();
  device = dev;
  channel_count = 0;
  button_count = 0;
  std::memset(axis_map, 0, sizeof axis_map);
  std::memset(button_map, 0, sizeof button_map);
  device->EnumObjects(&Controller::add_object, this, DIDFT_ALL);
}

// Gives each axis or hat the next value channel and each button the next real button, in
// enumeration order. Objects past the array limits are skipped while the enumeration goes on, so a
// full set of axes does not hide later buttons.
BOOL Controller::add_object(const DIDEVICEOBJECTINSTANCE* object, void* ref) {
  Controller& c = *static_cast<Controller*>(ref);
  DWORD type = DIDFT_GETTYPE(object->dwType);
  DWORD n = DIDFT_GETINSTANCE(object->dwType);
  if (type == DIDFT_RELAXIS || type == DIDFT_ABSAXIS) {
    if (c.channel_count >= kMaxChannels) return DIENUM_CONTINUE;
    int i = c.channel_count++;
    // Axes are 4-byte values from the start of DIJOYSTATE2, hats begin at 0x20 and the one-byte
    // buttons at 0x30. Axis 2 is thus read at byte 8 and button 2 at byte 0x32.
    c.channel_offset[i] = 4 * n;
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), object->dwType, DIPH_BYID}, 0, 0};
    if (SUCCEEDED(c.device->GetProperty(DIPROP_RANGE, &range.diph))) {
      c.channel_min[i] = range.lMin;
      c.channel_max[i] = range.lMax;
    } else {
      c.channel_min[i] = -1;
      c.channel_max[i] = 1;
    }
    const GUID& g = object->guidType;
    // The map holds the channel index plus one, as 0 means absent. An axis of another type still
    // takes a value channel but no logical one.
    if (g == GUID_XAxis) c.axis_map[0] = i8(i + 1);
    if (g == GUID_YAxis) c.axis_map[1] = i8(i + 1);
    if (g == GUID_RzAxis) c.axis_map[2] = i8(i + 1);
    if (g == GUID_ZAxis) c.axis_map[3] = i8(i + 1);
  } else if (type == DIDFT_PSHBUTTON || type == DIDFT_TGLBUTTON) {
    if (c.button_count >= kMaxButtons) return DIENUM_CONTINUE;
    int j = c.button_count++;
    c.button_offset[j] = 0x30 + n;
    // Negative entries mark real buttons: j = 8 goes to virtual button 7 as -9, and button_down
    // turns that back into pressed[8].
    if (kVirtualOfReal[j] >= 0) c.button_map[kVirtualOfReal[j]] = i8(-(j + 1));
  } else if (type == DIDFT_POV) {
    if (c.channel_count >= kMaxChannels) return DIENUM_CONTINUE;
    int i = c.channel_count++;
    c.channel_offset[i] = 0x20 + 4 * n;
    c.channel_min[i] = INT_MAX;
    c.channel_max[i] = 36000;
    // Only hat 0 is mapped; both logical channels share its one angle, which channel_value splits.
    if (n == 0) c.axis_map[4] = c.axis_map[5] = i8(i + 1);
  }
  return DIENUM_CONTINUE;
}

int ControllerState::button_down(int v) const {
  if (!slot || v < 0 || v >= Controller::kVirtualButtons) return 0;
  int m = slot->button_map[v];
  if (m < 0) return pressed[-m - 1];
  if (m == 0) return 0;
  // A value channel as a button: down past the middle of its range.
  return i64(2) * value[m - 1] > i64(slot->channel_min[m - 1]) + slot->channel_max[m - 1] ? 1 : 0;
}

i32 ControllerState::channel_value(int k) const {
  if (!slot || k < 0 || k >= Controller::kLogicalChannels) return 0;
  int m = slot->axis_map[k];
  if (m == 0) return 0;
  i32 v = value[m - 1];
  if (k < 4) return v;
  // The hat, in hundredths of a degree clockwise from north.
  i32 h = 0, vert = 0;
  // Only the eight compass angles give a direction: 4500 gives 127 across and -127 vertically, so
  // up is negative. Any other value leaves both at 0.
  switch (v) {
    case 0:
    case 36000:
      vert = -kHatMax;
      break;
    case 4500:
      h = kHatMax, vert = -kHatMax;
      break;
    case 9000:
      h = kHatMax;
      break;
    case 13500:
      h = kHatMax, vert = kHatMax;
      break;
    case 18000:
      vert = kHatMax;
      break;
    case 22500:
      h = -kHatMax, vert = kHatMax;
      break;
    case 27000:
      h = -kHatMax;
      break;
    case 31500:
      h = -kHatMax, vert = -kHatMax;
      break;
    default:
      break;  // centred
  }
  return k == 4 ? h : vert;
}

int ControllerState::channel_range(int k, i32* min, i32* max) const {
  if (!slot || k < 0 || k >= Controller::kLogicalChannels) return 0;
  int m = slot->axis_map[k];
  if (m == 0) return 0;
  if (k >= 4) {
    *min = -kHatMax;
    *max = kHatMax;
  } else {
    *min = slot->channel_min[m - 1];
    *max = slot->channel_max[m - 1];
  }
  return 1;
}

// ---- the input object's controller slots --------------------------------------

BOOL Mouse::add_controller(const DIDEVICEINSTANCE* instance, void* ref) {
  Mouse& m = *static_cast<Mouse*>(ref);
  Controller* slot = nullptr;
  for (Controller& c : m.controller)
    if (!c.device) {
      slot = &c;
      break;
    }
  if (!slot) return DIENUM_STOP;

  IDirectInputDevice8* dev = nullptr;
  if (FAILED(m.direct_input->CreateDevice(instance->guidInstance, &dev, nullptr)) || !dev) return DIENUM_CONTINUE;
  DIDEVCAPS caps{};
  // DirectInput needs the structure size filled in before GetCapabilities.
  caps.dwSize = sizeof caps;
  if (SUCCEEDED(dev->SetDataFormat(&c_dfDIJoystick2)) &&
      SUCCEEDED(dev->SetCooperativeLevel(m.window, DISCL_EXCLUSIVE | DISCL_FOREGROUND)) &&
      SUCCEEDED(dev->GetCapabilities(&caps)))
    slot->init(dev, int(caps.dwAxes), int(caps.dwButtons));
  // init took its own reference, so this drops only the one from CreateDevice. If a setup call
  // failed, init never ran and the slot stays free for the next device.
  dev->Release();
  return DIENUM_CONTINUE;
}

void Mouse::poll_controllers(int only) {
  for (int s = 0; s < kControllers; ++s) {
    if (only >= 0 && s != only) continue;
    Controller& c = controller[s];
    if (!c.device) continue;
    if (FAILED(c.device->Poll())) {
      // Foreground access is lost with the window's focus and has to be acquired again;
      // DI_NOEFFECT means it was already held. When this fails, the slot keeps its last state and
      // makes no events.
      HRESULT r = c.device->Acquire();
      if (r != DI_OK && r != DI_NOEFFECT) continue;
    }
    DIJOYSTATE2 js;
    if (FAILED(c.device->GetDeviceState(sizeof js, &js))) continue;
    const u8* bytes = reinterpret_cast<const u8*>(&js);

    // This must be a copy, because the state is overwritten in place below. Comparing the two
    // gives one event per change, not one per frame held.
    ControllerState before = controller_state[s];
    ControllerState& now = controller_state[s];
    for (int i = 0; i < c.channel_count; ++i) {
      // Offsets come from the device's own objects; keep them inside the state.
      if (c.channel_offset[i] > sizeof js - 4) continue;
      std::memcpy(&now.value[i], bytes + c.channel_offset[i], 4);
    }
    // DirectInput sets the high bit of a button's byte while it is down.
    for (int j = 0; j < c.button_count; ++j)
      now.pressed[j] = c.button_offset[j] < sizeof js && (bytes[c.button_offset[j]] & 0x80) ? 1 : 0;

    for (int v = 0; v < Controller::kVirtualButtons; ++v) {
      int was = before.button_down(v), is = now.button_down(v);
      if (is && !was) push_controller_event(input_kind::kControllerDown, s, v);
      if (was && !is) push_controller_event(input_kind::kControllerUp, s, v);
    }
  }
}
