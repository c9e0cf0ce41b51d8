#pragma once
// The software blitters: pixel routines that draw 8-bit palette images,
// packed images, masks, lines and rectangles straight into locked surface
// memory in 16-, 24- and 32-bit pixel formats.
//
// The module keeps one current pixel format (`set_format`); a caller drawing
// into memory of another format switches it first. Every routine takes the
// locked area it draws into as a BlitSurface and keeps its reads and writes
// inside that area and inside the source image: parts of a draw that fall
// outside are clipped, and an image whose block is shorter than its header
// says (or a packed image whose codes do not cover exactly its width x height
// positions) is refused without drawing anything.
//
// Image blocks (all little-endian, rows directly after each other):
//   8-bit image    u16 width, u16 height, width x height palette indices
//   packed image   u16 width, u16 height, then codes covering the positions
//                  row by row: 0-238 an opaque index, 239-247 a tint of the
//                  pixel below, 248 n skip n positions, 249-255 skip 256 - code;
//                  a skip may run on into the following rows
//   mask           u16 width, u16 height, one bit a pixel (lowest bit first,
//                  rows do not start a new byte)
//   16-bit image   u16 width, u16 height, width x height u16 pixels
//   translucent    u16 width, u16 height, width x height u16: low byte a
//                  palette index, high byte a signed level
//   raw image      u16 width, u16 height, pixels in the current format
#include <span>

#include "platform/types.h"

// A locked area of pixels: the address of its top-left pixel, the bytes from
// one row to the next, and its size in pixels.
struct BlitSurface {
  u8* bits = nullptr;
  i32 pitch = 0;
  i32 width = 0;
  i32 height = 0;
};

// Palette index to pixel of the current format, 256 entries each: `map16`
// for 2-byte pixels, `map32` for 3- and 4-byte pixels.
struct BlitMap {
  const u16* map16 = nullptr;
  const u32* map32 = nullptr;
};

// An inclusive rectangle.
struct BlitRect {
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A place in a packed stream: the next code, the end of the stream, and the
// positions still left of a skip run that a step ended inside.
struct PackedPos {
  const u8* at = nullptr;
  const u8* end = nullptr;
  u32 carry = 0;
};

class BlitAsm {
 public:
  using Image = std::span<const u8>;
  static constexpr int kLevelMin = -32;
  static constexpr int kLevelMax = 32;

  constexpr BlitAsm() = default;

  // --- Formats and conversions --------------------------------------------
  // Engine codes 2 (x1r5g5b5), 3 (r5g6b5), 5 (24-bit), 7 (32-bit); 0, 1, 4, 6
  // and 10 are the same layouts with red and blue exchanged; any other code
  // is laid out like 7. Before the first call no format is set and nothing
  // draws.
  void set_format(int code);
  int get_format() const { return format_code_; }
  int get_pixel_bytes() const { return pixel_bytes_; }
  // The mask that keeps, in every colour field, its lowest (width - n) bits
  // (n 0 to 8).
  u32 half_mask(int n) const { return half_[n < 0 ? 0 : n > 8 ? 8 : n]; }

  // Colour red + green x 256 + blue x 65,536 to a pixel and back. The way
  // back moves each field to the top of its byte; in 16-bit formats the low
  // bits then hold bits of the neighbouring field.
  u32 colour_to_pixel(u32 colour) const;
  u32 pixel_to_colour(u32 pixel) const;

  // Tint codes 239 to 247: half the pixel plus the top bit of no field (239,
  // 240), blue, green, blue and green, red, red and blue, red and green, or
  // all three. Other codes leave the pixel alone.
  u32 tint(int code, u32 pixel) const;
  void tint16(int code, u8* pixel) const;
  void tint24(int code, u8* pixel) const;
  void tint32(int code, u8* pixel) const;

  // Tables for shading by level -32 (black) through 0 (unchanged) to 32
  // (full intensity): 5-bit fields for codes 0 to 3, bytes for the others.
  void build_blend_tables(int code);
  // Entry (level, value) of the tables; `field` 0 red, 1 green, 2 blue.
  u16 blend16(int field, int level, int value) const;
  u8 blend8(int level, int value) const;

  // --- Rectangles (inclusive corners; x1 > x2 or y1 > y2 is empty) ----------
  void fill_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, u32 pixel) const;
  // Every pixel moves toward `colour` (a pixel value), keeping 2^-n of itself.
  void fade_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, int n, u32 colour) const;
  void shade_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, int level);
  // Copies the rectangle from `src` at the same position, plainly or shaded.
  void copy_rect(const BlitSurface& s, const BlitSurface& src, int x1, int y1, int x2, int y2) const;
  void shade_copy(const BlitSurface& s, const BlitSurface& src, int x1, int y1, int x2, int y2, int level);
  // Moves the rectangle to (to_x, to_y) inside one surface; overlaps are safe.
  void move_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, int to_x, int to_y) const;
  // Writes a raw image of the rectangle (clipped to the surface) into `out`;
  // false when `out` is too small.
  bool grab_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, std::span<u8> out) const;

  // Plots from (x1, y1) to (x2, y2) where 0 <= x < clip_w and 0 <= y < clip_h.
  void draw_line(const BlitSurface& s, int clip_w, int clip_h, int x1, int y1, int x2, int y2, u32 pixel) const;
  // The same on a surface of one byte a pixel.
  void draw_line8(const BlitSurface& s, int clip_w, int clip_h, int x1, int y1, int x2, int y2, u8 pixel) const;

  // --- 8-bit images ---------------------------------------------------------
  // The image at (x, y); keyed draws leave index 255 untouched; mirrored
  // draws reverse it left to right. Part forms draw only the picture's
  // rectangle `part` (in the mirrored picture for mirrored forms), placed at
  // (x + part.x1, y + part.y1). False when refused.
  bool draw_image(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_image_keyed(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_image_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_image_keyed_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_image_part(const BlitSurface& s, int x, int y, Image image, BlitRect part, const BlitMap& map) const;
  bool draw_image_keyed_part(const BlitSurface& s, int x, int y, Image image, BlitRect part, const BlitMap& map) const;
  bool draw_image_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                const BlitMap& map) const;
  bool draw_image_keyed_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                      const BlitMap& map) const;
  // Keyed draw where index 255 takes the pixel of `background` at the same
  // place.
  bool draw_over_background(const BlitSurface& s, const BlitSurface& background, int x, int y, Image image,
                            const BlitMap& map) const;
  // The image as a diamond: pairs of source pixels step one row down and two
  // pixels right; every second row the rows start two pixels further left.
  // The part form draws only inside `clip` (surface coordinates).
  bool draw_diagonal(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_diagonal_part(const BlitSurface& s, int x, int y, Image image, BlitRect clip, const BlitMap& map) const;

  // --- Packed images --------------------------------------------------------
  bool draw_packed(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_packed_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_packed_part(const BlitSurface& s, int x, int y, Image image, BlitRect part, const BlitMap& map) const;
  bool draw_packed_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                 const BlitMap& map) const;
  // 16-bit only: opaque codes are blended half and half with the pixel below.
  bool draw_packed_half(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_packed_half_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const;
  bool draw_packed_half_part(const BlitSurface& s, int x, int y, Image image, BlitRect part, const BlitMap& map) const;
  bool draw_packed_half_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                      const BlitMap& map) const;
  // Onto one byte a pixel: every code below 248 through the byte map.
  bool draw_packed8(const BlitSurface& s, int x, int y, Image image, const u8* map8) const;
  // True when the codes cover exactly width x height positions.
  static bool check_packed(Image image);
  // The code at (x, y), or 255 when that place lies in a skip or outside.
  static int packed_code_at(Image image, int x, int y);
  // Steps over `count` positions; false when the stream ends first.
  static bool skip_packed(PackedPos& pos, u32 count);

  // --- Masks, 16-bit, translucent and raw images ---------------------------
  bool draw_mask2(const BlitSurface& s, int x, int y, Image mask, u32 set_pixel, u32 clear_pixel) const;
  bool draw_mask(const BlitSurface& s, int x, int y, Image mask, u32 pixel) const;
  // 16-bit only: every pixel except the colour key.
  bool draw_image16_keyed(const BlitSurface& s, int x, int y, Image image) const;
  bool draw_image16_keyed_part(const BlitSurface& s, int x, int y, Image image, BlitRect part) const;
  // 16-bit only: table[n x 256 + index] + ((pixel >> n) & half_mask(n)), n the
  // level (translucent) or the level halved (translucent2). Levels outside 0
  // to 8, and entries past the table, leave the pixel untouched.
  bool draw_translucent(const BlitSurface& s, int x, int y, Image image, std::span<const u16> table) const;
  bool draw_translucent_mirrored(const BlitSurface& s, int x, int y, Image image, std::span<const u16> table) const;
  bool draw_translucent_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                             std::span<const u16> table) const;
  bool draw_translucent_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                      std::span<const u16> table) const;
  bool draw_translucent2(const BlitSurface& s, int x, int y, Image image, std::span<const u16> table) const;
  bool draw_translucent2_mirrored(const BlitSurface& s, int x, int y, Image image, std::span<const u16> table) const;
  bool draw_translucent2_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                              std::span<const u16> table) const;
  bool draw_translucent2_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                       std::span<const u16> table) const;
  bool put_raw(const BlitSurface& s, int x, int y, Image raw) const;
  bool put_raw_part(const BlitSurface& s, int x, int y, Image raw, BlitRect part) const;

  // A stored pair that no routine reads.
  void set_pair(i32 a, i32 b) {
    pair_[0] = a;
    pair_[1] = b;
  }
  void get_pair(i32* a, i32* b) const {
    *a = pair_[0];
    *b = pair_[1];
  }

  // Lets Bitmap::get_pixel read through packed_code_at.
  static void install_pixel_reader();

 private:
  friend struct BlitKernels;

  struct Field {
    u8 shift = 0;
    u8 bits = 0;
  };

  int format_code_ = -1;
  int pixel_bytes_ = 0;
  Field fields_[3] = {};  // red, green, blue
  u32 half_[9] = {};
  u32 tint_bits_[9] = {};
  // The 16-bit key skipped by the 16-bit image draws; nothing changes it.
  u16 colour_key_ = 0;
  i32 pair_[2] = {};

  int blend16_code_ = -1;  // the 16-bit layout the field tables were built for
  bool blend8_ready_ = false;
  u16 blend_red_[65 * 32] = {};
  u16 blend_green_[65 * 32] = {};
  u16 blend_blue_[65 * 32] = {};
  u8 blend_byte_[65 * 256] = {};
};

extern BlitAsm blit_asm;
