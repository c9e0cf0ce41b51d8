/*
 * Turns a small line-based drawing language into image file bytes. parse_texture_source reads the
 * text line by line: option words set fields of a TexturePicture, 'size' allocates its pixels, and
 * other words go to draw_shape, which paints through a clipping Canvas. encode_texture then picks
 * a writer by file extension and, for DDS, builds the mip chain first. build_texture_source joins
 * the two steps for one path and is the callback handed to the archive packer and the content
 * rules. The number and colour helpers report faults by throwing with the line number.
 */
#include "lib/texture_source.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "lib/image_writers.h"
#include "platform/gfx/d3d9_types.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

constexpr u32 kTextureSourceMaxSide = 4096;
constexpr i64 kMaxNumber = 1000000;
constexpr const char* kTextureSourceSourceSuffix = ".texgen";
constexpr const char* kTextureSourceArchiveSuffix = ".texres";

class Canvas {
 public:
  explicit Canvas(TexturePicture& p) : p_(p) {}
  // Pixels outside the picture are dropped without a fault, so shapes may overlap its edges.
  // Coordinates stay signed until the test has passed, since a negative one cast to size_t would
  // become a huge index. The colour replaces what was there, alpha included; nothing is blended.
  void put(i64 x, i64 y, PictureColor c) {
    if (x < 0 || y < 0 || x >= i64(p_.width) || y >= i64(p_.height)) return;
    u8* px = &p_.rgba[(size_t(y) * p_.width + size_t(x)) * 4];
    px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
  }

 private:
  TexturePicture& p_;
};

}  // namespace

void fail_at_line(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

i64 line_number(const std::string& word, int line) {
  size_t used = 0;
  i64 v = 0;
  try {
    // stoll throws both for text that is no number and for one too large; either leaves used at 0
    // and ends in the same fault. Trailing text is caught by comparing lengths: "12x" uses 2 of 3
    // characters.
    v = std::stoll(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || word.empty()) fail_at_line(line, "'" + word + "' is not a number");
  // The bound also keeps later arithmetic in range: disc squares differences of about a million,
  // around 10^12, which fits i64 easily.
  if (v < -kMaxNumber || v > kMaxNumber) fail_at_line(line, "numbers run from -1000000 to 1000000");
  return v;
}

std::vector<i64> line_numbers(std::istringstream& in, int line) {
  std::vector<i64> out;
  for (std::string word; in >> word;) out.push_back(line_number(word, line));
  return out;
}

PictureColor line_color(const std::vector<i64>& n, size_t first, int line) {
  // Unsigned subtraction: if n is shorter than first, the count wraps to a huge value and is
  // refused by the same test.
  size_t count = n.size() - first;
  if (count != 3 && count != 4) fail_at_line(line, "a colour is R G B or R G B A");
  for (size_t i = first; i < n.size(); ++i)
    if (n[i] < 0 || n[i] > 255) fail_at_line(line, "colour values run from 0 to 255");
  return {u8(n[first]), u8(n[first + 1]), u8(n[first + 2]), u8(count == 4 ? n[first + 3] : 255)};
}

void need_numbers(const std::vector<i64>& n, size_t lo, size_t hi, int line, const char* usage) {
  if (n.size() < lo || n.size() > hi) fail_at_line(line, std::string("usage: ") + usage);
}

namespace {

// Counts the halvings of the longer side down to 1, plus the top level: 256 x 64 gives 9, and the
// largest side, 4096, gives 13, the highest count 'levels' accepts.
u32 full_chain(u32 w, u32 h) {
  u32 n = 1;
  for (u32 s = std::max(w, h); s > 1; s /= 2) ++n;
  return n;
}

// A8R8G8B8 levels: B, G, R, A bytes, each level the 2 x 2 average of the
// one above (edge texels repeat for odd sides).
std::vector<std::vector<u8>> argb_levels(const TexturePicture& p, u32 levels) {
  std::vector<std::vector<u8>> out;
  // The working copy stays in R, G, B, A order from level to level; only the bytes stored in the
  // output are swapped.
  std::vector<u8> rgba = p.rgba;
  u32 w = p.width, h = p.height;
  for (u32 l = 0; l < levels; ++l) {
    std::vector<u8> level(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      level[i * 4 + 0] = rgba[i * 4 + 2];
      level[i * 4 + 1] = rgba[i * 4 + 1];
      level[i * 4 + 2] = rgba[i * 4 + 0];
      level[i * 4 + 3] = rgba[i * 4 + 3];
    }
    out.push_back(std::move(level));
    // Sides halve rounding down but stop at 1, so a 4 x 1 picture goes on to 2 x 1 and then 1 x 1.
    u32 nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    std::vector<u8> next(size_t(nw) * nh * 4);
    for (u32 y = 0; y < nh; ++y)
      for (u32 x = 0; x < nw; ++x)
        for (u32 c = 0; c < 4; ++c) {
          // The clamps keep the sample inside when a side is already 1: x * 2 + 1 would be 1 there
          // and becomes 0, so the same texel is counted twice.
          u32 x0 = std::min(x * 2, w - 1), x1 = std::min(x * 2 + 1, w - 1);
          u32 y0 = std::min(y * 2, h - 1), y1 = std::min(y * 2 + 1, h - 1);
          u32 sum = rgba[(size_t(y0) * w + x0) * 4 + c] + rgba[(size_t(y0) * w + x1) * 4 + c] +
                    rgba[(size_t(y1) * w + x0) * 4 + c] + rgba[(size_t(y1) * w + x1) * 4 + c];
          // Adding 2 rounds to the nearest value: a sum of 10 gives 3, a sum of 9 gives 2.
          next[(size_t(y) * nw + x) * 4 + c] = u8((sum + 2) / 4);
        }
    rgba = std::move(next);
    w = nw, h = nh;
  }
  return out;
}

// Changes ASCII letters only, independent of the locale; the dot and digits of an extension pass
// through.
std::string texture_source_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

}  // namespace

// Each branch checks its number count and colours before the first pixel is written, so a fault
// leaves the picture as it was. Shapes paint in call order, later ones over earlier ones. An
// unknown word returns false without a fault, leaving the caller to word the message.
bool draw_shape(TexturePicture& p, const std::string& word, const std::vector<i64>& n, int line) {
  Canvas canvas(p);
  const i64 w = p.width, h = p.height;
  if (word == "fill") {
    need_numbers(n, 3, 4, line, "fill R G B [A]");
    PictureColor c = line_color(n, 0, line);
    for (i64 y = 0; y < h; ++y)
      for (i64 x = 0; x < w; ++x) canvas.put(x, y, c);
  } else if (word == "rect") {
    need_numbers(n, 7, 8, line, "rect X Y WIDTH HEIGHT R G B [A]");
    PictureColor c = line_color(n, 4, line);
    // The loops are cut to the picture beforehand, so a huge rectangle costs no more than the
    // pixels it covers. X -2 with WIDTH 5 paints columns 0 to 2; a zero or negative size paints
    // nothing.
    for (i64 y = std::max<i64>(n[1], 0); y < std::min(n[1] + n[3], h); ++y)
      for (i64 x = std::max<i64>(n[0], 0); x < std::min(n[0] + n[2], w); ++x) canvas.put(x, y, c);
  } else if (word == "frame") {
    need_numbers(n, 4, 5, line, "frame WIDTH R G B [A]");
    PictureColor c = line_color(n, 1, line);
    for (i64 y = 0; y < h; ++y)
      for (i64 x = 0; x < w; ++x)
        if (x < n[0] || y < n[0] || x >= w - n[0] || y >= h - n[0]) canvas.put(x, y, c);
  } else if (word == "checker") {
    need_numbers(n, 4, 5, line, "checker CELL R G B [A]");
    // The cell size is a divisor below, so zero must be refused before the loops.
    if (n[0] < 1) fail_at_line(line, "the cell is at least 1 pixel");
    PictureColor c = line_color(n, 1, line);
    for (i64 y = 0; y < h; ++y)
      for (i64 x = 0; x < w; ++x)
        if ((x / n[0] + y / n[0]) % 2) canvas.put(x, y, c);
  } else if (word == "vgradient") {
    need_numbers(n, 8, 8, line, "vgradient R G B A R G B A (top to bottom)");
    PictureColor top = line_color({n[0], n[1], n[2], n[3]}, 0, line);
    PictureColor bottom = line_color({n[4], n[5], n[6], n[7]}, 0, line);
    for (i64 y = 0; y < h; ++y) {
      // Weights the two ends by row and adds half the divisor to round. From 0 to 255 over 3 rows,
      // the middle row gives (0 + 255 + 1) / 2 = 128. The first and last rows hit the given
      // colours exactly. A picture one row high takes the top colour, as h - 1 would divide by
      // zero.
      auto mix = [&](u8 a, u8 b) { return u8(h == 1 ? a : (a * (h - 1 - y) + b * y + (h - 1) / 2) / (h - 1)); };
      PictureColor c{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
      for (i64 x = 0; x < w; ++x) canvas.put(x, y, c);
    }
  } else if (word == "disc") {
    need_numbers(n, 6, 7, line, "disc CX CY RADIUS R G B [A]");
    PictureColor c = line_color(n, 3, line);
    // Walks the clipped bounding box and keeps points within the radius, border included. Radius 0
    // paints one pixel; a negative radius makes the range empty, which matters because its square
    // would be positive.
    for (i64 y = std::max<i64>(n[1] - n[2], 0); y <= std::min(n[1] + n[2], h - 1); ++y)
      for (i64 x = std::max<i64>(n[0] - n[2], 0); x <= std::min(n[0] + n[2], w - 1); ++x)
        if ((x - n[0]) * (x - n[0]) + (y - n[1]) * (y - n[1]) <= n[2] * n[2]) canvas.put(x, y, c);
  } else {
    return false;
  }
  return true;
}

// A width of 0 stands for "no size yet" throughout this loop: it detects a second 'size', a
// drawing before it, and a source without one. Option words need no pixels and may come before or
// after 'size'.
TexturePicture parse_texture_source(const std::string& text) {
  TexturePicture p;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  while (std::getline(lines, raw)) {
    ++line;
    // Without a '#', find gives npos and substr keeps the whole line. A CR left by getline is
    // whitespace to the stream below and disappears there.
    raw = raw.substr(0, raw.find('#'));
    std::istringstream in(raw);
    std::string word;
    if (!(in >> word)) continue;
    // Runs before the word is looked up, so a bad number is reported ahead of an unknown command.
    std::vector<i64> n = line_numbers(in, line);
    if (word == "size") {
      need_numbers(n, 2, 2, line, "size WIDTH HEIGHT");
      if (p.width) fail_at_line(line, "the size is given twice");
      if (n[0] < 1 || n[1] < 1 || n[0] > kTextureSourceMaxSide || n[1] > kTextureSourceMaxSide)
        fail_at_line(line, "sides run from 1 to 4096");
      p.width = u32(n[0]), p.height = u32(n[1]);
      // The picture starts as opaque black: all bytes 0, then each fourth byte, the alpha, 255.
      p.rgba.assign(size_t(p.width) * p.height * 4, 0);
      for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
      continue;
    }
    if (word == "levels") {
      need_numbers(n, 1, 1, line, "levels COUNT (0: the full chain)");
      if (n[0] < 0 || n[0] > 13) fail_at_line(line, "levels run from 0 to 13");
      p.levels = u32(n[0]);
      continue;
    }
    if (word == "cube") {
      need_numbers(n, 0, 0, line, "cube");
      p.cube = true;
      continue;
    }
    if (word == "quality") {
      need_numbers(n, 1, 1, line, "quality 1-100");
      if (n[0] < 1 || n[0] > 100) fail_at_line(line, "quality runs from 1 to 100");
      p.quality = int(n[0]);
      continue;
    }
    if (word == "bits") {
      need_numbers(n, 1, 1, line, "bits 24|32");
      if (n[0] != 24 && n[0] != 32) fail_at_line(line, "bits is 24 or 32");
      p.bits = int(n[0]);
      continue;
    }
    if (!p.width) fail_at_line(line, "'size' must come before drawing");
    if (!draw_shape(p, word, n, line)) fail_at_line(line, "unknown command '" + word + "'");
  }
  if (!p.width) throw std::runtime_error("no 'size' line");
  return p;
}

Bytes encode_texture(const TexturePicture& p, const std::string& ext) {
  const std::string e = texture_source_upper(ext);
  // The default of one level passes for other formats; 'levels 0' counts as a request for a chain
  // and is refused with them.
  if ((p.cube || p.levels != 1) && e != ".DDS") throw std::runtime_error("levels and cube maps need a .DDS file");
  if (e == ".DDS") {
    // Asking for more levels than the size has is cut, not refused: 13 levels of a 64 x 64 picture
    // become 7.
    u32 levels = p.levels ? std::min(p.levels, full_chain(p.width, p.height)) : full_chain(p.width, p.height);
    if (p.cube && p.width != p.height) throw std::runtime_error("a cube map's faces are square");
    std::vector<std::vector<u8>> face = argb_levels(p, levels);
    std::vector<std::vector<u8>> subs;
    // All six cube faces show the same picture. The whole mip chain of one face is stored before
    // the next face begins.
    for (int f = 0; f < (p.cube ? 6 : 1); ++f) subs.insert(subs.end(), face.begin(), face.end());
    return encode_dds(D3DFMT_A8R8G8B8, p.width, p.height, levels, p.cube, subs);
  }
  if (e == ".TGA") return encode_tga(p.width, p.height, p.rgba.data(), p.bits, false);
  if (e == ".BMP") return encode_bmp(p.width, p.height, p.rgba.data());
  if (e == ".JPG") return encode_jpeg(p.width, p.height, p.rgba.data(), p.quality);
  if (e == ".PNG") return encode_png(p.width, p.height, p.rgba.data(), true);
  throw std::runtime_error("no image writer for '" + ext + "'");
}

Bytes build_texture_source(const fs::path& source) {
  // The target is used for its extension alone, which picks the encoder; nothing is written here.
  fs::path target = name_without_suffix(source, kTextureSourceSourceSuffix);
  return encode_texture(parse_texture_source(read_text_file(source)), target.extension().string());
}

Bytes pack_texture_archive(const fs::path& dir) {
  return pack_source_archive(dir, kTextureSourceSourceSuffix, build_texture_source);
}

std::vector<ContentRule> texture_content_rules() {
  return source_rules("texture", kTextureSourceSourceSuffix, kTextureSourceArchiveSuffix, build_texture_source);
}

}  // namespace kvtools
