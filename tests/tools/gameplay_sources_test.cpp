// The writer of GAMEPLAY.RES: what it refuses, naming record and line; the
// key list check; and the game's reader taking what it writes.
#include <gtest/gtest.h>

#include "game/tables/game_play_res.h"
#include "lib/gameplay_source.h"
#include "support/test_support.h"

namespace {

// Checks the writer of GAMEPLAY.RES, the key list check and the game's reader on records held in
// memory. Each record is a name and a text with section lines in braces, key lines in brackets and
// a closing "~". refusal turns the writer's exception into its message and gives an empty string
// when the records are accepted, so one helper serves both outcomes. The last test writes a real
// file and loads it with GamePlayRes.
std::string refusal(const std::vector<kvtools::GameplayRecord>& records) {
  try {
    kvtools::make_gameplay_res(records);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(GameplaySources, RefusesWhatTheGameWouldMisread) {
  // The three characters of "[K]" and 263 more make a line of 266, one over the limit. The next
  // string is only 259 long, so it passes the line limit and can fail only for its value of 256.
  const std::string line266 = "[K]" + std::string(263, 'v');
  const std::string value256 = "[K]" + std::string(256, 'v');
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"{NINECHARS}\n~\n", "record R, line 1: section name NINECHARS over 8 characters"},
      {"{S}\n[NINECHARS]1\n~\n", "record R, line 2: key name NINECHARS over 8 characters"},
      {"{S}\n" + line266 + "\n~\n", "record R, line 2: a line over 265 characters"},
      {"{S}\n" + value256 + "\n~\n", "record R, line 2: a value over 255 characters"},
      {"/ c\n[K]1\n~\n", "record R, line 2: a key before any section"},
      {"{S\n~\n", "record R, line 1: a section line without \"}\""},
      {"{S}\n[K\n~\n", "record R, line 2: a key line without \"]\""},
      {"{S}\n[K]1\n[K]2\n~\n", "record R, line 3: key K repeated in section S"},
      {"{S}\n[K]1\nK2\n~\n", "record R, line 3: a line that ends the record before its \"~\""},
      {"{S}\n[K]1\n", "record R: does not end with \"~\""},
      {"{S}\n~\n[K]1\n", "record R, line 3: text after the closing \"~\""},
  };
  for (const Case& c : cases) EXPECT_NE(refusal({{"R", c.text}}).find(c.message), std::string::npos) << c.message;
  // A key repeated in another record of the same section.
  EXPECT_NE(refusal({{"A", "{S}\n[K]1\n~\n"}, {"B", "{S}\n[K]2\n~\n"}}).find("record B, line 2: key K repeated"),
            std::string::npos);
  // The same key in two different sections is no repeat, so this must be accepted.
  EXPECT_EQ(refusal({{"A", "{S}\n[K]1\n~\n"}, {"B", "{T}\n[K]2\n~\n"}}), "");
}

TEST(GameplaySources, KeyListWantsEveryKeyInItsTypeAndNamesTheOthers) {
  // One value for each type the list can name, plus EXTRA, which the list leaves out.
  const std::vector<kvtools::GameplayRecord> records = {
      {"R", "{S}\n[R]1.5\n[I]12\n[F]Yes\n[C]X\n[T]CITY\\A.MAP\n[P]1/2\n[D]30-50\n[CP]T/F\n[EXTRA]1\n~\n"}};
  const std::string list =
      "# comment\nS R real\nS I int\nS F flag\nS C char\nS T text\nS P pair\nS D pair\nS CP charpair\n";
  // A key the list does not name is returned to the caller, not thrown as a fault; the cases below
  // are the ones that throw.
  EXPECT_EQ(kvtools::check_gameplay_keys(records, list), std::vector<std::string>{"S EXTRA"});
  struct Case {
    const char* list;
    const char* message;
  } cases[] = {
      {"S NONE real\n", "key NONE missing in section S"}, {"S R int\n", "key R in section S is not a int"},
      {"S C flag\n", "key C in section S is not a flag"}, {"S T pair\n", "key T in section S is not a pair"},
      {"S R\n", "line 1: not SECTION KEY TYPE"},
  };
  for (const Case& c : cases) {
    try {
      kvtools::check_gameplay_keys(records, c.list);
      ADD_FAILURE() << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(GameplaySources, TheGameReadsWhatIsWritten) {
  // Section S is opened in both records, so the lookups below also show that the reader finds keys
  // of one section spread over two records.
  kvtest::write_file("GP.RES", kvtools::make_gameplay_res({{"FIRST", "/ one\n{S}\n[A] 1\n~\n"},
                                                           {"SECOND", "{S}\n[B]two words\n{T}\n[C]\n~\n"}}));
  GamePlayRes res;
  res.load("GP.RES", false);
  // The blank after the bracket belongs to the value and must survive.
  EXPECT_STREQ(res.find_value("S", "A"), " 1");
  EXPECT_STREQ(res.find_value("S", "B"), "two words");
  EXPECT_STREQ(res.find_value("T", "C"), "");
}

}  // namespace
