// Animation sets from their files: the authored and compiled forms, the
// choice between them, the bone tree and the relative keys, damaged files,
// sub-definitions, release and the small offered operations.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_test_util.h"
#include "core/err.h"
#include "core/file.h"
#include "gfx/model_dir.h"
#include "lib/anim_writer.h"
#include "lib/res_writer.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "platform/math/mtk.h"

namespace fs = std::filesystem;
using namespace animtest;
using kvtools::Am2File;
using kvtools::AmtFile;
using kvtools::AnimBlockSpec;
using kvtools::Bytes;

namespace {

// Two clips over two bones: bone 0 turns about y and moves, bone 1 keeps
// one key; a colour track on material 0 and an alpha track on material 1.
Am2File sample_set() {
  Am2File f;
  f.header_a = {1, 2, 3, 4};
  f.header_b = {5, 6, 7, 8};
  // The fields are name, user value, start and end. The mixed case of "Idle" matters to the lookup
  // by "IDLE" in the release test.
  f.clips = {{"walk", 1, 0, 1000}, {"Idle", 0, 1000, 2000}};
  // Three keys here and one in the next track make the four keys that the key_bytes check counts.
  f.tracks = {matrix_track({{0, rotation_y(90, 1, 2, 3)}, {1000, rotation_y(0)}, {2000, rotation_y(-90)}}),
              matrix_track({{0, rotation_x(30, 0, 4, 0)}})};
  AnimBlockSpec block;
  block.materials.resize(2);
  block.materials[0].colors = {{0, 1, 0, 0}, {1000, 0, 0, 1}};
  block.materials[1].alphas = {{500, 0.5f}};
  // The second field is the bone: -1 must load as kNoBone, and 1 stays 1.
  block.extras = {{7, -1, "marker", 1}, {8, 1, "hand", 0}};
  AnimBlockSpec unknown;
  unknown.tag = 9;  // skipped
  // The unknown block comes first, so the reader has to step over it to reach the materials. The
  // damaged-file cases rely on this order when they change blocks[1].
  f.blocks = {unknown, block};
  return f;
}

// Has one clip where sample_set has two, so the clip names tell which of the two files a set was
// loaded from. The second track stays without keys.
AmtFile compiled_set(const char* clip) {
  AmtFile f;
  f.clips = {{clip, 0, 0, 500}};
  f.tracks.resize(2);
  f.tracks[0].keys = {kvtools::bone_key(0, {0, 1, 0}, 0.5f, {1, 0, 0})};
  return f;
}

// Joins the names with commas in table order, so one comparison covers count, order and spelling;
// an empty table gives an empty string.
std::string clip_names(const AnimDef& set) {
  std::string out;
  for (i32 c = 0; c < set.clip_count; ++c) out += std::string(c ? "," : "") + set.clips[c].name;
  return out;
}

Matrix4 key_matrix(const AnimDef& set, i32 track, i32 key) {
  Matrix4 m;
  set.tracks[track].keys[key].to_matrix(m);
  return m;
}

// Times a second apart within an hour before the tests started.
void set_age(const std::string& path, int seconds) {
  // Computed once, so ages given to different files can be compared. As it lies an hour back, a
  // file written without set_age counts as newer than any aged one, which several tests use for
  // their compiled file.
  static const fs::file_time_type base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(path, base + std::chrono::seconds(seconds));
}

class AnimFiles : public AnimFolderTest {
 protected:
  // model_dir is shut down before the base class clears up the test's folder. This also runs for
  // tests that never called start_model_dir.
  void TearDown() override {
    model_dir.deinit();
    AnimFolderTest::TearDown();
  }
  // Call this after the archives are written, since rescan has to find them in the folders.
  void start_model_dir() {
    model_dir.init();
    for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
    model_dir.rescan(1);
  }
};

}  // namespace

TEST_F(AnimFiles, LoadsTheAuthoredSetWithClipsKeysAndMaterialBlock) {
  put("walk.AM2", kvtools::write_am2(sample_set()));
  AnimDef set;
  set.load("", "walk", false);
  EXPECT_EQ(set.state, AnimDef::kLoaded);
  EXPECT_STREQ(set.name, "walk");
  EXPECT_EQ(clip_names(set), "walk,Idle");
  EXPECT_EQ(set.clips[0].user_value, 1);
  EXPECT_EQ(set.clips[0].user_flag, 0);
  EXPECT_EQ(set.clips[1].start, 1000.0f);
  EXPECT_EQ(set.clips[1].end, 2000.0f);
  EXPECT_EQ(set.clips[1].get_duration(), 1000.0f);
  EXPECT_EQ(std::vector<u8>(set.header_a, set.header_a + 4), (std::vector<u8>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<u8>(set.header_b, set.header_b + 4), (std::vector<u8>{5, 6, 7, 8}));
  ASSERT_EQ(set.track_count, 2);
  ASSERT_EQ(set.tracks[0].key_count, 3);
  EXPECT_EQ(set.tracks[0].keys[1].time, 1000.0f);
  EXPECT_TRUE(near_matrix(key_matrix(set, 0, 0), rotation_y(90, 1, 2, 3)));
  EXPECT_TRUE(near_matrix(key_matrix(set, 0, 2), rotation_y(-90)));
  EXPECT_TRUE(near_matrix(key_matrix(set, 1, 0), rotation_x(30, 0, 4, 0)));
  // Without a tree the keys stay in model space.
  EXPECT_EQ(set.bone_tree, nullptr);
  EXPECT_EQ(set.keys_relative, 0);

  ASSERT_EQ(set.material_count, 2);
  ASSERT_NE(set.color_tracks, nullptr);
  EXPECT_EQ(set.color_tracks[0].count, 2);
  EXPECT_EQ(set.color_tracks[1].count, 0);  // no colour keys for this material
  EXPECT_EQ(set.color_tracks[0].keys[1].blue, 1.0f);
  ASSERT_NE(set.alpha_tracks, nullptr);
  EXPECT_EQ(set.alpha_tracks[0].count, 0);
  ASSERT_EQ(set.alpha_tracks[1].count, 1);
  EXPECT_EQ(set.alpha_tracks[1].keys[0].alpha, 0.5f);
  ASSERT_NE(set.extra_records, nullptr);
  ASSERT_EQ(set.extra_records->count, 2);
  EXPECT_EQ(set.extra_records->records[0].bone, kNoBone);
  EXPECT_STREQ(set.extra_records->records[0].name, "marker");
  EXPECT_EQ(set.extra_records->records[1].bone, 1);
  // Four keys in the two tracks at 32 bytes each, so 128 in all; material keys are not counted.
  EXPECT_EQ(set.key_bytes(), 4u * 32);

  // Loading a loaded set again does nothing, even when its file changed.
  put("walk.AM2", kvtools::write_am2(Am2File{}));
  set.load("", "walk", false);
  EXPECT_EQ(set.clip_count, 2);
}

TEST_F(AnimFiles, AFurtherMaterialBlockKeepsToTheArraysOfTheFirst) {
  Am2File f;
  f.clips = {{"c", 0, 0, 1}};
  AnimBlockSpec first, second;
  // This block fixes the colour arrays at 2 materials. It has no alpha keys, so no alpha arrays
  // exist until the second block brings some.
  first.materials.resize(2);
  first.materials[1].colors = {{0, 1, 1, 1}};
  second.materials.resize(4);
  second.materials[1].colors = {{10, 0, 0, 0}};
  second.materials[3].colors = {{10, 0, 1, 0}, {20, 1, 0, 0}};  // beyond the arrays: dropped
  second.materials[3].alphas = {{10, 0.25f}};                   // creates alpha tracks for 4
  f.blocks = {first, second};
  put("more.AM2", kvtools::write_am2(f));
  AnimDef set;
  set.load("", "more", false);
  EXPECT_EQ(set.material_count, 4);
  // The colour arrays do not grow with the second block, although material_count rises to 4.
  // Material 1 fits in both blocks and collects one key from each, so it ends with 2.
  EXPECT_EQ(set.color_track_count, 2);
  EXPECT_EQ(set.color_tracks[1].count, 2);
  EXPECT_EQ(set.alpha_track_count, 4);
  EXPECT_EQ(set.alpha_tracks[3].count, 1);
  // Written back, the block names the four materials with what they hold.
  ByteWriter out;
  ASSERT_TRUE(set.write_compiled(out));
  put("more.AMT", out.bytes());
  // The compiled file is read when it is newer: set so, not left to the
  // clock's granularity.
  set_age("more.AM2", 10);
  set_age("more.AMT", 20);
  AnimDef again;
  again.load("", "more", false);
  ASSERT_EQ(again.material_count, 4);
  // The compiled file holds a single block for 4 materials, so after reloading the colour arrays
  // have 4 entries instead of 2. Material 3 is still empty, because its colour keys were dropped
  // before writing.
  ASSERT_EQ(again.color_track_count, 4);
  EXPECT_EQ(again.color_tracks[1].count, 2);
  EXPECT_EQ(again.color_tracks[3].count, 0);
  EXPECT_EQ(again.alpha_tracks[3].count, 1);
}

TEST_F(AnimFiles, ModelSpaceKeysBecomeRelativeToTheParentBone) {
  // Bone 1 hangs under bone 0 (and bone 2 beyond the tracks under bone 1).
  // The child's model-space keys are its local transform times its parent's
  // at the same time, the parent interpolated between its keys.
  const Matrix4 p0 = rotation_y(90, 0, 5, 0), p1 = rotation_y(0, 0, 5, 0), p2 = rotation_y(-40, 0, 6, 0);
  const Matrix4 locals[] = {rotation_x(30, 1, 0, 0), rotation_x(10, 1, 0, 0), rotation_x(-20, 1, 1, 0),
                            rotation_x(5, 0, 0, 2)};
  // Times 0 and 100 fall on parent keys, while 50 and 150 fall halfway between two, so both the
  // exact and the interpolated lookup are covered.
  const float times[] = {0, 50, 100, 150};
  BoneKey half;
  BoneKey a, b, c;
  a.from_matrix(0, p0);
  b.from_matrix(100, p1);
  c.from_matrix(200, p2);
  // The parent's pose at 50 is built with BoneKey's own interpolation, not by blending matrices,
  // so that it matches what the conversion uses.
  half.interpolate(a, b, 0.5f);
  Matrix4 p_half, p_150;
  half.to_matrix(p_half);
  BoneKey k150;
  k150.interpolate(b, c, 0.5f);
  k150.to_matrix(p_150);
  const Matrix4 parents[] = {p0, p_half, p1, p_150};

  // With a single parent key there is nothing to interpolate: p0 holds at every child time,
  // including those after it.
  for (bool single_parent_key : {false, true}) {
    SCOPED_TRACE(single_parent_key ? "one parent key" : "three parent keys");
    Am2File f;
    f.clips = {{"move", 0, 0, 200}};
    f.tracks.resize(2);
    f.tracks[0] = single_parent_key ? matrix_track({{0, p0}}) : matrix_track({{0, p0}, {100, p1}, {200, p2}});
    for (int k = 0; k < 4; ++k)
      f.tracks[1].keys.push_back(kvtools::matrix_key(times[k], locals[k] * (single_parent_key ? p0 : parents[k])));
    put("arm.AM2", kvtools::write_am2(f));
    // The tree has three bones but the set only two tracks. The extra "wrist" must neither stop
    // the conversion nor make it reach past the tracks.
    put("arm.AM3", kvtools::write_am3(kvtools::bone_tree_file({"shoulder", "elbow", "wrist"}, {-1, 0, 1})));
    AnimDef set;
    set.load("", "arm", false);
    ASSERT_NE(set.bone_tree, nullptr);
    EXPECT_EQ(set.bone_tree->bone_count, 3);
    EXPECT_EQ(set.keys_relative, 1);
    EXPECT_TRUE(near_matrix(key_matrix(set, 0, 0), p0));  // a top bone keeps its keys
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(near_matrix(key_matrix(set, 1, k), locals[k])) << "key " << k;
    // A second call still reports success but leaves the keys alone; dividing by the parent again
    // would spoil them.
    EXPECT_EQ(set.make_keys_relative(), 1);  // once only
    EXPECT_TRUE(near_matrix(key_matrix(set, 1, 0), locals[0]));
  }
}

TEST_F(AnimFiles, AMalformedTreeLeavesTheSetWithoutOneInModelSpace) {
  put("arm.AM2", kvtools::write_am2(sample_set()));
  kvtools::Am3File tree;
  tree.records = {{0, "a", {}, {-5}}};
  put("arm.AM3", kvtools::write_am3(tree));
  AnimDef set;
  set.load("", "arm", false);
  // A bad tree file is not fatal, unlike bad counts in the set's own file: the set loads and only
  // goes without the tree.
  EXPECT_EQ(set.state, AnimDef::kLoaded);
  EXPECT_EQ(set.bone_tree, nullptr);
  EXPECT_EQ(set.keys_relative, 0);
  EXPECT_TRUE(near_matrix(key_matrix(set, 1, 0), rotation_x(30, 0, 4, 0)));
}

TEST_F(AnimFiles, TheCompiledFileIsTakenWhenNewerThanItsSources) {
  struct Case {
    const char* what;
    int am2_age, amt_age, am3_age;  // seconds into the hour; 0: no such file
    const char* clips;
  };
  // The compiled file must be strictly newer than both sources. Equal times of 10 and 10 pick the
  // authored file, and so does a tree at 30 beside a compiled file at 20, although that one is
  // newer than the ".AM2".
  const Case cases[] = {
      {"no compiled file", 10, 0, 0, "walk,Idle"}, {"compiled newer", 10, 20, 0, "compiled"},
      {"compiled older", 20, 10, 0, "walk,Idle"},  {"same time", 10, 10, 0, "walk,Idle"},
      {"newer than both", 10, 30, 20, "compiled"}, {"older than the tree", 10, 20, 30, "walk,Idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, so a compiled file or tree left by the case before would change
    // the choice.
    for (const char* f : {"walk.AM2", "walk.AMT", "walk.AM3"}) fs::remove(dir_ + "/" + f);
    put("walk.AM2", kvtools::write_am2(sample_set()));
    set_age("walk.AM2", c.am2_age);
    if (c.amt_age) {
      put("walk.AMT", kvtools::write_amt(compiled_set("compiled")));
      set_age("walk.AMT", c.amt_age);
    }
    if (c.am3_age) {
      put("walk.AM3", kvtools::write_am3(kvtools::bone_tree_file({"a", "b"}, {-1, 0})));
      set_age("walk.AM3", c.am3_age);
    }
    AnimDef set;
    set.load("", "walk", false);
    // Only the clip names are compared, as they differ between the two files.
    EXPECT_EQ(clip_names(set), c.clips);
  }
}

TEST_F(AnimFiles, ArchivedSetsAndALooseCompiledFileBesideThem) {
  std::vector<kvtools::ResRecord> records = {
      {"walk.am2", kvtools::write_am2(sample_set())},
      {"walk.am3", kvtools::write_am3(kvtools::bone_tree_file({"a", "b"}, {-1, 0}))},
      {"jump.am2", kvtools::write_am2(sample_set())},
      {"jump.amt", kvtools::write_amt(compiled_set("archived"))},
  };
  // The archive has to be on disk before start_model_dir scans the folder.
  put("anim/SETS.RES", kvtools::make_res_lx(records));
  start_model_dir();

  AnimDef walk;
  walk.load("anim\\", "walk", false);
  EXPECT_EQ(clip_names(walk), "walk,Idle");
  ASSERT_NE(walk.bone_tree, nullptr);  // from the archive too
  EXPECT_EQ(walk.keys_relative, 1);
  // An archived compiled record wins.
  AnimDef jump;
  // Both records sit in the same archive, and the compiled one is taken without any ages being
  // set.
  jump.load("anim\\", "jump", false);
  EXPECT_EQ(clip_names(jump), "archived");
  // The clip table alone also comes from the archive.
  AnimDef headers;
  headers.load("anim\\", "walk", true);
  EXPECT_EQ(headers.state, AnimDef::kHeaders);
  EXPECT_EQ(clip_names(headers), "walk,Idle");

  // A loose compiled file is taken beside an archived ".AM2" (no loose one
  // to be newer than).
  put("anim/walk.AMT", kvtools::write_amt(compiled_set("loose")));
  AnimDef loose;
  // The archive still holds the authored set and its tree, yet the loose compiled file wins. It
  // was written after the folder scan and is found without another one.
  loose.load("anim\\", "walk", false);
  EXPECT_EQ(clip_names(loose), "loose");
}

TEST_F(AnimFiles, ACompiledFileWithoutClipsAndOneThatDoesNotFitTheClipTable) {
  AmtFile empty = compiled_set("x");
  // Overrides the count that is written, while the clip itself stays in the list.
  empty.clip_count = 0;
  put("none.AM2", kvtools::write_am2(sample_set()));
  put("none.AMT", kvtools::write_amt(empty));
  // Only the authored file is aged; the compiled one keeps its fresh time and so is the newer.
  set_age("none.AM2", 0);
  AnimDef none;
  none.load("", "none", false);
  EXPECT_EQ(none.state, AnimDef::kLoaded);
  // The authored file has two clips, so the zero shows that the compiled file was read and
  // accepted as an empty set, with no falling back.
  EXPECT_EQ(none.clip_count, 0);
  EXPECT_EQ(none.track_count, 0);
  EXPECT_EQ(none.clips, nullptr);
  EXPECT_EQ(none.material_count, 0);

  // The clip table read first stays when the compiled file counts otherwise.
  put("held.AM2", kvtools::write_am2(sample_set()));
  AmtFile other = compiled_set("other");
  // Three tracks against the two already held, and one clip against two: the counts disagree both
  // ways.
  other.tracks.resize(3);
  AnimDef held;
  held.load("", "held", true);
  ASSERT_EQ(held.state, AnimDef::kHeaders);
  // Reading the clip table alone already sets the track count, but the tracks have no keys yet.
  EXPECT_EQ(held.track_count, 2);
  EXPECT_EQ(held.tracks[0].key_count, 0);
  put("held.AMT", kvtools::write_amt(other));
  set_age("held.AM2", 0);
  held.load("", "held", false);
  // The set counts as loaded even though the compiled data was turned down, so its tracks stay
  // without keys. Code that uses a loaded set must cope with a key_count of 0.
  EXPECT_EQ(held.state, AnimDef::kLoaded);
  EXPECT_EQ(clip_names(held), "walk,Idle");
  EXPECT_EQ(held.track_count, 2);
  EXPECT_EQ(held.tracks[0].key_count, 0);
}

TEST_F(AnimFiles, WriteCompiledThenLoadGivesTheSameSet) {
  put("walk.AM2", kvtools::write_am2(sample_set()));
  put("walk.AM3", kvtools::write_am3(kvtools::bone_tree_file({"a", "b"}, {-1, 0})));
  set_age("walk.AM2", 0);
  set_age("walk.AM3", 0);
  AnimDef set;
  ByteWriter unloaded;
  EXPECT_FALSE(set.write_compiled(unloaded));  // not loaded
  set.load("", "walk", false);
  ASSERT_EQ(set.keys_relative, 1);
  {
    // The inner scope ends the File before the next load opens the same path.
    File out;
    ASSERT_EQ(out.create("walk.AMT"), 1);
    ASSERT_EQ(set.write_compiled(out), 1);
  }
  AnimDef back;
  back.load("", "walk", false);
  EXPECT_EQ(clip_names(back), "walk,Idle");
  EXPECT_EQ(back.clips[0].user_value, 1);
  // The keys were already relative when written, and the file says so. Converting them once more
  // on loading would break the byte comparison below.
  EXPECT_EQ(back.keys_relative, 1);
  ASSERT_EQ(back.track_count, set.track_count);
  for (i32 t = 0; t < set.track_count; ++t) {
    ASSERT_EQ(back.tracks[t].key_count, set.tracks[t].key_count);
    for (i32 k = 0; k < set.tracks[t].key_count; ++k)
      EXPECT_EQ(0, std::memcmp(&back.tracks[t].keys[k], &set.tracks[t].keys[k], sizeof(BoneKey)));
  }
  EXPECT_EQ(back.color_tracks[0].count, 2);
  EXPECT_EQ(back.alpha_tracks[1].keys[0].alpha, 0.5f);
  ASSERT_NE(back.extra_records, nullptr);
  EXPECT_EQ(back.extra_records->records[0].bone, kNoBone);
  ASSERT_NE(back.bone_tree, nullptr);
  // Byte for byte the same when written again.
  ByteWriter first, second;
  ASSERT_TRUE(set.write_compiled(first));
  ASSERT_TRUE(back.write_compiled(second));
  EXPECT_EQ(first.bytes(), second.bytes());
  // The file written through File and the bytes from ByteWriter must agree, so both overloads
  // produce the same format.
  EXPECT_EQ(first.bytes(), kvtest::read_file(dir_ + "/walk.AMT"));

  // More clips than the compiled file's 16-bit count holds: nothing written.
  Am2File wide;
  // 0x8000 is 32768, one more than a signed 16-bit count can hold.
  wide.clips.resize(0x8000);
  put("wide.AM2", kvtools::write_am2(wide));
  AnimDef many;
  many.load("", "wide", false);
  ASSERT_EQ(many.clip_count, 0x8000);
  ByteWriter refused;
  EXPECT_FALSE(many.write_compiled(refused));
  // The count is checked before anything goes out, so a refusal leaves no half-written data
  // behind.
  EXPECT_EQ(refused.size(), 0u);

  // A set without material tracks or extra records ends with one tag 0.
  Am2File bare;
  bare.clips = {{"c", 0, 0, 1}};
  put("bare.AM2", kvtools::write_am2(bare));
  AnimDef plain;
  plain.load("", "bare", false);
  ByteWriter out;
  ASSERT_TRUE(plain.write_compiled(out));
  // Adds up to 94 bytes, of which 62 are the one clip record. There are no tracks, so no key data
  // is included.
  EXPECT_EQ(out.size(), 4u + 4 + 4 + 2 + 8 + 62 + 2 + 4 + 4);
}

TEST_F(AnimFiles, AMissingSetIsFatalAndDamagedCountsAreFatalNamingTheFile) {
  AnimDef missing;
  EXPECT_FATAL(missing.load("", "nothing", false), "Error loading Animation : nothing.AM2");

  struct Case {
    const char* what;
    Bytes am2;
  };
  // Starts from a valid set and changes one count, while the data written stays as it was. Each
  // case therefore has exactly one count that disagrees with its data.
  auto am2 = [](auto change) {
    Am2File f = sample_set();
    change(f);
    return kvtools::write_am2(f);
  };
  // A count is measured against the bytes that remain. With 0x7FFFFFFF clips of 62 bytes the
  // product no longer fits in 32 bits, so a plain multiplication could wrap and pass. An extra
  // count of 3 is only one more than the two records present.
  const Case cases[] = {
      {"negative track count", am2([](Am2File& f) { f.track_count = -1; })},
      {"track count beyond the data", am2([](Am2File& f) { f.track_count = 1000; })},
      {"negative clip count", am2([](Am2File& f) { f.clip_count = -2; })},
      {"clip count beyond the data", am2([](Am2File& f) { f.clip_count = 0x7FFFFFFF; })},
      {"key count beyond the data", am2([](Am2File& f) { f.tracks[1].key_count = 200; })},
      {"negative key count", am2([](Am2File& f) { f.tracks[0].key_count = -3; })},
      {"material count beyond the data", am2([](Am2File& f) { f.blocks[1].material_count = 5000; })},
      {"colour count beyond the data", am2([](Am2File& f) { f.blocks[1].materials[0].color_count = 900; })},
      {"negative alpha count", am2([](Am2File& f) { f.blocks[1].materials[1].alpha_count = -1; })},
      {"extra count beyond the data", am2([](Am2File& f) { f.blocks[1].extra_count = 3; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("bad.AM2", c.am2);
    AnimDef set;
    EXPECT_FATAL(set.load("", "bad", false), "Damaged animation file : bad.AM2");
  }
  fs::remove(dir_ + "/bad.AM2");

  // The compiled file's counts alike.
  put("bad.AM2", kvtools::write_am2(sample_set()));
  set_age("bad.AM2", 0);
  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type.
  for (auto change : {+[](AmtFile& f) { f.clip_count = -1; }, +[](AmtFile& f) { f.tracks[0].key_count = 50; },
                      +[](AmtFile& f) { f.track_count = -7; }}) {
    AmtFile f = compiled_set("c");
    change(f);
    put("bad.AMT", kvtools::write_amt(f));
    AnimDef set;
    EXPECT_FATAL(set.load("", "bad", false), "Damaged animation file : bad.AMT");
  }
}

TEST_F(AnimFiles, ShortFilesReadTheMissingValuesAsZero) {
  // A file cut inside its tracks: the tracks not there have no keys.
  Bytes bytes = kvtools::write_am2(sample_set());
  // Counts the start of the file as 16 bytes, then two clips of 62, the first track's 4-byte key
  // count and its three keys of 52. The last 2 bytes are too few for the second track's count,
  // which therefore reads as 0.
  bytes.resize(16 + 2 * 62 + 4 + 3 * 52 + 2);
  put("cut.AM2", bytes);
  AnimDef set;
  set.load("", "cut", false);
  EXPECT_EQ(set.state, AnimDef::kLoaded);
  EXPECT_EQ(set.tracks[0].key_count, 3);
  EXPECT_EQ(set.tracks[1].key_count, 0);
  // The cut lies before the blocks, so no materials are found, and this is not treated as damage.
  EXPECT_EQ(set.material_count, 0);
  put("empty.AM2", {});
  AnimDef empty;
  empty.load("", "empty", false);
  EXPECT_EQ(empty.state, AnimDef::kLoaded);
  // A file of no bytes gives a loaded but empty set, whereas a file that does not exist is fatal.
  EXPECT_EQ(empty.clip_count, 0);
}

TEST_F(AnimFiles, SubDefinitionsUpToTwentyFive) {
  put("base.AM2", kvtools::write_am2(sample_set()));
  AnimDef set;
  // Set before the sub-definitions are added, since they take the owner's id over when they are
  // created.
  set.owner_id = 42;
  set.load("", "base", false);
  // The return value is the new one's number, counted from 1. Even numbers load the clip table
  // only, which the state checks on 2 and 3 tell apart.
  for (i16 n = 1; n <= 25; ++n) ASSERT_EQ(set.add_sub_definition("", "base", n % 2 == 0), n);
  // 0 means refused, which cannot be mistaken for a number because numbering starts at 1.
  EXPECT_EQ(set.add_sub_definition("", "base", false), 0);
  EXPECT_EQ(set.subdef_count, 25);
  AnimDef* sub = set.get_sub_definition(3);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->owner_id, 42);
  EXPECT_EQ(sub->is_sub, 1);
  EXPECT_EQ(sub->state, AnimDef::kLoaded);
  EXPECT_EQ(set.get_sub_definition(2)->state, AnimDef::kHeaders);
  EXPECT_EQ(set.get_sub_definition(0), nullptr);
  EXPECT_EQ(set.get_sub_definition(26), nullptr);

  AnimDef* fourth = set.get_sub_definition(4);
  // Removing 3 moves the later ones down, so the object that was 4 is now 3. Numbers kept from
  // before a removal are stale, but pointers to the remaining ones still hold.
  EXPECT_TRUE(set.remove_sub_definition(3));
  EXPECT_EQ(set.subdef_count, 24);
  EXPECT_EQ(set.get_sub_definition(3), fourth);
  // With 24 left, 25 is now out of range, though it was valid before the removal.
  EXPECT_FALSE(set.remove_sub_definition(25));
  EXPECT_FALSE(set.remove_sub_definition(0));
  set.release(false);  // the sub-definitions go with it (the heap check sees them)
  EXPECT_EQ(set.subdef_count, 0);
  EXPECT_EQ(set.state, AnimDef::kEmpty);
}

TEST_F(AnimFiles, ReleaseKeepingTheClipTableAndLoadingAgain) {
  put("walk.AM2", kvtools::write_am2(sample_set()));
  AnimDef set;
  set.load("", "walk", true);
  EXPECT_EQ(set.state, AnimDef::kHeaders);
  EXPECT_EQ(set.clip_count, 2);
  EXPECT_EQ(set.track_count, 2);
  EXPECT_EQ(set.tracks[0].key_count, 0);
  set.load("", "walk", true);  // nothing to do
  // Loading in full after the clip table alone is not skipped: it fills in the keys and materials
  // that the first step left out.
  set.load("", "walk", false);
  EXPECT_EQ(set.state, AnimDef::kLoaded);
  EXPECT_EQ(set.tracks[0].key_count, 3);
  EXPECT_EQ(set.material_count, 2);

  // The clip is stored as "Idle", so names are matched without regard to case.
  set.set_clip_info("IDLE", 9, 1);
  EXPECT_EQ(set.clips[1].user_value, 9);
  EXPECT_EQ(set.clips[1].user_flag, 1);
  set.release(true);
  EXPECT_EQ(set.state, AnimDef::kHeaders);
  EXPECT_EQ(clip_names(set), "walk,Idle");
  EXPECT_EQ(set.clips[1].user_value, 9);  // the clip table stays
  EXPECT_EQ(set.tracks[0].key_count, 0);
  EXPECT_EQ(set.material_count, 0);
  EXPECT_EQ(set.color_tracks, nullptr);
  EXPECT_EQ(set.extra_records, nullptr);
  set.load("", "walk", false);
  EXPECT_EQ(set.tracks[0].key_count, 3);
  // The edited value survives because the reload keeps the clip table it finds instead of taking
  // the file's.
  EXPECT_EQ(set.clips[1].user_value, 9);

  set.release(false);
  EXPECT_EQ(set.state, AnimDef::kEmpty);
  EXPECT_EQ(set.clip_count, 0);
  EXPECT_EQ(set.clips, nullptr);
  set.load("", "walk", false);
  EXPECT_EQ(set.state, AnimDef::kLoaded);
  // After a full release the table comes from the file again, so the edit to 9 is gone and the
  // file's 0 is back.
  EXPECT_EQ(set.clips[1].user_value, 0);

  // A null name applies the values to the whole table.
  set.set_clip_info(nullptr, 3, 2);
  EXPECT_EQ(set.clips[0].user_value, 3);
  EXPECT_EQ(set.clips[1].user_flag, 2);
  // Clip numbers count from 1, so this changes clips[0]. With two clips, 3 is out of range and is
  // ignored, as is an unknown name; clips[1] keeps the 3 it got from the null name.
  set.set_clip_info(1, 5, 0);
  set.set_clip_info(3, 5, 0);  // no such clip
  set.set_clip_info("nothing", 5, 0);
  EXPECT_EQ(set.clips[0].user_value, 5);
  EXPECT_EQ(set.clips[1].user_value, 3);
}

TEST_F(AnimFiles, ReducingKeysKeepsWhatInterpolationCannotRebuild) {
  // Keys every 50 ms moving steadily along x, one of them (600) off the line.
  Am2File f;
  f.clips = {{"c", 0, 0, 1000}};
  f.tracks.resize(2);
  // Gives 21 keys from 0 to 1000. They turn by 4.5 degrees a step and move 0.5 along x, apart from
  // the key at 600, which sits at 7 instead of 6.
  for (int t = 0; t <= 1000; t += 50) {
    const float x = float(t) / 100 + (t == 600 ? 1.0f : 0.0f);
    f.tracks[0].keys.push_back(kvtools::matrix_key(float(t), rotation_y(float(t) * 0.09f, x, 0, 0)));
  }
  // With only a first and a last key there is nothing between them to drop, however close in time
  // they are.
  f.tracks[1] = matrix_track({{0, rotation_y(0)}, {10, rotation_y(40)}});
  put("many.AM2", kvtools::write_am2(f));
  AnimDef set;
  set.load("", "many", false);
  set.reduce_keys();
  std::vector<float> times;
  for (i32 k = 0; k < set.tracks[0].key_count; ++k) times.push_back(set.tracks[0].keys[k].time);
  // The 21 keys shrink to 8. On the steady stretches a key still stays every 250 ms, while 600 and
  // its neighbours 550 and 650 are kept because the jump cannot be rebuilt without them. Counting
  // 250 on from 650 gives 900, and the last key stays as the end.
  EXPECT_EQ(times, (std::vector<float>{0, 250, 500, 550, 600, 650, 900, 1000}));
  // Index 4 is the key at 600: 600 * 0.09 is 54 degrees, and x is 6 + 1. Kept keys hold their
  // original values and are not refitted.
  EXPECT_TRUE(near_matrix(key_matrix(set, 0, 4), rotation_y(54, 7, 0, 0), 1e-4f));
  EXPECT_EQ(set.tracks[1].key_count, 2);  // two keys stay two
}
