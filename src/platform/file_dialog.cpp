/*
 * Lets the player pick a file to open or save. The open call asks an installed responder, or else
 * runs a window in which a view turns input into calls on a box that holds the folder, its entries
 * and the name field; the save call runs the open call first and then checks the answer. The
 * responder and the two hooks are shared by the whole program and have no lock. A refused or
 * cancelled dialog leaves the picked path empty.
 */
#include "platform/file_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "platform/dialog_window.h"
#include "platform/file_io.h"
#include "platform/font_raster.h"
#include "platform/message_box.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// Built on first use, so it is ready even when another static initialiser installs a responder.
FileDialogResponder& file_dialog_responder() {
  static FileDialogResponder responder;
  return responder;
}
void (*file_dialog_enter)() = nullptr;
void (*file_dialog_leave)() = nullptr;

constexpr int kDialogPad = 12;
constexpr int kDialogFontPixels = 14;

// Matches the whole name, not a part of it. A '*' tries the rest of the pattern against each
// remaining tail of the name: for "*.SMO" and "a.smo", the tail "a.smo" fails at the dot and the
// tail ".smo" matches.
bool dialog_pattern_matches(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    if (*p == '*') {
      for (const char* rest = s;; ++rest) {
        if (dialog_pattern_matches(p + 1, rest)) return true;
        // Tested after the recursive call, so that the empty tail is tried as well: "a*" matches
        // "a".
        if (!*rest) return false;
      }
    }
    if (!*s) return false;
    if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*s)))
      return false;
  }
  return !*s;
}

bool dialog_name_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// Tries the patterns between semicolons in turn until one matches. In "*.SMO;*.BDM" the pieces
// start at 0 and 6, and then start becomes 12, past the size of 11, which ends the loop. Empty
// pieces are skipped, so an empty filter matches nothing.
bool file_filter_matches(const std::string& filter, const std::string& name) {
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = filter.find(';', start);
    if (end == std::string::npos) end = filter.size();
    const std::string pattern = filter.substr(start, end - start);
    if (!pattern.empty() && dialog_pattern_matches(pattern.c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

// ---- what the dialog holds ----

FileDialogBox::FileDialogBox(const OpenFileRequest& request)
    : name(request.initial_file),
      filter_(request.filters.empty() ? "*" : request.filters.front().second),
      must_exist_((request.flags & OFN_FILEMUSTEXIST) != 0) {
  std::error_code ec;
  std::string start = request.initial_folder;
  std::replace(start.begin(), start.end(), '\\', '/');
  folder = fs::absolute(start.empty() ? fs::path(".") : fs::path(start), ec);
  // A folder that cannot be resolved or is not there falls back to the working folder, so the
  // dialog still opens on something.
  if (ec || !fs::is_directory(folder, ec)) folder = fs::current_path(ec);
  folder = folder.lexically_normal();
  relist();
}

void FileDialogBox::relist() {
  entries.clear();
  std::vector<std::string> folders, files;
  std::error_code ec;
  // The error code form keeps an unreadable folder from throwing; the list then holds what was
  // read before the error.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // Kept apart from `ec`, so one entry whose kind cannot be told does not end the listing; it is
    // filtered as a file.
    std::error_code kind;
    if (it->is_directory(kind))
      folders.push_back(n + "/");
    else if (file_filter_matches(filter_, n))
      files.push_back(n);
  }
  std::sort(folders.begin(), folders.end(), dialog_name_less);
  std::sort(files.begin(), files.end(), dialog_name_less);
  if (folder.has_relative_path()) entries.add("../", 0);
  for (auto& n : folders) entries.add(std::move(n), 0);
  for (auto& n : files) entries.add(std::move(n), 1);
}

// The name field changes only when the list takes the index. A folder puts its trailing '/' in the
// field too, which accept() strips.
void FileDialogBox::choose(int index) {
  if (entries.select(index)) name = entries.current()->text;
}

bool FileDialogBox::accept(std::string& picked) {
  std::string typed = name;
  std::replace(typed.begin(), typed.end(), '\\', '/');
  while (typed.size() > 1 && typed.back() == '/') typed.pop_back();
  if (typed.empty()) return false;
  // Joining with an absolute path replaces the folder, so a full path typed into the field works
  // as well as a plain name.
  const fs::path target = (folder / typed).lexically_normal();
  std::error_code ec;
  // Folders are tried before the file check, so entering one works even when the request demands
  // an existing file.
  if (typed == ".." || fs::is_directory(target, ec)) {
    folder = typed == ".." ? folder.parent_path() : target;
    if (folder.empty()) folder = "/";
    name.clear();
    relist();
    return false;
  }
  if (must_exist_ && !fs::is_regular_file(target, ec)) return false;
  picked = target.string();
  return true;
}

// ---- the look of the window ----

FileDialogView::FileDialogView(FileDialogBox& box, const FontRaster* font)
    : box_(box), font_(font && font->is_open() ? font : nullptr) {
  // The floor of 18 holds without a font too, so the divisions by the row height never meet zero.
  row_height_ = std::max(font_ ? font_->line_height() + 4 : 0, 18);
  const int width = kWidth - 2 * kDialogPad;
  const int button_h = row_height_ + 10, button_w = 96;
  const int button_y = kHeight - kDialogPad - button_h;
  folder_ = {kDialogPad, kDialogPad, width, row_height_};
  name_label_ = {kDialogPad, button_y - 12 - row_height_ - 2, 56, row_height_ + 2};
  name_ = {kDialogPad + 60, name_label_.y, width - 60, row_height_ + 2};
  const int list_y = folder_.y + row_height_ + 4;
  // The list takes the whole rows left between the folder line and the name field. With 18 pixel
  // rows, the name field is at 288 and the list at 34, so (288 - 8 - 34 - 2) / 18 gives 13 rows
  // and a height of 236, two of it for the frame.
  const int rows = std::max((name_.y - 8 - list_y - 2) / row_height_, 1);
  list_ = {kDialogPad, list_y, width, rows * row_height_ + 2};
  cancel_ = {kWidth - kDialogPad - button_w, button_y, button_w, button_h};
  ok_ = {cancel_.x - 10 - button_w, button_y, button_w, button_h};
}

// Gives an empty rectangle for a row out of view, which draw() takes as its sign to stop.
Rect FileDialogView::row_rect(int index) const {
  const int row = index - top_;
  if (index < 0 || index >= int(box_.entries.items.size()) || row < 0 || row >= visible_rows()) return {};
  return {list_.x + 1, list_.y + 1 + row * row_height_, list_.w - 2, row_height_};
}

void FileDialogView::scroll(int rows) {
  // The highest first row that still fills the list: 20 entries with 13 visible give 7, and a list
  // that fits gives 0.
  const int last = std::max(int(box_.entries.items.size()) - visible_rows(), 0);
  top_ = std::clamp(top_ + rows, 0, last);
}

void FileDialogView::select(int index) {
  const int count = int(box_.entries.items.size());
  if (count == 0) return;
  // Clamping lets the key handler step past either end without checks of its own.
  index = std::clamp(index, 0, count - 1);
  box_.choose(index);
  if (index < top_) top_ = index;
  // Scrolls just far enough to show the entry: with 13 rows and top_ at 0, index 15 moves top_ to
  // 3.
  if (index >= top_ + visible_rows()) top_ = index - visible_rows() + 1;
  scroll(0);
}

FileDialogView::Outcome FileDialogView::accept(std::string& picked) {
  if (box_.accept(picked)) return Outcome::ok;
  top_ = 0;  // a folder entered starts at its top
  return Outcome::none;
}

FileDialogView::Outcome FileDialogView::press(int x, int y, std::string& picked) {
  if (list_.contains(x, y)) {
    const int row = (y - list_.y - 1) / row_height_;
    // The top frame line needs its own test: there the division turns -1 into row 0. The row limit
    // keeps out the bottom frame line.
    if (y > list_.y && row < visible_rows() && top_ + row < int(box_.entries.items.size())) select(top_ + row);
    return Outcome::none;
  }
  if (ok_.contains(x, y)) return accept(picked);
  if (cancel_.contains(x, y)) return Outcome::cancel;
  return Outcome::none;
}

FileDialogView::Outcome FileDialogView::key(Key k, std::string& picked) {
  const int sel = box_.entries.selected;
  // One row less than a full page, so an entry stays in view as a landmark; at least 1, so the
  // keys still move in a tiny list.
  const int page = std::max(visible_rows() - 1, 1);
  switch (k) {
    case Key::enter:
      return accept(picked);
    case Key::escape:
      return Outcome::cancel;
    case Key::backspace:
      if (!box_.name.empty()) box_.name.pop_back();
      break;
    case Key::tab:
      break;
    case Key::up:
      // With nothing selected, the movement keys start at the first entry.
      select(sel < 0 ? 0 : sel - 1);
      break;
    case Key::down:
      select(sel < 0 ? 0 : sel + 1);
      break;
    case Key::page_up:
      select(sel < 0 ? 0 : sel - page);
      break;
    case Key::page_down:
      select(sel < 0 ? 0 : sel + page);
      break;
    case Key::home:
      select(0);
      break;
    case Key::end:
      // An empty list gives -1 here, which is harmless because select() returns before clamping.
      select(int(box_.entries.items.size()) - 1);
      break;
  }
  return Outcome::none;
}

void FileDialogView::type(const std::string& text) {
  // Control characters are dropped. The unsigned cast keeps bytes from 0x80 up, so UTF-8 letters
  // pass whole.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20) box_.name += c;
}

void FileDialogView::wheel(int x, int y, int steps) {
  // Positive steps mean up, towards lower rows, hence the sign change.
  if (list_.contains(x, y)) scroll(-steps);
}

void FileDialogView::draw(Canvas& canvas) {
  canvas.fill({0, 0, canvas.width, canvas.height}, kDialogFace);
  auto text_at = [&](Rect r, const std::string& text, u32 color, bool centred = false) {
    if (!font_) return;
    const int x = centred ? r.x + (r.w - font_->text_width(text)) / 2 : r.x + 4;
    // Centres the line in the rectangle, then goes down by the ascent because the font draws from
    // the baseline.
    const int base = r.y + (r.h - font_->line_height()) / 2 + font_->ascent();
    font_->draw(canvas, x, base, text, color, r);
  };
  text_at(folder_, box_.folder.string(), kDialogText);
  canvas.fill(list_, kDialogBack);
  canvas.frame(list_, kDialogEdge);
  for (int i = top_; i < int(box_.entries.items.size()); ++i) {
    const Rect row = row_rect(i);
    // Rows are drawn from the top down, so the first empty one means the rest are below the list.
    if (row.w <= 0) break;
    const bool selected = i == box_.entries.selected;
    if (selected) canvas.fill(row, kDialogSelected);
    text_at(row, box_.entries.items[size_t(i)].text, selected ? kDialogSelectedText : kDialogText);
  }
  text_at(name_label_, "Name:", kDialogText);
  canvas.fill(name_, kDialogBack);
  canvas.frame(name_, kDialogSelected);
  text_at(name_, box_.name, kDialogText);
  for (Rect b : {ok_, cancel_}) {
    canvas.fill(b, kDialogButton);
    canvas.frame(b, kDialogEdge);
  }
  // Grey is only a look: a press still reaches accept(), which refuses an empty name.
  text_at(ok_, "OK", box_.name.empty() ? kDialogGrey : kDialogText, true);
  text_at(cancel_, "Cancel", kDialogText, true);
}

// ---- the window ----

namespace {

// Joins the view to the window loop. Both OK and Cancel make over() report the dialog as finished,
// so the last outcome is kept for ok() to tell them apart afterwards. The picked string belongs to
// the caller and must outlive this object.
class FileWindowClient final : public DialogWindowClient {
 public:
  FileWindowClient(FileDialogBox& box, const FontRaster* font, std::string& picked)
      : view_(box, font), picked_(picked) {}
  void draw(Canvas& canvas) override { view_.draw(canvas); }
  bool press(int x, int y) override { return over(view_.press(x, y, picked_)); }
  bool key(DialogKey k) override { return over(view_.key(k, picked_)); }
  void wheel(int x, int y, int steps) override { view_.wheel(x, y, steps); }
  void type(const char* text) override { view_.type(text); }
  bool ok() const { return outcome_ == FileDialogView::Outcome::ok; }

 private:
  bool over(FileDialogView::Outcome o) {
    outcome_ = o;
    return o != FileDialogView::Outcome::none;
  }
  FileDialogView view_;
  std::string& picked_;
  FileDialogView::Outcome outcome_ = FileDialogView::Outcome::none;
};

// True with the picked path; false for a cancel or when no window can be made.
bool run_file_dialog_window(const OpenFileRequest& request, std::string& picked) {
  // Declared before the client because the view keeps a pointer to it.
  FontRaster font;
  if (!font.open_default(kDialogFontPixels)) {
    std::fprintf(stderr, "file dialog: no font to write with\n");
    return false;
  }
  FileDialogBox box(request);
  FileWindowClient client(box, &font, picked);
  // Both tests are needed: the Cancel button also ends the window with 1, while closing it gives
  // 0.
  return run_dialog_window(request.title.c_str(), FileDialogView::kWidth, FileDialogView::kHeight, nullptr, client) ==
             1 &&
         client.ok();
}

}  // namespace

FileDialogResponder set_file_dialog_responder(FileDialogResponder responder) {
  FileDialogResponder previous = std::move(file_dialog_responder());
  file_dialog_responder() = std::move(responder);
  return previous;
}

void set_file_dialog_hooks(void (*enter)(), void (*leave)()) {
  file_dialog_enter = enter;
  file_dialog_leave = leave;
}

bool get_open_file_name(const OpenFileRequest& request, std::string& picked) {
  picked.clear();
  std::error_code ec;
  // Remembered because a responder or a hook may change the working folder; it is put back after
  // the leave hook has run.
  const fs::path working = fs::current_path(ec);
  if (file_dialog_enter) file_dialog_enter();
  // Set before anyone answers, so a responder can still overwrite it.
  if (request.chosen_filter) *request.chosen_filter = 1;
  // Without a responder or a display nobody answers: a cancel.
  bool chosen = false;
  if (const FileDialogResponder& respond = file_dialog_responder())
    chosen = respond(request, picked);
  else if (display_available())
    chosen = run_file_dialog_window(request, picked);
  if (file_dialog_leave) file_dialog_leave();
  if (!ec) fs::current_path(working, ec);
  if (!chosen) picked.clear();
  return chosen;
}

bool get_save_file_name(const OpenFileRequest& request, std::string& picked) {
  if (!get_open_file_name(request, picked)) return false;
  // The last component, whichever separator the answer used.
  const size_t slash = picked.find_last_of("\\/");
  // Where the last component starts. A path that ends in a separator has no file name and is
  // refused below.
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  if (name_at >= picked.size()) {
    picked.clear();
    return false;
  }
  // The search starts at the file name, so a dot in a folder does not count: "/a.b/save" with the
  // extension "sav" becomes "/a.b/save.sav". The checks below then test the completed name.
  if (!request.default_extension.empty() && picked.find('.', name_at) == std::string::npos)
    picked += "." + request.default_extension;
  std::string folder = name_at ? picked.substr(0, name_at - 1) : std::string();
  bool ok = true;
  // A name without a folder, or directly under "/", leaves `folder` empty and skips this check.
  if ((request.flags & OFN_PATHMUSTEXIST) && !folder.empty() && !dir_exists(folder.c_str())) ok = false;
  if (ok && file_exists(picked.c_str())) {
    // A folder of that name cannot be replaced, so it is refused without asking.
    if (dir_exists(picked.c_str()))
      ok = false;
    else if (request.flags & OFN_OVERWRITEPROMPT)
      ok = message_box(nullptr, (picked + " already exists.\nDo you want to replace it?").c_str(),
                       request.title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  } else if (ok && (request.flags & OFN_CREATEPROMPT)) {
    ok = message_box(nullptr, (picked + "\nThis file does not exist.\nDo you want to create it?").c_str(),
                     request.title.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  // Clears a path that the open step had already filled in, so a refusal here looks the same as a
  // cancel.
  if (!ok) picked.clear();
  return ok;
}

}  // namespace plat
