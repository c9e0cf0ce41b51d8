// The check that the staff clips resolve on the sets of the staff models.
#include "lib/staff_clip_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "game/tables/anim_order_names.h"
#include "lib/anim_source.h"
#include "lib/content_build.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(StaffClipCheck, TheDemoContentHasEveryStaffClip) {
  // The check returns a list of messages, and each one becomes its own failure, so a single run
  // shows them all.
  for (const std::string& e : kvtools::check_staff_clips(fs::path(kvtest::source_dir()) / "content"))
    ADD_FAILURE() << e;
}

// Builds a small content tree in which one staff class draws its clips from two joined files and
// expects no message. It then rewrites the second file without two of its clips and expects
// exactly those two by name.
TEST(StaffClipCheck, AMissingClipIsNamedWithItsSetAndClass) {
  const fs::path root = fs::path(kvtest::fresh_dir("staff_clip_check"));
  const fs::path tables = root / "RESOURCE" / "STD.SET.d";
  fs::create_directories(tables);
  fs::create_directories(root / "ANIM");
  auto put = [&](const fs::path& p, const std::string& text) {
    kvtools::write_binary_file(p, std::vector<unsigned char>(text.begin(), text.end()));
  };
  // The classes differ in their unit, USERVER for STAFF_F and UCUSTOM for CUST_M. The set OTHER of
  // CUST_M gets neither an ANIMATE row nor a file, so the empty result further down also shows
  // that its class was left out.
  put(tables / "M_BODY.csv", "CLASS:C:20,UNIT:C:8,NAME:C:20\nSTAFF_F,USERVER,BODY_A\nCUST_M,UCUSTOM,BODY_B\n");
  put(tables / "M_CLASS.csv", "NAME:C:20,GENDER:C:1,ANIM:C:20\nSTAFF_F,F,WORKER\nCUST_M,M,OTHER\n");
  // The alias joins WORKER_MORE to WORKER. Without it the three clips of the second file would not
  // count for the class.
  put(tables / "ANIMATE.csv", "KIND:C:8,NAME:C:20,ALIAS01:C:20\nUNIT,WORKER,WORKER_MORE\n");
  std::string base = "bone bip01 - 0 9 0\n";
  const char* first[] = {"idle",       "Server_IdleA", "Server_IdleB", "Server_IdleC", "Server_IdleD", "walk1",
                         "StandWFood", "WalkWFood",    "StairUp",      "StairDown",    "StairUpWFood", "GreetingGuest"};
  const char* more[] = {"server_idlee", "Walk_female", "stop"};
  std::string a = base, b = base;
  // t runs on through both loops, so the second file starts where the first stops: twelve clips
  // fill 0 to 1200 and server_idlee gets 1200 to 1300. The comma keeps the step inside the loop's
  // single statement, and it takes effect after the line's numbers are formed.
  int t = 0;
  for (const char* c : first)
    a += "clip " + std::string(c) + " " + std::to_string(t) + " " + std::to_string(t + 100) + "\n", t += 100;
  for (const char* c : more)
    b += "clip " + std::string(c) + " " + std::to_string(t) + " " + std::to_string(t + 100) + "\n", t += 100;
  put(root / "ANIM" / "WORKER.anim", a);
  put(root / "ANIM" / "WORKER_MORE.anim", b);
  // The joined file's clips count, without regard to case; the customer's class is not asked.
  EXPECT_TRUE(kvtools::check_staff_clips(root).empty());
  // Drops server_idlee and Walk_female but keeps stop, so two messages must come back. WORKER.anim
  // stays as it was.
  put(root / "ANIM" / "WORKER_MORE.anim", base + "clip stop 0 100\n");
  const std::vector<std::string> errors = kvtools::check_staff_clips(root);
  ASSERT_EQ(errors.size(), 2u);
  // The message spells the clip Server_IdleE although the file had server_idlee, so the spelling
  // comes from the check and not from the content. Code 5 is reported before code 12.
  EXPECT_EQ(errors[0], "ANIM: staff clip Server_IdleE (code 5) missing from set WORKER of class STAFF_F");
  EXPECT_NE(errors[1].find("Walk_female (code 12)"), std::string::npos);
}

TEST(UniformHeadCheck, ABodyWithoutAHeadIsNamedAndTheDemoHasNone) {
  for (const std::string& e : kvtools::check_uniform_heads(fs::path(kvtest::source_dir()) / "content"))
    ADD_FAILURE() << e;
  const fs::path root = fs::path(kvtest::fresh_dir("uniform_head_check"));
  const fs::path tables = root / "RESOURCE" / "STD.SET.d";
  fs::create_directories(tables);
  auto put = [&](const char* name, const std::string& text) {
    kvtools::write_binary_file(tables / name, std::vector<unsigned char>(text.begin(), text.end()));
  };
  // BODY_A finds its head in the row staff_m,userver, which shows that class and unit are compared
  // without regard to case. BODY_B is left as the one body without a head.
  put("M_BODY.csv", "CLASS:C:20,UNIT:C:8,NAME:C:20\nSTAFF_M,USERVER,BODY_A\nSTAFF_F,USERVER,BODY_B\n");
  // A head of the woman's class but of another kind does not fit her.
  put("M_HEAD.csv", "CLASS:C:20,UNIT:C:8,NAME:C:20\nstaff_m,userver,HEAD_A\nSTAFF_F,UPORTER,HEAD_B\n");
  // Both bodies belong to one uniform, yet they are judged one by one. The uniform is written Vest
  // here and comes back as VEST in the message.
  put("UNIFTMDL.csv", "UNIFORM:C:20,MODEL:C:20\nVest,BODY_A\nVest,BODY_B\n");
  const std::vector<std::string> errors = kvtools::check_uniform_heads(root);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "M_HEAD: no head of class STAFF_F for USERVER body BODY_B of uniform VEST");
}

// An idle break the unit never leaves held the demo's unique chef in it
// for good once it had stood idle for twelve seconds: it took no more
// orders all day.
TEST(UniqueIdleBreakCheck, ABreakThatNeverEndsIsNamedAndTheDemoHasNone) {
  for (const std::string& e : kvtools::check_unique_idle_breaks(fs::path(kvtest::source_dir()) / "content"))
    ADD_FAILURE() << e;
  const fs::path root = fs::path(kvtest::fresh_dir("unique_idle_break"));
  const fs::path tables = root / "RESOURCE" / "STD.SET.d";
  fs::create_directories(tables);
  // The bytes come from a function called on the spot, because begin() and end() must belong to
  // one named string.
  kvtools::write_binary_file(tables / "M_UNIQ.csv", [] {
    const std::string text =
        "CLASS:C:20,UNIT:C:8,NAME:C:20,IDLE:C:20,BREAK:C:20,INTERVAL:N:4\n"
        "CHEF_M,UCHEF,UNIQ_A,idle_Fat,setupidlea,12\n"     // action 6: never ends
        "CHEF_M,UCHEF,UNIQ_B,idle_Fat,Chef_Idle_N_A,12\n"  // ends with its clip
        "CHEF_M,UCHEF,UNIQ_C,idle_Fat,SetupIdleB,0\n"      // no interval: never taken
        "CHEF_M,UCHEF,UNIQ_D,,,0\n";
    return std::vector<unsigned char>(text.begin(), text.end());
  }());
  // Comparing the whole list proves that the other three rows give no message. UNIQ_C is passed
  // over for its interval of 0, and UNIQ_D names no break at all.
  EXPECT_EQ(kvtools::check_unique_idle_breaks(root),
            (std::vector<std::string>{"M_UNIQ: the idle break SETUPIDLEA (code 6) of UNIQ_A never ends by itself"}));
}

TEST(PersonClipCheck, TheDemoSetsHoldEveryOrderClipAndTheWrittenSetIsCurrent) {
  const fs::path content = fs::path(kvtest::source_dir()) / "content";
  for (const std::string& e : kvtools::check_person_clips(content)) ADD_FAILURE() << e;
  // The committed set is what the tool writes from the game's table now.
  EXPECT_EQ(kvtools::read_text_file(content / "ANIM" / "PERSON_ACTS.anim"), kvtools::person_acts_source(content))
      << "run: kvdata personacts content";
}

TEST(PersonClipCheck, TheWrittenSetAddsOneDistinctSecondForEachMissingNameOnly) {
  const fs::path root = fs::path(kvtest::fresh_dir("person_clip_check"));
  const fs::path tables = root / "RESOURCE" / "STD.SET.d";
  fs::create_directories(tables);
  fs::create_directories(root / "ANIM");
  auto put = [&](const fs::path& p, const std::string& text) {
    kvtools::write_binary_file(p, std::vector<unsigned char>(text.begin(), text.end()));
  };
  // The quoted name holds a blank and must stay one bone; the count of 4 bones in the written set
  // confirms it.
  const std::string bones =
      "bone bip01 - 0 9 0\nbone spine bip01 0 10 0\nbone head spine 0 16 0\nbone \"l arm\" spine 2 14 0\n";
  // PERSON_ACTS is joined before its file exists, so the first check has to get past an absent set
  // and still report the missing clips.
  put(tables / "ANIMATE.csv", "KIND:C:8,NAME:C:20,ALIAS01:C:20,ALIAS02:C:20\nUNIT,PERSON,PERSON_SIT,PERSON_ACTS\n");
  put(root / "ANIM" / "PERSON.anim", bones + "clip IDLE 0 100\nclip walk1 100 200\n");
  put(root / "ANIM" / "PERSON_SIT.anim", bones + "clip sit1 0 100\n");
  const std::vector<std::string> missing = kvtools::check_person_clips(root);
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(missing[0], "ANIM: order clip Server_IdleA (code 1) is in none of the PERSON sets");

  // At this point the sets hold IDLE, walk1 and sit1, so the source must supply the remaining
  // names of the table. Once it is written, the same check has to pass.
  const std::string text = kvtools::person_acts_source(root);
  put(root / "ANIM" / "PERSON_ACTS.anim", text);
  EXPECT_TRUE(kvtools::check_person_clips(root).empty());
  const kvtools::AnimSource acts = kvtools::parse_anim_source(text);
  ASSERT_EQ(acts.bones.size(), 4u);
  std::set<std::string> expected, names, keys;
  for (const char* n : anim_order_names::kPerson) {
    std::string up = n;
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The three names left out are the clips written by hand above. Capitals make the comparison
    // blind to case, and the set merges a name that the table repeats.
    if (up != "IDLE" && up != "WALK1" && up != "SIT1") expected.insert(up);
  }
  // An equal count here and an equal set of names after the loop together rule out a clip written
  // twice.
  ASSERT_EQ(acts.clips.size(), expected.size());
  EXPECT_EQ(acts.clips.front().name, "Server_IdleA");  // table order
  for (size_t i = 0; i < acts.clips.size(); ++i) {
    const kvtools::AnimSourceClip& c = acts.clips[i];
    EXPECT_EQ(c.end - c.start, 1000.0f) << c.name;
    // The clips lie end to end: clip 2 runs from 2000 to 3000. Whole numbers of this size are
    // exact in a float, so plain equality works.
    EXPECT_EQ(c.start, 1000.0f * float(i)) << c.name;
    std::string up = c.name, key;
    for (char& ch : up) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    names.insert(up);
    // The string joins the outer index and the three angles of the keys, for example
    // 0:1.500000,0.000000,0.000000; and nothing else. Clips that differ just in name or time
    // therefore collide, and so would two clips without keys.
    for (size_t b = 0; b < c.keys.size(); ++b)
      for (const kvtools::AnimSourceKey& k : c.keys[b])
        key += std::to_string(b) + ":" + std::to_string(k.angles[0]) + "," + std::to_string(k.angles[1]) + "," +
               std::to_string(k.angles[2]) + ";";
    EXPECT_TRUE(keys.insert(key).second) << c.name << " moves as an earlier clip does";
  }
  EXPECT_EQ(names, expected);

  // A class's second set (the player's own bodies) holding one clip of its
  // own is named once; joined to the person sets it passes.
  put(tables / "M_CLASS.csv", "NAME:C:20,GENDER:C:1,ANIM:C:20,ANIM2:C:20\nCHEF_M,M,PERSON,PERSON_HB\n");
  put(root / "ANIM" / "PERSON_HB.anim", bones + "clip FacialTalk1 0 100\n");
  // The text stops inside the PERSON_HB row, so the two writes below can end it without aliases or
  // with the three person sets. ALIAS03 is there for the third of them.
  const std::string rows =
      "KIND:C:8,NAME:C:20,ALIAS01:C:20,ALIAS02:C:20,ALIAS03:C:20\n"
      "UNIT,PERSON,PERSON_SIT,PERSON_ACTS\nUNIT,PERSON_HB,";
  put(tables / "ANIMATE.csv", rows + "\n");
  const std::vector<std::string> lacking = kvtools::check_person_clips(root);
  ASSERT_EQ(lacking.size(), 1u);
  // rfind with start 0 tests the beginning of the message, which leaves the part after "lacks"
  // free to follow the game's table.
  EXPECT_EQ(lacking[0].rfind("ANIM: set PERSON_HB (ANIM2 of class CHEF_M) lacks ", 0), 0u) << lacking[0];
  put(tables / "ANIMATE.csv", rows + "PERSON,PERSON_SIT,PERSON_ACTS\n");
  EXPECT_TRUE(kvtools::check_person_clips(root).empty());
}

}  // namespace
