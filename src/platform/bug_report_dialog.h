#pragma once
// The bug report dialog: two static texts above a View button, a prompt, a
// details field of several lines, an e-mail field and Send. Its owner fills
// and answers it through a handler, as a dialog procedure would: once on
// opening, then for every command (a button, Escape or the close box as
// Cancel). With a display it is a window of its own; without one its texts
// go to standard error, the View command is given (so that what the owner
// shows goes there too) and the answer is Cancel; tests answer it.
#include <functional>
#include <map>
#include <string>

#include "platform/canvas.h"
#include "platform/dialog_window.h"

namespace plat {

class FontRaster;

// Control ids.
constexpr int kBugSendId = 1;
constexpr int kBugCancelId = 2;
constexpr int kBugEmailId = 1000;
constexpr int kBugTitleId = 1002;
constexpr int kBugInfoId = 1005;
constexpr int kBugViewId = 1007;
constexpr int kBugDetailsId = 1010;
constexpr int kBugPromptId = 1012;
constexpr int kBugEmailLabelId = 1013;

class BugReportDialogBox {
 public:
  void set_text(int id, std::string text) { texts_[id] = std::move(text); }
  const std::string& text(int id) const;
  // The control's text cut to `size` - 1 bytes and zero-terminated; its
  // length.
  int get_text(int id, char* out, int size) const;
  void enable(int id, bool on) { disabled_[id] = !on; }
  bool enabled(int id) const;
  void set_focus(int id) { focus_ = id; }
  int focus() const { return focus_; }
  void end(int result) { result_ = result; }
  bool ended() const { return result_ >= 0; }
  int result() const { return result_; }

 private:
  std::map<int, std::string> texts_;
  std::map<int, bool> disabled_;
  int focus_ = 0;
  int result_ = -1;
};

class BugReportDialogHandler {
 public:
  virtual ~BugReportDialogHandler() = default;
  // The dialog opens: set the texts, the focus and what is enabled.
  virtual void on_init(BugReportDialogBox& box) = 0;
  // A command of a control (notification code 0 for a click); true when
  // handled. Ending the dialog is box.end(result).
  virtual bool on_command(BugReportDialogBox& box, int control, int code) = 0;
};

// What a test answers: Send or Cancel, with the fields' texts.
struct BugReportAnswer {
  bool send = false;
  std::string details;
  std::string email;
};
using BugReportResponder = std::function<BugReportAnswer(const BugReportDialogBox&)>;
// Installs a responder (empty restores the normal behaviour); returns the
// previous one.
BugReportResponder set_bug_report_responder(BugReportResponder responder);

// Runs the dialog without an owner; the result the handler ended it with
// (0 when it was closed otherwise). When no window can be made it answers
// as without a display.
int run_bug_report_dialog(const char* title, BugReportDialogHandler& handler);

// How the dialog looks and answers input, apart from its window.
class BugReportDialogView {
 public:
  static constexpr int kWidth = 366;
  static constexpr int kHeight = 582;

  // `font` may be null (nothing is written then); both must outlive the view.
  BugReportDialogView(BugReportDialogBox& box, BugReportDialogHandler& handler, const FontRaster* font);

  void draw(Canvas& canvas);
  // Each answers true once the dialog has ended.
  bool press(int x, int y);
  bool key(DialogKey k);
  bool type(const char* text);

  // Where a control lies.
  Rect rect(int id) const;

 private:
  bool command(int id);
  BugReportDialogBox& box_;
  BugReportDialogHandler& handler_;
  const FontRaster* font_;
};

}  // namespace plat
