#pragma once
// What the two model stream kinds share at the byte level: the reader over
// the file's memory image, colours, texture names, the strip encoding of
// triangles, and the time budget and input polling of long loads.
//
// A stream is read like the game's memory files read: single values past
// the end read as 0 and keep the position; a block (colour, strip, name,
// vertex record) that is not all there fails the load. Counts are checked
// against the bytes left before anything is made for them.
#include <cstddef>

#include "gfx/color_rgba.h"
#include "platform/bytes.h"
#include "platform/types.h"

class FileMem;

// Milliseconds a step call may run before it stops between two pieces of
// work. A negative budget stops after every piece (tests).
extern i32 model_load_budget_ms;

class ModelStream {
 public:
  // Over the file's image from its position; valid() is false when the file
  // has no image in memory.
  explicit ModelStream(FileMem& file);
  // Leaves the file at the position where reading stopped.
  ~ModelStream();
  ModelStream(const ModelStream&) = delete;
  ModelStream& operator=(const ModelStream&) = delete;

  bool valid() const { return valid_; }
  size_t pos() const { return in.pos(); }
  size_t left() const { return in.remaining(); }
  const char* name() const;

  i32 get_i32() { return in.has(4) ? in.take_i32() : 0; }
  i16 get_i16() { return in.has(2) ? in.take_i16() : 0; }
  u16 get_u16() { return in.has(2) ? in.take_u16() : 0; }
  u8 get_u8() { return in.has(1) ? in.take_u8() : 0; }
  float get_f32() { return in.has(4) ? in.take_f32() : 0.0f; }
  bool get_block(void* out, size_t n) { return in.take_bytes(out, n); }
  bool skip(i64 n) { return n >= 0 && in.skip(size_t(n)); }
  // True when 0 <= n <= limit and n records of at least `record_size` bytes
  // (plus `extra` bytes) fit in what is left.
  bool fits(i64 n, size_t record_size, i64 limit = 0x7FFFFFFF, size_t extra = 0) const;

  // Colours as blocks: colour4 is alpha, red, green, blue; colour3 red,
  // green, blue with alpha 255. False when cut short.
  bool get_color4(ColorRGBA& out);
  bool get_color3(ColorRGBA& out);
  // A 20-byte name field, cut at its last '.'; false when cut short.
  bool get_texture_name(char (&out)[21]);

  ByteReader in;

 private:
  FileMem& file_;
  bool valid_ = false;
};

// A colour component as a byte: the integer part of value x 255, low eight
// bits. Negative products, NaN and infinities give 0; huge ones their value
// modulo 256, computed without an undefined conversion.
u8 model_color_byte(float value);
// A stored name from its last '.' on is dropped ("a.b.c" is "a.b").
void cut_texture_extension(char* name);
// The name of a cube texture contains "#3D#".
bool is_cube_texture_name(const char* name);

// One step of the input loop of the application, between pieces of a long
// load (nothing when no application is installed).
void model_poll_input();

// Strip to triangles: n steps over s[0] .. s[n + 1]; each non-degenerate
// step emits (p, q, r) at even parity and (q, p, r) at odd. `emit` gets the
// three corners; the result is the number of triangles.
template <typename Emit>
i32 decode_strip(const u16* s, i32 n, Emit&& emit) {
  if (n <= 0) return 0;
  u16 p = s[0], q = s[1];
  i32 count = 0;
  for (i32 k = 0; k < n; ++k) {
    const u16 r = s[k + 2];
    if (r != p && r != q && p != q) {
      if (k % 2 == 0)
        emit(p, q, r);
      else
        emit(q, p, r);
      ++count;
    }
    p = q;
    q = r;
  }
  return count;
}

// decode_strip's triangles written to `corners` (three a triangle, room for
// every triangle the strip holds); the result is their number. A block of
// steps is flagged in one loop without branches and the kept steps are then
// found eight flags at a time, so the degenerate steps that join a strip's
// pieces cost next to nothing.
i32 decode_strip_into(const u16* s, i32 n, u16* corners);
