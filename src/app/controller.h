#pragma once
// Game controllers: up to four slots of the input object, each with its
// value channels (axes and the first hat), its buttons and the fixed
// renumbering of the first ten buttons into virtual buttons.
#include "platform/input/dinput.h"
#include "platform/types.h"

class Controller {
 public:
  static constexpr int kMaxChannels = 10;
  static constexpr int kMaxButtons = 12;
  static constexpr int kLogicalChannels = 6;  // X, Y, Rz, Z, hat horizontal, hat vertical
  static constexpr int kVirtualButtons = 14;

  // Takes the device (adds a reference), clears counts and maps and reads
  // the device's objects. The two counts are not used.
  void init(IDirectInputDevice8* dev, int axis_count, int button_count);
  // Object enumeration callback; `ref` is the Controller. Always continues.
  static BOOL add_object(const DIDEVICEOBJECTINSTANCE* object, void* ref);

  IDirectInputDevice8* device = nullptr;  // empty when the slot is free
  i32 number = 0;
  i8 channel_count = 0;
  i8 button_count = 0;
  u32 channel_offset[kMaxChannels] = {};  // byte offset in the joystick state
  u32 button_offset[kMaxButtons] = {};
  i32 channel_min[kMaxChannels] = {};
  i32 channel_max[kMaxChannels] = {};
  // Logical channel -> 1-based value channel, 0 for none.
  i8 axis_map[kLogicalChannels] = {};
  // Virtual button -> -(real button + 1), 0 for none.
  i8 button_map[kVirtualButtons] = {};
};

class ControllerState {
 public:
  // 1 when the virtual button's real button is down in this state.
  int button_down(int virtual_button) const;
  // The value of a logical channel: axes as read, the hat as -127, 0 or 127
  // on each of its two channels; 0 when the channel is absent.
  i32 channel_value(int channel) const;
  // 1 and the range when the logical channel exists, else 0.
  int channel_range(int channel, i32* min, i32* max) const;

  const Controller* slot = nullptr;
  i32 value[Controller::kMaxChannels] = {};
  u8 pressed[Controller::kMaxButtons] = {};
};

// 1 when the two 16-byte identifiers are equal.
int guid_equal(const void* a, const void* b);
