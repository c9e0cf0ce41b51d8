// Surface buffers: lock nesting, surface exchange, pixels, draws through
// palette maps, and the bitmap file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/palette_map.h"
#include "core/err.h"
#include "core/mem.h"
#include "display_stub.h"
#include "lib/blit_images.h"
#include "platform/bytes.h"
#include "support/test_support.h"

using namespace displaytest;

namespace {

// A palette whose index i is (i, 2i, 255 - i).
std::vector<u8> ramp_palette() {
  std::vector<u8> rgb(768);
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = u8(i);
    rgb[3 * i + 1] = u8(2 * i);
    rgb[3 * i + 2] = u8(255 - i);
  }
  return rgb;
}

// A little-endian field of `n` bytes (2 or 4) of the file.
u32 field(const std::vector<unsigned char>& b, size_t at, int n) {
  return n == 2 ? le::u16_at(b.data() + at) : le::u32_at(b.data() + at);
}

}  // namespace

TEST(VgaBuf, UnlockAndLockStatesNestAndComeBack) {
  MemSurface s(4, 4, D3DFMT_R5G6B5);
  VgaBuf b;
  b.attach(&s);
  EXPECT_EQ(s.refs, 2u);
  EXPECT_EQ(b.format, 3);
  EXPECT_EQ(b.bytes_per_pixel, 2);

  // push_unlock / pop_unlock on a locked buffer, then on an unlocked one.
  b.lock();
  EXPECT_EQ(s.last_lock_flags, D3DLOCK_NOSYSLOCK);
  b.push_unlock();
  EXPECT_FALSE(s.locked);
  b.pop_unlock();
  EXPECT_TRUE(s.locked);
  b.unlock();
  b.push_unlock();
  b.pop_unlock();
  EXPECT_FALSE(s.locked);

  // Nested push_lock / pop_lock: each pop gives back the state its push found.
  b.push_lock();  // was unlocked
  EXPECT_TRUE(s.locked);
  b.push_unlock();  // was locked
  EXPECT_FALSE(s.locked);
  b.push_lock();  // was unlocked
  EXPECT_TRUE(s.locked);
  b.pop_lock();
  EXPECT_FALSE(s.locked);
  b.pop_unlock();
  EXPECT_TRUE(s.locked);
  b.pop_lock();
  EXPECT_FALSE(s.locked);
  EXPECT_EQ(b.lock_depth, 0);

  // A pop without its push changes nothing.
  b.lock();
  b.pop_lock();
  EXPECT_TRUE(s.locked);
  int locks = s.locks;
  b.lock();  // already locked: no second lock
  EXPECT_EQ(s.locks, locks);

  b.release();
  EXPECT_FALSE(s.locked);
  EXPECT_EQ(s.refs, 1u);
  EXPECT_EQ(b.surface, nullptr);
  EXPECT_EQ(b.get_width(), 0);  // no size without the surface
  EXPECT_EQ(b.get_height(), 0);
}

TEST(VgaBuf, FailedLockIsFatalWithTheResultCode) {
  MemSurface s(2, 2, D3DFMT_X8R8G8B8);
  s.fail_lock = D3DERR_INVALIDCALL;
  VgaBuf b;
  b.attach(&s);
  EXPECT_FATAL(b.lock(), "Cannot lock surface 8876086c");
  EXPECT_FALSE(b.is_locked());
  b.release();
}

TEST(VgaBuf, ReplaceKeepsTheLockStateOnTheNewSurface) {
  MemSurface old_s(4, 4, D3DFMT_X8R8G8B8), new_s(8, 2, D3DFMT_R5G6B5);
  VgaBuf b;
  b.attach(&old_s);
  b.lock();
  b.replace(&new_s);
  EXPECT_FALSE(old_s.locked);
  EXPECT_EQ(old_s.refs, 1u);
  EXPECT_TRUE(new_s.locked);
  EXPECT_EQ(new_s.refs, 2u);
  EXPECT_EQ(b.get_width(), 8);
  EXPECT_EQ(b.get_height(), 2);
  EXPECT_EQ(b.format, 3);
  EXPECT_EQ(b.byte_size(), 32);

  b.unlock();
  b.replace(&old_s);
  EXPECT_FALSE(old_s.locked);
  EXPECT_EQ(b.get_width(), 4);
  EXPECT_EQ(b.format, 7);
  b.release();
  EXPECT_EQ(new_s.refs, 1u);
  EXPECT_EQ(old_s.refs, 1u);
}

TEST(VgaBuf, PixelsBySizeAndOutsideTheBuffer) {
  struct Case {
    D3DFORMAT format;
    u32 value, stored;
  };
  const Case cases[] = {
      {D3DFMT_R5G6B5, 0x12345678, 0x5678},
      {D3DFMT_R8G8B8, 0x12345678, 0x345678},
      {D3DFMT_X8R8G8B8, 0x12345678, 0x12345678},
  };
  for (const Case& c : cases) {
    MemSurface s(3, 2, c.format);
    VgaBuf b;
    b.attach(&s);
    b.lock();
    b.put_pixel(2, 1, c.value);
    EXPECT_EQ(s.pixel(2, 1), c.stored);
    EXPECT_EQ(b.get_pixel(2, 1), c.stored);
    EXPECT_EQ(b.read_pixel(b.pixel_address(2, 1)), c.stored);
    b.put_pixel(3, 1, c.value);
    b.put_pixel(-1, 0, c.value);
    EXPECT_EQ(b.get_pixel(0, 2), 0u);
    EXPECT_TRUE(s.guards_intact());
    b.release();
  }
}

TEST_F(DisplayTest, CreateMakesScratchSurfacesInTheDisplayFormatByDefault) {
  vga.format = 3;
  VgaBuf b;
  b.create(5, 4, 0, -1);
  ASSERT_NE(b.surface, nullptr);
  EXPECT_EQ(mem_of(b)->format, D3DFMT_R5G6B5);
  EXPECT_EQ(dev.last_pool, D3DPOOL_SCRATCH);
  EXPECT_EQ(b.owned, 1u);
  EXPECT_EQ(b.format, 3);
  EXPECT_EQ(b.bytes_per_pixel, 2);

  b.create(32, 32, 0, 11);
  EXPECT_EQ(mem_of(b)->format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(b.format, 11);

  // A creation that fails leaves the buffer without a surface; locking it
  // and drawing into it do nothing.
  dev.fail_create = true;
  b.create(8, 8, 0, 7);
  EXPECT_EQ(b.surface, nullptr);
  b.lock();
  EXPECT_FALSE(b.is_locked());
  b.fill_rect(0, 0, 7, 7, 1);
}

TEST_F(DisplayTest, FillHandsTheBlittersBackInTheDisplayFormat) {
  vga.format = 3;
  blit_asm.set_format(3);
  VgaBuf b;
  b.create(4, 3, 0, 11);
  b.lock();
  b.fill_rect(1, 0, 2, 2, 0xFF112233);
  EXPECT_EQ(mem_of(b)->pixel(1, 0), 0xFF112233u);
  EXPECT_EQ(mem_of(b)->pixel(3, 2), 0u);
  EXPECT_EQ(blit_asm.get_format(), 3);

  // A draw leaves the blitters in its buffer's 4-byte format; a fill of a
  // 2-byte buffer after it still writes 2-byte pixels only.
  ASSERT_TRUE(b.draw_image(0, 0, kvtools::image8(1, 1, {0}), ramp_palette().data(), nullptr, nullptr, nullptr));
  EXPECT_EQ(blit_asm.get_format(), 11);
  VgaBuf small;
  small.create(3, 2, 0, 3);
  small.lock();
  small.fill_rect(0, 0, 2, 1, 0xBEEF);
  EXPECT_EQ(mem_of(small)->pixel(2, 1), 0xBEEFu);
  EXPECT_TRUE(mem_of(small)->guards_intact());
}

TEST_F(DisplayTest, ImageDrawsMakeAMissingMapFromThePalette) {
  std::vector<u8> rgb = ramp_palette();
  std::vector<u8> image = kvtools::image8(3, 1, {0x10, 255, 0x80});
  struct Case {
    int code;
    u32 first, last;
  };
  // Index 0x10 is (16, 32, 239), 0x80 is (128, 0, 127) (green wraps).
  const Case cases[] = {
      {3, (16 >> 3) << 11 | (32 >> 2) << 5 | (239 >> 3), (128 >> 3) << 11 | (127 >> 3)},
      {7, 0x1020EF, 0x80007F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    VgaBuf b;
    b.create(4, 1, 0, c.code);
    b.lock();
    b.fill_rect(0, 0, 3, 0, 0x5A5A);
    ASSERT_TRUE(b.draw_image_keyed(0, 0, image, rgb.data(), nullptr, nullptr, nullptr));
    EXPECT_EQ(mem_of(b)->pixel(0, 0), c.first);
    EXPECT_EQ(mem_of(b)->pixel(1, 0), 0x5A5Au);  // index 255 left alone
    EXPECT_EQ(mem_of(b)->pixel(2, 0), c.last);
    // The mirrored part draw of the two right pixels, through a given map.
    PaletteMap map(rgb.data(), b);
    ASSERT_TRUE(b.draw_image_mirrored_part(0, 0, image, 0, 0, 1, 0, map.rgb, map.map8, map.map16, map.map32));
    EXPECT_EQ(mem_of(b)->pixel(0, 0), c.last);
    EXPECT_EQ(mem_of(b)->pixel(1, 0), c.code == 3 ? 0xFFE0u : 0xFFFE00u);  // 255 drawn opaque
    // Nothing to map with: refused.
    EXPECT_FALSE(b.draw_image(0, 0, image, nullptr, nullptr, nullptr, nullptr));
    b.unlock();
    EXPECT_FALSE(b.draw_image(0, 0, image, rgb.data(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(mem_of(b)->guards_intact());
  }
}

TEST_F(DisplayTest, PaletteMapsAndTheAlphaTable) {
  std::vector<u8> rgb = ramp_palette();
  u32 blocks = mem.block_count();
  {
    VgaBuf b16, b32;
    b16.create(1, 1, 0, 3);
    b32.create(1, 1, 0, 7);
    PaletteMap m16(rgb.data(), b16);
    EXPECT_NE(m16.map16, nullptr);
    EXPECT_EQ(m16.map32, nullptr);
    EXPECT_EQ(m16.map16[255], u16(31 << 11 | (254 >> 2) << 5 | 0));
    PaletteMap m32(rgb.data(), b32);
    EXPECT_EQ(m32.map16, nullptr);
    EXPECT_EQ(m32.map32[1], 0x0102FEu);

    // A copy has its own tables; new colours drop the maps until rebuilt.
    PaletteMap copy(m32);
    EXPECT_NE(copy.map32, m32.map32);
    EXPECT_EQ(copy.map32[1], 0x0102FEu);
    copy.set_rgb(rgb.data());
    EXPECT_EQ(copy.map32, nullptr);
    copy.build_map(b16);
    EXPECT_NE(copy.map16, nullptr);

    // Without the flag every entry is opaque; with it 255 is clear.
    PaletteMap argb(rgb.data(), nullptr, nullptr, nullptr);
    argb.build_argb(false);
    EXPECT_EQ(argb.map32[255], 0xFFFFFE00u);
    argb.build_argb(true);
    EXPECT_EQ(argb.map32[0], 0xFF0000FFu);
    EXPECT_EQ(argb.map32[254], 0xFFFEFC01u);
    EXPECT_EQ(argb.map32[255] >> 24, 0u);
    EXPECT_EQ(argb.map32[255] & 0xFFFFFF, 0xFFFE00u);

    // Maps given without colours are not kept.
    u16 map16[256] = {};
    PaletteMap bare(nullptr, nullptr, map16, nullptr);
    EXPECT_EQ(bare.map16, nullptr);
  }
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST_F(DisplayTest, BitmapFileRowsBottomUpThroughTheGammaRamp) {
  // A ramp that halves every channel.
  for (int i = 0; i < 256; ++i) dev.ramp.red[i] = dev.ramp.green[i] = dev.ramp.blue[i] = WORD(i * 128);
  VgaBuf b;
  b.create(3, 2, 0, 7);
  b.lock();
  b.put_pixel(0, 0, 0xFF0000);
  b.put_pixel(2, 1, 0x0080FE);
  b.unlock();
  ASSERT_EQ(b.save_bmp("shot.bmp"), 1);
  EXPECT_FALSE(b.is_locked());

  std::vector<unsigned char> f = kvtest::read_file("shot.bmp");
  ASSERT_EQ(f.size(), 54u + 2 * 12);  // 9-byte rows padded to 12
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(field(f, 2, 4), 78u);
  EXPECT_EQ(field(f, 10, 4), 54u);
  EXPECT_EQ(field(f, 14, 4), 40u);
  EXPECT_EQ(field(f, 18, 4), 3u);
  EXPECT_EQ(field(f, 22, 4), 2u);
  EXPECT_EQ(field(f, 26, 2), 1u);
  EXPECT_EQ(field(f, 28, 2), 24u);
  EXPECT_EQ(field(f, 34, 4), 24u);
  // First stored row is the bottom one: its last pixel blue, green, red.
  const std::vector<unsigned char> bottom = {0, 0, 0, 0, 0, 0, 127, 64, 0, 0, 0, 0};
  const std::vector<unsigned char> top = {0, 0, 127, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(f.begin() + 54, f.begin() + 66), bottom);
  EXPECT_EQ(std::vector<unsigned char>(f.begin() + 66, f.end()), top);
}
