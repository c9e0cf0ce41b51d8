// The open-file dialog: its answer headless and under a responder, the
// folder listed through the filter, the name field, OK and Cancel by keys
// and mouse, and the window's drawing without a display.
#include "platform/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/font_raster.h"
#include "platform/message_box.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using plat::FileDialogBox;
using plat::FileDialogView;
using Key = FileDialogView::Key;
using Outcome = FileDialogView::Outcome;

namespace {

// Shared log of the hooks and the responder, so that one comparison covers the order of calls
// across them. At namespace scope the capture-less hook lambdas can reach it.
std::vector<std::string> dialog_calls;

// Gives every test a fresh folder and a request for it. The tests address rows by index, so adding
// a file or folder here shifts the rows they expect.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(kvtest::fresh_dir("file_dialog"));
    // The names mix cases and extensions so that the filter has something to keep and to drop. SUB
    // comes into being through the files written below it, while EMPTY has none and is created by
    // itself.
    for (const char* f : {"b.smo", "A.SMO", "C.BDM", "NOTE.TXT", "SUB/D.SMO", "SUB/E.TXT"})
      kvtest::write_file((dir / f).string(), {0});
    fs::create_directories(dir / "EMPTY");
    request.title = "Find model";
    request.filters = {{"SMO (*.SMO)", "*.SMO"}, {"All", "*"}};
    request.initial_folder = dir.string();
    // No file of this name is created, so accepting the untouched field fails for as long as
    // OFN_FILEMUSTEXIST is set.
    request.initial_file = "TREE";
    request.flags = plat::OFN_FILEMUSTEXIST;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Row texts in listed order; folders carry a trailing slash, which tells them from files.
  static std::vector<std::string> texts(const FileDialogBox& box) {
    std::vector<std::string> out;
    for (const auto& item : box.entries.items) out.push_back(item.text);
    return out;
  }

  fs::path dir;
  plat::OpenFileRequest request;
  plat::FontRaster font;
};

TEST(FileDialogFilter, PatternsMatchWithoutRegardToCase) {
  // A semicolon separates alternatives, * takes any run of characters and ? exactly one: T?EE.*
  // takes TREE.SMO, but TEE.SMO is a letter short. An empty filter matches nothing, unlike a
  // request without filters, which lists everything.
  const struct {
    const char* filter;
    const char* name;
    bool match;
  } cases[] = {
      {"*.SMO", "tree.smo", true},
      {"*.SMO", "TREE.SMOX", false},
      {"*.SMO;*.BDM", "KIOSK.bdm", true},
      {"*.SMO;*.BDM", "NOTE.TXT", false},
      {"T?EE.*", "TREE.SMO", true},
      {"T?EE.*", "TEE.SMO", false},
      {"*", "anything", true},
      {"", "anything", false},
      {"*A*B", "xxAyyB", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::file_filter_matches(c.filter, c.name), c.match) << c.filter << " " << c.name;
}

// With neither a display nor a responder the call answers false and empties the result, and the
// hooks still run around it. With a responder, its answer and its text are passed through.
TEST_F(FileDialogTest, HeadlessIsACancelAndTheHooksSurroundTheResponder) {
  ASSERT_FALSE(plat::display_available());
  dialog_calls.clear();
  plat::set_file_dialog_hooks([] { dialog_calls.push_back("enter"); }, [] { dialog_calls.push_back("leave"); });
  const fs::path working = fs::current_path();
  // Starts non-empty so that the clearing on cancel can be seen.
  std::string picked = "old";
  EXPECT_FALSE(plat::get_open_file_name(request, picked));
  EXPECT_TRUE(picked.empty());
  auto previous = plat::set_file_dialog_responder([&](const plat::OpenFileRequest& r, std::string& out) {
    dialog_calls.push_back("ask " + r.initial_file);
    // Moves the whole process to another folder; the check after the call shows that
    // get_open_file_name puts the working folder back.
    fs::current_path(dir / "SUB");
    out = "D.SMO";
    return true;
  });
  EXPECT_TRUE(plat::get_open_file_name(request, picked));
  EXPECT_EQ(picked, "D.SMO");
  EXPECT_EQ(fs::current_path(), working);
  // The first enter and leave belong to the headless call, the rest to the one with a responder.
  EXPECT_EQ(dialog_calls, (std::vector<std::string>{"enter", "leave", "enter", "ask TREE", "leave"}));
  // The responder refers to this fixture and to locals, so it has to be replaced before the test
  // ends.
  plat::set_file_dialog_responder(std::move(previous));
  plat::set_file_dialog_hooks(nullptr, nullptr);
}

TEST_F(FileDialogTest, FolderIsListedThroughTheFirstFilter) {
  FileDialogBox box(request);
  EXPECT_EQ(box.folder, dir.lexically_normal());
  // The parent comes first, then folders, then files. Folders skip the filter, while C.BDM and
  // NOTE.TXT fall to *.SMO.
  EXPECT_EQ(texts(box), (std::vector<std::string>{"../", "EMPTY/", "SUB/", "A.SMO", "b.smo"}));
  EXPECT_EQ(box.name, "TREE");
  // A folder that is not there starts in the working folder.
  request.initial_folder = (dir / "NOWHERE").string();
  request.filters.clear();
  FileDialogBox elsewhere(request);
  EXPECT_EQ(elsewhere.folder, fs::current_path().lexically_normal());
  // Without filters every file shows.
  request.initial_folder = (dir / "SUB").string();
  EXPECT_EQ(texts(FileDialogBox(request)), (std::vector<std::string>{"../", "D.SMO", "E.TXT"}));
}

// accept returns true only when it has a file to answer. A folder name moves the box there, clears
// the field, lists again and returns false, so the dialog stays open.
TEST_F(FileDialogTest, NameFieldEntersFoldersAndAnswersFiles) {
  FileDialogBox box(request);
  std::string picked;
  EXPECT_FALSE(box.accept(picked));  // TREE is not there and must be
  box.name = "";
  EXPECT_FALSE(box.accept(picked));
  // Rows are ../, EMPTY/, SUB/, so index 2 is SUB/. Choosing only copies the text into the field;
  // accept does the entering.
  box.choose(2);  // SUB/
  EXPECT_EQ(box.name, "SUB/");
  EXPECT_FALSE(box.accept(picked));
  EXPECT_EQ(box.folder, dir / "SUB");
  EXPECT_EQ(box.name, "");
  EXPECT_EQ(texts(box), (std::vector<std::string>{"../", "D.SMO"}));
  box.name = "..";
  EXPECT_FALSE(box.accept(picked));
  EXPECT_EQ(box.folder, dir.lexically_normal());
  // A backslash separates folders here as a slash does, and the path is taken relative to the
  // folder shown.
  box.name = "SUB\\D.SMO";
  ASSERT_TRUE(box.accept(picked));
  EXPECT_EQ(picked, (dir / "SUB" / "D.SMO").string());
  // A file that need not exist is answered as typed.
  request.flags = 0;
  FileDialogBox loose(request);
  ASSERT_TRUE(loose.accept(picked));
  // The typed name is joined to the folder as it is, with no extension added from the filter.
  EXPECT_EQ(picked, (dir / "TREE").string());
}

TEST_F(FileDialogTest, KeysAndMouseChooseTypeAndAnswer) {
  FileDialogBox box(request);
  // The view accepts a null font, so key and mouse handling is tested even where no font is
  // installed.
  FileDialogView view(box, font.open_default(14) ? &font : nullptr);
  std::string picked;
  // End picks the last of five rows, b.smo, and Up then goes to row 3, A.SMO; each move rewrites
  // the name field.
  EXPECT_EQ(view.key(Key::end, picked), Outcome::none);
  EXPECT_EQ(box.name, "b.smo");
  EXPECT_EQ(view.key(Key::up, picked), Outcome::none);
  EXPECT_EQ(box.name, "A.SMO");
  view.key(Key::backspace, picked);
  // The escape character is dropped and only Z arrives: A.SMO loses its O, then becomes A.SMZ.
  view.type(
      "\x1b"
      "Z");
  EXPECT_EQ(box.name, "A.SMZ");
  EXPECT_EQ(view.key(Key::enter, picked), Outcome::none);  // no such file
  view.key(Key::backspace, picked);
  view.type("O");
  EXPECT_EQ(view.key(Key::enter, picked), Outcome::ok);
  EXPECT_EQ(picked, (dir / "A.SMO").string());

  // The mouse: a row into the field, OK enters the folder, Cancel.
  const plat::Rect sub = view.row_rect(2);
  EXPECT_EQ(view.press(sub.x + 4, sub.y + 4, picked), Outcome::none);
  EXPECT_EQ(box.name, "SUB/");
  const plat::Rect ok = view.ok_rect(), cancel = view.cancel_rect();
  // OK acts like Enter: with a folder in the field it enters it and reports none, and only a file
  // gives ok.
  EXPECT_EQ(view.press(ok.x + 2, ok.y + 2, picked), Outcome::none);
  EXPECT_EQ(box.folder, dir / "SUB");
  // Row 1 is now D.SMO, because the list was rebuilt for SUB.
  const plat::Rect d = view.row_rect(1);
  view.press(d.x + 4, d.y + 4, picked);
  EXPECT_EQ(view.press(ok.x + 2, ok.y + 2, picked), Outcome::ok);
  EXPECT_EQ(picked, (dir / "SUB" / "D.SMO").string());
  EXPECT_EQ(view.press(cancel.x + 2, cancel.y + 2, picked), Outcome::cancel);
  EXPECT_EQ(view.key(Key::escape, picked), Outcome::cancel);
}

TEST_F(FileDialogTest, LongFoldersScrollToTheSelection) {
  // Numbers from 100 to 139 all have three digits, so order by name is order by number. With ../
  // as row 0 the files fill rows 1 to 40.
  for (int i = 0; i < 40; ++i)
    kvtest::write_file((dir / "EMPTY" / ("F" + std::to_string(100 + i) + ".SMO")).string(), {0});
  request.initial_folder = (dir / "EMPTY").string();
  FileDialogBox box(request);
  FileDialogView view(box, nullptr);
  std::string picked;
  view.key(Key::end, picked);
  EXPECT_GT(view.first_row(), 0);
  // A row scrolled out of view has a rectangle of zero height: the last row is visible after End,
  // the first is not.
  EXPECT_GT(view.row_rect(40).h, 0);
  EXPECT_EQ(view.row_rect(0).h, 0);
  const plat::Rect list = view.list_rect();
  // A positive turn scrolls towards the top, and 100 is more than the list holds, so the first row
  // stops at 0.
  view.wheel(list.x + 4, list.y + 4, 100);
  EXPECT_EQ(view.first_row(), 0);
  view.key(Key::home, picked);
  EXPECT_EQ(box.name, "../");
}

TEST_F(FileDialogTest, DrawsTheListTheFieldAndTheSelection) {
  if (!font.open_default(14)) GTEST_SKIP() << "no installed font";
  FileDialogBox box(request);
  box.choose(3);
  FileDialogView view(box, &font);
  plat::Canvas canvas(FileDialogView::kWidth, FileDialogView::kHeight);
  view.draw(canvas);
  // Counts text pixels by their lowest byte, blue. White (0xFF) and the selection colour
  // 0xFF3465A4 (0xA4) are both above 0x60, so neither background counts as dark.
  auto dark_pixels = [&](plat::Rect r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) n += (canvas.at(x, y) & 0xFF) < 0x60;
    return n;
  };
  const plat::Rect plain = view.row_rect(4), selected = view.row_rect(3), field = view.name_rect();
  EXPECT_GT(dark_pixels(plain), 20);
  // Two pixels from the right edge lies beyond these short names, so the sample is pure row
  // background.
  EXPECT_EQ(canvas.at(plain.x + plain.w - 2, plain.y + plain.h / 2), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.at(selected.x + selected.w - 2, selected.y + selected.h / 2), 0xFF3465A4u);
  EXPECT_GT(dark_pixels({field.x + 1, field.y + 1, field.w - 2, field.h - 2}), 20);  // A.SMO in the field
}

}  // namespace
