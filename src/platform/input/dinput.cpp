// The buffered input devices over SDL: the system mouse and keyboard collect
// records from SDL events (input_handle_event), game controllers read SDL's
// joystick state when polled.
#include "platform/input/dinput.h"

#include "platform/system_cursor.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/input/dik.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_system.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {
// Our own identities; nothing stores them.
constexpr GUID make_guid(u8 n) { return GUID{0x6B76696Eu, 0x0001, n, {'K', 'V', 'I', 'N', 'P', 'U', 'T', n}}; }
}  // namespace

// make_guid puts its number into the GUID, so the numbers must stay distinct: CreateDevice tells
// the mouse from the keyboard by comparing whole GUIDs. The first field also differs from the tag
// in joystick_guid, so joystick_id_of refuses these.
const GUID GUID_SysMouse = make_guid(1);
const GUID GUID_SysKeyboard = make_guid(2);
const GUID GUID_XAxis = make_guid(10);
const GUID GUID_YAxis = make_guid(11);
const GUID GUID_ZAxis = make_guid(12);
const GUID GUID_RxAxis = make_guid(13);
const GUID GUID_RyAxis = make_guid(14);
const GUID GUID_RzAxis = make_guid(15);
const GUID GUID_Slider = make_guid(16);
const GUID GUID_Button = make_guid(17);
const GUID GUID_Key = make_guid(18);
const GUID GUID_POV = make_guid(19);

const DIDATAFORMAT c_dfDIMouse{sizeof(DIMOUSESTATE), 0};
const DIDATAFORMAT c_dfDIKeyboard{256, 1};
const DIDATAFORMAT c_dfDIJoystick2{sizeof(DIJOYSTATE2), 2};

namespace {

constexpr DWORD kMaxBufferSize = 4096;
constexpr int kMaxAxes = 8;  // X, Y, Z, Rx, Ry, Rz and two sliders
// These limits match the arrays in DIJOYSTATE2, which GetDeviceState fills by index; a controller
// with more hats or buttons has the rest ignored.
constexpr int kMaxHats = 4;
constexpr int kMaxButtons = 128;
constexpr i32 kWheelNotch = 120;  // wheel units of one notch

// The values are fixed by the data formats above, which SetDataFormat compares with them: mouse 0,
// keyboard 1, joystick 2.
enum class Kind { kMouse, kKeyboard, kJoystick };

class Device;

// A virtual controller made by attach_controller. The handle is what the feed's callers hold,
// instance identifies it to SDL even when device indices shift, and joystick is the feed's own
// open reference, closed in detach_controller.
struct FedController {
  int handle = 0;
  SDL_JoystickID instance = -1;
  SDL_Joystick* joystick = nullptr;
};

// State shared by the devices, the event handler and the test feed. The devices are listed here
// without being owned: each adds itself when built and removes itself when destroyed. Nothing is
// locked, so the code counts on one thread using it.
struct Hub {
  std::vector<Device*> devices;
  u32 next_sequence = 1;
  bool foreground = true;
  bool cursor_override = false;
  POINT cursor{};
  // -1 the system answers whether the pointer is captured; 0 or 1 a test.
  int captured_override = -1;
  bool locks_override = false;
  plat::LockKeys locks{};
  bool only_fed = false;
  std::vector<FedController> fed;
  int next_fed_handle = 1;
  // Part of a wheel unit left over from earlier wheel events, between -1 and 1.
  float wheel_rest = 0;
  // The pointer moves the program made, oldest first, until their motion
  // events came. Several can be under way at once (the cursor is placed
  // every frame while the window has no pointer focus), and their events
  // arrive later, in order.
  struct Warp {
    Uint32 window = 0;
    int x = 0, y = 0;
  };
  std::deque<Warp> warps;
  static constexpr size_t kMaxWarps = 8;
};

// Never destroyed: devices may be released by destructors of globals.
Hub& hub() {
  static Hub& h = *new Hub;
  return h;
}

bool joysticks_ready() {
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) return true;
  return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

// Joystick instance identities carry SDL's instance id.
GUID joystick_guid(SDL_JoystickID id) {
  // The first four bytes of Data4 are a tag and the last four hold the id, low byte first: id 5
  // ends in 5, 0, 0, 0.
  GUID g{0x6B764A53u, 0, 0, {'K', 'V', 'J', 'S', 0, 0, 0, 0}};
  u32 v = u32(id);
  for (int i = 0; i < 4; ++i) g.Data4[4 + i] = u8(v >> (8 * i));
  return g;
}
// Reverses joystick_guid. True says only that the GUID has the right form; whether such a
// controller is still there is for CreateDevice to find out. On false, id is left untouched.
bool joystick_id_of(const GUID& g, SDL_JoystickID* id) {
  GUID tag = joystick_guid(0);
  if (g.Data1 != tag.Data1 || g.Data2 || g.Data3 || std::memcmp(g.Data4, tag.Data4, 4) != 0) return false;
  u32 v = 0;
  for (int i = 0; i < 4; ++i) v |= u32(g.Data4[4 + i]) << (8 * i);
  *id = SDL_JoystickID(v);
  return true;
}

// Lets a test hide the machine's real controllers from EnumDevices. The fed ones are matched by
// instance id, because the device index is just a place in SDL's current list.
bool listed_controller(int device_index) {
  if (!hub().only_fed) return true;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  for (const FedController& f : hub().fed)
    if (f.instance == id) return true;
  return false;
}

// Hundredths of a degree, clockwise from up, so right is 9000. A centred hat gives all bits set,
// because 0 already means up.
DWORD pov_from_hat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return 0xFFFFFFFFu;
  }
}

// The instance number is packed above the type bits, so dwType alone identifies an object within
// its device, which is how find_object matches DIPH_BYID. A name too long for the field is cut.
DIDEVICEOBJECTINSTANCE make_object(const GUID& type_guid, DWORD offset, DWORD type, int instance, const char* name) {
  DIDEVICEOBJECTINSTANCE o{};
  o.dwSize = sizeof o;
  o.guidType = type_guid;
  o.dwOfs = offset;
  o.dwType = type | DIDFT_MAKEINSTANCE(DWORD(instance));
  std::snprintf(o.tszName, sizeof o.tszName, "%s", name);
  return o;
}

// One mouse, keyboard or controller. The caller sets a data format, and if wanted a buffer size,
// axis mode and cooperative level, before Acquire; the setters refuse while the device is
// acquired. Mouse and keyboard then receive data through deliver, which updates the immediate
// state and the buffer. A controller gets nothing from deliver: GetDeviceState reads SDL directly,
// and its buffer stays empty.
class Device final : public IDirectInputDevice8 {
 public:
  // Takes over an already opened joystick; the destructor closes it. Joining the hub's list is
  // what makes deliver reach the device.
  explicit Device(Kind kind, SDL_Joystick* joystick = nullptr) : kind_(kind), joystick_(joystick) {
    build_objects();
    hub().devices.push_back(this);
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  // The caller must fill in dwSize first. The counts come from the object list, so a mouse shows 3
  // axes and 4 buttons, and a controller shows no more than the limits above.
  HRESULT GetCapabilities(DIDEVCAPS* caps) override {
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
    caps->dwFlags = DIDC_ATTACHED;
    caps->dwAxes = caps->dwButtons = caps->dwPOVs = 0;
    for (const DIDEVICEOBJECTINSTANCE& o : objects_) {
      DWORD t = DIDFT_GETTYPE(o.dwType);
      if (t & DIDFT_AXIS) ++caps->dwAxes;
      if (t & DIDFT_BUTTON) ++caps->dwButtons;
      if (t & DIDFT_POV) ++caps->dwPOVs;
    }
    switch (kind_) {
      case Kind::kMouse:
        caps->dwDevType = DI8DEVTYPE_MOUSE;
        break;
      case Kind::kKeyboard:
        caps->dwDevType = DI8DEVTYPE_KEYBOARD;
        break;
      case Kind::kJoystick:
        caps->dwDevType = SDL_JoystickGetType(joystick_) == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? DI8DEVTYPE_GAMEPAD
                                                                                             : DI8DEVTYPE_JOYSTICK;
        caps->dwFlags = (SDL_JoystickGetAttached(joystick_) ? DIDC_ATTACHED : 0) | DIDC_POLLEDDEVICE;
        break;
    }
    return DI_OK;
  }

  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void* ref, DWORD flags) override {
    if (!callback) return DIERR_INVALIDPARAM;
    // The low byte holds the wanted type bits. DIDFT_ALL is 0, so it needs its own test: masking
    // with it would match no object.
    DWORD wanted = flags & 0xFF;
    for (const DIDEVICEOBJECTINSTANCE& o : objects_) {
      if (wanted != DIDFT_ALL && !(DIDFT_GETTYPE(o.dwType) & wanted)) continue;
      if (callback(&o, ref) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

  // The header is the first part of a larger structure. dwSize is checked before the cast, so that
  // the value is written only into a structure that has room for it.
  HRESULT GetProperty(DIPROPID property, DIPROPHEADER* header) override {
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    switch (property) {
      case DIPROP_BUFFERSIZE:
      case DIPROP_AXISMODE: {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
        if (property == DIPROP_AXISMODE && kind_ == Kind::kKeyboard) return DIERR_UNSUPPORTED;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = property == DIPROP_BUFFERSIZE ? buffer_size_ : axis_mode_;
        return DI_OK;
      }
      case DIPROP_GRANULARITY: {
        if (header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
        const DIDEVICEOBJECTINSTANCE* o = find_object(*header);
        if (!o || !(DIDFT_GETTYPE(o->dwType) & DIDFT_AXIS)) return DIERR_OBJECTNOTFOUND;
        bool wheel = kind_ == Kind::kMouse && o->dwOfs == DIMOFS_Z;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = wheel ? kWheelNotch : 1;
        return DI_OK;
      }
      case DIPROP_RANGE: {
        if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
        if (kind_ != Kind::kJoystick) return DIERR_UNSUPPORTED;
        const DIDEVICEOBJECTINSTANCE* o = find_object(*header);
        if (!o || !(DIDFT_GETTYPE(o->dwType) & DIDFT_AXIS)) return DIERR_OBJECTNOTFOUND;
        auto* range = reinterpret_cast<DIPROPRANGE*>(header);
        range->lMin = 0;
        range->lMax = 65535;
        return DI_OK;
      }
      default:
        return DIERR_UNSUPPORTED;
    }
  }

  HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override {
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    switch (property) {
      case DIPROP_BUFFERSIZE: {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
        if (acquired_) return DIERR_ACQUIRED;
        // Asking for 10000 gives 4096 with no error, and GetProperty shows the size in force. A
        // size of 0 turns buffering off, after which GetDeviceData on the acquired device returns
        // DIERR_NOTBUFFERED.
        buffer_size_ = std::min(reinterpret_cast<const DIPROPDWORD*>(header)->dwData, kMaxBufferSize);
        buffer_.clear();
        return DI_OK;
      }
      case DIPROP_AXISMODE: {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
        if (kind_ == Kind::kKeyboard) return DIERR_UNSUPPORTED;
        DWORD mode = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (mode != DIPROPAXISMODE_ABS && mode != DIPROPAXISMODE_REL) return DIERR_INVALIDPARAM;
        if (acquired_) return DIERR_ACQUIRED;
        axis_mode_ = mode;
        return DI_OK;
      }
      default:
        return DIERR_UNSUPPORTED;
    }
  }

  // A second call while acquired changes nothing, so it does not lose buffered records. A
  // foreground device can be taken only while the program has the focus; after a focus loss the
  // caller has to call this again.
  HRESULT Acquire() override {
    if (!format_set_) return DIERR_INVALIDPARAM;
    if (acquired_) return DI_NOEFFECT;
    if ((coop_ & DISCL_FOREGROUND) && !hub().foreground) return DIERR_OTHERAPPHASPRIO;
    if (kind_ == Kind::kJoystick && !SDL_JoystickGetAttached(joystick_)) return DIERR_INPUTLOST;
    acquired_ = true;
    // Records from before the device was let go are dropped. A key already held now appears in the
    // immediate state but has no record in the buffer, because refresh_state does not go through
    // deliver.
    buffer_.clear();
    overflow_ = false;
    refresh_state();
    return DI_OK;
  }

  HRESULT Unacquire() override {
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
  }

  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (!data || size != format_size()) return DIERR_INVALIDPARAM;
    switch (kind_) {
      case Kind::kMouse:
        std::memcpy(data, &mouse_state_, sizeof mouse_state_);
        // Reading relative axes uses them up: moves of 3 and 4 read as 7, and the next read gives
        // 0. Buttons keep their state.
        if (axis_mode_ == DIPROPAXISMODE_REL) mouse_state_.lX = mouse_state_.lY = mouse_state_.lZ = 0;
        return DI_OK;
      case Kind::kKeyboard:
        std::memcpy(data, keys_, sizeof keys_);
        return DI_OK;
      case Kind::kJoystick:
        break;
    }
    if (!SDL_JoystickGetAttached(joystick_)) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    DIJOYSTATE2 s{};
    // Axis instance n sits at byte 4n (lX .. lRz, then the two sliders).
    int naxes = std::min(SDL_JoystickNumAxes(joystick_), kMaxAxes);
    for (int i = 0; i < naxes; ++i) {
      // Shifts -32768..32767 to 0..65535, the range GetProperty reports, so a centred stick reads
      // 32768.
      LONG v = LONG(SDL_JoystickGetAxis(joystick_, i)) + 32768;
      std::memcpy(reinterpret_cast<u8*>(&s) + 4 * i, &v, sizeof v);
    }
    // Set for all the hats first, since the zeros from the initialiser would read as pointing up
    // on hats the controller lacks.
    for (DWORD& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
    int nhats = std::min(SDL_JoystickNumHats(joystick_), kMaxHats);
    for (int i = 0; i < nhats; ++i) s.rgdwPOV[i] = pov_from_hat(SDL_JoystickGetHat(joystick_, i));
    int nbuttons = std::min(SDL_JoystickNumButtons(joystick_), kMaxButtons);
    for (int i = 0; i < nbuttons; ++i) s.rgbButtons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
    std::memcpy(data, &s, sizeof s);
    return DI_OK;
  }

  // On entry count is the room in data, on return the number of records handled. With data null
  // nothing is copied, yet without DIGDD_PEEK the records are still removed, which lets a caller
  // empty the buffer.
  HRESULT GetDeviceData(DWORD object_size, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) override {
    if (object_size != sizeof(DIDEVICEOBJECTDATA) || !count) return DIERR_INVALIDPARAM;
    if (!acquired_) {
      *count = 0;
      return DIERR_NOTACQUIRED;
    }
    if (buffer_size_ == 0) {
      *count = 0;
      return DIERR_NOTBUFFERED;
    }
    DWORD n = DWORD(std::min<size_t>(*count, buffer_.size()));
    if (data) std::copy_n(buffer_.begin(), n, data);
    // An overflow is reported along with the records that were kept, and the report repeats until
    // a read without DIGDD_PEEK clears it.
    HRESULT result = overflow_ ? DI_BUFFEROVERFLOW : DI_OK;
    if (!(flags & DIGDD_PEEK)) {
      buffer_.erase(buffer_.begin(), buffer_.begin() + n);
      overflow_ = false;
    }
    *count = n;
    return result;
  }

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    if (!format) return DIERR_INVALIDPARAM;
    if (acquired_) return DIERR_ACQUIRED;
    if (format->kind != DWORD(kind_) || format->dwDataSize != format_size()) return DIERR_INVALIDPARAM;
    format_set_ = true;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    bool exclusive = flags & DISCL_EXCLUSIVE, nonexclusive = flags & DISCL_NONEXCLUSIVE;
    bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    if (exclusive == nonexclusive || foreground == background) return DIERR_INVALIDPARAM;
    if (foreground && !window) return DIERR_INVALIDPARAM;
    // An exclusive keyboard would take the system's own keys away.
    if (kind_ == Kind::kKeyboard && exclusive && background) return DIERR_UNSUPPORTED;
    if (acquired_) return DIERR_ACQUIRED;
    coop_ = flags;
    window_ = window;
    return DI_OK;
  }

  HRESULT Poll() override {
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (kind_ != Kind::kJoystick) return DI_NOEFFECT;
    if (!SDL_JoystickGetAttached(joystick_)) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    // GetDeviceState reads the values SDL already holds, so this is the step that brings them up
    // to date.
    SDL_JoystickUpdate();
    return DI_OK;
  }

  // A datum for this device's kind, in arrival order.
  void deliver(DWORD offset, DWORD value, u32 time, u32 sequence, std::uintptr_t where) {
    if (!acquired_) return;
    DWORD data = value;
    if (kind_ == Kind::kMouse) {
      if (offset <= DIMOFS_Z) {
        // Offsets 0, 4 and 8 are the three axes, so offset / 4 picks one. The running total in
        // abs_ grows in both modes. From a total of 100, a move of 5 is recorded as 105 in
        // absolute mode and as 5 in relative mode.
        LONG* const axes[3] = {&mouse_state_.lX, &mouse_state_.lY, &mouse_state_.lZ};
        LONG* axis = axes[offset / 4];
        abs_[offset / 4] += LONG(value);
        *axis = axis_mode_ == DIPROPAXISMODE_REL ? *axis + LONG(value) : abs_[offset / 4];
        if (axis_mode_ == DIPROPAXISMODE_ABS) data = DWORD(abs_[offset / 4]);
      } else {
        mouse_state_.rgbButtons[offset - DIMOFS_BUTTON0] = BYTE(value);
      }
    } else if (kind_ == Kind::kKeyboard) {
      keys_[offset & 0xFF] = BYTE(value);
    }
    if (buffer_size_ == 0) return;
    // A full buffer keeps its old records and drops the new one. The immediate state was updated
    // above, so it stays right even when the record is lost.
    if (buffer_.size() >= buffer_size_) {
      overflow_ = true;
      return;
    }
    buffer_.push_back(DIDEVICEOBJECTDATA{offset, data, time, sequence, where});
  }

  Kind kind() const { return kind_; }
  bool foreground_level() const { return coop_ & DISCL_FOREGROUND; }
  // The caller is not told: its next read returns DIERR_NOTACQUIRED, and Acquire returns
  // DIERR_OTHERAPPHASPRIO until the focus is back.
  void lose_foreground() { acquired_ = false; }

 private:
  // Leaves the hub's list so that later deliveries cannot reach a deleted device.
  ~Device() override {
    auto& list = hub().devices;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (joystick_) SDL_JoystickClose(joystick_);
  }

  DWORD format_size() const {
    switch (kind_) {
      case Kind::kMouse:
        return sizeof(DIMOUSESTATE);
      case Kind::kKeyboard:
        return 256;
      case Kind::kJoystick:
        return sizeof(DIJOYSTATE2);
    }
    return 0;
  }

  // Lists what the device can report, once, in the constructor. Each offset is the item's byte
  // place in the state structure, so buffered records, properties and the immediate state name an
  // axis or button alike.
  void build_objects() {
    switch (kind_) {
      case Kind::kMouse:
        objects_.push_back(make_object(GUID_XAxis, DIMOFS_X, DIDFT_RELAXIS, 0, "X-axis"));
        objects_.push_back(make_object(GUID_YAxis, DIMOFS_Y, DIDFT_RELAXIS, 1, "Y-axis"));
        objects_.push_back(make_object(GUID_ZAxis, DIMOFS_Z, DIDFT_RELAXIS, 2, "Wheel"));
        for (int b = 0; b < 4; ++b) {
          char name[16];
          std::snprintf(name, sizeof name, "Button %d", b);
          objects_.push_back(make_object(GUID_Button, DIMOFS_BUTTON0 + b, DIDFT_PSHBUTTON, b, name));
        }
        break;
      case Kind::kKeyboard: {
        // Two scancodes can share a key, so seen keeps one object per key number, named after the
        // lowest scancode: dik::BACKSLASH takes its name from SDL_SCANCODE_BACKSLASH, not
        // SDL_SCANCODE_NONUSHASH. The sort then puts the keys in number order.
        bool seen[256] = {};
        for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
          u8 k = plat::dik_from_scancode(s);
          if (!k || seen[k]) continue;
          seen[k] = true;
          objects_.push_back(make_object(GUID_Key, k, DIDFT_PSHBUTTON, k, SDL_GetScancodeName(SDL_Scancode(s))));
        }
        std::sort(objects_.begin(), objects_.end(), [](const auto& a, const auto& b) { return a.dwOfs < b.dwOfs; });
        break;
      }
      case Kind::kJoystick: {
        static const GUID* const kAxisGuids[kMaxAxes] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                                         &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
        static const char* const kAxisNames[kMaxAxes] = {"X-axis",     "Y-axis",     "Z-axis", "X-rotation",
                                                         "Y-rotation", "Z-rotation", "Slider", "Slider 2"};
        int naxes = std::min(SDL_JoystickNumAxes(joystick_), kMaxAxes);
        for (int i = 0; i < naxes; ++i)
          objects_.push_back(make_object(*kAxisGuids[i], DWORD(4 * i), DIDFT_ABSAXIS, i, kAxisNames[i]));
        int nhats = std::min(SDL_JoystickNumHats(joystick_), kMaxHats);
        for (int i = 0; i < nhats; ++i) {
          char name[16];
          std::snprintf(name, sizeof name, "Hat %d", i);
          // Eight axes of 4 bytes end at 0x20, and four hats of 4 bytes end at 0x30, where the
          // button bytes begin.
          objects_.push_back(make_object(GUID_POV, DWORD(0x20 + 4 * i), DIDFT_POV, i, name));
        }
        int nbuttons = std::min(SDL_JoystickNumButtons(joystick_), kMaxButtons);
        for (int i = 0; i < nbuttons; ++i) {
          char name[16];
          std::snprintf(name, sizeof name, "Button %d", i);
          objects_.push_back(make_object(GUID_Button, DWORD(0x30 + i), DIDFT_PSHBUTTON, i, name));
        }
        break;
      }
    }
  }

  // Returns null for an unknown object or for any other dwHow, DIPH_DEVICE included. The pointer
  // stays valid for the device's life, because objects_ does not change after construction.
  const DIDEVICEOBJECTINSTANCE* find_object(const DIPROPHEADER& h) const {
    for (const DIDEVICEOBJECTINSTANCE& o : objects_) {
      if (h.dwHow == DIPH_BYOFFSET && o.dwOfs == h.dwObj) return &o;
      if (h.dwHow == DIPH_BYID && o.dwType == h.dwObj) return &o;
    }
    return nullptr;
  }

  // The immediate state starts from the system's when the device is taken.
  void refresh_state() {
    if (kind_ == Kind::kKeyboard) {
      int n = 0;
      const Uint8* down = SDL_GetKeyboardState(&n);
      std::memset(keys_, 0, sizeof keys_);
      for (int s = 0; s < n; ++s)
        if (down[s])
          if (u8 k = plat::dik_from_scancode(s)) keys_[k] = 0x80;
    } else if (kind_ == Kind::kMouse) {
      Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
      // The order must agree with the button numbers input_handle_event assigns: left 0, right 1,
      // middle 2, X1 3.
      static const Uint32 kMasks[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
      mouse_state_ = DIMOUSESTATE{};
      for (int b = 0; b < 4; ++b) mouse_state_.rgbButtons[b] = (buttons & kMasks[b]) ? 0x80 : 0;
    }
  }

  Kind kind_;
  SDL_Joystick* joystick_;
  ULONG refs_ = 1;
  bool format_set_ = false;
  bool acquired_ = false;
  DWORD coop_ = 0;
  HWND window_ = nullptr;
  DWORD buffer_size_ = 0;
  DWORD axis_mode_ = DIPROPAXISMODE_REL;
  std::deque<DIDEVICEOBJECTDATA> buffer_;
  bool overflow_ = false;
  std::vector<DIDEVICEOBJECTINSTANCE> objects_;
  DIMOUSESTATE mouse_state_{};
  LONG abs_[3] = {};
  BYTE keys_[256] = {};
};

void deliver(Kind kind, DWORD offset, DWORD value, u32 time, std::uintptr_t where = 0) {
  // Taken once per datum, so two devices of one kind see the same number. It advances even when no
  // device is acquired.
  u32 sequence = hub().next_sequence++;
  // Copy: a device cannot go away during delivery, but keep the loop simple.
  for (Device* d : std::vector<Device*>(hub().devices))
    if (d->kind() == kind) d->deliver(offset, value, time, sequence, where);
}

// Where the pointer was on the desktop when a windowing event happened,
// packed into a datum's application word; 0 stands for unknown.
constexpr std::uintptr_t kPointerStamped = std::uintptr_t(1) << 62;
// Desktop coordinates can be negative, left of or above the main screen. Adding 2^30 makes them
// fit 31 unsigned bits: -5 becomes 1073741819. Values beyond the range are clamped.
constexpr i64 kPointerBias = i64(1) << 30;
std::uintptr_t pointer_stamp(i32 x, i32 y) {
  const auto part = [](i32 v) {
    return std::uintptr_t(std::clamp<i64>(i64(v) + kPointerBias, 0, 2 * kPointerBias - 1));
  };
  // Bit 62 marks the word as a stamp, x sits in bits 31 to 61 and y in bits 0 to 30.
  // datum_cursor_position undoes this layout.
  return kPointerStamped | part(x) << 31 | part(y);
}

// The desktop point of a window's client point.
std::uintptr_t pointer_stamp_in(Uint32 window_id, i32 x, i32 y) {
  SDL_Window* w = SDL_GetWindowFromID(window_id);
  int left = 0, top = 0;
  if (w) SDL_GetWindowPosition(w, &left, &top);
  return pointer_stamp(x + left, y + top);
}

void deliver_key(u8 key, bool down, u32 time) {
  if (key) deliver(Kind::kKeyboard, key, down ? 0x80 : 0, time);
}
void deliver_motion(i32 dx, i32 dy, u32 time, std::uintptr_t where = 0) {
  // A diagonal move becomes two records with their own sequence numbers but the same time and
  // stamp; an axis that did not move gives none.
  if (dx) deliver(Kind::kMouse, DIMOFS_X, DWORD(dx), time, where);
  if (dy) deliver(Kind::kMouse, DIMOFS_Y, DWORD(dy), time, where);
}
void deliver_wheel(i32 dz, u32 time) {
  if (dz) deliver(Kind::kMouse, DIMOFS_Z, DWORD(dz), time);
}
void deliver_button(int button, bool down, u32 time, std::uintptr_t where = 0) {
  if (button >= 0 && button < 4) deliver(Kind::kMouse, DIMOFS_BUTTON0 + button, down ? 0x80 : 0, time, where);
}

// The entry object: it lists devices and creates them. It keeps no link to the devices, so they
// live on after it is released.
class Root final : public IDirectInput8 {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8** device, void* outer) override {
    if (!device) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (outer) return DIERR_UNSUPPORTED;
    if (guid == GUID_SysMouse) {
      *device = new Device(Kind::kMouse);
      return DI_OK;
    }
    if (guid == GUID_SysKeyboard) {
      *device = new Device(Kind::kKeyboard);
      return DI_OK;
    }
    SDL_JoystickID id;
    if (!joystick_id_of(guid, &id) || !joysticks_ready()) return DIERR_DEVICENOTREG;
    // The GUID carries the instance id, but SDL opens by index, and indices shift as controllers
    // come and go. The index is therefore looked up afresh here.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
      SDL_Joystick* j = SDL_JoystickOpen(i);
      if (!j) return DIERR_DEVICENOTREG;
      *device = new Device(Kind::kJoystick, j);
      return DI_OK;
    }
    return DIERR_DEVICENOTREG;
  }

  // Calls back for the mouse, the keyboard and then the controllers, as far as the class asks for
  // them. DIENUM_STOP ends the listing early and still returns DI_OK.
  HRESULT EnumDevices(DWORD device_class, LPDIENUMDEVICESCALLBACK callback, void* ref, DWORD flags) override {
    (void)flags;  // every listed device is attached
    if (!callback) return DIERR_INVALIDPARAM;
    DIDEVICEINSTANCE d{};
    d.dwSize = sizeof d;
    auto fixed = [&](const GUID& g, DWORD type, const char* name) {
      d.guidInstance = d.guidProduct = g;
      d.dwDevType = type;
      std::snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", name);
      std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name);
      return callback(&d, ref);
    };
    if (device_class == DI8DEVCLASS_ALL || device_class == DI8DEVCLASS_POINTER)
      if (fixed(GUID_SysMouse, DI8DEVTYPE_MOUSE, "Mouse") == DIENUM_STOP) return DI_OK;
    if (device_class == DI8DEVCLASS_ALL || device_class == DI8DEVCLASS_KEYBOARD)
      if (fixed(GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD, "Keyboard") == DIENUM_STOP) return DI_OK;
    if (device_class != DI8DEVCLASS_ALL && device_class != DI8DEVCLASS_GAMECTRL) return DI_OK;
    if (!joysticks_ready()) return DI_OK;
    // The callback may open devices; take the list first.
    std::vector<int> indices;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (listed_controller(i)) indices.push_back(i);
    for (int i : indices) {
      d = DIDEVICEINSTANCE{};
      d.dwSize = sizeof d;
      d.guidInstance = joystick_guid(SDL_JoystickGetDeviceInstanceID(i));
      SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(i);
      static_assert(sizeof product == sizeof d.guidProduct);
      std::memcpy(&d.guidProduct, &product, sizeof product);
      d.dwDevType =
          SDL_JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
      const char* name = SDL_JoystickNameForIndex(i);
      std::snprintf(d.tszInstanceName, sizeof d.tszInstanceName, "%s", name ? name : "Controller");
      std::snprintf(d.tszProductName, sizeof d.tszProductName, "%s", name ? name : "Controller");
      if (callback(&d, ref) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

 private:
  ~Root() override = default;
  ULONG refs_ = 1;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, IDirectInput8** out) {
  (void)instance;
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
  *out = new Root;
  return DI_OK;
}

// ---- the windowing system ----------------------------------------------------

namespace plat {

// The way in for real input: key, mouse and wheel events become device records through the deliver
// functions. The records carry the time at which the event is handled here, not the time stored in
// the event.
void input_handle_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The device reports transitions; auto-repeat is the game's own business.
      if (!e.key.repeat) deliver_key(dik_from_scancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN, time_get_time());
      break;
    case SDL_MOUSEMOTION: {
      // An event that moves nothing (the pointer entering the window) is no
      // echo, even where it lands on a point the program moved to.
      if (e.motion.xrel == 0 && e.motion.yrel == 0) break;
      // The echo of one of the program's moves, and of any older ones whose
      // events the system merged into it, is not the player's motion.
      std::deque<Hub::Warp>& warps = hub().warps;
      // With moves to A, B and C pending, an event at B removes A and B, while C goes on waiting
      // for its own.
      auto echo = std::find_if(warps.begin(), warps.end(), [&](const Hub::Warp& w) {
        return w.window == e.motion.windowID && w.x == e.motion.x && w.y == e.motion.y;
      });
      if (echo != warps.end()) {
        warps.erase(warps.begin(), echo + 1);
        break;
      }
      deliver_motion(e.motion.xrel, e.motion.yrel, time_get_time(),
                     pointer_stamp_in(e.motion.windowID, e.motion.x, e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = e.button.button == SDL_BUTTON_LEFT     ? 0
              : e.button.button == SDL_BUTTON_RIGHT  ? 1
              : e.button.button == SDL_BUTTON_MIDDLE ? 2
              : e.button.button == SDL_BUTTON_X1     ? 3
                                                     : -1;
      deliver_button(b, e.type == SDL_MOUSEBUTTONDOWN, time_get_time(),
                     pointer_stamp_in(e.button.windowID, e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      // Whole wheel units; smooth-scrolling fractions carry over.
      float y = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      float& rest = hub().wheel_rest;
      rest += y * float(kWheelNotch);
      // The cast drops the fraction towards zero in both directions: 1.5 units deliver 1 and keep
      // 0.5, so another 1.5 delivers 2.
      i32 units = i32(rest);
      rest -= float(units);
      deliver_wheel(units, time_get_time());
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input_set_foreground(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_set_foreground(false);
      break;
    default:
      break;
  }
}

// To be called when the program places the pointer, with x and y as client coordinates of the
// window, since input_handle_event compares them with the motion event's own. The motion of a move
// not noted here is delivered as the player's.
void input_note_warp(Window* window, int x, int y) {
  std::deque<Hub::Warp>& warps = hub().warps;
  const Hub::Warp w{window && window->sdl ? SDL_GetWindowID(window->sdl) : 0, x, y};
  // A repeated move to the same point gives one event at most.
  if (!warps.empty() && warps.back().window == w.window && warps.back().x == x && warps.back().y == y) return;
  warps.push_back(w);
  // Moves whose events never came (the pointer was already there) age out.
  if (warps.size() > Hub::kMaxWarps) warps.pop_front();
}

// Losing the focus takes foreground devices away from their users at once; background ones carry
// on. Gaining it only sets the flag: nothing is acquired again until the program calls Acquire.
void input_set_foreground(bool foreground) {
  hub().foreground = foreground;
  if (foreground) return;
  for (Device* d : hub().devices)
    if (d->foreground_level()) d->lose_foreground();
}

bool input_foreground() { return hub().foreground; }

bool cursor_position(POINT& point) {
  if (hub().cursor_override) {
    point = hub().cursor;
    return true;
  }
  int x = 0, y = 0;
  get_cursor_pos(&x, &y);
  point = POINT{x, y};
  return true;
}

// False for records without a stamp, such as keys and the wheel. Shifting right by 31 brings x
// down to the low bits, and the mask then removes the marker bit above it.
bool datum_cursor_position(const DIDEVICEOBJECTDATA& d, POINT& point) {
  if (!(d.uAppData & kPointerStamped)) return false;
  const auto part = [](std::uintptr_t bits) { return i32(i64(bits & ((std::uintptr_t(1) << 31) - 1)) - kPointerBias); };
  point = POINT{part(d.uAppData >> 31), part(d.uAppData)};
  return true;
}

bool screen_to_client(Window* window, POINT& point) {
  if (!window || !window->sdl) return false;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window->sdl, &x, &y);
  point.x -= x;
  point.y -= y;
  return true;
}

void window_client_area(Window* window, int* width, int* height) {
  *width = *height = 0;
  if (!window || !window->sdl || (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED)) return;
  SDL_GetWindowSize(window->sdl, width, height);
}

void window_picture_area(Window* window, int* x, int* y, int* width, int* height) {
  *x = *y = 0;
  window_client_area(window, width, height);
  if (!window || *width <= 0 || *height <= 0) return;
  const auto& p = window->picture;
  if (p.w <= 0 || p.h <= 0 || p.area_w <= 0 || p.area_h <= 0) return;
  // Drawable pixels to client units (they differ on a scaled desktop).
  const int cw = *width, ch = *height;
  *x = int(i64(p.x) * cw / p.area_w);
  *y = int(i64(p.y) * ch / p.area_h);
  *width = std::max(1, int(i64(p.w) * cw / p.area_w));
  *height = std::max(1, int(i64(p.h) * ch / p.area_h));
}

bool pointer_captured() {
  if (hub().captured_override >= 0) return hub().captured_override != 0;
  return SDL_GetRelativeMouseMode() == SDL_TRUE;
}

LockKeys lock_keys() {
  if (hub().locks_override) return hub().locks;
  SDL_Keymod m = SDL_GetModState();
  return LockKeys{(m & KMOD_NUM) != 0, (m & KMOD_CAPS) != 0, (m & KMOD_SCROLL) != 0};
}

// ---- test feed ---------------------------------------------------------------

namespace input_feed {

// The feed enters at the deliver functions, past input_handle_event, so repeat filtering, matching
// of pointer moves and wheel scaling do not apply: one wheel notch has to be given as 120.
void key(u8 k, bool down, u32 time) { deliver_key(k, down, time); }
void mouse_move(i32 dx, i32 dy, u32 time) { deliver_motion(dx, dy, time); }
void mouse_wheel(i32 dz, u32 time) { deliver_wheel(dz, time); }
void mouse_button(int button, bool down, u32 time) { deliver_button(button, down, time); }
void mouse_move_at(i32 dx, i32 dy, i32 x, i32 y, u32 time) { deliver_motion(dx, dy, time, pointer_stamp(x, y)); }
void mouse_button_at(int button, bool down, i32 x, i32 y, u32 time) {
  deliver_button(button, down, time, pointer_stamp(x, y));
}
void set_next_sequence(u32 sequence) { hub().next_sequence = sequence; }

void set_cursor_position(i32 x, i32 y) {
  hub().cursor_override = true;
  hub().cursor = POINT{x, y};
}
void clear_cursor_position() { hub().cursor_override = false; }

void set_pointer_captured(bool captured) { hub().captured_override = captured ? 1 : 0; }

void set_lock_keys(bool num_lock, bool caps_lock, bool scroll_lock) {
  hub().locks_override = true;
  hub().locks = LockKeys{num_lock, caps_lock, scroll_lock};
}
void clear_lock_keys() { hub().locks_override = false; }

void only_fed_controllers(bool on) { hub().only_fed = on; }

namespace {
FedController* fed(int handle) {
  for (FedController& f : hub().fed)
    if (f.handle == handle) return &f;
  return nullptr;
}
}  // namespace

// Makes a virtual SDL controller and keeps it open, because the setters need the open joystick.
// Returns a handle from 1 upwards that is not reused, or -1 on failure.
int attach_controller(int axes, int buttons, int hats, const char* name) {
  if (!joysticks_ready()) return -1;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = u16(axes);
  desc.nbuttons = u16(buttons);
  desc.nhats = u16(hats);
  desc.name = name;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return -1;
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) {
    SDL_JoystickDetachVirtual(index);
    return -1;
  }
  FedController f;
  f.handle = hub().next_fed_handle++;
  f.instance = SDL_JoystickInstanceID(j);
  f.joystick = j;
  hub().fed.push_back(f);
  return f.handle;
}

// A Device still open on this controller then finds it unattached and returns DIERR_INPUTLOST. The
// erase comes last because f points into the list it changes.
void detach_controller(int handle) {
  FedController* f = fed(handle);
  if (!f) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == f->instance) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  SDL_JoystickClose(f->joystick);
  auto& list = hub().fed;
  list.erase(list.begin() + (f - list.data()));
}

// SDL takes over the new value at its next joystick update, so a device sees it after Poll. A
// handle that is not known is ignored.
void set_controller_axis(int handle, int axis, i16 value) {
  if (FedController* f = fed(handle)) SDL_JoystickSetVirtualAxis(f->joystick, axis, value);
}

void set_controller_button(int handle, int button, bool down) {
  if (FedController* f = fed(handle))
    SDL_JoystickSetVirtualButton(f->joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void set_controller_hat(int handle, int hat, i32 direction) {
  FedController* f = fed(handle);
  if (!f) return;
  // Reverses pov_from_hat; a direction that is not one of the eight leaves the hat centred.
  Uint8 bits = SDL_HAT_CENTERED;
  switch (direction) {
    case 0:
      bits = SDL_HAT_UP;
      break;
    case 4500:
      bits = SDL_HAT_RIGHTUP;
      break;
    case 9000:
      bits = SDL_HAT_RIGHT;
      break;
    case 13500:
      bits = SDL_HAT_RIGHTDOWN;
      break;
    case 18000:
      bits = SDL_HAT_DOWN;
      break;
    case 22500:
      bits = SDL_HAT_LEFTDOWN;
      break;
    case 27000:
      bits = SDL_HAT_LEFT;
      break;
    case 31500:
      bits = SDL_HAT_LEFTUP;
      break;
    default:
      break;
  }
  SDL_JoystickSetVirtualHat(f->joystick, hat, bits);
}

// Clears what a test has set up, but leaves real controllers hidden and puts the program in the
// foreground. Existing devices are not released, and the sequence counter and handle numbers run
// on.
void reset() {
  while (!hub().fed.empty()) detach_controller(hub().fed.front().handle);
  hub().cursor_override = false;
  hub().captured_override = -1;
  hub().locks_override = false;
  hub().only_fed = true;
  hub().wheel_rest = 0;
  hub().warps.clear();
  input_set_foreground(true);
}

}  // namespace input_feed

}  // namespace plat
