#pragma once
// A long text (the crash report's call stack) in a window that fits the
// screen: its lines wrapped to the window's width, scrolled by the wheel
// and the keys, and an OK button below.
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/dialog_window.h"
#include "platform/font_raster.h"

namespace plat {

struct Window;

class TextWindowView {
 public:
  static constexpr int kMargin = 10;
  static constexpr int kButtonWidth = 90, kButtonHeight = 26;
  static constexpr int kMinWidth = 300;

  // Sized for the text on a screen of screen_w x screen_h, at most nine
  // tenths of it each way; `font` must outlive the view.
  TextWindowView(const FontRaster& font, const std::string& text, int screen_w, int screen_h);

  int width() const { return width_; }
  int height() const { return height_; }
  Rect text_rect() const;
  Rect ok_rect() const;
  const std::vector<std::string>& lines() const { return lines_; }
  int first_line() const { return first_; }
  int visible_lines() const;

  void draw(Canvas& canvas);
  // Each answers true once the window is done.
  bool press(int x, int y);
  bool key(DialogKey k);
  void wheel(int steps);

 private:
  void scroll_to(int line);

  const FontRaster& font_;
  std::vector<std::string> lines_;
  int width_ = 0, height_ = 0;
  int first_ = 0;
};

// Shows the text in such a window; where none can be shown (no display,
// no font, no window) it goes through message_box instead.
void show_text_window(Window* owner, const char* text, const char* title);

}  // namespace plat
