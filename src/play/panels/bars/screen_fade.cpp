#include "play/panels/bars/screen_fade.h"

#include <algorithm>

#include "app/sys.h"
#include "core/screen_mode.h"
#include "gfx/color_rgba.h"
#include "scene/view_2d.h"

ScreenFade screen_fade;

void ScreenFade::start_fade_in() {
  kind = kFadingIn;
  start_time = sys.game_ms;
}

void ScreenFade::start_fade_out() {
  kind = kFadingOut;
  start_time = sys.game_ms;
}

void ScreenFade::update() {
  const double elapsed = double(i32(sys.game_ms - start_time));
  double a = 0;
  // A fade of no length is over at once: its end value, no division.
  if (kind == kFadingOut)
    a = fade_out_seconds ? elapsed / (double(fade_out_seconds) * 1000.0) * 255.0 : 255.0;
  else if (kind == kFadingIn)
    a = fade_in_seconds ? 255.0 - elapsed / (double(fade_in_seconds) * 1000.0) * 255.0 : 0.0;
  alpha = u32(std::clamp(i64(a), i64(0), i64(255)));
  if ((kind == kFadingOut && alpha == 255) || (kind == kFadingIn && alpha == 0)) kind = kNone;
}

void ScreenFade::draw() const {
  if (kind == kNone) return;
  // The quad's blend mode is the default one, 3.
  view_2d.put_quad(0, 0, i16(screen_layout.width - 1), i16(screen_layout.height - 1), ColorRGBA{0, 0, 0, u8(alpha)});
}
