// The mouse cursor over the stand-in device: shapes from the cursor files,
// the 32 x 32 image with alpha, placement by hotspot, hiding, and damaged
// files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/err.h"
#include "core/mem.h"
#include "display_stub.h"
#include "lib/cursor_writer.h"
#include "lib/dbf_writer.h"
#include "platform/window.h"
#include "support/test_support.h"

using namespace displaytest;
using kvtools::CursorShapeImage;

namespace {

// Palette index i is (i, 255 - i, 3).
std::vector<u8> palette() {
  std::vector<u8> rgb(768);
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = u8(i);
    rgb[3 * i + 1] = u8(255 - i);
    rgb[3 * i + 2] = 3;
  }
  return rgb;
}

// The colour of one palette() entry as an opaque 32-bit pixel, so the two must change together:
// index 7 is (7, 248, 3), or 0xFF07F803.
u32 argb(int index) { return 0xFF000000u | u32(index) << 16 | u32(255 - index) << 8 | 3; }

// Without indices the picture counts up row by row, modulo 200, so it holds no 255 and has no
// clear pixel. In a shape 8 wide, pixel (2, 1) is index 1 * 8 + 2 = 10.
CursorShapeImage shape(const char* name, int hx, int hy, int w, int h, std::vector<u8> indices = {}) {
  if (indices.empty())
    for (int i = 0; i < w * h; ++i) indices.push_back(u8(i % 200));
  return {name, hx, hy, w, h, indices};
}

// The paths are relative, so init must run later from the same current folder to find these files.
void write_cursor_files(const std::vector<CursorShapeImage>& shapes) {
  kvtools::CursorFiles files = kvtools::make_cursor_files(shapes);
  kvtest::write_file("RESOURCE/CURSOR.RES", files.shapes);
  kvtest::write_file("RESOURCE/I_CURSOR.RES", files.images);
  kvtest::write_file("RESOURCE/PAL_STD.RES", kvtools::make_palette_file(palette()));
}

// Reads the system cursor's show count by raising it and lowering it again; the raised value less
// 1 is the count as it was.
int cursor_count() {
  int c = plat::show_cursor(true);
  plat::show_cursor(false);
  return c - 1;
}

class MouseCursorTest : public DisplayTest {
 protected:
  // ARROW has clear pixels (255), HAND has a hotspot away from its corner, and BIG exceeds the 32
  // x 32 image. They become cursors 1 to 3 in this order.
  void SetUp() override {
    DisplayTest::SetUp();
    write_cursor_files(
        {shape("ARROW", 0, 0, 3, 2, {1, 255, 2, 3, 4, 255}), shape("HAND", 5, 3, 8, 6), shape("BIG", 1, 1, 40, 40)});
  }
  MemSurface* image() { return mem_of(mouse_cursor.surface); }
};

}  // namespace

TEST_F(MouseCursorTest, InitLoadsTheShapesAndSetCursorMakesTheImage) {
  mouse_cursor.init(2);
  EXPECT_EQ(mouse_cursor.inited, 1);
  EXPECT_EQ(mouse_cursor.save_count, 2);
  ASSERT_EQ(mouse_cursor.shape_count, 3);
  // The table counts from 0 while set_cursor counts from 1, so shapes[1] is HAND, cursor 2.
  EXPECT_EQ(mouse_cursor.shapes[1].hot_x, 5);
  EXPECT_EQ(mouse_cursor.shapes[1].hot_y, 3);
  EXPECT_EQ(mouse_cursor.palette.map32[7], argb(7));
  ASSERT_NE(image(), nullptr);
  EXPECT_EQ(image()->format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(image()->width, 32u);
  EXPECT_FALSE(image()->locked);

  mouse_cursor.set_cursor(1);
  EXPECT_EQ(mouse_cursor.shape, 1);
  EXPECT_EQ(mouse_cursor.width, 3);
  EXPECT_EQ(mouse_cursor.height, 2);
  // Every index but 255 in its colour with full alpha; the rest clear.
  EXPECT_EQ(image()->pixel(0, 0), argb(1));
  EXPECT_EQ(image()->pixel(1, 0), 0u);
  EXPECT_EQ(image()->pixel(2, 0), argb(2));
  EXPECT_EQ(image()->pixel(1, 1), argb(4));
  EXPECT_EQ(image()->pixel(2, 1), 0u);
  EXPECT_EQ(image()->pixel(3, 0), 0u);
  EXPECT_EQ(image()->pixel(31, 31), 0u);
  EXPECT_FALSE(image()->locked);
  ASSERT_EQ(dev.cursor_images.size(), 1u);
  EXPECT_EQ(dev.cursor_images[0].surface, mouse_cursor.surface.surface);
  // Windowed: shown, but the system cursor places it.
  EXPECT_TRUE(dev.cursor_shown);
  EXPECT_TRUE(dev.cursor_moves.empty());

  // A second shape clears what the first one left.
  mouse_cursor.set_cursor(2);
  EXPECT_EQ(image()->pixel(2, 1), argb(10));
  EXPECT_EQ(image()->pixel(7, 5), argb(47));
  EXPECT_EQ(image()->pixel(8, 0), 0u);
  EXPECT_EQ(dev.cursor_images.back().hot_x, 5u);
  EXPECT_EQ(dev.cursor_images.back().hot_y, 3u);
}

TEST_F(MouseCursorTest, HotspotPlacesTheImageAndShapeChangesKeepThePointer) {
  video_config.windowed = 0;
  mouse_cursor.init(1);
  mouse_cursor.set_cursor(2);
  mouse_cursor.move_to(100, 100);
  // HAND is 8 x 6 with its hotspot at (5, 3): left is 100 - 5 = 95 and top 100 - 3 = 97. Right and
  // bottom are the last covered pixels, 95 + 8 - 1 = 102 and 97 + 6 - 1 = 102.
  EXPECT_EQ(mouse_cursor.left, 95);
  EXPECT_EQ(mouse_cursor.top, 97);
  EXPECT_EQ(mouse_cursor.right, 102);
  EXPECT_EQ(mouse_cursor.bottom, 102);
  // Full screen: the device cursor goes to the pointer at once.
  ASSERT_FALSE(dev.cursor_moves.empty());
  EXPECT_EQ(dev.cursor_moves.back().x, 100);
  EXPECT_EQ(dev.cursor_moves.back().y, 100);
  EXPECT_EQ(dev.cursor_moves.back().flags, D3DCURSOR_IMMEDIATE_UPDATE);

  mouse_cursor.set_cursor(1);
  EXPECT_EQ(mouse_cursor.left, 100);
  EXPECT_EQ(mouse_cursor.top, 100);
  EXPECT_EQ(dev.cursor_moves.back().x, 100);

  // ARROW now covers (100, 100) to (102, 101), borders included. An area that shares just a corner
  // pixel overlaps; one that starts at x 103 or y 102 lies one pixel beyond.
  EXPECT_EQ(mouse_cursor.overlaps(90, 90, 100, 100), 1);
  EXPECT_EQ(mouse_cursor.overlaps(102, 101, 110, 110), 1);
  EXPECT_EQ(mouse_cursor.overlaps(103, 100, 110, 110), 0);
  EXPECT_EQ(mouse_cursor.overlaps(100, 102, 110, 110), 0);

  // Shape numbers outside the table, and -1 before a custom shape, change
  // nothing.
  for (i32 n : {0, 4, -1, -2}) {
    mouse_cursor.set_cursor(n);
    EXPECT_EQ(mouse_cursor.shape, 1);
  }
  // The last two bytes show up as pixels, 9 in its colour and 255 clear. Handing the data over
  // does not change the shape; set_cursor(-1) does, and the hotspot x of 1 puts left at 100 - 1 =
  // 99.
  std::vector<u8> custom = {2, 0, 1, 0, 9, 255};
  mouse_cursor.set_custom_cursor(custom, 1, 0);
  EXPECT_EQ(mouse_cursor.shape, 1);
  mouse_cursor.set_cursor(-1);
  EXPECT_EQ(mouse_cursor.shape, -1);
  EXPECT_EQ(mouse_cursor.left, 99);
  EXPECT_EQ(image()->pixel(0, 0), argb(9));
  EXPECT_EQ(image()->pixel(1, 0), 0u);
}

TEST_F(MouseCursorTest, HiddenCursorAndNoShape) {
  mouse_cursor.init(1);
  mouse_cursor.set_cursor(1);
  mouse_cursor.hidden = 1;
  // set_cursor has already shown the cursor, so the checks count from here. While hidden, each
  // move sends the device another hide.
  size_t shows = dev.cursor_shows.size();
  mouse_cursor.move_to(10, 10);
  mouse_cursor.move_to(11, 10);
  ASSERT_EQ(dev.cursor_shows.size(), shows + 2);
  EXPECT_FALSE(dev.cursor_shows[shows]);
  EXPECT_FALSE(dev.cursor_shows[shows + 1]);
  // The image changes without the cursor showing.
  mouse_cursor.set_cursor(2);
  EXPECT_EQ(dev.cursor_images.size(), 2u);
  EXPECT_EQ(dev.cursor_shows.size(), shows + 2);
  EXPECT_FALSE(dev.cursor_shown);

  // Without a shape, moves do nothing until one is set.
  mouse_cursor.hidden = 0;
  mouse_cursor.change_cursor(0);
  EXPECT_EQ(mouse_cursor.shape, 0);
  mouse_cursor.move_to(50, 50);
  // The rectangle stays where the last move with a shape left it: the pointer at x 11, less HAND's
  // hotspot of 5.
  EXPECT_EQ(mouse_cursor.left, 11 - 5);
  EXPECT_EQ(dev.cursor_shows.size(), shows + 2);
  mouse_cursor.change_cursor(1);
  mouse_cursor.move_to(50, 50);
  EXPECT_EQ(mouse_cursor.left, 50);
  EXPECT_TRUE(dev.cursor_shown);
  // The same number again does not redraw.
  size_t images = dev.cursor_images.size();
  mouse_cursor.change_cursor(1);
  EXPECT_EQ(dev.cursor_images.size(), images);
}

TEST_F(MouseCursorTest, LargeImagesAreClippedToTheCursorSurface) {
  mouse_cursor.init(1);
  mouse_cursor.set_cursor(3);
  // The shape keeps its full size of 40 and only the drawing is cut at 32. Source rows must still
  // be read 40 apart: pixel (31, 31) is index 1271 % 200 = 71.
  EXPECT_EQ(mouse_cursor.width, 40);
  EXPECT_EQ(mouse_cursor.right - mouse_cursor.left, 39);
  EXPECT_EQ(image()->pixel(31, 0), argb(31));
  EXPECT_EQ(image()->pixel(31, 31), argb((31 * 40 + 31) % 200));
  EXPECT_TRUE(image()->guards_intact());
}

TEST_F(MouseCursorTest, DragRectangleFollowsThePointerInsideItsClip) {
  mouse_cursor.init(1);
  mouse_cursor.set_cursor(1);
  mouse_cursor.set_drag_clip(0, 0, 50, 40);
  mouse_cursor.set_drag_mode(1);
  mouse_cursor.move_to(10, 20);
  mouse_cursor.move_to(70, 5);
  // x 70 is held to the clip's right edge, 50. The corners are kept in order: the start (10, 20)
  // and the pointer (50, 5) give (10, 5) to (50, 20).
  EXPECT_EQ(mouse_cursor.left, 50);
  EXPECT_EQ(mouse_cursor.drag_x1, 10);
  EXPECT_EQ(mouse_cursor.drag_y1, 5);
  EXPECT_EQ(mouse_cursor.drag_x2, 50);
  EXPECT_EQ(mouse_cursor.drag_y2, 20);
  // Leaving and entering the mode starts a new rectangle.
  mouse_cursor.set_drag_mode(0);
  mouse_cursor.set_drag_mode(1);
  // The first move in the mode sets both corners, so the old start at x 10 is gone.
  mouse_cursor.move_to(30, 30);
  EXPECT_EQ(mouse_cursor.drag_x1, 30);
  EXPECT_EQ(mouse_cursor.drag_x2, 30);
}

TEST_F(MouseCursorTest, SystemCursorFollowsTheDeviceAndIsGivenBack) {
  struct Case {
    u8 windowed;
    DWORD caps;
    bool shown;
  };
  // The system cursor stays visible in a window, and in full screen when the device has colour
  // cursors. In the last case the show count is below 0 after init, which hides it.
  const Case cases[] = {{1, 0, true}, {0, D3DCURSORCAPS_COLOR, true}, {0, 0, false}};
  u32 blocks = mem.block_count();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.windowed) * 10 + int(c.caps));
    video_config.windowed = c.windowed;
    sys3d.caps.CursorCaps = c.caps;
    // deinit has to restore exactly this count, whether or not init hid the cursor.
    int before = cursor_count();
    mouse_cursor.init(2);
    EXPECT_EQ(cursor_count() >= 0, c.shown);
    mouse_cursor.set_cursor(1);
    mouse_cursor.deinit();
    EXPECT_EQ(cursor_count(), before);
    EXPECT_FALSE(dev.cursor_shown);
    EXPECT_EQ(mouse_cursor.inited, 0);
    EXPECT_EQ(mouse_cursor.shape, 0);
    EXPECT_EQ(mouse_cursor.surface.surface, nullptr);
    EXPECT_EQ(mem.block_count(), blocks);
  }
}

// Built on DisplayTest because the SetUp of MouseCursorTest would write a good set of files. Each
// case omits or damages one file, so the message shows which check stopped init.
TEST_F(DisplayTest, MissingOrDamagedCursorFilesAreFatal) {
  kvtools::CursorFiles good = kvtools::make_cursor_files({shape("A", 0, 0, 2, 2), shape("B", 0, 0, 3, 1)});
  kvtools::Bytes pal = kvtools::make_palette_file(palette());

  // The second image record claims 3 x 1 pixels but holds 4 bytes in all.
  kvtools::Bytes short_image = good.images;
  size_t second = 4 + 4 + 4;  // after the first record (count + 2 x 2 header + 4 pixels)
  // A count of 4 covers the width and height alone; with 3 x 1 pixels it would be 4 + 3 = 7. The
  // file is then cut at the end of this record.
  short_image[second] = 4;
  short_image.resize(second + 4 + 4);
  // The first shape's offset points past the file.
  kvtools::Bytes far_offset = good.shapes;
  // A DBF file starts with a 32-byte header, 32 bytes for each field, here four, and one end byte,
  // so the first record is at 161.
  const size_t first_record = 32 + 4 * 32 + 1;
  // Skips the record's deletion mark and 14 bytes, then sets the highest byte of the offset, which
  // makes it at least 0x7F000000.
  far_offset[first_record + 1 + 14 + 3] = 0x7F;
  // Records too short to hold a shape.
  kvtools::Bytes narrow = kvtools::make_dbf({{{"NAME", 'C', 8}}, {{{"A"}}}});

  struct Case {
    const char* what;
    kvtools::Bytes shapes, images, palette;
    const char* message;
  };
  const Case cases[] = {
      {"no shape table", {}, good.images, pal, "RESOURCE\\CURSOR.RES"},
      {"no images", good.shapes, {}, pal, "RESOURCE\\I_CURSOR.RES"},
      {"no palette", good.shapes, good.images, {}, "PAL_STD.RES"},
      {"image past its record", good.shapes, short_image, pal, "cursor shape 2 does not fit"},
      {"offset past the file", far_offset, good.images, pal, "no record fits"},
      {"records too short", narrow, good.images, pal, "hold no cursor shape"},
  };
  kvtest::BoxRecorder boxes;
  const u32 blocks = mem.block_count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, numbered by its place in the table, keeps an earlier case's file
    // from standing in for a missing one.
    std::string dir = kvtest::fresh_dir(std::string("damaged_") + std::to_string(&c - cases));
    auto put = [&](const char* name, const kvtools::Bytes& b) {
      // Empty contents mean that the file is left out altogether, not written with no bytes.
      if (!b.empty()) kvtest::write_file(dir + "/RESOURCE/" + name, b);
    };
    put("CURSOR.RES", c.shapes);
    put("I_CURSOR.RES", c.images);
    put("PAL_STD.RES", c.palette);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_FATAL(mouse_cursor.init(1), c.message);
    EXPECT_EQ(mouse_cursor.inited, 0);
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  // The next start frees what the failed ones left behind.
  ASSERT_EQ(chdir(kvtest::fresh_dir("damaged_then_good").c_str()), 0);
  write_cursor_files({shape("A", 0, 0, 2, 2)});
  // This round must bring the block count back to its value before the failures; anything still
  // held from a failed init would leave it higher.
  mouse_cursor.init(1);
  mouse_cursor.deinit();
  EXPECT_EQ(mem.block_count(), blocks);
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}
