/*
 * Lets the player pick a display adapter and a full-screen mode from two lists, and reports
 * whether an acceptable choice was confirmed. The handler fills the box first; then an installed
 * chooser or a window works on it. In the window, input passes from the client to the view, which
 * turns pixels and keys into list indexes, and on to the box, which calls the handler when a
 * selection changes. The view reads the lists from the box afresh and keeps the layout, the focus
 * and the scroll positions itself.
 */
#include "platform/video_mode_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/dialog_window.h"
#include "platform/font_raster.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace plat {

namespace {

// Guards g_chooser, which is set and read through separate functions.
std::mutex g_video_mode_dialog_mutex;
VideoModeChooser g_chooser;

constexpr int kPad = 12;
constexpr int kAdapterRows = 4;
constexpr int kScrollBar = 8;
constexpr int kFontPixels = 14;

}  // namespace

bool DialogList::select(int index) {
  // A rejected index leaves the selection as it was.
  if (index < 0 || index >= int(items.size())) return false;
  selected = index;
  return true;
}

// Null when nothing is selected, or when the list has shrunk below the selected index.
const DialogItem* DialogList::current() const {
  return selected >= 0 && selected < int(items.size()) ? &items[size_t(selected)] : nullptr;
}

void VideoModeDialogBox::choose_adapter(int index) {
  int before = adapters.selected;
  // The old index is taken before select() overwrites it. Choosing the same row again does not
  // call the handler, so it does no work for an unchanged adapter.
  if (adapters.select(index) && index != before) handler_.on_adapter_changed(*this);
}

void VideoModeDialogBox::choose_mode(int index) {
  int before = modes.selected;
  if (modes.select(index) && index != before) handler_.on_mode_changed(*this);
}

// Hands back the chooser it replaces, so that a caller can restore it later.
VideoModeChooser set_video_mode_chooser(VideoModeChooser chooser) {
  std::lock_guard<std::mutex> lk(g_video_mode_dialog_mutex);
  VideoModeChooser old = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return old;
}

// ---- the look of the window ----

VideoModeDialogView::VideoModeDialogView(VideoModeDialogBox& box, const FontRaster* font)
    : box_(box), font_(font && font->is_open() ? font : nullptr) {
  // The floor of 18 gives a usable layout without a font and keeps the row height, a divisor
  // below, above zero.
  row_height_ = std::max(font_ ? font_->line_height() + 4 : 0, 18);
  int width = kWidth - 2 * kPad;
  int y = kPad;
  adapter_label_ = {kPad, y, width, row_height_};
  y += row_height_ + 2;
  // The extra 2 pixels are the frame's top and bottom lines; visible_rows takes them off again.
  adapter_list_ = {kPad, y, width, kAdapterRows * row_height_ + 2};
  y += adapter_list_.h + 10;
  mode_label_ = {kPad, y, width, row_height_};
  y += row_height_ + 2;
  int button_h = row_height_ + 10;
  int button_y = kHeight - kPad - button_h;
  // The labels and the adapter list are laid out from the top and the buttons from the bottom. The
  // mode list gets the whole rows that fit between them, leaving a gap of 12 above the buttons,
  // and at least one row.
  int rows = std::max((button_y - 12 - y - 2) / row_height_, 1);
  mode_list_ = {kPad, y, width, rows * row_height_ + 2};
  int button_w = 96;
  cancel_ = {kWidth - kPad - button_w, button_y, button_w, button_h};
  ok_ = {cancel_.x - 10 - button_w, button_y, button_w, button_h};
  // The handler may have selected rows far down the lists before the view was made.
  keep_visible(Focus::adapters);
  keep_visible(Focus::modes);
}

DialogList& VideoModeDialogView::list(Focus which) { return which == Focus::adapters ? box_.adapters : box_.modes; }
const DialogList& VideoModeDialogView::list(Focus which) const {
  return which == Focus::adapters ? box_.adapters : box_.modes;
}

Rect VideoModeDialogView::list_rect(Focus which) const { return which == Focus::adapters ? adapter_list_ : mode_list_; }

int VideoModeDialogView::visible_rows(Focus which) const { return (list_rect(which).h - 2) / row_height_; }

Rect VideoModeDialogView::row_rect(Focus which, int index) const {
  int row = index - first_row(which);
  // An index outside the list or scrolled out of view gives an empty rectangle; draw stops at the
  // first one.
  if (index < 0 || index >= int(list(which).items.size()) || row < 0 || row >= visible_rows(which)) return {};
  Rect r = list_rect(which);
  bool has_bar = int(list(which).items.size()) > visible_rows(which);
  return {r.x + 1, r.y + 1 + row * row_height_, r.w - 2 - (has_bar ? kScrollBar : 0), row_height_};
}

void VideoModeDialogView::scroll(Focus which, int rows) {
  int& top = which == Focus::adapters ? adapter_top_ : mode_top_;
  // The last top row that still fills the list, or 0 when everything fits.
  int last = std::max(int(list(which).items.size()) - visible_rows(which), 0);
  top = std::clamp(top + rows, 0, last);
}

// Scrolls no further than needed: with 10 rows from top 0, selecting row 12 makes the top 3, so
// rows 3 to 12 show. The closing scroll by 0 just clamps the top to the list's present length.
void VideoModeDialogView::keep_visible(Focus which) {
  int& top = which == Focus::adapters ? adapter_top_ : mode_top_;
  int sel = list(which).selected;
  int rows = visible_rows(which);
  if (sel >= 0) {
    if (sel < top) top = sel;
    if (sel >= top + rows) top = sel - rows + 1;
  }
  scroll(which, 0);
}

void VideoModeDialogView::choose(Focus which, int index) {
  int count = int(list(which).items.size());
  if (count == 0) return;
  // The clamp lets the key handling overshoot either end, such as sel - 1 from the first row.
  index = std::clamp(index, 0, count - 1);
  if (which == Focus::adapters) {
    box_.choose_adapter(index);
    // A new adapter brings a new mode list.
    mode_top_ = 0;
    // The mode list now on show may have a selection below its first page.
    keep_visible(Focus::modes);
  } else {
    box_.choose_mode(index);
  }
  keep_visible(which);
}

VideoModeDialogView::Outcome VideoModeDialogView::press(int x, int y) {
  for (Focus which : {Focus::adapters, Focus::modes}) {
    Rect r = list_rect(which);
    if (!r.contains(x, y)) continue;
    focus_ = which;
    bool has_bar = int(list(which).items.size()) > visible_rows(which);
    // The same left edge as the track in draw; presses there must not select the row beside them.
    if (has_bar && x >= r.x + r.w - 1 - kScrollBar) {
      // The scroll bar: a page towards the press.
      bool upper = y < r.y + r.h / 2;
      scroll(which, upper ? -visible_rows(which) : visible_rows(which));
      return Outcome::none;
    }
    int row = (y - r.y - 1) / row_height_;
    int index = first_row(which) + row;
    // The test on y keeps out the frame's top line, where -1 / row_height_ would truncate to row
    // 0. The bottom line gives a row equal to visible_rows and is refused too.
    if (y > r.y && row < visible_rows(which) && index < int(list(which).items.size())) choose(which, index);
    return Outcome::none;
  }
  // OK does nothing while the box cannot accept its selection, matching its grey label.
  if (ok_.contains(x, y) && box_.can_accept()) return Outcome::ok;
  if (cancel_.contains(x, y)) return Outcome::cancel;
  return Outcome::none;
}

VideoModeDialogView::Outcome VideoModeDialogView::key(Key k) {
  int sel = list(focus_).selected;
  // A page keeps one row of the old view, and moves by at least one row in a very short list.
  int page = std::max(visible_rows(focus_) - 1, 1);
  switch (k) {
    case Key::enter:
      return box_.can_accept() ? Outcome::ok : Outcome::none;
    case Key::escape:
      return Outcome::cancel;
    case Key::tab:
      focus_ = focus_ == Focus::adapters ? Focus::modes : Focus::adapters;
      return Outcome::none;
    case Key::backspace:
      break;
    case Key::up:
      // With nothing selected, the arrow and page keys start at the first row.
      choose(focus_, sel < 0 ? 0 : sel - 1);
      break;
    case Key::down:
      choose(focus_, sel < 0 ? 0 : sel + 1);
      break;
    case Key::page_up:
      choose(focus_, sel < 0 ? 0 : sel - page);
      break;
    case Key::page_down:
      choose(focus_, sel < 0 ? 0 : sel + page);
      break;
    case Key::home:
      choose(focus_, 0);
      break;
    case Key::end:
      choose(focus_, int(list(focus_).items.size()) - 1);
      break;
  }
  return Outcome::none;
}

// Scrolls the list under the pointer, whichever has the focus, and leaves the selection alone.
// Positive steps go towards the top.
void VideoModeDialogView::wheel(int x, int y, int steps) {
  for (Focus which : {Focus::adapters, Focus::modes})
    if (list_rect(which).contains(x, y)) scroll(which, -steps);
}

void VideoModeDialogView::draw(Canvas& canvas) {
  canvas.fill({0, 0, canvas.width, canvas.height}, kDialogFace);
  // Draws nothing without a font; the text is centred vertically by line height and clipped to its
  // rectangle.
  auto text_at = [&](Rect r, const std::string& text, u32 color, bool centred = false) {
    if (!font_) return;
    int x = centred ? r.x + (r.w - font_->text_width(text)) / 2 : r.x + 4;
    int base = r.y + (r.h - font_->line_height()) / 2 + font_->ascent();
    font_->draw(canvas, x, base, text, color, r);
  };

  text_at(adapter_label_, "Display adapter:", kDialogText);
  text_at(mode_label_, "Full-screen video mode:", kDialogText);

  for (Focus which : {Focus::adapters, Focus::modes}) {
    Rect r = list_rect(which);
    const DialogList& l = list(which);
    canvas.fill(r, kDialogBack);
    canvas.frame(r, which == focus_ ? kDialogSelected : kDialogEdge);
    for (int i = first_row(which); i < int(l.items.size()); ++i) {
      Rect row = row_rect(which, i);
      if (row.w <= 0) break;
      bool selected = i == l.selected;
      if (selected) canvas.fill(row, which == focus_ ? kDialogSelected : kDialogSelectedDim);
      text_at(row, l.items[size_t(i)].text, selected && which == focus_ ? kDialogSelectedText : kDialogText);
    }
    int count = int(l.items.size()), rows = visible_rows(which);
    if (count > rows) {
      Rect track{r.x + r.w - 1 - kScrollBar, r.y + 1, kScrollBar, r.h - 2};
      int thumb_h = std::max(track.h * rows / count, 8);
      // count > rows here, so the divisor is positive. With a track of 200, 40 items and 10 rows
      // the thumb is 50 high, and a first row of 15 puts it 150 * 15 / 30 = 75 down.
      int thumb_y = track.y + (track.h - thumb_h) * first_row(which) / (count - rows);
      canvas.fill({track.x + 2, thumb_y, kScrollBar - 3, thumb_h}, kDialogThumb);
    }
  }

  bool ok_enabled = box_.can_accept();
  for (Rect b : {ok_, cancel_}) {
    canvas.fill(b, kDialogButton);
    canvas.frame(b, kDialogEdge);
  }
  text_at(ok_, "OK", ok_enabled ? kDialogText : kDialogGrey, true);
  text_at(cancel_, "Cancel", kDialogText, true);
}

// ---- the window ----

namespace {

class VideoModeWindowClient final : public DialogWindowClient {
 public:
  VideoModeWindowClient(VideoModeDialogBox& box, const FontRaster* font) : view_(box, font) {}
  void draw(Canvas& canvas) override { view_.draw(canvas); }
  bool press(int x, int y) override { return over(view_.press(x, y)); }
  bool key(DialogKey k) override { return over(view_.key(k)); }
  void wheel(int x, int y, int steps) override { view_.wheel(x, y, steps); }
  bool ok() const { return outcome_ == VideoModeDialogView::Outcome::ok; }

 private:
  // Keeps the outcome for ok() to report after the window has gone, and answers true when it
  // should close.
  bool over(VideoModeDialogView::Outcome o) {
    outcome_ = o;
    return o != VideoModeDialogView::Outcome::none;
  }
  VideoModeDialogView view_;
  VideoModeDialogView::Outcome outcome_ = VideoModeDialogView::Outcome::none;
};

// 1 OK, 0 Cancel, -1 when the window cannot be made.
int run_window(Window* owner, const char* title, VideoModeDialogBox& box) {
  FontRaster font;
  if (!font.open_default(kFontPixels)) {
    std::fprintf(stderr, "video mode dialog: no font to write with\n");
    return -1;
  }
  // The view inside the client keeps a pointer to `font`, which must therefore be declared first.
  VideoModeWindowClient client(box, &font);
  const int shown =
      run_dialog_window(title, VideoModeDialogView::kWidth, VideoModeDialogView::kHeight, sdl_window_of(owner), client);
  // The game's device draws on with its own context.
  if (owner && owner->sdl && owner->gl_context) SDL_GL_MakeCurrent(owner->sdl, owner->gl_context);
  // A window that ended with no outcome from the view counts as Cancel.
  return shown < 0 ? -1 : client.ok() ? 1 : 0;
}

}  // namespace

int run_video_mode_dialog(Window* owner, const char* title, VideoModeDialogHandler& handler) {
  VideoModeDialogBox box(handler);
  // Fills the box before anything looks at it: the chooser, the view and can_accept below all
  // depend on its lists.
  handler.on_init(box);

  VideoModeChooser chooser;
  {
    std::lock_guard<std::mutex> lk(g_video_mode_dialog_mutex);
    // Copied under the lock and called after its release, so a chooser that itself calls
    // set_video_mode_chooser does not deadlock.
    chooser = g_chooser;
  }
  int answer;
  if (chooser) {
    answer = chooser(box);
  } else if (!display_available()) {
    answer = 1;  // nobody to ask: the default button, OK
  } else {
    answer = run_window(owner, title, box);
  }
  // Cancel and a window that could not be made both give 0, and so does any OK, even the default
  // one without a display, when the box has no acceptable choice.
  return answer == 1 && box.can_accept() ? 1 : 0;
}

}  // namespace plat
