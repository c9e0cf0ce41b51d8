#pragma once
// The buffered input interfaces in their original calling shape: a root
// object that enumerates and creates devices, and reference-counted devices
// with a data format, a cooperative level, properties, acquisition, buffered
// device data (offset, data, time stamp, sequence) and an immediate state.
// The interfaces are abstract so tests can put failing fakes in their place;
// the real ones (DirectInput8Create) take the system mouse and keyboard from
// SDL events (input_system.h) and game controllers from SDL joysticks.
#include <cstdint>

#include "platform/d3d_types.h"
#include "platform/guid.h"

namespace plat {
struct Window;
}
using HWND = plat::Window*;
using HINSTANCE = void*;
using LONG = i32;

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// ---- result codes ----------------------------------------------------------

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;  // also: the device was acquired already
constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = HRESULT(0x80070005u);
constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = HRESULT(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = HRESULT(0x8007001Eu);
constexpr HRESULT DIERR_ACQUIRED = HRESULT(0x800700AAu);
constexpr HRESULT DIERR_OBJECTNOTFOUND = HRESULT(0x80070002u);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = HRESULT(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = HRESULT(0x80070481u);
constexpr HRESULT DIERR_DEVICENOTREG = HRESULT(0x80040154u);
constexpr HRESULT DIERR_NOTBUFFERED = HRESULT(0x80040207u);

// ---- device identities -----------------------------------------------------

extern const GUID GUID_SysMouse;
extern const GUID GUID_SysKeyboard;
// Object types.
extern const GUID GUID_XAxis;
extern const GUID GUID_YAxis;
extern const GUID GUID_ZAxis;
extern const GUID GUID_RxAxis;
extern const GUID GUID_RyAxis;
extern const GUID GUID_RzAxis;
extern const GUID GUID_Slider;
extern const GUID GUID_Button;
extern const GUID GUID_Key;
extern const GUID GUID_POV;

// Device classes and types.
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_DEVICE = 1;
constexpr DWORD DI8DEVCLASS_POINTER = 2;
constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
constexpr DWORD DIEDFL_ALLDEVICES = 0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x01;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;
constexpr DWORD DISCL_NOWINKEY = 0x10;

// Object types: the low byte of an object's type word; bits 8 to 23 hold the
// instance number.
constexpr DWORD DIDFT_ALL = 0x00;
constexpr DWORD DIDFT_RELAXIS = 0x01;
constexpr DWORD DIDFT_ABSAXIS = 0x02;
constexpr DWORD DIDFT_AXIS = 0x03;
constexpr DWORD DIDFT_PSHBUTTON = 0x04;
constexpr DWORD DIDFT_TGLBUTTON = 0x08;
constexpr DWORD DIDFT_BUTTON = 0x0C;
constexpr DWORD DIDFT_POV = 0x10;
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFF) << 8; }
constexpr DWORD DIDFT_GETTYPE(DWORD type) { return type & 0xFF; }
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) { return (type >> 8) & 0xFFFF; }

// ---- properties ------------------------------------------------------------

using DIPROPID = u32;
constexpr DIPROPID DIPROP_BUFFERSIZE = 1;
constexpr DIPROPID DIPROP_AXISMODE = 2;
constexpr DIPROPID DIPROP_GRANULARITY = 3;
constexpr DIPROPID DIPROP_RANGE = 4;

constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;
constexpr DWORD DIPROPAXISMODE_ABS = 0;
constexpr DWORD DIPROPAXISMODE_REL = 1;

struct DIPROPHEADER {
  DWORD dwSize;        // of the whole property record
  DWORD dwHeaderSize;  // sizeof(DIPROPHEADER)
  DWORD dwObj;         // 0 for the device, else an offset or an object's type word
  DWORD dwHow;         // DIPH_*
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin;
  LONG lMax;
};

// ---- data formats and device states ----------------------------------------

// The three standard formats; a device takes only the one of its kind.
struct DIDATAFORMAT {
  DWORD dwDataSize;  // bytes of the immediate state
  DWORD kind;        // 0 mouse, 1 keyboard, 2 joystick
};
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIJoystick2;

// Mouse state and the object offsets of its buffered data.
struct DIMOUSESTATE {
  LONG lX, lY, lZ;
  BYTE rgbButtons[4];
};
constexpr DWORD DIMOFS_X = 0;
constexpr DWORD DIMOFS_Y = 4;
constexpr DWORD DIMOFS_Z = 8;
constexpr DWORD DIMOFS_BUTTON0 = 12;
constexpr DWORD DIMOFS_BUTTON1 = 13;
constexpr DWORD DIMOFS_BUTTON2 = 14;
constexpr DWORD DIMOFS_BUTTON3 = 15;

// The extended joystick state (272 bytes). Axis instance n sits at 4n, hat n
// at 0x20 + 4n, button n at 0x30 + n; hats hold hundredths of a degree
// clockwise from north, 0xFFFFFFFF when centred; buttons 0x80 while down.
struct DIJOYSTATE2 {
  LONG lX, lY, lZ;
  LONG lRx, lRy, lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[128];
  LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
  LONG rglVSlider[2];
  LONG lAX, lAY, lAZ, lARx, lARy, lARz;
  LONG rglASlider[2];
  LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
  LONG rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272);

// One buffered datum. For keys the offset is the key number (dik.h) and bit
// 0x80 of the data is set on a press; for mouse axes the data is the signed
// motion, for mouse buttons bit 0x80 while down.
struct DIDEVICEOBJECTDATA {
  DWORD dwOfs;
  DWORD dwData;
  DWORD dwTimeStamp;  // milliseconds of plat::time_get_time
  DWORD dwSequence;   // one rising count shared by every device
  std::uintptr_t uAppData;
};
constexpr DWORD DIGDD_PEEK = 1;
constexpr DWORD DI_INFINITE = 0xFFFFFFFFu;

// Sequence order that survives the 32-bit wrap: a before b.
inline bool DISEQUENCE_COMPARE_LESS(DWORD a, DWORD b) { return i32(a - b) < 0; }

// ---- descriptions ----------------------------------------------------------

constexpr DWORD DIDC_ATTACHED = 0x1;
constexpr DWORD DIDC_POLLEDDEVICE = 0x2;

struct DIDEVCAPS {
  DWORD dwSize;  // sizeof(DIDEVCAPS), set by the caller
  DWORD dwFlags;
  DWORD dwDevType;
  DWORD dwAxes;
  DWORD dwButtons;
  DWORD dwPOVs;
};

struct DIDEVICEINSTANCE {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  char tszInstanceName[260];
  char tszProductName[260];
};

struct DIDEVICEOBJECTINSTANCE {
  DWORD dwSize;
  GUID guidType;
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
  char tszName[260];
};

using LPDIENUMDEVICESCALLBACK = BOOL (*)(const DIDEVICEINSTANCE* instance, void* ref);
using LPDIENUMDEVICEOBJECTSCALLBACK = BOOL (*)(const DIDEVICEOBJECTINSTANCE* object, void* ref);

// ---- interfaces ------------------------------------------------------------

struct IDirectInputDevice8 {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
  virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void* ref, DWORD flags) = 0;
  virtual HRESULT GetProperty(DIPROPID property, DIPROPHEADER* header) = 0;
  virtual HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
  // `count` in: room in `data` (DI_INFINITE with null data empties the buffer);
  // out: the number of records taken.
  virtual HRESULT GetDeviceData(DWORD object_size, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) = 0;
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT Poll() = 0;

 protected:
  virtual ~IDirectInputDevice8() = default;
};

struct IDirectInput8 {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8** device, void* outer) = 0;
  virtual HRESULT EnumDevices(DWORD device_class, LPDIENUMDEVICESCALLBACK callback, void* ref, DWORD flags) = 0;

 protected:
  virtual ~IDirectInput8() = default;
};

// The root object; version must be DIRECTINPUT_VERSION.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, IDirectInput8** out);
