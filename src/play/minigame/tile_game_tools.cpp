// The tile game's five tools, the move search that gives the hint, the
// reshuffle of a board without moves, and the screen effects.
#include <algorithm>

#include "app/sys.h"
#include "core/misc.h"
#include "game/tables/ingred_res.h"
#include "play/minigame/tile_game.h"

namespace {

constexpr u32 kTileShortEffect = 1000, kTileLongEffect = 2000;
constexpr i32 kFlyingPictureSize = 33;

}  // namespace

// The tool is picked by a weighted draw: the weights are laid end to end and the random number
// falls into one stretch. With weights 0.5 and 0.3 first, a draw of 0.6 picks tool 1. A draw that
// lands on a full tool, or outside the stretches, is wasted, and after five wasted draws the
// charge is dropped.
void TileGame::charge_tool(i32 type, i32 length) {
  if (!is_valid_type(type)) return;
  i32 chosen = -1;
  for (i32 draw = 0; draw < 5 && chosen < 0; ++draw) {
    const float r = misc.random_unit();
    float s = 0;
    for (i32 k = 0; k < kTools; ++k) {
      if (s < r && r <= s + tool_weight[k]) {
        if (tool_charges[k] < 100) chosen = k;
        break;
      }
      s += tool_weight[k];
    }
  }
  if (chosen < 0) return;
  // Only the part of a run beyond two tiles counts: a length of 4 with sp_perc 10 adds 20. The cap
  // at 100 is also the level that use_tool demands.
  tool_charges[chosen] = std::min(100, tool_charges[chosen] + (length - 2) * params.sp_perc);
  effect_tool_charged(chosen);
}

// A layered tile loses one layer per hit and stays on the board. Only when no layer is left is it
// counted as collected and removed.
void TileGame::clear_tool_cell(TileCell& c) {
  if (!c.is_matchable()) return;
  if (!c.set_layers(c.layers - 1)) c.set_layers(0);
  if (c.layers >= 1) return;
  add_collected(c.type, 1);
  // The effect must start before clear(), because cell_effect skips a cell without a type.
  effect_clear_line(c.row, c.col);
  c.clear();
}

// Works only in state 3 with a full charge. A false return means nothing was spent. Tool 0 ignores
// the column and tool 1 the row, while tools 3 and 4 ignore both.
bool TileGame::use_tool(i32 tool, i32 row, i32 col) {
  if (state != 3 || tool < 0 || tool >= kTools || tool_charges[tool] < 100) return false;
  switch (tool) {
    case 0:
      for (i32 k = 0; k < cols; ++k)
        if (TileCell* c = cell(row, k)) clear_tool_cell(*c);
      fx_->sound("TG_SPEC");
      state = 6;
      break;
    case 1:
      for (i32 r = 0; r < rows; ++r)
        if (TileCell* c = cell(r, col)) clear_tool_cell(*c);
      fx_->sound("TG_SPEC");
      state = 6;
      break;
    case 2:
      // The centre must be a real cell, but neighbours beyond the edge are just skipped, so a
      // corner of a full board gives four cells instead of nine.
      if (!cell(row, col)) return false;
      for (i32 r = row - 1; r <= row + 1; ++r)
        for (i32 k = col - 1; k <= col + 1; ++k)
          if (TileCell* c = cell(r, k)) clear_tool_cell(*c);
      fx_->sound("TG_SPEC");
      state = 6;
      break;
    case 3:
      if (has_time_limit) {
        char unused[16];
        format_time_left(unused, sizeof unused);
        // The bonus is capped by the time already used, so it cannot lift the remaining time above
        // the limit. With a limit of 120000, 110000 left and a bonus of 30000, only 10000 is
        // pending.
        added_time_pending_ms = std::min(params.sp_time, time_limit_ms - time_left_ms);
      }
      effect_add_time();
      fx_->sound("TG_CLOCK");
      break;
    default:
      // This tool deals nothing itself: it raises the notice, pauses and leaves the board in state
      // 15, where the clearing tools go to state 6.
      view().set_notice(1);
      view().set_notice_wait(0);
      pause();
      fx_->sound("TG_RESH");
      state = 15;
      break;
  }
  tool_charges[tool] = 0;
  return true;
}

// Tries swaps on the live board, from the last row up, and stores the first one that makes a run.
// Testing only the right and upper neighbours is enough, since the other two pairs of a cell are
// met from the neighbour's side.
bool TileGame::find_move() {
  clear_hint();
  // A tile waiting in a pass-through cell cannot be swapped, so it gives
  // no move either.
  auto movable = [&](i32 r, i32 k) -> TileCell* {
    TileCell* c = cell(r, k);
    return c && c->is_matchable() && !c->is_frozen() && !c->pass_through ? c : nullptr;
  };
  for (i32 r = rows - 1; r >= 0; --r)
    for (i32 k = 0; k < cols; ++k) {
      TileCell* a = movable(r, k);
      if (!a) continue;
      if (TileCell* b = movable(r, k + 1)) {
        exchange(*a, *b);
        // The windows reach two cells past the swapped pair, as far as a new run of three can
        // extend. For k = 3 the row scan covers columns 1 to 6.
        const bool run = scan_row(r, k - 2, k + 3, false) || scan_column(k, r + 2, r - 2, false) ||
                         scan_column(k + 1, r + 2, r - 2, false);
        // The swap is undone before the result is looked at, so the board is unchanged on both
        // outcomes.
        exchange(*a, *b);
        if (run) {
          hint_row1 = r, hint_col1 = k, hint_row2 = r, hint_col2 = k + 1;
          return true;
        }
      }
      if (TileCell* b = movable(r - 1, k)) {
        exchange(*a, *b);
        // For a vertical pair both rows need a scan, and the shared column reaches one row
        // further, to r - 3, because the upper tile sits at r - 1.
        const bool run = scan_row(r, k - 2, k + 2, false) || scan_row(r - 1, k - 2, k + 2, false) ||
                         scan_column(k, r + 2, r - 3, false);
        exchange(*a, *b);
        if (run) {
          hint_row1 = r, hint_col1 = k, hint_row2 = r - 1, hint_col2 = k;
          return true;
        }
      }
    }
  return false;
}

// Redeals tile by tile. Optional items and empty cells keep what they hold, while inactive and
// pass-through cells lose their type. No move search is made here.
void TileGame::reshuffle() {
  for (i32 r = 0; r < rows; ++r)
    for (i32 k = 0; k < cols; ++k) {
      TileCell* c = cell(r, k);
      if (!c) continue;
      if (!c->active || c->pass_through)
        c->type = 0;
      else if (!c->optional && !c->is_empty())
        c->type = deal_type(r, k);
    }
  state = 14;
}

TileCell* TileGame::hint_cell(i32 k) {
  // A negative row marks that no hint is stored.
  if (k == 0) return hint_row1 >= 0 ? cell(hint_row1, hint_col1) : nullptr;
  if (k == 1) return hint_row2 >= 0 ? cell(hint_row2, hint_col2) : nullptr;
  return nullptr;
}

// ---- effects ----------------------------------------------------------------

void TileGame::cell_centre(const TileCell& c, i32& x, i32& y) const {
  x = (c.home[0] + c.home[2]) / 2;
  y = (c.home[1] + c.home[3]) / 2;
}

void TileGame::play_effect(i32 x, i32 y, const char* script, u32 delay, u32 duration, i32 to_x, i32 to_y, i32, i32,
                           const char* picture, i32 width, i32 height) {
  fx_->effect(x, y, script, delay, duration, to_x, to_y, picture, width, height);
}

// A short or long effect at a cell's centre; `needs_tile` skips an empty cell.
void TileGame::cell_effect(i32 row, i32 col, const char* script, u32 duration, bool needs_tile) {
  const TileCell* c = cell(row, col);
  if (!c || (needs_tile && !c->type)) return;
  i32 x, y;
  cell_centre(*c, x, y);
  play_effect(x, y, script, 0, duration, -1, -1, 0, 0, nullptr, 0, 0);
}

void TileGame::effect_ice_broken(i32 row, i32 col) { cell_effect(row, col, "icebroken.txt", kTileShortEffect, false); }

void TileGame::effect_clear(i32 row, i32 col) { cell_effect(row, col, "tiles cancel.txt", kTileShortEffect, true); }

void TileGame::effect_clear_combo(i32 row, i32 col) {
  cell_effect(row, col, "cancel continuously.txt", kTileShortEffect, true);
}

void TileGame::effect_clear_line(i32 row, i32 col) { cell_effect(row, col, "Clearline.txt", kTileLongEffect, true); }

namespace {

// The ingredient's picture in the preview set: its picture name and "_0".
std::string picture_of(i32 type) {
  if (!ingred_res.has_id(type)) return {};
  return std::string(ingred_res[type].text) + "_0";
}

}  // namespace

void TileGame::effect_goal_flying(i32 row, i32 col, i32 type) {
  const TileCell* c = cell(row, col);
  if (!c || !is_valid_type(type)) return;
  // Goal slots are numbered by rising type among types that have a goal: with goals 2, 5 and 7,
  // type 7 flies to slot 2.
  i32 slot_index = 0;
  for (i32 t = 1; t < type; ++t)
    if (goal_count(t) > 0) ++slot_index;
  i32 x, y, to_x, to_y;
  cell_centre(*c, x, y);
  view().goal_slot_centre(slot_index, to_x, to_y);
  // Without a screen there is nowhere to fly to.
  if (to_x < 0 || to_y < 0) return;
  const std::string picture = picture_of(type);
  play_effect(x, y, nullptr, 0, u32(-1), to_x, to_y, 0, 0, picture.c_str(), kFlyingPictureSize, kFlyingPictureSize);
}

void TileGame::effect_optional_flying(i32 row, i32 col, i32 type) {
  const TileCell* c = cell(row, col);
  if (!c) return;
  const auto at = std::find(collected_optionals.begin(), collected_optionals.end(), u32(type));
  // A type not yet in the list gives the list's size as index, which is the slot after the last
  // one taken.
  const i32 slot_index = i32(at - collected_optionals.begin());
  i32 x, y, to_x, to_y;
  cell_centre(*c, x, y);
  view().optional_slot_centre(slot_index, to_x, to_y);
  if (to_x < 0 || to_y < 0) return;
  const std::string picture = picture_of(type);
  play_effect(x, y, "flying.txt", 0, u32(-1), to_x, to_y, 0, 0, picture.c_str(), kFlyingPictureSize,
              kFlyingPictureSize);
}

void TileGame::effect_tool_charged(i32 tool) {
  i32 rect[4];
  view().tool_button_rect(tool, rect);
  play_effect((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, "Clear4.txt", 0, kTileLongEffect, -1, -1, 0, 0, nullptr,
              0, 0);
}

void TileGame::effect_add_time() {
  i32 rect[4];
  view().tool_button_rect(3, rect);
  play_effect((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, "Addtime.txt", 0, kTileLongEffect, -1, -1, 0, 0,
              nullptr, 0, 0);
}
