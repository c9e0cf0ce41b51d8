#pragma once
// Button2D: the clickable element of every panel. A bitmap button shows up,
// pushed, hover and disabled images of a bitmap set (or nine-piece frames
// stretched over its rectangle); a custom button is drawn by its owner's
// callback; an area button is a bare hit area. The owning panel calls paint
// from its Draw and detect from its HandleInput each frame; detect returns a
// non-zero code when the button fires.
//
// Click mode fires on the press itself (and toggles pushed unless told
// not to). Push mode pushes on the press and fires on the release inside: 1
// left, 2 right, 3 the hot key's release, 4 the key slot's release, and the
// negative repeat value while held inside with auto-repeat (first after
// 500 ms, then every 100 ms).
//
// A button reacts only after an image of it was drawn since it was last
// shown or hidden (armed), so the player never clicks what he has not seen.
// While painted it registers its area with the hover help. The set and the
// font are the owner's.
#include "gfx/color_rgba.h"
#include "ui/widget_2d.h"

class BmpRes;
class Font2D;

struct ButtonImage {
  char name[9] = {};  // in the bitmap set, 8 characters at most
  ColorRGBA colour{0, 0, 0, 0};
  u16 colour_mode = 0;
  u16 alpha_mode = 0;
  u16 filter = 0;
};

class Button2D : public Widget2D {
 public:
  using DrawCallback = bool (*)(Button2D* button, u8 layer);

  // Image slots.
  static constexpr int kUp = 0, kPushed = 1, kHover = 2, kDisabled = 3;
  // press_source values other than a key code.
  static constexpr u32 kSourceLeft = 0, kSourceRight = 1, kSourceSlot = 3;
  static constexpr u32 kRepeatDelayMs = 500;
  static constexpr u32 kRepeatIntervalMs = 100;
  static constexpr const char* kDefaultClick = "I_BUTTON";

  Button2D() = default;
  Button2D(const Button2D&) = delete;
  Button2D& operator=(const Button2D&) = delete;

  // A bitmap button at (x, y), its size that of the first named image (or
  // w x h when stretched). 0 without a set, or when not stretched and the
  // first given name is not in the set. Any name may be null.
  bool create(i16 x, i16 y, BmpRes* set, const char* up, const char* pushed_name, const char* hover,
              const char* disabled, u8 push_mode, u8 pushed, u8 scaled, u8 enabled, u8 visible, u8 stretched, i16 w,
              i16 h);
  bool create_custom(i16 x1, i16 y1, i16 x2, i16 y2, DrawCallback callback, u8 push_mode, u8 pushed, u8 scaled,
                     u8 enabled, u8 visible);
  // A bare hit area: nothing is drawn; painting it while visible arms it.
  bool create_area(i16 x1, i16 y1, i16 x2, i16 y2, u8 push_mode, u8 pushed, u8 scaled, u8 enabled, u8 visible);
  int destroy();

  // key1, key2: characters in upper case (13 Enter, 27 Escape; 0 none);
  // key_slot: a slot of the key map or -1.
  i32 detect(u32 key1 = 0, u32 key2 = 0, i8 key_slot = -1, u32 allow_right = 0, u32 no_toggle = 0, u32 repeat = 0);
  // 1 left or 2 right double click inside.
  i32 detect_double_click(u32 allow_right = 0);
  bool paint(u8 layer);

  // An x2 or y2 of -1 keeps the width or height; relative moves by offsets.
  void set_rect(i16 x1, i16 y1, i16 x2, i16 y2, u8 relative = 0);
  void set_hit_rect(i16 x1, i16 y1, i16 x2, i16 y2, u8 relative = 0);
  void set_hit_triangle(i16 ax, i16 ay, i16 bx, i16 by, i16 cx, i16 cy, u8 relative = 0);

  // These take effect only on a created button.
  void set_image(int slot, const char* name, ColorRGBA colour, u16 colour_mode = 0, u16 alpha_mode = 0, u16 filter = 0);
  void set_click_sound(const char* name);
  void set_tooltip(const char* code);
  void set_help_text(const char* title, const char* text);
  void set_disabled_tooltip(const char* code);
  void set_disabled_help_text(const char* title, const char* text);
  void set_label(const char* text, Font2D* font, ColorRGBA colour, u16 colour_mode = 1, u16 alpha_mode = 2,
                 u16 filter = 0, i16 push_dx = 0, i16 push_dy = 0);

  void push() { pushed = 1; }
  void pop() { pushed = 0; }
  void show() { visible = 1, armed = 0; }
  void hide() { visible = 0, armed = 0; }
  void set_tag(u32 v) { tag = v; }
  void set_tag2(u32 v) { tag2 = v; }

  u32 press_source = 0;  // 0 left, 1 right, 3 key slot, else the key code that pushed it
  u8 created = 0;
  i16 x1 = -1, y1 = -1, x2 = -1, y2 = -1;  // drawing rectangle, inclusive
  i16 tri[6] = {};                         // triangular hit area (hit_shape 1)
  i16 hit_x1 = 0, hit_y1 = 0, hit_x2 = 0, hit_y2 = 0;
  u8 push_mode = 0;
  u8 pushed = 0;
  u8 armed = 0;
  u8 hit_shape = 0;              // 0 rectangle, 1 triangle
  u8 stretched = 0;              // images are nine-piece frames over the rectangle
  u8 tooltip_mode = 0;           // 0 none, 1 help code, 2 help texts
  u8 disabled_tooltip_mode = 0;  // the same while disabled
  u32 press_time = 0;            // of the push, or of the last repeat base
  u16 hotkey_char = 0;
  BmpRes* bitmap_set = nullptr;
  ButtonImage images[4];
  char click_sound[33] = {};
  char tooltip_code[9] = {};
  char help_title[81] = {};
  char help_text[201] = {};
  char disabled_tooltip_code[9] = {};
  char disabled_help_title[81] = {};
  char disabled_help_text[201] = {};
  char label[257] = {};
  Font2D* label_font = nullptr;
  ColorRGBA label_colour{0, 0, 0, 0};
  u16 label_colour_mode = 0, label_alpha_mode = 0, label_filter = 0;
  i16 label_push_dx = 0, label_push_dy = 0;
  DrawCallback draw_callback = nullptr;
  u32 tag = 0, tag2 = 0;

 private:
  // The hit or drawing area on the screen; the scale factors.
  struct Area {
    i16 x1, y1, x2, y2;
    i16 t[6];
    float fx, fy;
  };
  // What every create sets: both rectangles, the flags, the default help
  // mode and click sound.
  void begin(i16 x1, i16 y1, i16 x2, i16 y2, u8 push_mode, u8 pushed, u8 scaled, u8 enabled, u8 visible);
  Area hit_area() const;
  Area drawing_area() const;
  bool hit_click(const Area& a, int selector) const;
  bool hit_double_click(const Area& a, int selector) const;
  bool hit_release(const Area& a, int selector) const;
  bool cursor_in(const Area& a) const;
  void register_help(const Area& a) const;
  void play_click() const;
};
