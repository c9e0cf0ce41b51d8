// The data tool's command line: usage on -h and --help (and nothing done),
// errors signed "kvdata", a missing folder in one line, and the check
// reading the data files through the game's readers.
#include "lib/kvdata_cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/anim_source.h"
#include "lib/anim_writer.h"
#include "lib/data_file_check.h"
#include "platform/image/image.h"
#include "mesh/model_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the data tool's main function inside the test process and checks its exit code, both output
// streams and the files it leaves. kvdata wraps one run and returns an Outcome; KvdataTest gives
// each test its own empty working folder, so the tool can be called with relative paths. This
// counter is shared by all runs and goes up when the tool calls the function it was handed, which
// lets the help test prove that nothing was set up. The last test skips the command line and calls
// the data file check directly.
int rules_registered = 0;
void count_rules() { ++rules_registered; }

struct Outcome {
  int code;
  std::string out, err;
};

// Puts the program name in front, as argv needs it, then captures both streams around the call.
// The captures must start before the run and be fetched after it; fetching also ends them, so each
// run starts with empty text.
Outcome kvdata(std::vector<const char*> args) {
  args.insert(args.begin(), "kvdata");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = kvtools::kvdata_main(int(args.size()), args.data(), count_rules);
  Outcome o{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return o;
}

bool any_contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class KvdataTest : public ::testing::Test {
 protected:
  // The folder takes the name of the running test, so tests do not see each other's files. The
  // working folder belongs to the whole process, which is why TearDown has to change it back.
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0); }
  std::string dir_;
};

}  // namespace

TEST_F(KvdataTest, HelpPrintsTheUsageAndDoesNothingElse) {
  // A set animconvert would report, were it run.
  kvtest::write_file("BROKEN.AM2", {1, 2, 3});
  struct Case {
    std::vector<const char*> args;
    const char* usage;
  } cases[] = {
      {{"--help"}, "usage: kvdata <command>"},
      {{"-h"}, "usage: kvdata <command>"},
      {{"animconvert", "--help"}, "usage: kvdata animconvert [-s] [pattern]"},
      {{"animconvert", "-s", "-h"}, "usage: kvdata animconvert [-s] [pattern]"},
      {{"check", "-h"}, "usage: kvdata check"},
      {{"build", "content", "--help"}, "usage: kvdata build"},
  };
  for (const Case& c : cases) {
    const Outcome o = kvdata(c.args);
    EXPECT_EQ(o.code, 0) << c.usage;
    // Searching backwards from position 0 can match only at the start, so this means "begins with
    // the usage line".
    EXPECT_EQ(o.out.rfind(c.usage, 0), 0u) << o.out;
    EXPECT_EQ(o.err, "");
  }
  EXPECT_FALSE(fs::exists("BROKEN.AMT"));
  // Still zero after all the help runs: help must be answered before the rules are registered.
  EXPECT_EQ(rules_registered, 0);

  const Outcome none = kvdata({"convert"});
  // An unknown command exits with 2, while a known command that fails exits with 1 in the tests
  // below.
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.err.rfind("kvdata: no command convert\n", 0), 0u) << none.err;
}

TEST_F(KvdataTest, AMissingFolderIsOneLine) {
  const struct {
    std::vector<const char*> args;
    const char* line;
  } cases[] = {
      {{"check", "nowhere", "."}, "kvdata check: no such folder: nowhere\n"},
      {{"check", ".", "nowhere"}, "kvdata check: no such folder: nowhere\n"},
      {{"build", "nowhere", "out"}, "kvdata build: no such folder: nowhere\n"},
      {{"animconvert", "nowhere/*.AM2"}, "kvdata animconvert: no such folder: nowhere\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = kvdata(c.args);
    EXPECT_EQ(o.code, 1);
    // The whole error output is compared, so an extra line would fail, not only a wrong one.
    EXPECT_EQ(o.err, c.line);
  }
  // The build must notice the missing source folder before it creates its output folder.
  EXPECT_FALSE(fs::exists("out"));
}

TEST_F(KvdataTest, ABadSetIsReportedUnderTheToolsNameAndTheRestConverted) {
  kvtools::Am2File bad_set;
  // Claims a large number of clips in a set that is given none.
  bad_set.clip_count = 100000;
  kvtest::write_file("BAD.AM2", kvtools::write_am2(bad_set));
  const kvtools::AnimSource good = kvtools::parse_anim_source(
      "bone bip01 - 0 0 0\nbone Door bip01 0 0 0\nclip open 0 1000\nkey Door 0 0 0 0\nkey Door 1000 0 90 0\n");
  kvtest::write_file("GOOD.AM2", kvtools::write_am2(kvtools::anim_source_am2(good)));
  kvtest::write_file("GOOD.AM3", kvtools::write_am3(kvtools::anim_source_am3(good)));
  // The -L form needs two resource files and gets one, so it stops with this message before the
  // loose sets are tried.
  const Outcome o = kvdata({"animconvert", "-L", "ONLY.RES"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "kvdata: please specify am2 and am3 resource files\n");
  // Without a pattern the command takes the sets of the working folder. One bad set makes the exit
  // code 1 but must not keep the good one from being converted.
  const Outcome bad = kvdata({"animconvert"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err.rfind("kvdata: ", 0), 0u) << bad.err;
  EXPECT_NE(bad.err.find("BAD.AM2"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find("Kelvora"), std::string::npos);
  EXPECT_TRUE(fs::exists("GOOD.AMT"));
  EXPECT_FALSE(fs::exists("BAD.AMT"));
}

TEST_F(KvdataTest, TheCheckReadsModelsAnimationsAndImagesThroughTheGamesReaders) {
  const kvtools::Bytes model = kvtools::write_model(modeltest::static_model(500));
  kvtest::write_file("data/MODEL/GOOD.SMO", model);
  // The first 100 bytes of a valid model: the start is right and the rest is cut off.
  kvtest::write_file("data/MODEL/CUT.SMO", kvtools::Bytes(model.begin(), model.begin() + 100));
  kvtest::write_file("data/ANIM/NOSET.AM2", {0xFF, 0xFF, 0xFF, 0x7F});
  // Four by four pixels with four bytes each, 64 bytes in all.
  const std::vector<u8> rgba(4 * 4 * 4, 200);
  kvtest::write_file("data/TEXTURE/GOOD.BMP", plat::image::encode_bmp24(4, 4, rgba.data()));
  kvtest::write_file("data/TEXTURE/BAD.TGA", {0, 0, 2, 0, 0});
  const std::vector<std::string> errors = kvtools::check_data_files("data");
  // The count and the loop at the end together show that each broken file gives one error and
  // neither good file gives any.
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_TRUE(any_contains(errors, "MODEL/CUT.SMO: "));
  EXPECT_TRUE(any_contains(errors, "ANIM/NOSET.AM2: "));
  EXPECT_TRUE(any_contains(errors, "TEXTURE/BAD.TGA: "));
  for (const std::string& e : errors) EXPECT_EQ(e.find("GOOD"), std::string::npos) << e;
}
