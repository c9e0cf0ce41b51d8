// The platform's video mode dialog: its lists and answers headless and
// under a scripted player, and the window's drawing and input without a
// display.
#include "platform/video_mode_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/font_raster.h"
#include "platform/message_box.h"

using plat::DialogList;
using plat::VideoModeDialogBox;
using plat::VideoModeDialogView;
using Focus = VideoModeDialogView::Focus;
using Key = VideoModeDialogView::Key;
using Outcome = VideoModeDialogView::Outcome;

namespace {

// Fills the lists with `adapters` adapters and `modes` modes for each, and
// records what it is told.
class RecordingHandler : public plat::VideoModeDialogHandler {
 public:
  RecordingHandler(int adapters, int modes) : adapters_(adapters), modes_(modes) {}

  void on_init(VideoModeDialogBox& box) override {
    events.push_back("init");
    for (int a = 0; a < adapters_; ++a) box.adapters.add("Adapter " + std::to_string(a), u32(a));
    box.adapters.select(0);
    fill(box, 0);
  }
  void on_adapter_changed(VideoModeDialogBox& box) override {
    events.push_back("adapter " + std::to_string(box.adapters.current()->value));
    fill(box, int(box.adapters.current()->value));
  }
  void on_mode_changed(VideoModeDialogBox& box) override {
    events.push_back("mode " + std::to_string(box.modes.current()->value));
  }

  std::vector<std::string> events;

 private:
  void fill(VideoModeDialogBox& box, int adapter) {
    box.modes.clear();
    for (int m = 0; m < modes_; ++m) box.modes.add(std::to_string(800 + m) + " x 600", u32(adapter * 100 + m));
    if (modes_ > 0) box.modes.select(0);
  }
  int adapters_, modes_;
};

class ChooserGuard {
 public:
  explicit ChooserGuard(plat::VideoModeChooser c) : old_(plat::set_video_mode_chooser(std::move(c))) {}
  ~ChooserGuard() { plat::set_video_mode_chooser(std::move(old_)); }

 private:
  plat::VideoModeChooser old_;
};

}  // namespace

TEST(VideoModeDialogBox, ChoicesTellTheHandlerOnlyOfChanges) {
  RecordingHandler h(3, 2);
  VideoModeDialogBox box(h);
  h.on_init(box);
  box.choose_adapter(0);  // already selected
  box.choose_adapter(7);  // not in the list
  box.choose_mode(-1);
  box.choose_adapter(2);
  box.choose_mode(1);
  EXPECT_EQ(h.events, (std::vector<std::string>{"init", "adapter 2", "mode 201"}));
  EXPECT_EQ(box.modes.current()->value, 201u);
}

TEST(VideoModeDialogRun, HeadlessTakesTheDefaultButton) {
  ASSERT_FALSE(plat::display_available());
  RecordingHandler h(2, 3);
  EXPECT_EQ(plat::run_video_mode_dialog(nullptr, "Title", h), 1);
  EXPECT_EQ(h.events, std::vector<std::string>{"init"});

  // Without a mode there is nothing to accept.
  RecordingHandler empty(1, 0);
  EXPECT_EQ(plat::run_video_mode_dialog(nullptr, "Title", empty), 0);
}

TEST(VideoModeDialogRun, ScriptedPlayer) {
  struct Case {
    int adapter, mode, answer;
    int result;
    std::vector<std::string> events;
  } cases[] = {
      {1, 2, 1, 1, {"init", "adapter 1", "mode 102"}},
      {1, 2, 0, 0, {"init", "adapter 1", "mode 102"}},  // Cancel
      {0, 0, 1, 1, {"init"}},                           // OK with the preselection
  };
  for (const Case& k : cases) {
    RecordingHandler h(2, 3);
    int seen_modes = -1;
    ChooserGuard guard([&](VideoModeDialogBox& box) {
      seen_modes = int(box.modes.items.size());
      box.choose_adapter(k.adapter);
      box.choose_mode(k.mode);
      return k.answer;
    });
    EXPECT_EQ(plat::run_video_mode_dialog(nullptr, "Title", h), k.result) << k.adapter;
    EXPECT_EQ(seen_modes, 3);
    EXPECT_EQ(h.events, k.events);
  }

  // OK from a player while the mode list is empty is no choice.
  RecordingHandler empty(1, 0);
  ChooserGuard guard([](VideoModeDialogBox&) { return 1; });
  EXPECT_EQ(plat::run_video_mode_dialog(nullptr, "Title", empty), 0);
}

class VideoModeDialogViewTest : public ::testing::Test {
 protected:
  void SetUp() override { font.open_default(14); }
  static int cx(plat::Rect r) { return r.x + r.w / 2; }
  static int cy(plat::Rect r) { return r.y + r.h / 2; }
  using Rect = plat::Rect;

  plat::FontRaster font;
};

TEST_F(VideoModeDialogViewTest, DrawsTheListsWithTheirText) {
  if (!font.is_open()) GTEST_SKIP() << "no installed font";
  RecordingHandler h(2, 4);
  VideoModeDialogBox box(h);
  h.on_init(box);
  box.choose_mode(2);
  VideoModeDialogView view(box, &font);
  plat::Canvas canvas(VideoModeDialogView::kWidth, VideoModeDialogView::kHeight);
  view.draw(canvas);

  // Dark text on the white rows; the selected row of the list without the
  // focus is shaded, and its text stays dark.
  auto dark_pixels = [&](Rect r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) n += (canvas.at(x, y) & 0xFF) < 0x60;
    return n;
  };
  Rect plain = view.row_rect(Focus::modes, 1);
  Rect selected = view.row_rect(Focus::modes, 2);
  EXPECT_GT(dark_pixels(plain), 20);
  EXPECT_GT(dark_pixels(selected), 20);
  EXPECT_EQ(canvas.at(plain.x + plain.w - 2, cy(plain)), 0xFFFFFFFFu);
  EXPECT_NE(canvas.at(selected.x + selected.w - 2, cy(selected)), 0xFFFFFFFFu);
  // The focused list's selected row is drawn in the selection colour with
  // light text.
  Rect adapter = view.row_rect(Focus::adapters, 0);
  u32 back = canvas.at(adapter.x + adapter.w - 2, cy(adapter));
  EXPECT_EQ(back, 0xFF3465A4u);
  int light = 0;
  for (int y = adapter.y; y < adapter.y + adapter.h; ++y)
    for (int x = adapter.x; x < adapter.x + adapter.w; ++x) light += (canvas.at(x, y) & 0xFF) > 0xD0;
  EXPECT_GT(light, 20);
}

TEST_F(VideoModeDialogViewTest, MouseChoosesRowsAndButtons) {
  RecordingHandler h(2, 3);
  VideoModeDialogBox box(h);
  h.on_init(box);
  VideoModeDialogView view(box, font.is_open() ? &font : nullptr);

  EXPECT_EQ(view.press(cx(view.row_rect(Focus::adapters, 1)), cy(view.row_rect(Focus::adapters, 1))), Outcome::none);
  EXPECT_EQ(view.focus(), Focus::adapters);
  Rect mode_row = view.row_rect(Focus::modes, 2);
  EXPECT_EQ(view.press(cx(mode_row), cy(mode_row)), Outcome::none);
  EXPECT_EQ(view.focus(), Focus::modes);
  EXPECT_EQ(h.events, (std::vector<std::string>{"init", "adapter 1", "mode 102"}));
  // Below the last row: focus only.
  Rect list = view.list_rect(Focus::modes);
  view.press(list.x + 5, list.y + list.h - 3);
  EXPECT_EQ(box.modes.selected, 2);

  EXPECT_EQ(view.press(cx(view.ok_rect()), cy(view.ok_rect())), Outcome::ok);
  EXPECT_EQ(view.press(cx(view.cancel_rect()), cy(view.cancel_rect())), Outcome::cancel);
  EXPECT_EQ(view.press(2, 2), Outcome::none);

  box.modes.clear();  // OK stays greyed without a mode
  EXPECT_EQ(view.press(cx(view.ok_rect()), cy(view.ok_rect())), Outcome::none);
  EXPECT_EQ(view.key(Key::enter), Outcome::none);
}

TEST_F(VideoModeDialogViewTest, KeysMoveTheFocusedListAndKeepTheSelectionInView) {
  RecordingHandler h(2, 40);
  VideoModeDialogBox box(h);
  h.on_init(box);
  VideoModeDialogView view(box, font.is_open() ? &font : nullptr);
  EXPECT_EQ(view.focus(), Focus::adapters);  // the adapter list starts with the focus
  view.key(Key::down);
  view.key(Key::down);  // past the end: stays on the last adapter
  EXPECT_EQ(box.adapters.selected, 1);
  EXPECT_EQ(h.events, (std::vector<std::string>{"init", "adapter 1"}));

  view.key(Key::tab);
  EXPECT_EQ(view.focus(), Focus::modes);
  view.key(Key::end);
  EXPECT_EQ(box.modes.selected, 39);
  EXPECT_GT(view.first_row(Focus::modes), 0);
  EXPECT_GT(view.row_rect(Focus::modes, 39).w, 0);  // scrolled into view
  EXPECT_EQ(view.row_rect(Focus::modes, 0).w, 0);
  view.key(Key::home);
  EXPECT_EQ(box.modes.selected, 0);
  EXPECT_EQ(view.first_row(Focus::modes), 0);
  view.key(Key::page_down);
  int page = box.modes.selected;
  EXPECT_GT(page, 1);
  view.key(Key::up);
  EXPECT_EQ(box.modes.selected, page - 1);
  view.key(Key::page_up);
  EXPECT_EQ(box.modes.selected, 0);

  // The wheel scrolls without choosing, and not past either end.
  Rect list = view.list_rect(Focus::modes);
  view.wheel(cx(list), cy(list), -3);
  EXPECT_EQ(view.first_row(Focus::modes), 3);
  view.wheel(cx(list), cy(list), 10);
  EXPECT_EQ(view.first_row(Focus::modes), 0);
  view.wheel(cx(list), cy(list), -1000);
  int last_top = view.first_row(Focus::modes);
  EXPECT_GT(view.row_rect(Focus::modes, 39).w, 0);
  view.wheel(cx(list), cy(list), -1);
  EXPECT_EQ(view.first_row(Focus::modes), last_top);
  EXPECT_EQ(box.modes.selected, 0);

  // The scroll bar pages towards the press, also without choosing.
  view.wheel(cx(list), cy(list), 1000);
  view.press(list.x + list.w - 3, list.y + list.h - 4);
  EXPECT_GT(view.first_row(Focus::modes), 1);
  view.press(list.x + list.w - 3, list.y + 3);
  EXPECT_EQ(view.first_row(Focus::modes), 0);
  EXPECT_EQ(box.modes.selected, 0);

  EXPECT_EQ(view.key(Key::enter), Outcome::ok);
  EXPECT_EQ(view.key(Key::escape), Outcome::cancel);
}
