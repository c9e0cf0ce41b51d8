// Focus cycling of the widget list: Tab, Shift+Tab and the focus key slots.
#include <gtest/gtest.h>

#include "app/key_translate.h"
#include "ui/widget_2d.h"
#include "widget_test_util.h"

namespace {

using widgettest::kKeyF1;
using widgettest::kKeyF2;
using widgettest::kKeyTab;

class WidgetListTest : public ::testing::Test {
 protected:
  // Widgets of tab orders 30, 10, 20 added in that order.
  void fill() {
    w[0].tab_order = 30, w[1].tab_order = 10, w[2].tab_order = 20;
    for (Widget2D& x : w) ASSERT_TRUE(list.add(&x));
  }

  widgettest::InputFrames in;
  Widget2D w[3];
  WidgetList list;
};

TEST_F(WidgetListTest, FewerThanTwoWidgetsNeverMoveTheFocus) {
  in.key(kKeyTab);
  EXPECT_EQ(list.next_focus(), nullptr);
  list.add(&w[0]);
  EXPECT_EQ(list.next_focus(), nullptr);
  EXPECT_EQ(list.focus(), nullptr);
}

TEST_F(WidgetListTest, TabAndShiftTabWrapInTabOrder) {
  fill();
  // Forward from no focus: 10, 20, 30, then round to 10.
  for (Widget2D* want : {&w[1], &w[2], &w[0], &w[1]}) {
    in.key(kKeyTab);
    EXPECT_EQ(list.next_focus(), want);
  }
  EXPECT_TRUE(list.is_sorted());
  // Back from the first: round to the last.
  for (Widget2D* want : {&w[0], &w[2], &w[1]}) {
    in.key(kKeyTab, key_mod::kLeftShift);
    EXPECT_EQ(list.next_focus(), want);
  }
  // Backward from a focus not in the list starts at the last.
  Widget2D stranger;
  list.set_focus(&stranger);
  in.key(kKeyTab, key_mod::kRightShift);
  EXPECT_EQ(list.next_focus(), &w[0]);
  // No event, no move.
  in.quiet();
  EXPECT_EQ(list.next_focus(), nullptr);
  EXPECT_EQ(list.focus(), &w[0]);
}

TEST_F(WidgetListTest, HeldFocusKeyMovesOncePerPress) {
  fill();
  key_slot_map.bind(KeySlotMap::kNextWidget, kKeyF2);
  key_slot_map.bind(KeySlotMap::kPreviousWidget, kKeyF1);
  in.key(kKeyF2);
  EXPECT_EQ(list.next_focus(), &w[1]);
  for (int frame = 0; frame < 3; ++frame) {
    in.quiet();  // still held
    EXPECT_EQ(list.next_focus(), nullptr);
  }
  in.key_up(kKeyF2);
  EXPECT_EQ(list.next_focus(), nullptr);
  in.key(kKeyF2);
  EXPECT_EQ(list.next_focus(), &w[2]);
  in.key_up(kKeyF2);
  list.next_focus();
  in.key(kKeyF1);
  EXPECT_EQ(list.next_focus(), &w[1]);
}

TEST_F(WidgetListTest, AddRemoveKeepOneEntryEachAndResort) {
  fill();
  EXPECT_FALSE(list.add(&w[1]));
  EXPECT_EQ(list.count(), 3);
  in.key(kKeyTab);
  list.next_focus();  // sorts: 10, 20, 30
  ASSERT_EQ(list.item(0), &w[1]);
  // The middle one goes; the last takes its place and the order is unsorted.
  EXPECT_TRUE(list.remove(&w[2]));
  EXPECT_FALSE(list.remove(&w[2]));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(1), &w[0]);
  // Removing the last entry keeps the order.
  w[2].tab_order = 5;
  list.add(&w[2]);
  EXPECT_FALSE(list.is_sorted());
  in.key(kKeyTab);
  list.set_focus(nullptr);
  EXPECT_EQ(list.next_focus(), &w[2]);  // sorted again: 5 comes first
  EXPECT_TRUE(list.remove(&w[0]));
  EXPECT_TRUE(list.is_sorted());
  list.free();
  EXPECT_EQ(list.count(), 0);
}

}  // namespace
