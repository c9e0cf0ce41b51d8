// The buffered input devices: records, acquisition, buffers, the foreground,
// SDL events and scancodes, and game controllers over SDL virtual joysticks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/input/dik.h"
#include "platform/input/dinput.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_system.h"
#include "platform/window.h"

namespace {

namespace feed = plat::input_feed;

// Serves both SetProperty and GetProperty: the header must carry the size of the whole block and
// of the header itself. By default it addresses the whole device; to reach one object, pass its
// offset with DIPH_BYOFFSET, as the wheel granularity query does.
DIPROPDWORD dword_property(DWORD value, DWORD obj = 0, DWORD how = DIPH_DEVICE) {
  return DIPROPDWORD{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), obj, how}, value};
}

// The feed's state lives outside the fixture, so it is reset both before and after each test.
// TearDown releases what is in `devices`: a test that creates a device itself must push it there
// and must not release it.
class InputDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    feed::reset();
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &input), DI_OK);
  }
  void TearDown() override {
    for (IDirectInputDevice8* d : devices) d->Release();
    input->Release();
    feed::reset();
  }

  // A device set up as the game sets up its mouse and keyboard.
  IDirectInputDevice8* open(const GUID& guid, const DIDATAFORMAT& format, DWORD buffer, bool acquire = true) {
    IDirectInputDevice8* d = nullptr;
    if (input->CreateDevice(guid, &d, nullptr) != DI_OK) {
      ADD_FAILURE() << "no device";
      return nullptr;
    }
    // Listed before the checks below, so the device is released even when one of them fails.
    devices.push_back(d);
    EXPECT_EQ(d->SetDataFormat(&format), DI_OK);
    EXPECT_EQ(d->SetCooperativeLevel(&window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    DIPROPDWORD size = dword_property(buffer);
    // This has to come before Acquire, because an acquired device answers DIERR_ACQUIRED to a new
    // buffer size.
    EXPECT_EQ(d->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
    if (acquire) {
      EXPECT_EQ(d->Acquire(), DI_OK);
    }
    return d;
  }

  // `n` goes in as the room available and comes back as the number of records delivered, to which
  // the vector is cut. A failure also gives an empty vector, so a caller that must tell the two
  // apart passes `result`. DI_BUFFEROVERFLOW is a success code, so the records that come with it
  // are kept.
  static std::vector<DIDEVICEOBJECTDATA> read(IDirectInputDevice8* d, HRESULT* result = nullptr, DWORD room = 64,
                                              DWORD flags = 0) {
    std::vector<DIDEVICEOBJECTDATA> data(room);
    DWORD n = room;
    HRESULT r = d->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data.data(), &n, flags);
    if (result) *result = r;
    data.resize(SUCCEEDED(r) ? n : 0);
    return data;
  }

  plat::Window window{};  // any window will do for the cooperative level
  IDirectInput8* input = nullptr;
  std::vector<IDirectInputDevice8*> devices;
};

TEST_F(InputDevicesTest, RecordsCarryOffsetDataTimeStampAndOneSharedSequence) {
  IDirectInputDevice8* mouse = open(GUID_SysMouse, c_dfDIMouse, 200);
  IDirectInputDevice8* keys = open(GUID_SysKeyboard, c_dfDIKeyboard, 16);
  // The five calls below make six records, since the move gives one for each axis: key down
  // FFFFFFFE, X FFFFFFFF, Y 0, button 1, wheel 2, key up 3.
  feed::set_next_sequence(0xFFFFFFFEu);
  feed::key(dik::A, true, 1000);
  feed::mouse_move(5, -3, 1001);  // sequences FFFFFFFF and then 0
  feed::mouse_button(1, true, 1002);
  feed::mouse_wheel(-120, 1003);
  feed::key(dik::A, false, 1004);

  std::vector<DIDEVICEOBJECTDATA> k = read(keys);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].dwOfs, dik::A);
  EXPECT_EQ(k[0].dwData, 0x80u);
  EXPECT_EQ(k[0].dwTimeStamp, 1000u);
  EXPECT_EQ(k[1].dwData, 0u);
  EXPECT_EQ(k[1].dwTimeStamp, 1004u);

  std::vector<DIDEVICEOBJECTDATA> m = read(mouse);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].dwOfs, DIMOFS_X);
  EXPECT_EQ(i32(m[0].dwData), 5);
  EXPECT_EQ(m[1].dwOfs, DIMOFS_Y);
  // dwData is unsigned, so signed motion is cast back: -3 is stored as FFFFFFFD.
  EXPECT_EQ(i32(m[1].dwData), -3);
  EXPECT_EQ(m[2].dwOfs, DIMOFS_BUTTON1);
  EXPECT_EQ(m[2].dwData, 0x80u);
  EXPECT_EQ(m[3].dwOfs, DIMOFS_Z);
  EXPECT_EQ(i32(m[3].dwData), -120);
  EXPECT_EQ(m[3].dwTimeStamp, 1003u);

  // One count for both devices, in arrival order across the wrap.
  EXPECT_EQ(k[0].dwSequence, 0xFFFFFFFEu);
  EXPECT_EQ(m[0].dwSequence, 0xFFFFFFFFu);
  EXPECT_EQ(m[1].dwSequence, 0u);
  // A plain < would fail here, as FFFFFFFF is the larger number. The order has to come from the
  // wrapped difference, FFFFFFFF - 0, which is -1 when taken as signed.
  EXPECT_TRUE(DISEQUENCE_COMPARE_LESS(m[0].dwSequence, m[1].dwSequence));
  EXPECT_TRUE(DISEQUENCE_COMPARE_LESS(m[3].dwSequence, k[1].dwSequence));

  // The immediate state follows the same data; relative motion is taken once.
  DIMOUSESTATE ms{};
  ASSERT_EQ(mouse->GetDeviceState(sizeof ms, &ms), DI_OK);
  // Reading the buffered records did not use up this motion. It is the first GetDeviceState that
  // takes it, so the second one finds 0.
  EXPECT_EQ(ms.lX, 5);
  EXPECT_EQ(ms.lZ, -120);
  EXPECT_EQ(ms.rgbButtons[1], 0x80);
  ASSERT_EQ(mouse->GetDeviceState(sizeof ms, &ms), DI_OK);
  EXPECT_EQ(ms.lX, 0);
  BYTE key_state[256];
  ASSERT_EQ(keys->GetDeviceState(sizeof key_state, key_state), DI_OK);
  EXPECT_EQ(key_state[dik::A], 0);
}

TEST_F(InputDevicesTest, SetUpRulesAndAcquisition) {
  IDirectInputDevice8* d = nullptr;
  // Created by hand, because open() would already have carried out the steps whose refusals are
  // checked here.
  ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &d, nullptr), DI_OK);
  devices.push_back(d);
  EXPECT_EQ(d->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  // A keyboard refuses the mouse's format, and the refusal does not stop the right format from
  // being set next.
  EXPECT_EQ(d->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
  EXPECT_EQ(d->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  EXPECT_EQ(d->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
  // Exclusive and non-exclusive rule each other out, so a level naming both is refused even with a
  // valid window.
  EXPECT_EQ(d->SetCooperativeLevel(&window, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(d->SetCooperativeLevel(&window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  DIPROPDWORD mode = dword_property(DIPROPAXISMODE_REL);
  EXPECT_EQ(d->SetProperty(DIPROP_AXISMODE, &mode.diph), DIERR_UNSUPPORTED);

  // Without a buffer there is no buffered data.
  ASSERT_EQ(d->Acquire(), DI_OK);
  // DI_NOEFFECT is a success code: acquiring twice does no harm and needs only one Unacquire.
  EXPECT_EQ(d->Acquire(), DI_NOEFFECT);
  HRESULT r;
  read(d, &r);
  EXPECT_EQ(r, DIERR_NOTBUFFERED);
  DIPROPDWORD size = dword_property(8);
  EXPECT_EQ(d->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DIERR_ACQUIRED);

  // Data that arrives while the device is not acquired is lost.
  EXPECT_EQ(d->Unacquire(), DI_OK);
  EXPECT_EQ(d->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
  feed::key(dik::B, true, 5);
  read(d, &r);
  EXPECT_EQ(r, DIERR_NOTACQUIRED);
  ASSERT_EQ(d->Acquire(), DI_OK);
  // The B press came before this Acquire, so it must not turn up now.
  EXPECT_TRUE(read(d).empty());
  DIPROPDWORD got = dword_property(0);
  ASSERT_EQ(d->GetProperty(DIPROP_BUFFERSIZE, &got.diph), DI_OK);
  // The query block started at 0, so the 8 was written by GetProperty. It also shows that the
  // buffer size outlasts an Acquire.
  EXPECT_EQ(got.dwData, 8u);

  IDirectInputDevice8* other = nullptr;
  // GUID_XAxis names a kind of object on a device, not a device, so nothing is created and the
  // pointer stays null.
  EXPECT_EQ(input->CreateDevice(GUID_XAxis, &other, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(other, nullptr);
  IDirectInput8* old = nullptr;
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, &old), DIERR_OLDDIRECTINPUTVERSION);
}

TEST_F(InputDevicesTest, FullBufferKeepsTheOldestAndReportsTheOverflowOnce) {
  // There is room for two records and three presses follow: N1 and N2 are kept, and N3 is dropped.
  IDirectInputDevice8* keys = open(GUID_SysKeyboard, c_dfDIKeyboard, 2);
  feed::key(dik::N1, true, 1);
  feed::key(dik::N2, true, 2);
  feed::key(dik::N3, true, 3);

  HRESULT r;
  // DIGDD_PEEK copies records without removing them, so the next read starts with N1 again. The
  // peek does not use up the overflow report either.
  std::vector<DIDEVICEOBJECTDATA> peek = read(keys, &r, 1, DIGDD_PEEK);
  ASSERT_EQ(peek.size(), 1u);
  EXPECT_EQ(peek[0].dwOfs, dik::N1);
  std::vector<DIDEVICEOBJECTDATA> k = read(keys, &r);
  EXPECT_EQ(r, DI_BUFFEROVERFLOW);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].dwOfs, dik::N1);
  EXPECT_EQ(k[1].dwOfs, dik::N2);
  EXPECT_TRUE(read(keys, &r).empty());
  // The read that returned DI_BUFFEROVERFLOW also cleared it, so an empty buffer now gives a plain
  // DI_OK.
  EXPECT_EQ(r, DI_OK);
}

TEST_F(InputDevicesTest, ForegroundDevicesStopWhileTheGameIsInTheBackground) {
  IDirectInputDevice8* keys = open(GUID_SysKeyboard, c_dfDIKeyboard, 16);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  plat::input_handle_event(focus);
  EXPECT_FALSE(plat::input_foreground());
  // This press falls in the background and is lost: the read after focus returns is empty, and
  // only the press at time 2 arrives.
  feed::key(dik::C, true, 1);
  EXPECT_EQ(keys->Acquire(), DIERR_OTHERAPPHASPRIO);

  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  plat::input_handle_event(focus);
  // DI_OK rather than DI_NOEFFECT shows that the device was no longer acquired. Regaining focus
  // does not acquire it again, so the program has to do so itself.
  EXPECT_EQ(keys->Acquire(), DI_OK);
  EXPECT_TRUE(read(keys).empty());
  feed::key(dik::C, true, 2);
  EXPECT_EQ(read(keys).size(), 1u);
}

TEST_F(InputDevicesTest, SdlEventsBecomeRecords) {
  IDirectInputDevice8* mouse = open(GUID_SysMouse, c_dfDIMouse, 200);
  IDirectInputDevice8* keys = open(GUID_SysKeyboard, c_dfDIKeyboard, 16);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_Y;  // the key that types z on the built-in layout
  plat::input_handle_event(e);
  e.key.repeat = 1;  // auto-repeat is not a transition
  plat::input_handle_event(e);
  e.type = SDL_KEYUP;
  e.key.repeat = 0;
  e.key.keysym.scancode = SDL_SCANCODE_RALT;
  // A release is recorded even though no press of this key came before it.
  plat::input_handle_event(e);
  e.key.keysym.scancode = SDL_SCANCODE_F24;  // no key number: nothing
  plat::input_handle_event(e);
  std::vector<DIDEVICEOBJECTDATA> k = read(keys);
  ASSERT_EQ(k.size(), 2u);
  // Of the four key events two leave records: the press at the Y position, 0x15, and the release
  // of right Alt, 0xB8.
  EXPECT_EQ(k[0].dwOfs, 0x15u);
  EXPECT_EQ(k[0].dwData, 0x80u);
  EXPECT_EQ(k[1].dwOfs, 0xB8u);
  EXPECT_EQ(k[1].dwData, 0u);

  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = -4;
  // An axis that did not move gives no record, which is why the button follows X directly in the
  // results.
  e.motion.yrel = 0;
  plat::input_handle_event(e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_MIDDLE;
  plat::input_handle_event(e);
  e.button.button = SDL_BUTTON_X2;  // beyond the four buttons of the format
  plat::input_handle_event(e);
  // Wheel: one notch is 120 units, a flipped wheel reverses, parts of a unit add up.
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = 1;
  plat::input_handle_event(e);
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  plat::input_handle_event(e);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.preciseY = 0.5f;
  plat::input_handle_event(e);
  // This is 0.6 of a unit. The first event is too small for a record; the second brings the sum to
  // 1.2 and gives a record of 1.
  e.wheel.preciseY = 0.6f / 120;
  plat::input_handle_event(e);
  plat::input_handle_event(e);

  std::vector<DIDEVICEOBJECTDATA> m = read(mouse);
  // One motion, one button and four wheel records; the fifth wheel event is the one that only
  // added to the fraction.
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0].dwOfs, DIMOFS_X);
  EXPECT_EQ(i32(m[0].dwData), -4);
  // The numbering differs: SDL counts left, middle, right as 1, 2, 3, while the mouse format has
  // right as button 1 and middle as button 2.
  EXPECT_EQ(m[1].dwOfs, DIMOFS_BUTTON2);
  EXPECT_EQ(m[1].dwData, 0x80u);
  EXPECT_EQ(i32(m[2].dwData), 120);
  EXPECT_EQ(i32(m[3].dwData), -120);
  EXPECT_EQ(i32(m[4].dwData), 60);
  EXPECT_EQ(i32(m[5].dwData), 1);
  DIPROPDWORD granularity = dword_property(0, DIMOFS_Z, DIPH_BYOFFSET);
  ASSERT_EQ(mouse->GetProperty(DIPROP_GRANULARITY, &granularity.diph), DI_OK);
  EXPECT_EQ(granularity.dwData, 120u);
}

TEST_F(InputDevicesTest, ThePointerMovesTheProgramMakesAreNotThePlayers) {
  IDirectInputDevice8* mouse = open(GUID_SysMouse, c_dfDIMouse, 200);
  // A real window is needed because the program's moves are noted for a window and the events name
  // theirs by ID.
  plat::Window* w = plat::create_window("warp", 64, 48, false);
  if (!w) GTEST_SKIP() << "no display";
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(w->sdl);
  // Two moves made before any of their events came (as at start-up, when
  // the cursor is placed at 0,0 and then where the pointer is), the second
  // one twice.
  plat::input_note_warp(w, 0, 0);
  plat::input_note_warp(w, 30, 20);
  plat::input_note_warp(w, 30, 20);
  struct Motion {
    int x, y, xrel;
  } motions[] = {
      {12, 20, 2},   // the player's
      {30, 20, 0},   // the pointer entering the window where the second move goes
      {0, 0, -12},   // the first move's echo
      {30, 20, 30},  // the second move's echo
      {30, 20, 5},   // the player's: the repeated move gave no event of its own
      {0, 0, -30},   // the player's: that move's echo came already
  };
  // The position alone does not settle whose motion it is: 30,20 comes three times and only the
  // last is the player's. The entry with xrel 0 must not use up the noted move, or the real echo
  // after it would be recorded as 30. yrel stays 0, so each motion of the player gives one X
  // record: 2, 5 and -30.
  for (const Motion& m : motions) {
    e.motion.x = m.x, e.motion.y = m.y, e.motion.xrel = m.xrel;
    plat::input_handle_event(e);
  }
  std::vector<DIDEVICEOBJECTDATA> data = read(mouse);
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(i32(data[0].dwData), 2);
  EXPECT_EQ(i32(data[1].dwData), 5);
  EXPECT_EQ(i32(data[2].dwData), -30);
  plat::destroy_window(w);
}

// Keys are matched by position, not by the character they type. The second key of a pair has its
// twin's number plus 0x80: keypad Enter is 0x1C + 0x80 = 0x9C. A result of 0 means that the
// scancode has no key number.
TEST(InputScancodes, PositionsMapToKeyNumbers) {
  struct Case {
    SDL_Scancode scancode;
    u8 key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},         {SDL_SCANCODE_Z, 0x2C},         {SDL_SCANCODE_Y, 0x15},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5},      {SDL_SCANCODE_RCTRL, 0x9D},     {SDL_SCANCODE_INSERT, 0xD2},
      {SDL_SCANCODE_DELETE, 0xD3},         {SDL_SCANCODE_PAGEDOWN, 0xD1},  {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},   {SDL_SCANCODE_CAPSLOCK, 0x3A},  {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::dik_from_scancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
  // The values just below and just past the scancode range must give 0, like the unknown scancode.
  EXPECT_EQ(plat::dik_from_scancode(-1), 0);
  EXPECT_EQ(plat::dik_from_scancode(SDL_NUM_SCANCODES), 0);
}

TEST_F(InputDevicesTest, LockKeysAndCursorComeFromTheSystemUnlessFed) {
  feed::set_lock_keys(true, false, true);
  plat::LockKeys locks = plat::lock_keys();
  EXPECT_TRUE(locks.num_lock);
  EXPECT_FALSE(locks.caps_lock);
  EXPECT_TRUE(locks.scroll_lock);
  // From here the lock keys come from SDL's modifier state, where only Caps is set, so Num Lock
  // turns from true to false.
  feed::clear_lock_keys();
  SDL_SetModState(KMOD_CAPS);
  locks = plat::lock_keys();
  EXPECT_TRUE(locks.caps_lock);
  EXPECT_FALSE(locks.num_lock);
  // SDL keeps the modifier state for the whole process, so Caps must not stay on for later tests.
  SDL_SetModState(KMOD_NONE);

  feed::set_cursor_position(300, 200);
  POINT p{};
  ASSERT_TRUE(plat::cursor_position(p));
  EXPECT_EQ(p.x, 300);
  // Without a window there is nothing to measure the position from, and the call says so by
  // returning false.
  EXPECT_FALSE(plat::screen_to_client(nullptr, p));
}

TEST(Clipboard, EmptiedClipboardHoldsNoText) {
  // SDL's clipboard belongs to its video part, so a window is opened first and the test is skipped
  // where there is no display.
  plat::Window* w = plat::create_window("clipboard", 64, 64, false);
  if (!w) GTEST_SKIP() << "no display";
  SDL_SetClipboardText("soup of the day");
  EXPECT_TRUE(plat::clipboard_has_text());
  EXPECT_TRUE(plat::clipboard_clear());
  EXPECT_FALSE(plat::clipboard_has_text());
  plat::destroy_window(w);
}

// ---- game controllers ----------------------------------------------------------

struct Objects {
  std::vector<DIDEVICEOBJECTINSTANCE> list;
  // Static, so that it fits the plain function pointer EnumObjects takes; `ref` carries the
  // collector. The record is copied, so the list does not depend on `o` after the call.
  static BOOL add(const DIDEVICEOBJECTINSTANCE* o, void* ref) {
    static_cast<Objects*>(ref)->list.push_back(*o);
    return DIENUM_CONTINUE;
  }
};

struct Instances {
  std::vector<DIDEVICEINSTANCE> list;
  static BOOL add(const DIDEVICEINSTANCE* d, void* ref) {
    static_cast<Instances*>(ref)->list.push_back(*d);
    return DIENUM_CONTINUE;
  }
};

TEST_F(InputDevicesTest, ControllersReportObjectsAndStateInTheExtendedJoystickLayout) {
  // Six axes, twelve buttons and one hat, the counts that the capabilities must report below.
  int pad = feed::attach_controller(6, 12, 1, "Pad one");
  if (pad < 0) GTEST_SKIP() << "no SDL joystick support";

  Instances found;
  ASSERT_EQ(input->EnumDevices(DI8DEVCLASS_GAMECTRL, &Instances::add, &found, DIEDFL_ATTACHEDONLY), DI_OK);
  ASSERT_EQ(found.list.size(), 1u);
  EXPECT_EQ(std::string(found.list[0].tszProductName), "Pad one");
  EXPECT_EQ(found.list[0].dwDevType, DI8DEVTYPE_GAMEPAD);

  IDirectInputDevice8* d = nullptr;
  // A controller has no fixed GUID as the system mouse and keyboard do, so it has to be enumerated
  // first and created by its instance GUID.
  ASSERT_EQ(input->CreateDevice(found.list[0].guidInstance, &d, nullptr), DI_OK);
  devices.push_back(d);
  ASSERT_EQ(d->SetDataFormat(&c_dfDIJoystick2), DI_OK);
  ASSERT_EQ(d->SetCooperativeLevel(&window, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  DIDEVCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(d->GetCapabilities(&caps), DI_OK);
  EXPECT_EQ(caps.dwAxes, 6u);
  EXPECT_EQ(caps.dwButtons, 12u);
  EXPECT_EQ(caps.dwPOVs, 1u);

  // Axis n at 4n, the hat at 0x20, button n at 0x30 + n; instance numbers in the type word.
  Objects objects;
  ASSERT_EQ(d->EnumObjects(&Objects::add, &objects, DIDFT_ALL), DI_OK);
  // 6 axes + 1 hat + 12 buttons, listed in that order: axes at 0 to 5, the hat at 6, buttons at 7
  // to 18.
  ASSERT_EQ(objects.list.size(), 19u);
  EXPECT_TRUE(objects.list[0].guidType == GUID_XAxis);
  EXPECT_TRUE(objects.list[5].guidType == GUID_RzAxis);
  EXPECT_EQ(objects.list[5].dwOfs, 20u);
  EXPECT_EQ(objects.list[5].dwType, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(5));
  EXPECT_EQ(objects.list[6].dwOfs, 0x20u);
  EXPECT_EQ(DIDFT_GETTYPE(objects.list[6].dwType), DIDFT_POV);
  EXPECT_EQ(objects.list[18].dwOfs, 0x30u + 11);
  EXPECT_EQ(DIDFT_GETINSTANCE(objects.list[18].dwType), 11u);
  // Asks for axis 1 by its type word. Both limits start at 0, so the 65535 has to come from the
  // device.
  DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), objects.list[1].dwType, DIPH_BYID}, 0, 0};
  ASSERT_EQ(d->GetProperty(DIPROP_RANGE, &range.diph), DI_OK);
  EXPECT_EQ(range.lMin, 0);
  EXPECT_EQ(range.lMax, 65535);

  DIJOYSTATE2 js{};
  EXPECT_EQ(d->Poll(), DIERR_NOTACQUIRED);
  ASSERT_EQ(d->Acquire(), DI_OK);
  // SDL's signed axis values are shifted up by 32768 to fit the reported range: -32768 reads as 0
  // and 32767 as 65535.
  feed::set_controller_axis(pad, 0, -32768);
  feed::set_controller_axis(pad, 5, 32767);
  feed::set_controller_button(pad, 6, true);
  // Hat positions are hundredths of a degree clockwise from up, so 13500 is down and right. A hat
  // the controller lacks reads as centred, FFFFFFFF.
  feed::set_controller_hat(pad, 0, 13500);
  ASSERT_EQ(d->Poll(), DI_OK);
  ASSERT_EQ(d->GetDeviceState(sizeof js, &js), DI_OK);
  EXPECT_EQ(js.lX, 0);
  EXPECT_EQ(js.lRz, 65535);
  EXPECT_EQ(js.rgdwPOV[0], 13500u);
  EXPECT_EQ(js.rgdwPOV[1], 0xFFFFFFFFu);
  EXPECT_EQ(js.rgbButtons[6], 0x80);
  EXPECT_EQ(js.rgbButtons[5], 0);

  feed::detach_controller(pad);
  // A lost controller differs from one not yet acquired: Poll gives DIERR_INPUTLOST, and Acquire
  // cannot bring it back.
  EXPECT_EQ(d->Poll(), DIERR_INPUTLOST);
  EXPECT_EQ(d->Acquire(), DIERR_INPUTLOST);
}

}  // namespace
