/*
 * Reads a sprite's text definition into animations, frames and texture names, finds the frames to
 * show at a given moment, and builds them as quads in a mesh. parse runs the header, the frame
 * blocks and then finish, which sorts the records and fills the direction slots that find_frames
 * searches. The first index and count that find_frames gives are the range build_quads takes.
 * Texture pointers exist only between load_textures and the matching last release_textures; the
 * quads take their texture and its size from them.
 */
#include "mesh/sprite_def.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/err.h"
#include "core/file_txt.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "mesh/plane_vertex.h"
#include "platform/ascii_text.h"
#include "platform/math/mtk.h"

namespace {

// An optional sign and decimal digits; what follows the digits is ignored,
// no digits give 0. Held to the i32 range.
i32 parse_int(const char* t) {
  if (!t) return 0;
  bool negative = false;
  if (*t == '-' || *t == '+') negative = *t++ == '-';
  i64 v = 0;
  for (; *t >= '0' && *t <= '9'; ++t)
    if (v < 0x80000000LL) v = v * 10 + (*t - '0');
  if (negative) v = -v;
  return i32(std::clamp<i64>(v, INT32_MIN, INT32_MAX));
}

// A decimal number with an optional fraction and exponent; nothing else
// (no hexadecimal, infinities or NaN).
float parse_decimal(const char* t) {
  if (!t) return 0;
  double sign = 1;
  if (*t == '-' || *t == '+') sign = *t++ == '-' ? -1 : 1;
  double v = 0;
  for (; *t >= '0' && *t <= '9'; ++t) v = v * 10 + (*t - '0');
  if (*t == '.') {
    double scale = 0.1;
    // The scale shrinks tenfold per digit: 2.25 adds 2 * 0.1 and then 5 * 0.01.
    for (++t; *t >= '0' && *t <= '9'; ++t, scale /= 10) v += (*t - '0') * scale;
  }
  if (*t == 'e' || *t == 'E') {
    // The exponent is held to 60 either way: 1e99 becomes 1e60, which the last clamp cuts to
    // 3.0e38, so the conversion to float stays finite.
    const i32 e = std::clamp(parse_int(t + 1), -60, 60);
    v *= std::pow(10.0, e);
  }
  return float(sign * std::clamp(v, 0.0, 3.0e38));
}

bool blank_or_comma(char c) { return c == ' ' || c == ',' || c == '\t'; }

// Indexed by a frame's alpha_op; build_quads falls back to entry 0 for values of 5 and more.
constexpr u32 kAlphaOpCodes[5] = {0x20, 0x10, 0x00, 0x30, 0x40};

}  // namespace

// ---------------------------------------------------------------------------
// Reading the text

class SpriteDef::Parser {
 public:
  Parser(SpriteDef& def, FileTxt& in) : def_(def), in_(in) {}

  // False when the file ends before the header's "}".
  bool header() {
    bool has_animation = false;
    while (const char* t = token()) {
      if (std::strcmp(t, "}") == 0) {
        // A header without an animation line still leaves one animation record behind.
        if (!has_animation) def_.add_default_animation();
        return true;
      }
      if (equal_nocase(t, "animated")) {
        const char* v = token();
        // Any word other than these four leaves the setting as it was.
        if (v && (equal_nocase(v, "yes") || equal_nocase(v, "true"))) def_.animated = 1;
        if (v && (equal_nocase(v, "no") || equal_nocase(v, "false"))) def_.animated = 0;
      } else if (equal_nocase(t, "sprite_dir")) {
        def_.sprite_dir = u8(int_value());
      } else if (equal_nocase(t, "bitmap_dir")) {
        def_.bitmap_dir = u8(int_value());
      } else if (equal_nocase(t, "pixel_length")) {
        def_.pixel_length = parse_decimal(token());
      } else if (equal_nocase(t, "animation")) {
        animation_line();
        has_animation = true;
      }
    }
    return false;
  }

  void frames() {
    // Whatever stands between frame blocks is passed over, one token at a time.
    while (const char* t = token()) {
      if (!equal_nocase(t, "frame")) continue;
      token();  // the opening brace
      frame_block();
    }
  }

  // The next token, past comments; null at the end.
  static const char* token(FileTxt& in) {
    for (;;) {
      const char* t = in.get_token();
      if (!t || t[0] != '#') return t;
      in.next_line();  // the comment runs to the line's end
    }
  }

 private:
  const char* token() { return token(in_); }
  i32 int_value() { return parse_int(token()); }
  i16 short_value() { return i16(int_value()); }

  // name [duration] [loop], blanks or commas between.
  void animation_line() {
    char line[129];
    // The words found below point into this local copy, which is cut into strings by writing zeros
    // over the separators.
    copy_text(line, sizeof line, in_.get_line_token());
    char* words[3] = {};
    int n = 0;
    for (char* p = line; *p && n < 3;) {
      while (blank_or_comma(*p)) *p++ = 0;
      if (!*p) break;
      words[n++] = p;
      while (*p && !blank_or_comma(*p)) ++p;
    }
    // Reads the setting as it stands at this line, so an "animated" entry further down the header
    // has no effect on it.
    if (!def_.animated) def_.add_default_animation();
    if (def_.animations.size() >= kMaxRecords || !words[0]) return;
    SpriteAnim& a = def_.animations.emplace_back();
    copy_text(a.name, sizeof a.name, words[0]);
    // Numbers run from 1 in file order. Frames refer to an animation by this number and not by its
    // index.
    a.number = ++numbered_;
    int next = 1;
    // The second word is a duration only when it starts with a digit; otherwise it is tried as the
    // loop word. "walk 800 loop" sets 800 and loop, while "walk loop" sets loop alone.
    if (words[1] && words[1][0] >= '0' && words[1][0] <= '9') a.duration = u32(parse_int(words[next++]));
    a.loop = next < 3 && words[next] && equal_nocase(words[next], "loop") ? 1 : 0;
  }

  void frame_block() {
    // These flags tell what the block states itself, since frame_ also holds values from the
    // blocks before. A dropped block is still read to its end and still passes its values on; it
    // is just not stored.
    bool given_time = false, given_linear = false, given_sub = false, dropped = false;
    while (const char* t = token()) {
      if (std::strcmp(t, "}") == 0) break;
      SpriteFrame& f = frame_;
      if (equal_nocase(t, "direction")) {
        f.direction = u8(int_value());
      } else if (equal_nocase(t, "animation")) {
        const char* name = token();
        const i32 index = name ? def_.find_animation(name) : -1;
        if (index < 0) {
          err.message("sprite %s animation %s not found", def_.name, name ? name : "");
          dropped = true;
        }
        f.anim = u16(index < 0 ? 0 : def_.animations[index].number);
      } else if (equal_nocase(t, "anim_time")) {
        f.time = u32(int_value());
        // A time and a linear frame exclude each other. Setting one resets the other to its empty
        // value, by which finish knows the frames whose time it has to compute.
        f.linear_frame = -1;
        given_time = true;
      } else if (equal_nocase(t, "linear_frame")) {
        f.linear_frame = short_value();
        f.time = SpriteFrame::kNoTime;
        given_linear = true;
      } else if (equal_nocase(t, "sub_frame")) {
        const char* v = token();
        f.subframe = v && equal_nocase(v, "next") ? u8(f.subframe + 1) : u8(parse_int(v));
        given_sub = true;
      } else if (equal_nocase(t, "texture")) {
        const i32 index = def_.texture_index(token());
        if (index < 0) dropped = true;  // no room for another texture
        f.texture = u16(index < 0 ? 0 : index);
      } else if (equal_nocase(t, "rect")) {
        // The commas fix the order of the reads, so the tokens are taken as x, y, width and
        // height.
        f.x = short_value(), f.y = short_value(), f.w = short_value(), f.h = short_value();
      } else if (equal_nocase(t, "rect_xy")) {
        f.x = short_value(), f.y = short_value();
      } else if (equal_nocase(t, "rect_rxy")) {
        f.x = i16(f.x + short_value()), f.y = i16(f.y + short_value());
      } else if (equal_nocase(t, "rect_rxywh")) {
        f.x = i16(f.x + short_value()), f.y = i16(f.y + short_value());
        f.w = short_value(), f.h = short_value();
      } else if (equal_nocase(t, "rect_spacex") || equal_nocase(t, "rect_nextx")) {
        f.x = i16(f.x + f.w + short_value());
      } else if (equal_nocase(t, "rect_spacey") || equal_nocase(t, "rect_nexty")) {
        f.y = i16(f.y + f.h + short_value());
      } else if (equal_nocase(t, "offset")) {
        f.offset_x = short_value(), f.offset_y = short_value();
      } else if (equal_nocase(t, "hotspot")) {
        // A hotspot is a negated offset: 16 32 stores -16 and -32, which puts that pixel of the
        // frame on the sprite's origin.
        f.offset_x = i16(-short_value()), f.offset_y = i16(-short_value());
      } else if (equal_nocase(t, "color_op")) {
        f.color_op = u8(int_value());
      } else if (equal_nocase(t, "alpha_op")) {
        f.alpha_op = u8(int_value());
      } else if (equal_nocase(t, "alpha")) {
        f.alpha = u8(int_value());
      } else if (equal_nocase(t, "color")) {
        f.red = u8(int_value()), f.green = u8(int_value()), f.blue = u8(int_value());
      }
    }
    SpriteFrame& f = frame_;
    // All frames of a sprite that is not animated are filed under number 0, whatever the block
    // named.
    if (!def_.animated) f.anim = 0;
    if (!given_sub) {
      // Without a sub_frame entry, a block for the same moment as the one before becomes the next
      // layer: two blocks at anim_time 100 get subframes 0 and 1. In an animated sprite a block
      // that names no moment also counts as a layer; otherwise the moment has to be repeated. If
      // neither applies, the carried subframe stays.
      const bool same_moment = f.time == previous_time_ && f.linear_frame == previous_linear_;
      const bool rises = def_.animated ? (!given_time && !given_linear) || same_moment
                                       : (given_time && f.time == previous_time_) ||
                                             (given_linear && f.linear_frame == previous_linear_);
      if (rises) ++f.subframe;
    }
    // finish uses the direction as an index into the slots, so a larger one must not reach the
    // list. It is reported once per parse.
    if (f.direction > kMaxDirection) {
      // The slots hold 16 directions.
      if (!direction_reported_) err.message("sprite %s frame direction %d out of range", def_.name, int(f.direction));
      direction_reported_ = true;
    } else if (!dropped && def_.frames.size() < kMaxRecords) {
      def_.frames.push_back(f);
    }
    // Kept for dropped blocks too, so a following layer is still compared with the block just
    // before it.
    previous_time_ = f.time;
    previous_linear_ = f.linear_frame;
  }

  // Every field zero but the colour, which starts white and opaque.
  static SpriteFrame initial_frame() {
    SpriteFrame f{};
    f.red = f.green = f.blue = f.alpha = 255;
    return f;
  }

  SpriteDef& def_;
  FileTxt& in_;
  i16 numbered_ = 0;
  // Lives through the whole parse, so a block needs to state only what changes. After "rect 0 0 32
  // 32", a block with "rect_nextx 0" gets x = 32 and the same y, width and height.
  SpriteFrame frame_ = initial_frame();
  u32 previous_time_ = SpriteFrame::kNoTime;
  i16 previous_linear_ = -1;
  bool direction_reported_ = false;
};

SpriteDef::SpriteDef(u16 sprite_id, const char* sprite_name) : id(sprite_id) {
  copy_text(name, sizeof name, sprite_name);
}

// Gives null unless the text starts with the word "sprite"; otherwise a new definition that the
// caller has to delete. Its id is 0 at this point.
SpriteDef* SpriteDef::parse(FileTxt& file) {
  const char* t = Parser::token(file);
  if (!t || !equal_nocase(t, "sprite")) return nullptr;
  auto* def = new SpriteDef(0, Parser::token(file));
  Parser::token(file);  // the opening brace
  Parser parser(*def, file);
  // A text that ends inside the header gives the definition as far as it was read, with no frames
  // and without finish.
  if (!parser.header()) return def;
  parser.frames();
  def->finish();
  return def;
}

void SpriteDef::add_default_animation() {
  if (animations.size() >= kMaxRecords) return;
  SpriteAnim& a = animations.emplace_back();
  a.duration = 1000;
  a.loop = 1;
}

void SpriteDef::release() {
  if (texture_users > 0) {
    // Treating the remaining users as one makes the next call the last release, so the textures
    // are given back before the list that holds them is freed.
    texture_users = 1;
    release_textures();
  }
  animations.release();
  frames.release();
  textures.release();
}

// ---------------------------------------------------------------------------
// Textures

i32 SpriteDef::texture_index(const char* file) {
  char key[SpriteTexture::kNameSize + 1];
  // The search uses the name as it fits the buffer, and a new record is made from that same copy.
  copy_text(key, sizeof key, file);
  for (i32 i = 0; i < textures.size(); ++i)
    if (equal_nocase(textures[i].file, key)) return i;
  // With the list full the answer is -1, and the parser drops the frame that asked.
  if (textures.size() >= kMaxRecords) return -1;
  SpriteTexture& t = textures.emplace_back();
  copy_text(t.file, sizeof t.file, key);
  return textures.size() - 1;
}

void SpriteDef::load_textures(u8 background) {
  // Only the first user loads; later calls just raise the count, and their background value is not
  // used. Each call needs its own release_textures.
  if (++texture_users != 1) return;
  for (SpriteTexture& t : textures)
    t.texture = texture_manager.get_texture(t.file, TextureManager::kKind2D, background, 0);
}

void SpriteDef::release_textures() {
  // A release without a matching load is ignored, so the count does not fall below zero.
  if (texture_users <= 0 || --texture_users != 0) return;
  for (SpriteTexture& t : textures) {
    if (t.texture) texture_manager.release_texture(t.texture);
    // Keeps texture() from handing out a pointer that has been given back.
    t.texture = nullptr;
  }
}

Texture* SpriteDef::texture(i16 index) const {
  return index >= 0 && index < textures.size() ? textures[index].texture : nullptr;
}

// ---------------------------------------------------------------------------
// Animations

i16 SpriteDef::find_animation_number(const char* anim_name) const {
  for (const SpriteAnim& a : animations)
    if (equal_nocase(a.name, anim_name)) return a.number;
  // 0 means not found; animations read from animation lines are numbered from 1.
  return 0;
}

i32 SpriteDef::find_animation(const char* anim_name) const {
  for (i32 i = 0; i < animations.size(); ++i)
    if (equal_nocase(animations[i].name, anim_name)) return i;
  return -1;
}

u32 SpriteDef::duration(const char* anim_name) const {
  const i32 i = find_animation(anim_name);
  return i >= 0 ? animations[i].duration : 0;
}

const SpriteAnim* SpriteDef::anim_by_number(i32 number) const {
  // Sorted by number: the first record of that number.
  const SpriteAnim* it = std::lower_bound(animations.begin(), animations.end(), number,
                                          [](const SpriteAnim& a, i32 n) { return a.number < n; });
  // lower_bound stops at the first number that is not smaller, which may be a different one, hence
  // the comparison.
  return it != animations.end() && it->number == number ? it : nullptr;
}

// The steps depend on their order: anim_by_number needs sorted animations, the slots need each
// animation and direction to be one unbroken run of frames, and the computed times need the
// finished max_linear_frame.
void SpriteDef::finish() {
  std::stable_sort(animations.begin(), animations.end(),
                   [](const SpriteAnim& a, const SpriteAnim& b) { return a.number < b.number; });
  // A merge sort: it stays inside the array even where a time-only and a
  // linear-only frame compare equal and the order is not a strict one.
  std::stable_sort(frames.begin(), frames.end(), [](const SpriteFrame& a, const SpriteFrame& b) {
    if (a.anim != b.anim) return a.anim < b.anim;
    if (a.direction != b.direction) return a.direction < b.direction;
    const bool timed = a.time != SpriteFrame::kNoTime && b.time != SpriteFrame::kNoTime;
    const bool linear = a.linear_frame != -1 && b.linear_frame != -1;
    // Times decide when both frames have one, linear frames when both have those and not both a
    // time; the layer number breaks ties, so the layers of a moment stand bottom up.
    if (timed && a.time != b.time) return a.time < b.time;
    if (!timed && linear && a.linear_frame != b.linear_frame) return a.linear_frame < b.linear_frame;
    return a.subframe < b.subframe;
  });

  for (i32 i = 0; i < frames.size(); ++i) {
    const SpriteFrame& f = frames[i];
    const SpriteAnim* a = anim_by_number(f.anim);
    // Frames whose number matches no animation stay in the list but belong to no slot.
    if (!a) continue;
    // The lookup returns a const pointer, but the record belongs to this object, which is not
    // const here, so writing through it is allowed.
    SpriteDirection& slot = const_cast<SpriteAnim*>(a)->directions[f.direction];
    if (slot.frame_count == 0) {
      slot.first_frame = i16(i);
      slot.max_linear_frame = 0;
      slot.max_subframe = 0;
    }
    // Frames 4 to 7 of one slot give first_frame 4 and, after the last of them, a count of 4.
    slot.frame_count = u16(i - slot.first_frame + 1);
    slot.max_linear_frame = std::max(slot.max_linear_frame, f.linear_frame);
    slot.max_subframe = std::max(slot.max_subframe, f.subframe);
  }
  for (SpriteFrame& f : frames) {
    if (f.linear_frame == -1 || f.time != SpriteFrame::kNoTime) continue;
    const SpriteAnim* a = anim_by_number(f.anim);
    if (!a) continue;
    const SpriteDirection& slot = a->directions[f.direction];
    // Spreads the linear frames evenly over the duration. With 1000 ms and linear frames 0 to 3
    // the divisor is 4 and the times are 0, 250, 500 and 750, which leaves the last frame its
    // share. The i64 keeps the product from overflowing.
    f.time = u32(i64(a->duration) * f.linear_frame / (i64(slot.max_linear_frame) + 1));
  }
  // The box starts at the origin and so contains it, in pixels before pixel_length is applied.
  min_x = min_y = max_x = max_y = 0;
  for (const SpriteFrame& f : frames) {
    for (const i16 x : {f.offset_x, i16(f.offset_x + f.w)}) min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    for (const i16 y : {f.offset_y, i16(f.offset_y + f.h)}) min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
}

// ---------------------------------------------------------------------------
// Frame choice

i32 SpriteDef::find_frames(i16 anim_index, i8 direction, u32 t, u8* mirrored, u16* count) const {
  // Set before the checks, so that a caller who gets -1 still reads a count of 0 and no mirroring.
  if (count) *count = 0;
  if (mirrored) *mirrored = 0;
  if (anim_index < 0 || anim_index >= animations.size()) return -1;
  i32 d = direction;
  if (d >= bitmap_dir) {
    if (mirrored) *mirrored = 1;
    // Directions past the drawn ones reuse them mirrored. With bitmap_dir 5, direction 5 becomes 3
    // and 8 becomes 0; 9 gives -1 and is refused below.
    d = 2 * i32(bitmap_dir) - d - 2;
  }
  if (d < 0 || d >= bitmap_dir || d > kMaxDirection) return -1;
  const SpriteAnim& a = animations[anim_index];
  // A looping animation wraps, so 2300 in one of 1000 ms becomes 300; the others hold their end.
  // The test for 0 keeps the modulo from dividing by zero.
  if (a.loop && a.duration != 0)
    t %= a.duration;
  else if (t > a.duration)
    t = a.duration;
  const SpriteDirection& slot = a.directions[d];
  if (slot.frame_count == 0) return -1;
  const i32 first = slot.first_frame, last = first + slot.frame_count - 1;
  auto time = [this](i32 i) { return frames[i].time; };

  i32 lo, hi;
  if (t <= time(first)) {
    lo = first;
    // The highest layer number guesses where the first moment ends. If that lands in a later
    // moment, hi goes back to first and the last loop extends it step by step.
    hi = std::min(first + i32(slot.max_subframe), last);
    if (time(hi) != time(first)) hi = first;
  } else if (t >= time(last)) {
    lo = hi = last;
  } else {
    // Here time(first) < t < time(last).
    lo = first, hi = last;
    if (last - first > 1) {
      // Guesses the place by proportion. For frames 0 to 10 at 0 to 1000 ms, t = 450 gives m = 4;
      // with single layers reach is 4, so the search narrows to 4 to 8. The divisor is not 0, as t
      // lies strictly between the two times.
      const i32 m = first + i32(i64(last - first) * i64(t - time(first)) / i64(time(last) - time(first)));
      const i32 reach = 2 * i32(slot.max_subframe) + 4;
      if (t >= time(m)) {
        lo = m;
        if (m + reach < last && t < time(m + reach)) hi = m + reach;
      } else {
        hi = m;
        if (m - reach > first && time(m - reach) < t) lo = m - reach;
      }
    }
    // Keeps time(lo) <= t < time(hi), so the search ends with lo as the last frame that has begun.
    while (hi - lo >= 2) {
      const i32 mid = (lo + hi) / 2;
      (t >= time(mid) ? lo : hi) = mid;
    }
    hi = lo;
  }
  const u32 moment = time(lo);
  // lo may be an upper layer. Its number leads straight to layer 0 when the layers are numbered
  // without gaps; when that check fails, the frames of the same moment are walked back one by one.
  if (const u8 sub = frames[lo].subframe) {
    const i32 base = lo - sub;
    if (base >= first && time(base) == moment && frames[base].subframe == 0) {
      lo = base;
    } else {
      while (lo > first && time(lo - 1) == moment) --lo;
    }
  }
  while (hi < last && time(hi + 1) == moment) ++hi;
  if (hi < lo) hi = lo;
  if (count) *count = u16(hi - lo + 1);
  return lo;
}

i32 SpriteDef::find_frames_by_name(const char* anim_name, i8 direction, u32 time_ms, u8* mirrored, u16* count) const {
  // An unknown name arrives as index -1, which find_frames answers with -1 and a count of 0.
  return find_frames(i16(find_animation(anim_name)), direction, time_ms, mirrored, count);
}

// ---------------------------------------------------------------------------
// Quads

void SpriteDef::build_quads(Plane* mesh, i16 first_frame, i16 count, const Matrix4& matrix, u8 mirrored, float scale,
                            const SpriteColour* colours, i32 colour_count) const {
  if (!mesh) return;
  Matrix4 m = matrix;
  const float s = scale * pixel_length;
  for (int c = 0; c < 3; ++c) {
    // Rows 0 to 2 are scaled and row 3, the translation, is not, so the sprite grows about its own
    // origin. A negative x scale mirrors it there.
    m(0, c) *= mirrored ? -s : s;
    m(1, c) *= s;
    m(2, c) *= s;
  }
  mesh->clear_geometry();
  if (mesh->vertex_format != 1) mesh->set_vertex_format(1, nullptr);
  for (i32 k = 0; k < count; ++k) {
    const i32 index = first_frame + k;
    if (index < 0 || index >= frames.size()) break;
    // Layers past what 16-bit vertex numbers reach are left out.
    if (mesh->vertex_count + 4 > Plane::kMaxVertices) break;
    const SpriteFrame& f = frames[index];
    Texture* tex = texture(i16(f.texture));
    // No quad is made until the texture is loaded, but k still advances, so the colour entries
    // keep matching their frames.
    if (tex && !tex->is_loaded()) continue;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (tex && tex->width && tex->height) {
      const float tw = float(tex->width), th = float(tex->height);
      // Pixels become fractions of the texture: x = 32 and a width of 32 on a texture 128 wide
      // give 0.25 to 0.5.
      u0 = float(f.x) / tw, v0 = float(f.y) / th;
      u1 = float(f.x + f.w) / tw, v1 = float(f.y + f.h) / th;
    }

    PlaneMaterial want;
    want.init();
    want.pass = 2;
    want.effect = 49;
    want.shade_mode = 0x10000u | (f.alpha_op < 5 ? kAlphaOpCodes[f.alpha_op] : kAlphaOpCodes[0]);
    want.effect_arg = 2;
    want.flags = 0x1002;
    want.textures[0] = tex;  // no reference: compared, then assigned
    // Only the last material is compared. Neighbouring frames with equal settings share it, but a
    // sequence A, B, A makes three.
    i32 material = mesh->material_count - 1;
    if (material < 0 || !mesh->materials[material].equals(want)) {
      material = mesh->add_materials(1);
      mesh->materials[material].assign(want);
    }

    u8 red = f.red, green = f.green, blue = f.blue;
    for (i32 c = 0; colours && c < colour_count; ++c)
      if (colours[c].frame == k) red = colours[c].red, green = colours[c].green, blue = colours[c].blue;
    const D3DCOLOR colour = (u32(f.alpha) << 24) | (u32(red) << 16) | (u32(green) << 8) | blue;

    const float x0 = f.offset_x, y0 = f.offset_y, x1 = float(f.offset_x + f.w), y1 = float(f.offset_y + f.h);
    const float corners[4][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y0, u1, v0}, {x1, y1, u1, v1}};
    const i32 v = mesh->add_vertices(4, 31);
    // Fetched after add_vertices, since growing the mesh may move its records.
    auto* records = mesh->vertex_records<PlaneVertex1>() + v;
    for (int c = 0; c < 4; ++c) {
      D3DVECTOR p{corners[c][0], corners[c][1], 0};
      point_transform(p, m);
      records[c] = PlaneVertex1{p, {0, 0, 1}, colour, corners[c][2], corners[c][3]};
    }
    const i32 t = mesh->add_triangles(2, 7);
    // The two triangles share the edge from corner 1 to corner 2 and wind the same way.
    mesh->set_triangle(t, u16(material), u16(v), u16(v + 1), u16(v + 2));
    mesh->set_triangle(t + 1, u16(material), u16(v + 2), u16(v + 1), u16(v + 3));
  }
  mesh->transform_baked = 1;
  mesh->invalidate(Plane::kChangedAll);
  mesh->group_triangles_by_material(false);
}
