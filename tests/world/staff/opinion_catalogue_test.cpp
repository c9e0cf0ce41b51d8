// The demo opinion catalogue, compiled as the data build does and loaded at
// the game's step.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "core/err.h"
#include "game/tables/opinion_res.h"
#include "support/test_support.h"
#include "world/staff/staff_links.h"

namespace {

// Counts text placeholders for a test that compiles the demo opinion source into a resource file,
// loads it through the game's load step and checks the result. The load is first tried without the
// file and must stop with a fatal error. The listed opinions are then checked variant by variant,
// and the release step must leave the table empty.
int placeholders(const char* text) {
  int n = 0;
  for (const char* p = std::strstr(text, "%s"); p; p = std::strstr(p + 2, "%s")) ++n;
  return n;
}

TEST(OpinionRes, TheDemoCatalogueLoadsAtItsStep) {
  std::filesystem::create_directories("RESOURCE");
  // A file left by an earlier run would let the load succeed and hide the expected error.
  std::remove("RESOURCE/OPINION.RES");
  StaffGameLink link;
  EXPECT_FATAL(link.load(ResStep::opinion_res), "Error opening file");
  opinion_res.deinit();

  const std::string source = kvtest::source_dir() + "/content/RESOURCE/OPINION.RES.opinion";
  const char* words[] = {"kelvora", "OPINION", source.c_str(), "RESOURCE/OPINION.RES"};
  kvtest::BoxRecorder boxes;
  ASSERT_EQ(opinion_res.compile(4, words), 0);
  EXPECT_TRUE(boxes.calls.empty());
  link.load(ResStep::opinion_res);
  ASSERT_GE(opinion_res.count, 53);

  std::set<int> classes, types;
  for (i16 id = 1; id <= opinion_res.count; ++id) {
    classes.insert(opinion_res[id].class_id);
    types.insert(opinion_res[id].type_id);
  }
  EXPECT_EQ(classes.size(), 4u);
  EXPECT_EQ(types.size(), 13u);
  // The opinions the game forms have real conditions; the named ones carry
  // their placeholders in every variant.
  for (i16 id :
       {8, 9, 10, 11, 15, 16, 17, 18, 24, 26, 30, 32, 33, 35, 36, 37, 38, 40, 41, 42, 43, 44, 45, 49, 50, 52, 53}) {
    const OpinionInfo& info = opinion_res[id];
    for (i8 s = 1; s <= info.sub_count; ++s) {
      const SubOpinionInfo& sub = info.sub_opinion(s);
      // A condition made of the single number 0 never holds, so such a variant could never be
      // voiced.
      EXPECT_FALSE(sub.cond_count == 1 && sub.cond[0].code() == CondItem::kNumber && sub.cond[0].value == 0) << id;
      const int wanted = id == 33 ? 2 : id == 9 || id == 26 ? 1 : 0;
      // Opinion 18 is exempt here because just its last variant is checked for a placeholder,
      // after the loop.
      if (id != 18) {
        EXPECT_EQ(placeholders(sub.text), wanted) << id << ": " << sub.text;
      }
    }
  }
  EXPECT_EQ(placeholders(opinion_res[18].sub_opinion(opinion_res[18].sub_count).text), 1);

  link.release(ResStep::opinion_res);
  EXPECT_EQ(opinion_res.count, 0);
  EXPECT_EQ(opinion_res.records, nullptr);
}

}  // namespace
