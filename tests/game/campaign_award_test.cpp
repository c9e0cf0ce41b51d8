// The campaigns (over a fake scenario reader) and the awards: the table,
// the awards won in a game and their saved form.
#include <map>
#include <string>
#include <vector>

#include "game/anim_table_fixture.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/scenario_def.h"
#include "core/res_lx.h"
#include "lib/script_archive.h"

namespace {

using animtest::AnimTablesTest;

// Campaign n holds n + 1 scenarios, each numbered.
struct FakeCampaigns {
  std::map<i32, std::vector<ScenarioDef>> loaded;
  std::vector<std::string> loads;
  RecordingScriptApi seam;
  FakeCampaigns() {
    seam.on_load_campaign = [this](i32 n, const char* archive) {
      loads.push_back(std::to_string(n) + " " + archive);
      auto& list = loaded[n];
      list.resize(size_t(n + 1));
      for (size_t i = 0; i < list.size(); ++i) list[i].id = u16(i + 1), list[i].duration = n * 100 + i32(i) + 1;
    };
    seam.on_unload_campaign = [this](i32 n) { loaded.erase(n); };
    seam.on_scenario_count = [this](i32 n) { return loaded.count(n) ? i32(loaded[n].size()) : 0; };
    seam.on_scenario = [this](i32 n, i32 i) { return &loaded.at(n).at(size_t(i - 1)); };
  }
};

class CampaignTest : public AnimTablesTest {
 protected:
  void TearDown() override {
    game.campaign = 0;
    game.stage = 0;
    AnimTablesTest::TearDown();
  }
  FakeCampaigns campaigns;
  SeamSwap<ScriptApi> swap{script_api, install_script_api, campaigns.seam};
};

TEST_F(CampaignTest, TheCurrentScenarioFollowsTheGamesCampaignAndStage) {
  campaign_res.init();
  campaign_res.init();
  EXPECT_EQ(campaigns.loads, (std::vector<std::string>{"2 RESOURCE\\CAMPAIGN2.RES", "1 RESOURCE\\CAMPAIGN1.RES"}));
  ASSERT_NE(campaign_res[2], nullptr);
  EXPECT_EQ(campaign_res[2]->scenario_count(), 3);
  EXPECT_EQ(campaign_res[3], nullptr);

  game.campaign = 2;
  game.stage = 3;
  EXPECT_EQ(campaign_res.get_current(), campaign_res[2]);
  const ScenarioDef* s = campaign_res.get_current_scenario();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, 3);
  EXPECT_EQ(s->duration, 203);
  EXPECT_EQ(campaign_res.get_scenario(campaign_res[1], 2)->duration, 102);

  // Outside a campaign, or past its last stage: none.
  for (auto [campaign, stage] : {std::pair{0, 1}, {3, 1}, {1, 3}, {2, 0}}) {
    game.campaign = i16(campaign);
    game.stage = i16(stage);
    EXPECT_EQ(campaign_res.get_current_scenario(), nullptr) << campaign << " " << stage;
  }
  game.campaign = 0;
  EXPECT_EQ(campaign_res.get_current(), nullptr);

  campaign_res.deinit();
  EXPECT_TRUE(campaigns.loaded.empty());
  EXPECT_EQ(campaign_res[1], nullptr);
}

TEST_F(AnimTablesTest, WithoutTheScenarioReaderCampaignsHoldNoScenarios) {
  campaign_res.init();
  ASSERT_NE(campaign_res[1], nullptr);
  EXPECT_EQ(campaign_res[1]->scenario_count(), 0);
  EXPECT_EQ(campaign_res.get_scenario(campaign_res[1], 1), nullptr);
}

// Campaign 1 holds five stages (its sets open from the third, its rooms
// from the fifth); campaign 2 six, its lessons in the last two (its
// performances and research open from its fifth and third).
TEST_F(AnimTablesTest, TheDemoCampaignArchivesHoldTheirScenariosInOrder) {
  const struct {
    const char* name;
    i32 scenarios;
  } campaigns[] = {{"CAMPAIGN1", 5}, {"CAMPAIGN2", 6}};
  for (const auto& c : campaigns) {
    const auto dir = gametest::source_dir() / "content/RESOURCE" / (std::string(c.name) + ".RES.scripts");
    kvtest::write_file(std::string("RESOURCE/") + c.name + ".RES", kvtools::pack_script_folder(dir));
    ResLx archive;
    archive.open((std::string("RESOURCE\\") + c.name + ".RES").c_str(), 0, 0);
    ASSERT_EQ(archive.rec_count(), c.scenarios) << c.name;
    for (i32 n = 1; n <= c.scenarios; ++n)
      EXPECT_STREQ(archive.index_entry(n)->name, ("SCENARIO" + std::to_string(n)).c_str());
    archive.close();
  }
}

class AwardTest : public AnimTablesTest {
 protected:
  void SetUp() override {
    AnimTablesTest::SetUp();
    put("AWARD",
        "NAME:C:64,SKIP1:C:128,SKIP2:C:128,DESC:C:128\n"
        "Golden Ladle,,,The finest soup\n"
        "Harbourton Cooking Contest 11,,,First place\n"
        "Best New Restaurant,,,A city won over\n");
    award_res.init();
  }
  void TearDown() override {
    game_clock = GameClock{};
    AnimTablesTest::TearDown();
  }
};

TEST_F(AwardTest, TheTableAndItsSearch) {
  ASSERT_EQ(award_res.count(), 3);
  EXPECT_EQ(award_res.search("Golden Ladle"), 1);
  EXPECT_EQ(award_res.search("golden ladle"), 0);
  EXPECT_EQ(award_res.search("Harbourton Cooking Contest 11"), 2);
  EXPECT_STREQ(award_res[1].description, "The finest soup");
}

TEST_F(AwardTest, WonAwardsKeepTheirDayAndTheLaterWinAnswers) {
  game_clock.day = 100;
  EXPECT_EQ(award_array.add_by_name("Golden Ladle"), 1);
  game_clock.day = 120;
  EXPECT_EQ(award_array.add_by_name("Best New Restaurant"), 2);
  game_clock.day = 150;
  EXPECT_EQ(award_array.add_by_name("Golden Ladle"), 3);
  EXPECT_EQ(award_array.add_by_name("Silver Spoon"), 0);
  ASSERT_EQ(award_array.size(), 3);
  EXPECT_EQ(award_array[3]->day, 150u);
  EXPECT_EQ(award_array[3]->award_id, 1);
  EXPECT_EQ(award_array[3]->number, 3);
  EXPECT_EQ(award_array.has("Golden Ladle"), 3);
  EXPECT_EQ(award_array.has("GOLDEN LADLE"), 0);
  EXPECT_EQ(award_array.has("Harbourton Cooking Contest 11"), 0);

  EXPECT_TRUE(award_array.remove(3));
  EXPECT_FALSE(award_array.remove(3));
  EXPECT_EQ(award_array.has("Golden Ladle"), 1);
  EXPECT_EQ(award_array[3], nullptr);
}

TEST_F(AwardTest, TheSavedSectionIsLengthPrefixedBlocksAndBadSectionsAreRefused) {
  game_clock.day = 2451545;
  award_array.add(2);
  award_array.add(1);
  ByteWriter w;
  award_array.write(w);
  const std::vector<u8> saved = w.bytes();
  // An image of 2 bytes (the count), then an image of 8 bytes per award.
  const std::vector<u8> expected = {2, 0, 2, 0,                                // count 2
                                    8, 0, 1, 0, 2, 0, 0x59, 0x68, 0x25, 0x00,  // 1: award 2, day 2451545
                                    8, 0, 2, 0, 1, 0, 0x59, 0x68, 0x25, 0x00};
  EXPECT_EQ(saved, expected);

  award_array.clear();
  ByteReader r(saved.data(), saved.size());
  ASSERT_TRUE(award_array.read(r));
  EXPECT_EQ(r.pos(), saved.size());
  ASSERT_EQ(award_array.size(), 2);
  EXPECT_EQ(award_array[1]->award_id, 2);
  EXPECT_EQ(award_array[2]->number, 2);
  EXPECT_EQ(award_array[2]->day, 2451545u);

  // Each bad section leaves the two awards there.
  auto changed = [&saved](size_t at, u8 value) {
    std::vector<u8> bad = saved;
    bad[at] = value;
    return bad;
  };
  const std::vector<std::vector<u8>> bad_sections = {
      changed(2, 3),                                    // three awards, two stored
      changed(0, 4),                                    // a count block of 4 bytes
      changed(14, 9),                                   // an award block of 9 bytes
      changed(14 + 4, 4),                               // award id 4 of 3
      changed(4 + 4, 0),                                // award id 0
      changed(4 + 2, 2),                                // the first award numbered 2
      std::vector<u8>(saved.begin(), saved.end() - 1),  // cut in the last award
      std::vector<u8>(saved.begin(), saved.begin() + 1),
  };
  for (const std::vector<u8>& bad : bad_sections) {
    ByteReader in(bad.data(), bad.size());
    EXPECT_FALSE(award_array.read(in));
    ASSERT_EQ(award_array.size(), 2);
    EXPECT_EQ(award_array[1]->award_id, 2);
  }
}

TEST_F(AwardTest, AfterARemoveTheAwardsStillLoad) {
  for (i16 id : {1, 2, 3}) award_array.add(id);
  ASSERT_TRUE(award_array.remove(1));
  EXPECT_EQ(award_array[1]->number, 1);
  EXPECT_EQ(award_array[2]->number, 2);
  ByteWriter w;
  award_array.write(w);
  award_array.clear();
  ByteReader r(w.bytes().data(), w.bytes().size());
  ASSERT_TRUE(award_array.read(r));
  ASSERT_EQ(award_array.size(), 2);
  EXPECT_EQ(award_array[1]->award_id, 2);
  EXPECT_EQ(award_array[2]->award_id, 3);
}

}  // namespace
