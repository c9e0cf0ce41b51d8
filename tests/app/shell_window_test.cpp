// The system object's window messages and activation, the 4:3 sizing, the
// save folder and the heap log hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/mouse.h"
#include "app/program_entry.h"
#include "core/save_folder.h"
#include "gfx/sys3d.h"
#include "platform/folders.h"
#include "shell_fixture.h"
#include "support/test_support.h"

using namespace shelltest;

namespace {

// Feeds window messages straight to window_proc of its own Sys object, new for each test, and
// checks the flags they leave there. The two audio hooks write to the shared call log, so a test
// can compare which sound calls came and in what order. sys3d and mouse are globals that outlive
// the object, so TearDown puts back what a test changed in them.
class WindowMessageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saved_windowed_ = sys3d.present_params.Windowed;
    // Both arguments are logged without a gap: "stop 01" means a was 0 and b was 1.
    seams().audio.on_stop_all_sounds = [](int a, int b) { log("stop " + std::to_string(a) + std::to_string(b)); };
    seams().audio.on_set_music_volume = [](i16 v) { log("music volume " + std::to_string(v)); };
  }
  void TearDown() override {
    sys3d.present_params.Windowed = saved_windowed_;
    // A test can end deactivated, and the next one must not begin with the mouse suspended.
    mouse.suspended = 0;
    ShellTest::TearDown();
  }
  plat::LRESULT send(u32 message, plat::WPARAM wparam = 0, plat::LPARAM lparam = 0) {
    return s.window_proc(message, wparam, lparam);
  }
  Sys s;
  BOOL saved_windowed_ = 0;
};

TEST_F(WindowMessageTest, TheCloseBoxOnlyAsksTheLoopToEnd) {
  EXPECT_EQ(send(plat::WM_CLOSE), 0);
  EXPECT_EQ(s.close_request, 1);
  EXPECT_EQ(s.quit, 0);
  EXPECT_EQ(s.inited, 0);
  EXPECT_EQ(send(plat::WM_SYSCOMMAND, plat::SC_KEYMENU), 1);  // no system menu from the keyboard
  EXPECT_EQ(send(plat::WM_INPUTLANGCHANGEREQUEST), 0);        // the layout stays
  send(plat::WM_PAINT);
  EXPECT_EQ(s.redraw, 1);
}

TEST_F(WindowMessageTest, InAWindowMinimisingDeactivatesAndSwitchingAwayOnlyPausesTheLoop) {
  sys3d.present_params.Windowed = 1;
  s.active = 1;
  send(plat::WM_SIZE, plat::SIZE_MINIMIZED);
  EXPECT_EQ(s.active, 0);
  EXPECT_EQ(s.inactive, 1);
  EXPECT_EQ(mouse.suspended, 1);  // the input devices are released
  // The whole list is compared, so an extra call or the other order fails too.
  EXPECT_EQ(calls, (std::vector<std::string>{"stop 01", "music volume 0"}));

  calls.clear();
  send(plat::WM_SIZE, plat::SIZE_RESTORED);
  EXPECT_EQ(s.active, 1);
  EXPECT_EQ(s.inactive, 0);
  EXPECT_EQ(s.redraw, 1);
  EXPECT_EQ(mouse.suspended, 0);

  send(plat::WM_ACTIVATEAPP, 0);  // another application: still active, but paused
  EXPECT_EQ(s.active, 1);
  EXPECT_EQ(s.inactive, 1);
  // The restore above left redraw at 1; without clearing it the check below would pass even if
  // reactivation did not ask for a redraw.
  s.redraw = 0;
  send(plat::WM_ACTIVATEAPP, 1);
  EXPECT_EQ(s.inactive, 0);
  EXPECT_EQ(s.redraw, 1);

  // Full screen: activation follows the message itself.
  sys3d.present_params.Windowed = 0;
  // active is still 1 here, so the 0 below comes from this message alone.
  send(plat::WM_ACTIVATEAPP, 0);
  EXPECT_EQ(s.active, 0);
  EXPECT_EQ(s.inactive, 1);
}

// The 8 and 30 are what the window adds to the client area in width and height. A side or corner
// drag keeps the width and derives the height, rounded down; the bottom edge keeps the height and
// derives the width. With the top right corner, 400 wide gives 300 high and the top moves to 1000
// - 30 - 300 = 670, while the bottom stays.
TEST(WindowSizing, DraggingKeepsTheClientAreaAtFourToThree) {
  struct Case {
    u32 edge;
    RECT proposed;
    RECT result;
  } cases[] = {
      {plat::WMSZ_RIGHT, {10, 20, 10 + 8 + 801, 300}, {10, 20, 10 + 8 + 801, 20 + 30 + 600}},  // 801 * 3 / 4 = 600
      {plat::WMSZ_BOTTOMLEFT, {0, 0, 8 + 640, 10}, {0, 0, 8 + 640, 30 + 480}},
      {plat::WMSZ_BOTTOM, {0, 0, 50, 30 + 301}, {0, 0, 8 + 401, 30 + 301}},  // 301 * 4 / 3 = 401
      {plat::WMSZ_TOPRIGHT, {0, 0, 8 + 400, 1000}, {0, 1000 - 30 - 300, 8 + 400, 1000}},
  };
  for (const Case& c : cases) {
    // The rectangle is changed in place, so each case works on a copy.
    RECT r = c.proposed;
    keep_aspect_4_3(c.edge, r, 8, 30);
    EXPECT_EQ(r.left, c.result.left) << c.edge;
    EXPECT_EQ(r.top, c.result.top) << c.edge;
    EXPECT_EQ(r.right, c.result.right) << c.edge;
    EXPECT_EQ(r.bottom, c.result.bottom) << c.edge;
  }
}

TEST(SaveFolder, UnderTheDocumentsFolderEndingInASeparator) {
  char saved[kSaveFolderSize];
  // save_folder is a global that other tests use too, so its content is put back at the end.
  std::memcpy(saved, save_folder, sizeof saved);
  init_save_folder(nullptr);
  std::string docs = plat::documents_folder(false);
  ASSERT_FALSE(docs.empty());
  EXPECT_EQ(std::string(save_folder), docs + "\\My Games\\Kelvroa 2\\");
  EXPECT_TRUE(std::filesystem::is_directory(docs + "/My Games/Kelvroa 2"));
  init_save_folder(nullptr);  // existing folders are fine
  EXPECT_EQ(std::string(save_folder), docs + "\\My Games\\Kelvroa 2\\");
  std::memcpy(save_folder, saved, sizeof saved);
}

TEST(HeapLogHook, LogsOnlyTwentyFourByteBlocksOfTheProgram) {
  std::string path = kvtest::fresh_dir("heap_log") + "/heap_memory.log";
  heap_log = std::fopen(path.c_str(), "w");
  ASSERT_NE(heap_log, nullptr);
  int block = 0;
  // The first argument tells allocating (1) from freeing (3), the fourth is the block type. The
  // result is 1 even for calls that are not logged, since a zero from an allocation hook would
  // make the operation fail.
  EXPECT_EQ(heap_alloc_hook(1, nullptr, 24, 1, 77, "shop.cpp", 12), 1);
  EXPECT_EQ(heap_alloc_hook(3, &block, 24, 4, 78, "shop.cpp", 13), 1);
  EXPECT_EQ(heap_alloc_hook(1, nullptr, 25, 1, 79, "shop.cpp", 14), 1);  // other sizes pass
  EXPECT_EQ(heap_alloc_hook(1, nullptr, 24, 2, 80, "crt.c", 15), 1);     // the runtime's own
  // Closing flushes the buffered lines before the file is read back.
  std::fclose(heap_log);
  heap_log = nullptr;
  std::vector<unsigned char> bytes = kvtest::read_file(path);
  std::string text(bytes.begin(), bytes.end());
  // Position 0 also proves that nothing was written ahead of this line.
  EXPECT_EQ(text.find("Memory operation in shop.cpp, line 12: allocating a 24-byte 'Normal' block (# 77)\n"), 0u);
  EXPECT_NE(text.find("line 13: freeing a 24-byte 'Client' block (# 78)\n at "), std::string::npos);
  EXPECT_EQ(text.find("line 14"), std::string::npos);
  EXPECT_EQ(text.find("crt.c"), std::string::npos);
}

}  // namespace
