/*
 * Shows a long text in a scrolling window with an OK button, or in a message box when the window
 * cannot be had. The view measures and wraps the text once, on construction, and afterwards only
 * its first shown line changes. A small client passes the window's drawing and input to the view,
 * whose true answers from press and key mean that the window is done.
 */
#include "platform/text_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/message_box.h"
#include "platform/window.h"

namespace plat {

namespace {

constexpr int kTextWindowFontPixels = 13;
constexpr int kTextWindowBar = 12;
constexpr int kTextWindowWheelLines = 3;

// At least 1, because the result is used as a divisor.
int line_height_of(const FontRaster& font) { return std::max(font.line_height(), 1); }

}  // namespace

TextWindowView::TextWindowView(const FontRaster& font, const std::string& text, int screen_w, int screen_h)
    : font_(font) {
  const int max_w = std::max(kMinWidth, screen_w * 9 / 10);
  const int max_h = std::max(kButtonHeight * 4, screen_h * 9 / 10);
  int widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Measures the unwrapped lines, without the '\r' of a CRLF ending, to find the width at which
    // nothing would need wrapping.
    widest = std::max(widest, font_.text_width(line));
    start = end + 1;
  }
  width_ = std::clamp(widest + 2 * kMargin + kTextWindowBar + 8, kMinWidth, max_w);
  // Takes off exactly what was added to `widest` above, so a window that is not clamped leaves its
  // lines whole: a widest line of 500 gives a width of 540 and wraps at 500.
  lines_ = wrap_text_lines(font_, text, width_ - 2 * kMargin - kTextWindowBar - 8);
  const int lh = line_height_of(font_);
  // The 6 is padding inside the text frame, and the three margins lie above the text, between text
  // and button, and below the button. Ten lines of 16 pixels want 160 + 6 + 30 + 26 = 222, from
  // which visible_lines gets back (166 - 6) / 16 = 10.
  const int wanted = int(lines_.size()) * lh + 6 + 3 * kMargin + kButtonHeight;
  height_ = std::clamp(wanted, kButtonHeight * 4, max_h);
}

Rect TextWindowView::text_rect() const {
  return {kMargin, kMargin, width_ - 2 * kMargin, height_ - 3 * kMargin - kButtonHeight};
}

Rect TextWindowView::ok_rect() const {
  return {(width_ - kButtonWidth) / 2, height_ - kMargin - kButtonHeight, kButtonWidth, kButtonHeight};
}

int TextWindowView::visible_lines() const { return std::max((text_rect().h - 6) / line_height_of(font_), 1); }

void TextWindowView::scroll_to(int line) {
  first_ = std::clamp(line, 0, std::max(int(lines_.size()) - visible_lines(), 0));
}

void TextWindowView::draw(Canvas& canvas) {
  canvas.fill({0, 0, canvas.width, canvas.height}, kDialogFace);
  const Rect r = text_rect();
  canvas.fill(r, kDialogBack);
  canvas.frame(r, kDialogEdge);
  // The clip for the text, keeping glyphs off the frame and the scroll bar.
  const Rect inside{r.x + 1, r.y + 1, r.w - kTextWindowBar - 2, r.h - 2};
  const int lh = line_height_of(font_);
  int y = r.y + 3;
  for (int i = first_; i < int(lines_.size()) && i < first_ + visible_lines(); ++i, y += lh)
    font_.draw(canvas, r.x + 4, y + font_.ascent(), lines_[size_t(i)], kDialogText, inside);
  // The bar: where the shown lines lie in the whole.
  const Rect bar{r.x + r.w - kTextWindowBar - 1, r.y + 1, kTextWindowBar, r.h - 2};
  canvas.fill(bar, kDialogFace);
  const int total = std::max(int(lines_.size()), 1);
  // The thumb's share of the bar is the visible share of the text, but at least 8 pixels. With 100
  // lines, 20 visible and a bar of 200 it is 40 high, and first_ = 40 puts it 160 * 40 / 80 = 80
  // down.
  const int thumb_h = std::max(bar.h * std::min(visible_lines(), total) / total, 8);
  const int thumb_y = bar.y + (bar.h - thumb_h) * first_ / std::max(total - visible_lines(), 1);
  canvas.fill({bar.x + 2, std::min(thumb_y, bar.y + bar.h - thumb_h), bar.w - 4, thumb_h}, kDialogThumb);
  const Rect ok = ok_rect();
  canvas.fill(ok, kDialogButton);
  canvas.frame(ok, kDialogSelected);
  font_.draw(canvas, ok.x + (ok.w - font_.text_width("OK")) / 2, ok.y + (ok.h - lh) / 2 + font_.ascent(), "OK",
             kDialogText, ok);
}

bool TextWindowView::press(int x, int y) { return ok_rect().contains(x, y); }

bool TextWindowView::key(DialogKey k) {
  // One line less than a page, so a line of the old page stays in view for the reader.
  const int page = std::max(visible_lines() - 1, 1);
  switch (k) {
    case DialogKey::enter:
    case DialogKey::escape:
      return true;
    case DialogKey::up:
      scroll_to(first_ - 1);
      break;
    case DialogKey::down:
      scroll_to(first_ + 1);
      break;
    case DialogKey::page_up:
      scroll_to(first_ - page);
      break;
    case DialogKey::page_down:
      scroll_to(first_ + page);
      break;
    case DialogKey::home:
      scroll_to(0);
      break;
    case DialogKey::end:
      // Past the end on purpose; scroll_to pulls it back to the last full page.
      scroll_to(int(lines_.size()));
      break;
    default:
      break;
  }
  return false;
}

void TextWindowView::wheel(int steps) { scroll_to(first_ - steps * kTextWindowWheelLines); }

namespace {

class TextWindowClient final : public DialogWindowClient {
 public:
  explicit TextWindowClient(TextWindowView& view) : view_(view) {}
  void draw(Canvas& canvas) override { view_.draw(canvas); }
  bool press(int x, int y) override { return view_.press(x, y); }
  bool key(DialogKey k) override { return view_.key(k); }
  void wheel(int, int, int steps) override { view_.wheel(steps); }

 private:
  TextWindowView& view_;
};

}  // namespace

void show_text_window(Window* owner, const char* text, const char* title) {
  if (display_available()) {
    FontRaster font;
    SDL_DisplayMode mode{};
    // The order matters: the desktop mode can be asked for only once the video subsystem is up,
    // and the view needs that mode for its size limits.
    if (font.open_default(kTextWindowFontPixels) &&
        (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) &&
        SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      // Standard error keeps the text too, as a box's.
      std::fprintf(stderr, "[%s] %s\n", title ? title : "", text ? text : "");
      // The view refers to `font` and the client to `view`, so they must be declared in this order
      // to outlive their users.
      TextWindowView view(font, text ? text : "", mode.w, mode.h);
      TextWindowClient client(view);
      if (run_dialog_window(title, view.width(), view.height(), owner ? sdl_window_of(owner) : nullptr, client) >= 0)
        return;
    }
  }
  message_box(owner, text, title, MB_OK | MB_ICONHAND);
}

}  // namespace plat
