// The demo GAMEPLAY.RES: built from content/ it holds every key of the key
// list in a form its type converts, and the game's readers take it whole.
#include <cstdio>
#include <sstream>

#include "app/seams/game_seam.h"
#include "game/economy.h"
#include "game/game_link.h"
#include "game/tables/game_play_const.h"
#include "game_fixture.h"
#include "support/recording_seams.h"

namespace {

using gametest::GameTest;

using GameplayDemoTest = GameTest;

TEST_F(GameplayDemoTest, EveryListedKeyIsThereAndNoOtherOne) {
  const auto records = kvtools::read_gameplay_folder(gametest::gameplay_folder());
  EXPECT_EQ(records.size(), 12u);
  // Covers one direction, keys in the records that the list lacks. The loop below covers the
  // other, listed keys that the archive lacks.
  const std::vector<std::string> unlisted = kvtools::check_gameplay_keys(records, gametest::key_list());
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(unlisted.empty()) << unlisted.front();

  gametest::write_demo_data();
  game_play_res.load(GamePlayRes::kFile, false);
  std::istringstream list(gametest::key_list());
  std::string line;
  int keys = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    // The first two words of a line are the section and the key, and anything after them is
    // ignored.
    std::string section, key;
    in >> section >> key;
    EXPECT_NE(game_play_res.find_value(section.c_str(), key.c_str()), nullptr) << section << " " << key;
    ++keys;
  }
  // Guards the loop: with an empty or unreadable list it would check nothing and still pass.
  EXPECT_GT(keys, 700);
}

TEST_F(GameplayDemoTest, TheGameAndTheShellReadTheirConstants) {
  gametest::write_demo_data();
  game.load_gameplay_res();
  GameClock clock;
  clock.init(2002, 1, 1);
  economy.init();
  EXPECT_FLOAT_EQ(economy.index, 5.0f);
  EXPECT_EQ(cmstyc, 3);

  GameLink link;
  // Routes read_gameplay_value through the link to the constants loaded above.
  SeamSwap<GameSeam> swap{game_seam, install_game_seam, link};
  float min_dist[2] = {}, max_dist[2] = {};
  u32 draw_period = 0, skipped = 0, music_delay = 0;
  // The pattern splits one text value into two numbers: 200/600 gives 200 and 600.
  EXPECT_TRUE(read_gameplay_value("MOUSELIM", "minCamDs", "%f/%f", &min_dist[0], &min_dist[1]));
  EXPECT_TRUE(read_gameplay_value("MOUSELIM", "maxCamDs", "%f/%f", &max_dist[0], &max_dist[1]));
  EXPECT_TRUE(read_gameplay_value("SYS", "MinPDur", "%u", &draw_period));
  EXPECT_TRUE(read_gameplay_value("SYS", "MaxPSkCt", "%u", &skipped));
  EXPECT_TRUE(read_gameplay_value("SOUND", "cbm~Dela", "%u", &music_delay));
  EXPECT_LT(min_dist[1], max_dist[1]);
  EXPECT_GT(draw_period, 0u);
  EXPECT_EQ(music_delay, 60000u);
  game.unload_gameplay_res();
  EXPECT_FALSE(game_play_res.is_loaded());
}

}  // namespace
