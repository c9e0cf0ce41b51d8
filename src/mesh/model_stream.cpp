/*
 * Supplies the bounds-checked reads and the conversions that model loading rests on. A stream
 * works directly on the file's memory image: it starts at the file's position and hands its own
 * back when destroyed, so the file does not follow the reading in between. Colours, names and
 * strips go from raw bytes to their loaded form through the helpers here.
 */
#include "mesh/model_stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/file.h"
#include "gfx/seams/gfx_shell_seam.h"

i32 model_load_budget_ms = 5;

ModelStream::ModelStream(FileMem& file) : file_(file) {
  const u8* image = file.image();
  if (!image) return;
  valid_ = true;
  in = ByteReader(image, size_t(file.size()));
  in.seek(size_t(file.tell()));
}

ModelStream::~ModelStream() {
  if (valid_) file_.seek(i32(in.pos()), 0);
}

const char* ModelStream::name() const { return file_.name(); }

bool ModelStream::fits(i64 n, size_t record_size, i64 limit, size_t extra) const {
  if (n < 0 || n > limit) return false;
  const size_t have = in.remaining();
  if (extra > have) return false;
  // Dividing avoids the overflow that n * record_size could cause, and a size of 0 is caught
  // before it would divide. With 100 bytes left, 10 extra and records of 20, at most 4 fit.
  return record_size == 0 || u64(n) <= (have - extra) / record_size;
}

bool ModelStream::get_color4(ColorRGBA& out) {
  const u8* p = in.take_span(16);
  if (!p) return false;
  out = ColorRGBA(model_color_byte(le::f32_at(p + 4)), model_color_byte(le::f32_at(p + 8)),
                  model_color_byte(le::f32_at(p + 12)), model_color_byte(le::f32_at(p)));
  return true;
}

bool ModelStream::get_color3(ColorRGBA& out) {
  const u8* p = in.take_span(12);
  if (!p) return false;
  out = ColorRGBA(model_color_byte(le::f32_at(p)), model_color_byte(le::f32_at(p + 4)),
                  model_color_byte(le::f32_at(p + 8)), 255);
  return true;
}

bool ModelStream::get_texture_name(char (&out)[21]) {
  // out has 21 bytes, so a name filling all 20 still ends in a zero.
  std::memset(out, 0, sizeof out);
  if (!in.take_bytes(out, 20)) return false;
  cut_texture_extension(out);
  return true;
}

u8 model_color_byte(float value) {
  const double scaled = std::trunc(double(value) * 255.0);
  // Written as a negation so that NaN, which fails the comparison, also gives 0. A value of 1.5
  // passes as 382 and wraps to 126.
  if (!(scaled > 0) || std::isinf(scaled)) return 0;
  return u8(std::fmod(scaled, 256.0));
}

void cut_texture_extension(char* name) {
  if (char* dot = std::strrchr(name, '.')) *dot = 0;
}

bool is_cube_texture_name(const char* name) { return std::strstr(name, "#3D#") != nullptr; }

void model_poll_input() { gfx_shell_seam().poll_input(); }

i32 decode_strip_into(const u16* s, i32 n, u16* corners) {
  constexpr i32 kBlock = 512;  // even, so a step's parity is its place's in the block
  alignas(8) u8 keep[kBlock];
  u16* out = corners;
  for (i32 base = 0; base < n; base += kBlock) {
    const i32 len = std::min(kBlock, n - base);
    const u16* b = s + base;
    for (i32 k = 0; k < len; ++k) keep[k] = u8((b[k + 2] != b[k]) & (b[k + 2] != b[k + 1]) & (b[k] != b[k + 1]));
    // Flags are read eight at a time, so a last block of 13 steps also needs places 13 to 15
    // cleared; stale ones would emit false triangles.
    for (i32 k = len; k < kBlock && (k & 7) != 0; ++k) keep[k] = 0;
    for (i32 at = 0; at < len; at += 8) {
      u64 flags;
      std::memcpy(&flags, keep + at, 8);
      // Each flag is 0 or 1 in its own byte: every set bit is one kept step,
      // the lowest the first on this byte order.
      static_assert(std::endian::native == std::endian::little);
      while (flags) {
        // A lowest set bit at 16 belongs to byte 2, so step at + 2 is the next one kept.
        const i32 k = at + (std::countr_zero(flags) >> 3);
        flags &= flags - 1;
        const u16 p = b[k], q = b[k + 1];
        const bool odd = (k & 1) != 0;
        out[0] = odd ? q : p;
        out[1] = odd ? p : q;
        out[2] = b[k + 2];
        out += 3;
      }
    }
  }
  return i32((out - corners) / 3);
}
