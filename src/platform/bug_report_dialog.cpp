/*
 * Runs a modal report form in one of three ways: a test responder answers it, a window shows it,
 * or its texts are printed. In each case the handler first fills the BugReportDialogBox, which
 * holds the texts, the focus, the enabled states and the result. In the window, input passes
 * through the client to the view, which edits the box or sends a command to the handler. The
 * dialog is over once the handler stores a result of zero or more in the box, and a run that is
 * still open at the end gets a Cancel command.
 */
#include "platform/bug_report_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/font_raster.h"
#include "platform/message_box.h"

namespace plat {

namespace {

std::mutex g_bug_report_mutex;
// Read and replaced only under g_bug_report_mutex.
BugReportResponder g_bug_responder;

constexpr int kBugFontPixels = 13;

// Dialog units are two pixels each way; the information text has room for
// the file's name and the server line below the wording.
struct BugControl {
  int id;
  Rect r;
};
// Positions are x, y, width and height in window pixels and must fit kWidth by kHeight: the wide
// controls end at 14 + 338 = 352 and Send at 540 + 28 = 568, each leaving a margin of 14. The
// rectangles don't overlap, so the order of the table doesn't affect which control a click finds.
constexpr BugControl kBugControls[] = {
    {kBugTitleId, {14, 14, 338, 44}},   {kBugInfoId, {14, 64, 338, 240}},     {kBugViewId, {14, 304, 338, 22}},
    {kBugPromptId, {14, 342, 338, 34}}, {kBugDetailsId, {14, 376, 338, 114}}, {kBugEmailLabelId, {14, 504, 130, 24}},
    {kBugEmailId, {152, 504, 200, 24}}, {kBugSendId, {134, 540, 100, 28}},
};

bool is_edit(int id) { return id == kBugDetailsId || id == kBugEmailId; }

void print_texts(const char* title, const BugReportDialogBox& box) {
  std::fprintf(stderr, "%s\n", title ? title : "");
  for (int id : {kBugTitleId, kBugInfoId, kBugPromptId, kBugEmailLabelId})
    std::fprintf(stderr, "%s\n", box.text(id).c_str());
  std::fflush(stderr);
}

// Adapts the view to the window's client interface. The wheel does nothing, and the result of
// typing is dropped because typing gives no command and so can't end the dialog.
class BugReportWindowClient final : public DialogWindowClient {
 public:
  BugReportWindowClient(BugReportDialogBox& box, BugReportDialogHandler& handler, const FontRaster* font)
      : view_(box, handler, font) {}
  void draw(Canvas& canvas) override { view_.draw(canvas); }
  bool press(int x, int y) override { return view_.press(x, y); }
  bool key(DialogKey k) override { return view_.key(k); }
  void wheel(int, int, int) override {}
  void type(const char* text) override { view_.type(text); }

 private:
  BugReportDialogView view_;
};

}  // namespace

const std::string& BugReportDialogBox::text(int id) const {
  // Static, so that the reference returned for an id without a text stays valid.
  static const std::string kNone;
  auto it = texts_.find(id);
  return it == texts_.end() ? kNone : it->second;
}

int BugReportDialogBox::get_text(int id, char* out, int size) const {
  if (size <= 0) return 0;
  const std::string& t = text(id);
  // One byte is kept for the terminator: "hello" with size 4 copies "hel" and returns 3.
  int n = int(t.size()) < size - 1 ? int(t.size()) : size - 1;
  std::memcpy(out, t.data(), size_t(n));
  out[n] = 0;
  return n;
}

bool BugReportDialogBox::enabled(int id) const {
  auto it = disabled_.find(id);
  // Controls count as enabled until enable() has stored otherwise.
  return it == disabled_.end() || !it->second;
}

BugReportResponder set_bug_report_responder(BugReportResponder responder) {
  std::lock_guard<std::mutex> lk(g_bug_report_mutex);
  BugReportResponder old = std::move(g_bug_responder);
  g_bug_responder = std::move(responder);
  return old;
}

BugReportDialogView::BugReportDialogView(BugReportDialogBox& box, BugReportDialogHandler& handler,
                                         const FontRaster* font)
    : box_(box), handler_(handler), font_(font && font->is_open() ? font : nullptr) {}

Rect BugReportDialogView::rect(int id) const {
  for (const BugControl& c : kBugControls)
    if (c.id == id) return c.r;
  return {};
}

bool BugReportDialogView::command(int id) {
  // The handler's return value is not used; only a result stored in the box closes the dialog.
  handler_.on_command(box_, id, 0);
  return box_.ended();
}

bool BugReportDialogView::press(int x, int y) {
  for (const BugControl& c : kBugControls) {
    if (!c.r.contains(x, y)) continue;
    if (is_edit(c.id)) {
      box_.set_focus(c.id);
      return false;
    }
    if ((c.id == kBugViewId || c.id == kBugSendId) && box_.enabled(c.id)) {
      box_.set_focus(c.id);
      return command(c.id);
    }
    // Static texts and disabled buttons take the click without moving the focus.
    return false;
  }
  return false;
}

bool BugReportDialogView::key(DialogKey k) {
  switch (k) {
    case DialogKey::escape:
      return command(kBugCancelId);
    case DialogKey::enter:
      if (box_.focus() == kBugViewId) return command(kBugViewId);
      // Send is the default button.
      return box_.enabled(kBugSendId) && command(kBugSendId);
    case DialogKey::tab: {
      static constexpr int kOrder[] = {kBugViewId, kBugDetailsId, kBugEmailId, kBugSendId};
      // A focus outside the tab order counts as View, so Tab then tries the details field first.
      int at = 0;
      for (int i = 0; i < 4; ++i)
        if (kOrder[i] == box_.focus()) at = i;
      // Wraps round past disabled controls: from Send, (3 + 1) % 4 gives View. The fourth step is
      // the starting control itself, so the search ends even when the others are disabled.
      for (int step = 1; step <= 4; ++step) {
        int id = kOrder[(at + step) % 4];
        if (box_.enabled(id)) {
          box_.set_focus(id);
          break;
        }
      }
      return false;
    }
    case DialogKey::backspace:
      if (is_edit(box_.focus())) {
        std::string t = box_.text(box_.focus());
        // A whole character of UTF-8.
        while (!t.empty() && (u8(t.back()) & 0xC0) == 0x80) t.pop_back();
        // Removes the lead byte left by the loop: for C3 A9 the loop drops A9 and this drops C3.
        if (!t.empty()) t.pop_back();
        box_.set_text(box_.focus(), t);
      }
      return false;
    default:
      return false;
  }
}

bool BugReportDialogView::type(const char* text) {
  if (!text || !is_edit(box_.focus())) return false;
  std::string t = box_.text(box_.focus());
  for (const char* p = text; *p; ++p)
    if (u8(*p) >= 0x20) t += *p;
  box_.set_text(box_.focus(), t);
  return false;
}

void BugReportDialogView::draw(Canvas& canvas) {
  canvas.fill({0, 0, canvas.width, canvas.height}, kDialogFace);
  auto lines_in = [&](Rect r, const std::string& text, u32 color, bool centred, bool middle, bool field = false) {
    if (!font_) return;
    std::vector<std::string> lines = wrap_text_lines(*font_, text, r.w - 8);
    const int lh = font_->line_height();
    // A field scrolls so that its end (where the player types) shows.
    const size_t room = size_t(std::max((r.h - 6) / std::max(lh, 1), 1));
    // With a line height of 16 the details field has room for (114 - 6) / 16 = 6 lines, so of 9
    // lines the first 3 go. The lower bound of 1 on room keeps the last line in a very low field.
    if (field && lines.size() > room) lines.erase(lines.begin(), lines.end() - long(room));
    int y = middle ? r.y + (r.h - lh * int(lines.size())) / 2 : r.y + 3;
    for (const std::string& line : lines) {
      int x = centred ? r.x + (r.w - font_->text_width(line)) / 2 : r.x + 4;
      font_->draw(canvas, x, y + font_->ascent(), line, color, r);
      y += lh;
    }
  };
  Rect title = rect(kBugTitleId);
  canvas.frame(title, kDialogEdge);
  lines_in(title, box_.text(kBugTitleId), kDialogText, true, true);
  lines_in(rect(kBugInfoId), box_.text(kBugInfoId), kDialogText, false, false);
  lines_in(rect(kBugPromptId), box_.text(kBugPromptId), kDialogText, false, false);
  lines_in(rect(kBugEmailLabelId), box_.text(kBugEmailLabelId), kDialogText, false, true);

  for (int id : {kBugDetailsId, kBugEmailId}) {
    Rect r = rect(id);
    canvas.fill(r, kDialogBack);
    canvas.frame(r, box_.focus() == id ? kDialogSelected : kDialogEdge);
    // A copy, so that the cursor mark and the trimming below never reach the stored text.
    std::string t = box_.text(id);
    if (box_.focus() == id) t += "|";
    if (id == kBugEmailId && font_) {
      // One line that scrolls: the end stays in view.
      while (t.size() > 1 && font_->text_width(t) > r.w - 8) t.erase(0, 1);
      lines_in(r, t, kDialogText, false, true);
    } else {
      lines_in(r, t, kDialogText, false, false, true);
    }
  }
  for (int id : {kBugViewId, kBugSendId}) {
    Rect r = rect(id);
    const bool on = box_.enabled(id);
    canvas.fill(r, on ? kDialogButton : kDialogFace);
    canvas.frame(r, box_.focus() == id && on ? kDialogSelected : kDialogEdge);
    lines_in(r, box_.text(id), on ? kDialogText : kDialogGrey, true, true);
  }
}

int run_bug_report_dialog(const char* title, BugReportDialogHandler& handler) {
  BugReportDialogBox box;
  // Comes first, since the responder, the window and the printed output all use what the handler
  // sets here.
  handler.on_init(box);
  BugReportResponder responder;
  {
    std::lock_guard<std::mutex> lk(g_bug_report_mutex);
    // Copied so that the call below runs without the lock; a responder may then install another
    // without deadlock.
    responder = g_bug_responder;
  }
  if (responder) {
    BugReportAnswer a = responder(box);
    box.set_text(kBugDetailsId, a.details);
    box.set_text(kBugEmailId, a.email);
    // A disabled Send can't be forced by a responder. If Send is refused or leaves the dialog
    // open, the next line cancels it.
    if (a.send && box.enabled(kBugSendId)) handler.on_command(box, kBugSendId, 0);
    if (!box.ended()) handler.on_command(box, kBugCancelId, 0);
    return box.ended() ? box.result() : 0;
  }
  // Stays negative when there is no display or no font opens, which leads to the printed output
  // below.
  int shown = -1;
  if (display_available()) {
    FontRaster font;
    if (font.open_default(kBugFontPixels)) {
      BugReportWindowClient client(box, handler, &font);
      shown = run_dialog_window(title, BugReportDialogView::kWidth, BugReportDialogView::kHeight, nullptr, client);
    }
  }
  if (shown < 0) {
    // Nobody to ask: the texts and what View shows go to standard error.
    print_texts(title, box);
    handler.on_command(box, kBugViewId, 0);
  }
  // The close box cancels.
  if (!box.ended()) handler.on_command(box, kBugCancelId, 0);
  return box.ended() ? box.result() : 0;
}

}  // namespace plat
