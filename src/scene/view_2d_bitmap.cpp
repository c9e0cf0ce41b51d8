// Textures and bitmap-set images on the 2D batch: whole textures, named
// images, nine-piece frames and the timed fades, moves and stretches.
#include <cstdio>
#include <utility>

#include "core/misc.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"

namespace {

// The source and destination of an image, resolved as put_bitmap draws it.
struct ImageQuad {
  Texture* texture = nullptr;
  // Inclusive texel corners in the whole texture, no longer offsets inside the image.
  i16 sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  i16 rotation = 0;
  // Inclusive far corner on the screen, with -1 already replaced by the image's own size.
  i16 x2 = 0, y2 = 0;
};

// Turns an image name into a texture, a texel rectangle and a far screen corner. The lookups come
// first and out is written after they have all succeeded, so on false it keeps its defaults and
// the caller draws nothing.
bool resolve_image(i16 x, i16 y, const char* name, const BmpRes* set, i16 ox1, i16 oy1, i16 ox2, i16 oy2, i16 rotation,
                   i16 x2, i16 y2, ImageQuad& out) {
  if (!name || !set || !set->is_loaded()) return false;
  const BmpImage* image = set->find(name);
  if (!image) return false;
  // The layer never loads textures: the panel that draws has done so.
  Texture* t = texture_manager.find_texture(image->texture);
  if (!t || !t->is_loaded()) return false;
  // An image edge stored as -1 stands for the texture's edge, so an image with four of them is the
  // whole texture.
  const i32 left = image->left == -1 ? 0 : image->left;
  const i32 top = image->top == -1 ? 0 : image->top;
  const i32 right = image->right == -1 ? i32(t->width) - 1 : image->right;
  const i32 bottom = image->bottom == -1 ? i32(t->height) - 1 : image->bottom;
  out.texture = t;
  out.sx1 = i16(ox1 == -1 ? left : left + ox1);
  out.sy1 = i16(oy1 == -1 ? top : top + oy1);
  // Far offsets count from the image's left and top, not back from its far edge: with left = 32,
  // ox2 = 15 gives texel 47.
  out.sx2 = i16(ox2 == -1 ? right : left + ox2);
  out.sy2 = i16(oy2 == -1 ? bottom : top + oy2);
  // The sum is left unreduced; quarter_turns brings it into 0 to 3 here and again in put_quad.
  out.rotation = i16(image->rotation + rotation);
  i32 w = out.sx2 - out.sx1 + 1, h = out.sy2 - out.sy1 + 1;
  // An odd number of quarter turns exchanges the sides, so a 64 x 32 image takes 32 x 64 pixels.
  // This has to precede the far corner, which is built from w and h.
  if (View2D::quarter_turns(out.rotation) & 1) std::swap(w, h);
  // Inclusive, hence the - 1: 16 pixels from x = 100 end at 115. A given corner stretches the
  // image to it instead.
  out.x2 = x2 == -1 ? i16(x + w - 1) : x2;
  out.y2 = y2 == -1 ? i16(y + h - 1) : y2;
  return true;
}

// Progress of a timed effect: t in [0, 1) while it runs, done after.
struct Progress {
  bool done;
  double t;
};

Progress progress(u32 start, u32 duration) {
  // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give 32
  // ms. A start still ahead of the clock wraps to a huge value, so with ordinary durations the
  // effect counts as done.
  const u32 elapsed = Misc::get_time() - start;
  // Also catches a duration of 0, which would otherwise be divided by below.
  if (elapsed >= duration) return {true, 1.0};
  return {false, double(elapsed) / double(duration)};
}

// Interpolates and drops the fraction: 10 to 13 at half time is 11.5, giving 11. The end value is
// returned as it is once the effect is done, so rounding can't leave it a pixel short.
i16 move_toward(i16 from, i16 to, const Progress& p) {
  if (p.done) return to;
  if (to >= from) return i16(i32(from + double(to - from) * p.t));
  return i16(i32(from - double(from - to) * p.t));
}

}  // namespace

int View2D::put_texture(i16 x, i16 y, Texture* texture, ColorRGBA colour, i16 colour_mode, i16 alpha_mode, i16 filter,
                        i16 sx1, i16 sy1, i16 sx2, i16 sy2, i16 rotation, i16 tx2, i16 ty2, float angle) {
  // put_quad would take a null texture as a plain coloured quad, so it is refused here, before its
  // size is read.
  if (!texture || !texture->is_loaded()) return 0;
  // Works out the size in texels only to find the far corner; the source rectangle goes on to
  // put_quad with its -1s intact.
  i32 w = (sx2 == -1 ? i32(texture->width) - 1 : sx2) - (sx1 == -1 ? 0 : sx1) + 1;
  i32 h = (sy2 == -1 ? i32(texture->height) - 1 : sy2) - (sy1 == -1 ? 0 : sy1) + 1;
  if (quarter_turns(rotation) & 1) std::swap(w, h);
  const i16 far_x = tx2 == -1 ? i16(x + w - 1) : tx2;
  const i16 far_y = ty2 == -1 ? i16(y + h - 1) : ty2;
  return put_quad(x, y, far_x, far_y, colour, texture, colour_mode, alpha_mode, filter, sx1, sy1, sx2, sy2, rotation,
                  i16(kBlendAlpha), angle);
}

int View2D::put_bitmap(i16 x, i16 y, const char* name, const BmpRes* set, ColorRGBA colour, i16 colour_mode,
                       i16 alpha_mode, i16 filter, i16 ox1, i16 oy1, i16 ox2, i16 oy2, i16 rotation, i16 bx2, i16 by2,
                       float angle) {
  ImageQuad q;
  if (!resolve_image(x, y, name, set, ox1, oy1, ox2, oy2, rotation, bx2, by2, q)) return 0;
  return put_quad(x, y, q.x2, q.y2, colour, q.texture, colour_mode, alpha_mode, filter, q.sx1, q.sy1, q.sx2, q.sy2,
                  q.rotation, i16(kBlendAlpha), angle);
}

int View2D::put_bitmap_scaled(i16 x, i16 y, const char* name, const BmpRes* set, ColorRGBA colour, i16 colour_mode,
                              i16 alpha_mode, i16 filter, i16 ox1, i16 oy1, i16 ox2, i16 oy2, i16 rotation, i16 bx2,
                              i16 by2, float angle) {
  ImageQuad q;
  if (!resolve_image(x, y, name, set, ox1, oy1, ox2, oy2, rotation, bx2, by2, q)) return 0;
  float fx, fy;
  i16 dx1, dy1, dx2, dy2;
  // The far corner is resolved in design pixels first and then scaled with the near one, so the
  // image's own size grows with the screen. The source stays in texels. The factors are outputs of
  // scale_rect that aren't needed here.
  scale_rect(x, y, q.x2, q.y2, &fx, &fy, &dx1, &dy1, &dx2, &dy2);
  return put_quad(dx1, dy1, dx2, dy2, colour, q.texture, colour_mode, alpha_mode, filter, q.sx1, q.sy1, q.sx2, q.sy2,
                  q.rotation, i16(kBlendAlpha), angle);
}

int View2D::put_frame(i16 fx1, i16 fy1, i16 fx2, i16 fy2, const char* base, const BmpRes* set, ColorRGBA colour,
                      i16 colour_mode, i16 alpha_mode, i16 filter, float angle) {
  if (!base || !set || !set->is_loaded()) return 0;
  // The names are kept because put_bitmap looks each piece up again when it is drawn.
  char names[9][64];
  const BmpImage* piece[9];
  for (int i = 0; i < 9; ++i) {
    const int n = std::snprintf(names[i], sizeof names[i], "%s%d", base, i);
    // A base too long for any image name finds nothing.
    piece[i] = n > 0 && n < int(sizeof names[i]) ? set->find(names[i]) : nullptr;
  }
  struct Box {
    // Held in i32 so that the sums of positions and sizes below don't wrap in i16 before the
    // emptiness test.
    i32 x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    bool present = false;
  } box[9];
  auto corner = [&](int i, i32 bx1, i32 by1, i32 bx2, i32 by2) { box[i] = {bx1, by1, bx2, by2, true}; };
  auto w = [&](int i) { return i32(piece[i]->width); };
  auto h = [&](int i) { return i32(piece[i]->height); };
  // The corners keep their own size, each anchored to its corner of the rectangle, and set the
  // space left for the other pieces. w and h read the piece, so they run only after its null test.
  if (piece[0]) corner(0, fx1, fy1, fx1 + w(0) - 1, fy1 + h(0) - 1);
  if (piece[2]) corner(2, fx2 - w(2) + 1, fy1, fx2, fy1 + h(2) - 1);
  if (piece[6]) corner(6, fx1, fy2 - h(6) + 1, fx1 + w(6) - 1, fy2);
  if (piece[8]) corner(8, fx2 - w(8) + 1, fy2 - h(8) + 1, fx2, fy2);
  const Box &c0 = box[0], &c2 = box[2], &c6 = box[6], &c8 = box[8];
  // Edges and centre are measured from the corners beside them and need those corners to exist. In
  // a rectangle 0 to 99 with 16-pixel corners the top edge spans x 16 to 83 and y 0 to 15, and the
  // centre 16 to 83 both ways.
  if (c0.present && c2.present) box[1] = {c0.x2 + 1, c0.y1, c2.x1 - 1, c2.y2, true};
  if (c0.present && c6.present) box[3] = {c0.x1, c0.y2 + 1, c6.x2, c6.y1 - 1, true};
  if (c2.present && c8.present) box[5] = {c2.x1, c2.y2 + 1, c8.x2, c8.y1 - 1, true};
  if (c6.present && c8.present) box[7] = {c6.x2 + 1, c6.y1, c8.x1 - 1, c8.y2, true};
  if (c0.present && c8.present) box[4] = {c0.x2 + 1, c0.y2 + 1, c8.x1 - 1, c8.y1 - 1, true};

  int drawn = 0;
  for (int i = 0; i < 9; ++i) {
    const Box& b = box[i];
    // When the corners already fill a side nothing remains between them: at 32 pixels wide with
    // 16-pixel corners the top edge would run from 16 to 15 and is skipped.
    if (!b.present || b.x1 > b.x2 || b.y1 > b.y2) continue;
    // A box may exist for an edge or centre whose image does not; put_bitmap then returns 0 and it
    // isn't counted.
    drawn += put_bitmap(i16(b.x1), i16(b.y1), names[i], set, colour, colour_mode, alpha_mode, filter, -1, -1, -1, -1, 0,
                        i16(b.x2), i16(b.y2), angle);
  }
  return drawn;
}

namespace {

// Replaces the alpha rather than scaling it, so the fades ignore the alpha of the caller's colour.
ColorRGBA with_alpha(ColorRGBA c, u8 a) { return ColorRGBA(c.r, c.g, c.b, a); }

}  // namespace

int View2D::put_bitmap_fade_in(u32 start, u32 duration, i16 x, i16 y, const char* name, const BmpRes* set,
                               ColorRGBA colour, i16 colour_mode, i16 alpha_mode, i16 filter, i16 ox1, i16 oy1, i16 ox2,
                               i16 oy2, i16 rotation, i16 bx2, i16 by2, u8 as_frame, float angle) {
  const Progress p = progress(start, duration);
  // Half way gives 127; while the fade runs the value stays at 254 or below, and 255 comes with
  // done.
  const ColorRGBA c = with_alpha(colour, p.done ? 255 : u8(i32(255 * p.t)));
  // As a frame, name is the base of the nine pieces and the offsets and rotation are dropped. The
  // far corner must be a real one, since put_frame gives -1 no special meaning.
  if (as_frame) return put_frame(x, y, bx2, by2, name, set, c, colour_mode, alpha_mode, filter, angle);
  return put_bitmap(x, y, name, set, c, colour_mode, alpha_mode, filter, ox1, oy1, ox2, oy2, rotation, bx2, by2, angle);
}

int View2D::put_bitmap_fade_out(u32 start, u32 duration, i16 x, i16 y, const char* name, const BmpRes* set,
                                ColorRGBA colour, i16 colour_mode, i16 alpha_mode, i16 filter, i16 ox1, i16 oy1,
                                i16 ox2, i16 oy2, i16 rotation, i16 bx2, i16 by2, u8 as_frame, float angle) {
  const Progress p = progress(start, duration);
  // The reverse ramp: 255 at the start, 128 half way. After the end the image still goes into the
  // batch, with alpha 0, so the result doesn't tell when the fade is over.
  const ColorRGBA c = with_alpha(colour, p.done ? 0 : u8(255 - i32(255 * p.t)));
  if (as_frame) return put_frame(x, y, bx2, by2, name, set, c, colour_mode, alpha_mode, filter, angle);
  return put_bitmap(x, y, name, set, c, colour_mode, alpha_mode, filter, ox1, oy1, ox2, oy2, rotation, bx2, by2, angle);
}

int View2D::put_bitmap_moving(u32 start, u32 duration, i16 from_x, i16 from_y, i16 to_x, i16 to_y, const char* name,
                              const BmpRes* set, ColorRGBA colour, i16 colour_mode, i16 alpha_mode, i16 filter, i16 ox1,
                              i16 oy1, i16 ox2, i16 oy2, i16 rotation, i16 bx2, i16 by2, float angle) {
  const Progress p = progress(start, duration);
  // Only the near corner moves. With bx2 and by2 at -1 the far corner follows and the size holds;
  // a fixed far corner stays in place, so the image changes size on the way.
  return put_bitmap(move_toward(from_x, to_x, p), move_toward(from_y, to_y, p), name, set, colour, colour_mode,
                    alpha_mode, filter, ox1, oy1, ox2, oy2, rotation, bx2, by2, angle);
}

int View2D::put_bitmap_stretching(u32 start, u32 duration, i16 from_x2, i16 to_x2, i16 x, i16 y, const char* name,
                                  const BmpRes* set, ColorRGBA colour, i16 colour_mode, i16 alpha_mode, i16 filter,
                                  i16 ox1, i16 oy1, i16 ox2, i16 oy2, i16 rotation, i16, i16, float angle) {
  const Progress p = progress(start, duration);
  // Moves the right edge alone: from 100 to 200 it stands at 125 after a quarter of the time. The
  // -1 keeps the image's own height, and the two unnamed parameters are unused.
  return put_bitmap(x, y, name, set, colour, colour_mode, alpha_mode, filter, ox1, oy1, ox2, oy2, rotation,
                    move_toward(from_x2, to_x2, p), -1, angle);
}
