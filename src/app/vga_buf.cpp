/*
 * Opens Direct3D surfaces to software drawing. A surface comes in through create, attach or
 * replace; lock then fills in the address, pitch, size and format, which the pixel, image and
 * bitmap code works from until unlock clears the address. Image draws of all kinds meet in one
 * private routine that picks a colour map and switches the shared blitters to this buffer's
 * format. The push and pop pairs let callers nest lock changes without knowing the state they
 * found.
 */
#include "app/vga_buf.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/mouse_cursor.h"
#include "app/vga.h"
#include "core/err.h"
#include "core/file.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"

constinit VgaBuf back_buffer;
constinit VgaBuf depth_buffer;

namespace {

// Writes the lowest byte first whatever the machine's own order: 0x1234 with n = 2 gives 0x34,
// 0x12.
void put_le(u8* p, u32 v, int n) {
  for (int i = 0; i < n; ++i) p[i] = u8(v >> (8 * i));
}

u32 get_le(const u8* p, int n) {
  u32 v = 0;
  for (int i = 0; i < n; ++i) v |= u32(p[i]) << (8 * i);
  return v;
}

}  // namespace

// ---- surface and lock --------------------------------------------------------

void VgaBuf::create(i32 w, i32 h, i32, i32 code) {
  release();
  if (code == -1) code = vga.format;
  IDirect3DSurface9* s = nullptr;
  if (sys3d.device && w > 0 && h > 0)
    sys3d.device->CreateOffscreenPlainSurface(UINT(w), UINT(h), pixel_format_to_d3d_format(code), D3DPOOL_SCRATCH, &s,
                                              nullptr);
  surface = s;
  owned = 1;
  locked = 0;
  // Nested levels are forgotten with the old surface, so a pop still outstanding from before finds
  // depth 0 and does nothing.
  lock_depth = 0;
  lock_stack = 0;
  is_screen = 0;
  read_description();
}

void VgaBuf::attach(IDirect3DSurface9* s) {
  // The reference is taken before release, because s may be the surface already held and release
  // could drop its last reference.
  if (s) s->AddRef();
  release();
  surface = s;
  owned = 0;
  locked = 0;
  lock_depth = 0;
  lock_stack = 0;
  read_description();
  is_screen = 0;
}

void VgaBuf::replace(IDirect3DSurface9* s) {
  // Noted before unlock clears it. The stack of nested levels is left alone, so pops still to come
  // match their pushes on the new surface.
  u32 was_locked = locked;
  unlock();
  if (s) s->AddRef();
  safe_release(surface);
  surface = s;
  // lock reads the description itself, so only the unlocked path has to ask for it.
  if (was_locked)
    lock();
  else
    read_description();
}

// Leaves locked at 0, so a replace that follows, as after a device reset, keeps the new surface
// unlocked. The format and pixel size hold their last values.
void VgaBuf::release() {
  // A surface is never given back while this buffer holds it locked.
  unlock();
  safe_release(surface);
  bits = base_bits = nullptr;
  pitch = base_pitch = 0;
  // Without its surface it has no size: a view drawing into it is not ready.
  width = height = 0;
}

void VgaBuf::read_description(i32) {
  D3DSURFACE_DESC desc{};
  // Without a surface or a description the fields keep what they held before.
  if (!surface || FAILED(surface->GetDesc(&desc))) return;
  format = d3d_format_to_pixel_format(desc.Format);
  width = i32(desc.Width);
  height = i32(desc.Height);
  bytes_per_pixel = i32(d3d_format_bytes_per_pixel(desc.Format));
}

void VgaBuf::lock() {
  // Locks are not counted: a second lock does nothing, and a single unlock then ends both. Nested
  // users need push_lock and pop_lock.
  if (locked || !surface) return;
  D3DLOCKED_RECT lr{};
  // The null rectangle asks for the whole surface. The flag keeps Direct3D from holding a
  // system-wide critical section for as long as the lock lasts.
  HRESULT hr = surface->LockRect(&lr, nullptr, D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) err.fatal("Cannot lock surface %x", unsigned(hr));
  bits = base_bits = static_cast<u8*>(lr.pBits);
  pitch = base_pitch = lr.Pitch;
  locked = 1;
  read_description();
}

void VgaBuf::unlock() {
  if (!locked) return;
  if (surface) surface->UnlockRect();
  locked = 0;
  // The null address makes inside and view turn callers away from here on; the size and format
  // stay readable.
  bits = nullptr;
}

void VgaBuf::push_state() {
  // The newest level sits in the lowest bit. A push while unlocked and then one while locked give
  // binary 01; the pops return locked first, then unlocked.
  lock_stack = u16(lock_stack << 1 | (locked ? 1 : 0));
  ++lock_depth;
}

bool VgaBuf::pop_state(bool* was_locked) {
  // was_locked is not written on this path, so callers must test the result before they look at
  // it.
  if (lock_depth == 0) return false;
  *was_locked = (lock_stack & 1) != 0;
  lock_stack = u16(lock_stack >> 1);
  --lock_depth;
  return true;
}

void VgaBuf::push_lock() {
  push_state();
  lock();
}

void VgaBuf::pop_lock() {
  bool was_locked;
  // Unlocks only if the matching push found the buffer unlocked, so an outer user's lock survives
  // an inner pair.
  if (pop_state(&was_locked) && !was_locked) unlock();
}

void VgaBuf::push_unlock() {
  push_state();
  unlock();
}

void VgaBuf::pop_unlock() {
  bool was_locked;
  if (pop_state(&was_locked) && was_locked) lock();
}

// ---- pixels ----------------------------------------------------------------------

bool VgaBuf::inside(i32 x, i32 y) const { return bits && x >= 0 && y >= 0 && x < width && y < height; }

void VgaBuf::put_pixel(i32 x, i32 y, u32 value) {
  if (!inside(x, y) || bytes_per_pixel <= 0) return;
  u8* p = pixel_address(x, y);
  u8 bytes[4];
  put_le(bytes, value, 4);
  // Pixels wider than four bytes get zeros beyond the value's own bytes.
  for (i32 i = 0; i < bytes_per_pixel; ++i) p[i] = i < 4 ? bytes[i] : 0;
}

u32 VgaBuf::get_pixel(i32 x, i32 y) const {
  if (!inside(x, y)) return 0;
  return read_pixel(pixel_address(x, y));
}

u32 VgaBuf::read_pixel(const u8* address) const {
  switch (bytes_per_pixel) {
    case 2:
      return get_le(address, 2);
    case 3:
      return get_le(address, 3);
    case 4:
      return get_le(address, 4);
    default:
      return 0;
  }
}

void VgaBuf::select_format() const {
  // The blitters' format is shared by all buffers and another buffer's draw may have changed it,
  // so it is compared before each use rather than assumed.
  if (blit_asm.get_format() != format) blit_asm.set_format(format);
}

u32 VgaBuf::colour_to_pixel(u8 red, u8 green, u8 blue) const {
  select_format();
  // Red goes in the lowest byte: red 255, green 128, blue 0 pack to 0x0080FF. pixel_to_rgb unpacks
  // in the same order.
  return blit_asm.colour_to_pixel(u32(red) | u32(green) << 8 | u32(blue) << 16);
}

void VgaBuf::pixel_to_rgb(u32 pixel, u8* rgb) const {
  select_format();
  u32 c = blit_asm.pixel_to_colour(pixel);
  rgb[0] = u8(c);
  rgb[1] = u8(c >> 8);
  rgb[2] = u8(c >> 16);
}

void VgaBuf::palette_to_pixels16(const u8* rgb, i32 count, u16* out) const {
  // The palette is packed three bytes to a colour, so entry i starts at byte 3 * i; rgb must hold
  // 3 * count bytes.
  for (i32 i = 0; i < count; ++i) out[i] = u16(rgb_to_pixel(rgb + 3 * i));
}

void VgaBuf::palette_to_pixels32(const u8* rgb, i32 count, u32* out) const {
  for (i32 i = 0; i < count; ++i) out[i] = rgb_to_pixel(rgb + 3 * i);
}

// The four stores share one signature so that store_function can hand any of them out; each keeps
// only the low bytes of the value.
void VgaBuf::store8(u8* address, u32 value) { put_le(address, value, 1); }
void VgaBuf::store16(u8* address, u32 value) { put_le(address, value, 2); }
void VgaBuf::store24(u8* address, u32 value) { put_le(address, value, 3); }
void VgaBuf::store32(u8* address, u32 value) { put_le(address, value, 4); }

VgaBuf::StoreFunction VgaBuf::store_function() const {
  switch (bytes_per_pixel) {
    case 1:
      return store8;
    case 2:
      return store16;
    case 3:
      return store24;
    case 4:
      return store32;
    default:
      return nullptr;
  }
}

// ---- drawing -----------------------------------------------------------------------

BlitSurface VgaBuf::view() const {
  // The empty view has no address, which is how fill_rect and draw notice that the buffer is not
  // locked.
  if (!locked || !bits) return {};
  return {bits, pitch, width, height};
}

void VgaBuf::fill_rect(i32 x1, i32 y1, i32 x2, i32 y2, u32 pixel) {
  BlitSurface s = view();
  if (!s.bits || bytes_per_pixel < 2 || bytes_per_pixel > 4) return;
  // The blitters may have been left in another buffer's format by a draw, so
  // the fill always runs in this buffer's own pixel size; it is the one draw
  // that hands them back in the display's format.
  select_format();
  blit_asm.fill_rect(s, x1, y1, x2, y2, pixel);
  if (vga.format != -1 && vga.format != format) blit_asm.set_format(vga.format);
}

bool VgaBuf::draw(Draw kind, i32 x, i32 y, Image image, const BlitRect* part, const u8* rgb, const u16* map16,
                  const u32* map32) {
  BlitSurface s = view();
  // Refusing here comes before the format switch and the cursor bracket, so a refused draw has
  // nothing to undo.
  if (!s.bits || bytes_per_pixel < 2 || bytes_per_pixel > 4) return false;
  select_format();

  // A map that was not given is made from the palette for this draw.
  u16 temp16[256];
  u32 temp32[256];
  BlitMap map;
  if (bytes_per_pixel == 2) {
    // A map from the caller wins over the palette. The temporary lives until this function
    // returns, which covers the blitter call below.
    if (!map16 && rgb) {
      palette_to_pixels16(rgb, 256, temp16);
      map16 = temp16;
    }
    map.map16 = map16;
  } else {
    // Three-byte and four-byte pixels both go through the 32-bit map.
    if (!map32 && rgb) {
      palette_to_pixels32(rgb, 256, temp32);
      map32 = temp32;
    }
    map.map32 = map32;
  }
  // Neither a map for this pixel size nor a palette was given, so the image's 8-bit values cannot
  // be turned into pixels.
  if (!map.map16 && !map.map32) return false;

  if (is_screen) {
    int w = MouseCursor::image_width(image);
    int h = MouseCursor::image_height(image);
    // The corners are inclusive: x = 10 with a width of 32 protects up to 41. The area covers the
    // whole image even when only a part is drawn.
    mouse_cursor.protect_area(x, y, x + w - 1, y + h - 1);
  }
  bool done = false;
  switch (kind) {
    // A null part selects the whole-image blitter, here and in the cases below.
    case Draw::kImage:
      done = part ? blit_asm.draw_image_part(s, x, y, image, *part, map) : blit_asm.draw_image(s, x, y, image, map);
      break;
    case Draw::kKeyed:
      done = part ? blit_asm.draw_image_keyed_part(s, x, y, image, *part, map)
                  : blit_asm.draw_image_keyed(s, x, y, image, map);
      break;
    case Draw::kMirrored:
      done = part ? blit_asm.draw_image_mirrored_part(s, x, y, image, *part, map)
                  : blit_asm.draw_image_mirrored(s, x, y, image, map);
      break;
    case Draw::kKeyedMirrored:
      done = part ? blit_asm.draw_image_keyed_mirrored_part(s, x, y, image, *part, map)
                  : blit_asm.draw_image_keyed_mirrored(s, x, y, image, map);
      break;
    case Draw::kPacked:
      done = part ? blit_asm.draw_packed_part(s, x, y, image, *part, map) : blit_asm.draw_packed(s, x, y, image, map);
      break;
    case Draw::kPackedMirrored:
      done = part ? blit_asm.draw_packed_mirrored_part(s, x, y, image, *part, map)
                  : blit_asm.draw_packed_mirrored(s, x, y, image, map);
      break;
  }
  // The cases above store their result instead of returning, so that every protect_area reaches
  // its end_protect.
  if (is_screen) mouse_cursor.end_protect();
  return done;
}

// The unnamed pointer is the 8-bit map, which is ignored, since draw refuses one-byte pixels.
bool VgaBuf::draw_image(i32 x, i32 y, Image image, const u8* rgb, const u8*, const u16* map16, const u32* map32) {
  return draw(Draw::kImage, x, y, image, nullptr, rgb, map16, map32);
}
bool VgaBuf::draw_image_keyed(i32 x, i32 y, Image image, const u8* rgb, const u8*, const u16* map16, const u32* map32) {
  return draw(Draw::kKeyed, x, y, image, nullptr, rgb, map16, map32);
}
bool VgaBuf::draw_image_mirrored(i32 x, i32 y, Image image, const u8* rgb, const u8*, const u16* map16,
                                 const u32* map32) {
  return draw(Draw::kMirrored, x, y, image, nullptr, rgb, map16, map32);
}
bool VgaBuf::draw_image_keyed_mirrored(i32 x, i32 y, Image image, const u8* rgb, const u8*, const u16* map16,
                                       const u32* map32) {
  return draw(Draw::kKeyedMirrored, x, y, image, nullptr, rgb, map16, map32);
}
bool VgaBuf::draw_packed(i32 x, i32 y, Image image, const u8* rgb, const u8*, const u16* map16, const u32* map32) {
  return draw(Draw::kPacked, x, y, image, nullptr, rgb, map16, map32);
}
bool VgaBuf::draw_packed_mirrored(i32 x, i32 y, Image image, const u8* rgb, const u8*, const u16* map16,
                                  const u32* map32) {
  return draw(Draw::kPackedMirrored, x, y, image, nullptr, rgb, map16, map32);
}

bool VgaBuf::draw_image_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb, const u8*,
                             const u16* map16, const u32* map32) {
  // draw receives the address of this local, so the rectangle is valid only for the length of the
  // call.
  BlitRect part{sx1, sy1, sx2, sy2};
  return draw(Draw::kImage, x, y, image, &part, rgb, map16, map32);
}
bool VgaBuf::draw_image_mirrored_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb,
                                      const u8*, const u16* map16, const u32* map32) {
  BlitRect part{sx1, sy1, sx2, sy2};
  return draw(Draw::kMirrored, x, y, image, &part, rgb, map16, map32);
}
bool VgaBuf::draw_image_keyed_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb,
                                   const u8*, const u16* map16, const u32* map32) {
  BlitRect part{sx1, sy1, sx2, sy2};
  return draw(Draw::kKeyed, x, y, image, &part, rgb, map16, map32);
}
bool VgaBuf::draw_image_keyed_mirrored_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2,
                                            const u8* rgb, const u8*, const u16* map16, const u32* map32) {
  BlitRect part{sx1, sy1, sx2, sy2};
  return draw(Draw::kKeyedMirrored, x, y, image, &part, rgb, map16, map32);
}
bool VgaBuf::draw_packed_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb, const u8*,
                              const u16* map16, const u32* map32) {
  BlitRect part{sx1, sy1, sx2, sy2};
  return draw(Draw::kPacked, x, y, image, &part, rgb, map16, map32);
}
bool VgaBuf::draw_packed_mirrored_part(i32 x, i32 y, Image image, i32 sx1, i32 sy1, i32 sx2, i32 sy2, const u8* rgb,
                                       const u8*, const u16* map16, const u32* map32) {
  BlitRect part{sx1, sy1, sx2, sy2};
  return draw(Draw::kPackedMirrored, x, y, image, &part, rgb, map16, map32);
}

// ---- bitmap file ---------------------------------------------------------------------

int VgaBuf::save_bmp(const char* name) {
  // Works whether or not the caller holds the lock; every way out below pops this level again.
  push_lock();
  // Tested after the lock, because locking refreshes the size and pixel format.
  if (!bits || width <= 0 || height <= 0 || bytes_per_pixel < 2 || bytes_per_pixel > 4) {
    pop_lock();
    return 0;
  }
  select_format();

  D3DGAMMARAMP ramp{};
  bool have_ramp = false;
  if (sys3d.device) {
    sys3d.device->GetGammaRamp(0, &ramp);
    have_ramp = true;
  }

  // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const u32 row_bytes = (u32(width) * 3 + 3) & ~3u;
  const u32 image_size = row_bytes * u32(height);
  u8 head[54] = {};
  head[0] = 'B';
  head[1] = 'M';
  // The 54 bytes are the 14-byte file header and the 40-byte information header. Fields not set
  // here stay zero, which for the compression field means uncompressed.
  put_le(head + 2, 54 + image_size, 4);
  put_le(head + 10, 54, 4);
  put_le(head + 14, 40, 4);
  put_le(head + 18, u32(width), 4);
  put_le(head + 22, u32(height), 4);
  put_le(head + 26, 1, 2);
  put_le(head + 28, 24, 2);
  put_le(head + 34, image_size, 4);

  File f;
  if (!f.create(name, 1)) {
    pop_lock();
    return 0;
  }
  int ok = f.write(head, sizeof head);
  // One row is reused throughout. The padding at its end is never written, so it stays zero in the
  // file.
  std::vector<u8> row(row_bytes, 0);
  // A positive height in the header means that the bottom row comes first, so the loop runs
  // upwards. It stops at the first failed write.
  for (i32 y = height - 1; y >= 0 && ok; --y) {
    for (i32 x = 0; x < width; ++x) {
      u8 rgb[3];
      pixel_to_rgb(read_pixel(pixel_address(x, y)), rgb);
      if (have_ramp) {
        // Ramp entries are 16 bits wide and the file takes 8, so the high byte is kept: 0x8040
        // becomes 0x80.
        rgb[0] = u8(ramp.red[rgb[0]] >> 8);
        rgb[1] = u8(ramp.green[rgb[1]] >> 8);
        rgb[2] = u8(ramp.blue[rgb[2]] >> 8);
      }
      // Bitmap pixels are stored blue, green, red, the reverse of the rgb array.
      row[size_t(x) * 3] = rgb[2];
      row[size_t(x) * 3 + 1] = rgb[1];
      row[size_t(x) * 3 + 2] = rgb[0];
    }
    ok = f.write(row.data(), row_bytes);
  }
  // A failed write also arrives here, so the file is closed and the lock state put back before 0
  // is returned.
  f.close();
  pop_lock();
  return ok ? 1 : 0;
}
