// The developer modes over real scripts: TESTSCRIPT's reports and
// CHECKLOCALIZE's log, through the script peer's tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dev_modes.h"
#include "core/file_finder.h"
#include "game/script_res.h"
#include "lib/dialog_text_writer.h"
#include "lib/script_archive.h"
#include "play/script/script_link.h"
#include "script_fixture.h"
#include "support/recording_seams.h"

using namespace scripttest;

namespace {

// Runs the developer modes as a command line would, against a small script tree built on disk for
// each test. SetUp writes an archive of three scripts, where B.TXT fails to compile, plus matching
// files in SCRIPT/RPG, and records the order in which they are listed. Each test then passes a
// mode word to run(), and checks the recorded message boxes, the log file or the state of the
// global script_res.
class ScriptDevModesTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The modes use relative paths, so each test works in a directory named after itself.
    std::filesystem::current_path(kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories("SCRIPT/RPG");
    // B.TXT has no integer after ID, which is the one compile error. C.TXT carries two texts, so a
    // table holding only "Known" leaves "From C" missing.
    kvtest::write_file("RESOURCE/SSCRIPT.RES",
                       kvtools::make_script_archive({{"A.TXT", "\"a\" { DIALOG ( \"add_dialog\" , 1 , \"From A\" ) }"},
                                                     {"B.TXT", "\"b\" { ID }"},
                                                     {"C.TXT",
                                                      "\"c\" { DIALOG ( \"add_dialog\" , 1 , \"Known\" ) "
                                                      "DIALOG ( \"add_dialog\" , 1 , \"From C\" ) }"}}));
    for (const char* file : {"CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"})
      kvtest::write_file(std::string("RESOURCE/") + file, kvtools::make_script_archive({}));
    // The files on disk are empty; the texts the tests expect come from the archive entries of the
    // same names.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) kvtest::write_text(std::string("SCRIPT/RPG/") + name, "");
    FileFinder files;
    files.find_files("SCRIPT\\RPG\\*.txt", 0);
    // FileFinder counts from 1, so the last entry is files[size()].
    for (i32 i = 1; i <= files.size(); ++i) listed_.push_back(files[i]->name);
  }
  void TearDown() override {
    // script_res is global and TESTSCRIPT leaves it open, so it is released here before the next
    // test.
    script_res.release();
    ScriptTest::TearDown();
  }
  int run(const char* mode) {
    // argv needs writable characters, so the words are copied into strings that outlive the call.
    std::string program = "kelvora", word = mode;
    char* argv[] = {program.data(), word.data()};
    return run_dev_tool(2, argv);
  }
  ScriptDevTools tools_;
  // Declared after tools_, because members are built in order and swap_ takes tools_.
  SeamSwap<DevToolsSeam> swap_{dev_tools_seam, install_dev_tools_seam, tools_};
  std::vector<std::string> listed_;
};

TEST_F(ScriptDevModesTest, TestScriptReportsTheFailingScriptAfterTheOthers) {
  // The log order checked in the next test, c then b then a, depends on this listing order.
  ASSERT_EQ(listed_, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run("TESTSCRIPT"), 0);
  ASSERT_EQ(boxes.calls.size(), 2u);
  // 23 is the length of the expected message; the rest of the report is searched separately.
  EXPECT_EQ(boxes.calls[0].text.substr(0, 23), "Expecting int after ID.");
  EXPECT_NE(boxes.calls[0].text.find("Error token string: }"), std::string::npos);
  EXPECT_EQ(boxes.calls[1].text, "File Name:\tb.txt\n");
  EXPECT_TRUE(script_res.initialised());  // opened for the texts
}

TEST_F(ScriptDevModesTest, CheckLocalizeLogsErrorsAndMissingTexts) {
  std::filesystem::create_directories("SCRIPT/EXTRACTED");
  kvtest::write_file("SCRIPT/EXTRACTED/extracted_script.res",
                     kvtools::write_dialog_texts(kvtools::numbered_dialog_records({{"Known", "Bekannt"}})));
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run("CHECKLOCALIZE"), 0);
  std::vector<unsigned char> bytes = kvtest::read_file("localized script.log");
  // From the last listed to the first.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "From C\r\n~\r\nb.txt\t\t: Complie Script Error\r\nFrom A\r\n~\r\n");
  ASSERT_EQ(boxes.calls.size(), 2u);  // the compiler's report, then the end
  EXPECT_EQ(boxes.calls[1].text, "Checking Completed~!");
  // Without a table every dialogue text is missing.
  std::filesystem::remove("SCRIPT/EXTRACTED/extracted_script.res");
  EXPECT_EQ(run("CHECKLOCALIZE"), 0);
  bytes = kvtest::read_file("localized script.log");
  // "Known" was absent from the first log, so finding it shows that this run wrote it.
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Known\r\n~\r\n"), std::string::npos);
}

TEST_F(ScriptDevModesTest, ScriptDiffLoadsBothTablesAndScriptOpensTheArchives) {
  std::filesystem::create_directories("SCRIPT/EXTRACTED");
  // Both tables hold the same single record, so only loading and completion are exercised, not a
  // difference.
  for (const char* name : {"extracted_script_1.res", "extracted_script_2.res"})
    kvtest::write_file(std::string("SCRIPT/EXTRACTED/") + name,
                       kvtools::write_dialog_texts(kvtools::numbered_dialog_records({{"x", "y"}})));
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run("SCRIPT_DIFF"), 0);
  EXPECT_EQ(run("SCRIPT"), 0);
  EXPECT_FALSE(script_res.initialised());  // opened and closed again
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "Extraction Completed~!");
  EXPECT_EQ(boxes.calls[1].text, "Extraction Completed~!");
}

}  // namespace
