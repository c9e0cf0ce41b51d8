/*
 * Compiles a line-based drawing script into one atlas picture and the rows that locate each named
 * image in it. compile_bmpset feeds the numbered lines to a Compiler, where `image` and `frame`
 * open a new drawing and the other drawing commands paint on the latest one; finish() then packs
 * the drawings and makes the rows. Painting happens as the lines are read, so a later command
 * covers an earlier one, and a chosen font holds until the next `font` line. make_bmpset_table
 * turns the rows into a database table as a separate step.
 */
#include "lib/bmpset_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "lib/model_source.h"
#include "platform/font_raster.h"

namespace kvtools {

namespace {

constexpr size_t kMaxName = 8;
constexpr size_t kMaxTexture = 32;
// One image may be as large as the whole atlas; it then has to be the only drawing.
constexpr i64 kMaxImageSide = kMaxAtlasSide;
constexpr u32 kGap = 1;  // between images in the atlas

// A picture being drawn and the images it becomes.
struct Piece {
  std::string name;
  u32 x = 0, y = 0, w = 0, h = 0;  // inside the picture
};
// Packed as one rectangle, so the nine pieces of a frame stay side by side in the atlas. A plain
// image has a single piece that covers the picture.
struct Drawing {
  TexturePicture picture;
  std::vector<Piece> pieces;
  int line = 0;
};

// Relies on PictureColor being four bytes laid out like the rgba buffer. There is no bounds check:
// callers either test inside() first or loop within the picture's size.
PictureColor& pixel(TexturePicture& p, i64 x, i64 y) {
  return *reinterpret_cast<PictureColor*>(&p.rgba[(size_t(y) * p.width + size_t(x)) * 4]);
}
bool inside(const TexturePicture& p, i64 x, i64 y) { return x >= 0 && y >= 0 && x < i64(p.width) && y < i64(p.height); }

// Straight-alpha "over": the colour at `coverage` (0 to 255) on the pixel.
void blend(TexturePicture& p, i64 x, i64 y, PictureColor c, u32 coverage) {
  if (!inside(p, x, y) || coverage == 0) return;
  PictureColor& d = pixel(p, x, y);
  // The coverage scales the colour's own alpha. An opaque colour at coverage 128 on an empty pixel
  // gives oa of about 0.502: dividing by oa in `mix` restores the full colour, and the stored
  // alpha is 128.
  const double sa = c.a / 255.0 * coverage / 255.0, da = d.a / 255.0;
  const double oa = sa + da * (1 - sa);
  // Both alphas are zero here, and `mix` would divide by zero.
  if (oa <= 0) return;
  auto mix = [&](u8 s, u8 t) { return u8((s * sa + t * da * (1 - sa)) / oa + 0.5); };
  d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), u8(oa * 255 + 0.5)};
}

// Changes ASCII letters only, whatever the locale; check_name uses it to compare names without
// regard to case.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// An empty word and a lone "-" are not numbers; word[0] of an empty string is the terminator, so
// reading it is allowed.
bool is_number(const std::string& word) {
  size_t i = word[0] == '-' ? 1 : 0;
  return i < word.size() && word.find_first_not_of("0123456789", i) == std::string::npos;
}

// Everything before a '#' that is not inside quotes.
std::string without_comment(const std::string& raw) {
  // Each quote flips the state, so after an unclosed quote a '#' counts as text.
  bool quoted = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '"') quoted = !quoted;
    if (raw[i] == '#' && !quoted) return raw.substr(0, i);
  }
  return raw;
}

// Holds one set while its source is read: line() for each line in order, then finish(). New
// drawings go to the back of drawings_, and the last one is the target of the drawing commands.
class Compiler {
 public:
  Compiler(std::string set, std::filesystem::path folder) : set_(std::move(set)), folder_(std::move(folder)) {}

  void line(int number, const std::string& raw);
  BmpSetBuild finish();

 private:
  void start_image(std::istringstream& in, int line);
  void start_frame(std::istringstream& in, int line);
  void check_name(const std::string& name, size_t limit, int line);
  Drawing& current(int line, const std::string& word);
  void bevel(const std::vector<i64>& n, int line);
  void arrow(std::istringstream& in, int line);
  void text(const std::string& rest, int line);
  void model(std::istringstream& in, int line);
  plat::FontRaster& font(int size, int line);

  // Also becomes the texture name in the rows.
  std::string set_;
  // Where `model` looks for its files; when empty, `model` is an error.
  std::filesystem::path folder_;
  std::vector<Drawing> drawings_;
  std::set<std::string> names_;
  // Empty until a `font` line is read, which selects the default font.
  std::string font_name_;
  // Fonts already opened, by name and pixel size, so that labels of the same kind share one.
  std::map<std::pair<std::string, int>, std::unique_ptr<plat::FontRaster>> fonts_;
};

// Records the name as well as checking it, so it must run once for each piece. The set is shared
// by the whole source: "ok" and "OK" clash even in different drawings.
void Compiler::check_name(const std::string& name, size_t limit, int line) {
  if (name.empty() || name.size() > limit)
    fail_at_line(line, "'" + name + "': names have 1 to " + std::to_string(limit) + " characters");
  if (!names_.insert(upper(name)).second) fail_at_line(line, "the image " + name + " is named twice");
}

// The reference holds until the next drawing is added, since the vector may then move its
// elements.
Drawing& Compiler::current(int line, const std::string& word) {
  if (drawings_.empty()) fail_at_line(line, "'" + word + "' before any image or frame");
  return drawings_.back();
}

void Compiler::start_image(std::istringstream& in, int line) {
  std::string name;
  in >> name;
  std::vector<i64> n = line_numbers(in, line);
  need_numbers(n, 2, 2, line, "image NAME WIDTH HEIGHT");
  if (n[0] < 1 || n[1] < 1 || n[0] > kMaxImageSide || n[1] > kMaxImageSide)
    fail_at_line(line, "image sides run from 1 to 2048");
  check_name(name, kMaxName, line);
  Drawing d;
  d.line = line;
  d.picture.width = u32(n[0]), d.picture.height = u32(n[1]);
  // All zero means fully transparent, so whatever is not painted stays see-through.
  d.picture.rgba.assign(size_t(d.picture.width) * d.picture.height * 4, 0);
  d.pieces.push_back({name, 0, 0, u32(n[0]), u32(n[1])});
  drawings_.push_back(std::move(d));
}

void Compiler::start_frame(std::istringstream& in, int line) {
  std::string base;
  in >> base;
  std::vector<i64> n = line_numbers(in, line);
  need_numbers(n, 3, 3, line, "frame BASE WIDTH HEIGHT CORNER");
  const i64 w = n[0], h = n[1], c = n[2];
  // Strictly more than twice the corner, so that the middle column and row are at least one pixel
  // wide.
  if (c < 1 || w <= 2 * c || h <= 2 * c || w > kMaxImageSide || h > kMaxImageSide)
    fail_at_line(line, "a frame is more than twice its corner each way, and at most 2048");
  Drawing d;
  d.line = line;
  d.picture.width = u32(w), d.picture.height = u32(h);
  d.picture.rgba.assign(size_t(w) * size_t(h) * 4, 0);
  // Cuts each direction into corner, middle, corner: a width of 20 with corner 6 starts at 0, 6
  // and 14 with widths 6, 8 and 6.
  const u32 xs[3] = {0, u32(c), u32(w - c)}, ws[3] = {u32(c), u32(w - 2 * c), u32(c)};
  const u32 ys[3] = {0, u32(c), u32(h - c)}, hs[3] = {u32(c), u32(h - 2 * c), u32(c)};
  // Pieces are numbered row by row: 0 is the top left, 4 the centre, 8 the bottom right. The digit
  // counts toward the name limit, so a base has at most 7 characters.
  for (int i = 0; i < 9; ++i) {
    std::string name = base + char('0' + i);
    check_name(name, kMaxName, line);
    d.pieces.push_back({name, xs[i % 3], ys[i / 3], ws[i % 3], hs[i / 3]});
  }
  drawings_.push_back(std::move(d));
}

void Compiler::bevel(const std::vector<i64>& n, int line) {
  need_numbers(n, 7, 7, line, "bevel WIDTH R G B R G B");
  TexturePicture& p = current(line, "bevel").picture;
  const PictureColor light = line_color({n[1], n[2], n[3]}, 0, line);
  const PictureColor dark = line_color({n[4], n[5], n[6]}, 0, line);
  const i64 w = p.width, h = p.height;
  for (i64 y = 0; y < h; ++y)
    for (i64 x = 0; x < w; ++x) {
      // Distances to the nearer of the top and left edges and to the nearer of the bottom and
      // right edges. The smaller one picks the colour and a tie goes to light, so the top right
      // corner pixel, at 0 from both, is light.
      const i64 near_tl = std::min(x, y), near_br = std::min(w - 1 - x, h - 1 - y);
      if (std::min(near_tl, near_br) < n[0]) pixel(p, x, y) = near_tl <= near_br ? light : dark;
    }
}

void Compiler::arrow(std::istringstream& in, int line) {
  std::string dir;
  in >> dir;
  std::vector<i64> n = line_numbers(in, line);
  need_numbers(n, 7, 8, line, "arrow left|right|up|down X Y WIDTH HEIGHT R G B [A]");
  if (dir != "left" && dir != "right" && dir != "up" && dir != "down")
    fail_at_line(line, "an arrow points left, right, up or down");
  TexturePicture& p = current(line, "arrow").picture;
  const PictureColor c = line_color(n, 4, line);
  const i64 bx = n[0], by = n[1], bw = n[2], bh = n[3];
  // From here on `a` runs along the arrow and `s` across it, so that one loop serves all four
  // directions.
  const bool across = dir == "left" || dir == "right";
  // Along the arrow the head narrows from the full box to its point.
  const i64 length = across ? bw : bh, span = across ? bh : bw;
  for (i64 a = 0; a < length; ++a) {
    // Distance from the tip: right and down have the tip at the far end of the box, left and up at
    // the near end.
    const i64 from_point = dir == "right" || dir == "down" ? length - 1 - a : a;
    // For a right arrow 5 long and 9 across, half is 4.5 at the base, which fills all 9 pixels,
    // and 0 at the tip, where the extra 0.5 in the test keeps just the middle one. A length of 1
    // would divide by zero, so it gets the full span.
    const double half = length > 1 ? double(span) / 2 * double(from_point) / double(length - 1) : double(span) / 2;
    for (i64 s = 0; s < span; ++s) {
      if (std::abs(double(s) + 0.5 - double(span) / 2) > half + 0.5) continue;
      const i64 x = across ? bx + a : bx + s, y = across ? by + s : by + a;
      // The box may reach past the picture; the part outside is dropped without an error.
      if (inside(p, x, y)) pixel(p, x, y) = c;
    }
  }
}

plat::FontRaster& Compiler::font(int size, int line) {
  // Looking up a new key makes an empty slot. It is filled only once the font has opened, so a
  // filled slot is ready for use.
  auto& slot = fonts_[{font_name_, size}];
  if (slot) return *slot;
  auto f = std::make_unique<plat::FontRaster>();
  bool ok = false;
  if (font_name_.empty()) {
    ok = f->open_default(size);
  } else {
    const std::string path = plat::FontRaster::find_named(font_name_);
    ok = !path.empty() && f->open(path.c_str(), size);
  }
  if (!ok)
    fail_at_line(line,
                 "the font " + (font_name_.empty() ? std::string("(default)") : font_name_) + " is not installed");
  slot = std::move(f);
  return *slot;
}

void Compiler::text(const std::string& rest, int line) {
  // Takes the first and the last quote, so the label may hold quotes itself. With a single quote
  // both positions are equal, which is refused.
  const size_t open = rest.find('"'), close = rest.rfind('"');
  if (open == std::string::npos || close == open) fail_at_line(line, "the label is written in double quotes");
  const std::string label = rest.substr(open + 1, close - open - 1);
  std::istringstream in(rest.substr(0, open));
  std::vector<i64> n = line_numbers(in, line);
  need_numbers(n, 6, 7, line, "text X Y SIZE R G B [A] \"label\"");
  if (rest.find_first_not_of(" \t\r", close + 1) != std::string::npos) fail_at_line(line, "text after the label");
  if (n[2] < 4 || n[2] > 256) fail_at_line(line, "text sizes run from 4 to 256 pixels");
  TexturePicture& p = current(line, "text").picture;
  const PictureColor c = line_color(n, 3, line);
  plat::FontRaster& f = font(int(n[2]), line);
  // -1 means centred on that axis, so a label cannot be placed at exactly -1. A label wider than
  // the image gets a negative x here and is caught by the fit test below.
  const int x = n[0] == -1 ? (int(p.width) - f.text_width(label)) / 2 : int(n[0]);
  const int y = n[1] == -1 ? (int(p.height) - f.line_height()) / 2 : int(n[1]);
  // White on black gives the glyphs' coverage, which the colour is laid on
  // with; drawn with a margin round the image, so that a label the image
  // would cut is found.
  const int m = int(n[2]) * 2 + f.text_width(label) + std::abs(x) + std::abs(y);
  plat::Canvas cover(int(p.width) + 2 * m, int(p.height) + 2 * m, 0xFF000000u);
  // y is the top of the text line, and adding the ascent moves down to the baseline.
  f.draw(cover, m + x, m + y + f.ascent(), label, 0xFFFFFFFFu, {0, 0, cover.width, cover.height});
  for (int cy = 0; cy < cover.height; ++cy)
    for (int cx = 0; cx < cover.width; ++cx) {
      // White on black leaves the channels equal, so the lowest byte alone is the coverage.
      const u32 ink = cover.at(cx, cy) & 0xFF;
      // Image pixel (0, 0) lies at (m, m) in the cover.
      const i64 px = cx - m, py = cy - m;
      // Outside the image, ink up to 96 of 255 is dropped as a soft edge; anything stronger stops
      // the compile.
      if (inside(p, px, py))
        blend(p, px, py, c, ink);
      else if (ink > 96)
        fail_at_line(line, "the label \"" + label + "\" does not fit its " + std::to_string(p.width) + " x " +
                               std::to_string(p.height) + " image");
    }
}

// The colour a material of a static model shows: its flat colour (the
// texture "flatRRGGBB.tga" the model source makes of it), else its diffuse.
PictureColor model_material_colour(const ModelDescription& m, const ModelMaterial& mat) {
  if (mat.texture_index >= 0 && size_t(mat.texture_index) < m.textures.size()) {
    const std::string& name = m.textures[size_t(mat.texture_index)].name;
    // The length test comes first, so the six digits examined lie within the name.
    // "flat3366CC.tga" gives 51, 102, 204.
    const bool flat = name.size() >= 10 && name.compare(0, 4, "flat") == 0 &&
                      std::all_of(name.begin() + 4, name.begin() + 10, [](char h) { return std::isxdigit(u8(h)); });
    if (flat) {
      const auto hex = [&](size_t at) { return u8(std::stoi(name.substr(at, 2), nullptr, 16)); };
      return {hex(4), hex(6), hex(8), 255};
    }
  }
  // Clamped before scaling, because a level outside 0 to 1 would not fit the byte; 0.5 becomes
  // 128.
  const auto level = [&](int i) { return u8(std::lround(std::clamp(mat.colors[1][i], 0.0f, 1.0f) * 255)); };
  return {level(0), level(1), level(2), 255};
}

// model FILE CX CY SCALE: a static model source (FILE from the set's
// folder) as the dish previews show it, from the front and 45 degrees
// above, its origin at CX, CY, SCALE pixels a unit. Every face takes its
// material's colour, lit from the upper left; nearer faces cover farther
// ones. Drawn four times as fine and averaged, for smooth edges.
void Compiler::model(std::istringstream& in, int line) {
  std::string file, cx_word, cy_word, scale_word, extra;
  if (!(in >> file >> cx_word >> cy_word >> scale_word) || (in >> extra))
    fail_at_line(line, "usage: model FILE CX CY SCALE");
  // The centre is given in whole pixels, while the scale may have a fraction.
  const double cx = double(line_number(cx_word, line)), cy = double(line_number(cy_word, line));
  double scale = 0;
  try {
    scale = std::stod(scale_word);
  } catch (const std::exception&) {
    fail_at_line(line, "\"" + scale_word + "\" is not a number");
  }
  // Written as a negated range so that a NaN, which stod accepts, is refused too.
  if (!(scale > 0 && scale <= 256)) fail_at_line(line, "a model's scale runs above 0 to 256 pixels a unit");
  if (folder_.empty()) fail_at_line(line, "'model' needs the set's folder");
  const std::filesystem::path path = folder_ / file;
  if (!std::filesystem::is_regular_file(path)) fail_at_line(line, "no model source " + file);
  ModelSource source;
  try {
    // An error inside the model source is thrown again with both the set's line and the model's
    // file name.
    source = parse_model_source(read_text_file(path), path.parent_path());
  } catch (const std::runtime_error& e) {
    fail_at_line(line, file + ": " + e.what());
  }
  if (source.model.kind != ModelKind::static_model) fail_at_line(line, file + " is not a static model");

  TexturePicture& p = current(line, "model").picture;
  constexpr int kFine = 4;
  const i64 w = i64(p.width) * kFine, h = i64(p.height) * kFine;
  // Smaller values are nearer; 1e30 stands for nothing drawn yet.
  std::vector<float> depth(size_t(w * h), 1e30f);
  // Alpha 0 marks a sample no face has covered, which the averaging below relies on.
  std::vector<PictureColor> fine(size_t(w * h), PictureColor{0, 0, 0, 0});
  // Model space has z up and the front toward -y: the eye looks along
  // (0, c, -c), the screen's up is (0, c, c).
  const float c = std::sqrt(0.5f);
  const float light[3] = {-0.45f, -0.55f, 0.70f};
  for (const ModelMaterial& mat : source.model.materials) {
    const PictureColor base = model_material_colour(source.model, mat);
    const auto& v = mat.geometry.vertices;
    for (const ModelTriangle& t : mat.geometry.triangles) {
      const ModelVertex* q[3] = {&v[t[0]], &v[t[1]], &v[t[2]]};
      float sx[3], sy[3], sz[3];
      for (int k = 0; k < 3; ++k) {
        const float* a = q[k]->position;
        sx[k] = float((cx + scale * a[0]) * kFine);
        // Subtracted because picture rows grow downward. With cy 40 and scale 10, the point (0, 0,
        // 1) lands at fine row 131.7, above the origin's 160.
        sy[k] = float((cy - scale * (c * a[1] + c * a[2])) * kFine);
        // Depth along the view direction: the point (0, 0, 1) gets -0.707 and so lies nearer than
        // the origin.
        sz[k] = c * a[1] - c * a[2];
      }
      // Twice the signed area. The weights below divide by it, so triangles of either winding come
      // out with positive weights inside; zero means the triangle is seen edge on and has nothing
      // to fill.
      const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
      if (area == 0) continue;
      // The first corner's normal stands for the whole face, both for the facing test and for the
      // light, so each face has one even colour.
      const float* n = q[0]->normal;
      // Faces turned away from the eye are hidden behind the front ones.
      if (-c * n[1] + c * n[2] <= 0) continue;
      // The light vector is about one unit long, so with unit normals this runs from 0.55 in shade
      // to about 1. A face pointing straight up gets 0.55 + 0.45 * 0.70 = 0.865, which turns a
      // level of 200 into 173.
      const float lit = 0.55f + 0.45f * std::max(0.0f, n[0] * light[0] + n[1] * light[1] + n[2] * light[2]);
      const auto shade = [&](u8 x) { return u8(std::min(255.0f, float(x) * lit + 0.5f)); };
      const PictureColor col{shade(base.r), shade(base.g), shade(base.b), 255};
      // The triangle's bounding box cut to the picture; for a triangle wholly outside, the loops
      // run zero times.
      const i64 x0 = std::max<i64>(0, i64(std::floor(std::min({sx[0], sx[1], sx[2]})))),
                x1 = std::min<i64>(w - 1, i64(std::ceil(std::max({sx[0], sx[1], sx[2]})))),
                y0 = std::max<i64>(0, i64(std::floor(std::min({sy[0], sy[1], sy[2]})))),
                y1 = std::min<i64>(h - 1, i64(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
      for (i64 y = y0; y <= y1; ++y)
        for (i64 x = x0; x <= x1; ++x) {
          const float px = float(x) + 0.5f, py = float(y) + 0.5f;
          // The weight of each corner at the sample's centre. All three are zero or more inside
          // the triangle and on its edges, so neighbouring faces leave no gap between them.
          const float b0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
          const float b1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
          const float b2 = 1 - b0 - b1;
          if (b0 < 0 || b1 < 0 || b2 < 0) continue;
          // Plain linear mixing of the depths is exact here, because the projection is parallel.
          const float z = b0 * sz[0] + b1 * sz[1] + b2 * sz[2];
          const size_t at = size_t(y * w + x);
          // At equal depth the face drawn first stays.
          if (z >= depth[at]) continue;
          depth[at] = z;
          fine[at] = col;
        }
    }
  }
  for (i64 y = 0; y < i64(p.height); ++y)
    for (i64 x = 0; x < i64(p.width); ++x) {
      u32 sum[3] = {}, covered = 0;
      for (int j = 0; j < kFine; ++j)
        for (int i = 0; i < kFine; ++i) {
          const PictureColor& f = fine[size_t((y * kFine + j) * w + x * kFine + i)];
          // Empty samples stay out of the mean, so edges are not darkened toward black.
          if (!f.a) continue;
          sum[0] += f.r, sum[1] += f.g, sum[2] += f.b, ++covered;
        }
      if (!covered) continue;
      const PictureColor mean{u8(sum[0] / covered), u8(sum[1] / covered), u8(sum[2] / covered), 255};
      // The covered share becomes the coverage: 4 of 16 samples give 63, and what was painted
      // there before shows through.
      blend(p, x, y, mean, covered * 255 / (kFine * kFine));
    }
}

void Compiler::line(int number, const std::string& raw) {
  const std::string text_line = without_comment(raw);
  std::istringstream in(text_line);
  std::string word;
  if (!(in >> word)) return;
  if (word == "image") return start_image(in, number);
  if (word == "frame") {
    // Looks one word ahead on a stream of its own, so `in` stays just after the command. A name
    // after `frame` opens a nine-piece drawing, while a number leaves the line to draw_shape; a
    // base name made only of digits is therefore not possible.
    std::string first;
    std::istringstream peek(text_line);
    peek >> first >> first;
    if (!first.empty() && !is_number(first)) return start_frame(in, number);
  }
  // Passes the raw rest of the line, since splitting it into words would lose the spaces inside
  // the label.
  if (word == "text") return text(text_line.substr(text_line.find("text") + 4), number);
  if (word == "arrow") return arrow(in, number);
  if (word == "model") return model(in, number);
  if (word == "font") {
    std::string name, extra;
    if (!(in >> name) || (in >> extra)) fail_at_line(number, "usage: font NAME");
    // The font is not opened yet, so a name that is not installed is reported at the first label
    // that uses it.
    font_name_ = name;
    return;
  }
  std::vector<i64> n = line_numbers(in, number);
  if (word == "bevel") return bevel(n, number);
  // A false result means the word is not a known shape. current() runs before the word is judged,
  // so any such word ahead of the first drawing is reported as misplaced.
  if (!draw_shape(current(number, word).picture, word, n, number))
    fail_at_line(number, "unknown command '" + word + "'");
}

// Shelf packing, tallest first, into the smallest power-of-two atlas.
BmpSetBuild Compiler::finish() {
  BmpSetBuild out;
  // A source without drawings is no error: it gives no rows.
  if (drawings_.empty()) return out;
  std::vector<size_t> order(drawings_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so drawings of equal height keep their source order and the same source gives the same
  // atlas.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return drawings_[a].picture.height > drawings_[b].picture.height; });
  struct Place {
    u32 x, y;
  };
  std::vector<Place> best_places;
  u64 best_area = 0;
  u32 best_w = 0, best_h = 0;
  // Tries each power-of-two width and keeps the smallest area; a tie stays with the narrower
  // atlas. Two 20 x 20 drawings do not fit in 16, need 41 rows at width 32 and so 32 x 64, and fit
  // side by side in 64 x 32, so 32 x 64 wins.
  for (u32 side = 16; side <= kMaxAtlasSide; side *= 2) {
    std::vector<Place> places(drawings_.size());
    u32 x = 0, y = 0, shelf = 0;
    bool fits = true;
    for (size_t i : order) {
      const TexturePicture& p = drawings_[i].picture;
      if (p.width > side) {
        fits = false;
        break;
      }
      // Opens a new shelf below the current one. y has to move before `shelf` is reset, as it
      // needs the finished shelf's height.
      if (x + p.width > side) y += shelf + kGap, x = 0, shelf = 0;
      places[i] = {x, y};
      x += p.width + kGap;
      shelf = std::max(shelf, p.height);
    }
    if (!fits) continue;
    // The smallest power of two that holds the last shelf; no gap is needed below it.
    u32 h = 1;
    while (h < y + shelf) h *= 2;
    if (h > kMaxAtlasSide) continue;
    const u64 area = u64(side) * h;
    if (best_area == 0 || area < best_area) best_area = area, best_w = side, best_h = h, best_places = places;
  }
  // An area of 0 means that no width gave a fit.
  if (best_area == 0) throw std::runtime_error("the set " + set_ + " does not fit in 2048 x 2048");

  TexturePicture& atlas = out.atlas;
  atlas.width = best_w, atlas.height = best_h;
  atlas.rgba.assign(size_t(best_w) * best_h * 4, 0);
  for (size_t i = 0; i < drawings_.size(); ++i) {
    TexturePicture& p = drawings_[i].picture;
    // Places are stored by drawing index and not by packing order, so they match drawings_
    // directly.
    const Place at = best_places[i];
    for (u32 py = 0; py < p.height; ++py)
      for (u32 px = 0; px < p.width; ++px) pixel(atlas, at.x + px, at.y + py) = pixel(p, px, py);
    // Rows in the order of the source.
    for (const Piece& piece : drawings_[i].pieces) {
      BmpSetRow row;
      row.name = piece.name;
      row.texture = set_;
      row.left = int(at.x + piece.x);
      row.top = int(at.y + piece.y);
      // Right and bottom are inclusive: left 21 with a width of 20 ends at 40.
      row.right = row.left + int(piece.w) - 1;
      row.bottom = row.top + int(piece.h) - 1;
      row.width = int(piece.w);
      row.height = int(piece.h);
      out.rows.push_back(row);
    }
  }
  return out;
}

}  // namespace

DbfTable make_bmpset_table(const std::vector<BmpSetRow>& rows) {
  DbfTable t;
  // Four digits are enough for any position or size in a 2048 atlas.
  t.fields = {{"NAME", 'C', 8, 0}, {"TEXTURE", 'C', 32, 0}, {"LEFT", 'N', 4, 0},
              {"TOP", 'N', 4, 0},  {"RIGHT", 'N', 4, 0},    {"BOTTOM", 'N', 4, 0},
              {"ROT", 'N', 1, 0},  {"WIDTH", 'N', 4, 0},    {"HEIGHT", 'N', 4, 0}};
  for (const BmpSetRow& r : rows) {
    // Rows from finish() already keep to these limits; the test covers rows made elsewhere, whose
    // names would overrun the column widths.
    if (r.name.size() > kMaxName || r.texture.size() > kMaxTexture)
      throw std::runtime_error("image " + r.name + ": names have up to 8 characters, textures up to 32");
    DbfRecord rec;
    rec.values = {r.name,
                  r.texture,
                  std::to_string(r.left),
                  std::to_string(r.top),
                  std::to_string(r.right),
                  std::to_string(r.bottom),
                  std::to_string(r.rotation),
                  std::to_string(r.width),
                  std::to_string(r.height)};
    t.records.push_back(std::move(rec));
  }
  return t;
}

BmpSetBuild compile_bmpset(const std::string& set, const std::string& text, const std::filesystem::path& folder) {
  if (set.empty() || set.size() > kMaxName) throw std::runtime_error("set names have 1 to 8 characters");
  Compiler c(set, folder);
  std::istringstream lines(text);
  std::string raw;
  // Raised before each use, so the first line is reported as 1.
  int number = 0;
  while (std::getline(lines, raw)) c.line(++number, raw);
  return c.finish();
}

}  // namespace kvtools
