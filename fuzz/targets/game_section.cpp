// Section 35 of a saved game: the game object and its goal records; the
// contest goals measured and worded as the month's goal check and the goal
// pages do, and the demo contest's rivals scaled by the read difficulty, as
// a contest started after the load scales them.
#include <string>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/tables/award_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "lib/content_build.h"
#include "play/minigame/cook_cont_def.h"

namespace {

const std::string& game_section_contest() {
  static const std::string text = kvtools::read_text_file(
      kvfuzz::source_path("content/RESOURCE/CCSCRIPT.RES.scripts/HARBOURTON COOKING CONTEST 1"));
  return text;
}

void game_section_setup() {
  if (end_cond_res.count()) return;
  kvfuzz::open_demo_set();
  end_cond_res.init();
  award_res.init();
  ingred_res.init();
  recipe_res.init();
  cook_cont_name_res.init();
  game_set.deinit();
  const std::string constants = "{GAME}\n[DIFFREDU]0.9\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "game_section");
}

void game_section_goals(const EndCond* goals, i8 count) {
  for (i8 i = 0; i < count; ++i) {
    if (goals[i].type() != goal_type::cooking_competition) continue;
    volatile bool met = goals[i].is_met(kLatestDay);
    (void)met;
    (void)goals[i].format_progress(kLatestDay);
  }
}

void game_section_run(const u8* data, size_t size) {
  game_section_setup();
  Game g;
  ByteReader r(data, size);
  if (!g.read_section(r)) return;
  award_array.clear();
  award_array.add_by_name("Harbourton Cooking Contest 12");
  game_section_goals(g.win_goals, g.win_goal_count);
  game_section_goals(g.lose_goals, g.lose_goal_count);
  const i16 kept_difficulty = game.difficulty;
  game.difficulty = g.difficulty;
  CookContDef contest;
  contest.parse(game_section_contest().c_str(), u32(game_section_contest().size()));
  game.difficulty = kept_difficulty;
  // The goals as the goal checks walk them, the names as the script and
  // the tile game read them, and the section written back.
  float sum = 0;
  for (i8 i = 0; i < g.win_goal_count; ++i) sum += g.win_goals[i].target;
  for (i8 i = 0; i < g.lose_goal_count; ++i) sum += g.lose_goals[i].points;
  char path[400];
  Game::extracted_texts_path(path, sizeof path, g.script_name);
  for (int slot = 0; slot < Game::kTileSlots; ++slot) g.tile_game_done(slot);
  ByteWriter w;
  g.write_section(w);
  volatile float keep = sum;
  (void)keep;
  kvfuzz::reached();
}

void game_section_seeds(kvfuzz::Seeds& out) {
  Game g;
  g.campaign = 1;
  g.stage = 2;
  g.set_script_name("CAMPAIGN\\stage2.txt");
  g.set_tile_game(0, "level.txt", 1, true);
  ByteWriter plain;
  g.write_section(plain);
  out.push_back({"plain.bin", plain.take()});

  // With goals in both lists.
  ByteWriter w;
  g.write_section(w);
  kvfuzz::Bytes goals = w.take();
  for (auto [slot, count] : {std::pair{7, 11}, std::pair{12, 16}}) {
    le::put(goals.data() + 2 + slot, u32(1));
    goals[size_t(2 + count)] = 2;
  }
  for (int list = 0; list < 2; ++list) {
    ByteWriter records;
    records.put_u16(2 * EndCond::kSize);
    for (int i = 0; i < 2; ++i) {
      EndCond c;
      // A contest goal (record 25 of the demo's goals) in each list.
      c.set(u8(i == 0 ? 1 : 25), i == 0 ? 50.0f : 2.0f, 3, 10.0f, 0);
      u8 image[EndCond::kSize];
      c.to_image(image);
      records.put_bytes(image, sizeof image);
    }
    goals.insert(goals.end(), records.data(), records.data() + records.size());
  }
  out.push_back({"goals.bin", goals});
  // An easier game, as each easier retry makes it.
  kvfuzz::Bytes easier = goals;
  le::put(easier.data() + 2 + 29, i16(3));
  out.push_back({"easier.bin", easier});
}

const int game_section_registered = kvfuzz::add_target({"game_section", game_section_run, game_section_seeds, nullptr});

}  // namespace
