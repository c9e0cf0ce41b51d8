/*
 * Loads help entries from a text file and shows a help box at the mouse once it has rested long
 * enough. Callers register an area with either an entry code or their own title and text; draw()
 * then asks detect() whether the delay has passed, looks up the code and passes the strings to
 * show_box(). Backgrounds and lettering are separate passes chosen by flag bits, and the lettering
 * pass drops the registration, so it has to come last and an area must be registered again for the
 * next round.
 */
#include "game/help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/err.h"
#include "core/file_txt.h"
#include "core/game_config.h"
#include "platform/timer.h"
#include "ui/font_2d.h"
#include "scene/view_2d.h"

Help help;

namespace {

constexpr int kLineMax = 255;
constexpr ColorRGBA kTitleBack{102, 102, 102, 204};
constexpr ColorRGBA kTextBack{204, 204, 204, 204};
constexpr ColorRGBA kTitleInk{255, 255, 255, 255};
constexpr ColorRGBA kTextInk{0, 0, 0, 255};
constexpr i16 kLineGap = 4;
constexpr i16 kMarginX = 5, kMarginTop = 4, kMarginBottom = 2;

Font2D& title_font() { return font_verdana_10_bold; }
Font2D& text_font() { return font_verdana_10; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Runs of blanks become one blank, in place.
void squeeze_blanks(char* s) {
  // `out` never gets ahead of `in`, so writing over the source is fine. Leading blanks shrink to
  // one rather than vanish.
  char* out = s;
  for (const char* in = s; *in; ++in)
    if (!(*in == ' ' && out > s && out[-1] == ' ')) *out++ = *in;
  *out = 0;
}

// Copies at most n characters and then a terminator, so `dest` needs n + 1 bytes. A null `src`
// gives an empty string.
void copy_cut(char* dest, const char* src, size_t n) {
  size_t len = src ? strnlen(src, n) : 0;
  if (len) std::memcpy(dest, src, len);
  dest[len] = 0;
}

}  // namespace

// An entry is a code line, a title line and a paragraph. A code line that doesn't start with a
// letter still makes an entry, but one without a code, which find_entry() can't return.
void Help::load(const char* file_name) {
  if (loaded) return;
  char path[File::kMaxName + 1];
  std::snprintf(path, sizeof path, "RESOURCE\\%s", file_name);
  FileTxt txt(path);
  entries_ = std::make_unique<HelpEntry[]>(kMaxEntries);
  // Every text is shorter than the file, so the block holds them all.
  text_size_ = txt.text_size() + 1;
  texts_ = std::make_unique<char[]>(text_size_);
  u32 used = 0;
  entry_count_ = 0;
  first_coded_ = end_coded_ = 0;
  bool any_coded = false;
  char line[kLineMax + 1];
  while (!txt.is_eof()) {
    txt.read_line(line, kLineMax);
    if (!line[0] && txt.is_eof()) break;  // blank lines before the end
    if (entry_count_ >= kMaxEntries) err.fatal("%s: more than %d help entries", file_name, kMaxEntries);
    HelpEntry& e = entries_[entry_count_];
    e = HelpEntry{};
    if (is_letter(line[0])) {
      size_t len = 0;
      while (line[len] && !FileTxt::is_separator(line[len]) && len < size_t(HelpEntry::kCodeLen)) ++len;
      std::memcpy(e.code, line, len);
      e.code[len] = 0;
    }
    txt.read_line(line, kLineMax);
    squeeze_blanks(line);
    copy_cut(e.title, line, HelpEntry::kTitleLen);
    char* text = texts_.get() + used;
    txt.read_paragraph(text, int(text_size_ - used));
    squeeze_blanks(text);
    e.text_pos = used;
    e.text_len = u32(std::strlen(text));
    // Counted after squeezing, so the next text starts right behind this terminator: "a  b"
    // becomes 3 characters and `used` grows by 4.
    used += e.text_len + 1;
    txt.next_line();
    // Keeps a half-open range around the coded entries: codes at 2, 5 and 7 give first 2 and end
    // 8. Entries without a code may lie inside it.
    if (e.code[0]) {
      if (!any_coded) first_coded_ = entry_count_;
      any_coded = true;
      end_coded_ = entry_count_ + 1;
    }
    ++entry_count_;
  }
  loaded = 1;
}

// Pointers obtained from find_entry() die here. Clearing `loaded` lets load() run again.
void Help::release() {
  entries_.reset();
  texts_.reset();
  text_size_ = 0;
  entry_count_ = first_coded_ = end_coded_ = 0;
  loaded = 0;
}

const HelpEntry* Help::find_entry(const char* code) const {
  if (!code || !code[0] || !entries_) return nullptr;
  for (i32 i = first_coded_; i < end_coded_; ++i) {
    const HelpEntry& e = entries_[i];
    if (e.code[0] == code[0] && std::strcmp(e.code, code) == 0) return &e;
  }
  return nullptr;
}

// An x3 of -1 marks a rectangle given by two corners; otherwise the three points form a triangle
// and the anchor is the middle of its bounding box. For x values 10, 50 and 20 that is 30.
void Help::store_area(i16 x1, i16 y1, i16 x2, i16 y2, i16 x3, i16 y3) {
  if (x3 == -1) {
    anchor_x = i16((i32(x1) + x2) / 2);
    anchor_y = i16((i32(y1) + y2) / 2);
  } else {
    anchor_x = i16((std::min({x1, x2, x3}) + std::max({x1, x2, x3})) / 2);
    anchor_y = i16((std::min({y1, y2, y3}) + std::max({y1, y2, y3})) / 2);
  }
  const i16 values[6] = {x1, y1, x2, y2, x3, y3};
  std::copy(values, values + 6, area);
}

void Help::register_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3, i16 y3) {
  copy_cut(help_code, code, HelpEntry::kCodeLen);
  store_area(x1, y1, x2, y2, x3, y3);
}

void Help::register_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3, i16 y3) {
  // Emptying the code lets this text win, since draw() tries the code first; of two registrations
  // in one round, the later one counts.
  help_code[0] = 0;
  copy_cut(custom_title, title, kCustomTitleLen);
  copy_cut(custom_text, text, kCustomTextLen);
  store_area(x1, y1, x2, y2, x3, y3);
}

bool Help::detect() {
  u8 mode = game_config.help_text_mode;
  if (mode == 0) return false;
  bool registered = help_code[0] || custom_title[0];
  bool moved = mouse.x != rest_x || mouse.y != rest_y;
  if (registered || moved) {
    bool held = mouse.left_down || mouse.right_down;
    // Movement within the same registered area doesn't restart the delay. A new area, a held
    // button, or movement with nothing registered does.
    bool unchanged = registered && std::equal(area, area + 6, prev_area) && !held;
    if (!unchanged) {
      std::copy(area, area + 6, prev_area);
      rest_x = mouse.x, rest_y = mouse.y;
      rest_time = plat::time_get_time();
      stage = 0;
      return false;
    }
  }
  u32 rested = plat::time_get_time() - rest_time;
  // Tested before the title delay, which would otherwise end the function first. Modes other than
  // 2 never get past the title.
  if (rested >= kTextDelay && mode == 2) {
    stage = 2;
    return true;
  }
  if (rested >= kTitleDelay) {
    stage = 1;
    return true;
  }
  stage = 0;
  return false;
}

void Help::draw(int flags) {
  // Bit 0 is accepted only together with both other bits, so 1, 3 and 5 draw nothing.
  if ((flags & 1) && flags != 7) return;
  if (detect()) {
    if (help_code[0]) {
      if (const HelpEntry* e = find_entry(help_code)) show_box(flags, e->title, entry_text(*e));
    } else if (custom_title[0]) {
      show_box(flags, custom_title, custom_text);
    }
  }
  // `area` is left as it is, so detect() can still compare it with the next registration.
  if (flags & 4) help_code[0] = custom_title[0] = 0;
}

void Help::show_box(int flags, const char* title, const char* text) {
  if (game_config.help_text_mode == 0 || !title || !title[0]) return;
  if (stage != 1 && stage != 2) return;
  Font2D& tf = title_font();
  Font2D& xf = text_font();
  // A box is as wide as its text, at most 390, plus the margins; its lines
  // wrap at width - 11.
  auto box_width = [](Font2D& font, const char* s) {
    return i16(std::min<i32>(font.text_width(s), kMaxBoxWidth) + 10);
  };
  auto box_height = [](Font2D& font, const char* s, i16 width) {
    // Called for its side effect: it wraps the text and leaves the line count in
    // measured_line_count, which must be read before another measurement. The 11 matches the
    // drawing below: a box 100 wide has text from x + 5 to x + 94, a span of 89.
    font.text_width(s, -1, i16(width - 11));
    return i16(std::max<i32>(measured_line_count, 1) * (font.height(1.0f) + kLineGap) + 5);
  };
  bool has_text = text && text[0];
  bool show_text = stage == 2 && has_text;
  i16 title_w = box_width(tf, title);
  i16 text_w = has_text ? box_width(xf, text) : i16(0);
  // Widths are made equal before the heights are measured, because the wrapping depends on them.
  if (show_text) title_w = text_w = std::max(title_w, text_w);
  i16 title_h = box_height(tf, title, title_w);
  i16 text_h = has_text ? box_height(xf, text, text_w) : i16(0);
  i32 screen_w = view_2d.width, screen_h = view_2d.height;
  i32 x = mouse.x;
  i32 title_y = mouse.y + mouse_cursor.height;
  i32 text_y;
  // text_h counts even while only the title shows, which keeps room for the text. With a screen
  // height of 600, mouse y 540, cursor height 20, title 21 and text 37, the bottom would be 617,
  // so the title moves to 519 and the text above it to 482.
  if (title_y + title_h + text_h - 1 >= screen_h) {
    title_y = mouse.y - title_h;
    text_y = title_y - text_h;
  } else {
    text_y = title_y + title_h;
  }
  i32 box_w = show_text ? std::max(title_w, text_w) : title_w;
  // Slides the box left until it ends at the screen edge: 200 wide at x 700 on an 800 screen moves
  // to 600.
  if (x + box_w - 1 >= screen_w) x = screen_w - box_w;
  layout_ = Layout{i16(x), i16(box_w), i16(title_y), title_h, i16(text_y), show_text ? text_h : i16(0)};

  if (flags & 2) {
    view_2d.put_quad(i16(x), i16(title_y), i16(x + title_w - 1), i16(title_y + title_h - 1), kTitleBack);
    if (show_text) view_2d.put_quad(i16(x), i16(text_y), i16(x + text_w - 1), i16(text_y + text_h - 1), kTextBack);
  }
  if (flags & 4) {
    tf.put_paragraph(i16(x + kMarginX), i16(title_y + kMarginTop), i16(x + title_w - 1 - kMarginX),
                     i16(title_y + title_h - 1 - kMarginBottom), title, kTitleInk, kLineGap);
    if (show_text)
      xf.put_paragraph(i16(x + kMarginX), i16(text_y + kMarginTop), i16(x + text_w - 1 - kMarginX),
                       i16(text_y + text_h - 1 - kMarginBottom), text, kTextInk, kLineGap);
  }
}
