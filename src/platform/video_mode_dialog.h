#pragma once
// The modal dialog for choosing a display adapter and a full-screen video
// mode: an adapter list above a mode list, OK and Cancel. Its owner fills
// the lists and hears of the player's choices through a handler, as a
// dialog procedure would. With a display it is a small window of its own;
// without one it takes its default answer (OK with the lists as the owner
// filled them) without opening anything; tests script the player.
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/dialog_window.h"
#include "platform/types.h"

namespace plat {

struct Window;
class FontRaster;

struct DialogItem {
  std::string text;  // bytes of the game's code page
  u32 value = 0;     // what the item stands for, kept for the owner
};

// One list box: its items and the selected one (-1 for none).
struct DialogList {
  std::vector<DialogItem> items;
  int selected = -1;

  void clear() {
    items.clear();
    selected = -1;
  }
  void add(std::string text, u32 value) { items.push_back({std::move(text), value}); }
  // Selects without telling anyone, as the owner does while filling; an
  // index outside the list changes nothing and answers false.
  bool select(int index);
  const DialogItem* current() const;
};

class VideoModeDialogBox;

// What the owner handles.
class VideoModeDialogHandler {
 public:
  virtual ~VideoModeDialogHandler() = default;
  // Once, before the dialog shows: fill both lists.
  virtual void on_init(VideoModeDialogBox& box) = 0;
  // The player chose another adapter (already selected in box.adapters).
  virtual void on_adapter_changed(VideoModeDialogBox& box) = 0;
  // The player chose another mode (already selected in box.modes).
  virtual void on_mode_changed(VideoModeDialogBox& box) = 0;
};

class VideoModeDialogBox {
 public:
  explicit VideoModeDialogBox(VideoModeDialogHandler& handler) : handler_(handler) {}

  DialogList adapters;
  DialogList modes;

  // What the player does; each tells the handler when the selection changes.
  void choose_adapter(int index);
  void choose_mode(int index);
  // OK can be given only with a mode selected.
  bool can_accept() const { return modes.current() != nullptr; }

 private:
  VideoModeDialogHandler& handler_;
};

// Plays the player in tests: called once the lists are filled, makes its
// choices through the box and answers 1 for OK or 0 for Cancel.
using VideoModeChooser = std::function<int(VideoModeDialogBox&)>;
// Installs a chooser (empty restores the normal behaviour); returns the
// previous one.
VideoModeChooser set_video_mode_chooser(VideoModeChooser chooser);

// Shows the dialog modally over `owner` (may be null). 1 for OK with a mode
// selected; 0 for Cancel, for OK without a mode, and when a display is there
// but the dialog cannot be shown.
int run_video_mode_dialog(Window* owner, const char* title, VideoModeDialogHandler& handler);

// How the dialog window looks and answers input, apart from the window
// itself, so that it can be drawn and driven without a display.
class VideoModeDialogView {
 public:
  using Key = DialogKey;
  enum class Outcome { none, ok, cancel };
  enum class Focus { adapters, modes };

  static constexpr int kWidth = 460;
  static constexpr int kHeight = 360;

  // `font` may be null (nothing is written then); both must outlive the view.
  VideoModeDialogView(VideoModeDialogBox& box, const FontRaster* font);

  void draw(Canvas& canvas);
  // A mouse button pressed at x, y.
  Outcome press(int x, int y);
  // Tab moves between the two lists; Enter is OK, Escape is Cancel.
  Outcome key(Key k);
  // Wheel steps over the list under x, y; positive scrolls up.
  void wheel(int x, int y, int steps);

  Focus focus() const { return focus_; }
  // Where the rows of a list and the buttons are.
  Rect list_rect(Focus which) const;
  Rect row_rect(Focus which, int index) const;  // empty when the row is scrolled away
  Rect ok_rect() const { return ok_; }
  Rect cancel_rect() const { return cancel_; }
  int first_row(Focus which) const { return which == Focus::adapters ? adapter_top_ : mode_top_; }

 private:
  int visible_rows(Focus which) const;
  DialogList& list(Focus which);
  const DialogList& list(Focus which) const;
  void choose(Focus which, int index);
  void keep_visible(Focus which);
  void scroll(Focus which, int rows);

  VideoModeDialogBox& box_;
  const FontRaster* font_;
  int row_height_;
  Rect adapter_label_, adapter_list_, mode_label_, mode_list_, ok_, cancel_;
  int adapter_top_ = 0, mode_top_ = 0;
  Focus focus_ = Focus::adapters;
};

}  // namespace plat
