// Questions about the current event: areas, triangles, clicks, releases,
// quick clicks, held buttons and key repeat.
#include <gtest/gtest.h>

#include "app/input_fixture.h"

namespace {

using namespace inputtest;

class MouseQuery : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    init();
  }
  // Moves the cursor to (x, y) in full screen (speed 1).
  void move_to(i32 x, i32 y) {
    feed::mouse_move(x - m.x, y - m.y, 0);
    m.process_events();
  }
};

TEST(MouseGeometry, AreasIncludeTheirBordersAndTrianglesRunClockwise) {
  Mouse m;
  struct Case {
    i32 x, y;
    int inside;
  } points[] = {{20, 10, 1}, {21, 10, 0}, {10, 20, 1}, {9, 15, 0}, {15, 15, 1}};
  for (const Case& c : points) {
    m.x = c.x, m.y = c.y;
    EXPECT_EQ(m.in_area(10, 10, 20, 20), c.inside) << c.x << "," << c.y;
  }
  EXPECT_EQ(Mouse::point_in_triangle(0, 0, 10, 0, 0, 10, 1, 1), 1);
  EXPECT_EQ(Mouse::point_in_triangle(0, 0, 0, 10, 10, 0, 1, 1), 0);  // the other way round
  EXPECT_EQ(Mouse::point_in_triangle(0, 0, 10, 0, 0, 10, 5, 5), 1);  // on the edge
  EXPECT_EQ(Mouse::point_in_triangle(0, 0, 10, 0, 0, 10, 6, 5), 0);
  m.x = 2, m.y = 3;
  EXPECT_EQ(m.in_triangle(0, 0, 10, 0, 0, 10), 1);
}

TEST_F(MouseQuery, DoubleClickAnswersOnTheSecondDownOnly) {
  move_to(100, 100);
  press(0, 1000);
  release(0, 1050);
  press(0, 1100);
  m.process_events();

  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.single_click_in_area(90, 90, 110, 110, 0), 1);
  EXPECT_EQ(m.double_click_in_area(90, 90, 110, 110, 0), 0);
  EXPECT_EQ(m.click_count(0), 1);
  EXPECT_EQ(m.single_click_in_area(101, 90, 110, 110, 0), 0);  // the down position counts

  ASSERT_EQ(m.next_event(), 1);  // the up between
  EXPECT_EQ(m.click_count(0), 0);
  EXPECT_EQ(m.release_event(0), 1);
  EXPECT_EQ(m.release_in_area(100, 100, 100, 100, 2), 1);

  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.single_click_in_area(90, 90, 110, 110, 0), 0);
  EXPECT_EQ(m.double_click_in_area(90, 90, 110, 110, 0), 1);
  EXPECT_EQ(m.double_click_in_triangle(90, 90, 120, 90, 90, 120, 2), 1);
  EXPECT_EQ(m.click_count_in_area(90, 90, 110, 110, 2), 2);
  EXPECT_EQ(m.click_count_in_triangle(90, 90, 120, 90, 90, 120, 0), 2);
  EXPECT_EQ(m.click_count(1), 0);
}

TEST_F(MouseQuery, QuickClickIsAReleaseWithin200MsOfASingleDown) {
  struct Case {
    u32 held_ms;
    int quick;
  } cases[] = {{200, 1}, {201, 0}, {0, 1}};
  u32 t = 10000;
  for (const Case& c : cases) {
    press(1, t);
    release(1, t + c.held_ms);
    m.process_events();
    m.next_event();
    m.next_event();
    EXPECT_EQ(m.quick_click(1), c.quick * 2) << c.held_ms;
    EXPECT_EQ(m.quick_click(2), c.quick * 2);
    EXPECT_EQ(m.quick_click_in_area(0, 0, 1023, 767, 1), c.quick * 2);
    EXPECT_EQ(m.quick_click(0), 0);
    t += 1000;
  }
  // The release that ends a double click is never a quick one.
  press(0, t);
  release(0, t + 10);
  press(0, t + 20);
  release(0, t + 30);
  m.process_events();
  for (int i = 0; i < 4; ++i) m.next_event();
  EXPECT_EQ(m.button[0].clicks, 2);
  EXPECT_EQ(m.release_event(0), 1);
  EXPECT_EQ(m.quick_click(0), 0);
  EXPECT_EQ(m.quick_click_in_triangle(0, 0, 2000, 0, 0, 2000, 0), 0);
}

TEST_F(MouseQuery, SelectorAndEventKindDecideTheAnswer) {
  press(1, 500);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.single_click_in_area(0, 0, 1023, 767, 2), 2);
  EXPECT_EQ(m.single_click_in_area(0, 0, 1023, 767, 0), 0);
  EXPECT_EQ(m.single_click_in_triangle(0, 0, 2000, 0, 0, 2000, 1), 2);
  EXPECT_EQ(m.release_event(2), 0);

  // A frame whose current event is a key down answers every button query with 0.
  release(1, 550);
  press(0, 600);
  key(dik::A, true, 610);
  m.process_events();
  m.next_event();
  m.next_event();
  ASSERT_EQ(m.next_event(), 1);
  EXPECT_EQ(m.left_down, 1u);
  EXPECT_EQ(m.key_pressed(), dik::A);
  EXPECT_EQ(m.single_click_in_area(0, 0, 1023, 767, 2), 0);
  EXPECT_EQ(m.click_count(2), 0);
  EXPECT_EQ(m.held_in_area(0, 0, 1023, 767, 2), 1);  // raw state, not the event
  EXPECT_EQ(m.held_in_area(0, 0, 1023, 767, 1), 0);
}

TEST_F(MouseQuery, HeldButtonsTagsAndLongPresses) {
  move_to(300, 300);
  press(0, input_clock_now);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.button_held(0), 1);
  EXPECT_EQ(m.button_held(1), 0);
  EXPECT_EQ(m.button_held(2), 0);
  EXPECT_EQ(m.press_x(0), 300);

  m.set_drag_tag(0, 77);
  m.set_drag_tag(1, 88);
  EXPECT_EQ(m.drag_tag(0), 77u);
  EXPECT_EQ(m.drag_tag(1), 0u);  // not held

  // A long press reads the held flag in the quiet frames that follow.
  EXPECT_EQ(m.next_event(), 0);
  input_clock_now += 999;
  EXPECT_EQ(m.long_press_in_area(290, 290, 310, 310, 0, 1000), 0);
  input_clock_now += 1;
  EXPECT_EQ(m.long_press_in_area(290, 290, 310, 310, 0, 1000), 1);
  move_to(400, 300);
  EXPECT_EQ(m.long_press_in_area(290, 290, 310, 310, 2, 1000), 0);  // the cursor left

  release(0, input_clock_now);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(m.button_held(0), 0);
  EXPECT_EQ(m.drag_tag(0), 0u);
  EXPECT_EQ(m.drag_tags[0], 0u);
  EXPECT_EQ(m.press_x(0), 300);  // kept after the event
}

TEST_F(MouseQuery, KeyRepeatCountsFromThePress) {
  EXPECT_EQ(m.key_repeat_count(), 0u);
  key(dik::B, true, input_clock_now);
  ASSERT_EQ(frame(), 1);
  u32 pressed_at = input_clock_now;
  struct Case {
    u32 after;
    u32 count;
  } cases[] = {{0, 1}, {499, 1}, {500, 2}, {599, 2}, {600, 3}, {1450, 11}};
  for (const Case& c : cases) {
    input_clock_now = pressed_at + c.after;
    EXPECT_EQ(m.key_repeat_count(), c.count) << c.after;
  }
  EXPECT_EQ(m.repeat_char, u32('b'));
}

}  // namespace

namespace {

bool asked_is(const Mouse& m, size_t i, i32 x1, i32 y1, i32 x2, i32 y2) {
  if (i >= m.asked_areas().size()) return false;
  const Mouse::AskedArea& a = m.asked_areas()[i];
  return a.x1 == x1 && a.y1 == y1 && a.x2 == x2 && a.y2 == y2;
}

}  // namespace

// Whoever clicks at random finds the panels' click areas there, help text
// or none; a hover question is no click area.
TEST(MouseAskedAreas, ClickQuestionsNoteTheirAreaInScreenPointsUntilTheNextEvent) {
  Mouse m;
  m.in_area(0, 0, 50, 50);
  m.in_triangle(0, 0, 10, 0, 0, 10);
  EXPECT_TRUE(m.asked_areas().empty());

  m.single_click_in_area(30, 40, 10, 20, 0);  // corners either way round
  m.release_in_triangle(5, 50, 40, 8, 20, 30, 2);
  m.held_in_area(1, 2, 3, 4, 1);
  m.long_press_in_area(7, 8, 9, 10, 0, 500);
  POINT before{};
  m.push_origin(100, 200, &before);
  m.double_click_in_area(0, 0, 9, 9, 0);
  m.pop_origin(before);
  ASSERT_EQ(m.asked_areas().size(), 5u);
  EXPECT_TRUE(asked_is(m, 0, 10, 20, 30, 40));
  EXPECT_TRUE(asked_is(m, 1, 5, 8, 40, 50));
  EXPECT_TRUE(asked_is(m, 2, 1, 2, 3, 4));
  EXPECT_TRUE(asked_is(m, 3, 7, 8, 9, 10));
  EXPECT_TRUE(asked_is(m, 4, 100, 200, 109, 209));

  for (int i = 0; i < Mouse::kAskedAreas + 10; ++i) m.click_count_in_area(i, 0, i, 0, 0);
  EXPECT_EQ(m.asked_areas().size(), size_t(Mouse::kAskedAreas));
  EXPECT_TRUE(asked_is(m, 5, 0, 0, 0, 0));  // the first ones kept

  m.next_event();
  EXPECT_TRUE(m.asked_areas().empty());
}
