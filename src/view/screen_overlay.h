#pragma once
// The cinematics overlay (`cinematics_panel`): black letterbox bars, a
// full-screen fade to or from black, a centred caption (an image or a
// paragraph of text) that fades in and out, and a dialogue line in the
// lower bar. The event scripts set it up; both views draw it among their
// panels. It takes no input. A fade's clock starts at its first drawing.
#include <optional>
#include <string>

#include "platform/types.h"
#include "ui/panel_2d.h"

class Texture;

class ScreenOverlay : public Panel2D {
 public:
  static constexpr i32 kDialogMax = 400;
  static constexpr i32 kImageNameMax = 32;
  // Where the caption image stands from the screen's centre.
  static constexpr i32 kImageShiftX = 1, kImageShiftY = -29;

  struct Bar {
    i16 x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  };

  ScreenOverlay() = default;
  ~ScreenOverlay() override;

  // The bars from the screen size; everything else cleared.
  bool Init() override;
  bool Release() override;
  bool HandleInput(u8) override { return false; }
  bool Draw(u8 layer) override;
  // The drawing at a time of the millisecond timer.
  bool draw_at(u8 layer, u32 now);

  // Hides the cursor and shows the panel; the other hides it again and
  // drops the caption.
  void open();
  void close();

  void set_background_fade(i8 direction, i32 duration, i32 delay);
  void set_text_fade(i8 direction, i32 duration, i32 delay);
  // Up to kDialogMax characters.
  void set_dialog(const char* text);
  void clear_dialog() { dialog.clear(); }
  void set_black_bars(u8 on) { black_bars = on; }
  // A name over kImageNameMax characters is ignored; a missing one counts as
  // empty, which leaves no image.
  void set_text_texture_name(const char* name);
  // Nothing for a missing or empty text or a width not above 0.
  void set_paragraph_text(const char* text, i16 width);
  bool background_fade_done() const;
  bool text_fade_done() const;
  bool background_fade_done_at(u32 now) const;
  bool text_fade_done_at(u32 now) const;

  // (height - width x 9 / 16) / 2.
  static i32 bar_height(i32 width, i32 height);
  // "\\" gives one backslash, "\n" a line break; a backslash at the end
  // goes and one before any other character stays with it.
  static std::string decode_escapes(const char* text);
  // The black layer's alpha at `now` (-1: none drawn), fixing the start at
  // the first call.
  i32 background_alpha(u32 now);
  // True while the black layer already drawn stays opaque at `now` (a
  // fade-out not begun within a margin, or a fade-in ended): nothing under
  // it shows. Changes nothing.
  bool covers_screen(u32 now) const;
  // The caption's alpha at `now`, dropping the caption at a fade-out's end.
  i32 text_alpha(u32 now);

  std::string dialog;
  Bar upper, lower;
  u32 background_start = 0, text_start = 0;
  i8 background_direction = 0, text_direction = 0;
  i32 background_delay = 0, background_duration = 0;
  i32 text_delay = 0, text_duration = 0;
  char image_name[kImageNameMax + 1] = {};
  Texture* image = nullptr;
  std::optional<std::string> paragraph;
  i16 paragraph_width = 0;
  u8 black_bars = 0;

 private:
  void drop_caption();
};

extern ScreenOverlay cinematics_panel;
