// Section 35 of a saved game: the game object and its goal records.
#include "fuzz_target.h"
#include "game/end_cond.h"
#include "game/game.h"

namespace {

void game_section_run(const u8* data, size_t size) {
  Game g;
  ByteReader r(data, size);
  if (!g.read_section(r)) return;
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
      c.set(u8(1 + i), 50.0f, 3, 10.0f, 0);
      u8 image[EndCond::kSize];
      c.to_image(image);
      records.put_bytes(image, sizeof image);
    }
    goals.insert(goals.end(), records.data(), records.data() + records.size());
  }
  out.push_back({"goals.bin", goals});
}

const int game_section_registered = kvfuzz::add_target({"game_section", game_section_run, game_section_seeds, nullptr});

}  // namespace
