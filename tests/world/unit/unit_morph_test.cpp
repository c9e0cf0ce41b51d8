// Face morph keys: key lines read and written, a unit's key list loaded,
// timed and applied to a face, and the INTRO converter's merged file.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "mesh/morph_def.h"
#include "support/test_support.h"
#include "world/unit/unit_fixture.h"

namespace {

using unittest::UnitTest;

std::string key_line(const MorphKey& key) {
  {
    // The inner block ends the File's life before the bytes are read back. The name is relative,
    // so the working directory must be the test's work directory for the read to find it.
    File out;
    out.create("KEYLINE.TXT");
    key.write(out);
  }
  const std::vector<unsigned char> bytes = kvtest::read_file(kvtest::work_dir() + "/KEYLINE.TXT");
  return std::string(bytes.begin(), bytes.end());
}

TEST(UnitMorphKey, KeyLinesParseClampMergeAndWriteBack) {
  MorphKey key;
  ASSERT_TRUE(key.parse("2.5s,EXSmile[50]|Blink"));
  // The number before the s is the time in seconds. A target without brackets weighs 100, and a
  // name beginning with EX gets kind 2 where a plain one gets 1.
  EXPECT_FLOAT_EQ(key.time, 2.5f);
  ASSERT_EQ(key.count, 2);
  EXPECT_EQ(key.targets[0].kind, 2);
  EXPECT_EQ(key.targets[0].weight, 50);
  EXPECT_STREQ(key.targets[1].name, "Blink");
  EXPECT_EQ(key.targets[1].kind, 1);
  EXPECT_EQ(key.targets[1].weight, 100);
  EXPECT_EQ(key.first_kind(), 2);
  EXPECT_TRUE(key.valid());
  // Writing gives the time two decimals, leaves out a weight of 100 and ends the line with CR LF.
  EXPECT_EQ(key_line(key), "2.50s,EXSmile[50]|Blink\r\n");

  // A repeated name adds up to 100; "ex" in small letters is no expression.
  ASSERT_TRUE(key.parse("1S,exJaw[60]|EXJAW[70]|Brow[150]"));
  // Names match without regard to case, so EXJAW joins exJaw: 60 + 70 = 130, cut to 100. The
  // merged target keeps the kind of its first spelling. Brow's 150 is cut as well.
  ASSERT_EQ(key.count, 2);
  EXPECT_EQ(key.targets[0].weight, 100);
  EXPECT_EQ(key.targets[0].kind, 1);
  EXPECT_EQ(key.targets[1].weight, 100);

  // A line can parse and still give no valid key: a zero weight, an empty name or an empty target
  // list fails valid(), even when another target is sound.
  struct Case {
    const char* line;
    bool parsed, valid;
  };
  for (const Case& c : {Case{"", false, false}, Case{"/ 1s,A", false, false}, Case{"1.0,A", false, false},
                        Case{"1s,A[0]|B", true, false}, Case{"1s,A[-5]", true, false}, Case{"1s,", true, false},
                        Case{"1s,A|[20]", true, false}, Case{"0s,A[1]", true, true},
                        // A time that is no number (or none) is no key.
                        Case{"s,A", false, false}, Case{"soon s,A", false, false}, Case{"nan s,A", false, false},
                        Case{"inf s,A", false, false}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(key.parse(c.line), c.parsed);
    // The same key serves all the cases, so a refused line must also drop what an earlier line
    // left in it.
    EXPECT_EQ(key.valid(), c.valid);
  }

  std::string many = "1s,";
  for (i32 i = 0; i < 30; ++i) many += "T" + std::to_string(i) + "|";
  ASSERT_TRUE(key.parse(many.c_str()));
  // Targets past the limit are dropped and the line still parses. On the full key a new name
  // returns 0, while a known one returns its position counted from 1: t3 at index 3 gives 4, and
  // 100 - 200 is held at 0.
  EXPECT_EQ(key.count, MorphKey::kMaxTargets);
  EXPECT_EQ(key.add_target("New", 5), 0);
  EXPECT_EQ(key.add_target("t3", -200), 4);
  EXPECT_EQ(key.targets[3].weight, 0);
}

class UnitMorphTest : public UnitTest {
 protected:
  // The MorphDef borrows the fixture's own array, so the pointer is taken away before the MorphDef
  // is destroyed.
  void TearDown() override {
    faces.targets = nullptr;
    faces.target_count = 0;
    UnitTest::TearDown();
  }
  // A face of three named targets without vertices.
  MorphDef& face() {
    for (i32 i = 0; i < 3; ++i) std::strcpy(targets[i].name, kNames[i]);
    faces.targets = targets;
    faces.target_count = 3;
    return faces;
  }
  // These names come in target order, which is the order of morph_weights. The small s in smile
  // shows that keys saying Smile match without regard to case.
  static constexpr const char* kNames[3] = {"smile", "Blink", "EXJaw"};
  MorphTarget targets[3] = {};
  MorphDef faces;
};

TEST_F(UnitMorphTest, LoadedKeysKeepFileOrderWithTheirGapsAndRefuseOutsideNames) {
  std::string text = "// face\r\n0s,Smile\r\n0.5s,Blink[30]\r\n1s,Smile[0]\r\n\r\n";
  // The weights run from 1 to 99 and skip 0, because a zero weight would drop its line and upset
  // the count.
  for (i32 i = 0; i < 210; ++i) text += std::to_string(2 + i * 0.01) + "s,EXJaw[" + std::to_string(1 + i % 99) + "]\n";
  text += "9s,Cut" + std::string(1200, 'x') + "\n";
  kvtest::write_text(kvtest::work_dir() + "/SCRIPT/UNIT/FACE.txt", text);
  Unit& u = *unit_array[unit_array.add(kUnitServer)];
  ASSERT_TRUE(u.load_face_morphs("FACE"));
  // Two keys from the opening lines, 210 from the loop and the overlong last line make 213.
  ASSERT_EQ(u.morph_keys.size(), 213u);
  EXPECT_EQ(u.f.morph_count, 213);
  EXPECT_STREQ(u.morph_keys[0].name, "FACE");
  EXPECT_EQ(u.morph_keys[0].gap_ms, 0u);
  EXPECT_EQ(u.morph_keys[1].time_ms, 500u);
  EXPECT_EQ(u.morph_keys[1].gap_ms, 500u);
  EXPECT_EQ(u.morph_keys[2].time_ms, 2000u);  // the zero weight's line is gone
  for (size_t i = 3; i < 212; ++i) EXPECT_GE(u.morph_keys[i].time_ms, u.morph_keys[i - 1].time_ms);
  EXPECT_STREQ(u.morph_keys.back().key.targets[0].name, "Cutxxxxxxxxxxxxxxxxx");

  for (const char* bad : {"../FACE", "UNIT/FACE", "UNIT\\FACE", "C:FACE", "NOFILE"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(u.load_face_morphs(bad));
  }
  // A refused name leaves the keys loaded before it in place.
  EXPECT_EQ(u.morph_keys.size(), 213u);
  u.clear_face_morphs();
  EXPECT_EQ(u.f.morph_count, 0);
}

// A key begins at the start time plus its time_ms and lasts for its gap_ms, the distance from the
// key before it. Started at 1000, the third key runs from 1000 + 1000 = 2000 to 2500. A stamp of 0
// marks a key at rest.
TEST_F(UnitMorphTest, KeysPlayByTheClockStopAtTheLastEndAndLoop) {
  Unit& u = *unit_array[unit_array.add(kUnitServer)];
  MorphKey key;
  for (const char* line : {"0s,Smile[40]", "0.5s,Blink[50]|EXJaw", "1s,Smile[80]"}) {
    ASSERT_TRUE(key.parse(line));
    u.add_face_morph_key("FACE", key);
  }
  MorphDef& f = face();
  // Nothing playing: the last resting key shows.
  u.apply_face_morph(f, 10);
  EXPECT_EQ(u.morph_weights, (std::vector<float>{0.8f, 0, 0}));

  u.start_face_morphs(false, 1000);
  u.update_face_morphs(1000);
  EXPECT_EQ(u.morph_keys[0].stamp, 0u);  // begin and end at once
  u.apply_face_morph(f, 1700);           // the second key: 1500 .. 2000
  EXPECT_EQ(u.morph_weights, (std::vector<float>{0, 0.5f, 1}));
  u.update_face_morphs(2499);
  EXPECT_NE(u.morph_keys[2].stamp, 0u);
  u.update_face_morphs(2500);
  EXPECT_EQ(u.morph_keys[2].stamp, 0u);
  u.update_face_morphs(2600);
  EXPECT_EQ(u.morph_keys[1].stamp, 0u);

  u.start_face_morphs(true, 3000);
  EXPECT_TRUE(u.f.flags & Unit::kMorphState);
  u.update_face_morphs(4600);
  // The last key ends at 3000 + 1000 + 500 = 4500, so the update at 4600 starts a new round,
  // stamped with the update's own time.
  for (const UnitMorphKey& e : u.morph_keys) EXPECT_EQ(e.stamp, 4600u);
  u.stop_face_morphs();
  // The round begun at 4600 would end at 6100; by 9000 a loop still running would have stamped the
  // keys again.
  u.update_face_morphs(9000);
  EXPECT_EQ(u.morph_keys[1].stamp, 0u);
  EXPECT_FALSE(u.f.flags & Unit::kMorphState);

  Unit& bare = *unit_array[unit_array.add(kUnitServer)];
  bare.apply_face_morph(f, 10);
  // Without keys the weights stay empty instead of becoming three zeros.
  EXPECT_TRUE(bare.morph_weights.empty());
}

TEST(UnitMorphIntro, TwoKeyFilesMergeIntoIntroWithTheOtherKindInterpolated) {
  const std::string dir = kvtest::work_dir();
  // The lines are out of order and 2s comes twice. Smile[0] is dropped, so Smile at 1s is halfway
  // from 20 to 60, which is 40; Brow, absent at 0s, climbs from 0 to 40 and gives 20.
  kvtest::write_text(dir + "/FACEA.TXT", "0s,Smile[20]\r\n2s,Smile[60]\r\n2s,Brow[40]\r\n1s,Smile[0]\r\n");
  kvtest::write_text(dir + "/jaw.txt", "1s,EXJaw[50]\r\n");
  // An INTRO.TXT from an earlier run would hide whether the failed calls below write one.
  std::remove((dir + "/INTRO.TXT").c_str());
  // A name without an extension gets .TXT, as the error text for NONE shows.
  char a[] = "FACEA", b[] = "jaw.txt", missing[] = "NONE";
  {
    kvtest::BoxRecorder boxes;
    char* one[] = {a};
    convert_intro(1, one);
    char* lost[] = {a, missing};
    convert_intro(2, lost);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].text, "Error: Illegal number of arguments: 1\r\nexpecting 2 arguments only.");
    EXPECT_EQ(boxes.calls[1].text, "Error: File not found: NONE.TXT\r\n");
  }
  EXPECT_TRUE(kvtest::read_file(dir + "/INTRO.TXT").empty());
  char* words[] = {a, b};
  convert_intro(2, words);
  const std::vector<unsigned char> out = kvtest::read_file(dir + "/INTRO.TXT");
  EXPECT_EQ(std::string(out.begin(), out.end()),
            "0.00s,Smile[20]\r\n1.00s,Smile[40]|Brow[20]|EXJaw[50]\r\n2.00s,Smile[60]|Brow[40]\r\n");
  // Keys so far apart that their span overflows a float still interpolate.
  kvtest::write_text(dir + "/FACEA.TXT", "-3e38s,Smile[20]\r\n3e38s,Smile[60]\r\n");
  kvtest::write_text(dir + "/jaw.txt", "0s,EXJaw[50]\r\n");
  convert_intro(2, words);
  const std::vector<unsigned char> far = kvtest::read_file(dir + "/INTRO.TXT");
  const std::string text(far.begin(), far.end());
  // The span of 6e38 is beyond the largest float, about 3.4e38, yet 0s must still count as
  // halfway: Smile 40.
  EXPECT_NE(text.find(",Smile[40]|EXJaw[50]\r\n"), std::string::npos) << text;
}

}  // namespace
