// The gameplay constants store: the line reader's cases, the sorted
// lookups, the archive and text-file loads, and the fatal reports.
#include <gtest/gtest.h>

#include <string>

#include "game/tables/game_play_res.h"
#include "lib/res_writer.h"
#include "core/err.h"
#include "support/test_support.h"

namespace {

// Fixture that gives each test its own store and short helpers for parsing text and looking up
// values. Parsing adds to what the store already holds, so a test that needs a clean store between
// inputs has to release it itself.
class GamePlayResTest : public ::testing::Test {
 protected:
  void TearDown() override { res.release(); }
  // The length is passed explicitly, so a text with zero bytes inside reaches the parser whole.
  // The record name turns up in the fatal messages, which is why those tests expect "record R".
  void parse(const std::string& text, const char* record = "R") { res.parse(text.data(), u32(text.size()), record); }
  // Uses the lookup that answers null for a missing name, where res.value() is fatal.
  const char* value(const char* section, const char* key) { return res.find_value(section, key); }
  GamePlayRes res;
};

TEST_F(GamePlayResTest, LineReaderCases) {
  // With "[K]" in front this makes 265 characters, the longest piece the reader takes at once. The
  // X after it is dropped, and "[Q]" with its 31 letters is then read as a line of its own.
  const std::string long_value(262, 'a');
  struct Case {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    const char* expected;  // null: not found
  } cases[] = {
      {"no tilde: read to the last byte", "{S}\r\n[K]v", "S", "K", "v"},
      {"an empty value", "{S}\r\n[K]\r\n~", "S", "K", ""},
      {"leading blanks kept", "{S}\n[K]  7\n~", "S", "K", "  7"},
      {"the section name runs to the last brace", "{A}B}\n[K]1\n~", "A}B", "K", "1"},
      {"the key name ends at the first bracket", "{S}\n[K]v]\n~", "S", "K", "v]"},
      {"a line starting with a digit stops the record", "{S}\n[A]1\n9x\n[B]2\n~", "S", "B", nullptr},
      {"keys before the stop stay", "{S}\n[A]1\n#x\n[B]2\n~", "S", "A", "1"},
      {"a zero byte ends a line, not the text", std::string("{S}\0[K]z\0~", 10), "S", "K", "z"},
      {"lookups are case-sensitive", "{S}\n[KEY]1\n~", "S", "key", nullptr},
      {"comments, blanks and tabs are skipped", "/ c\n {x}\n\t[y]\n{S}\n[K]1\n~", "S", "K", "1"},
      {"300 characters: 265, one lost, 34 more", "{S}\n[K]" + long_value + "X[Q]" + std::string(31, 'b'), "S", "Q",
       "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
  };
  for (const Case& c : cases) {
    // Without this, a K in section S from an earlier case could answer for the current one.
    // Nothing is released after the loop, because the check below it still reads the last case.
    res.release();
    parse(c.text);
    const char* got = value(c.section, c.key);
    // Null means the key was not found, while an empty string is a key stored without a value, so
    // the two need different checks.
    if (c.expected)
      EXPECT_STREQ(got, c.expected) << c.what;
    else
      EXPECT_EQ(got, nullptr) << c.what;
  }
  // The long key of the last case keeps its first 262 characters, cut to 255.
  EXPECT_EQ(std::string(value("S", "K")), std::string(255, 'a'));
}

TEST_F(GamePlayResTest, RecordsShareSectionsAndEverythingIsSorted) {
  parse("{ZED}\n[B]2\n{ALPHA}\n[A]1\n~");
  // ZED comes up again in a second record, and its key joins the existing section: two sections in
  // all, not three.
  parse("{ZED}\n[A]3\n~");
  ASSERT_EQ(res.section_count, 2);
  EXPECT_STREQ(res.section(1)->name, "ALPHA");
  GamePlaySection* zed = res.section(2);
  ASSERT_EQ(zed->key_count, 2);
  EXPECT_STREQ(zed->key(1)->name, "A");
  EXPECT_STREQ(zed->key(2)->name, "B");
  // Positions count from 1, so 0 and anything past the count give null.
  EXPECT_EQ(res.section(0), nullptr);
  EXPECT_EQ(zed->key(3), nullptr);
  EXPECT_EQ(res.find_section("NONE"), nullptr);
}

TEST_F(GamePlayResTest, ArchivesAreReadFromTheLastRecordAndARepeatAnswersTheFirstRead) {
  for (bool long_names : {false, true}) {
    auto record = [](const char* name, const std::string& text) {
      return kvtools::ResRecord{name, kvtools::Bytes(text.begin(), text.end())};
    };
    const std::vector<kvtools::ResRecord> records = {record("FIRST", "{S}\r\n[K]first\r\n[A]1\r\n~\r\n"),
                                                     record("SECOND", "{S}\r\n[K]second\r\n~\r\n")};
    const char* path = long_names ? "GPLX.RES" : "GPX.RES";
    kvtest::write_file(path, long_names ? kvtools::make_res_lx(records) : kvtools::make_res_x(records));
    res.load(path, long_names);
    // SECOND is read first, so its K stays when FIRST brings another. A exists only in FIRST,
    // which shows that the earlier record is still read.
    EXPECT_STREQ(value("S", "K"), "second") << long_names;
    EXPECT_STREQ(value("S", "A"), "1");
    res.release();
    EXPECT_FALSE(res.is_loaded());
    EXPECT_EQ(value("S", "A"), nullptr);
  }
}

TEST_F(GamePlayResTest, PlainTextFile) {
  kvtest::write_text("constants.txt", "{S}\r\n[K]12.5\r\n~\r\n");
  res.load_text_file("constants.txt");
  EXPECT_DOUBLE_EQ(gameplay_real(value("S", "K")), 12.5);
}

TEST_F(GamePlayResTest, MissingConstantsAreFatalAndNameBothParts) {
  parse("{S}\n[K]1\n~");
  EXPECT_STREQ(res.value("S", "K"), "1");
  EXPECT_FATAL(res.value("S", "NOKEY"), "GAMEPLAY.RES: key NOKEY missing in section S");
  // A missing section gets the same message as a missing key, naming both.
  EXPECT_FATAL(res.value("NOSEC", "K"), "GAMEPLAY.RES: key K missing in section NOSEC");
}

TEST_F(GamePlayResTest, MalformedLinesAreFatalAndNameRecordAndLine) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"/ c\r\n{NINECHARS}\r\n~", "record R, line 2: a section name longer than 8 characters"},
      {"{S\n~", "record R, line 1: a section line without \"}\""},
      {"[K]v\n~", "record R, line 1: a key before any section"},
      {"{S}\n\n[K\n~", "record R, line 3: a key line without \"]\""},
      {"{S}\n[NINECHARS]v\n~", "record R, line 2: a key name longer than 8 characters"},
  };
  for (const Case& c : cases) {
    res.release();
    EXPECT_FATAL(parse(c.text), c.message);
  }
}

// The reader keeps leading blanks in a value, so the number conversions must skip them. Integers
// drop the fraction, and text that is no number gives 0.
TEST(GamePlayConversions, RealIntAndFlag) {
  EXPECT_DOUBLE_EQ(gameplay_real(" 12.7"), 12.7);
  EXPECT_EQ(gameplay_int("12.7"), 12);
  EXPECT_EQ(gameplay_int(" -5"), -5);
  EXPECT_EQ(gameplay_int("x"), 0);
  EXPECT_TRUE(gameplay_flag("yes"));
  EXPECT_TRUE(gameplay_flag("Y"));
  EXPECT_FALSE(gameplay_flag("N"));
  EXPECT_FALSE(gameplay_flag(""));
}

}  // namespace
