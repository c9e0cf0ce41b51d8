// The input object: reading the devices, the event queue, the current event,
// modifiers, motion, bounds, the cursor hooks and start-up failures.
#include "app/mouse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/input_fixture.h"
#include "core/err.h"
#include "gfx/sys3d.h"
#include "platform/input/input_system.h"
#include "support/test_support.h"

namespace {

using namespace inputtest;
using inputtest::InputTest;

// ---- double clicks ----------------------------------------------------------------

class MouseClicks : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    init();
  }
  // A left down at the cursor after moving it by (dx, dy); returns its clicks.
  int left_click(i32 dx, i32 dy, u32 time) {
    feed::mouse_move(dx, dy, time);
    press(0, time);
    release(0, time);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(m.event_kind, input_kind::kLeftDown);
    int clicks = m.button[0].clicks;
    EXPECT_EQ(m.next_event(), 1);  // the up
    return clicks;
  }
};

TEST_F(MouseClicks, SecondDownWithin300MsAndUnder5PixelsIsADoubleClick) {
  struct Case {
    u32 gap;
    i32 dx, dy;
    int clicks;
  } cases[] = {
      {299, 4, -4, 2}, {300, 0, 0, 1}, {0, 5, 0, 1}, {0, 0, -5, 1}, {100, -4, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gap << " dx " << c.dx << " dy " << c.dy);
    u32 t = m.button[0].down_time + 10000;
    EXPECT_EQ(left_click(0, 0, t), 1);
    EXPECT_EQ(left_click(c.dx, c.dy, t + c.gap), c.clicks);
  }
  // A third quick down counts on.
  u32 t = m.button[0].down_time + 10000;
  left_click(0, 0, t);
  left_click(0, 0, t + 100);
  EXPECT_EQ(left_click(1, 1, t + 200), 3);
}

TEST_F(MouseClicks, LeftRightLeftIsNotADoubleClick) {
  press(0, 5000);
  release(0, 5010);
  press(1, 5020);
  release(1, 5030);
  press(0, 5040);
  m.process_events();
  EXPECT_EQ(drain(), (std::vector<u32>{0, 4, 1, 5, 0}));
  EXPECT_EQ(m.button[0].clicks, 1);
  EXPECT_EQ(m.button[1].clicks, 0);  // cleared by the left down
  EXPECT_EQ(m.held[0], 1);
  EXPECT_EQ(m.held[1], 0);
  EXPECT_EQ(m.held_since[0], 5040u);
}

// ---- the queue ---------------------------------------------------------------------

TEST_F(InputTest, QueueHolds19EventsAndDropsTheRest) {
  init();
  for (int i = 0; i < 10; ++i) {
    press(0, 1000 + 2 * i);
    release(0, 1001 + 2 * i);
  }
  EXPECT_EQ(m.process_events(), 1);
  EXPECT_EQ(m.left_down, 0u);  // the raw state still follows every datum
  EXPECT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.event_time, 1000u);
  // 18 left; one more fits, the next is dropped.
  press(1, 2000);
  press(1, 2001);
  m.process_events();
  std::vector<u32> rest = drain();
  ASSERT_EQ(rest.size(), 19u);
  EXPECT_EQ(rest.back(), input_kind::kRightDown);
  EXPECT_EQ(m.event_time, 2000u);
  EXPECT_EQ(m.right_down, 2u);

  // The ring wraps: fill and empty it again across the end.
  for (int i = 0; i < 15; ++i) press(0, 3000 + i);
  m.process_events();
  EXPECT_EQ(drain().size(), 15u);
}

TEST_F(InputTest, KeyUpNeverBecomesCurrentButEndsTheRepeat) {
  init();
  key(dik::A, true, 700);
  key(dik::A, false, 750);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.event_kind, input_kind::kKeyDown);
  EXPECT_EQ(m.key_code, dik::A);
  EXPECT_EQ(m.key_char, u32('a'));
  EXPECT_EQ(m.repeat_code, dik::A);
  EXPECT_EQ(m.repeat_time, 700u);
  EXPECT_EQ(m.mouse_event, 0);

  // A frame whose queue holds only the key-up ends with no current event.
  EXPECT_EQ(m.next_event(), 0);
  EXPECT_EQ(m.key_code, 0u);
  EXPECT_EQ(m.key_char, 0u);
  EXPECT_EQ(m.repeat_code, 0u);
  EXPECT_EQ(m.repeat_char, 0u);
}

TEST_F(InputTest, InsertTogglesInsertModeAndNeverReportsItsRelease) {
  init();
  EXPECT_EQ(m.modifiers, key_mod::kInsert);  // on after start-up
  key(dik::INSERT, true);
  key(dik::INSERT, false);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.key_code, dik::INSERT);
  EXPECT_EQ(m.key_char, 0x5200u);
  EXPECT_EQ(m.modifiers, 0);
  EXPECT_EQ(m.event_modifiers, 0);
  EXPECT_EQ(m.next_event(), 0);
  EXPECT_EQ(m.repeat_code, dik::INSERT);  // until another key is released
  key(dik::B, false);
  m.process_events();
  m.next_event();
  EXPECT_EQ(m.repeat_code, 0u);
}

TEST_F(InputTest, ModifierWordAndArrowsFollowTheKeys) {
  feed::set_lock_keys(true, false, false);
  init();
  EXPECT_EQ(m.modifiers, key_mod::kInsert | key_mod::kNumLock);
  struct Step {
    u8 key;
    bool down;
    u16 modifiers;
    u16 arrows;
  } steps[] = {
      {dik::LSHIFT, true, 0x0241, 0},   {dik::RSHIFT, true, 0x0243, 0},   {dik::LSHIFT, false, 0x0242, 0},
      {dik::RCONTROL, true, 0x024A, 0}, {dik::LMENU, true, 0x025A, 0},    {dik::RMENU, true, 0x065A, 0},
      {dik::CAPITAL, true, 0x06DA, 0},  {dik::CAPITAL, false, 0x06DA, 0}, {dik::NUMLOCK, true, 0x069A, 0},
      {dik::SCROLL, true, 0x079A, 0},   {dik::UP, true, 0x079A, 0x04},    {dik::LEFT, true, 0x079A, 0x05},
      {dik::UP, false, 0x079A, 0x01},   {dik::DOWN, true, 0x079A, 0x09},
  };
  for (const Step& s : steps) {
    key(s.key, s.down);
    m.process_events();
    EXPECT_EQ(m.modifiers, s.modifiers) << std::hex << int(s.key);
    EXPECT_EQ(m.arrows, s.arrows) << std::hex << int(s.key);
  }
  // Modifier and lock keys make no events; the arrows do.
  EXPECT_EQ(drain(), (std::vector<u32>{2, 2, 2}));
}

TEST_F(InputTest, AfterReactivationHeldShiftNoLongerCounts) {
  init();
  key(dik::LSHIFT, true);
  m.process_events();
  EXPECT_TRUE(m.modifiers & key_mod::kLeftShift);

  m.release_devices();
  EXPECT_EQ(m.suspended, 1);
  key(dik::A, true);  // lost: the devices are released
  EXPECT_EQ(m.process_events(), 0);
  feed::set_lock_keys(false, true, false);
  m.acquire_devices();
  EXPECT_EQ(m.reacquired, 1);
  m.process_events();
  EXPECT_EQ(m.reacquired, 0);
  EXPECT_EQ(m.modifiers, key_mod::kInsert | key_mod::kCapsLock);
  EXPECT_EQ(m.next_event(), 0);

  key(dik::A, true);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.key_char, u32('A'));  // Caps Lock from the system
}

TEST_F(InputTest, DataMergesInArrivalOrderAcrossTheSequenceWrap) {
  init();
  feed::set_next_sequence(0xFFFFFFFEu);
  key(dik::S, true, 10);       // FFFFFFFE
  feed::mouse_move(7, 0, 11);  // FFFFFFFF
  press(0, 12);                // 0
  key(dik::T, true, 13);       // 1
  m.process_events();
  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.key_code, dik::S);
  EXPECT_EQ(m.event_time, 10u);
  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.event_kind, input_kind::kLeftDown);
  // Mouse events carry the position after the data merged before them.
  EXPECT_EQ(m.button[0].down_x, 507);
  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.key_code, dik::T);
}

TEST_F(InputTest, FlushDiscardsEverythingWaiting) {
  init();
  press(0, 1);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.held[0], 1);
  key(dik::A, true);
  press(1, 2);
  m.flush_events();
  EXPECT_EQ(m.held[0], 0);
  EXPECT_EQ(m.right_down, 2u);
  EXPECT_EQ(m.next_event(), 0);
}

// ---- motion ---------------------------------------------------------------------

TEST_F(InputTest, FullScreenMotionIsScaledAndClamped) {
  init();
  struct Case {
    u8 speed;
    i32 raw;
    i32 moved;
  } cases[] = {
      {2, 3, 6},     {2, -3, -6}, {0, -1, -1},
      {0, 1, 1},     {0, 7, 1},   {255, 3, 1},  // a speed above 127 reads as negative; the direction stays
      {255, -3, -1},
  };
  for (const Case& c : cases) {
    game_config.mouse_speed = c.speed;
    i32 before = m.x;
    feed::mouse_move(c.raw, 0, 0);
    m.process_events();
    EXPECT_EQ(m.x - before, c.moved) << int(c.speed) << " " << c.raw;
    EXPECT_EQ(m.dx, c.moved);
  }
  // Each datum replaces dx and dy; the end of the frame moves them to prev_.
  game_config.mouse_speed = 1;
  feed::mouse_move(-2000, 900, 0);
  feed::mouse_move(-1, 0, 0);
  m.process_events();
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 767);
  EXPECT_EQ(m.dx, -1);
  EXPECT_EQ(m.dy, 900);
  m.end_frame_motion();
  EXPECT_EQ(m.prev_dx, -1);
  EXPECT_EQ(m.dx, 0);

  EXPECT_EQ(m.z, 50);  // the middle of the layout's wheel bounds
  feed::mouse_wheel(-120, 0);
  m.process_events();
  EXPECT_EQ(m.z, 0);
  EXPECT_EQ(m.dz, -120);
  EXPECT_EQ(m.wheel_granularity(), 120);
}

// Full screen with the pointer not captured (a tablet, a remote desktop, a
// test): the cursor is where the pointer points in the picture, which a
// 1280 x 720 display shows 960 x 720 with bars of 160 on either side.
TEST_F(InputTest, FullScreenUncapturedPointerLandsWhereItPoints) {
  plat::Window* w = plat::create_window("input", 1280, 720, false);
  if (!w) GTEST_SKIP() << "no display";
  plat::set_window_client_rect(w, 0, 0, 1280, 720);
  w->picture = {160, 0, 960, 720, 1280, 720};
  feed::set_pointer_captured(false);
  game_config.mouse_speed = 5;  // not applied to an absolute position
  m.init(nullptr, w);
  struct Case {
    i32 screen_x, screen_y;
    i32 x, y;
  } cases[] = {
      {160 + 480, 360, 512, 384},  // the picture's centre
      {160, 0, 0, 0},              // its corner
      {100, 700, 0, 746},          // on the bar: kept to the cursor's bounds
      {1279, 719, 1023, 766},      // 719 x 768 / 720, whole pixels
  };
  for (const Case& c : cases) {
    feed::set_cursor_position(c.screen_x, c.screen_y);
    feed::mouse_move(3, 3, 0);
    m.process_events();
    EXPECT_EQ(m.x, c.x) << c.screen_x;
    EXPECT_EQ(m.y, c.y) << c.screen_y;
  }
  m.deinit();
  plat::destroy_window(w);
}

TEST_F(InputTest, WindowedPositionFollowsTheSystemCursorInTheClientArea) {
  plat::Window* w = plat::create_window("input", 512, 384, false);
  if (!w) GTEST_SKIP() << "no display";
  plat::set_window_client_rect(w, 100, 50, 512, 384);
  video_config.windowed = 1;
  m.init(nullptr, w);
  EXPECT_EQ(m.x, 500);  // the desktop position until the first motion

  struct Case {
    i32 screen_x, screen_y;
    i32 x, y;
  } cases[] = {
      {100 + 256, 50 + 10, 512, 20},
      {90, 50, -20, 0},  // outside the client area the position leaves the layout
      {100 + 600, 50 + 400, 1200, 800},
  };
  for (const Case& c : cases) {
    feed::set_cursor_position(c.screen_x, c.screen_y);
    feed::mouse_move(1, 1, 0);
    m.process_events();
    EXPECT_EQ(m.x, c.x);
    EXPECT_EQ(m.y, c.y);
  }
  // A left-button up resets the bounds but keeps a windowed position.
  press(0, 0);
  release(0, 0);
  m.process_events();
  EXPECT_EQ(m.x, 1200);
  m.deinit();
  plat::destroy_window(w);
}

// Presses read in one batch happened where the pointer was at each, not
// where it is when the batch is read: two quick clicks on two places are
// two single clicks, two on one place a double click.
TEST_F(InputTest, WindowedPressesInOneBatchTakeTheirOwnPlaces) {
  plat::Window* w = plat::create_window("input", 512, 384, false);
  if (!w) GTEST_SKIP() << "no display";
  plat::set_window_client_rect(w, 100, 50, 512, 384);
  video_config.windowed = 1;
  feed::set_pointer_captured(false);
  m.init(nullptr, w);
  struct Case {
    i32 second_x, second_y;
    int clicks;
  } cases[] = {{100 + 200, 50 + 150, 1}, {100 + 51, 50 + 41, 2}};
  u32 t = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "second press at " << c.second_x << ", " << c.second_y);
    // The system cursor already stands at the second place.
    feed::set_cursor_position(c.second_x, c.second_y);
    feed::mouse_move_at(3, 3, 150, 90, t);
    feed::mouse_button_at(0, true, 150, 90, t);
    feed::mouse_button_at(0, false, 150, 90, t + 40);
    feed::mouse_move_at(c.second_x - 150, c.second_y - 90, c.second_x, c.second_y, t + 60);
    feed::mouse_button_at(0, true, c.second_x, c.second_y, t + 100);
    feed::mouse_button_at(0, false, c.second_x, c.second_y, t + 140);
    m.process_events();
    ASSERT_EQ(m.next_event(), 1);
    EXPECT_EQ(m.button[0].clicks, 1);
    EXPECT_EQ(m.button[0].down_x, 100);  // (150 - 100) * 1024 / 512
    EXPECT_EQ(m.button[0].down_y, 80);
    ASSERT_EQ(m.next_event(), 1);  // the up
    ASSERT_EQ(m.next_event(), 1);
    EXPECT_EQ(m.event_kind, input_kind::kLeftDown);
    EXPECT_EQ(m.button[0].clicks, c.clicks);
    EXPECT_EQ(m.button[0].down_x, (c.second_x - 100) * 2);
    m.next_event();
    t += 10000;
  }
  m.deinit();
  plat::destroy_window(w);
}

// ---- bounds, cursor and origin -----------------------------------------------

std::vector<std::string> cursor_calls;

TEST_F(InputTest, CursorHookSeesEveryMoveWithTheOrigin) {
  cursor_calls.clear();
  pointer.on_move_to = [](i32 x, i32 y) {
    cursor_calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  };
  pointer.on_set_hidden = [](u8 h) { cursor_calls.push_back("hidden " + std::to_string(h)); };
  init();
  feed::mouse_move(10, 0, 0);
  m.process_events();
  key(dik::A, true);
  m.process_events();  // no motion: no move
  POINT previous{};
  m.push_origin(100, 20, &previous);
  EXPECT_EQ(m.x, 410);
  m.hide_cursor();
  m.pop_origin(previous);
  EXPECT_EQ(m.x, 510);
  m.show_cursor();
  EXPECT_EQ(cursor_calls,
            (std::vector<std::string>{"move 510,400", "hidden 1", "move 510,400", "hidden 0", "move 510,400"}));
}

TEST_F(InputTest, SetBoundsNarrowsToARectangleOrADiamond) {
  init();
  m.set_bounds(600, 500, 700, 600, 0);
  EXPECT_EQ(m.x, 600);
  EXPECT_EQ(m.y, 500);
  // Never wider than the layout.
  m.set_bounds(-1, -1, 5000, 5000, -1);
  EXPECT_EQ(m.max_x, 1023);
  EXPECT_EQ(m.min_x, 600);

  // The corner of the square goes to the middle of the diamond's edge.
  m.reset_bounds();
  m.x = m.y = 0;
  m.set_bounds(0, 0, 100, 100, 1);
  EXPECT_EQ(m.x, 25);
  EXPECT_EQ(m.y, 25);
  EXPECT_EQ(m.z, 50);
  // In the diamond, motion is held inside the row's width.
  feed::mouse_move(-50, 0, 0);
  m.process_events();
  EXPECT_EQ(m.x, 25);  // a = |25 - 50| from each side
  feed::mouse_move(500, 0, 0);
  m.process_events();
  EXPECT_EQ(m.x, 75);

  // A diamond without width is held as its rectangle instead of dividing by zero.
  m.reset_bounds();
  m.set_bounds(40, 0, 40, 100, 1);
  EXPECT_EQ(m.x, 40);

  // A left-button up returns to the layout's rectangle.
  release(0, 0);
  m.process_events();
  EXPECT_EQ(m.clamp_mode, 0);
  EXPECT_EQ(m.max_x, 1023);
}

// ---- start-up --------------------------------------------------------------------

// Hands out the real devices but fails one chosen step.
enum class Step {
  kNone,
  kCreateMouse,
  kMouseFormat,
  kMouseLevel,
  kMouseAxisMode,
  kMouseBuffer,
  kCreateKeyboard,
  kKeyboardFormat,
  kKeyboardLevel,
  kKeyboardBuffer,
  kGranularity
};

class FailingDevice final : public IDirectInputDevice8 {
 public:
  FailingDevice(IDirectInputDevice8* inner, bool mouse, Step fail) : inner_(inner), mouse_(mouse), fail_(fail) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) {
      inner_->Release();
      delete this;
    }
    return r;
  }
  HRESULT GetCapabilities(DIDEVCAPS* c) override { return inner_->GetCapabilities(c); }
  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK cb, void* ref, DWORD f) override {
    return inner_->EnumObjects(cb, ref, f);
  }
  HRESULT GetProperty(DIPROPID p, DIPROPHEADER* h) override {
    if (p == DIPROP_GRANULARITY && fail_ == Step::kGranularity) return E_FAIL;
    return inner_->GetProperty(p, h);
  }
  HRESULT SetProperty(DIPROPID p, const DIPROPHEADER* h) override {
    if (p == DIPROP_AXISMODE && fails(Step::kMouseAxisMode, Step::kNone)) return E_FAIL;
    if (p == DIPROP_BUFFERSIZE && fails(Step::kMouseBuffer, Step::kKeyboardBuffer)) return E_FAIL;
    return inner_->SetProperty(p, h);
  }
  HRESULT Acquire() override { return inner_->Acquire(); }
  HRESULT Unacquire() override { return inner_->Unacquire(); }
  HRESULT GetDeviceState(DWORD s, void* d) override { return inner_->GetDeviceState(s, d); }
  HRESULT GetDeviceData(DWORD s, DIDEVICEOBJECTDATA* d, DWORD* n, DWORD f) override {
    return inner_->GetDeviceData(s, d, n, f);
  }
  HRESULT SetDataFormat(const DIDATAFORMAT* f) override {
    if (fails(Step::kMouseFormat, Step::kKeyboardFormat)) return E_FAIL;
    return inner_->SetDataFormat(f);
  }
  HRESULT SetCooperativeLevel(HWND w, DWORD f) override {
    if (fails(Step::kMouseLevel, Step::kKeyboardLevel)) return E_FAIL;
    return inner_->SetCooperativeLevel(w, f);
  }
  HRESULT Poll() override { return inner_->Poll(); }

 private:
  ~FailingDevice() override = default;
  bool fails(Step for_mouse, Step for_keyboard) const { return fail_ == (mouse_ ? for_mouse : for_keyboard); }
  IDirectInputDevice8* inner_;
  bool mouse_;
  Step fail_;
  ULONG refs_ = 1;
};

class FailingInput final : public IDirectInput8 {
 public:
  explicit FailingInput(Step fail) : fail_(fail) { DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &inner_); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) {
      inner_->Release();
      delete this;
    }
    return r;
  }
  HRESULT CreateDevice(REFGUID g, IDirectInputDevice8** d, void* outer) override {
    bool mouse = g == GUID_SysMouse;
    if (fail_ == (mouse ? Step::kCreateMouse : Step::kCreateKeyboard)) return E_FAIL;
    IDirectInputDevice8* real = nullptr;
    HRESULT r = inner_->CreateDevice(g, &real, outer);
    if (FAILED(r)) return r;
    *d = new FailingDevice(real, mouse, fail_);
    return r;
  }
  HRESULT EnumDevices(DWORD c, LPDIENUMDEVICESCALLBACK cb, void* ref, DWORD f) override {
    return inner_->EnumDevices(c, cb, ref, f);
  }
  ULONG refs() const { return refs_; }

 private:
  ~FailingInput() override = default;
  IDirectInput8* inner_ = nullptr;
  Step fail_;
  ULONG refs_ = 1;
};

TEST_F(InputTest, EachFailedStartUpStepIsFatalWithItsMessage) {
  struct Case {
    Step step;
    const char* message;
  } cases[] = {
      {Step::kCreateMouse, "Failed creating mouse interface from DirectInput"},
      {Step::kMouseFormat, "Failed initializing mouse interface"},
      {Step::kMouseLevel, "Failed initializing mouse interface"},
      {Step::kMouseAxisMode, "Failed initializing mouse interface"},
      {Step::kMouseBuffer, "Failed initializing mouse interface"},
      {Step::kCreateKeyboard, "Failed creating keyboard interface from DirectInput"},
      {Step::kKeyboardFormat, "Failed initializing keyboard interface"},
      {Step::kKeyboardLevel, "Failed initializing keyboard interface"},
      {Step::kKeyboardBuffer, "Failed initializing keyboard interface"},
  };
  for (const Case& c : cases) {
    auto* input = new FailingInput(c.step);
    EXPECT_FATAL(m.init(nullptr, &window, input), c.message);
    EXPECT_EQ(m.inited, 0);
    m.deinit();  // releases what the failed start made
    EXPECT_EQ(input->refs(), 1u);
    input->Release();
  }
}

TEST_F(InputTest, PassedInterfaceIsSharedAndAMissingGranularityMeans120) {
  auto* input = new FailingInput(Step::kGranularity);
  m.init(nullptr, &window, input);
  EXPECT_EQ(m.inited, 1);
  EXPECT_EQ(m.direct_input, input);
  EXPECT_EQ(input->refs(), 2u);
  EXPECT_EQ(m.wheel_step, 120);
  m.deinit();
  EXPECT_EQ(input->refs(), 1u);
  EXPECT_EQ(m.mouse_device, nullptr);
  input->Release();
}

}  // namespace
