/*
 * Turns mouse input into moves on tile_game and keeps the state around the board: selection, held
 * tool, idle hint, combo banner and the reshuffle spin. Init registers the panel as the game's
 * view, so layout and results come in through that side while swaps and tools go out as direct
 * calls. layout_board sets the board_ bounds that cell_at later uses to turn a pixel into a cell.
 * HandleInput offers the input in a fixed order, with notes and results ahead of tools and swaps.
 * update advances the timed effects, and both the frozen note and the spin end by resuming the
 * game.
 */
#include "play/minigame/tile_game_in.h"

#include <algorithm>
#include <cstdlib>

#include "api/panels_api.h"
#include "api/steps.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/texture_manager.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_end_in.h"
#include "play/script/campaign_vars.h"
#include "scene/bmp_res.h"

TileGameIn tile_game_panel;
BmpRes tile_game_res;

namespace {

constexpr i32 kToolOffsets[TileGameIn::kTools] = {10, 73, 135, 198, 260};
constexpr i32 kShelfLeft = 347;
constexpr i32 kToolTop = 20, kToolWidth = 55, kToolBottom = 80;
// The campaign variable that records that the frozen-cell note has been shown.
constexpr const char* kFrozenVar = "frozen";

// The base point of the side elements by screen mode: the two 1280-wide
// modes put it further right and lower.
void base_point(i32& x, i32& y) {
  const bool wide = screen_layout.index == 3 || screen_layout.index == 4;
  x = wide ? 175 : 140;
  y = wide ? 755 : 565;
}

}  // namespace

bool TileGameIn::Init() {
  const i32 sw = screen_layout.width, sh = screen_layout.height;
  x1 = 0, y1 = 0, x2 = i16(sw - 1), y2 = i16(sh - 1);
  w = i16(sw), h = i16(sh);
  tile_set = &tile_game_res;
  ingr_set = panels_api().bitmap_set(BmpStep::ingredient_preview_res);
  for (i32 i = 0; i < kTools; ++i) {
    // The tool shelf is laid out for a width of 1024 and shifted by half of the extra width. The
    // first button starts at 357 on a screen 1024 wide and at 485 on one 1280 wide.
    const i32 bx = (sw - 1024) / 2 + kShelfLeft + kToolOffsets[i];
    tool_buttons[i].create_custom(i16(bx), i16(kToolTop), i16(bx + kToolWidth), i16(kToolBottom), draw_tool_button, 1,
                                  0, 0, 1, 1);
    tool_buttons[i].set_tag(u32(i));
  }
  theme[0] = 0;
  tex_tilegame = tex_ingrprev = nullptr;
  select(-1, -1);
  reset_state();
  base_point(base_x, base_y);
  tutor.init(*this);
  tile_game.set_view(this);
  return true;
}

bool TileGameIn::Release() {
  // The game lets go of this panel as its view before the bitmap sets, textures and buttons go.
  tile_game.set_view(nullptr);
  tile_set = ingr_set = nullptr;
  for (Texture** t : {&tex_tilegame, &tex_ingrprev}) {
    if (*t) texture_manager.release_texture(*t);
    *t = nullptr;
  }
  for (Button2D& b : tool_buttons) b.destroy();
  tutor.release();
  return true;
}

void TileGameIn::reset_state() {
  select(-1, -1);
  has_selection = 0;
  tool = kNoTool;
  // Counts as a player action, so the idle hint waits its full time after a level opens.
  last_action_ms = sys.game_ms;
  hint_shown = 0;
  pulse = 0;
  pulse_falling = 0;
  spin_angle = 0;
  // Full scale together with the shrinking flag is the resting state from which a spin starts.
  spin_scale = 1.0f;
  spin_shrinking = 1;
  notice = spin_running = notice_wait = 0;
  combo_shown = 0;
  for (i32& v : combo_rect) v = 0;
  combo_count = 0;
  combo_scale = 0.5f;
  combo_alpha = 0;
  combo_fade_ms = combo_end_ms = 0;
  popup_step = 5;
  animate_hover = show_popups = show_combo_banner = 1;
}

// ---- opening and closing ----------------------------------------------------------

void TileGameIn::open_game(const char* level, i32 game_slot, i32 easier_steps, u8 from_file) {
  reset_state();
  // The game loads, lays the board out through layout_board and shows the
  // panel through open_game(slot).
  tile_game.start(level, game_slot, easier_steps, from_file);
}

void TileGameIn::open_game(i32 game_slot) {
  slot = game_slot;
  show();
}

void TileGameIn::close_game() {
  tile_game.reset(true);
  tile_game_win_lose_panel.close();
  hide();
}

void TileGameIn::end_game() {
  // The score must be read before close_game, which resets the game and its score.
  game.finish_tile_game(slot, tile_game.result_score());
  close_game();
}

void TileGameIn::restart(i32 easier) { game.restart_tile_game(slot, easier != 0); }

void TileGameIn::set_results(const TileResults& r) {
  tile_game_win_lose_panel.set_results(r.tiles_cleared, r.goal_tiles_cleared, r.optionals_collected, i32(r.elapsed_ms),
                                       r.time_bonus, r.total, r.celebrity_gain, r.new_rating);
}

void TileGameIn::open_results(i32 mode) { tile_game_win_lose_panel.open(mode); }

// ---- the board's places -------------------------------------------------------------

void TileGameIn::layout_board(TileGame& g) {
  const i32 sw = screen_layout.width;
  const i32 rows = g.row_count(), cols = g.col_count();
  // The grid is centred in a square of side kBoardSide, so a level with fewer rows or columns gets
  // even margins.
  board_x1 = (sw - kBoardSide) / 2 + (kBoardSide - kCell * cols) / 2;
  board_x2 = board_x1 + kCell * cols;
  board_y1 = (kBoardSide - kCell * rows) / 2 + kBoardTop;
  board_y2 = board_y1 + kCell * rows;
  i32* rect = g.board_rect;
  // Starts inside out, so that the first place sets all four edges and later ones widen them. With
  // no rows or columns it stays that way.
  rect[0] = x2, rect[1] = y2, rect[2] = 0, rect[3] = 0;
  for (i32 r = 0; r < rows; ++r)
    for (i32 k = 0; k < cols; ++k) {
      // Row 0 is the bottom row: its lower edge is board_y2, and higher rows have smaller y.
      const i32 x = board_x1 + kCell * k, y = board_y2 - kCell - kCell * r;
      if (TileCell* c = g.cell(r, k)) {
        c->set_home_rect(x, y, x + kCell, y + kCell);
        c->reset_position();
        c->swapping = c->falling = 0;
      }
      // Outside the test above, so a place without a cell still counts toward the rectangle.
      rect[0] = std::min(rect[0], x), rect[1] = std::min(rect[1], y);
      rect[2] = std::max(rect[2], x + kCell), rect[3] = std::max(rect[3], y + kCell);
    }
}

// Slots lie 60 pixels apart. With base_x at 140, k = 1 gives x = 150 and k = 2 gives 210.
void TileGameIn::goal_slot_centre(i32 k, i32& x, i32& y) {
  x = base_x + 60 * k - 50;
  y = base_y + 51;
}

void TileGameIn::optional_slot_centre(i32 k, i32& x, i32& y) {
  x = base_x + 60 * k - 90;
  y = base_y + 147;
}

// An index out of range gives a rectangle of -1 in all four places.
void TileGameIn::tool_button_rect(i32 i, i32 rect[4]) {
  if (i < 0 || i >= kTools) {
    rect[0] = rect[1] = rect[2] = rect[3] = -1;
    return;
  }
  const Button2D& b = tool_buttons[i];
  rect[0] = b.x1, rect[1] = b.y1, rect[2] = b.x2, rect[3] = b.y2;
}

void TileGameIn::show_combo(i32 cx1, i32 cy1, i32 cx2, i32 cy2, i32 count) {
  // A count of zero or less leaves a banner that is already running untouched; a positive one
  // restarts it from small and transparent.
  if (count <= 0) return;
  combo_shown = 1;
  combo_rect[0] = cx1, combo_rect[1] = cy1, combo_rect[2] = cx2, combo_rect[3] = cy2;
  combo_count = count;
  combo_scale = 0.5f;
  combo_alpha = 0;
  combo_fade_ms = sys.game_ms + kComboFadeMs;
  combo_end_ms = sys.game_ms + kComboEndMs;
}

// Both edges of a cell count as inside, and the first match wins. A point on a shared edge
// therefore belongs to the lower column or row: x = board_x1 + kCell is column 0. Outside the
// grid, or with no level loaded, the result is null.
TileCell* TileGameIn::cell_at(i32 x, i32 y) const {
  const i32 rows = tile_game.row_count(), cols = tile_game.col_count();
  i32 col = -1, row = -1;
  for (i32 k = 0; k < cols && col < 0; ++k)
    if (board_x1 + kCell * k <= x && x <= board_x1 + kCell * k + kCell) col = k;
  for (i32 r = 0; r < rows && row < 0; ++r)
    if (board_y2 - kCell * r - kCell <= y && y <= board_y2 - kCell * r) row = r;
  return row < 0 || col < 0 ? nullptr : tile_game.cell(row, col);
}

// ---- selection and tools ---------------------------------------------------------------

void TileGameIn::select(i32 row, i32 col) {
  sel_row = row;
  sel_col = col;
  // A position off the board is stored but does not count as a selection.
  has_selection = row >= 0 && row < tile_game.row_count() && col >= 0 && col < tile_game.col_count();
}

// Neighbours share a side. From row 2, column 3, the cell at row 2, column 4 qualifies, but the
// diagonal one at row 3, column 4 does not.
bool TileGameIn::is_next_to_selected(i32 row, i32 col) const {
  return (row == sel_row && std::abs(col - sel_col) == 1) || (col == sel_col && std::abs(row - sel_row) == 1);
}

bool TileGameIn::in_tool_area(i32 row, i32 col) const {
  if (tool == kNoTool || !tile_game.cell(row, col)) return false;
  const TileCell* hovered = cell_at(mouse.x, mouse.y);
  if (!hovered) return false;
  // The area follows the pointer: a whole row, a whole column, or the block of three by three
  // around the hovered cell, cut off at the board's edge. The other tools act as soon as they are
  // picked and have no area.
  switch (tool) {
    case 0:
      return row == hovered->row;
    case 1:
      return col == hovered->col;
    case 2:
      return std::abs(row - hovered->row) <= 1 && std::abs(col - hovered->col) <= 1;
    default:
      return false;
  }
}

bool TileGameIn::is_hover_selectable(i32 row, i32 col) const {
  const TileCell* c = cell_at(mouse.x, mouse.y);
  return c && c->row == row && c->col == col && !c->pass_through && !c->is_empty() && !c->is_frozen();
}

bool TileGameIn::is_selectable(const TileCell& c) {
  return c.visible && c.active && !c.is_frozen() && !c.pass_through && !c.is_empty();
}

// Looser than is_selectable: an empty or pass-through cell can be the second of a pair as far as
// this test goes, and can_swap decides after it.
bool TileGameIn::is_swappable(const TileCell& c) { return c.visible && c.active && !c.is_frozen(); }

// Tools 0 to 2 are held until a press on the board gives them a cell. Tools 3 and 4 are used at
// once with no cell, and if the game refuses, the tool held before stays. The selection is dropped
// either way, so the next press does not finish an old swap.
void TileGameIn::pick_tool(i32 i) {
  if (i < 0 || i >= kTools) return;
  if (i <= 2) {
    tool = i;
  } else if (tile_game.use_tool(i, -1, -1)) {
    tool = kNoTool;
  }
  select(-1, -1);
}

void TileGameIn::play_click() { sound_man.play_sound("I_BUTTON", 0, 0, 0); }

// ---- input -------------------------------------------------------------------------------

namespace {

bool left_press_in_board(const TileGameIn& p) {
  return mouse.click_count_in_area(p.board_x1, p.board_y1, p.board_x2, p.board_y2, 0) != 0;
}

// Uses where the button went down, not where the pointer is now, so a quick movement does not
// change the cell.
TileCell* pressed_cell(const TileGameIn& p) { return p.cell_at(mouse.press_x(0), mouse.press_y(0)); }

bool right_press() { return mouse.click_count(1) != 0; }

}  // namespace

bool TileGameIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  if (tile_game.tutorial) return tutorial_input();
  if (tutor.is_note_shown() && tutor.next_button.detect()) {
    tutor.note_shown = 0;
    // The box goes home: it was moved only to keep the frozen cell in view.
    tutor.set_box(tutor.home_x, tutor.home_y, -1, -1);
    // Undoes the pause made by update_frozen_note.
    tile_game.resume();
    return true;
  }
  bool taken = false;
  if (result_or_notice_input(taken)) return taken;
  // Not taken, so the input stays available to others while the game is over or paused.
  if (tile_game.finished() || tile_game.is_paused()) return false;
  // While a tool is held, the panel takes the input and no swap can start. A right press puts the
  // tool away, and a use that the game refuses keeps it in hand.
  if (tool != kNoTool) {
    if (right_press()) {
      tool = kNoTool;
    } else if (left_press_in_board(*this)) {
      const TileCell* c = pressed_cell(*this);
      if (c && c->active && tile_game.use_tool(tool, c->row, c->col)) tool = kNoTool;
    }
    return true;
  }
  if (TileCell* hovered = cell_at(mouse.x, mouse.y))
    if (!hovered->hover && !hovered->pass_through && !hovered->is_frozen()) hovered->start_hover();
  if (right_press()) {
    select(-1, -1);
    return true;
  }
  // Swaps wait until the board is at rest, but the tool buttons below are tested in the other
  // states too.
  if (tile_game.waiting_for_player()) {
    bool moved = false;
    const bool answer = board_move(false, moved);
    if (moved) return answer;
  }
  for (i32 i = 0; i < kTools; ++i)
    if (tool_buttons[i].detect() && tile_game.tool_charge(i) >= 100) pick_tool(i);
  return false;
}

// A tutorial's swap of the pointed pair ends its first step.
// The result panel takes the input while it shows; a pending reshuffle
// notice takes all of it, starting the spin at once or, with its wait
// flag, at a press on the board. True when one of them answered.
bool TileGameIn::result_or_notice_input(bool& taken) {
  if (tile_game_win_lose_panel.is_visible()) {
    // The return value says that the input was dealt with here, while `taken` carries the result
    // panel's own answer, which may be false.
    taken = tile_game_win_lose_panel.dispatch_input(0);
    return true;
  }
  if (!notice || spin_running) return false;
  if (!notice_wait || left_press_in_board(*this)) {
    spin_running = 1;
    notice_wait = 0;
    spin_scale = 1.0f;
  }
  taken = true;
  return true;
}

void TileGameIn::note_swap(bool tutorial) {
  // Normal play passes through without effect. The click path in board_move sets the flag itself,
  // because it plays the sound in both kinds of level.
  if (!tutorial) return;
  tutor.pair_swapped = 1;
  play_click();
}

// A drag while a cell is selected, else a click on the board. `moved` says
// whether either happened (the call's answer is then `taken`).
bool TileGameIn::board_move(bool tutorial, bool& moved) {
  // Assumed true for both branches and taken back at the end when neither applies.
  moved = true;
  // The drag looks at the cell under the pointer on each call. Reaching a neighbour tries the
  // swap, while reaching a selectable cell further off moves the selection there.
  if (has_selection && mouse.button_held(0)) {
    TileCell* t = cell_at(mouse.x, mouse.y);
    if (!t) return true;
    if (tutorial && !tutor.is_pair_cell(t)) return true;
    if (is_next_to_selected(t->row, t->col)) {
      if (is_swappable(*t) && tile_game.can_swap(sel_row, sel_col, t->row, t->col)) {
        tile_game.start_swap(sel_row, sel_col, t->row, t->col);
        note_swap(tutorial);
        select(-1, -1);
      }
    } else if (is_selectable(*t)) {
      select(t->row, t->col);
      if (tutorial) play_click();
    }
    // A drag counts as activity, so it hides the hint and restarts the idle time.
    if (!tutorial) hint_shown = 0, last_action_ms = sys.game_ms;
    return true;
  }
  if (left_press_in_board(*this)) {
    TileCell* c = pressed_cell(*this);
    // `moved` stays true here: the press was on the board but is not reported as taken.
    if (!c || (tutorial && !tutor.is_pair_cell(c))) return false;
    // Reached with a selection when the button is no longer held, since the drag branch answers
    // otherwise. A press on a cell that is not a neighbour just drops the selection.
    if (has_selection) {
      if (is_next_to_selected(c->row, c->col) && tile_game.can_swap(sel_row, sel_col, c->row, c->col)) {
        tile_game.start_swap(sel_row, sel_col, c->row, c->col);
        if (tutorial)
          tutor.pair_swapped = 1;
        else
          last_action_ms = sys.game_ms;
        play_click();
      }
      select(-1, -1);
    } else if (is_selectable(*c)) {
      select(c->row, c->col);
      play_click();
    }
    return true;
  }
  moved = false;
  return false;
}

// In a tutorial level only the pointed pair reacts. The next button answers
// only in the steps that show it (a click where it hides would run the
// steps past their end). The result panel and the reshuffle notice are
// handled here too, so a level won early can be left and a board without
// a move after the pointed swap spins and the tutorial goes on.
bool TileGameIn::tutorial_input() {
  if (tutor.shows_button() && tutor.next_button.detect()) {
    tutor.advance(1);
    return true;
  }
  bool taken = false;
  if (result_or_notice_input(taken)) return taken;
  // Without a pointed pair the board does not react at all.
  if (!tutor.has_pair()) return false;
  if (TileCell* hovered = cell_at(mouse.x, mouse.y))
    if (tutor.is_pair_cell(hovered) && !hovered->hover && !hovered->pass_through && !hovered->is_frozen())
      hovered->start_hover();
  if (right_press()) {
    select(-1, -1);
    return true;
  }
  if (!tile_game.waiting_for_player()) return false;
  bool moved = false;
  return board_move(true, moved) && moved;
}

// ---- the frame step -----------------------------------------------------------------------

void TileGameIn::update_frozen_note() {
  // Never in a tutorial level: its input and drawing have no note.
  // The flags before the variable's look-up: this runs every frame.
  if (tile_game.tutorial || !tile_game.has_frozen_cell || !tile_game.waiting_for_player() ||
      campaign_vars.find(kFrozenVar))
    return;
  // Pausing keeps the level's time from running while the note is read; the note's next button
  // resumes it.
  tile_game.pause();
  tutor.note_shown = 1;
  if (const TileCell* c = tile_game.cell(tile_game.frozen_row, tile_game.frozen_col)) tutor.avoid_cell(c);
  // Stored at once, so the test above stops the note from coming up again.
  campaign_vars.add(kFrozenVar);
}

void TileGameIn::update() {
  update_frozen_note();
  // The hint, banner and spin stand still too while the note is up.
  if (tutor.is_note_shown()) return;
  if (visible && !tile_game.finished()) update_animations();
  tile_game_win_lose_panel.update();
}

void TileGameIn::update_animations() {
  const u32 now = sys.game_ms;
  // Two waits must both be over: the time since the last action and the gap since the last hint. A
  // player who stays idle therefore sees the hint come and go.
  if (!hint_shown && now - last_action_ms > kIdleHintMs && now - hint_end_ms > kHintGapMs) {
    hint_shown = 1;
    hint_start_ms = now;
  } else if (hint_shown && now - hint_start_ms > kHintShowMs) {
    hint_shown = 0;
    hint_end_ms = now;
  }
  // Moving the end time along as well makes the gap start afresh when the tutorial ends.
  if (tile_game.tutorial) hint_shown = 0, hint_end_ms = now;
  if (combo_shown) {
    combo_scale += 0.01f;
    // Goes up by 10 per call until the fade time, then down. From 0, the 26th call gives 260,
    // which the clamp cuts to 255.
    combo_alpha += now < combo_fade_ms ? 10 : -10;
    combo_alpha = Misc::clamp_int(combo_alpha, 0, 255);
    if (now >= combo_end_ms) combo_shown = 0, combo_end_ms = 0;
  }
  // Runs up and down between 0 and 255 in steps of 5, so each direction takes 51 calls.
  if (pulse_falling) {
    pulse -= 5;
    if (pulse < 1) pulse = 0, pulse_falling = 0;
  } else {
    pulse += 5;
    if (pulse >= 255) pulse = 255, pulse_falling = 1;
  }
  spin_angle = spin_angle > 360.0f ? 0.0f : spin_angle + 0.1f;
  // The spin shrinks from 1 to 0 and grows back, about 100 calls each way. The turning point at
  // zero clears the notice and resumes the game, so play goes on while the scale is still growing.
  if (spin_running) {
    if (spin_shrinking) {
      spin_scale -= 0.01f;
      if (spin_scale <= 0) {
        spin_scale = 0;
        spin_shrinking = 0;
        notice = 0;
        tile_game.resume();
      }
    } else {
      spin_scale += 0.01f;
      if (spin_scale >= 1.0f) spin_scale = 1.0f, spin_shrinking = 1, spin_running = 0;
    }
    // Repeated throughout the spin, so the idle time starts only when it ends.
    hint_shown = 0;
    last_action_ms = now;
  }
  if (tile_game.tutorial) tutor.update();
}
