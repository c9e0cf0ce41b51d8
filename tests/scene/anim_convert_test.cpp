// The animation converter: which sets it loads, in which order, which
// compiled copies it writes, and its command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "lib/anim_source.h"
#include "lib/anim_writer.h"
#include "lib/res_writer.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "scene/anim_convert.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSet =
    "bone bip01 - 0 0 0\n"
    "bone Door bip01 0 0 0\n"
    "clip open 0 1000\n"
    "key Door 0 0 0 0\n"
    "key Door 1000 0 90 0\n";

kvtools::Bytes am2_bytes() { return kvtools::write_am2(kvtools::anim_source_am2(kvtools::parse_anim_source(kSet))); }
kvtools::Bytes am3_bytes() { return kvtools::write_am3(kvtools::anim_source_am3(kvtools::parse_anim_source(kSet))); }

class AnimConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // The game's table; the converter brings its own only without one.
    own_names_ = !bone_name_res.initialised();
    if (own_names_) bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  }
  void TearDown() override {
    if (own_names_) bone_name_res.deinit();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

  // NAME.AM2 and NAME.AM3 of a small set, a while ago.
  void put_set(const std::string& name) {
    kvtest::write_file(name + ".AM2", am2_bytes());
    kvtest::write_file(name + ".AM3", am3_bytes());
    for (const char* ext : {".AM2", ".AM3"}) age(name + ext, 100);
  }
  static void age(const std::string& path, int seconds_ago) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
  }
  static int run(std::vector<const char*> args) {
    args.insert(args.begin(), "animconvert");
    return AnimConvert::main(int(args.size()), args.data());
  }
  // Whether a compiled copy stands beside the sources and is newer.
  static bool compiled(const std::string& name) {
    std::error_code e;
    return fs::exists(name + ".AMT") && fs::last_write_time(name + ".AMT") > fs::last_write_time(name + ".AM2", e);
  }

  std::string dir_;
  bool own_names_ = false;
};

TEST_F(AnimConvertTest, WithoutAPatternEverySetHereIsConvertedAndOptionsChangeNothing) {
  put_set("DOOR");
  put_set("lower");
  fs::create_directories("SUB");
  put_set("SUB/DEEP");
  EXPECT_EQ(run({"-t", "5", "-q2", "-x", "-d"}), 0);
  EXPECT_TRUE(compiled("DOOR"));
  EXPECT_TRUE(compiled("lower"));
  EXPECT_FALSE(fs::exists("SUB/DEEP.AMT"));
  // The copy loads as the set.
  AnimDef set;
  set.load("", "DOOR", false);
  ASSERT_EQ(set.clip_count, 1);
  EXPECT_STREQ(set.clips[0].name, "open");
  EXPECT_EQ(set.keys_relative, 1);
}

TEST_F(AnimConvertTest, OnlyMissingOrOutdatedCopiesAreWritten) {
  put_set("A");
  put_set("B");
  run({});
  ASSERT_TRUE(compiled("A"));
  const auto a_time = fs::last_write_time("A.AMT");
  age("B.AMT", 200);  // older than its sources
  run({});
  EXPECT_EQ(fs::last_write_time("A.AMT"), a_time);
  EXPECT_TRUE(compiled("B"));
  // A pattern that matches nothing converts nothing.
  EXPECT_EQ(AnimConvert::convert_files("NONE\\*.AM2", true), 1);
}

TEST_F(AnimConvertTest, SubFoldersAreWalkedDepthFirstWithThePattern) {
  fs::create_directories("ANIM/ONE/DEEP");
  fs::create_directories("ANIM/TWO");
  put_set("ANIM/TOP");
  put_set("ANIM/ONE/MID");
  put_set("ANIM/TWO/LAST");
  kvtest::write_file("ANIM/TWO/NOTES.TXT", {1});
  // A damaged set deep in the first folder is reported and passed over; the
  // walk goes on and the answer says that a set failed.
  kvtools::Am2File bad;
  bad.clip_count = 100000;
  kvtest::write_file("ANIM/ONE/DEEP/BAD.AM2", kvtools::write_am2(bad));
  {
    kvtest::BoxRecorder boxes;
    EXPECT_EQ(run({"-s", "ANIM\\*.AM2"}), 1);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_NE(boxes.calls[0].text.find("BAD.AM2"), std::string::npos) << boxes.calls[0].text;
  }
  EXPECT_TRUE(compiled("ANIM/TOP"));
  EXPECT_TRUE(compiled("ANIM/ONE/MID"));
  EXPECT_TRUE(compiled("ANIM/TWO/LAST"));
  EXPECT_FALSE(fs::exists("ANIM/ONE/DEEP/BAD.AMT"));
  EXPECT_FALSE(fs::exists("ANIM/TWO/NOTES.AMT"));

  fs::remove("ANIM/ONE/DEEP/BAD.AM2");
  EXPECT_EQ(run({"ANIM\\*.am2", "-s"}), 0);
}

TEST_F(AnimConvertTest, ArchiveModeNeedsBothArchives) {
  EXPECT_FATAL(run({"-L", "ONLY.RES"}), AnimConvert::kNeedArchives);
  EXPECT_FATAL(run({"-L"}), AnimConvert::kNeedArchives);
}

TEST_F(AnimConvertTest, ArchiveRecordsPairWithTheTreeOfTheirName) {
  kvtest::write_file("ANIMS/AM2.RES",
                     kvtools::make_res_lx({{"WALK", am2_bytes()}, {"JUMP.AM2", am2_bytes()}, {"LONE", am2_bytes()}}));
  kvtest::write_file("ANIMS/AM3.RES", kvtools::make_res_lx({{"JUMP.AM3", am3_bytes()}, {"WALK", am3_bytes()}}));
  EXPECT_EQ(run({"-L", "ANIMS\\AM2.RES", "ANIMS\\AM3.RES", "ignored"}), 0);
  // Copies beside the archive; relative keys tell that a tree was found.
  struct Case {
    const char* name;
    i32 relative;
  } cases[] = {{"WALK", 1}, {"JUMP", 1}, {"LONE", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fs::exists(std::string("ANIMS/") + c.name + ".AMT"));
    kvtools::Bytes image = am2_bytes();
    FileMem am2;
    am2.open_mem(image.data(), u32(image.size()));
    AnimDef set;
    set.load_from_streams(am2, nullptr, "ANIMS\\", c.name, false);
    EXPECT_EQ(set.keys_relative, c.relative);
    EXPECT_EQ(set.clip_count, 1);
  }
  // Into a folder of the caller's.
  fs::create_directories("OUT");
  EXPECT_EQ(AnimConvert::convert_archives("ANIMS\\AM2.RES", "ANIMS\\AM3.RES", "OUT\\"), 1);
  EXPECT_TRUE(fs::exists("OUT/WALK.AMT"));
}

}  // namespace
