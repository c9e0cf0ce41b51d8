// The crash report's call-stack window: however long its lines, it fits the
// screen, its OK button shows and its text scrolls to the last line.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_window.h"

namespace {

TEST(TextWindow, ALongLineFitsTheScreenWrappedAndScrollsToItsEnd) {
  plat::FontRaster font;
  if (!font.open_default(13)) GTEST_SKIP() << "no installed font";
  std::string line(16000, 'x');
  // Each tenth character becomes a running digit, so a piece lost or swapped by the wrapping would
  // show when the lines are joined.
  for (size_t i = 0; i < line.size(); i += 10) line[i] = char('0' + i / 10 % 10);
  const std::string text = "Call Stack:\r\n" + line + "\r\nlast line";
  plat::TextWindowView view(font, text, 1024, 768);
  // The limit is nine tenths of the screen, rounded down: 921 by 691 here.
  EXPECT_LE(view.width(), 1024 * 9 / 10);
  EXPECT_LE(view.height(), 768 * 9 / 10);
  const plat::Rect ok = view.ok_rect();
  EXPECT_GE(ok.x, 0);
  EXPECT_LE(ok.x + ok.w, view.width());
  EXPECT_LE(ok.y + ok.h, view.height());
  // Nothing is lost in the wrapping.
  std::string joined;
  for (const std::string& l : view.lines()) joined += l;
  // The line breaks themselves are not kept in the lines, so the three parts join directly.
  EXPECT_EQ(joined, "Call Stack:" + line + "last line");
  for (const std::string& l : view.lines()) EXPECT_LE(font.text_width(l), view.text_rect().w) << l;
  // Without more lines than fit, the scrolling checks below would prove nothing.
  ASSERT_GT(int(view.lines().size()), view.visible_lines());

  plat::Canvas before(view.width(), view.height());
  view.draw(before);
  // False means that the window stays open; scrolling keys don't end it.
  EXPECT_FALSE(view.key(plat::DialogKey::end));
  EXPECT_EQ(view.first_line() + view.visible_lines(), int(view.lines().size()));
  plat::Canvas after(view.width(), view.height());
  view.draw(after);
  EXPECT_NE(before.pixels, after.pixels);
  view.wheel(1);
  // One wheel step moves three lines back towards the start.
  EXPECT_EQ(view.first_line() + view.visible_lines(), int(view.lines().size()) - 3);
  EXPECT_FALSE(view.key(plat::DialogKey::home));
  EXPECT_EQ(view.first_line(), 0);
  // The button is drawn on the window and ends it.
  EXPECT_EQ(after.at(ok.x + 3, ok.y + ok.h / 2), plat::kDialogButton);
  // Five pixels left of the button is a miss, so the press doesn't end the window.
  EXPECT_FALSE(view.press(ok.x - 5, ok.y));
  EXPECT_TRUE(view.press(ok.x + ok.w / 2, ok.y + ok.h / 2));
}

TEST(TextWindow, AShortTextTakesTheRoomItNeeds) {
  plat::FontRaster font;
  if (!font.open_default(13)) GTEST_SKIP() << "no installed font";
  plat::TextWindowView view(font, "one\ntwo", 1024, 768);
  // Two short words need less than the minimum width, so the minimum applies.
  EXPECT_EQ(view.width(), plat::TextWindowView::kMinWidth);
  EXPECT_LT(view.height(), 200);
  EXPECT_EQ(view.lines().size(), 2u);
  EXPECT_FALSE(view.key(plat::DialogKey::end));
  // All lines already show, so the end key has nowhere to scroll and the first line stays at 0.
  EXPECT_EQ(view.first_line(), 0);
  // Enter ends the window just as a press on the button does.
  EXPECT_TRUE(view.key(plat::DialogKey::enter));
}

}  // namespace
