// The order prop script: ORDERID lines bound to the orders of their props,
// unknown names, the sixteen-entry limit, cut tokens and the name's length.
#include <string>

#include "support/test_support.h"
#include "world/unit/order_prop_script.h"

namespace {

// Property names match in any letter case and a tab separates as well as a space. [OTHER] makes no
// entry, and the wok line after the ~ is not read, which leaves four entries.
TEST(OrderPropScript, OrderidLinesStoreTheOrderOfTheirPropAndTwoNumbers) {
  kvtest::BoxRecorder boxes;
  OrderPropScript script;
  const std::string text =
      "[ORDERID] PAN 5 10\r\n[orderid]\tKnifeNFork -3\r\n[OTHER] pot 1 2\r\n[ORDERID] spoon 7 8\r\n"
      "[ORDERID] blenderblenderblender -1234567 42\r\n~\r\n[ORDERID] wok 1 1\r\n";
  script.parse(text.data(), u32(text.size()));
  ASSERT_EQ(script.count, 4);
  struct Want {
    u16 order;
    i16 first, second;
  };
  // A missing second number reads as 0. An unknown name still takes an entry, with order 0 and its
  // numbers kept. Tokens are cut: the long name to 16 characters, -1234567 to the six characters
  // -12345.
  const Want want[] = {{26, 5, 10}, {14, -3, 0}, {0, 7, 8}, {0, -12345, 42}};
  for (i32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script.entries[i].order, want[i].order);
    EXPECT_EQ(script.entries[i].first, want[i].first);
    EXPECT_EQ(script.entries[i].second, want[i].second);
  }
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "unknown order name: spoon");
  EXPECT_EQ(boxes.calls[1].text, "unknown order name: blenderblenderbl");
}

TEST(OrderPropScript, ASeventeenthLineIsIgnoredAndLongNamesLeaveTheNameEmpty) {
  OrderPropScript script;
  std::string text;
  const char* props[] = {"pot", "wok", "oven", "blender", "fork", "hand", "drink01", "drink02", "pan"};
  for (i32 i = 0; i < 17; ++i) text += std::string("[ORDERID] ") + props[i % 9] + " " + std::to_string(i) + " 1\n";
  script.parse(text.data(), u32(text.size()));
  EXPECT_EQ(script.count, OrderPropScript::kMaxEntries);
  // Line i uses props[i % 9], so entry 15 is drink01 (15 % 9 = 6), order 17, and entry 8 is pan.
  // The line with i = 16 finds the list full.
  EXPECT_EQ(script.entries[15].first, 15);
  EXPECT_EQ(script.entries[15].order, 17);
  EXPECT_EQ(script.entries[8].order, 26);

  // Sixteen characters still fit; one more empties the name instead of cutting it.
  script.set_name("SIXTEEN_CHARS_OK");
  EXPECT_STREQ(script.name, "SIXTEEN_CHARS_OK");
  script.set_name("SEVENTEEN_CHARS_X");
  EXPECT_STREQ(script.name, "");
}

}  // namespace
