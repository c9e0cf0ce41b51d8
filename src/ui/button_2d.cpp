/*
 * Implements a screen button that turns mouse, hot key and key-slot input into return codes and
 * draws itself from bitmaps or through a callback. The create functions share begin, which leaves
 * the button unarmed; paint arms it, and detect and detect_double_click answer 0 until then. In
 * push mode a press is remembered in press_source and press_time, and later detect calls follow
 * that same source to its release. Geometry is stored unscaled and converted on each call, with
 * hit_area serving input and drawing_area serving painting, hover and help.
 */
#include "ui/button_2d.h"

#include <cstring>

#include "app/mouse.h"
#include "core/code_page.h"
#include "core/misc.h"
#include "scene/bmp_res.h"
#include "ui/font_2d.h"
#include "ui/key_slot_map.h"
#include "ui/seams/ui_help_seam.h"
#include "ui/seams/ui_sound_seam.h"
#include "scene/view_2d.h"

namespace {

// Copies the text when it fits whole (null counts as empty); else keeps the field.
template <size_t N>
void take_if_fits(char (&field)[N], const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  // The strict comparison leaves room for the terminator, which n + 1 copies along: a 9-byte name
  // takes 8 characters, and 9 leave the old name in place.
  if (n < N) std::memcpy(field, text, n + 1);
}

// Copies at most N - 1 characters; a null text leaves the field.
template <size_t N>
void copy_bounded(char (&field)[N], const char* text) {
  if (!text) return;
  size_t n = strnlen(text, N - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

}  // namespace

// Drawing and hit rectangles start out equal, and an earlier triangle is switched off through
// hit_shape. Label, help texts and images are not reset here, so a button created a second time
// keeps them unless they are set again.
void Button2D::begin(i16 rx1, i16 ry1, i16 rx2, i16 ry2, u8 push_mode_flag, u8 pushed_flag, u8 scaled_flag,
                     u8 enabled_flag, u8 visible_flag) {
  x1 = hit_x1 = rx1;
  y1 = hit_y1 = ry1;
  x2 = hit_x2 = rx2;
  y2 = hit_y2 = ry2;
  push_mode = push_mode_flag;
  pushed = pushed_flag;
  scaled = scaled_flag;
  enabled = enabled_flag;
  visible = visible_flag;
  armed = 0;
  hit_shape = 0;
  tooltip_mode = 1;
  std::strcpy(click_sound, kDefaultClick);
  created = 1;
}

bool Button2D::create(i16 x, i16 y, BmpRes* set, const char* up, const char* pushed_name, const char* hover,
                      const char* disabled, u8 push_mode_flag, u8 pushed_flag, u8 scaled_flag, u8 enabled_flag,
                      u8 visible_flag, u8 stretched_flag, i16 w, i16 h) {
  if (!set) return false;
  const char* names[4] = {up, pushed_name, hover, disabled};
  const BmpImage* found = nullptr;
  // The first non-null name alone decides the size: the search stops there even when the set lacks
  // that image, and later names are not tried.
  for (const char* n : names)
    if (n) {
      found = set->find(n);
      break;
    }
  // This test also protects the unstretched branch below, which reads found without a check of its
  // own.
  if (!stretched_flag && !found) return false;

  // Corners are inclusive, hence the - 1: x = 10 with a width of 32 gives x2 = 41.
  if (stretched_flag)
    begin(x, y, i16(x + w - 1), i16(y + h - 1), push_mode_flag, pushed_flag, scaled_flag, enabled_flag, visible_flag);
  else
    begin(x, y, i16(x + found->width - 1), i16(y + found->height - 1), push_mode_flag, pushed_flag, scaled_flag,
          enabled_flag, visible_flag);
  bitmap_set = set;
  for (int i = 0; i < 4; ++i) {
    // A null or overlong name leaves the slot as it was, so a slot that was empty stays empty and
    // paint draws nothing for that state.
    if (names[i] && std::strlen(names[i]) < sizeof images[i].name) std::strcpy(images[i].name, names[i]);
    images[i].filter = 0;
  }
  stretched = stretched_flag;
  // A bitmap button's help entry is named like its pushed image.
  if (pushed_name && std::strlen(pushed_name) < sizeof tooltip_code) std::strcpy(tooltip_code, pushed_name);
  return true;
}

bool Button2D::create_custom(i16 rx1, i16 ry1, i16 rx2, i16 ry2, DrawCallback callback, u8 push_mode_flag,
                             u8 pushed_flag, u8 scaled_flag, u8 enabled_flag, u8 visible_flag) {
  // The bitmap set is not touched, as paint asks the callback first and never gets to the set
  // while a callback is present.
  begin(rx1, ry1, rx2, ry2, push_mode_flag, pushed_flag, scaled_flag, enabled_flag, visible_flag);
  draw_callback = callback;
  return true;
}

bool Button2D::create_area(i16 rx1, i16 ry1, i16 rx2, i16 ry2, u8 push_mode_flag, u8 pushed_flag, u8 scaled_flag,
                           u8 enabled_flag, u8 visible_flag) {
  // With a null callback and no bitmap set, paint falls through to its bare-area branch, which
  // arms the button without drawing.
  return create_custom(rx1, ry1, rx2, ry2, nullptr, push_mode_flag, pushed_flag, scaled_flag, enabled_flag,
                       visible_flag);
}

int Button2D::destroy() {
  // Pointers are dropped, not freed, because the set and the font belong to the owner. Clearing
  // created is what makes detect, paint and the look setters return early from now on.
  bitmap_set = nullptr;
  label_font = nullptr;
  draw_callback = nullptr;
  tag2 = 0;
  created = 0;
  return 1;
}

// ---- areas on the screen --------------------------------------------------

Button2D::Area Button2D::hit_area() const {
  Area a{hit_x1, hit_y1, hit_x2, hit_y2, {tri[0], tri[1], tri[2], tri[3], tri[4], tri[5]}, 1.0f, 1.0f};
  if (!scaled) return a;
  // Just the shape in use is scaled; the other one keeps its unscaled numbers in the result, so
  // readers must choose by hit_shape as the hit_ helpers do.
  if (hit_shape == 1)
    View2D::scale_triangle(tri[0], tri[1], tri[2], tri[3], tri[4], tri[5], &a.fx, &a.fy, &a.t[0], &a.t[1], &a.t[2],
                           &a.t[3], &a.t[4], &a.t[5]);
  else
    View2D::scale_rect(hit_x1, hit_y1, hit_x2, hit_y2, &a.fx, &a.fy, &a.x1, &a.y1, &a.x2, &a.y2);
  return a;
}

Button2D::Area Button2D::drawing_area() const {
  Area a{x1, y1, x2, y2, {tri[0], tri[1], tri[2], tri[3], tri[4], tri[5]}, 1.0f, 1.0f};
  if (!scaled) return a;
  // The rectangle is scaled even for a triangular button, because the images and the label are
  // placed by it. With a rectangular shape, hover and help therefore follow the drawing rectangle,
  // not a separate hit rectangle.
  View2D::scale_rect(x1, y1, x2, y2, &a.fx, &a.fy, &a.x1, &a.y1, &a.x2, &a.y2);
  if (hit_shape == 1) {
    // Locals take the triangle's factors so that a.fx and a.fy stay those of the rectangle, which
    // paint uses for the label.
    float fx, fy;
    View2D::scale_triangle(tri[0], tri[1], tri[2], tri[3], tri[4], tri[5], &fx, &fy, &a.t[0], &a.t[1], &a.t[2], &a.t[3],
                           &a.t[4], &a.t[5]);
  }
  return a;
}

bool Button2D::hit_click(const Area& a, int selector) const {
  // The selector is the mouse button, 0 left and 1 right, the same numbers as kSourceLeft and
  // kSourceRight.
  if (hit_shape == 1)
    return mouse.click_count_in_triangle(a.t[0], a.t[1], a.t[2], a.t[3], a.t[4], a.t[5], selector) != 0;
  return mouse.click_count_in_area(a.x1, a.y1, a.x2, a.y2, selector) != 0;
}

bool Button2D::hit_double_click(const Area& a, int selector) const {
  if (hit_shape == 1)
    return mouse.double_click_in_triangle(a.t[0], a.t[1], a.t[2], a.t[3], a.t[4], a.t[5], selector) != 0;
  return mouse.double_click_in_area(a.x1, a.y1, a.x2, a.y2, selector) != 0;
}

bool Button2D::hit_release(const Area& a, int selector) const {
  if (hit_shape == 1) return mouse.release_in_triangle(a.t[0], a.t[1], a.t[2], a.t[3], a.t[4], a.t[5], selector) != 0;
  return mouse.release_in_area(a.x1, a.y1, a.x2, a.y2, selector) != 0;
}

bool Button2D::cursor_in(const Area& a) const {
  if (hit_shape == 1) return mouse.in_triangle(a.t[0], a.t[1], a.t[2], a.t[3], a.t[4], a.t[5]) != 0;
  return mouse.in_area(a.x1, a.y1, a.x2, a.y2) != 0;
}

void Button2D::play_click() const {
  if (click_sound[0]) ui_sound_seam().play_sound(click_sound);
}

// ---- input ----------------------------------------------------------------

i32 Button2D::detect(u32 key1, u32 key2, i8 key_slot, u32 allow_right, u32 no_toggle, u32 repeat) {
  // Push mode needs detect to be called frame after frame: one call records the press, and a later
  // one sees the release and returns the code.
  if (!created || !is_active() || !armed) return 0;
  const Area area = hit_area();
  // Letters are folded to upper case before comparing, so key1, key2 and hotkey_char must hold
  // upper-case characters to match.
  const u32 key = mouse.key_char ? CharPtr::to_upper(mouse.key_char) : 0;
  // The key != 0 test matters because unused keys are 0 as well; without it an idle keyboard would
  // match them.
  const bool key_match = key != 0 && (key == key1 || key == key2 || key == hotkey_char);

  i32 trigger = 0;
  // The order sets the priority when several inputs arrive in one frame: left button, right
  // button, key slot, then character key.
  if (hit_click(area, 0))
    trigger = 1;
  else if (allow_right && hit_click(area, 1))
    trigger = 2;
  else if (key_slot >= 0 && key_slot_down(key_slot))
    trigger = 4;
  else if (key_match)
    trigger = 3;

  if (!push_mode) {
    if (!trigger) return 0;
    play_click();
    // A plain click flips pushed, so the button works as a switch; with no_toggle it stays pushed
    // until the caller pops it.
    pushed = no_toggle ? 1 : !pushed;
    return trigger;
  }

  if (!pushed) {
    if (!trigger) return 0;
    // The raw code, as the held key reports it, so that a lower-case letter
    // stays pushed while it is held.
    press_source = trigger == 1   ? kSourceLeft
                   : trigger == 2 ? kSourceRight
                   : trigger == 4 ? kSourceSlot
                                  : mouse.key_char;
    // The press itself reports nothing. It records what to follow and when it began, and the code
    // comes from a later call.
    pushed = 1;
    play_click();
    press_time = Misc::get_time();
    return 0;
  }

  i32 r = 0, rep = 0;
  // Sources 0 and 1 map to codes 1 and 2. The result r is 0 while nothing is to be reported,
  // positive to fire and negative to pop without firing.
  if (press_source == kSourceLeft || press_source == kSourceRight) {
    const int b = int(press_source);
    const i32 code = b + 1;
    if (hit_release(area, b))
      r = code;
    else if (!mouse.release_event(b) && mouse.button_held(b)) {
      // Holding with the cursor outside leaves r at 0, so the button stays pushed and can still
      // fire if the cursor comes back. With repeat = 1 the right button gives r = rep = 2.
      if (cursor_in(area)) r = rep = i32(repeat) * code;
    } else {
      // The button went up outside the area: -code gets past the r == 0 test, pops the button and
      // makes the last line return 0.
      r = -code;
    }
  } else if (press_source == kSourceSlot) {
    // Key sources ignore the cursor; letting go fires wherever the mouse is.
    if (!key_slot_down(key_slot)) r = 4;
  } else if (mouse.repeat_char != press_source) {
    r = 3;
  }

  if (r == 0) return 0;
  if (rep != 0) {
    const u32 now = Misc::get_time();
    // Signed, so a clock read before the push waits instead of firing.
    if (i32(now - press_time) < i32(kRepeatDelayMs)) return 0;
    // Moves the base so that the next repeat is due 100 ms from now: pushed at 1000, the first
    // fires at 1500, the base becomes 1100 and the next fires at 1600. Counting from now means a
    // slow frame causes no burst of late repeats.
    press_time = now - (kRepeatDelayMs - kRepeatIntervalMs);
    // The negative sign tells a repeat from the final release. The button stays pushed, so a
    // release inside still returns the positive code afterwards.
    return -r;
  }
  pushed = 0;
  return r >= 1 ? r : 0;
}

i32 Button2D::detect_double_click(u32 allow_right) {
  if (!created || !is_active() || !armed) return 0;
  const Area area = hit_area();
  i32 code = 0;
  if (hit_double_click(area, 0)) {
    code = 1;
    press_source = kSourceLeft;
  } else if (allow_right && hit_double_click(area, 1)) {
    code = 2;
    press_source = kSourceRight;
  } else {
    return 0;
  }
  // Together with press_source this puts a push-mode button in the pressed state, and the next
  // detect follows that mouse button to its release.
  pushed = 1;
  play_click();
  return code;
}

// ---- drawing --------------------------------------------------------------

void Button2D::register_help(const Area& a) const {
  const u8 mode = enabled ? tooltip_mode : disabled_tooltip_mode;
  if (mode != 1 && mode != 2) return;
  // The last two values stay -1 for a rectangle; a triangle fills all six with its three corners.
  i16 r[6] = {a.x1, a.y1, a.x2, a.y2, -1, -1};
  if (hit_shape == 1) std::memcpy(r, a.t, sizeof r);
  UiHelpSeam& help = ui_help_seam();
  if (mode == 1)
    help.set_help_code(r[0], r[1], r[2], r[3], enabled ? tooltip_code : disabled_tooltip_code, r[4], r[5]);
  else if (enabled)
    help.set_help_text(r[0], r[1], r[2], r[3], help_title, help_text, r[4], r[5]);
  else
    help.set_help_text(r[0], r[1], r[2], r[3], disabled_help_title, disabled_help_text, r[4], r[5]);
}

bool Button2D::paint(u8 layer) {
  if (!created) return false;
  if (!visible) {
    // Disarming here means that a button made visible again must be painted once before it reacts.
    armed = 0;
    return false;
  }
  const Area area = drawing_area();
  // Registered before the layer checks, so a layer that draws nothing still keeps the help area
  // known.
  register_help(area);

  if (draw_callback) {
    if (!draw_callback(this, layer)) return false;
    armed = 1;
    return true;
  }
  // Bit 1 draws the image and bit 4 the label. A layer with bit 2 is skipped unless it is exactly
  // 7: 3 and 6 return here, while 1, 4, 5 and 7 go on.
  if (layer != 7 && (layer & 2)) return false;
  if (!bitmap_set) {
    // A bare area has nothing to show; being painted is being seen.
    armed = 1;
    return false;
  }

  // Disabled outranks pushed, and pushed outranks hover, so a held button does not change to its
  // hover image.
  const int state = !enabled ? kDisabled : pushed ? kPushed : cursor_in(area) ? kHover : kUp;
  const ButtonImage& img = images[state];
  // A state without an image leaves armed unchanged, since the player has seen nothing new.
  if (!img.name[0]) return false;

  if (layer & 1) {
    if (stretched)
      view_2d.put_frame(area.x1, area.y1, area.x2, area.y2, img.name, bitmap_set, img.colour, i16(img.colour_mode),
                        i16(img.alpha_mode), i16(img.filter), 0);
    else
      view_2d.put_bitmap(area.x1, area.y1, img.name, bitmap_set, img.colour, i16(img.colour_mode), i16(img.alpha_mode),
                         i16(img.filter), -1, -1, -1, -1, 0, area.x2, area.y2, 0);
  }
  armed = 1;

  if (label[0] && label_font && (layer & 4)) {
    // The shift is in unscaled pixels: 2 at a factor of 1.5 moves the label by 3. It applies to
    // the left and top edges; right and bottom stay.
    const i16 dx = pushed ? i16(Misc::round_to_int(double(label_push_dx) * area.fx)) : 0;
    const i16 dy = pushed ? i16(Misc::round_to_int(double(label_push_dy) * area.fy)) : 0;
    label_font->put_paragraph_vcentre(i16(area.x1 + dx), i16(area.y1 + dy), area.x2, area.y2, label, label_colour, 2, 0,
                                      i16(label_colour_mode), i16(label_alpha_mode), i16(label_filter), area.fx,
                                      area.fy, 2);
  }
  return true;
}

// ---- geometry -------------------------------------------------------------

void Button2D::set_rect(i16 nx1, i16 ny1, i16 nx2, i16 ny2, u8 relative) {
  // The size is taken before any edge moves, because -1 asks to keep it: 10 to 41 is 32 wide, so a
  // new x1 of 100 gives x2 = 131.
  const i16 w = i16(x2 - x1 + 1), h = i16(y2 - y1 + 1);
  if (!relative) {
    // An absolute move makes the hit rectangle equal to the drawing rectangle again, dropping what
    // set_hit_rect stored. The triangle is not moved in either mode.
    x1 = hit_x1 = nx1;
    y1 = hit_y1 = ny1;
    x2 = hit_x2 = nx2 != -1 ? nx2 : i16(x1 + w - 1);
    y2 = hit_y2 = ny2 != -1 ? ny2 : i16(y1 + h - 1);
    return;
  }
  // A relative move shifts both rectangles by the same offsets, so a hit rectangle of another size
  // or place keeps its relation to the drawing.
  const i16 hw = i16(hit_x2 - hit_x1 + 1), hh = i16(hit_y2 - hit_y1 + 1);
  x1 = i16(x1 + nx1);
  y1 = i16(y1 + ny1);
  hit_x1 = i16(hit_x1 + nx1);
  hit_y1 = i16(hit_y1 + ny1);
  if (nx2 != -1) {
    x2 = i16(x2 + nx2);
    hit_x2 = i16(hit_x2 + nx2);
  } else {
    x2 = i16(x1 + w - 1);
    hit_x2 = i16(hit_x1 + hw - 1);
  }
  if (ny2 != -1) {
    y2 = i16(y2 + ny2);
    hit_y2 = i16(hit_y2 + ny2);
  } else {
    y2 = i16(y1 + h - 1);
    hit_y2 = i16(hit_y1 + hh - 1);
  }
}

void Button2D::set_hit_rect(i16 hx1, i16 hy1, i16 hx2, i16 hy2, u8 relative) {
  hit_shape = 0;
  // The origin is added once and the sum stored, so a relative hit area is tied to where the
  // button stands at this call.
  const i16 ox = relative ? x1 : 0, oy = relative ? y1 : 0;
  hit_x1 = i16(ox + hx1);
  hit_y1 = i16(oy + hy1);
  hit_x2 = i16(ox + hx2);
  hit_y2 = i16(oy + hy2);
}

void Button2D::set_hit_triangle(i16 ax, i16 ay, i16 bx, i16 by, i16 cx, i16 cy, u8 relative) {
  hit_shape = 1;
  const i16 ox = relative ? x1 : 0, oy = relative ? y1 : 0;
  const i16 p[6] = {ax, ay, bx, by, cx, cy};
  // Even indexes hold x and odd ones y.
  for (int i = 0; i < 6; ++i) tri[i] = i16(p[i] + (i % 2 ? oy : ox));
}

// ---- looks, sounds and help -----------------------------------------------

void Button2D::set_image(int slot, const char* name, ColorRGBA colour, u16 colour_mode, u16 alpha_mode, u16 filter) {
  if (!created || slot < 0 || slot > 3) return;
  ButtonImage& img = images[slot];
  // A null name empties the slot, so that state is no longer drawn. An overlong one keeps the old
  // image but still takes the new colour and modes.
  take_if_fits(img.name, name);
  img.colour = colour;
  img.colour_mode = colour_mode;
  img.alpha_mode = alpha_mode;
  img.filter = filter;
}

void Button2D::set_click_sound(const char* name) {
  // A null or empty name silences the button, as play_click skips an empty string.
  if (created) take_if_fits(click_sound, name);
}

void Button2D::set_tooltip(const char* code) {
  if (!created) return;
  // A null code keeps the stored one and just switches help back from texts to the code.
  if (code) take_if_fits(tooltip_code, code);
  tooltip_mode = 1;
}

void Button2D::set_help_text(const char* title, const char* text) {
  if (!created) return;
  // Unlike codes, texts are cut to fit, at 80 and 200 characters; a null leaves that one as it
  // was.
  copy_bounded(help_title, title);
  copy_bounded(help_text, text);
  tooltip_mode = 2;
}

void Button2D::set_disabled_tooltip(const char* code) {
  if (!created) return;
  if (code) take_if_fits(disabled_tooltip_code, code);
  disabled_tooltip_mode = 1;
}

void Button2D::set_disabled_help_text(const char* title, const char* text) {
  if (!created) return;
  copy_bounded(disabled_help_title, title);
  copy_bounded(disabled_help_text, text);
  disabled_tooltip_mode = 2;
}

void Button2D::set_label(const char* text, Font2D* font, ColorRGBA colour, u16 colour_mode, u16 alpha_mode, u16 filter,
                         i16 push_dx, i16 push_dy) {
  if (!created) return;
  // A null text clears the label, and one over 256 characters leaves the old text. Paint also
  // needs a font, so a null font hides the label.
  take_if_fits(label, text);
  label_font = font;
  label_colour = colour;
  label_colour_mode = colour_mode;
  label_alpha_mode = alpha_mode;
  label_filter = filter;
  label_push_dx = push_dx;
  label_push_dy = push_dy;
}
