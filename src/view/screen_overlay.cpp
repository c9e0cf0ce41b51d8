/*
 * Turns four stored numbers per fade (direction, delay, duration, start) into an alpha each time
 * the panel is drawn. The setters only store values and zero the start; the first alpha query
 * afterwards fixes it at now plus the delay, so a fade that is not drawn does not run. The caption
 * is an image or a paragraph, and storing either drops the other through drop_caption(). Drawing
 * is not passive: it starts the clocks, and it discards the caption once a text fade-out has
 * ended.
 */
#include "view/screen_overlay.h"

#include <algorithm>
#include <cstring>

#include "app/mouse.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "gfx/color_rgba.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "platform/ascii_text.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

ScreenOverlay cinematics_panel;

namespace {

constexpr ColorRGBA kBlack{0, 0, 0, 255};
constexpr ColorRGBA kWhite{255, 255, 255, 255};
// Goes into the measuring, the height sum and the drawing alike; if they differed, the caption
// would be centred on the wrong height.
constexpr i16 kParagraphSpacing = 2;

// The share of 255 that `elapsed` is of `duration`; a fade of no length is
// over at once.
i32 ramp(i64 elapsed, i32 duration) { return duration > 0 ? i32(255 * elapsed / duration) : 255; }

// No fade counts as done, while one set but not yet drawn (start 0) does not. With start 1500 and
// duration 1000 it is done from 2500 on.
bool fade_done(i8 direction, u32 start, i32 duration, u32 now) {
  return direction == 0 || (start != 0 && i64(now) - i64(start) >= duration);
}

void fix_start(u32& start, i8 direction, i32 delay, u32 now) {
  if (direction != 0 && start == 0) start = u32(i64(now) + delay);
}

}  // namespace

ScreenOverlay::~ScreenOverlay() = default;

// At 1024 x 768 the picture takes 576 rows, leaving 96 for each bar; at 16:9 the result is 0.
i32 ScreenOverlay::bar_height(i32 width, i32 height) { return (height - width * 9 / 16) / 2; }

std::string ScreenOverlay::decode_escapes(const char* text) {
  std::string out;
  for (const char* p = text; p && *p; ++p) {
    if (*p != '\\') {
      out += *p;
    } else if (p[1] == '\\') {
      out += '\\';
      // Steps over the second backslash, or it would open another escape: two backslashes and an n
      // give a backslash and an n, not a line break.
      ++p;
    } else if (p[1] == 'n') {
      out += '\n';
      ++p;
    } else if (p[1] != 0) {
      out += *p;  // the pair stays as it is
    }
  }
  return out;
}

bool ScreenOverlay::Init() {
  const i32 w = screen_layout.width, h = screen_layout.height;
  const i32 bar = bar_height(w, h);
  drop_caption();
  dialog.clear();
  // Corners are inclusive, hence the -1. At 1024 x 768 the bars cover rows 0 to 95 and 672 to 767;
  // a bar of height 0 ends one row before it starts.
  upper = Bar{0, 0, i16(w - 1), i16(bar - 1)};
  lower = Bar{0, i16(h - bar), i16(w - 1), i16(h - 1)};
  background_start = text_start = 0;
  background_direction = text_direction = 0;
  background_delay = background_duration = text_delay = text_duration = 0;
  image_name[0] = 0;
  paragraph_width = 0;
  black_bars = 0;
  return true;
}

bool ScreenOverlay::Release() {
  drop_caption();
  return true;
}

// Nulling the pointer makes a repeated call harmless, so each texture taken is released once. The
// image name and paragraph width stay.
void ScreenOverlay::drop_caption() {
  if (image) texture_manager.release_texture(image);
  image = nullptr;
  paragraph.reset();
}

void ScreenOverlay::open() {
  mouse.hide_cursor();
  show();
}

void ScreenOverlay::close() {
  drop_caption();
  mouse.show_cursor();
  hide();
}

void ScreenOverlay::set_background_fade(i8 direction, i32 duration, i32 delay) {
  background_direction = direction;
  background_duration = duration;
  background_delay = delay;
  // Restarts the clock at the next drawing, even when the same fade is set again.
  background_start = 0;
}

void ScreenOverlay::set_text_fade(i8 direction, i32 duration, i32 delay) {
  text_direction = direction;
  text_duration = duration;
  text_delay = delay;
  text_start = 0;
}

void ScreenOverlay::set_dialog(const char* text) {
  dialog = text ? text : "";
  if (dialog.size() > size_t(kDialogMax)) dialog.resize(size_t(kDialogMax));
}

void ScreenOverlay::set_text_texture_name(const char* name) {
  const char* n = name ? name : "";
  // Returns before the drop, so the current image and name stay.
  if (std::strlen(n) > size_t(kImageNameMax)) return;
  copy_text(image_name, sizeof image_name, n);
  drop_caption();
  if (n[0]) image = texture_manager.get_texture(n, TextureManager::kKind2D, 0, 0);
}

void ScreenOverlay::set_paragraph_text(const char* text, i16 width) {
  if (!text || !text[0] || width <= 0) return;
  drop_caption();
  paragraph = decode_escapes(text);
  paragraph_width = width;
}

bool ScreenOverlay::background_fade_done_at(u32 now) const {
  return fade_done(background_direction, background_start, background_duration, now);
}

bool ScreenOverlay::text_fade_done_at(u32 now) const {
  return fade_done(text_direction, text_start, text_duration, now);
}

bool ScreenOverlay::background_fade_done() const { return background_fade_done_at(Misc::get_time()); }

bool ScreenOverlay::text_fade_done() const { return text_fade_done_at(Misc::get_time()); }

// Direction above 0 darkens and then holds 255; below 0 it holds 255 through the delay and then
// clears. At 250 of 1000 ms the first gives 63, the second 192.
i32 ScreenOverlay::background_alpha(u32 now) {
  fix_start(background_start, background_direction, background_delay, now);
  const i64 elapsed = i64(now) - i64(background_start);
  if (background_direction > 0) {
    if (elapsed < 0) return -1;
    return elapsed < background_duration ? ramp(elapsed, background_duration) : 255;
  }
  if (background_direction < 0) {
    if (elapsed < 0) return 255;
    return elapsed < background_duration ? 255 - ramp(elapsed, background_duration) : -1;
  }
  return -1;
}

bool ScreenOverlay::covers_screen(u32 now) const {
  // The panels are drawn a little after the 3D scene is decided on.
  constexpr i64 kFadeMarginMs = 100;
  // With start 0 the layer has not been drawn yet, so it cannot be hiding anything.
  if (!is_visible() || background_direction == 0 || background_start == 0) return false;
  const i64 elapsed = i64(now) - i64(background_start);
  if (background_direction > 0) return elapsed >= 0 && elapsed >= background_duration;
  // For a start of 5000 this is true up to 4899 and false from 4900.
  return elapsed < -kFadeMarginMs;
}

i32 ScreenOverlay::text_alpha(u32 now) {
  fix_start(text_start, text_direction, text_delay, now);
  const i64 elapsed = i64(now) - i64(text_start);
  if (text_direction > 0) {
    if (elapsed < 0) return 0;
    return elapsed < text_duration ? ramp(elapsed, text_duration) : 255;
  }
  if (text_direction < 0) {
    if (elapsed < 0) return 255;
    if (elapsed < text_duration) return 255 - ramp(elapsed, text_duration);
    // The direction stays negative, so a caption set later without a new text fade is dropped at
    // the next drawing.
    drop_caption();
    return 0;
  }
  return 255;
}

bool ScreenOverlay::Draw(u8 layer) { return draw_at(layer, Misc::get_time()); }

bool ScreenOverlay::draw_at(u8 layer, u32 now) {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  if (layer & 2) {
    if (black_bars) {
      view_2d.put_quad(upper.x1, upper.y1, upper.x2, upper.y2, kBlack);
      view_2d.put_quad(lower.x1, lower.y1, lower.x2, lower.y2, kBlack);
    }
    if (const i32 a = background_alpha(now); a >= 0)
      view_2d.put_quad(0, 0, i16(w - 1), i16(h - 1), ColorRGBA(0, 0, 0, u8(a)));
    // Asked before the image and paragraph are tested, since the call may drop both.
    if (const i32 a = text_alpha(now); a > 0) {
      const ColorRGBA colour(255, 255, 255, u8(a));
      if (image)
        view_2d.put_texture(i16((w - i32(image->width)) / 2 + kImageShiftX),
                            i16((h - i32(image->height)) / 2 + kImageShiftY), image, colour);
      if (paragraph) {
        const i16 x1 = i16((w - paragraph_width) / 2), x2 = i16(x1 + paragraph_width - 1);
        u16 lines = 0, first = 0;
        font_cc_large.measure_paragraph(x1, 0, x2, i16(h - 1), paragraph->c_str(), kParagraphSpacing, &lines, &first);
        // Three lines of height 20 make 66 rows, which on a 768 screen run from 351 to 416.
        const i32 height = i32(lines) * (font_cc_large.line_height + kParagraphSpacing);
        const i16 y1 = i16((h - height) / 2), y2 = i16(y1 + height - 1);
        font_cc_large.put_paragraph_vcentre(x1, y1, x2, y2, paragraph->c_str(), colour, kParagraphSpacing);
      }
    }
  }
  // Does not depend on black_bars or on either fade: the lower bar's rectangle is used even when
  // the bar is not painted.
  if ((layer & 4) && !dialog.empty())
    font_futura_14_bold.put_paragraph_vcentre(lower.x1, lower.y1, lower.x2, lower.y2, dialog.c_str(), kWhite,
                                              kParagraphSpacing);
  return true;
}
