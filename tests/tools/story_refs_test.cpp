// The check of the animation, award and story data.
#include "lib/story_refs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/anim_source.h"
#include "lib/content_build.h"
#include "lib/cust_anim_writer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path content() { return fs::path(kvtest::source_dir()) / "content"; }

// Looks for a part of a message, so a caller can leave out the file's name in front. A false
// result means that no line mentions the text.
bool story_refs_any_contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(StoryRefs, TheDemoDataPassesOverItsBuiltSets) {
  const fs::path data = fs::path(kvtest::fresh_dir("story_refs_demo"));
  // The check looks for built sets in the data folder, so the sources are built into data/ANIM
  // before it runs.
  for (const auto& e : fs::directory_iterator(content() / "ANIM"))
    if (e.path().extension() == ".anim") kvtools::build_anim_source(e.path(), data / "ANIM");
  const kvtools::TableCheck check = kvtools::check_story_content(content(), data);
  for (const std::string& e : check.errors) ADD_FAILURE() << e;
  EXPECT_FALSE(story_refs_any_contains(check.pending, "ECOND"));  // the package holds ECOND

  // The same content against a folder that was not built: the names still agree, but the set files
  // they stand for cannot be found.
  const kvtools::TableCheck bare = kvtools::check_story_content(content(), data / "nothing");
  EXPECT_TRUE(story_refs_any_contains(bare.errors, "ANIMATE: animation set ANIM/PERSON_SIT.AM2 is not in the data"));
}

// Puts many broken names into one small content tree, several of them beside a sound name of the
// same kind, so the test shows both what is reported and what passes.
TEST(StoryRefs, BrokenNamesAreReportedWithTheirFile) {
  const fs::path root = fs::path(kvtest::fresh_dir("story_refs_broken"));
  // Gives ",ALIAS01:C:20" to ",ALIAS25:C:20", with a zero before the one-digit numbers. The rows
  // written below end before these columns, as trailing cells may be left out.
  const std::string alias_columns = [] {
    std::string h;
    for (int i = 1; i <= 25; ++i) h += ",ALIAS" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":C:20";
    return h;
  }();
  kvtest::write_text(
      (root / "RESOURCE/STD.SET.d/ANIMATE.csv").string(),
      "KIND:C:8,NAME:C:20,HEADBODY:C:1,KEEP:C:1,OTHER:C:20" + alias_columns + "\nUNIT,PERSON\nITEM,DOOR1\n");
  // The clip is written Person while the script asks for person, which must pass: clip names match
  // without regard to case.
  kvtest::write_text((root / "ANIM/PERSON.anim").string(), "bone b - 0 0 0\nclip Person 0 100\n");
  kvtest::write_text((root / "ANIM/DOOR1.anim").string(), "bone b - 0 0 0\nclip dopening 0 100\n");
  // FORK1 has an empty ANIM cell. It is a valid item name, but it has no set in which a clip could
  // be found.
  kvtest::write_text((root / "RESOURCE/STD.SET.d/ITEM.csv").string(), "NAME:C:20,ANIM:C:20\nDOOR1,DOOR1\nFORK1,\n");
  // The widths add up to 64 + 128 + 128 + 100 = 420, which the check holds against the 448 of the
  // loader.
  kvtest::write_text((root / "RESOURCE/STD.SET.d/AWARD.csv").string(),
                     "NAME:C:64,SKIP1:C:128,SKIP2:C:128,DESC:C:100\nPrize Cup 11,,,\n");
  kvtest::write_text((root / "RESOURCE/STD.SET.d/CITY.csv").string(), "NAME:C:24\nHarbourton\n");
  kvtest::write_text((root / "RESOURCE/STD.SET.d/PLACNAME.csv").string(), "NAME:C:32\nArena\n");
  kvtest::write_text((root / "RESOURCE/STD.SET.d/RESTNAME.csv").string(), "NAME:C:32\nThe Pot\n");
  // Five names here must fail: GHOST, SPOON9, person as a clip of DOOR1, x and TABLE. The name
  // person is sound in Sequence, where the UNIT sets count, but not in Item_Sequence, where
  // DOOR1's own set has just dopening.
  kvtest::write_text((root / "RESOURCE/CANIM.RES.scripts/ONE").string(),
                     kvtools::make_cust_anim_script(
                         {{"G",
                           {{"Sequence", "", {{"person"}, {"GHOST"}}},
                            {"Set_Item", "", {{"FORK1", "r", "10"}, {"SPOON9", "l", "1"}}},
                            {"Goto", "-1", {{"Label", "1"}}},
                            {"Item_Sequence", "", {{"DOOR1", "dopening"}, {"DOOR1", "person"}, {"FORK1", "x"}}},
                            {"Item_Stop", "", {{"DOOR1"}, {"TABLE"}}}}}}));
  // Atlantis, Nowhere and The Pan are missing from their name tables, while Harbourton and Arena
  // are present. The empty sections still need their two heading lines and their <end>, so that
  // the later ones are read in their places.
  kvtest::write_text((root / "RESOURCE/CAMPAIGN1.RES.scripts/SCENARIO1").string(),
                     "Title: T\nStart: -1,0,0,0,0\nDuration: 1\nScript: S\nChance: 0\n-\n-\nText\n<end>\n"
                     "c\nc\nAtlantis = A.CTY\nHarbourton = H.CTY\n<end>\n"
                     "p\np\nArena = X, Y\nNowhere\n<end>\n"
                     "r\nr\nThe Pan = P.LAY\n<end>\n"
                     "r\nr\n<end>\n"
                     "v\nv\nCity = Harbourton\nGarden = Arena\n<end>\n"
                     "g\ng\nPrize Cup 1 = 1, 1, , 0\n<end>\n"
                     "l\nl\n<end>\n");
  // The scenario's script "S" and the place's "X" are not in the archive,
  // which holds only "Y"; one tutorial file of twelve is missing.
  kvtest::write_text((root / "RESOURCE/SSCRIPT.RES.scripts/Y").string(), "\"y\" { }\n");
  for (int n = 1; n <= 11; ++n)
    kvtest::write_text(
        (root / "TUTORIAL" / ("tut" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".res")).string(),
        "[MESSAGE]x\r\n");
  // No step creates root/data, so PERSON.anim exists as a source while the built PERSON.AM2 is
  // reported as absent.
  const kvtools::TableCheck check = kvtools::check_story_content(root, root / "data");
  EXPECT_TRUE(story_refs_any_contains(check.errors, "SCENARIO1: script \"S\" is not in SSCRIPT.RES"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "SCENARIO1: script \"X\" is not in SSCRIPT.RES"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "TUTORIAL/tut12.res: the tutorial file is missing"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "AWARD: records of 420 characters, the loader reads 448"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "ANIM/PERSON.AM2 is not in the data"));
  // Clips of the unit sets and of the item's own set; items of ITEM.
  EXPECT_TRUE(story_refs_any_contains(check.errors, "CANIM ONE: \"GHOST\" is not a clip of the UNIT sets"));
  EXPECT_FALSE(story_refs_any_contains(check.errors, "\"person\" is not a clip of the UNIT"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "\"SPOON9\" is not an ITEM name"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "\"person\" is not a clip of the set of item DOOR1"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "\"x\" is not a clip of the set of item FORK1"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "\"TABLE\" is not an ITEM name"));
  EXPECT_TRUE(
      story_refs_any_contains(check.errors, "CAMPAIGN1.RES.scripts/SCENARIO1: \"Atlantis\" is not a CITY NAME"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "\"Nowhere\" is not a PLACNAME NAME"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "\"The Pan\" is not a RESTNAME NAME"));
  EXPECT_TRUE(story_refs_any_contains(check.errors, "unknown view kind \"Garden\""));
  // The award is looked up under the goal's name with a digit added: "Prize Cup 1" leads to "Prize
  // Cup 11", which AWARD has, and to "Prize Cup 12", which it lacks.
  EXPECT_TRUE(story_refs_any_contains(check.errors, "contest goal \"Prize Cup 1\" has no AWARD Prize Cup 12"));
  EXPECT_FALSE(story_refs_any_contains(check.errors, "has no AWARD Prize Cup 11"));
  // The stage's arena holds the contest "Y", not the goal's.
  EXPECT_TRUE(story_refs_any_contains(check.errors, "contest goal \"Prize Cup 1\" is held by no place of the stage"));
  // The sixteen messages looked for above are not the full list. The total also covers those not
  // spelled out, and it fails if the check starts to report anything more.
  EXPECT_EQ(check.errors.size(), 18u);
}

}  // namespace
