/*
 * Runs a match-three board as a state machine: process() does the frame's clock work, then calls
 * the step that kSteps holds for the current state. A level goes from waiting (1) and dealing (2)
 * to finding a move (14) and waiting for the player (3). A swap passes through 11 and 4, then on
 * to 5 or back through 12. Resolving, dropping, falling and scanning (5, 6, 13, 7) repeat until
 * the board is still, and 8 tests the goals. The steps share the cells, the list of runs and the
 * clock base; 9 and 10 end play.
 */
#include "play/minigame/tile_game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "app/interface_texts.h"
#include "world/staff/performance_stage.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

// This object is defined before hidden_view and stage_fx, so its constructor may store their
// addresses but must not call into them.
TileGame tile_game;

namespace {

// Until the panel is installed: no screen places, nothing shown.
class HiddenTileView final : public TileGameView {
 public:
  void layout_board(TileGame&) override {}
  void goal_slot_centre(i32, i32& x, i32& y) override { x = y = -1; }
  void optional_slot_centre(i32, i32& x, i32& y) override { x = y = -1; }
  void tool_button_rect(i32, i32 rect[4]) override { rect[0] = rect[1] = rect[2] = rect[3] = -1; }
  void show_combo(i32, i32, i32, i32, i32) override {}
  void set_notice(u8) override {}
  void set_notice_wait(u8) override {}
  void set_idle_base(u32) override {}
  void open_game(i32) override {}
  void set_results(const TileResults&) override {}
  void open_results(i32) override {}
};

// Sounds through the sound manager, effects on the performance stage.
class StageTileFx final : public TileGameFx {
 public:
  void sound(const char* code) override { sound_man.play_sound(code, 0, 0, 0); }
  void effect(i32 x, i32 y, const char* script, u32 delay, u32 duration, i32 to_x, i32 to_y, const char* picture,
              i32 width, i32 height) override {
    performance_stage.add_actor(nullptr, script, x, y, delay, duration, to_x, to_y, 0, false, picture,
                                picture ? performance_stage.get_preview_bitmaps() : nullptr, width, height);
  }
};

HiddenTileView hidden_view;
StageTileFx stage_fx;

// combo is the number of runs already resolved since the player's last turn, so 0 and 1 share the
// first sound, 2 and 3 the second, and 8 or more the last.
const char* match_sound(i32 combo) {
  if (combo >= 8) return "TG_MATCH5";
  if (combo >= 6) return "TG_MATCH4";
  if (combo >= 4) return "TG_MATCH3";
  if (combo >= 2) return "TG_MATCH2";
  return "TG_MATCH1";
}

}  // namespace

// Indexed by state: a step's place in the table is its state number, so entries cannot be
// reordered. States 0, 9 and 10 do nothing.
const TileGame::Step TileGame::kSteps[16] = {
    &TileGame::step_none,       &TileGame::step_wait_level, &TileGame::step_deal,      &TileGame::step_wait_player,
    &TileGame::step_check_swap, &TileGame::step_resolve,    &TileGame::step_drop,      &TileGame::step_scan,
    &TileGame::step_goals,      &TileGame::step_none,       &TileGame::step_none,      &TileGame::step_swap,
    &TileGame::step_swap_back,  &TileGame::step_fall,       &TileGame::step_find_move, &TileGame::step_reshuffle,
};

TileGame::TileGame() : view_(&hidden_view), fx_(&stage_fx) {
  // reset() leaves a cell's game pointer alone, so this link outlasts every new level.
  for (auto& row : cells)
    for (TileCell& c : row) c.game = this;
}

// Null brings back the hidden view, so view_ can be called without a check.
void TileGame::set_view(TileGameView* v) { view_ = v ? v : &hidden_view; }
void TileGame::set_fx(TileGameFx* f) { fx_ = f ? f : &stage_fx; }

void TileGame::reset(bool allocate) {
  rows = cols = -1;
  level = 1;
  for (auto& row : cells)
    for (TileCell& c : row) c.reset();
  // The goal and collected counts get one entry per ingredient type, with type t at index t - 1.
  // Without allocate both stay empty.
  type_count_ = ingred_res.count();
  goal_counts.clear();
  collected_counts.clear();
  if (allocate) {
    goal_counts.assign(size_t(type_count_), 0);
    collected_counts.assign(size_t(type_count_), 0);
  }
  goal_type_count = 0;
  tile_types.clear();
  optional_types.clear();
  has_time_limit = 0;
  time_limit_ms = time_left_ms = added_time_pending_ms = 0;
  level_valid = 0;
  state = 0;
  active_cell_count = 0;
  runs.clear();
  clear_swap();
  clock_base_ms = 0;
  started = time_up = goals_met = 0;
  for (i32 i = 0; i < kTools; ++i) tool_charges[i] = 0, tool_weight[i] = 0.2f;
  settle_count = 0;
  collected_optionals.clear();
  spawned_optionals.clear();
  column_bottoms.clear();
  combo = last_combo = best_combo = 0;
  clear_hint();
  paused = 0;
  paused_elapsed_ms = 0;
  score = shown_score = won_total = 0;
  tiles_cleared = goal_tiles_cleared = 0;
  has_frozen_cell = 0, frozen_col = frozen_row = -1;
  tutorial = 0;
  std::fill(std::begin(board_rect), std::end(board_rect), 0);
  hover_unit = 5;
}

void TileGame::read_params() {
  auto num = [](const char* key) { return i32(std::strtol(game_play_res.value("TILEGAME", key), nullptr, 10)); };
  params.op_perc = num("OP_PERC");
  params.perc1 = num("1_PERC");
  params.perc2 = num("2_PERC");
  params.perc3 = num("3_PERC");
  params.swap_sp = num("SWAP_SP");
  params.drop_sp = num("DROP_SP");
  params.sp_perc = num("SP_PERC");
  params.sp_time = num("SP_TIME");
  params.min_combo = num("MINCOMBO");
  params.match3 = num("MATCH3");
  params.match4_b = num("MATCH4_B");
  params.basic_b = num("BASIC_B");
  params.opt_b = num("OPT_B");
  params.full_time = num("FULLTIME");
  params.celeb_first = game_play_res.value("TILEGAME", "CELEBFN");
  params.celeb_last = game_play_res.value("TILEGAME", "CELEBLN");
}

void TileGame::begin_start() {
  reset(true);
  read_params();
  // Must follow reset(), which puts the state at 0. State 1 then holds until level_valid is set.
  state = 1;
}

TileCell* TileGame::cell(i32 row, i32 col) {
  // After reset() rows and cols are -1, so each lookup gives null until a level sets the size. The
  // scans rely on null for places off the board.
  if (row < 0 || col < 0 || row >= std::min(rows, kMaxSize) || col >= std::min(cols, kMaxSize)) return nullptr;
  return &cells[row][col];
}

const TileCell* TileGame::cell(i32 row, i32 col) const { return const_cast<TileGame*>(this)->cell(row, col); }

// Row 0 is the bottom, so the first active cell met is the column's low end and the last one its
// top. New tiles enter at the top; optional tiles are collected at the low end. A column with no
// active cell gets neither. The list is appended to, and reset() empties it.
bool TileGame::find_column_ends() {
  if (rows < 0 || cols < 0) return false;
  for (i32 k = 0; k < cols; ++k) {
    TileCell* top = nullptr;
    TileCell* low = nullptr;
    for (i32 r = 0; r < rows; ++r) {
      TileCell* c = cell(r, k);
      if (!c || !c->active) continue;
      if (!low) low = c;
      top = c;
    }
    if (!low) continue;
    top->spawn = 1;
    low->bottom = 1;
    column_bottoms.emplace_back(low->row, low->col);
  }
  return true;
}

// ---- the frame step ---------------------------------------------------------

void TileGame::process() {
  if (shown_score < score) ++shown_score;
  // Hover animations and the score count keep running while the game is paused or over, as they
  // come before the return below. With hover_unit at 5 a hover lasts 60 frames.
  for (i32 r = 0; r < kMaxSize; ++r)
    for (i32 k = 0; k < kMaxSize; ++k) {
      TileCell& c = cells[r][k];
      if (c.hover && ++c.hover_frames >= hover_unit * 12) c.stop_hover();
    }
  if (state == 9 || state == 10 || paused) return;
  if (added_time_pending_ms < 0) added_time_pending_ms = 0;
  // Added time is paid out one second a frame by moving the clock base forward, and the board
  // waits meanwhile. A pending 2500 takes three frames: 1500, 500, then 0.
  if (added_time_pending_ms > 0) {
    clock_base_ms += 1000;
    added_time_pending_ms -= 1000;
    if (added_time_pending_ms < 0) added_time_pending_ms = 0;
    return;
  }
  if (check_time_up()) return;
  if (state >= 0 && state < 16) (this->*kSteps[state])();
}

bool TileGame::check_time_up() {
  // The sum is made in 64 bits so that a late clock base plus the limit cannot wrap. With base
  // 1000 and limit 60000 time is up at 61000. As this runs before the step, a goal reached in that
  // same frame no longer counts.
  if (!started || !has_time_limit || u64(clock_base_ms) + u64(u32(time_limit_ms)) > u64(sys.game_ms)) return false;
  time_up = 1;
  shown_score = score;
  view_->open_results(2);
  state = 10;
  return true;
}

void TileGame::step_wait_level() {
  if (level_valid) state = 2;
}

void TileGame::step_deal() {
  deal();
  started = 1;
  // The clock starts with the deal, so waiting for the level costs no time. State 14 then checks
  // that the dealt board has a move before the player gets it.
  clock_base_ms = sys.game_ms;
  state = 14;
}

void TileGame::step_wait_player() {
  // Reaching this state means the cascade has ended, so its combo is recorded once and cleared for
  // the next swap.
  if (combo > 0) {
    last_combo = combo;
    best_combo = std::max(best_combo, combo);
  }
  combo = 0;
}

void TileGame::step_resolve() {
  resolve_runs();
  view_->set_idle_base(sys.game_ms);
}

void TileGame::step_goals() {
  check_goals();
  // A met goal has already set state 9, which must not be overwritten.
  if (state == 8) state = 14;
}

void TileGame::step_find_move() {
  if (find_move()) {
    view_->set_idle_base(sys.game_ms);
    state = 3;
    return;
  }
  // The state is set before the pause, and process() skips the steps while paused, so the
  // reshuffle waits until resume() is called.
  state = 15;
  view_->set_notice(1);
  view_->set_notice_wait(1);
  pause();
}

void TileGame::pause() {
  if (state == 9 || state == 10) return;
  paused = 1;
  // Time already used is stored, and resume() moves the base to match. Paused at 5000 with base
  // 1000 stores 4000; resumed at 9000, the base becomes 5000 and no time is lost.
  paused_elapsed_ms = sys.game_ms - clock_base_ms;
}

void TileGame::resume() {
  paused = 0;
  clock_base_ms = sys.game_ms - paused_elapsed_ms;
}

void TileGame::format_time_left(char* out, size_t out_size) {
  if (!out || !out_size) return;
  if (!has_time_limit) {
    std::snprintf(out, out_size, "%s", txt_tgame.text_tgame_1());
    return;
  }
  // While paused or finished, the last computed value is shown again instead of following the
  // clock. 125 seconds prints as 2:05 and 45 seconds as 45.
  if (!paused && !goals_met && !time_up) {
    const i64 left = i64(time_limit_ms) - i64(u32(sys.game_ms - clock_base_ms));
    time_left_ms = i32(std::max<i64>(left, 0));
  }
  const i32 s = time_left_ms / 1000, m = s / 60, ss = s % 60;
  if (m < 1)
    std::snprintf(out, out_size, "%d", ss);
  else if (ss >= 10)
    std::snprintf(out, out_size, "%d:%d", m, ss);
  else
    std::snprintf(out, out_size, "%d:0%d", m, ss);
}

// k counts from 1; anything outside the list gives 0.
i32 TileGame::collected_optional(i32 k) const {
  return k >= 1 && k <= collected_optional_count() ? i32(collected_optionals[size_t(k - 1)]) : 0;
}

TileCell* TileGame::find_optional_cell() {
  for (i32 k = 0; k < cols; ++k)
    for (i32 r = rows - 1; r >= 0; --r)
      if (TileCell* c = cell(r, k); c && c->is_optional()) return c;
  return nullptr;
}

void TileGame::add_collected(i32 type, i32 n) {
  if (has_entry(collected_counts, type)) collected_counts[size_t(type - 1)] += u32(n);
}

// ---- dealing ----------------------------------------------------------------

i32 TileGame::random_tile_type() {
  if (tile_types.empty()) return 0;
  return i32(tile_types[size_t(misc.random_range(0, i32(tile_types.size()) - 1))]);
}

i32 TileGame::spawn_optional_type() {
  if (optional_types.empty()) return 0;
  // Each optional type comes up at most once per level, since a drawn type is recorded at once.
  // The tries are limited, so 0 can come back even when an unused type remains, and callers must
  // handle it.
  for (i32 i = 0; i < kOptionalTries; ++i) {
    const u32 t = optional_types[size_t(misc.random_range(0, i32(optional_types.size()) - 1))];
    if (std::find(spawned_optionals.begin(), spawned_optionals.end(), t) != spawned_optionals.end()) continue;
    spawned_optionals.push_back(t);
    return i32(t);
  }
  return 0;
}

i32 TileGame::deal_type(i32 row, i32 col) {
  auto pair_type = [&](i32 r1, i32 c1, i32 r2, i32 c2) {
    const TileCell* a = cell(r1, c1);
    const TileCell* b = cell(r2, c2);
    return a && b && a->is_matchable() && b->is_matchable() && a->type == b->type ? a->type : 0;
  };
  // deal() fills rows from the bottom up and each from left to right, so the two cells to the left
  // and the two below are already settled. If both on the left are type 4, then 4 is refused here,
  // and the deal makes no run of three.
  const i32 left = pair_type(row, col - 1, row, col - 2);
  const i32 down = pair_type(row - 1, col, row - 2, col);
  for (i32 i = 0; i < kDealTries; ++i) {
    const i32 t = random_tile_type();
    if (t != left && t != down) return t;
  }
  return 0;
}

void TileGame::deal() {
  for (i32 r = 0; r < rows; ++r)
    for (i32 k = 0; k < cols; ++k) {
      TileCell* c = cell(r, k);
      if (!c) continue;
      if (!c->active || c->pass_through) {
        c->type = 0;
        continue;
      }
      if (c->optional) {
        const i32 t = spawned_optionals.size() < optional_types.size() ? spawn_optional_type() : 0;
        if (t) {
          c->type = t;
          continue;
        }
        // With no optional type left to place, the cell becomes an ordinary one and gets a normal
        // tile.
        c->optional = 0;
      }
      c->type = deal_type(r, k);
    }
}

// ---- the player's move ------------------------------------------------------

bool TileGame::can_swap(i32 r1, i32 c1, i32 r2, i32 c2) const {
  const bool neighbours = (r1 == r2 && std::abs(c1 - c2) == 1) || (c1 == c2 && std::abs(r1 - r2) == 1);
  if (!neighbours) return false;
  const TileCell* a = cell(r1, c1);
  const TileCell* b = cell(r2, c2);
  // Optional tiles pass this test although they cannot match, so the player can move them sideways
  // toward an open column. Frozen tiles stay put.
  auto ok = [&](const TileCell* c) {
    return c && c->active && !c->pass_through && !c->is_empty() && !c->is_frozen() && is_valid_type(c->type);
  };
  return ok(a) && ok(b);
}

void TileGame::set_swap(i32 r1, i32 c1, i32 r2, i32 c2) {
  swap_row1 = r1, swap_col1 = c1, swap_row2 = r2, swap_col2 = c2;
  swap_axis = r1 == r2 ? 1 : 0;
}

void TileGame::clear_swap() {
  swap_row1 = swap_col1 = swap_row2 = swap_col2 = -1;
  swap_axis = 2;
}

void TileGame::clear_hint() { hint_row1 = hint_col1 = hint_row2 = hint_col2 = -1; }

void TileGame::start_swap(i32 r1, i32 c1, i32 r2, i32 c2) {
  if (!can_swap(r1, c1, r2, c2)) return;
  set_swap(r1, c1, r2, c2);
  TileCell* a = cell(r1, c1);
  TileCell* b = cell(r2, c2);
  a->swapping = b->swapping = 1;
  // Only the drawing moves for now: each tile heads for the other's home, and the contents change
  // places in commit_swap once both arrive.
  std::memcpy(a->target, b->home, sizeof a->target);
  std::memcpy(b->target, a->home, sizeof b->target);
  state = 11;
}

void TileGame::swap_back() {
  const i32 r1 = swap_row1, c1 = swap_col1, r2 = swap_row2, c2 = swap_col2;
  start_swap(r1, c1, r2, c2);
  // start_swap sets state 11, so 12 has to be written after it; otherwise the return trip would be
  // checked for matches again.
  state = 12;
}

// Only what belongs to the tile is exchanged. Position, home rectangle and the spawn, bottom and
// pass-through flags belong to the square.
void TileGame::exchange(TileCell& a, TileCell& b) {
  std::swap(a.layers, b.layers);
  std::swap(a.type, b.type);
  std::swap(a.optional, b.optional);
}

void TileGame::commit_swap() {
  TileCell* a = cell(swap_row1, swap_col1);
  TileCell* b = cell(swap_row2, swap_col2);
  if (!a || !b) return;
  if (can_swap(swap_row1, swap_col1, swap_row2, swap_col2)) exchange(*a, *b);
  a->swapping = b->swapping = 0;
  // The contents have changed squares, so both drawings go back to their own homes; left at the
  // targets, each tile would appear in its old place.
  a->reset_position();
  b->reset_position();
}

void TileGame::animate_swap(bool back) {
  TileCell* a = cell(swap_row1, swap_col1);
  TileCell* b = cell(swap_row2, swap_col2);
  if (!a || !b) {
    // A pair that left the board: nothing to move.
    clear_swap();
    state = 14;
    return;
  }
  a->move_step(params.swap_sp);
  b->move_step(params.swap_sp);
  if (!a->is_at_target() || !b->is_at_target()) return;
  commit_swap();
  if (back) {
    clear_swap();
    state = 14;
  } else {
    state = 4;
  }
}

void TileGame::check_swap() {
  runs.clear();
  if (swap_axis == 1) {
    // A new run must include a swapped tile, and a settled board has at most two equal tiles in
    // line on either side, so two cells beyond the pair are enough. Swapping columns 3 and 4 scans
    // 1 to 6 in the row, then both columns two cells up and down. The scans trim limits that leave
    // the board.
    const i32 r = swap_row1, lo = std::min(swap_col1, swap_col2), hi = std::max(swap_col1, swap_col2);
    scan_row(r, lo - 2, hi + 2, true);
    scan_column(lo, r + 2, r - 2, true);
    scan_column(hi, r + 2, r - 2, true);
  } else if (swap_axis == 0) {
    const i32 k = swap_col1, lo = std::min(swap_row1, swap_row2), hi = std::max(swap_row1, swap_row2);
    scan_row(hi, k - 2, k + 2, true);
    scan_row(lo, k - 2, k + 2, true);
    scan_column(k, hi + 2, lo - 2, true);
  }
  if (!runs.empty()) {
    state = 5;
    return;
  }
  swap_back();
}

// ---- runs -------------------------------------------------------------------

i32 TileGame::scan_row(i32 row, i32 left, i32 right, bool keep) {
  if (left >= right || row < 0 || row >= rows) return 0;
  right = std::min(right, cols - 1);
  left = std::max(left, 0);
  i32 found = 0;
  i32 k = left;
  while (k <= right && !(cell(row, k) && cell(row, k)->is_matchable())) ++k;
  while (k <= right) {
    const i32 t = cell(row, k)->type;
    i32 len = 1;
    TileRun run;
    // After a short stretch the search restarts one cell on, after a run just past its end. In A A
    // B B B it starts at 0, 1 and 2, and finds the run at 2 to 4.
    i32 next = k + 1;
    while (k + len <= right) {
      const TileCell* n = cell(row, k + len);
      if (!n || !n->is_matchable() || n->type != t) break;
      ++len;
      if (len >= 3) {
        run.set_type(*this, t);
        // The whole stretch is offered again at each length, but add() refuses cells already held,
        // so at length 4 only the fourth is new.
        for (i32 i = 0; i < len; ++i) run.add(*this, row, k + i);
      }
    }
    if (len >= 3) next = k + len;
    if (run.count > 0) {
      ++found;
      if (keep) runs.push_back(run);
    }
    k = next;
    while (k <= right && !(cell(row, k) && cell(row, k)->is_matchable())) ++k;
  }
  return found;
}

// Works like scan_row but from the top down, so top must be the higher row number.
i32 TileGame::scan_column(i32 col, i32 top, i32 bottom, bool keep) {
  if (top <= bottom || col < 0 || col >= cols) return 0;
  top = std::min(top, rows - 1);
  bottom = std::max(bottom, 0);
  i32 found = 0;
  i32 r = top;
  while (r >= bottom && !(cell(r, col) && cell(r, col)->is_matchable())) --r;
  while (r >= bottom) {
    const i32 t = cell(r, col)->type;
    i32 len = 1;
    TileRun run;
    i32 next = r - 1;
    while (r - len >= bottom) {
      const TileCell* n = cell(r - len, col);
      if (!n || !n->is_matchable() || n->type != t) break;
      ++len;
      if (len >= 3) {
        run.set_type(*this, t);
        for (i32 i = 0; i < len; ++i) run.add(*this, r - i, col);
      }
    }
    if (len >= 3) next = r - len;
    if (run.count > 0) {
      ++found;
      if (keep) runs.push_back(run);
    }
    r = next;
    while (r >= bottom && !(cell(r, col) && cell(r, col)->is_matchable())) --r;
  }
  return found;
}

void TileGame::resolve_runs() {
  for (const TileRun& run : runs) {
    i32 edges[4] = {};
    for (i32 e = 0; e < run.count; ++e) {
      if (TileCell* c = cell(run.rows[e], run.cols[e])) {
        const i32 t = c->type;
        const bool goal = goal_count(t) > 0;
        if (c->is_frozen()) {
          fx_->sound("TG_FROZEN");
          effect_ice_broken(c->row, c->col);
        }
        // A cell where a row and a column run cross is visited twice. If the first visit cleared
        // it, its layers are 0, -1 is refused and it is held at 0.
        if (!c->set_layers(c->layers - 1)) c->set_layers(0);
        if (c->layers < 1) {
          add_collected(t, 1);
          if (combo == 0)
            effect_clear(c->row, c->col);
          else
            effect_clear_combo(c->row, c->col);
          if (goal) effect_goal_flying(c->row, c->col, t);
          c->clear();
        }
        ++tiles_cleared;
        if (goal) ++goal_tiles_cleared;
        // Points are per cell. With match3 10, match4_b 5 and basic_b 2, a run of four goal tiles
        // scores 17 each, 68 in all.
        const i32 points = params.match3 + (run.count > 3 ? params.match4_b : 0) + (goal ? params.basic_b : 0);
        c->show_points(points);
        score += points;
        // The summed home edges, divided by the run's count, give the middle cell-sized rectangle
        // for the combo display: left edges 0, 40 and 80 average to 40.
        for (int i = 0; i < 4; ++i) edges[i] += c->home[i];
      }
      fx_->sound(match_sound(combo));
    }
    if (run.count >= 3) charge_tool(run.type, run.count);
    ++combo;
    if (combo >= params.min_combo && run.count > 0)
      view_->show_combo(edges[0] / run.count, edges[1] / run.count, edges[2] / run.count, edges[3] / run.count, combo);
  }
  runs.clear();
  state = 6;
}

// ---- falls and new tiles ----------------------------------------------------

void TileGame::drop_and_refill() {
  i32 drops = 0, pending = 0;
  for (i32 r = 0; r < rows; ++r)
    for (i32 k = 0; k < cols; ++k) {
      TileCell* c = cell(r, k);
      if (!c || !c->is_empty()) continue;
      if (c->has_tile_above()) {
        TileCell* above = cell(r + 1, k);
        if (above && above->can_fall()) {
          if (above->start_fall(r, k)) ++drops;
          continue;
        }
        if (above && !above->is_frozen() && !above->is_empty() && !c->pass_through) {
          // A pending cell keeps the state at 6, so the board is looked at again next frame and
          // cannot count as settled.
          ++pending;
          continue;
        }
        // A frozen tile holds its place, so new tiles come in under it as
        // at the top of the column: else a tile that arrives frozen would
        // shut its column for good and the board drain to no move at all.
        if (!above || !above->is_frozen()) continue;
      } else if (!c->spawn) {
        continue;
      }
      ++pending;
      const i32 roll = misc.random_range(1, 100);
      if (roll <= params.op_perc) {
        if (const i32 t = spawn_optional_type()) {
          c->type = t;
          c->optional = 1;
          c->set_layers(0);
          continue;
        }
      }
      // With perc1 70, perc2 20 and perc3 10, rolls up to 70 give one layer, 71 to 90 two and 91
      // to 100 three. A roll beyond the three bands gives one layer. Two or more layers arrive
      // frozen.
      const i32 band = misc.random_range(1, 100);
      i32 layers = 1;
      if (band > params.perc1 && band <= params.perc1 + params.perc2)
        layers = 2;
      else if (band > params.perc1 + params.perc2 && band <= params.perc1 + params.perc2 + params.perc3)
        layers = 3;
      c->set_layers(layers);
      c->type = random_tile_type();
    }
  if (drops > 0) {
    settle_count = 0;
    state = 13;
  } else if (pending > 0) {
    settle_count = 0;
    // The board must come through here with nothing to do four times in a row, with a scan after
    // each of the first three, before the goals are tested. A drop or a refill starts the count
    // again.
    state = 6;
  } else if (++settle_count > 3) {
    settle_count = 0;
    state = 8;
  } else {
    state = 7;
  }
}

void TileGame::animate_fall() {
  bool moving = false;
  for (i32 r = 0; r < rows; ++r)
    for (i32 k = 0; k < cols; ++k) {
      TileCell* c = cell(r, k);
      if (!c || !c->active || !c->falling) continue;
      c->move_step(params.drop_sp);
      // Rows are visited from the bottom up, so a tile handed to the cell below is not met again
      // in this pass.
      if (c->is_at_target()) c->finish_fall();
      if (c->falling) moving = true;
    }
  if (!moving) state = 6;
}

void TileGame::scan_board() {
  runs.clear();
  for (i32 r = 0; r < rows; ++r) scan_row(r, 0, cols - 1, true);
  for (i32 k = 0; k < cols; ++k) scan_column(k, rows - 1, 0, true);
  collect_bottom_optionals();
  // State 5 follows even when no run was found; resolving an empty list just leads back to 6,
  // where the settle count goes on.
  state = 5;
}

void TileGame::collect_optional(i32 type) {
  if (!is_valid_type(type)) return;
  if (std::find(collected_optionals.begin(), collected_optionals.end(), u32(type)) != collected_optionals.end()) return;
  collected_optionals.push_back(u32(type));
  fx_->sound("TG_OPT");
}

void TileGame::collect_bottom_optionals() {
  for (const TilePos& p : column_bottoms) {
    TileCell* c = cell(p.row, p.col);
    if (!c || !c->is_optional()) continue;
    // The type is read before clear() sets it to 0. The emptied cell is then filled by the next
    // drop.
    const i32 t = c->type;
    collect_optional(t);
    effect_optional_flying(c->row, c->col, t);
    c->clear();
    c->show_points(params.opt_b);
    score += params.opt_b;
  }
}

// ---- goals and the win ------------------------------------------------------

void TileGame::check_goals() {
  if (!started) return;
  bool met = true;
  // Types without a goal are skipped, so a level with no goals is met at the first test.
  for (i32 t = 1; t <= type_count_; ++t)
    if (goal_count(t) > 0 && collected_count(t) < goal_count(t)) met = false;
  goals_met = met;
  if (!met) return;
  state = 9;
  const u32 elapsed = sys.game_ms - clock_base_ms;
  // The bonus is the unused share of the time limit: full_time 1000 with 30000 of 120000 ms used
  // gives 750. A level without a limit gets none.
  const double bonus =
      has_time_limit && time_limit_ms > 0
          ? double(params.full_time) * (double(time_limit_ms) - double(elapsed)) / double(time_limit_ms)
          : 0.0;
  const i32 total = i32(double(score) + bonus);
  // The score box stops counting under the result: it shows the score the
  // result's tally is made of.
  shown_score = score;
  won_total = total;
  TileResults res;
  res.tiles_cleared = tiles_cleared;
  res.goal_tiles_cleared = goal_tiles_cleared;
  res.optionals_collected = collected_optional_count();
  res.elapsed_ms = elapsed;
  res.time_bonus = i32(bonus);
  res.total = total;
  celebrity_gain(total, res.celebrity_gain, res.new_rating);
  view_->set_results(res);
  view_->open_results(1);
}

void TileGame::celebrity_gain(i32 total, i32& gain, i32& rating) {
  gain = rating = 0;
  const i16 first = unit_name_res.search(params.celeb_first.c_str());
  const i16 last = unit_name_res.search(params.celeb_last.c_str());
  if (!first || !last) return;
  const i16 staff = staff_res.find_by_name(first, last);
  if (!staff) return;
  // The search runs from the highest unit number down and stops at the first live chef with the
  // named staff id, so one unit at most is changed. If the name, staff entry or chef is not found,
  // gain and rating stay 0.
  for (i32 n = unit_array.size(); n >= 1; --n) {
    if (unit_array.is_deleted(n)) continue;
    Unit* u = unit_array[n];
    UnitChef* chef = u ? u->as_chef() : nullptr;
    if (!chef || chef->staff.staff_id != staff) continue;
    // One percent of the total, held between 0 and 10: 750 gives 7, while 1150 gives 11 and is cut
    // to 10.
    gain = std::clamp(i32(i64(total) * 10 / 1000), 0, 10);
    chef->modify_celebrity_rating(gain, -1);
    rating = chef->celebrity();
    return;
  }
}
