#pragma once
// VgaBuf: one device surface opened to the software drawing code. It locks
// the surface through the graphics layer, records its size and pixel format
// and hands the locked memory to the blitters (blit_asm.h), switching their
// pixel format to its own while it draws.
//
// Two globals wrap the device's own surfaces: `back_buffer` and
// `depth_buffer`. They are attached by the engine start, replaced after a
// device reset or display-mode change, and around every system dialog the
// back buffer's lock is given up and taken back (push_unlock / pop_unlock).
//
// Draws keep inside the buffer and inside the image: parts that fall outside
// are clipped, and a draw into a buffer that is not locked writes nothing.
#include "app/blit_asm.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class VgaBuf {
 public:
  using Image = BlitAsm::Image;
  using StoreFunction = void (*)(u8* address, u32 value);

  constexpr VgaBuf() = default;
  ~VgaBuf() { release(); }
  VgaBuf(const VgaBuf&) = delete;
  VgaBuf& operator=(const VgaBuf&) = delete;

  // --- Surface and lock -----------------------------------------------------
  // An off-screen surface of the device's (scratch pool) in the format of the
  // engine code, -1 for the display's. The device result is not tested: a
  // buffer whose surface was not made stays without one.
  void create(i32 width, i32 height, i32 unused, i32 format);
  void attach(IDirect3DSurface9* s);
  // Swaps in another surface, keeping the lock state.
  void replace(IDirect3DSurface9* s);
  void release();
  void read_description(i32 unused = 0);
  // A failed lock is fatal ("Cannot lock surface %x"). Without a surface
  // there is nothing to lock and the buffer stays unlocked.
  void lock();
  void unlock();
  // Nested lock states, one bit a level (16 levels): push_lock locks and
  // push_unlock unlocks for the level; the pops put back the state the
  // matching push found. A pop without a push does nothing.
  void push_lock();
  void pop_lock();
  void push_unlock();
  void pop_unlock();
  void reset_view() {
    bits = base_bits;
    pitch = base_pitch;
  }
  i32 byte_size() const { return width * height * bytes_per_pixel; }
  i32 get_width() const { return width; }
  i32 get_height() const { return height; }
  bool is_locked() const { return locked != 0; }

  // --- Pixels (outside the buffer: reads give 0, writes do nothing) ---------
  u8* pixel_address(i32 x, i32 y) const { return bits + y * pitch + x * bytes_per_pixel; }
  void put_pixel(i32 x, i32 y, u32 value);
  u32 get_pixel(i32 x, i32 y) const;
  u32 read_pixel(const u8* address) const;
  // Colour conversions in this buffer's format.
  u32 colour_to_pixel(u8 red, u8 green, u8 blue) const;
  u32 rgb_to_pixel(const u8* rgb) const { return colour_to_pixel(rgb[0], rgb[1], rgb[2]); }
  void pixel_to_rgb(u32 pixel, u8* rgb) const;
  void palette_to_pixels16(const u8* rgb, i32 count, u16* out) const;
  void palette_to_pixels32(const u8* rgb, i32 count, u32* out) const;
  void palette_to_pixels8(const u8*, i32, u8*) const {}
  static void store8(u8* address, u32 value);
  static void store16(u8* address, u32 value);
  static void store24(u8* address, u32 value);
  static void store32(u8* address, u32 value);
  // The store for this buffer's pixel size, null for other sizes.
  StoreFunction store_function() const;

  // --- Drawing (on the locked buffer) -----------------------------------------
  // Inclusive corners; the pixel value as the buffer stores it.
  void fill_rect(i32 x1, i32 y1, i32 x2, i32 y2, u32 pixel);
  // 8-bit images through the map of this buffer's pixel size (map16 for 2
  // bytes, map32 for 3 and 4); a map not given is made from `rgb`. False when
  // the draw was refused (no map, a damaged image, an unlocked buffer).
  bool draw_image(i32 x, i32 y, Image image, const u8* rgb, const u8* map8, const u16* map16, const u32* map32);
  bool draw_image_keyed(i32 x, i32 y, Image image, const u8* rgb, const u8* map8, const u16* map16, const u32* map32);
  bool draw_image_mirrored(i32 x, i32 y, Image image, const u8* rgb, const u8* map8, const u16* map16,
                           const u32* map32);
  bool draw_image_keyed_mirrored(i32 x, i32 y, Image image, const u8* rgb, const u8* map8, const u16* map16,
                                 const u32* map32);
  bool draw_packed(i32 x, i32 y, Image image, const u8* rgb, const u8* map8, const u16* map16, const u32* map32);
  bool draw_packed_mirrored(i32 x, i32 y, Image image, const u8* rgb, const u8* map8, const u16* map16,
                            const u32* map32);
  // The same limited to the picture's rectangle (sx1, sy1)-(sx2, sy2),
  // placed at (x + sx1, y + sy1).
  bool draw_image_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb, const u8* map8,
                       const u16* map16, const u32* map32);
  bool draw_image_mirrored_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb,
                                const u8* map8, const u16* map16, const u32* map32);
  bool draw_image_keyed_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb,
                             const u8* map8, const u16* map16, const u32* map32);
  bool draw_image_keyed_mirrored_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb,
                                      const u8* map8, const u16* map16, const u32* map32);
  bool draw_packed_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb, const u8* map8,
                        const u16* map16, const u32* map32);
  bool draw_packed_mirrored_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb,
                                 const u8* map8, const u16* map16, const u32* map32);

  // A 24-bit Windows bitmap of the buffer, every component through the
  // device's gamma ramp. 1 when written.
  int save_bmp(const char* name);

  // ---- fields, in their order in the object ----
  IDirect3DSurface9* surface = nullptr;
  u32 owned = 0;
  u32 locked = 0;
  u8* bits = nullptr;
  i32 pitch = 0;
  u8* base_bits = nullptr;
  i32 base_pitch = 0;
  i32 width = 0;
  i32 height = 0;
  i32 format = -1;
  i32 bytes_per_pixel = 0;
  u8 is_screen = 0;  // draws bracket their writes with the cursor's protect calls
  u8 lock_depth = 0;
  u16 lock_stack = 0;

 private:
  enum class Draw { kImage, kKeyed, kMirrored, kKeyedMirrored, kPacked, kPackedMirrored };
  bool draw(Draw kind, i32 x, i32 y, Image image, const BlitRect* part, const u8* rgb, const u16* map16,
            const u32* map32);
  BlitSurface view() const;
  bool inside(i32 x, i32 y) const;
  // Switches the blitters to this buffer's format when they are in another.
  void select_format() const;
  void push_state();
  bool pop_state(bool* was_locked);
};

extern VgaBuf back_buffer;
extern VgaBuf depth_buffer;
