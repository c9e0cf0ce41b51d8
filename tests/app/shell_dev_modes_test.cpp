// The developer modes: selection by the first word, the script modes'
// folders, logs, order and messages, and what the tools are handed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dev_modes.h"
#include "core/file.h"
#include "core/file_finder.h"
#include "shell_fixture.h"
#include "support/test_support.h"

using namespace shelltest;

namespace {

// The bytes go into the string untranslated, so a comparison with a log has to spell out its line
// ends as \r\n.
std::string text_of(const char* path) {
  std::vector<unsigned char> bytes = kvtest::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

class DevModeTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // These paths outlive a test, so leftovers could satisfy a later check for a file or log; the
    // first test also relies on SCRIPT being absent.
    std::filesystem::remove_all("SCRIPT");
    for (const char* log_name : {"Extracted Script.log", "localized script.log"}) std::filesystem::remove(log_name);
  }
  // The words come by value because argv needs pointers to writable characters, and the copies
  // live until run_dev_tool returns. No null pointer closes argv, so the count alone bounds it.
  int run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return run_dev_tool(int(argv.size()), argv.data());
  }
  // Three scripts; the listing order is the folder's.
  std::vector<std::string> make_scripts() {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) kvtest::write_text(std::string("SCRIPT/RPG/") + name, name);
    // The .doc file is a decoy: it must not be counted, compiled or named in a log.
    kvtest::write_text("SCRIPT/RPG/notes.doc", "x");
    FileFinder files;
    files.find_files("SCRIPT\\RPG\\*.txt", 0);
    std::vector<std::string> listed;
    // FileFinder counts from 1, so the last name is files[files.size()]. Each name is copied into
    // a string because the finder is gone once this returns.
    for (i32 i = 1; i <= files.size(); ++i) listed.push_back(files[i]->name);
    return listed;
  }
};

// A result of 0 means a mode took the words, 1 that the program goes on to the game. SCRIPTS gives
// 1, so the whole word has to match and not just its beginning.
TEST_F(DevModeTest, TheFirstWordSelectsAModeWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> words;
    int result;
  } cases[] = {
      {{"kelvora"}, 1},                    // one word starts the game
      {{"kelvora", "play", "SCRIPT"}, 1},  // not a mode: the other words are ignored
      {{"kelvora", "script"}, 0},
      {{"kelvora", "Script_Diff"}, 0},
      {{"kelvora", "SCRIPTS"}, 1},
      {{"kelvora", "testscript"}, 0},
      {{"kelvora", "checklocalize"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.words), c.result) << c.words.back();
  // Without the script folder the script modes end without a word.
  EXPECT_FALSE(std::filesystem::exists("SCRIPT"));
}

TEST_F(DevModeTest, ToolsGetTheirWords) {
  // Static, so that the handlers can fill it without capturing anything.
  static std::vector<std::string> got;
  seams().dev_tools.on_convert_intro = [](int n, char** w) {
    got.assign(w, w + n);
    // The marker tells which tool ran. The intro tool is handed only the words after the mode,
    // here n = 2 with in.txt and out.txt, while the opinion tool gets the full list from the
    // program name on.
    got.insert(got.begin(), "intro");
  };
  seams().staff.on_compile_opinions = [](int n, char** w) {
    got.assign(w, w + n);
    return 1;  // after its own error box: the program still ends with 0
  };
  EXPECT_EQ(run({"kelvora", "INTRO", "in.txt", "out.txt"}), 0);
  EXPECT_EQ(got, (std::vector<std::string>{"intro", "in.txt", "out.txt"}));
  EXPECT_EQ(run({"kelvora", "opinion", "opinion.txt"}), 0);
  EXPECT_EQ(got, (std::vector<std::string>{"kelvora", "opinion", "opinion.txt"}));
}

TEST_F(DevModeTest, ScriptModeCountsTheSourcesAndLogs) {
  make_scripts();
  SHELL_RECORD(dev_tools, init_script_res);
  SHELL_RECORD(dev_tools, release_script_res);
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run({"kelvora", "SCRIPT"}), 0);
  EXPECT_EQ(text_of("Extracted Script.log"), "3 txt file(s) in the directory.\r\n");
  // The mode creates temp.res itself; the recorded init and release calls write nothing, so it
  // stays empty.
  EXPECT_TRUE(std::filesystem::is_regular_file("SCRIPT/EXTRACTED/temp.res"));
  EXPECT_EQ(std::filesystem::file_size("SCRIPT/EXTRACTED/temp.res"), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"dev_tools.init_script_res", "dev_tools.release_script_res"}));
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Extraction Completed~!");
}

TEST_F(DevModeTest, TestScriptReportsEachFailureAfterCompilingFromTheLast) {
  std::vector<std::string> listed = make_scripts();
  // The compile handler captures nothing and reaches the local recorder through this static
  // pointer. Logging the box count at each compile shows that a failure is reported before the
  // next script is compiled, not at the end.
  static kvtest::BoxRecorder* boxes = nullptr;
  kvtest::BoxRecorder recorder;
  boxes = &recorder;
  seams().dev_tools.on_script_text = [](const char* name) { return name; };  // the text is the file's name
  seams().dev_tools.on_compile_script = [](const char* text, void* texts, File* log_file) {
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(log_file, nullptr);
    log("compile " + std::string(text) + " after " + std::to_string(boxes->calls.size()) + " boxes");
    return std::string(text) != "b.txt";
  };
  EXPECT_EQ(run({"kelvora", "TESTSCRIPT"}), 0);
  // The expectation is built from the real listing because the folder's order is not fixed. For a
  // listing of a, b, c it reads: c after 0 boxes, b after 0 boxes, a after 1 box.
  std::vector<std::string> expected;
  int boxes_so_far = 0;
  for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
    expected.push_back("compile " + *it + " after " + std::to_string(boxes_so_far) + " boxes");
    if (*it == "b.txt") ++boxes_so_far;
  }
  EXPECT_EQ(calls, expected);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].text, "File Name:\tb.txt\n");
  EXPECT_FALSE(std::filesystem::exists("SCRIPT/EXTRACTED"));  // not made by this mode
}

TEST_F(DevModeTest, CheckLocalizeLogsCompileErrorsAndChecksTheRest) {
  make_scripts();
  // Only the address matters: it stands for the loaded texts, and the same pointer must reach
  // every compile and then the unload.
  static int table;
  seams().dev_tools.on_load_dialog_texts = [](const char* path) -> void* {
    log(std::string("load ") + path);
    return &table;
  };
  seams().dev_tools.on_unload_dialog_texts = [](void* t) {
    EXPECT_EQ(t, &table);
    log("unload");
  };
  seams().dev_tools.on_script_text = [](const char* name) { return name; };
  seams().dev_tools.on_compile_script = [](const char* text, void* texts, File* log_file) {
    EXPECT_EQ(texts, &table);
    // c.txt fails without writing anything, so its line in the log can only come from the mode
    // itself. The findings of the other scripts arrive through the log_file handed to the
    // compiler.
    if (std::string(text) == "c.txt") return false;
    std::string finding = std::string(text) + " checked\r\n";
    log_file->write(finding.data(), u32(finding.size()));
    return true;
  };
  kvtest::BoxRecorder boxes;
  EXPECT_EQ(run({"kelvora", "CHECKLOCALIZE"}), 0);
  std::string log_text = text_of("localized script.log");
  // The lines are searched for one by one, since their order follows the folder listing.
  EXPECT_NE(log_text.find("c.txt\t\t: Complie Script Error\r\n"), std::string::npos);
  EXPECT_NE(log_text.find("a.txt checked\r\n"), std::string::npos);
  EXPECT_EQ(log_text.find("notes.doc"), std::string::npos);
  EXPECT_EQ(calls.front(), "load SCRIPT\\EXTRACTED\\extracted_script.res");
  EXPECT_EQ(calls.back(), "unload");
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Checking Completed~!");
}

}  // namespace
