#pragma once
// Hover help: while the mouse rests on an area that a panel registered
// during its painting, a box shows the area's title after 200 ms and, with
// the full help setting, its text below after 800 ms. Titles and texts come
// from the help file by code, or from the panel itself. The views draw the
// box once a frame after everything else.
#include <memory>

#include "app/mouse.h"
#include "platform/types.h"

struct HelpEntry {
  static constexpr int kCodeLen = 8;
  static constexpr int kTitleLen = 60;
  char code[kCodeLen + 1] = {};  // empty when the code line has none
  char title[kTitleLen + 1] = {};
  // In the shared text block.
  u32 text_pos = 0;
  u32 text_len = 0;
};

class Help {
 public:
  static constexpr int kMaxEntries = 600;
  static constexpr int kCustomTitleLen = 80;
  static constexpr int kCustomTextLen = 400;
  static constexpr u32 kTitleDelay = 200;
  static constexpr u32 kTextDelay = 800;
  static constexpr i32 kMaxBoxWidth = 390;

  // Reads "RESOURCE\" + name once; a missing file or one of more than 600
  // entries is a fatal report.
  void load(const char* file_name);
  void release();
  bool is_loaded() const { return loaded != 0; }

  // A rectangle x1..x2 × y1..y2 when x3 is -1, else the triangle of the
  // three points; registered only while the mouse is inside. Every panel
  // asks this of each element each frame and nearly all are not under the
  // pointer: that test is inline, the registration out of line.
  void set_help_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3 = -1, i16 y3 = -1) {
    if (mouse_inside(x1, y1, x2, y2, x3, y3)) register_code(x1, y1, x2, y2, code, x3, y3);
  }
  void set_help_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3 = -1, i16 y3 = -1) {
    if (mouse_inside(x1, y1, x2, y2, x3, y3)) register_text(x1, y1, x2, y2, title, text, x3, y3);
  }

  // Whether a box shows this frame; sets the stage.
  bool detect();
  // Bit 1 the backgrounds, bit 2 the texts (and then the registration is
  // cleared); with bit 0 only 7 is taken.
  void draw(int flags);

  // Within the coded range; null for an empty or unknown code.
  const HelpEntry* find_entry(const char* code) const;
  // The text of an entry.
  const char* entry_text(const HelpEntry& e) const { return texts_.get() + e.text_pos; }
  i32 entry_count() const { return entry_count_; }
  const HelpEntry& entry(i32 i) const { return entries_[i]; }

  // Where the last box went (for the views' tests of what they drew).
  struct Layout {
    i16 x = 0, width = 0;
    i16 title_y = 0, title_height = 0;
    i16 text_y = 0, text_height = 0;
  };
  const Layout& last_layout() const { return layout_; }

  u8 loaded = 0;
  char custom_title[kCustomTitleLen + 1] = {};
  char custom_text[kCustomTextLen + 1] = {};
  char help_code[HelpEntry::kCodeLen + 1] = {};
  i16 anchor_x = 0, anchor_y = 0;
  i16 area[6] = {};
  i16 prev_area[6] = {};
  i32 rest_x = 0, rest_y = 0;
  u32 rest_time = 0;
  i16 stage = 0;  // 0 nothing, 1 title, 2 title and text

 private:
  static bool mouse_inside(i16 x1, i16 y1, i16 x2, i16 y2, i16 x3, i16 y3) {
    if (x3 == -1) return mouse.in_area(x1, y1, x2, y2) != 0;
    return mouse.in_triangle(x1, y1, x2, y2, x3, y3) != 0;
  }
  void register_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3, i16 y3);
  void register_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3, i16 y3);
  void store_area(i16 x1, i16 y1, i16 x2, i16 y2, i16 x3, i16 y3);
  void show_box(int flags, const char* title, const char* text);

  std::unique_ptr<HelpEntry[]> entries_;
  std::unique_ptr<char[]> texts_;
  u32 text_size_ = 0;
  i32 entry_count_ = 0;
  i32 first_coded_ = 0;
  i32 end_coded_ = 0;
  Layout layout_;
};

extern Help help;
