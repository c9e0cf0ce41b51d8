/*
 * Checks TxtRes at the level of the file format: what the parser accepts, how entries are found by
 * key and number or by id, and how placeholders are filled. Well-formed tables come from the
 * content tools' writer, while layouts the writer would not produce are written as raw text. Both
 * helpers leave a file in the work folder and return the game path for init. Refused files must
 * leave the object unloaded with no memory still held, and the last test covers the tool that
 * turns source texts into this format.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/err.h"
#include "core/mem.h"
#include "core/txt_res.h"
#include "lib/txr_writer.h"
#include "support/test_support.h"

namespace {

// Writes a .TXR file (raw text, CR LF added) and gives its game path.
std::string raw_file(const std::string& name, const std::string& lf_text) {
  std::string crlf;
  for (char c : lf_text) {
    // Puts the carriage return before each line feed, so the test bodies can be written with plain
    // "\n".
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  kvtest::write_text(kvtest::work_dir() + "/RESOURCE/" + name, crlf);
  return "RESOURCE\\" + name;
}

std::string txt_res_written_file(const std::string& name, const std::vector<kvtools::TxrEntry>& entries) {
  kvtest::write_file(kvtest::work_dir() + "/RESOURCE/" + name, kvtools::write_txr("GAME TEXTS", entries));
  return "RESOURCE\\" + name;
}

}  // namespace

TEST(TxtRes, WorkedExample) {
  std::string name = txt_res_written_file(
      "T_DATE.TXR", {{1, "DATE", 1, "%1d/%2d/%3d"}, {2, "DATE", 2, "Day  %1d"}, {5, "AMPM", 1, "AM"}});
  TxtRes t;
  t.init(name.c_str());
  EXPECT_EQ(t.loaded, 1);
  ASSERT_EQ(t.count, 3);
  EXPECT_EQ(t.entries[2].id, 5);
  EXPECT_STREQ(t.entries[2].key, "AMPM");
  // The stored text has two spaces after "Day"; the result has one, as runs of spaces between
  // words shrink to one.
  EXPECT_STREQ(t.get_text("DATE", 2, 7), "Day 7");
  // Arguments are matched by placeholder number, and numbers from a thousand up get a separator,
  // which is why the year reads 1,999.
  EXPECT_STREQ(t.get_text("DATE", 1, 24, 12, 1999), "24/12/1,999");
  EXPECT_EQ(t.get_text("AMPM", 1), t.get_raw("AMPM", 1));  // returned as stored
  EXPECT_STREQ(t.get_text("date", 2, 7), "");              // keys compare exactly
  EXPECT_STREQ(t.get_by_id(2, 3), "Day 3");
  EXPECT_STREQ(t.get_raw_by_id(3), "");

  // deinit returns the object to its unloaded state, after which the same object can be loaded
  // again.
  t.deinit();
  EXPECT_EQ(t.loaded, 0);
  EXPECT_EQ(t.entries, nullptr);
  t.init(name.c_str());
  EXPECT_STREQ(t.get_raw("AMPM", 1), "AM");
}

// Lines between the count and the '#' header are ignored, a single blank line between entries is
// skipped, and two in a row end the table, so entry C is neither counted nor found.
TEST(TxtRes, LayoutOfTheFile) {
  std::string name = raw_file("T_LAYOUT.TXR",
                              "Title\n4\nnotes before the header\n#ID|KEY|NO|TEXT\n"
                              "  10|A|1|first  text   here\n"
                              "\n"
                              "\t20|A|1|second\n"
                              "30|B|1|   lead|with|bars\n"
                              "40|B|2|trailing  \n"
                              "\n\n"
                              "50|C|1|after the end\n");
  TxtRes t;
  t.init(name.c_str());
  ASSERT_EQ(t.count, 4);
  EXPECT_STREQ(t.get_raw("A", 1), "first text here");  // the earlier of two wins
  // The second A 1 is still stored and counted; only the lookup by key prefers the first.
  EXPECT_EQ(t.entries[1].id, 20);
  // Only the first three bars separate fields. Later ones belong to the text, as do leading and
  // trailing spaces.
  EXPECT_STREQ(t.get_raw("B", 1), "   lead|with|bars");
  EXPECT_STREQ(t.get_raw("B", 2), "trailing  ");
  EXPECT_STREQ(t.get_raw("C", 1), "");
}

TEST(TxtRes, LookupByIdWithGaps) {
  std::vector<kvtools::TxrEntry> entries;
  // Ids run from -100 through -93 and -72 up to 8972: ascending, partly negative and unevenly
  // spaced, so position and id cannot be confused.
  for (int i = 0; i < 37; ++i) entries.push_back({i * i * 7 - 100, "K", i, "t" + std::to_string(i)});
  TxtRes t;
  t.init(txt_res_written_file("T_IDS.TXR", entries).c_str());
  for (int i = 0; i < 37; ++i) EXPECT_EQ(t.get_raw_by_id(i * i * 7 - 100), "t" + std::to_string(i));
  // Falls in the gap between -100 and -93; the next lookup lies beyond the last id.
  EXPECT_STREQ(t.get_raw_by_id(-99), "");
  EXPECT_STREQ(t.get_raw_by_id(1 << 30), "");
}

TEST(TxtRes, LineLengthLimit) {
  // 504 letters plus "b" make 505, and with the 6 characters of prefix the line is exactly 511
  // long, the most that is accepted.
  std::string ok_text(511 - 7, 'a');  // "1|K|1|" is 6 characters, plus "b"
  std::string name = txt_res_written_file("T_LONG.TXR", {{1, "K", 1, ok_text + "b"}});
  TxtRes t;
  t.init(name.c_str());
  EXPECT_EQ(std::string(t.get_raw("K", 1)).size(), 505u);

  raw_file("T_LONG2.TXR", "Title\n1\n#\n1|K|1|" + std::string(506, 'a') + "\n");
  EXPECT_FATAL(t.init("RESOURCE\\T_LONG2.TXR"), "Text too long!");
  EXPECT_THROW(kvtools::write_txr("T", {{1, "K", 1, std::string(506, 'a')}}), std::runtime_error);
}

TEST(TxtRes, MalformedFilesAreRefused) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"T\n3\n#\n1|A|1|x\n2|A|2|y\n", "count line says 3 texts but the file holds 2"},
      {"T\n1\n#\n1|A|1|x\n2|A|2|y\n", "count line says 1 texts but the file holds 2"},
      {"T\n1\n1|A|1|x\n", "no '#' header line"},
      {"T\n1\n#\n1|A|x\n", "fewer than three '|'"},
      {"T\n1\n#\n1|LONGKEY99|1|x\n", "key longer than 8"},
      {"T\n1\n#\n123456789012|A|1|x\n", "id or number longer than 11"},
      {"T\n-1\n#\n", "count is negative"},
  };
  // Taken before the loop; the equal count at the end shows that each refused load released what
  // it had allocated.
  u32 blocks = mem.block_count();
  for (const Case& c : cases) {
    std::string name = raw_file("T_BAD.TXR", c.body);
    TxtRes t;
    EXPECT_FATAL(t.init(name.c_str()), c.message);
    EXPECT_EQ(t.loaded, 0);
    EXPECT_EQ(t.entries, nullptr);
  }
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST(TxtRes, SourceFormOfTheContentBuild) {
  // The source form needs no count or header, since the tool adds both. The ';' line and the blank
  // line disappear, and mixed line ends come out as CR LF.
  auto bytes = kvtools::txr_from_source("; demo texts\nMy Texts\n\n1|MESS|1|Hello %1s\r\n2|MESS|2|Bye\n");
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text, "My Texts\r\n2\r\n#ID|KEY|NO|TEXT\r\n1|MESS|1|Hello %1s\r\n2|MESS|2|Bye\r\n");
  // Refused in turn: ids that go down, an id that is not a number, an entry with only two bars,
  // and a title of just a space and a comma.
  EXPECT_THROW(kvtools::txr_from_source("T\n2|A|1|x\n1|A|2|y\n"), std::runtime_error);
  EXPECT_THROW(kvtools::txr_from_source("T\nx|A|1|y\n"), std::runtime_error);
  EXPECT_THROW(kvtools::txr_from_source("T\n1|A|1\n"), std::runtime_error);
  EXPECT_THROW(kvtools::write_txr(" ,", {}), std::runtime_error);
}
