// The source of the user's head-and-body file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/tables/model_head_body_res.h"
#include "lib/head_body_source.h"

namespace {

// Turns head-and-body text into the file image and reads it back with ModelHeadBodyRes, then
// checks the message for each malformed line. The good text has a comment and a blank line ahead
// of its two entries, which must not be counted as entries.
TEST(HeadBodySourceTest, EntriesReachTheGamesReaderAndFaultsNameTheirLine) {
  const kvtools::Bytes file = kvtools::make_head_body_file(kvtools::parse_head_body_source(
      "# comment\n\nBODY_A HEAD_A UCUSTOM F Y n\nBODY_B HEAD_B USERVER M N Y \"Ann Bee\"\n"));
  ModelHeadBodyRes res;
  res.read_image(file.data(), file.size());
  ASSERT_EQ(res.count(), 2);
  // Entries are numbered from 1, so the last one is at count().
  EXPECT_STREQ(res.get_entry(1)->body, "BODY_A");
  EXPECT_EQ(res.get_entry(1)->gender, 'F');
  EXPECT_EQ(res.get_entry(1)->campaign, 1);
  // The source has a small "n" here: flags are taken in either case.
  EXPECT_EQ(res.get_entry(1)->free_play, 0);
  EXPECT_STREQ(res.get_entry(2)->person, "Ann Bee");

  // The long names are one over their limits: 21 letters against 20 and 32 against 31.
  const struct {
    std::string source;
    const char* fault;
  } bad[] = {
      {"A H UCHEF M Y N\nA H UCHEF M X N\n", "line 2: a flag is Y or N"},
      {"A H UCHEF M Y N \"P\" extra\n", "line 1: unknown field \"extra\""},
      {"A H UCHEF M Y\n", "line 1: an entry is"},
      {"ABCDEFGHIJKLMNOPQRSTU H UCHEF M Y N\n", "line 1: the body name is longer than 20"},
      {"A H UCHEF MF Y N\n", "line 1: the gender is one letter"},
      {"A H UCHEF M Y N \"" + std::string(32, 'p') + "\"\n", "line 1: the person name is longer than 31"},
  };
  for (const auto& b : bad) {
    try {
      kvtools::parse_head_body_source(b.source);
      ADD_FAILURE() << b.source;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.fault), std::string::npos) << e.what();
    }
  }
}

}  // namespace
