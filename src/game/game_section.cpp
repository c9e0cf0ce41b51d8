// Section 35 of a saved game: the game object's 2,400-byte block, then the
// records of each goal list whose pointer slot is set.
#include <cstring>

#include "core/mem.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/saved_image.h"

#define KV_TILE_SLOT_LAYOUT(F, n, at)    \
  F(at, tile_games[n].file)              \
  F(at + 261, tile_games[n].defined)     \
  F(at + 262, tile_games[n].running)     \
  F(at + 263, tile_games[n].finished)    \
  F(at + 264, tile_games[n].result)      \
  F(at + 268, tile_games[n].attempts)    \
  F(at + 272, tile_games[n].flag)        \
  F(at + 273, tile_games[n].second_file) \
  F(at + 534, tile_games[n].second_flag)

#define KV_GAME_LAYOUT(F, Z)      \
  F(0, active)                    \
  F(1, resources_loaded)          \
  F(2, bitmaps_loaded)            \
  F(3, ingame_ready)              \
  F(4, result)                    \
  F(5, script_word)               \
  Z(7, 4) /* win goals */         \
  F(11, win_goal_count)           \
  Z(12, 4) /* lose goals */       \
  F(16, lose_goal_count)          \
  F(17, months)                   \
  F(21, end_day)                  \
  F(25, start_day)                \
  F(29, difficulty)               \
  F(31, stage)                    \
  F(33, tutorial_level)           \
  F(35, campaign)                 \
  F(37, score_history)            \
  F(517, script_name)             \
  Z(778, 4) /* script */          \
  Z(782, 4) /* script texts */    \
  F(786, script_reload)           \
  F(787, goal_points_base)        \
  F(791, wait_flag)               \
  F(792, saved_cursor_hidden)     \
  F(793, saved_cursor_shape)      \
  KV_TILE_SLOT_LAYOUT(F, 0, 795)  \
  KV_TILE_SLOT_LAYOUT(F, 1, 1330) \
  KV_TILE_SLOT_LAYOUT(F, 2, 1865)
KV_RECORD_DEFINE(Game, Game::kSize, KV_GAME_LAYOUT)

namespace {

constexpr const char* kGameSectionTag = "game";
constexpr u32 kWinSlot = 7;
constexpr u32 kLoseSlot = 12;
constexpr u32 kDifficultyAt = 29;

void put_goals(ByteWriter& w, const EndCond* goals, i8 count) {
  const u32 n = count > 0 ? u32(count) : 0;
  u8 image[Game::kMaxGoals * EndCond::kSize];
  for (u32 i = 0; i < n; ++i) goals[i].to_image(image + i * EndCond::kSize);
  put_saved_image(w, image, u16(n * EndCond::kSize));
}

// Targets and points are compared, summed into the score and shown as
// whole numbers: a stored value no number, or beyond what an i32 holds, is
// none the game set.
bool goal_values_usable(const EndCond& c) {
  constexpr float kLimit = 2147483648.0f;
  return c.target > -kLimit && c.target < kLimit && c.points > -kLimit && c.points < kLimit;
}

// The records of a list whose slot is set, into a new array; false when
// they do not transfer. `out` stays null for an empty list.
bool take_goals(ByteReader& r, i8 count, EndCond*& out) {
  const u32 n = u32(count);
  const u8* image = take_saved_image(r, u16(n * EndCond::kSize));
  if (!image) return false;
  if (n == 0) return true;
  out = static_cast<EndCond*>(mem.add_clear(n * u32(sizeof(EndCond)), kGameSectionTag, __LINE__));
  for (u32 i = 0; i < n; ++i) {
    new (&out[i]) EndCond();
    out[i].from_image(image + i * EndCond::kSize);
    if (!goal_values_usable(out[i])) return false;
  }
  return true;
}

void terminate(char* name, size_t size) { name[size - 1] = 0; }

}  // namespace

void Game::write_section(ByteWriter& w) const {
  u8 image[kSize];
  to_image(image);
  le::put(image + kWinSlot, u32(win_goals ? 1 : 0));
  le::put(image + kLoseSlot, u32(lose_goals ? 1 : 0));
  put_saved_image(w, image, kSize);
  if (win_goals) put_goals(w, win_goals, win_goal_count);
  if (lose_goals) put_goals(w, lose_goals, lose_goal_count);
}

bool Game::read_section(ByteReader& r) {
  const u8* image = take_saved_image(r, kSize);
  if (!image) return false;
  const bool has_win = le::u32_at(image + kWinSlot) != 0;
  const bool has_lose = le::u32_at(image + kLoseSlot) != 0;
  // A slot of 0 means no records, whatever the count says.
  const i8 win_count = has_win ? i8(image[11]) : 0;
  const i8 lose_count = has_lose ? i8(image[16]) : 0;
  if (win_count < 0 || lose_count < 0) return false;
  // The difficulty only ever rises from 0 (each easier retry); a negative
  // one scales goals and rivals beyond what their numbers hold.
  i16 saved_difficulty = 0;
  le::get(image + kDifficultyAt, saved_difficulty);
  if (saved_difficulty < 0) return false;

  EndCond* wins = nullptr;
  EndCond* losses = nullptr;
  bool ok = (!has_win || take_goals(r, win_count, wins)) && (!has_lose || take_goals(r, lose_count, losses));
  if (!ok) {
    if (wins) mem.del(wins, kGameSectionTag, __LINE__);
    if (losses) mem.del(losses, kGameSectionTag, __LINE__);
    return false;
  }

  // Run-time state is never taken from the file.
  const u8 kept[4] = {active, resources_loaded, bitmaps_loaded, ingame_ready};
  const u8 kept_wait = wait_flag, kept_hidden = saved_cursor_hidden;
  const u16 kept_shape = saved_cursor_shape;

  free_end_conds();
  unload_script();
  from_image(image);
  active = kept[0];
  resources_loaded = kept[1];
  bitmaps_loaded = kept[2];
  ingame_ready = kept[3];
  wait_flag = kept_wait;
  saved_cursor_hidden = kept_hidden;
  saved_cursor_shape = kept_shape;

  win_goals = wins;
  win_goal_count = win_count;
  lose_goals = losses;
  lose_goal_count = lose_count;
  // Names never run past their fields, whatever the file holds.
  terminate(script_name, sizeof script_name);
  for (TileGameSlot& s : tile_games) {
    terminate(s.file, sizeof s.file);
    terminate(s.second_file, sizeof s.second_file);
  }
  // The script is compiled again from its name when it next runs.
  script_failed_ = 0;
  return true;
}
