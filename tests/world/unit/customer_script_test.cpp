// A customer's personal script: compiled from the visitor's script name,
// stepped each frame, restarted when the visitor's script changes, shown
// once when it fails; the dialogue-text file name and the meal states.
#include <map>
#include <vector>

#include "core/err.h"
#include "game/script_res.h"
#include "lib/script_archive.h"
#include "support/recording_seams.h"
#include "support/recording_unit_scripts.h"
#include "support/silent_seams.h"
#include "world/unit/customer_fixture.h"

namespace customertest {
namespace {

// Customers run their scripts as kind 2 with themselves as the owner.
class CustomerScripts : public kvtest::RecordingUnitScripts {
 public:
  // The base class records the step before the checks run, and they run on each step, so a script
  // started under another kind or for a unit that is no customer fails whichever test caused it.
  void execute_unit_script(ScriptStatementCompile* root, i32 kind, Unit& owner) override {
    RecordingUnitScripts::execute_unit_script(root, kind, owner);
    EXPECT_EQ(kind, 2);
    EXPECT_NE(owner.as_customer(), nullptr);
  }
  // Counts before indexing, because operator[] would insert an entry for a missing key; 0 means no
  // event.
  i32 find_event(i32 kind, i32 key) override { return events.count({kind, key}) ? events[{kind, key}] : 0; }
  // Only notes the number: the entry stays in events, so a later find_event still returns it.
  void del_event(i32 event) override { deleted.push_back(event); }

  std::map<std::pair<i32, i32>, i32> events;
  std::vector<i32> deleted;
};

// At namespace scope because the box hook captures nothing; SetUp zeroes it for each test.
i32 boxes = 0;

class CustomerScriptTest : public CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    kvtest::write_file(
        "RESOURCE/SSCRIPT.RES",
        kvtools::make_script_archive({{"STORY\\TALK.TXT", "talk"}, {"GREET", "greet"}, {"BROKEN", "BAD"}}));
    for (const char* file : {"CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"})
      kvtest::write_file(std::string("RESOURCE/") + file, kvtools::make_script_archive({}));
    script_res.init();
    // Only TALK gets a text file, so script_texts can be checked both ways: set for TALK, null for
    // GREET.
    kvtest::write_file("SCRIPT/EXTRACTED/TALK_extracted.res", {'#', '\n'});
    boxes = 0;
    err.set_box_hooks([] { ++boxes; }, nullptr);
    visitor = &add_visitor(&visitor_no);
  }
  void TearDown() override {
    // Units go first, while script_res and the recording seam are still in place for whatever a
    // customer does with its script on removal.
    unit_array.clear();
    err.set_box_hooks(nullptr, nullptr);
    script_res.release();
    CustomerTest::TearDown();
  }

  CustomerScripts scripts;
  // Must stay below scripts: members are destroyed in reverse order, so the swap ends before the
  // object it refers to.
  SeamSwap<ScriptApi> scripts_swap{script_api, install_script_api, scripts};
  Visitor* visitor = nullptr;
  u32 visitor_no = 0;
};

TEST_F(CustomerScriptTest, TextsFileNameFromTheScriptName) {
  struct Case {
    const char* name;
    const char* path;
  };
  // Either slash separates folders, and the last part loses its extension but keeps its case. A
  // name with .. or a drive colon yields an empty path.
  const Case cases[] = {
      {"STORY\\PART1\\TALK.TXT", "SCRIPT\\EXTRACTED\\TALK_extracted.res"},
      {"GREET", "SCRIPT\\EXTRACTED\\GREET_extracted.res"},
      {"story/part1/talk.txt", "SCRIPT\\EXTRACTED\\talk_extracted.res"},
      {"..\\..\\SAVE\\X.TXT", ""},
      {"C:X.TXT", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(UnitCustomer::script_texts_path(k.name), k.path) << k.name;
}

TEST_F(CustomerScriptTest, MealStatesByName) {
  struct Case {
    const char* name;
    u8 value;
  };
  // Case is ignored, and SEATED gives the same 0 as STARTING.
  const Case cases[] = {{"STARTING", 0}, {"waiting", 1}, {"Eating", 2}, {"eaten", 4}, {"LEAVING", 8}, {"SEATED", 0}};
  for (const Case& k : cases) EXPECT_EQ(UnitCustomer::meal_state_by_name(k.name), k.value) << k.name;
}

TEST_F(CustomerScriptTest, ScriptRunsEachFrameWithItsTexts) {
  visitor->set_script("STORY\\TALK.TXT");
  UnitCustomer& c = add_customer(visitor_no);
  // The first frame both compiles and steps, hence one compile but three steps.
  for (i32 frame = 0; frame < 3; ++frame) c.process_class();
  EXPECT_EQ(scripts.compiles, 1);
  ASSERT_EQ(scripts.steps.size(), 3u);
  EXPECT_EQ(scripts.steps[2], c.script);
  EXPECT_NE(c.script_texts, nullptr);
  EXPECT_TRUE(c.is_scripted());

  // A changed script ends the old one and its event before the new one.
  scripts.events[{2, c.f.record_no}] = 42;
  // Kept for comparing addresses only, since process_class replaces c.script. The event is found
  // under kind 2 and the customer's record number.
  ScriptStatementCompile* old = c.script;
  visitor->set_script("GREET");
  visitor->f.script_changed = 1;
  c.process_class();
  EXPECT_EQ(scripts.released, std::vector<ScriptStatementCompile*>{old});
  EXPECT_EQ(scripts.deleted, std::vector<i32>{42});
  EXPECT_EQ(scripts.compiles, 2);
  EXPECT_EQ(c.script_texts, nullptr);  // no extracted file of GREET
  EXPECT_EQ(visitor->f.script_changed, 0);
}

TEST_F(CustomerScriptTest, FailedScriptShowsOnceAndNeverRuns) {
  visitor->set_script("BROKEN");
  UnitCustomer& c = add_customer(visitor_no);
  // The failure is remembered: five frames make one compile attempt and one box, not five.
  for (i32 frame = 0; frame < 5; ++frame) c.process_class();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(scripts.compiles, 1);
  EXPECT_TRUE(scripts.steps.empty());
  // Until the visitor's script changes.
  visitor->set_script("GREET");
  visitor->f.script_changed = 1;
  c.process_class();
  EXPECT_EQ(scripts.steps.size(), 1u);
}

TEST_F(CustomerScriptTest, UnknownScriptOrNoneRunsNothing) {
  UnitCustomer& plain = add_customer(visitor_no);
  plain.process_class();
  u32 other = 0;
  add_visitor(&other).set_script("NOSUCH");
  UnitCustomer& lost = add_customer(other);
  // Counting from here leaves out any box raised during the plain customer's frame.
  const i32 before = boxes;
  for (i32 frame = 0; frame < 3; ++frame) lost.process_class();
  EXPECT_LE(boxes - before, 1);  // the archive's own report, once
  EXPECT_EQ(scripts.compiles, 0);
  EXPECT_TRUE(scripts.steps.empty());
}

}  // namespace
}  // namespace customertest
