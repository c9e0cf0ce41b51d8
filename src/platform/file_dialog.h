#pragma once
// The system's open-file dialog in the calling shape the game expects: a
// title, filters, a starting folder and file, option flags, and the picked
// path back. With a display it is a small window of its own (the folder
// listed through the filter, a name field, OK and Cancel); without one
// nothing is shown and the answer is a cancel; tests install a responder
// that plays the player. The working folder is the same after the dialog
// as before it.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/types.h"
#include "platform/video_mode_dialog.h"

namespace plat {

constexpr u32 OFN_OVERWRITEPROMPT = 0x2;
constexpr u32 OFN_HIDEREADONLY = 0x4;
constexpr u32 OFN_PATHMUSTEXIST = 0x800;
constexpr u32 OFN_FILEMUSTEXIST = 0x1000;
constexpr u32 OFN_CREATEPROMPT = 0x2000;

struct OpenFileRequest {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // label, pattern
  std::string initial_folder;
  std::string initial_file;
  u32 flags = 0;
  std::string default_extension;  // save dialogs: added to a name without one
  // When set: the 1-based filter the player left chosen (the window keeps
  // the first; a responder may choose another).
  i32* chosen_filter = nullptr;
};

// Answers true with the picked path, false for a cancel.
using FileDialogResponder = std::function<bool(const OpenFileRequest&, std::string& picked)>;
// Installs a responder (empty: none); returns the previous one.
FileDialogResponder set_file_dialog_responder(FileDialogResponder responder);
// What surrounds a dialog: leaving the full-screen picture and coming back.
void set_file_dialog_hooks(void (*enter)(), void (*leave)());

// True with the picked path (as the responder or the player gave it; the
// window answers it whole, from the root).
bool get_open_file_name(const OpenFileRequest& request, std::string& picked);

// The save dialog: the picked name gets the default extension when it has
// none; its folder must exist (with OFN_PATHMUSTEXIST); an existing file is
// replaced only when the player agrees (OFN_OVERWRITEPROMPT), a missing one
// made only when he agrees (OFN_CREATEPROMPT). False for any refusal.
bool get_save_file_name(const OpenFileRequest& request, std::string& picked);

// True when `name` matches one of the patterns of `filter` ("*.SMO;*.BDM":
// '*' any run, '?' one letter), without regard to case.
bool file_filter_matches(const std::string& filter, const std::string& name);

// What the window shows and does, apart from the window: the folder's
// entries (".." unless at the root, then its folders, then the files the
// filter lets through, each by name, folders ending in '/'), the name
// field and the answer.
class FileDialogBox {
 public:
  // The request's folder (the working folder when empty or missing),
  // listed through its first filter; the name field holds its file.
  explicit FileDialogBox(const OpenFileRequest& request);

  std::filesystem::path folder;
  DialogList entries;
  std::string name;

  // The folder again from the disk.
  void relist();
  // An entry chosen: its name goes into the name field.
  void choose(int index);
  // OK: a folder name (or "..") is entered, listed and the field emptied,
  // answering false; a file name answers true with the whole path; an
  // empty name, or a missing file where the request wants one that
  // exists, answers false.
  bool accept(std::string& picked);

 private:
  std::string filter_;
  bool must_exist_;
};

// How the dialog window looks and answers input, drawn and driven without
// a display in tests.
class FileDialogView {
 public:
  using Key = DialogKey;
  enum class Outcome { none, ok, cancel };

  static constexpr int kWidth = 460;
  static constexpr int kHeight = 360;

  // `font` may be null (nothing is written then); both must outlive the view.
  FileDialogView(FileDialogBox& box, const FontRaster* font);

  void draw(Canvas& canvas);
  // A mouse button pressed at x, y; OK answers `picked`.
  Outcome press(int x, int y, std::string& picked);
  // Up and down move through the entries, Enter is OK, Escape Cancel,
  // Backspace takes the last letter of the name; Tab does nothing.
  Outcome key(Key k, std::string& picked);
  // Letters typed into the name field.
  void type(const std::string& text);
  // Wheel steps over the list; positive scrolls up.
  void wheel(int x, int y, int steps);

  Rect list_rect() const { return list_; }
  Rect row_rect(int index) const;  // empty when the row is scrolled away
  Rect name_rect() const { return name_; }
  Rect ok_rect() const { return ok_; }
  Rect cancel_rect() const { return cancel_; }
  int first_row() const { return top_; }

 private:
  int visible_rows() const { return (list_.h - 2) / row_height_; }
  void select(int index);
  void scroll(int rows);
  Outcome accept(std::string& picked);

  FileDialogBox& box_;
  const FontRaster* font_;
  int row_height_;
  Rect folder_, list_, name_label_, name_, ok_, cancel_;
  int top_ = 0;
};

}  // namespace plat
