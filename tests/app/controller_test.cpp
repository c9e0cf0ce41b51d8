// Game controllers: slots, objects, virtual buttons, polling events and the
// hat channels, over virtual joysticks of the test feed.
#include "app/controller.h"

#include <gtest/gtest.h>

#include <climits>

#include "app/input_fixture.h"
#include "platform/input/input_system.h"

namespace {

using namespace inputtest;

class ControllerTest : public InputTest {
 protected:
  // Attaches a pad or skips the test when SDL has no joysticks.
  int attach(int axes, int buttons, int hats) {
    int pad = feed::attach_controller(axes, buttons, hats);
    if (pad < 0) skipped = true;
    return pad;
  }
  bool skipped = false;
};

TEST_F(ControllerTest, NoControllerMeansNoButtonsAndNoEvents) {
  init();
  for (int s = 0; s < Mouse::kControllers; ++s) {
    EXPECT_EQ(m.controller[s].device, nullptr);
    EXPECT_EQ(m.controller[s].number, s);
    EXPECT_EQ(m.controller_state[s].slot, &m.controller[s]);
  }
  for (int v = 0; v < Controller::kVirtualButtons; ++v) EXPECT_EQ(m.controller_state[0].button_down(v), 0);
  EXPECT_EQ(m.next_event(), 0);
  EXPECT_EQ(m.controller_event, 0);
  EXPECT_EQ(m.controller_state[0].channel_value(0), 0);
  i32 lo = 1, hi = 1;
  EXPECT_EQ(m.controller_state[0].channel_range(4, &lo, &hi), 0);
}

TEST_F(ControllerTest, FourSlotsAreFilledAndAFifthControllerIsNotTaken) {
  for (int i = 0; i < 5; ++i) attach(2, 4, 0);
  if (skipped) GTEST_SKIP() << "no SDL joystick support";
  init();
  for (int s = 0; s < Mouse::kControllers; ++s) EXPECT_NE(m.controller[s].device, nullptr) << s;

  // A new init starts from empty slots; the old devices are released.
  m.deinit();
  for (const Controller& c : m.controller) EXPECT_EQ(c.device, nullptr);
}

TEST_F(ControllerTest, ObjectsFillChannelsAndTheVirtualButtonTable) {
  attach(6, 12, 1);
  if (skipped) GTEST_SKIP() << "no SDL joystick support";
  init();
  const Controller& c = m.controller[0];
  ASSERT_NE(c.device, nullptr);
  EXPECT_EQ(c.channel_count, 7);  // six axes and the hat
  EXPECT_EQ(c.button_count, 12);
  // X, Y, Rz, Z to the logical channels 0 to 3; Rx and Ry unused; the hat on 4 and 5.
  EXPECT_EQ(c.axis_map[0], 1);
  EXPECT_EQ(c.axis_map[1], 2);
  EXPECT_EQ(c.axis_map[2], 6);
  EXPECT_EQ(c.axis_map[3], 3);
  EXPECT_EQ(c.axis_map[4], 7);
  EXPECT_EQ(c.axis_map[5], 7);
  EXPECT_EQ(c.channel_offset[5], 20u);
  EXPECT_EQ(c.channel_offset[6], 0x20u);
  EXPECT_EQ(c.channel_min[0], 0);
  EXPECT_EQ(c.channel_max[0], 65535);
  EXPECT_EQ(c.channel_min[6], INT_MAX);
  EXPECT_EQ(c.channel_max[6], 36000);
  EXPECT_EQ(c.button_offset[11], 0x30u + 11);
  const i8 expected_map[Controller::kVirtualButtons] = {-1, -2, -3, -4, -5, -6, -10, -9, -7, -8, 0, 0, 0, 0};
  for (int v = 0; v < Controller::kVirtualButtons; ++v) EXPECT_EQ(c.button_map[v], expected_map[v]) << v;
}

TEST_F(ControllerTest, ButtonChangesBecomeEventsOfTheirVirtualButton) {
  int pad = attach(2, 12, 1);
  if (skipped) GTEST_SKIP() << "no SDL joystick support";
  init();
  EXPECT_EQ(m.next_event(), 0);  // the first poll takes the device

  // Real button 6 is virtual button 8.
  feed::set_controller_button(pad, 6, true);
  input_clock_now = 4242;
  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.event_kind, input_kind::kControllerDown);
  EXPECT_EQ(m.controller_event, 1);
  EXPECT_EQ(m.mouse_event, 0);
  EXPECT_EQ(m.event_slot, 0);
  EXPECT_EQ(m.event_button, 8);
  EXPECT_EQ(m.event_time, 4242u);
  EXPECT_EQ(m.event_controller_state.button_down(8), 1);
  EXPECT_EQ(m.controller_state[0].pressed[6], 1);
  EXPECT_EQ(m.prev_controller_state[0].pressed[6], 0);
  EXPECT_EQ(m.single_click_in_area(0, 0, 1023, 767, 2), 0);

  // Real buttons 10 and 11 are polled but make no events.
  feed::set_controller_button(pad, 6, false);
  feed::set_controller_button(pad, 10, true);
  feed::set_controller_button(pad, 11, true);
  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.event_kind, input_kind::kControllerUp);
  EXPECT_EQ(m.event_button, 8);
  EXPECT_EQ(m.controller_state[0].pressed[10], 1);
  EXPECT_EQ(m.controller_state[0].pressed[11], 1);
  EXPECT_EQ(m.next_event(), 0);
  EXPECT_EQ(m.controller_event, 0);

  // Mouse and key events carry slot 0's state.
  key(dik::A, true);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.event_controller_state.pressed[10], 1);

  // While the window is inactive the pad is released and cannot be taken back.
  plat::input_set_foreground(false);
  m.release_devices();
  feed::set_controller_button(pad, 0, true);
  EXPECT_EQ(m.next_event(), 0);
  EXPECT_EQ(m.next_event(), 0);
  plat::input_set_foreground(true);
  m.acquire_devices();
  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.event_button, 0);
}

TEST_F(ControllerTest, HatAndAxesThroughTheLogicalChannels) {
  int pad = attach(4, 2, 1);
  if (skipped) GTEST_SKIP() << "no SDL joystick support";
  init();
  m.next_event();
  feed::set_controller_hat(pad, 0, 13500);
  feed::set_controller_axis(pad, 1, -32768);
  m.next_event();
  const ControllerState& s = m.controller_state[0];
  EXPECT_EQ(s.channel_value(4), 127);
  EXPECT_EQ(s.channel_value(5), 127);
  EXPECT_EQ(s.channel_value(1), 0);
  EXPECT_EQ(s.channel_value(0), 32768);
  EXPECT_EQ(s.channel_value(2), 0);  // four axes: no Rz
  i32 lo = 0, hi = 0;
  EXPECT_EQ(s.channel_range(5, &lo, &hi), 1);
  EXPECT_EQ(lo, -127);
  EXPECT_EQ(hi, 127);
  EXPECT_EQ(s.channel_range(3, &lo, &hi), 1);
  EXPECT_EQ(hi, 65535);
  EXPECT_EQ(s.channel_range(2, &lo, &hi), 0);

  feed::set_controller_hat(pad, 0, -1);
  m.next_event();
  EXPECT_EQ(s.channel_value(4), 0);
  EXPECT_EQ(s.channel_value(5), 0);
}

TEST(ControllerState, HatDirectionsAndValueButtons) {
  Controller c;
  c.channel_count = 1;
  c.axis_map[4] = c.axis_map[5] = 1;
  c.channel_min[0] = INT_MAX;
  c.channel_max[0] = 36000;
  ControllerState s;
  s.slot = &c;
  struct Case {
    i32 hat;
    i32 horizontal, vertical;
  } cases[] = {
      {0, 0, -127},     {4500, 127, -127},   {9000, 127, 0},   {13500, 127, 127}, {18000, 0, 127}, {22500, -127, 127},
      {27000, -127, 0}, {31500, -127, -127}, {36000, 0, -127}, {-1, 0, 0},        {1000, 0, 0},
  };
  for (const Case& k : cases) {
    s.value[0] = k.hat;
    EXPECT_EQ(s.channel_value(4), k.horizontal) << k.hat;
    EXPECT_EQ(s.channel_value(5), k.vertical) << k.hat;
  }
  // A virtual button on a value channel is down past the middle of its range.
  c.channel_min[0] = 0;
  c.channel_max[0] = 100;
  c.button_map[3] = 1;
  s.value[0] = 50;
  EXPECT_EQ(s.button_down(3), 0);
  s.value[0] = 51;
  EXPECT_EQ(s.button_down(3), 1);
  EXPECT_EQ(s.button_down(14), 0);
  EXPECT_EQ(s.button_down(-1), 0);

  u8 a[16] = {1, 2, 3}, b[16] = {1, 2, 3};
  EXPECT_EQ(guid_equal(a, b), 1);
  b[15] = 1;
  EXPECT_EQ(guid_equal(a, b), 0);
}

}  // namespace
