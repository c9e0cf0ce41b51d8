/*
 * Holds one board square and the tile on it, and the record of a run of equal tiles. A map
 * character sets how the square starts, and the tile itself is the type, layers and optional flag.
 * A fall is a pair of calls: start_fall aims pos at another cell's home, move_step brings it there
 * over several frames, and finish_fall hands the tile down. Cells reach their neighbours and the
 * valid type range through the game.
 */
#include "play/minigame/tile_cell.h"

#include <cstring>

#include "app/sys.h"
#include "play/minigame/tile_game.h"

void TileCell::reset() {
  col = row = -1;
  type = layers = 0;
  active = visible = spawn = bottom = optional = pass_through = 0;
  for (int i = 0; i < 4; ++i) home[i] = pos[i] = target[i] = -1;
  swapping = falling = 0;
  points = points_timer = 0;
  points_shown = 0;
}

void TileCell::setup(TileGame& g, i32 r, i32 c, char map_char) {
  game = &g;
  row = r, col = c;
  apply_map_char(map_char);
}

void TileCell::apply_map_char(char c) {
  switch (c) {
    case 'X':
    case 'x':
      active = visible = pass_through = 0;
      return;
    case '#':
      active = visible = pass_through = 1;
      return;
    case 'o':
    case 'O':
      optional = active = visible = 1;
      return;
    case '-':
      active = 0, visible = 1;
      return;
    default:
      break;
  }
  // Digits 0 to 3 are taken as layers, so '2' gives 2; '7' gives 1 and a letter gives 0.
  // set_layers also makes the cell active and visible.
  const i32 digit = c >= '0' && c <= '9' ? c - '0' : 0;
  set_layers(digit <= 3 ? digit : 1);
}

bool TileCell::set_layers(i32 n) {
  if (n < 0 || n > 3) return false;
  layers = n;
  active = visible = 1;
  return true;
}

bool TileCell::set_type(i32 t) {
  if (t != 0 && !(game && game->is_valid_type(t))) return false;
  type = t;
  return true;
}

void TileCell::set_home_rect(i32 x1, i32 y1, i32 x2, i32 y2) { home[0] = x1, home[1] = y1, home[2] = x2, home[3] = y2; }

void TileCell::set_rects(i32 x1, i32 y1, i32 x2, i32 y2, bool to_pos, bool to_target) {
  const i32 r[4] = {x1, y1, x2, y2};
  if (to_pos) std::memcpy(pos, r, sizeof r);
  if (to_target) std::memcpy(target, r, sizeof r);
}

void TileCell::reset_position() {
  std::memcpy(pos, home, sizeof pos);
  for (i32& t : target) t = -1;
}

bool TileCell::is_matchable() const { return active && !is_empty() && !optional && game && game->is_valid_type(type); }

TileCell* TileCell::below() const { return game ? game->cell(row - 1, col) : nullptr; }

// The search starts at the cell itself and stops at the first inactive cell, so tiles beyond a
// hole in the column do not count.
bool TileCell::has_tile_above() const {
  if (!game) return false;
  for (i32 r = row; r < game->row_count(); ++r) {
    const TileCell* c = game->cell(r, col);
    if (!c || !c->active) return false;
    if (!c->is_empty()) return true;
  }
  return false;
}

bool TileCell::can_fall() const {
  if (!active || is_empty() || !(is_matchable() || is_optional()) || is_frozen() || row <= 0) return false;
  const TileCell* b = below();
  if (!b) return false;
  if (!b->pass_through) return b->is_empty();
  // A tile enters a pass-through cell only if there is room beyond it. Each tile found in a lower
  // pass-through cell claims one place too: with one such tile pass is 2, so two empty cells are
  // needed. An inactive or frozen cell ends the count.
  i32 empty = 0, pass = 1;
  for (i32 r = b->row - 1; r >= 0; --r) {
    const TileCell* c = game->cell(r, col);
    if (!c) break;
    if (c->pass_through) {
      if (c->type != 0) ++pass;
      continue;
    }
    if (c->is_empty()) ++empty;
    if (!c->active || c->is_frozen()) break;
  }
  return empty >= pass;
}

void TileCell::clear() {
  if (!active) return;
  type = 0;
  set_layers(0);
  optional = 0;
  reset_position();
}

bool TileCell::start_fall(i32 to_row, i32 to_col) {
  if (!can_fall()) return false;
  const TileCell* to = game->cell(to_row, to_col);
  if (!to || !to->is_empty()) return false;
  falling = 1;
  std::memcpy(target, to->home, sizeof target);
  return true;
}

bool TileCell::finish_fall() {
  TileCell* b = below();
  if (!b || !b->is_empty()) return false;
  // The tile goes to the cell directly below, whatever row start_fall was given, so callers must
  // pass that row.
  b->layers = layers, b->type = type, b->optional = optional;
  falling = 0;
  clear();
  return true;
}

bool TileCell::is_at_target() const {
  if (!swapping && !falling) return true;
  return std::memcmp(pos, target, sizeof pos) == 0;
}

void TileCell::move_step(i32 speed) {
  if (is_at_target()) return;
  const float ms = float(sys.elapsed_ms);
  // Speed is scaled by frame time: 10 at 100 ms gives 10 * 30 * 0.1 = 30. Each edge stops at its
  // target, because is_at_target asks for exact equality.
  const i32 step = i32(float(speed) * 30.0f * (ms / 1000.0f));
  for (int i = 0; i < 4; ++i) {
    if (target[i] > pos[i])
      pos[i] = pos[i] + step > target[i] ? target[i] : pos[i] + step;
    else if (target[i] < pos[i])
      pos[i] = pos[i] - step < target[i] ? target[i] : pos[i] - step;
  }
}

void TileCell::show_points(i32 n) {
  points = n;
  points_timer = 50;
  points_shown = n >= 1;
}

TileRun::TileRun() {
  for (i32 k = 0; k < kMax; ++k) rows[k] = cols[k] = -1;
}

void TileRun::set_type(const TileGame& g, i32 t) {
  if (g.is_valid_type(t)) type = t;
}

bool TileRun::contains(i32 r, i32 c) const {
  for (i32 k = 0; k < count; ++k)
    if (rows[k] == r && cols[k] == c) return true;
  return false;
}

// Needs set_type first. Returns the new count, or 0 when the cell is refused, already held or the
// run is full.
i32 TileRun::add(const TileGame& g, i32 r, i32 c) {
  const TileCell* cell = g.cell(r, c);
  if (!cell || !cell->active || !cell->visible || cell->pass_through || cell->type != type || contains(r, c) ||
      count >= kMax)
    return 0;
  rows[count] = r, cols[count] = c;
  return ++count;
}
