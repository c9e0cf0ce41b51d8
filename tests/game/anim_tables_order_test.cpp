// The animation, customer-animation, campaign and award tables in the game
// object's orders: loaded with the resources, released with them, and the
// won awards emptied with the in-game data.
#include <string>
#include <vector>

#include "game/tables/animation_res.h"
#include "game/tables/award_res.h"
#include "game/tables/campaign_res.h"
#include "game/tables/cust_anim_res.h"
#include "game/game_fixture.h"
#include "game/game_link.h"
#include "support/recording_game_seams.h"

namespace {

using gametest::GameTest;

TEST_F(GameTest, AnimationStoryAndAwardTablesFollowTheResourceOrders) {
  gametest::write_demo_data();
  std::vector<std::string> calls;
  RecordingScriptApi scripts;
  scripts.on_load_campaign = [&](i32 n, const char* file) {
    calls.push_back("load " + std::to_string(n) + " " + file);
  };
  scripts.on_unload_campaign = [&](i32 n) { calls.push_back("unload " + std::to_string(n)); };
  SeamSwap<ScriptApi> swap{script_api, install_script_api, scripts};
  GameLink link;  // the sound manager reads its constants through the shell's game seam
  SeamSwap<GameSeam> link_swap{game_seam, install_game_seam, link};

  game.load_all_res();
  EXPECT_TRUE(animation_res.loaded() && cust_anim_res.loaded() && campaign_res.loaded() && award_res.loaded());
  EXPECT_EQ(animation_res.count(), 10);  // the head-and-body row waits for the player's file
  EXPECT_GT(animation_res.search("PERSON_WORK"), 0);
  EXPECT_EQ(award_res.count(), 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"load 2 RESOURCE\\CAMPAIGN2.RES", "load 1 RESOURCE\\CAMPAIGN1.RES"}));
  // The customer animations come from the demo CANIM.RES that script_res opened.
  EXPECT_TRUE(script_res.initialised());
  EXPECT_EQ(cust_anim_res.group_count(), 5);

  game.init_ingame_data();
  EXPECT_EQ(award_array.add_by_name("Golden Ladle"), 1);
  game.deinit_ingame_data();
  EXPECT_EQ(award_array.size(), 0);

  calls.clear();
  game.unload_all_res();
  EXPECT_FALSE(script_res.initialised() || animation_res.loaded() || cust_anim_res.loaded() || campaign_res.loaded() ||
               award_res.loaded());
  EXPECT_EQ(calls, (std::vector<std::string>{"unload 2", "unload 1"}));
}

}  // namespace
