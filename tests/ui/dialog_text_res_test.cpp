// Dialogue texts: records, tags, lookups, long lines, bad and missing files,
// the tables of their own the script modes load, and the demo file.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/mem.h"
#include "lib/content_build.h"
#include "lib/dialog_text_writer.h"
#include "ui/dialog_text_res.h"
#include "ui_test_util.h"
#include "support/test_support.h"

namespace {

class DialogTextTest : public uitest::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    blocks_ = mem.block_count();
  }
  void TearDown() override {
    texts.unload();
    EXPECT_EQ(mem.block_count(), blocks_);
    FolderTest::TearDown();
  }
  // Loads a file of these bytes.
  int load(const std::string& bytes) {
    kvtest::write_text("dlg.res", bytes);
    return texts.load("dlg.res");
  }
  static std::string code(const DialogTextEntry* e) { return std::string(e->code, e->code_length); }
  static std::string text(const DialogTextEntry* e) { return std::string(e->text, e->text_length); }

  DialogTextRes texts;
  u32 blocks_ = 0;
};

TEST_F(DialogTextTest, RecordsAndTagsFromTheWriter) {
  const auto bytes =
      kvtools::write_dialog_texts({{{"001"}, "Hello there.", "Hello!"}, {{"001", "", "002"}, "Bye now.", "Goodbye."}});
  kvtest::write_file("dlg.res", bytes);
  ASSERT_EQ(texts.load("dlg.res"), 1);
  EXPECT_EQ(texts.loaded, 1);
  ASSERT_EQ(texts.entry_count, 2);
  EXPECT_EQ(code(texts.entry(1)), "Hello there.");
  EXPECT_EQ(text(texts.entry(1)), "Hello!");
  EXPECT_EQ(text(texts.entry(2)), "Goodbye.");
  EXPECT_EQ(texts.entry(0), nullptr);
  EXPECT_EQ(texts.entry(3), nullptr);
  // Tags in order of first use; an empty item is a tag with an empty name.
  ASSERT_EQ(texts.tag_count, 3);
  const DialogTextTag* t001 = texts.find_tag("001");
  ASSERT_NE(t001, nullptr);
  EXPECT_EQ(t001->count, 2);
  EXPECT_TRUE(t001->contains(texts.entry(2)));
  ASSERT_NE(texts.find_tag(""), nullptr);
  EXPECT_EQ(texts.find_tag("")->count, 1);
  EXPECT_EQ(texts.find_tag("002")->entries[0], texts.entry(2));
  EXPECT_EQ(t001->find("BYE NOW."), texts.entry(2));
}

TEST_F(DialogTextTest, LinesEndAtAnyLineByte) {
  struct Case {
    std::string file;
    std::vector<std::string> codes, texts;
  };
  const Case cases[] = {
      // Separators: tildes, blank lines, lone CR or LF, zero bytes.
      {"~\r\n\r\n001\r\nA\r\nB\r\n~\r\n~\n\n002\rC\nD~", {"A", "C"}, {"B", "D"}},
      {std::string("001\0A\0B", 7), {"A"}, {"B"}},
      // A tilde cuts a text: the rest of that line begins the next record.
      {"001\nA\nB~002\nC\nD\n", {"A", "C"}, {"B", "D"}},
      // Cut short by the end: the entry keeps an empty code or text.
      {"001\nA\nB\n002\nC", {"A", "C"}, {"B", ""}},
      {"001\nA\nB\n002", {"A", ""}, {"B", ""}},
      {"\r\n~\r\n\n", {}, {}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(load(c.file), 1);
    ASSERT_EQ(texts.entry_count, i16(c.codes.size())) << c.file;
    for (size_t i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(code(texts.entry(i32(i + 1))), c.codes[i]) << c.file;
      EXPECT_EQ(text(texts.entry(i32(i + 1))), c.texts[i]) << c.file;
    }
  }
  // An entry cut short is under no tag.
  load("001\nA\nB\n002\nC");
  EXPECT_EQ(texts.find_tag("002"), nullptr);
  // Blanks around tag names go.
  load(" 001 ,\t002\nA\nB\n");
  EXPECT_NE(texts.find_tag("001"), nullptr);
  EXPECT_NE(texts.find_tag("002"), nullptr);
  EXPECT_EQ(texts.tag_count, 2);
}

TEST_F(DialogTextTest, CodesAreFoundIgnoringTheCaseOfLetters) {
  load("1\nHello World\nfirst\n2\nhello world\nsecond\n3\nHello World \nthird\n4\n\xc9t\xe9\nfourth\n");
  EXPECT_EQ(texts.find_code("HELLO WORLD"), 1);   // the first of two equal codes
  EXPECT_EQ(texts.find_code("Hello World "), 3);  // a trailing blank is another length
  EXPECT_EQ(texts.find_code("Hello Worl"), 0);
  EXPECT_EQ(texts.find_code("\xc9t\xe9"), 4);
  EXPECT_EQ(texts.find_code("\xe9t\xe9"), 0);  // only A to Z fold
  EXPECT_EQ(texts.find_entry("hello WORLD"), texts.entry(1));
  EXPECT_EQ(texts.find_entry("nothing"), nullptr);
}

TEST_F(DialogTextTest, LongLinesAreShownAndKept) {
  kvtest::BoxRecorder boxes;
  const std::string long_code(401, 'c'), long_text(70000, 't');
  load("001\n" + long_code + "\n" + long_text + "\n002\nshort\nshort\n");
  ASSERT_EQ(texts.entry_count, 2);
  EXPECT_EQ(texts.entry(1)->code_length, 401);
  EXPECT_EQ(texts.entry(1)->text_length, 65535);  // lengths are 16-bit
  EXPECT_EQ(code(texts.entry(2)), "short");       // the long line did not swallow the next record
  ASSERT_EQ(boxes.calls.size(), 2u);
  const std::string first = boxes.calls[0].text;
  EXPECT_EQ(first.rfind("DialogTextRes:: Dialog Code - String Length longer then MAX_STR_LEN 400\ncccc", 0), 0u)
      << first;
  EXPECT_EQ(first.size(), 254u);
  EXPECT_EQ(boxes.calls[1].text.rfind("DialogTextRes:: Dialog Text - String Length longer then MAX_STR_LEN 400", 0),
            0u);
}

TEST_F(DialogTextTest, MissingFilesEmptyTheTable) {
  load("001\nA\nB\n");
  ASSERT_EQ(texts.entry_count, 1);
  EXPECT_EQ(texts.load("no such file.res"), 0);
  EXPECT_EQ(texts.loaded, 0);
  EXPECT_EQ(texts.entry_count, 0);
  EXPECT_EQ(texts.tag_count, 0);
  EXPECT_EQ(texts.buffer, nullptr);
  texts.unload();  // nothing loaded: nothing happens
  // The script modes' own tables.
  EXPECT_EQ(new_dialog_text_res("no such file.res"), nullptr);
  kvtest::write_text("own.res", "001\nA\nB\n");
  DialogTextRes* own = new_dialog_text_res("own.res");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->find_code("a"), 1);
  delete_dialog_text_res(own);
  delete_dialog_text_res(nullptr);
}

TEST_F(DialogTextTest, TagsAndEntriesAddedByHand) {
  load("001\nA\nB\n");
  EXPECT_EQ(texts.add_tag("001"), nullptr);
  DialogTextTag* t = texts.add_tag("extra");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(texts.add_entry("a"), nullptr);  // the code is there already
  DialogTextEntry* e = texts.add_entry("New code");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(text(e), "New code");
  EXPECT_EQ(texts.find_code("new CODE"), 2);
  EXPECT_TRUE(t->add(e));
  EXPECT_FALSE(t->add(e));  // no duplicates
  EXPECT_EQ(t->count, 1);
  EXPECT_EQ(t->find("a"), nullptr);
  // A table with no file takes entries too; unloading frees them (the
  // fixture checks the heap).
  DialogTextRes own;
  ASSERT_NE(own.add_entry("x"), nullptr);
  own.unload();
  EXPECT_EQ(own.entry_count, 0);
}

TEST_F(DialogTextTest, CountsStopAtTheirLimit) {
  kvtest::BoxRecorder boxes;
  std::string file;
  for (int i = 0; i <= DialogTextRes::kMaxCount; ++i) file += "t\nc\nx\n";
  ASSERT_EQ(load(file), 1);
  EXPECT_EQ(texts.entry_count, DialogTextRes::kMaxCount);
  EXPECT_EQ(texts.find_tag("t")->count, DialogTextRes::kMaxCount);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("dlg.res holds more than 32767 records"), std::string::npos);
}

TEST_F(DialogTextTest, TheDemoFileReadsBack) {
  const std::string source = kvtest::source_dir();
  const std::filesystem::path src = std::filesystem::path(source) / "content/SCRIPT/EXTRACTED/extracted_script.res";
  if (!std::filesystem::is_regular_file(src)) GTEST_SKIP() << "no content folder";
  kvtest::write_file("SCRIPT/EXTRACTED/extracted_script.res",
                     kvtools::dialog_texts_from_source(kvtools::read_text_file(src)));
  ASSERT_EQ(texts.load("SCRIPT\\EXTRACTED\\extracted_script.res"), 1);
  EXPECT_GE(texts.entry_count, 5);
  EXPECT_NE(texts.find_tag("001"), nullptr);
  for (i32 i = 1; i <= texts.entry_count; ++i) {
    EXPECT_GT(texts.entry(i)->code_length, 0);
    EXPECT_EQ(texts.find_code(code(texts.entry(i)).c_str()), i);
  }
}

TEST(DialogTextWriter, RefusesWhatCannotBeReadBack) {
  using kvtools::DialogTextRecord;
  const std::vector<std::vector<DialogTextRecord>> bad = {
      {{{}, "a", "b"}},   {{{""}, "a", "b"}},   {{{"a,b"}, "a", "b"}}, {{{" a"}, "a", "b"}},
      {{{"1"}, "", "b"}}, {{{"1"}, "a~", "b"}}, {{{"1"}, "a", "b\n"}}, {{{"1"}, std::string(401, 'a'), "b"}},
  };
  for (const auto& records : bad) EXPECT_THROW(kvtools::write_dialog_texts(records), std::runtime_error);
  const auto numbered = kvtools::numbered_dialog_records({{"Hi", "Hi"}, {"Bye", "Ciao"}});
  const auto bytes = kvtools::write_dialog_texts(numbered);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "001\r\nHi\r\nHi\r\n~\r\n002\r\nBye\r\nCiao\r\n~\r\n");
  EXPECT_THROW(kvtools::dialog_texts_from_source("001\nA\n~\n"), std::runtime_error);
}

}  // namespace
