// The display format and palettes, and the cursor guard around message boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vga_palette.h"
#include "core/bitmap.h"
#include "core/err.h"
#include "core/mem.h"
#include "display_stub.h"
#include "lib/blit_images.h"
#include "lib/cursor_writer.h"
#include "platform/message_box.h"
#include "platform/system_cursor.h"
#include "platform/window.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

using namespace displaytest;

namespace {

std::vector<u8> palette_bytes() {
  std::vector<u8> rgb(768);
  for (int i = 0; i < 768; ++i) rgb[i] = u8(i * 7);
  return rgb;
}

// The system cursor's display count, left as it was.
int vga_cursor_count() {
  int c = plat::show_cursor(true);
  plat::show_cursor(false);
  return c - 1;
}

}  // namespace

TEST_F(DisplayTest, PixelFormatFromTheDisplayMode) {
  struct Case {
    D3DFORMAT mode;
    HRESULT result;
    i32 format;
    bool box;
  };
  const Case cases[] = {
      {D3DFMT_X8R8G8B8, D3D_OK, 7, false},
      {D3DFMT_A1R5G5B5, D3D_OK, 2, false},
      {D3DFMT_R5G6B5, D3D_OK, 3, false},
      {D3DFMT_A2R10G10B10, D3D_OK, 3, true},            // no engine code
      {D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE, 3, true},  // the question failed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dev.display_format = c.mode;
    dev.display_result = c.result;
    kvtest::BoxRecorder boxes;
    Bitmap::set_pixel_reader(nullptr);
    EXPECT_EQ(vga.set_pixel_format(&dev), 1);
    EXPECT_TRUE(vga.is_ready());
    EXPECT_EQ(vga.format, c.format);
    EXPECT_EQ(blit_asm.get_format(), c.format);
    ASSERT_EQ(boxes.calls.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes.calls[0].text, "Cannot determine the pixel format of this display mode.");
    }
    EXPECT_EQ(dev.refs, 2u);
    // The blitters read bitmaps from now on.
    std::vector<u8> image = kvtools::image8(2, 1, {4, 9});
    EXPECT_EQ(reinterpret_cast<const Bitmap*>(image.data())->get_pixel(1, 0), 9);
    vga.release();
    EXPECT_FALSE(vga.is_ready());
    EXPECT_EQ(dev.refs, 1u);
  }
}

TEST(VgaPaletteFiles, PaletteFromOffsetEightAndShortFilesRefused) {
  std::vector<u8> rgb = palette_bytes();
  kvtools::Bytes file = kvtools::make_palette_file(rgb);
  file.resize(file.size() + 5, 0xEE);  // bytes after the palette are not read
  kvtest::write_file("PAL.RES", file);

  EXPECT_EQ(vga.load_palette("PAL.RES"), 1);
  EXPECT_EQ(vga.palette_loaded, 1);
  EXPECT_EQ(vga.palette[0][0], rgb[0]);
  EXPECT_EQ(vga.palette[255][2], rgb[767]);
  EXPECT_EQ(vga.palette[100][1], rgb[301]);
  EXPECT_EQ(vga.palette[100][3], 0);
  vga.release();
  EXPECT_EQ(vga.palette_loaded, 0);

  u32 blocks = mem.block_count();
  {
    VgaPalette p("PAL.RES");
    EXPECT_EQ(p.table[4 * 200], rgb[600]);
    EXPECT_EQ(p.table[4 * 200 + 2], rgb[602]);
    EXPECT_EQ(p.table[4 * 200 + 3], 0);
    VgaPalette empty;
    EXPECT_EQ(empty.table[1023], 0);
  }
  EXPECT_EQ(mem.block_count(), blocks);

  file.resize(8 + 700);
  kvtest::write_file("SHORT.RES", file);
  kvtest::BoxRecorder boxes;
  EXPECT_FATAL(vga.load_palette("SHORT.RES"), "SHORT.RES");
  EXPECT_FATAL(vga.load_palette("MISSING.RES"), "MISSING.RES");
}

// The input object as the guard sees it.
struct FakeMouse {
  i32 x = 0, y = 0;
  int hides = 0, shows = 0, events = 0;
};
FakeMouse fake_mouse;

class CursorGuardTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    fake_mouse = FakeMouse{};
    input.on_pointer_position = [](i32* x, i32* y) {
      *x = fake_mouse.x;
      *y = fake_mouse.y;
    };
    input.on_set_pointer_position = [](i32 x, i32 y) {
      fake_mouse.x = x;
      fake_mouse.y = y;
    };
    input.on_hide_cursor = [] {
      ++fake_mouse.hides;
      mouse_cursor.hidden = 1;
    };
    input.on_show_cursor = [] {
      ++fake_mouse.shows;
      mouse_cursor.hidden = 0;
    };
    input.on_next_event = [] {
      ++fake_mouse.events;
      return 0;
    };
    // A flip chain of three buffers, the game one present past the front.
    sys3d.present_params.SwapEffect = D3DSWAPEFFECT_FLIP;
    sys3d.present_params.BackBufferCount = 2;
    sys3d.swap_position = 1;
    back_buffer.attach(&back);
    back_buffer.lock();
    CursorGuard::install();
    previous = plat::set_message_box_responder([this](const plat::MessageBoxCall&) {
      seen.back_buffer_locked = back.locked;
      seen.presents = dev.presents;
      plat::get_cursor_pos(&seen.x, &seen.y);
      seen.cursor_count = vga_cursor_count();
      seen.hidden = mouse_cursor.hidden;
      // The player moves the system cursor while the box is up.
      plat::set_cursor_pos(300, 200);
      return plat::IDYES;
    });
  }
  void TearDown() override {
    plat::set_message_box_responder(previous);
    back_buffer.release();
    sys3d.present_params = D3DPRESENT_PARAMETERS{};
    sys3d.swap_position = 0;
    DisplayTest::TearDown();
  }

  struct Seen {
    bool back_buffer_locked = true;
    int presents = -1;
    int x = 0, y = 0;
    int cursor_count = 0;
    u8 hidden = 0;
  } seen;
  MemSurface back{8, 8, D3DFMT_X8R8G8B8};
  RecordingInputSeam input;
  SeamSwap<InputSeam> input_swap{input_seam, install_input_seam, input};
  plat::MessageBoxResponder previous;
};

TEST_F(CursorGuardTest, BoxShowsOnTheFrontBufferWithTheSystemCursor) {
  fake_mouse.x = 40;
  fake_mouse.y = 25;
  int count_before = vga_cursor_count();
  EXPECT_EQ(msg_box.ask("Quit?"), 1);

  // While the box was up.
  EXPECT_FALSE(seen.back_buffer_locked);
  EXPECT_EQ(seen.presents, 2);  // flipped on to the front buffer
  EXPECT_EQ(seen.x, 40);
  EXPECT_EQ(seen.y, 25);
  EXPECT_EQ(seen.cursor_count, count_before + 1);
  EXPECT_EQ(seen.hidden, 1);

  // After it: the pointer where the player left the system cursor, the flip
  // position and the lock back, the game cursor shown, two events dropped.
  EXPECT_EQ(fake_mouse.x, 300);
  EXPECT_EQ(fake_mouse.y, 200);
  EXPECT_EQ(dev.presents, 3);
  EXPECT_TRUE(back.locked);
  EXPECT_EQ(vga_cursor_count(), count_before);
  EXPECT_EQ(fake_mouse.hides, 1);
  EXPECT_EQ(fake_mouse.shows, 1);
  EXPECT_EQ(mouse_cursor.hidden, 0);
  EXPECT_EQ(fake_mouse.events, 2);
}

TEST_F(CursorGuardTest, HiddenCursorAndEarlyStartUpLevels) {
  // A cursor hidden before the box stays hidden after it.
  mouse_cursor.hidden = 1;
  msg_box.show("Note");
  EXPECT_EQ(fake_mouse.hides, 0);
  EXPECT_EQ(fake_mouse.shows, 0);
  EXPECT_EQ(mouse_cursor.hidden, 1);

  // Before the device exists nothing is flipped and the back buffer's lock
  // is not touched.
  mouse_cursor.hidden = 0;
  sys3d.level = Sys3D::kDirect3D;
  dev.presents = 0;
  msg_box.show("Early");
  EXPECT_EQ(dev.presents, 0);
  EXPECT_TRUE(seen.back_buffer_locked);
  EXPECT_EQ(fake_mouse.events, 4);
}
