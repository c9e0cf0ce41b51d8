// The event scripts' saved state through a saved file: the campaign
// variables (section 42) and the game event keys (section 5) round-trip
// with the game's own rows, and a damaged section 42 is refused with the
// save file's report, the variables in memory kept.
#include <algorithm>

#include "play/script/campaign_vars.h"
#include "play/script/game_event_sys.h"
#include "save_fixture.h"

using namespace savetest;

namespace {

const SaveSection& game_row(i32 number) {
  const auto rows = game_save_sections();
  return *std::find_if(rows.begin(), rows.end(), [&](const SaveSection& s) { return s.number == number; });
}

class ScriptSectionsTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    table_ = {kTestSections[0], kTestSections[1], kTestSections[2], game_row(5), game_row(42)};
    set_save_sections(table_);
  }
  void TearDown() override {
    campaign_vars.clear();
    game_event_sys.init();
    game_event_sys.deinit();
    SaveTest::TearDown();
  }
  std::vector<u8> image_42() const {
    ByteWriter w;
    campaign_vars.write(w);
    return w.take();
  }
  std::vector<SaveSection> table_;
};

TEST_F(ScriptSectionsTest, CampaignVarsAndGameEventKeysComeBackFromASavedFile) {
  campaign_vars.add_value("Tut7StartTime", 1, "480");
  campaign_vars.add_value("Gone", 1, "0");
  campaign_vars.add_value("Ratio", 2, "2.500000");
  campaign_vars.del_value("Gone");
  game_event_sys.init();
  game_event_sys.add_event(7, GameEventSys::kMessage);
  game_event_sys.add_event(3, GameEventSys::kUnit);
  const std::vector<u8> vars = image_42();
  const i32 entry = save_as("SAVE\\KV0000.SAV");

  campaign_vars.clear();
  campaign_vars.add_value("Other", 3, "x");
  game_event_sys.deinit();
  ASSERT_TRUE(game_file_array.load_game(entry, 0)) << error();
  EXPECT_EQ(image_42(), vars);
  EXPECT_STREQ(campaign_vars.get_text("tut7starttime"), "480");
  EXPECT_EQ(campaign_vars.add("Next"), 2);
  EXPECT_TRUE(game_event_sys.initialised());
  ASSERT_EQ(game_event_sys.size(), 1);
  EXPECT_EQ(game_event_sys[1]->message, 7);

  // Section 42's first live slot given kind 9: refused, naming the section.
  std::vector<u8> bytes = file("SAVE\\KV0000.SAV");
  const std::vector<u8> kind_of_first = {'T', 'u', 't', '7'};
  auto at = std::search(bytes.begin(), bytes.end(), kind_of_first.begin(), kind_of_first.end());
  ASSERT_NE(at, bytes.end());
  at[16] = 9;
  kvtest::write_file(path("SAVE\\KV0000.SAV"), bytes);
  const std::vector<u8> running = image_42();
  EXPECT_FALSE(game_file_array.load_game(entry, 0));
  EXPECT_NE(error().find("section 42 (campaign variables)"), std::string::npos) << error();
  EXPECT_EQ(image_42(), running);
}

}  // namespace
