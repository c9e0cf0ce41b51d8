/*
 * Software drawing into 16-, 24- and 32-bit surfaces, with a few routines for 8-bit ones.
 * set_format fixes the pixel layout and the masks that the other routines share, so it has to run
 * before they draw. A draw call checks its image block, clips the picture to the surface, picks a
 * template instance by pixel size and walks the visible pixels with a small per-pixel operation.
 * Image blocks start with a 16-bit width and height, followed by raw pixels, mask bits or packed
 * codes. Image routines answer false for a bad block or a missing map, and true when nothing was
 * visible.
 */
#include "app/blit_asm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/bitmap.h"
#include "platform/bytes.h"

// Constant-initialised, so the object can be used from the static constructors of other files
// without an ordering problem.
constinit BlitAsm blit_asm;

namespace {

// Field positions of each format code: bytes a pixel, then shift and width
// of red, green and blue.
struct Layout {
  u8 bytes;
  u8 shift[3];
  u8 bits[3];
};

// Codes 0 to 3 are the 16-bit layouts, the only ones build_blend_tables gives five-bit tables. A
// code without a case of its own gets four bytes with red in bits 16 to 23.
Layout layout_of(int code) {
  switch (code) {
    case 0:
      return {2, {0, 5, 10}, {5, 5, 5}};
    case 1:
      return {2, {0, 5, 11}, {5, 6, 5}};
    case 2:
      return {2, {10, 5, 0}, {5, 5, 5}};
    case 3:
      return {2, {11, 5, 0}, {5, 6, 5}};
    case 4:
      return {3, {0, 8, 16}, {8, 8, 8}};
    case 5:
      return {3, {16, 8, 0}, {8, 8, 8}};
    case 6:
    case 10:
      return {4, {0, 8, 16}, {8, 8, 8}};
    default:
      return {4, {16, 8, 0}, {8, 8, 8}};
  }
}

// Multi-byte pixels go through memcpy because image data and surface rows need not be aligned for
// the wider type.
template <int B>
inline u32 load(const u8* p) {
  if constexpr (B == 1) {
    return *p;
  } else if constexpr (B == 2) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
  } else if constexpr (B == 3) {
    return le::u24_at(p);
  } else {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

template <int B>
inline void store(u8* p, u32 v) {
  if constexpr (B == 1) {
    *p = u8(v);
  } else if constexpr (B == 2) {
    u16 w = u16(v);
    std::memcpy(p, &w, 2);
  } else if constexpr (B == 3) {
    le::put_u24(p, v);
  } else {
    std::memcpy(p, &v, 4);
  }
}

inline u16 read16(const u8* p) { return le::u16_at(p); }

// The coordinates are i64 so that the products with the pitch and pixel size are not formed in 32
// bits. Nothing is checked here; callers clip first.
template <int B>
inline u8* address(const BlitSurface& s, i64 x, i64 y) {
  return s.bits + y * s.pitch + x * B;
}

bool usable(const BlitSurface& s) { return s.bits && s.width > 0 && s.height > 0; }

// Calls f with the pixel size as a compile-time constant.
template <class F>
bool by_size(int bytes, F&& f) {
  // Each size instantiates f separately, so the pixel loops carry no size test. Another size, such
  // as the 0 of an unset format, runs nothing and answers false.
  switch (bytes) {
    case 2:
      return f(std::integral_constant<int, 2>{});
    case 3:
      return f(std::integral_constant<int, 3>{});
    case 4:
      return f(std::integral_constant<int, 4>{});
    default:
      return false;
  }
}

template <int B>
inline u32 mapped(const BlitMap& m, u8 index) {
  if constexpr (B == 2) {
    return m.map16[index];
  } else {
    return m.map32[index];
  }
}

// mapped reads map16 for two-byte pixels and map32 for the wider ones, so only the table that will
// be read has to be present.
bool map_ready(const BlitMap& m, int bytes) { return bytes == 2 ? m.map16 != nullptr : m.map32 != nullptr; }

// Width and height of an image block whose pixels take `bits` bits each;
// false when the block is shorter than its header says.
bool image_size(BlitAsm::Image image, u32 bits, int& w, int& h) {
  // The four header bytes must exist before they are read. The size is rounded up to whole bytes:
  // a 10 x 3 mask at 1 bit needs 30 bits, so 4 bytes after the header. Extra bytes are accepted.
  if (image.size() < 4) return false;
  w = read16(image.data());
  h = read16(image.data() + 2);
  u64 need = (u64(w) * u64(h) * bits + 7) / 8;
  return image.size() - 4 >= need;
}

// The visible part of a picture: columns u0..u1 and rows v0..v1 of the
// picture, drawn at (x + u, y + v).
struct Clip {
  int u0 = 0, u1 = -1, v0 = 0, v1 = -1;
  bool empty() const { return u0 > u1 || v0 > v1; }
};

// `part` in picture coordinates, limited to the picture and to a w x h area.
Clip clip_picture(int pic_w, int pic_h, BlitRect part, int x, int y, int w, int h) {
  // Worked in i64 because x, y or the part may be extreme values. A picture 10 wide at x = -3 on
  // an area 5 wide gives u0 = 3 and u1 = min(9, 4 + 3) = 7, which lands on columns 0 to 4.
  i64 u0 = std::max<i64>({part.x1, 0, -i64(x)});
  i64 u1 = std::min<i64>({part.x2, pic_w - 1, i64(w) - 1 - x});
  i64 v0 = std::max<i64>({part.y1, 0, -i64(y)});
  i64 v1 = std::min<i64>({part.y2, pic_h - 1, i64(h) - 1 - y});
  Clip c;
  // The default Clip is empty, so callers need only one test before they walk.
  if (u0 > u1 || v0 > v1) return c;
  c.u0 = int(u0);
  c.u1 = int(u1);
  c.v0 = int(v0);
  c.v1 = int(v1);
  return c;
}

BlitRect whole(int w, int h) { return {0, 0, w - 1, h - 1}; }

// A rectangle limited to a w x h area; false when nothing is left.
bool clip_rect(int& x1, int& y1, int& x2, int& y2, int w, int h) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, w - 1);
  y2 = std::min(y2, h - 1);
  return x1 <= x2 && y1 <= y2;
}

// Walks the visible pixels of a picture: op(source index, destination
// pixel, destination x, destination y), the source index counting pixels
// row by row in the unmirrored image.
template <int B, bool Mirror, class Op>
void walk_image(const BlitSurface& s, int x, int y, int pic_w, const Clip& c, Op op) {
  // The clip counts columns as drawn, not as stored. With mirroring, drawn column u takes stored
  // column pic_w - 1 - u, so a part rectangle picks the same screen area either way.
  for (int v = c.v0; v <= c.v1; ++v) {
    u8* d = address<B>(s, i64(x) + c.u0, i64(y) + v);
    u64 row = u64(v) * u64(pic_w);
    for (int u = c.u0; u <= c.u1; ++u, d += B) {
      u64 src = row + u64(Mirror ? pic_w - 1 - u : u);
      op(src, d, x + u, y + v);
    }
  }
}

// Walks a checked packed stream over the visible part `c`: op(code,
// destination pixel) for every code below 248 that falls inside it.
template <int B, bool Mirror, class Op>
void walk_packed(const BlitSurface& s, int x, int y, const u8* codes, int w, const Clip& c, Op op) {
  // Visible source columns.
  int lo = Mirror ? w - 1 - c.u1 : c.u0;
  // The clip is in drawn columns but the stream runs in stored order, so mirroring swaps the ends:
  // for w = 10 and drawn columns 2 to 4, the stored columns are 5 to 7.
  int hi = Mirror ? w - 1 - c.u0 : c.u1;
  u32 u = 0;
  int v = 0;
  u8* row = nullptr;  // the surface row of image row v while it shows
  auto enter_row = [&] { row = v >= c.v0 && v <= c.v1 ? address<B>(s, 0, i64(y) + v) : nullptr; };
  enter_row();
  // The stream end is not tested in this loop. check_packed must have accepted the image, and c.v1
  // must lie inside it, so that codes remain for every row still to be walked.
  while (v <= c.v1) {
    u8 code = *codes;
    if (code < 248) {
      // A run of pixel codes up to the end of the row: every byte looked at
      // covers a position of this row, so the stream holds it.
      u32 room = u32(w) - u, n = 1;
      while (n < room && codes[n] < 248) ++n;
      // Rows above the visible part have a null row: their codes are still consumed to keep the
      // position right, but none is drawn.
      if (row) {
        // The run covers stored columns u to u + n - 1; cutting it to lo..hi once avoids a clip
        // test for each pixel.
        i64 first = std::max<i64>(u, lo), last = std::min<i64>(i64(u) + n - 1, hi);
        for (i64 k = first; k <= last; ++k) op(codes[k - u], row + (x + (Mirror ? w - 1 - k : k)) * B);
      }
      codes += n;
      u += n;
      if (u == u32(w)) {
        u = 0;
        ++v;
        enter_row();
      }
    } else {
      ++codes;
      // Code 248 takes its length from the next byte, 0 to 255. Codes 249 to 255 hold the length
      // themselves: 250 skips 6 positions and 255 skips 1.
      u32 n = code == 248 ? *codes++ : 256u - code;
      u += n;
      // A skip may run over several rows. With w = 10 and u = 7, a skip of 25 gives u = 32, which
      // moves down 3 rows and on to column 2.
      if (u >= u32(w)) {
        v += int(u / u32(w));
        u %= u32(w);
        enter_row();
      }
    }
  }
}

}  // namespace

// The routines that need the module's private tables.
struct BlitKernels {
  template <int B>
  static void tint_at(const BlitAsm& a, int code, u8* p) {
    store<B>(p, a.tint(code, load<B>(p)));
  }

  // Moves the colour fields of one pixel through the tables of build_blend_tables, which must
  // already match the format. Each level owns one row of a table, and level -32 is row 0.
  template <int B>
  static u32 shade(const BlitAsm& a, u32 p, int level) {
    if constexpr (B == 2) {
      // The fields are reduced to their top five bits, since the 16-bit tables have 32 entries a
      // level. The entries are already shifted into place, so the three can simply be joined.
      int base = (level + 32) * 32;
      const BlitAsm::Field* f = a.fields_;
      u32 r = (p >> (f[0].shift + f[0].bits - 5)) & 31;
      u32 g = (p >> (f[1].shift + f[1].bits - 5)) & 31;
      u32 b = (p >> (f[2].shift + f[2].bits - 5)) & 31;
      return u32(a.blend_red_[base + r] | a.blend_green_[base + g] | a.blend_blue_[base + b]);
    } else {
      int base = (level + 32) * 256;
      // The top byte is not a colour field and passes through unchanged.
      u32 out = p & 0xFF000000u;
      for (const BlitAsm::Field& f : a.fields_) out |= u32(a.blend_byte_[base + ((p >> f.shift) & 0xFF)]) << f.shift;
      return out;
    }
  }

  // The checks come in a fixed order: a bad image or a missing map answers false even when the
  // surface is unusable, while an unusable surface or an empty clip counts as done.
  template <int B, bool Mirror, bool Keyed>
  static bool image(const BlitSurface& s, int x, int y, BlitAsm::Image image, BlitRect part, const BlitMap& map,
                    const BlitSurface* background) {
    int w, h;
    if (!image_size(image, 8, w, h) || !map_ready(map, B)) return false;
    if (!usable(s)) return true;
    int cw = s.width, ch = s.height;
    if (background) {
      if (!usable(*background)) return true;
      // The background is read at the same coordinates as the surface is written, so the drawing
      // area is what both of them cover.
      cw = std::min(cw, background->width);
      ch = std::min(ch, background->height);
    }
    Clip c = clip_picture(w, h, part, x, y, cw, ch);
    if (c.empty()) return true;
    const u8* px = image.data() + 4;
    if (background) {
      walk_image<B, Mirror>(s, x, y, w, c, [&](u64 i, u8* d, int dx, int dy) {
        // Index 255 is a hole and takes the background's pixel, so every visible pixel of the
        // picture's rectangle is written, whatever the surface held before.
        u8 index = px[i];
        store<B>(d, index == 255 ? load<B>(address<B>(*background, dx, dy)) : mapped<B>(map, index));
      });
    } else {
      walk_image<B, Mirror>(s, x, y, w, c, [&](u64 i, u8* d, int, int) {
        u8 index = px[i];
        // A select rather than a branch: holes in sprites are too irregular
        // to predict.
        if (Keyed) {
          // keep is all ones for index 255 and zero otherwise. The map is read in both cases, so
          // it needs an entry for 255 although that entry is never shown.
          u32 keep = 0u - u32(index == 255);
          store<B>(d, (load<B>(d) & keep) | (mapped<B>(map, index) & ~keep));
        } else {
          store<B>(d, mapped<B>(map, index));
        }
      });
    }
    return true;
  }

  // Kind: 0 plain, 1 half-blended (16-bit), 2 byte map.
  template <int B, bool Mirror, int Kind>
  static bool packed(const BlitAsm& a, const BlitSurface& s, int x, int y, BlitAsm::Image image, BlitRect part,
                     const BlitMap& map, const u8* map8) {
    // This has to come before the walk, because walk_packed trusts the stream to cover exactly the
    // image's positions.
    if (!BlitAsm::check_packed(image)) return false;
    if constexpr (Kind == 2) {
      if (!map8) return false;
    } else {
      if (!map_ready(map, B)) return false;
    }
    if (!usable(s)) return true;
    int w = read16(image.data()), h = read16(image.data() + 2);
    Clip c = clip_picture(w, h, part, x, y, s.width, s.height);
    if (c.empty()) return true;
    const u8* codes = image.data() + 4;
    // With a byte map the codes 239 to 247 are looked up like the others, so no tint applies and
    // map8 needs entries up to 247.
    if constexpr (Kind == 2) {
      walk_packed<1, Mirror>(s, x, y, codes, w, c, [&](u8 code, u8* d) { *d = map8[code]; });
    } else if constexpr (Kind == 1) {
      // Both pixels are halved and masked before they are added, so no field can carry into its
      // neighbour: five-bit values 31 and 20 become 15 + 10 = 25.
      u32 m = a.half_[1];
      walk_packed<B, Mirror>(s, x, y, codes, w, c, [&](u8 code, u8* d) {
        if (code < 239)
          store<B>(d, ((mapped<B>(map, code) >> 1) & m) + ((load<B>(d) >> 1) & m));
        else
          tint_at<B>(a, code, d);
      });
    } else {
      walk_packed<B, Mirror>(s, x, y, codes, w, c, [&](u8 code, u8* d) {
        if (code < 239)
          store<B>(d, mapped<B>(map, code));
        else
          tint_at<B>(a, code, d);
      });
    }
    return true;
  }

  // Draws 16-bit codes whose low byte is a colour index and whose high byte is a signed level.
  // Level n keeps the destination divided by 2 to the power n and adds the table's entry for that
  // level and index.
  template <bool Mirror, bool Halved>
  static bool translucent(const BlitAsm& a, const BlitSurface& s, int x, int y, BlitAsm::Image image, BlitRect part,
                          std::span<const u16> table) {
    int w, h;
    if (a.pixel_bytes_ != 2 || !image_size(image, 16, w, h)) return false;
    if (!usable(s)) return true;
    Clip c = clip_picture(w, h, part, x, y, s.width, s.height);
    if (c.empty()) return true;
    const u8* px = image.data() + 4;
    walk_image<2, Mirror>(s, x, y, w, c, [&](u64 i, u8* d, int, int) {
      u16 code = read16(px + i * 2);
      int n = i8(code >> 8);
      // Halving the level also changes the table row. Code 0x0310 has level 3 and reads entry 3 *
      // 256 + 16 = 784; halved it has level 1, reads entry 272 and keeps half of the destination
      // instead of an eighth.
      if (Halved) n >>= 1;  // arithmetic: the level's sign is kept
      // Levels outside 0 to 8 leave the surface as it is, which is how holes are stored. The limit
      // also keeps the index into half_ in range.
      if (n < 0 || n > 8) return;
      u64 t = u64(n) * 256 + (code & 0xFF);
      // A table shorter than nine rows of 256 is allowed; codes beyond its end draw nothing.
      if (t >= table.size()) return;
      // The sum is not limited, so table entries must leave room in each field for the part of the
      // destination that is kept.
      store<2>(d, table[t] + ((load<2>(d) >> n) & a.half_[n]));
    });
    return true;
  }

  // Lays the picture out slanted: along a picture row, each pair of pixels goes two columns right
  // and one row down. Index 255 is no hole here. The clip rectangle must already lie inside the
  // surface, as it is the only bound tested.
  template <int B>
  static void diagonal(const BlitSurface& s, int x, int y, const u8* px, int w, int h, const BlitMap& map,
                       const BlitRect& clip) {
    // Picture rows are taken in pairs that share a start column, and each pair starts two columns
    // further left. For h = 4 the rows start at (x + 2, y), (x + 2, y + 1), (x, y + 1) and (x, y +
    // 2).
    i64 x0 = i64(x) + ((h - 1) & ~1);
    // An odd last row is left out here, and an odd last column by the w / 2 below.
    for (int r = 0; r < (h / 2) * 2; ++r) {
      i64 cx = x0 - 2 * (r / 2);
      i64 cy = i64(y) + (r + 1) / 2;
      const u8* src = px + i64(r) * w;
      for (int j = 0; j < w / 2; ++j, cx += 2, ++cy) {
        if (cy < clip.y1 || cy > clip.y2) continue;
        for (int k = 0; k < 2; ++k) {
          i64 dx = cx + k;
          if (dx >= clip.x1 && dx <= clip.x2) store<B>(address<B>(s, dx, cy), mapped<B>(map, src[2 * j + k]));
        }
      }
    }
  }
};

// --- Formats and conversions ------------------------------------------------

void BlitAsm::set_format(int code) {
  // The blend tables are not rebuilt here. shade_rect and shade_copy notice the changed code and
  // rebuild them when they next need them.
  Layout l = layout_of(code);
  format_code_ = code;
  pixel_bytes_ = l.bytes;
  for (int f = 0; f < 3; ++f) fields_[f] = {l.shift[f], l.bits[f]};
  // half_[n] keeps what belongs to each field after a pixel is shifted right by n, and removes
  // bits that slid in from the field above. For code 1 and n = 1 it is 0x7BEF. A field no wider
  // than n contributes nothing, so its mask part is zero.
  for (int n = 0; n <= 8; ++n) {
    u32 m = 0;
    for (const Field& f : fields_)
      if (f.bits > n) m |= ((1u << (f.bits - n)) - 1) << f.shift;
    half_[n] = m;
  }
  u32 top_red = 1u << (fields_[0].shift + fields_[0].bits - 1);
  u32 top_green = 1u << (fields_[1].shift + fields_[1].bits - 1);
  u32 top_blue = 1u << (fields_[2].shift + fields_[2].bits - 1);
  // Indexed by code - 239, with the top bit of each field the tint raises. Codes 239 and 240 have
  // no bits and therefore only darken.
  const u32 tints[9] = {0,
                        0,
                        top_blue,
                        top_green,
                        top_blue | top_green,
                        top_red,
                        top_red | top_blue,
                        top_red | top_green,
                        top_red | top_green | top_blue};
  std::copy(tints, tints + 9, tint_bits_);
}

u32 BlitAsm::colour_to_pixel(u32 colour) const {
  if (!pixel_bytes_) return 0;
  u32 p = 0;
  // Field f comes from byte f of the colour, so red is the lowest byte. Low bits that do not fit
  // are cut, not rounded: 0xFF becomes 31 in a five-bit field, and so does 0xF8.
  for (int f = 0; f < 3; ++f) {
    u32 c = (colour >> (8 * f)) & 0xFF;
    p |= (c >> (8 - fields_[f].bits)) << fields_[f].shift;
  }
  return p;
}

u32 BlitAsm::pixel_to_colour(u32 pixel) const {
  if (!pixel_bytes_) return 0;
  u32 colour = 0;
  for (int f = 0; f < 3; ++f) {
    // Each field is moved until its top bit is bit 7. For code 1, red ends at bit 5 and goes up by
    // 3, while green ends at bit 11 and comes down by 3. No field is stretched to the full range,
    // so a five-bit 31 gives 0xF8 in red.
    int top = fields_[f].shift + fields_[f].bits;
    u32 c = top >= 8 ? pixel >> (top - 8) : pixel << (8 - top);
    colour |= (c & 0xFF) << (8 * f);
  }
  return colour;
}

u32 BlitAsm::tint(int code, u32 pixel) const {
  if (code < 239 || code > 247) return pixel;
  // Halving leaves the top bit of each field clear, so setting it adds half the range. With code
  // 244, a five-bit red of 20 becomes 10 + 16 = 26 while green and blue are only halved.
  return ((pixel >> 1) & half_[1]) | tint_bits_[code - 239];
}

void BlitAsm::tint16(int code, u8* pixel) const { BlitKernels::tint_at<2>(*this, code, pixel); }
void BlitAsm::tint24(int code, u8* pixel) const { BlitKernels::tint_at<3>(*this, code, pixel); }
void BlitAsm::tint32(int code, u8* pixel) const { BlitKernels::tint_at<4>(*this, code, pixel); }

void BlitAsm::build_blend_tables(int code) {
  if (code >= 0 && code <= 3) {
    Layout l = layout_of(code);
    u16* tables[3] = {blend_red_, blend_green_, blend_blue_};
    for (int level = kLevelMin; level <= kLevelMax; ++level) {
      for (int v = 0; v < 32; ++v) {
        // Levels up to 0 scale towards black and higher ones move towards full. A value of 20
        // becomes 20 * 16 / 32 = 10 at level -16 and (320 + 496) / 32 = 25 at level 16.
        int t = level <= 0 ? v * (level + 32) / 32 : (v * (32 - level) + level * 31) / 32;
        for (int f = 0; f < 3; ++f) tables[f][(level + 32) * 32 + v] = u16(t << (l.shift[f] + l.bits[f] - 5));
      }
    }
    // These entries are tied to the field positions of one format, so the code is remembered and
    // compared before use.
    blend16_code_ = code;
  } else {
    for (int level = kLevelMin; level <= kLevelMax; ++level) {
      for (int v = 0; v < 256; ++v) {
        int t = level <= 0 ? v * (level + 32) / 32 : (v * (32 - level) + level * 255) / 32;
        blend_byte_[(level + 32) * 256 + v] = u8(t);
      }
    }
    // Byte values do not depend on where a field sits, so one table serves the 24- and 32-bit
    // formats and a flag is enough.
    blend8_ready_ = true;
  }
}

u16 BlitAsm::blend16(int field, int level, int value) const {
  const u16* tables[3] = {blend_red_, blend_green_, blend_blue_};
  // Field and level are clamped, but the value is wrapped to five bits. The tables are read as
  // last built; this call does not build them.
  return tables[std::clamp(field, 0, 2)][(std::clamp(level, kLevelMin, kLevelMax) + 32) * 32 + (value & 31)];
}

u8 BlitAsm::blend8(int level, int value) const {
  return blend_byte_[(std::clamp(level, kLevelMin, kLevelMax) + 32) * 256 + (value & 255)];
}

// --- Rectangles -------------------------------------------------------------

void BlitAsm::fill_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, u32 pixel) const {
  // Both corners belong to the rectangle here and in the other rectangle routines, and clip_rect
  // changes the local copies of the coordinates.
  if (!usable(s) || !clip_rect(x1, y1, x2, y2, s.width, s.height)) return;
  int cols = x2 - x1 + 1;
  by_size(pixel_bytes_, [&](auto bytes) {
    constexpr int B = decltype(bytes)::value;
    for (int y = y1; y <= y2; ++y) {
      u8* d = address<B>(s, x1, y);
      int n = cols;
      if constexpr (B == 2) {
        // Two pixels a 32-bit store once the address is 4-aligned.
        if ((reinterpret_cast<std::uintptr_t>(d) & 2) && n) {
          store<2>(d, pixel);
          d += 2;
          --n;
        }
        // After the single leading pixel, n may be odd, so one pixel can be left for the store
        // after the loop.
        u32 two = (pixel & 0xFFFF) | pixel << 16;
        for (; n >= 2; n -= 2, d += 4) store<4>(d, two);
        if (n) store<2>(d, pixel);
      } else {
        for (; n > 0; --n, d += B) store<B>(d, pixel);
      }
    }
    return true;
  });
}

void BlitAsm::fade_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, int n, u32 colour) const {
  if (!usable(s) || !clip_rect(x1, y1, x2, y2, s.width, s.height)) return;
  n = std::clamp(n, 0, 8);
  u32 m = half_[n];
  // The colour's share is worked out once, as a pixel value in the surface's format. With n = 2,
  // an 8-bit field of 80 and a colour of 200 gives 20 + (200 - 50) = 170. At n = 0 the colour has
  // no share, and at n = 8 it replaces the pixel's fields.
  u32 keep = colour - ((colour >> n) & m);
  by_size(pixel_bytes_, [&](auto bytes) {
    constexpr int B = decltype(bytes)::value;
    for (int y = y1; y <= y2; ++y) {
      u8* d = address<B>(s, x1, y);
      for (int x = x1; x <= x2; ++x, d += B) store<B>(d, ((load<B>(d) >> n) & m) + keep);
    }
    return true;
  });
}

void BlitAsm::shade_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, int level) {
  if (!usable(s) || !clip_rect(x1, y1, x2, y2, s.width, s.height)) return;
  level = std::clamp(level, kLevelMin, kLevelMax);
  // The 16-bit tables are stale when the format code differs from the one they were built for; the
  // byte table is built once. This is why the shading routines are not const.
  if (pixel_bytes_ == 2 ? blend16_code_ != format_code_ : !blend8_ready_) build_blend_tables(format_code_);
  by_size(pixel_bytes_, [&](auto bytes) {
    constexpr int B = decltype(bytes)::value;
    for (int y = y1; y <= y2; ++y) {
      u8* d = address<B>(s, x1, y);
      for (int x = x1; x <= x2; ++x, d += B) store<B>(d, BlitKernels::shade<B>(*this, load<B>(d), level));
    }
    return true;
  });
}

void BlitAsm::copy_rect(const BlitSurface& s, const BlitSurface& src, int x1, int y1, int x2, int y2) const {
  if (!usable(s) || !usable(src)) return;
  // The same coordinates are used on both surfaces, so the rectangle is limited to the smaller
  // width and height. Bytes are copied unconverted, so both must hold the current format.
  if (!clip_rect(x1, y1, x2, y2, std::min(s.width, src.width), std::min(s.height, src.height))) return;
  if (!pixel_bytes_) return;
  size_t row_bytes = size_t(x2 - x1 + 1) * pixel_bytes_;
  for (int y = y1; y <= y2; ++y) {
    std::memmove(s.bits + i64(y) * s.pitch + i64(x1) * pixel_bytes_,
                 src.bits + i64(y) * src.pitch + i64(x1) * pixel_bytes_, row_bytes);
  }
}

void BlitAsm::shade_copy(const BlitSurface& s, const BlitSurface& src, int x1, int y1, int x2, int y2, int level) {
  if (!usable(s) || !usable(src)) return;
  if (!clip_rect(x1, y1, x2, y2, std::min(s.width, src.width), std::min(s.height, src.height))) return;
  level = std::clamp(level, kLevelMin, kLevelMax);
  if (pixel_bytes_ == 2 ? blend16_code_ != format_code_ : !blend8_ready_) build_blend_tables(format_code_);
  by_size(pixel_bytes_, [&](auto bytes) {
    constexpr int B = decltype(bytes)::value;
    for (int y = y1; y <= y2; ++y) {
      u8* d = address<B>(s, x1, y);
      const u8* p = address<B>(src, x1, y);
      // Only src is read for the shading, so repeated calls from the same source do not add up as
      // repeated shade_rect calls do.
      for (int x = x1; x <= x2; ++x, d += B, p += B) store<B>(d, BlitKernels::shade<B>(*this, load<B>(p), level));
    }
    return true;
  });
}

void BlitAsm::move_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, int to_x, int to_y) const {
  if (!usable(s) || !pixel_bytes_) return;
  // The offset also limits the source: on a surface 100 wide, columns 0 to 99 moved to 30 have ox
  // = 30 and shrink to columns 0 to 69.
  i64 ox = i64(to_x) - x1, oy = i64(to_y) - y1;
  // Source columns and rows whose source and destination both lie inside.
  i64 sx1 = std::max<i64>({x1, 0, -ox}), sx2 = std::min<i64>({x2, s.width - 1, s.width - 1 - ox});
  i64 sy1 = std::max<i64>({y1, 0, -oy}), sy2 = std::min<i64>({y2, s.height - 1, s.height - 1 - oy});
  if (sx1 > sx2 || sy1 > sy2) return;
  size_t row_bytes = size_t(sx2 - sx1 + 1) * pixel_bytes_;
  auto row = [&](i64 y) {
    // Source and destination overlap within a row when the move is purely sideways, which memmove
    // handles; the order of the rows below deals with overlap between rows.
    std::memmove(s.bits + (y + oy) * s.pitch + (sx1 + ox) * pixel_bytes_, s.bits + y * s.pitch + sx1 * pixel_bytes_,
                 row_bytes);
  };
  // A destination after the source in memory is copied from the last row up,
  // so no row is overwritten before it has moved.
  if (oy * s.pitch + ox * pixel_bytes_ > 0) {
    for (i64 y = sy2; y >= sy1; --y) row(y);
  } else {
    for (i64 y = sy1; y <= sy2; ++y) row(y);
  }
}

bool BlitAsm::grab_rect(const BlitSurface& s, int x1, int y1, int x2, int y2, std::span<u8> out) const {
  if (!pixel_bytes_ || out.size() < 4) return false;
  // A rectangle that lies outside the surface, or an unusable surface, still succeeds and writes a
  // header of 0 x 0.
  int w = 0, h = 0;
  if (usable(s) && clip_rect(x1, y1, x2, y2, s.width, s.height)) {
    w = x2 - x1 + 1;
    h = y2 - y1 + 1;
  }
  if (w > 0xFFFF || h > 0xFFFF) return false;
  size_t row_bytes = size_t(w) * pixel_bytes_;
  // The size is tested before the first write, so a refusal leaves the buffer untouched. The
  // result has the layout that put_raw reads back under the same format.
  if (out.size() - 4 < row_bytes * size_t(h)) return false;
  le::put(out.data(), u16(w));
  le::put(out.data() + 2, u16(h));
  for (int r = 0; r < h; ++r)
    std::memcpy(out.data() + 4 + r * row_bytes, s.bits + i64(y1 + r) * s.pitch + i64(x1) * pixel_bytes_, row_bytes);
  return true;
}

namespace {

// Steps along the longer axis and gathers the shorter one in e. For dx = 5 and dy = 2, e runs 2,
// 4, 6, so the third step moves sideways too and leaves 1, and the fifth does so again. Both end
// points are drawn, and equal end points give one pixel.
template <int B>
void plot_line(const BlitSurface& s, int clip_w, int clip_h, int x1, int y1, int x2, int y2, u32 pixel) {
  if (!usable(s)) return;
  i64 cw = std::min(clip_w, s.width), ch = std::min(clip_h, s.height);
  i64 x = x1, y = y1;
  i64 dx = std::abs(i64(x2) - x1), dy = std::abs(i64(y2) - y1);
  int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  auto plot = [&] {
    // Pixels are tested one at a time instead of shortening the line, so clipping does not change
    // its slope or rounding. The cost follows the full length, even off the surface.
    if (x >= 0 && x < cw && y >= 0 && y < ch) store<B>(address<B>(s, x, y), pixel);
  };
  plot();
  i64 e = 0;
  if (dx >= dy) {
    for (i64 i = 0; i < dx; ++i) {
      x += sx;
      e += dy;
      if (e >= dx) {
        e -= dx;
        y += sy;
      }
      plot();
    }
  } else {
    for (i64 i = 0; i < dy; ++i) {
      y += sy;
      e += dx;
      if (e >= dy) {
        e -= dy;
        x += sx;
      }
      plot();
    }
  }
}

}  // namespace

void BlitAsm::draw_line(const BlitSurface& s, int clip_w, int clip_h, int x1, int y1, int x2, int y2, u32 pixel) const {
  by_size(pixel_bytes_, [&](auto bytes) {
    plot_line<decltype(bytes)::value>(s, clip_w, clip_h, x1, y1, x2, y2, pixel);
    return true;
  });
}

void BlitAsm::draw_line8(const BlitSurface& s, int clip_w, int clip_h, int x1, int y1, int x2, int y2, u8 pixel) const {
  // Works on one-byte pixels whatever format is set.
  plot_line<1>(s, clip_w, clip_h, x1, y1, x2, y2, pixel);
}

// --- 8-bit images -----------------------------------------------------------

namespace {

template <bool Mirror, bool Keyed>
bool image_draw(const BlitAsm& a, const BlitSurface& s, int x, int y, BlitAsm::Image image, const BlitRect* part,
                const BlitMap& map, const BlitSurface* background = nullptr) {
  return by_size(a.get_pixel_bytes(), [&](auto bytes) {
    // A block too short for its header is taken as 0 x 0 only to form the rectangle;
    // BlitKernels::image then refuses it.
    int w = image.size() >= 4 ? read16(image.data()) : 0;
    int h = image.size() >= 4 ? read16(image.data() + 2) : 0;
    return BlitKernels::image<decltype(bytes)::value, Mirror, Keyed>(s, x, y, image, part ? *part : whole(w, h), map,
                                                                     background);
  });
}

}  // namespace

bool BlitAsm::draw_image(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return image_draw<false, false>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_image_keyed(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return image_draw<false, true>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_image_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return image_draw<true, false>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_image_keyed_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return image_draw<true, true>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_image_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                              const BlitMap& map) const {
  return image_draw<false, false>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_image_keyed_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                    const BlitMap& map) const {
  return image_draw<false, true>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_image_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                       const BlitMap& map) const {
  return image_draw<true, false>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_image_keyed_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                             const BlitMap& map) const {
  return image_draw<true, true>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_over_background(const BlitSurface& s, const BlitSurface& background, int x, int y, Image image,
                                   const BlitMap& map) const {
  return image_draw<false, true>(*this, s, x, y, image, nullptr, map, &background);
}

bool BlitAsm::draw_diagonal(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  // The widest possible rectangle leaves the surface as the only limit once draw_diagonal_part has
  // narrowed it.
  return draw_diagonal_part(s, x, y, image, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, map);
}

bool BlitAsm::draw_diagonal_part(const BlitSurface& s, int x, int y, Image image, BlitRect clip,
                                 const BlitMap& map) const {
  int w, h;
  if (!image_size(image, 8, w, h) || !map_ready(map, pixel_bytes_)) return false;
  if (!usable(s)) return true;
  // The kernel tests only against this rectangle, so without the narrowing it could write outside
  // the surface.
  clip.x1 = std::max(clip.x1, 0);
  clip.y1 = std::max(clip.y1, 0);
  clip.x2 = std::min(clip.x2, s.width - 1);
  clip.y2 = std::min(clip.y2, s.height - 1);
  return by_size(pixel_bytes_, [&](auto bytes) {
    BlitKernels::diagonal<decltype(bytes)::value>(s, x, y, image.data() + 4, w, h, map, clip);
    return true;
  });
}

// --- Packed images ----------------------------------------------------------

namespace {

template <bool Mirror, int Kind>
bool packed_draw(const BlitAsm& a, const BlitSurface& s, int x, int y, BlitAsm::Image image, const BlitRect* part,
                 const BlitMap& map, const u8* map8 = nullptr) {
  int w = image.size() >= 4 ? read16(image.data()) : 0;
  int h = image.size() >= 4 ? read16(image.data() + 2) : 0;
  BlitRect r = part ? *part : whole(w, h);
  if constexpr (Kind == 2) {
    // Writes one-byte pixels and does not look at the current format.
    return BlitKernels::packed<1, Mirror, 2>(a, s, x, y, image, r, map, map8);
  } else if constexpr (Kind == 1) {
    // Half-blending exists only for two-byte pixels; other formats answer false without drawing.
    if (a.get_pixel_bytes() != 2) return false;
    return BlitKernels::packed<2, Mirror, 1>(a, s, x, y, image, r, map, nullptr);
  } else {
    return by_size(a.get_pixel_bytes(), [&](auto bytes) {
      return BlitKernels::packed<decltype(bytes)::value, Mirror, 0>(a, s, x, y, image, r, map, nullptr);
    });
  }
}

}  // namespace

bool BlitAsm::draw_packed(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return packed_draw<false, 0>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_packed_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return packed_draw<true, 0>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_packed_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                               const BlitMap& map) const {
  return packed_draw<false, 0>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_packed_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                        const BlitMap& map) const {
  return packed_draw<true, 0>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_packed_half(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return packed_draw<false, 1>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_packed_half_mirrored(const BlitSurface& s, int x, int y, Image image, const BlitMap& map) const {
  return packed_draw<true, 1>(*this, s, x, y, image, nullptr, map);
}
bool BlitAsm::draw_packed_half_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                    const BlitMap& map) const {
  return packed_draw<false, 1>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_packed_half_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                             const BlitMap& map) const {
  return packed_draw<true, 1>(*this, s, x, y, image, &part, map);
}
bool BlitAsm::draw_packed8(const BlitSurface& s, int x, int y, Image image, const u8* map8) const {
  return packed_draw<false, 2>(*this, s, x, y, image, nullptr, {}, map8);
}

// Counts the positions that the codes cover without drawing. For a 4 x 2 image, the bytes 5, 253,
// 248, 4 cover 1 + 3 + 4 = 8 positions and pass. Bytes after the last position are ignored, and an
// image without area needs no codes.
bool BlitAsm::check_packed(Image image) {
  if (image.size() < 4) return false;
  u64 total = u64(read16(image.data())) * read16(image.data() + 2);
  const u8* p = image.data() + 4;
  const u8* end = image.data() + image.size();
  u64 pos = 0;
  while (pos < total) {
    if (p == end) return false;  // the codes end before the last position
    u8 code = *p++;
    if (code < 248) {
      ++pos;
    } else if (code == 248) {
      if (p == end) return false;
      pos += *p++;
    } else {
      pos += 256u - code;
    }
  }
  return pos == total;  // a skip past the last row overruns the image
}

// Moves count positions on. If a skip code reaches further, the rest stays in carry and is used up
// first by the next call: moving 5 into code 246, which covers 10, leaves a carry of 5. It tests
// the end itself, so it also works on an unchecked stream, and answers false when the codes run
// out.
bool BlitAsm::skip_packed(PackedPos& pos, u32 count) {
  if (count <= pos.carry) {
    pos.carry -= count;
    return true;
  }
  count -= pos.carry;
  pos.carry = 0;
  while (count > 0) {
    if (pos.at >= pos.end) return false;
    u8 code = *pos.at;
    if (code < 248) {
      ++pos.at;
      --count;
      continue;
    }
    u32 run;
    if (code == 248) {
      if (pos.end - pos.at < 2) return false;
      run = pos.at[1];
      pos.at += 2;
    } else {
      run = 256u - code;
      ++pos.at;
    }
    if (run > count) {
      pos.carry = run - count;
      count = 0;
    } else {
      count -= run;
    }
  }
  return true;
}

// The code at one position, or 255 when it is outside, skipped or not covered by the stream. Each
// call walks from the first code, so the cost grows with the position; it suits single lookups,
// not whole pictures.
int BlitAsm::packed_code_at(Image image, int x, int y) {
  if (image.size() < 4) return 255;
  int w = read16(image.data()), h = read16(image.data() + 2);
  if (x < 0 || y < 0 || x >= w || y >= h) return 255;
  PackedPos pos{image.data() + 4, image.data() + image.size(), 0};
  // A carry left over means that the position lies inside a skip.
  if (!skip_packed(pos, u32(y) * u32(w) + u32(x)) || pos.carry) return 255;
  while (pos.at < pos.end) {
    u8 code = *pos.at;
    if (code < 248) return code;
    // Empty skips cover no position; step over them to the code at this one.
    if (code != 248 || pos.end - pos.at < 2 || pos.at[1] != 0) return 255;
    pos.at += 2;
  }
  return 255;
}

// --- Masks, 16-bit, translucent and raw images -----------------------------

bool BlitAsm::draw_mask2(const BlitSurface& s, int x, int y, Image mask, u32 set_pixel, u32 clear_pixel) const {
  int w, h;
  if (!image_size(mask, 1, w, h)) return false;
  const u8* bits = mask.data() + 4;
  return by_size(pixel_bytes_, [&](auto bytes) {
    constexpr int B = decltype(bytes)::value;
    if (!usable(s)) return true;
    Clip c = clip_picture(w, h, whole(w, h), x, y, s.width, s.height);
    if (c.empty()) return true;
    // Bits are numbered through the whole mask with the lowest bit first, and rows are not padded
    // to bytes. In a mask 10 wide, column 1 of row 3 is bit 31, which is bit 7 of byte 3.
    walk_image<B, false>(s, x, y, w, c, [&](u64 i, u8* d, int, int) {
      store<B>(d, (bits[i >> 3] >> (i & 7)) & 1 ? set_pixel : clear_pixel);
    });
    return true;
  });
}

bool BlitAsm::draw_mask(const BlitSurface& s, int x, int y, Image mask, u32 pixel) const {
  int w, h;
  if (!image_size(mask, 1, w, h)) return false;
  const u8* bits = mask.data() + 4;
  return by_size(pixel_bytes_, [&](auto bytes) {
    constexpr int B = decltype(bytes)::value;
    if (!usable(s)) return true;
    Clip c = clip_picture(w, h, whole(w, h), x, y, s.width, s.height);
    if (c.empty()) return true;
    walk_image<B, false>(s, x, y, w, c, [&](u64 i, u8* d, int, int) {
      // Clear bits leave the surface unchanged, unlike draw_mask2, which writes both kinds.
      if ((bits[i >> 3] >> (i & 7)) & 1) store<B>(d, pixel);
    });
    return true;
  });
}

bool BlitAsm::draw_image16_keyed(const BlitSurface& s, int x, int y, Image image) const {
  int w = image.size() >= 4 ? read16(image.data()) : 0;
  int h = image.size() >= 4 ? read16(image.data() + 2) : 0;
  return draw_image16_keyed_part(s, x, y, image, whole(w, h));
}

bool BlitAsm::draw_image16_keyed_part(const BlitSurface& s, int x, int y, Image image, BlitRect part) const {
  int w, h;
  // The pixels are written as stored, without a map, so the image must already be in the current
  // 16-bit format.
  if (pixel_bytes_ != 2 || !image_size(image, 16, w, h)) return false;
  if (!usable(s)) return true;
  Clip c = clip_picture(w, h, part, x, y, s.width, s.height);
  if (c.empty()) return true;
  const u8* px = image.data() + 4;
  walk_image<2, false>(s, x, y, w, c, [&](u64 i, u8* d, int, int) {
    u16 p = read16(px + i * 2);
    // The key is compared with the whole stored value, so a pixel differing from it in one bit is
    // drawn.
    if (p != colour_key_) store<2>(d, p);
  });
  return true;
}

namespace {
BlitRect whole_of(BlitAsm::Image image) {
  // A block without a full header gives an empty rectangle instead of reading past its end.
  return image.size() >= 4 ? whole(read16(image.data()), read16(image.data() + 2)) : BlitRect{0, 0, -1, -1};
}
}  // namespace

bool BlitAsm::draw_translucent(const BlitSurface& s, int x, int y, Image image, std::span<const u16> table) const {
  return BlitKernels::translucent<false, false>(*this, s, x, y, image, whole_of(image), table);
}
bool BlitAsm::draw_translucent_mirrored(const BlitSurface& s, int x, int y, Image image,
                                        std::span<const u16> table) const {
  return BlitKernels::translucent<true, false>(*this, s, x, y, image, whole_of(image), table);
}
bool BlitAsm::draw_translucent_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                    std::span<const u16> table) const {
  return BlitKernels::translucent<false, false>(*this, s, x, y, image, part, table);
}
bool BlitAsm::draw_translucent_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                             std::span<const u16> table) const {
  return BlitKernels::translucent<true, false>(*this, s, x, y, image, part, table);
}
bool BlitAsm::draw_translucent2(const BlitSurface& s, int x, int y, Image image, std::span<const u16> table) const {
  // The second template argument halves the level of each code before it is used.
  return BlitKernels::translucent<false, true>(*this, s, x, y, image, whole_of(image), table);
}
bool BlitAsm::draw_translucent2_mirrored(const BlitSurface& s, int x, int y, Image image,
                                         std::span<const u16> table) const {
  return BlitKernels::translucent<true, true>(*this, s, x, y, image, whole_of(image), table);
}
bool BlitAsm::draw_translucent2_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                     std::span<const u16> table) const {
  return BlitKernels::translucent<false, true>(*this, s, x, y, image, part, table);
}
bool BlitAsm::draw_translucent2_mirrored_part(const BlitSurface& s, int x, int y, Image image, BlitRect part,
                                              std::span<const u16> table) const {
  return BlitKernels::translucent<true, true>(*this, s, x, y, image, part, table);
}

bool BlitAsm::put_raw(const BlitSurface& s, int x, int y, Image raw) const {
  return put_raw_part(s, x, y, raw, whole_of(raw));
}

bool BlitAsm::put_raw_part(const BlitSurface& s, int x, int y, Image raw, BlitRect part) const {
  int w, h;
  // The block does not record its pixel size; its length is checked against the current format's,
  // so it has to be drawn under the format it was made for.
  if (!pixel_bytes_ || !image_size(raw, 8 * pixel_bytes_, w, h)) return false;
  if (!usable(s)) return true;
  Clip c = clip_picture(w, h, part, x, y, s.width, s.height);
  if (c.empty()) return true;
  // There is no key and no mirroring, so the visible part of each row is copied in one piece.
  size_t row_bytes = size_t(c.u1 - c.u0 + 1) * pixel_bytes_;
  const u8* px = raw.data() + 4;
  for (int v = c.v0; v <= c.v1; ++v) {
    std::memcpy(s.bits + (i64(y) + v) * s.pitch + (i64(x) + c.u0) * pixel_bytes_,
                px + (u64(v) * w + c.u0) * pixel_bytes_, row_bytes);
  }
  return true;
}

// The reader is a static function and needs neither this object's state nor a format, so it can be
// installed before set_format.
void BlitAsm::install_pixel_reader() { Bitmap::set_pixel_reader(&BlitAsm::packed_code_at); }
