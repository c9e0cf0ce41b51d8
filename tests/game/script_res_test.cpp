// The script archives (fetches by name and index, the not-found messages)
// and the section-file parser.
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/section_file_parser.h"

namespace {

using gametest::GameTest;

// Runs the script archives and the section parser against small archives written fresh before each
// archive test. SetUp writes all six and then calls init on the global script_res, which opens
// them, so a test that wants other contents rewrites an archive and calls init again. Fetches go
// through script_res, while a BoxRecorder collects the message boxes that failed fetches raise.
// The parser takes its text from a FSCRIPT.RES record or straight from memory, and reports to the
// SectionRecorder below.
class ScriptResTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    gametest::write_script_archive("SSCRIPT.RES", {{"HARBOUR1", "event text"}, {"STAGE1", "place"}});
    gametest::write_script_archive("CCSCRIPT.RES", {{"CONTEST", "cook"}});
    gametest::write_script_archive("RANDCUST.RES", {{"ODD", "rand"}});
    gametest::write_script_archive("CANIM.RES", {{"A", "anim one"}, {"B", "anim two"}});
    gametest::write_script_archive("FSCRIPT.RES", {{"NAME.TXT", "[ONE] 1 2\n[TWO] x\n~\n[THREE] y\n"}});
    gametest::write_script_archive("TILEGAME.RES", {{"LEVEL1", "tiles"}});
    script_res.init();
  }
  // Size is taken by reference on purpose. In text(fetch(name, size), size) the order of
  // evaluating the arguments is unspecified, so a by-value size could be copied before the fetch
  // has set it; through the reference it is read in the body, after both arguments are done.
  static std::string text(const u8* bytes, const u32& size) {
    return std::string(reinterpret_cast<const char*>(bytes), size);
  }
};

TEST_F(ScriptResTest, RecordsAreFoundByNameInAnyCaseAndByIndex) {
  kvtest::BoxRecorder boxes;
  EXPECT_STREQ(script_res.get_script("harbour1"), "event text");
  EXPECT_EQ(script_res.script_count(), 2);
  // Entries are numbered from 1: with two records, 1 and 2 answer an entry while 0 and 3 answer
  // null.
  ASSERT_NE(script_res.script_entry(2), nullptr);
  EXPECT_STREQ(script_res.script_entry(2)->name, "STAGE1");
  EXPECT_EQ(script_res.script_entry(0), nullptr);
  EXPECT_EQ(script_res.script_entry(3), nullptr);
  u32 size = 0;
  EXPECT_EQ(text(script_res.get_cook_cont_script("Contest", size), size), "cook");
  EXPECT_EQ(script_res.cook_cont_count(), 1);
  EXPECT_STREQ(script_res.cook_cont_entry(1)->name, "CONTEST");
  EXPECT_EQ(text(script_res.get_rand_cust_script("odd", size), size), "rand");
  EXPECT_EQ(text(script_res.get_tile_game_level("level1", size), size), "tiles");
  EXPECT_EQ(script_res.cust_anim_count(), 2);
  EXPECT_EQ(text(script_res.get_cust_anim_script(2, size), size), "anim two");
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(ScriptResTest, MissingRecordsShowTheirArchiveOnceExceptTileLevels) {
  kvtest::BoxRecorder boxes;
  u32 size = 77;
  // An event script met while the game runs is logged once a name, in any
  // case, and holds nothing in a box.
  testing::internal::CaptureStderr();
  // The logged line keeps the spelling of the first request, so MISSING adds nothing after
  // Missing.
  EXPECT_EQ(script_res.get_script("Missing"), nullptr);
  EXPECT_EQ(script_res.get_script("MISSING"), nullptr);
  EXPECT_EQ(script_res.get_script("Other"), nullptr);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged, "Script file not found - SSCRIPT.RES : Missing \nScript file not found - SSCRIPT.RES : Other \n");
  EXPECT_EQ(script_res.get_firm_script("none.txt", size), nullptr);
  EXPECT_EQ(size, 77u);  // left as it was
  // Animations are fetched by index, so 0 and 3 fall just outside the two records. Their message
  // has no record name to show and ends after the archive's.
  EXPECT_EQ(script_res.get_cust_anim_script(0, size), nullptr);
  EXPECT_EQ(script_res.get_cust_anim_script(3, size), nullptr);
  // A missing tile level raises no box and sets size to 0, unlike the firm script above, which
  // leaves the caller's 77 alone.
  EXPECT_EQ(script_res.get_tile_game_level("NOLEVEL", size), nullptr);
  EXPECT_EQ(size, 0u);
  std::vector<std::string> texts;
  for (const auto& call : boxes.calls) texts.push_back(call.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Script file not found - FSCRIPT.RES : none.txt ",
                                      "Script file not found - CANIM.RES ", "Script file not found - CANIM.RES "}));
}

TEST_F(ScriptResTest, InitReopensAndReleaseClosesEverything) {
  gametest::write_script_archive("SSCRIPT.RES", {{"HARBOUR1", "changed"}});
  script_res.init();
  EXPECT_STREQ(script_res.get_script("HARBOUR1"), "changed");
  script_res.release();
  EXPECT_FALSE(script_res.initialised());
  EXPECT_EQ(script_res.script_count(), 0);
  // The archive is removed after release has closed the set, so the next init meets a missing file
  // and must name it. The final release clears whatever that failed init had opened, since
  // script_res outlives the test.
  std::remove("RESOURCE/TILEGAME.RES");
  EXPECT_FATAL(script_res.init(), "TILEGAME.RES");
  script_res.release();
}

// Records every section it is handed and the name set after a load.
class SectionRecorder : public SectionFileParser {
 public:
  struct Call {
    std::string name, text;
    i32 length;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  // A start value no load produces, so a test can tell that set_name was not called.
  std::string base = "(none)";
  i32 handle_section(const char* name, const char* text, i32 length) override {
    // Length is kept beside the text because the two differ: for " 1 2" the text has 4 characters
    // and the length is 5.
    calls.push_back({name, text, length});
    return 0;
  }
  void set_name(const char* name) override { base = name; }
};

TEST_F(ScriptResTest, SectionFilesHandOverHeaderLinesUpToTheTilde) {
  SectionRecorder parser;
  parser.load("name.txt");
  // The line with the tilde ends the parse, so [THREE] after it is not handed over.
  EXPECT_EQ(parser.calls, (std::vector<SectionRecorder::Call>{{"ONE", " 1 2", 5}, {"TWO", " x", 3}}));
  EXPECT_EQ(parser.base, "name");

  kvtest::BoxRecorder boxes;
  // The base name loses its folders and its extension. NAME alone also misses, because the record
  // is called NAME.TXT.
  for (const char* name : {"DIR\\SUB\\NAME.TXT", "NAME"}) {
    SectionRecorder missing;
    missing.load(name);
    EXPECT_TRUE(missing.calls.empty());
    EXPECT_EQ(missing.base, "NAME") << name;  // named even when the record is missing
  }
  EXPECT_EQ(boxes.calls.size(), 2u);
}

TEST(SectionFileParse, OverlongAndBrokenLinesStayWithinTheirBuffers) {
  SectionRecorder parser;
  const std::string long_name = "[" + std::string(40, 'N') + "] 7";
  const std::string long_line = "[K]" + std::string(400, 'v') + "\n[AFTER] 1";
  const std::string text = "[NOCLOSE 5\n" + long_name + "\n" + long_line + "\nplain\n\n[END] 2";
  parser.parse(text.data(), u32(text.size()));
  // Four calls come from seven lines: the header without a closing bracket, the plain line and the
  // blank one hand over nothing.
  ASSERT_EQ(parser.calls.size(), 4u);
  EXPECT_EQ(parser.calls[0].name, std::string(19, 'N'));
  EXPECT_EQ(parser.calls[1].text.size(), SectionFileParser::kLineSize - 3);  // cut with the line
  EXPECT_EQ(parser.calls[1].length, i32(SectionFileParser::kLineSize - 2));
  EXPECT_EQ(parser.calls[2].name, "AFTER");                             // the cut line's rest is not a section
  EXPECT_EQ(parser.calls[3], (SectionRecorder::Call{"END", " 2", 3}));  // the record's end closes the line
  // A null text or a size of 0 is an empty parse, so the count stays at 4.
  parser.parse(nullptr, 5);
  parser.parse(text.data(), 0);
  EXPECT_EQ(parser.calls.size(), 4u);
}

TEST(SectionFileParse, NextWordSplitsAtBlanksAndTabs) {
  const char text[] = "  ab\tcd";
  char word[8];
  i32 pos = SectionFileParser::next_word(text, i32(sizeof text), word, sizeof word);
  EXPECT_STREQ(word, "ab");
  EXPECT_EQ(pos, 4);
  // The second call starts at the tab and is given 4 bytes, the tab, c, d and the terminating
  // zero, and it uses up all of them.
  EXPECT_EQ(SectionFileParser::next_word(text + pos, i32(sizeof text) - pos, word, sizeof word), 4);
  EXPECT_STREQ(word, "cd");
  EXPECT_EQ(SectionFileParser::next_word(" \r\n", 3, word, sizeof word), 3);
  EXPECT_STREQ(word, "");
  // The position moves past the whole word of 11 even though the buffer of 4 holds three letters
  // and the zero.
  EXPECT_EQ(SectionFileParser::next_word("abcdefghijk", 11, word, 4), 11);
  EXPECT_STREQ(word, "abc");  // cut to the buffer
}

}  // namespace
