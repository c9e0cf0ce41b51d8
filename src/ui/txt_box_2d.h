#pragma once
// TxtBox2D: the single-line text field where the player types names. It
// owns a buffer of a fixed number of characters, keeps a caret and the other
// end of a selection (the anchor), takes keys while it has the focus, places
// the caret with the mouse, selects by dragging and by double click, and
// refuses any character that would make the text as wide as the field.
//
// TxtBox2DMulti: the same over a rectangle of several lines, breaking at
// newlines and at the last blank that fits; the game never creates one.
//
// Keys are the input object's codes: characters (8 Backspace, 13 Enter, 27
// Escape, 32..255 printable) and the navigation keys as their scan code
// shifted left by 8. The owning panel calls detect from its HandleInput and
// paint from its Draw; the font is the owner's.
#include <string>

#include "gfx/color_rgba.h"
#include "ui/widget_2d.h"

class Font2D;
class TxtBox2D;
class TxtBox2DMulti;

namespace txt_key {
constexpr u32 kBackspace = 8, kEnter = 13, kEscape = 27, kNewline = 10;
constexpr u32 kHome = 0x4700, kUp = 0x4800, kLeft = 0x4B00, kRight = 0x4D00, kEnd = 0x4F00, kDown = 0x5000,
              kDelete = 0x5300;
}  // namespace txt_key

// The field that last took the focus (null when none). While either is set
// the city view does not move its camera by keyboard.
extern TxtBox2D* txtbox_focus;
extern TxtBox2DMulti* txtbox_multi_focus;
// Start of the caret's blink period (Misc::get_time), shared by all fields:
// the caret is hidden for the first 200 ms of each 400 ms and shown after.
extern u32 txtbox_blink_start;

// What both text boxes share: the owned buffer, the caret and selection,
// the keys that edit them, the mouse's caret placing and the caret's blink.
class TxtBoxEdit : public Widget2D {
 public:
  static constexpr u32 kCaretHiddenMs = 200;
  static constexpr u32 kBlinkPeriodMs = 400;
  static constexpr u8 kAlignLeft = 1, kAlignCentre = 2, kAlignRight = 3;

  i16 sel_start() const { return caret < anchor ? caret : anchor; }
  i16 sel_end() const { return caret > anchor ? caret : anchor; }
  i16 sel_length() const { return i16(caret - anchor); }
  i16 length() const;
  void clamp_caret();
  // Selects everything: caret at the end, anchor at 0.
  void caret_to_end();
  bool is_created() const { return text != nullptr; }

  char* text = nullptr;  // max_length + 1 bytes, owned
  Font2D* font = nullptr;
  ColorRGBA colour{0, 0, 0, 255};
  u16 colour_mode = 0, alpha_mode = 0, filter = 0;
  u8 alignment = kAlignLeft;
  u8 focused = 0;
  u8 selecting = 0;
  i16 max_length = 0;
  i16 caret = 0;
  ColorRGBA caret_colour{0, 0, 0, 255};
  i16 anchor = 0;
  i16 repeat_count = 0;

 protected:
  // Places the caret at a screen point.
  using PlaceCaret = void (*)(TxtBoxEdit* box, i16 x, i16 y);

  TxtBoxEdit() = default;
  ~TxtBoxEdit() { free_text(); }
  TxtBoxEdit(const TxtBoxEdit&) = delete;
  TxtBoxEdit& operator=(const TxtBoxEdit&) = delete;

  // The fields every create sets, and a cleared buffer of max_length + 1.
  void begin(Font2D* font, ColorRGBA colour, u16 colour_mode, u16 alpha_mode, u16 filter, u8 alignment, u8 scaled,
             i16 max_length);
  void free_text();
  // At most max_length characters of t.
  void copy_text(const char* t);
  // This frame's key for the focused box: a fresh key event, or one repeat
  // of the held key a frame once the input object's counter is ahead.
  bool next_key(u32* key, u16* shift);
  // The text with the selection replaced by c; false when that would pass
  // max_length.
  bool replaced(char c, std::string* out) const;
  // Stores a text made by replaced and puts caret and anchor after the
  // new character.
  void take(const std::string& t);
  // Delete, Backspace, Left, Right, Home, End and Escape; -1 for any other
  // key. *changed tells whether the text changed.
  i32 edit_key(u32 key, u16 shift, u8 allow_escape_clear, bool* changed);
  // The mouse over the box's screen rectangle: focus on a press, drag
  // selection, select all on a double click; 1 when it acted. `focus` is
  // called on the press that takes the focus.
  i32 mouse_step(i16 x1, i16 y1, i16 x2, i16 y2, PlaceCaret place, void (*focus)(TxtBoxEdit*));
  // Where a key or click was handled the caret shows at once.
  static void show_caret_now();
  // Keeps the shared blink period; true while the caret shows.
  static bool caret_shown();
  // Removes the characters lo..hi - 1 and leaves caret and anchor at lo.
  void erase(i16 lo, i16 hi);
  void clear_text();

  struct Rect {
    i16 x1, y1, x2, y2;
    float fx, fy;
  };
};

// The focus of a box of kind Box, `focused` and the global `Slot` that names
// the kind's focused box set and cleared together, and the frame's input: a
// key while focused, else the mouse, which places the caret through
// Box::place_caret and focuses on a press.
template <class Box, Box** Slot>
class TxtBoxFocus : public TxtBoxEdit {
 public:
  void set_focus() {
    focused = 1;
    *Slot = static_cast<Box*>(this);
  }
  void kill_focus() {
    focused = 0;
    *Slot = nullptr;
  }
  void deactivate() {
    disable();
    kill_focus();
  }
  // The key handled, 1 for a mouse action, 0 for nothing.
  i32 detect(u8 allow_escape_clear) {
    if (!text || !is_active()) return 0;
    clamp_caret();
    Box* self = static_cast<Box*>(this);
    i32 r = self->keyboard_step(allow_escape_clear);
    if (r == 0) {
      const Rect a = self->screen_rect();
      r = mouse_step(
          a.x1, a.y1, a.x2, a.y2, [](TxtBoxEdit* b, i16 x, i16 y) { static_cast<Box*>(b)->place_caret(x, y); },
          [](TxtBoxEdit* b) { static_cast<Box*>(b)->set_focus(); });
    }
    if (r != 0) show_caret_now();
    return r;
  }

 protected:
  TxtBoxFocus() = default;
  // The focus global must not outlive the box.
  void release_focus() {
    if (*Slot == this) kill_focus();
  }
};

class TxtBox2D : public TxtBoxFocus<TxtBox2D, &txtbox_focus> {
 public:
  TxtBox2D() = default;
  ~TxtBox2D() { destroy(); }

  // A created field is destroyed first. Drops the focus; the buffer holds
  // max_length characters.
  void create(i16 x1, i16 y1, i16 x2, const char* text, i16 max_length, Font2D* font, ColorRGBA colour, u16 colour_mode,
              u16 alpha_mode, u16 filter, u8 alignment, u8 scaled);
  // The high nibble of flags places the line in y1..y2 (16 top, 32 centred,
  // 48 bottom, else at 0), the low nibble is the alignment.
  void create_aligned(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, i16 max_length, Font2D* font, ColorRGBA colour,
                      u16 colour_mode, u16 alpha_mode, u16 filter, u8 flags, u8 scaled);
  void destroy();

  // At most max_length characters, then cut from the end while the text is
  // as wide as the field.
  void set_text(const char* t);
  void clear() { clear_text(); }
  void paint(u8 show_text, u8 show_caret, u8 layer);

  // The screen column before character i (-1 for an unknown alignment).
  i16 char_x(i16 i) const;
  void caret_from_x(i16 x);
  i16 bottom() const;

  i16 x1 = 0, y1 = 0, x2 = 0;

 private:
  friend TxtBoxFocus;
  Rect screen_rect() const;
  void place_caret(i16 x, i16) { caret_from_x(x); }
  i16 width_of(i16 chars) const;
  bool fits(const char* t) const;
  i32 keyboard_step(u8 allow_escape_clear);
};

class TxtBox2DMulti : public TxtBoxFocus<TxtBox2DMulti, &txtbox_multi_focus> {
 public:
  static constexpr i16 kLineGap = 2;  // pixels between lines

  TxtBox2DMulti() = default;
  ~TxtBox2DMulti() { destroy(); }

  // A created box is destroyed first. max_lines = the lines of
  // line height + 2 that fit in the rectangle.
  void create(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, i16 max_length, Font2D* font, ColorRGBA colour,
              u16 colour_mode, u16 alpha_mode, u16 filter, u8 alignment, u8 scaled);
  void destroy();
  // At most max_length characters, cut at the start of line max_lines (and
  // a newline just before it).
  void set_text(const char* t);
  void clear();
  void paint(u8 show_text, u8 show_caret, u8 layer);

  // Lays the text out into lines; the line count.
  i16 break_lines();
  i16 line_count() const { return i16(line_count_); }
  // Offset of the first character of line i (from 0).
  i16 line_start(i16 i) const;
  // The line holding the position (a position at a break belongs to the
  // line it starts).
  i16 line_of(i16 pos) const;
  // The screen point before character pos.
  void char_xy(i16 pos, i16* x, i16* y) const;
  void caret_from_xy(i16 x, i16 y);

  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  i16 max_lines = 0;

 private:
  friend TxtBoxFocus;
  Rect screen_rect() const;
  void place_caret(i16 x, i16 y) { caret_from_xy(x, y); }
  i16 line_step() const;
  // Width of the characters from..to - 1 of the text.
  i16 span_width(i16 from, i16 to) const;
  // The screen column before character pos, which lies in the line.
  i16 x_in_line(i16 line, i16 pos) const;
  // The end of line i without its newline.
  i16 line_end(i16 i) const;
  // Lines the text t would take.
  i16 lines_of(const char* t) const;
  i32 keyboard_step(u8 allow_escape_clear);
  // Replaces the selection by c when the text then fits max_length and
  // max_lines.
  void replace_selection(char c);

  u16* lines_ = nullptr;  // start offsets, owned
  i32 line_count_ = 0;
  i32 line_capacity_ = 0;
};
