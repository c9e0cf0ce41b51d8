/*
 * Runs the tile-game tutorial as a step counter that update() advances by watching the board, and
 * draws the matching box, text and arrows. Steps 0 to 2 wait for a hinted swap and for the board
 * to settle, steps 3, 5 and 7 wait for the next button, and steps 4 and 6 only place the box for
 * the step after them. Step 8 hands the slot over to its second level. The frozen-cell note shares
 * the box and button, and while it is shown the steps stand still. init() must run before drawing
 * and release() gives the texture back.
 */
#include "play/minigame/tile_tutor.h"

#include <algorithm>

#include "api/panels_api.h"
#include "api/steps.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "game/game.h"
#include "gfx/texture_manager.h"
#include "path/spatial_index.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_in.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_2d.h"

namespace {

constexpr ColorRGBA kTutorWhite{255, 255, 255, 255};
constexpr ColorRGBA kTutorBlack{0, 0, 0, 255};
constexpr ColorRGBA kTutorPaper{250, 244, 224, 235};
constexpr ColorRGBA kTutorEdge{120, 90, 50, 255};
// The next button's size when the set has no picture of it.
constexpr i16 kPlainButton = 28;

const char* tutor_text(i32 n) { return txt_tgame.get_text("TUTORIAL", n); }

// Without the arrow pictures the pointed-at things get a blinking frame.
void outline(i32 x1, i32 y1, i32 x2, i32 y2) {
  constexpr ColorRGBA kMark{255, 140, 0, 255};
  constexpr i32 t = 3;
  // The top and bottom bars run 3 pixels past both sides and so fill the corners, which lets the
  // side bars span just y1 to y2.
  view_2d.put_quad(i16(x1 - t), i16(y1 - t), i16(x2 + t), i16(y1), kMark);
  view_2d.put_quad(i16(x1 - t), i16(y2), i16(x2 + t), i16(y2 + t), kMark);
  view_2d.put_quad(i16(x1 - t), i16(y1), i16(x1), i16(y2), kMark);
  view_2d.put_quad(i16(x2), i16(y1), i16(x2 + t), i16(y2), kMark);
}

// The next button: its pictures when the set holds them, else a plain
// framed square, so the tutorial can always go on.
bool draw_tutor_button(Button2D* b, u8 layer) {
  if (!(layer & 1)) return false;
  const BmpRes* set = tile_game_panel.tutor.tutor_set;
  // A pushed button keeps its pressed picture even under the mouse; hovering is tested only after
  // that.
  const char* name = b->pushed ? "nextd" : mouse.in_area(b->x1, b->y1, b->x2, b->y2) ? "nexth" : "nexto";
  if (set && set->find(name)) {
    view_2d.put_bitmap(b->x1, b->y1, name, set, kTutorWhite, 0, 0, 0, -1, -1, -1, -1, 0, b->x2, b->y2);
    return true;
  }
  view_2d.put_quad(b->x1, b->y1, b->x2, b->y2, kTutorEdge);
  view_2d.put_quad(i16(b->x1 + 2), i16(b->y1 + 2), i16(b->x2 - 2), i16(b->y2 - 2),
                   b->pushed ? ColorRGBA{200, 150, 60, 255} : ColorRGBA{240, 190, 80, 255});
  font_verdana_12_bold.put_centre(b->x1, b->y1, b->x2, b->y2, ">", kTutorBlack);
  return true;
}

}  // namespace

// Centres the box in the panel: a width of 800 puts home_x at (800 - 300) / 2 = 250. The button is
// created after the box is placed, because its position is taken from the box.
void TileTutor::init(const Panel2D& panel) {
  tutor_set = panels_api().bitmap_set(BmpStep::tutorial_panel_res);
  tex_tutorin = nullptr;
  home_x = (panel.x2 - panel.x1 - kBoxW) / 2;
  home_y = (panel.y2 - panel.y1 - kBoxH) / 2;
  box_w = kBoxW;
  box_h = kBoxH;
  set_box(home_x, home_y, -1, -1);
  step = 0;
  i16 bw = kPlainButton, bh = kPlainButton;
  if (const BmpImage* up = tutor_set ? tutor_set->find("nexto") : nullptr) bw = i16(up->width), bh = i16(up->height);
  const i16 bx = i16(box_x + kButtonDx), by = i16(box_y + kButtonDy);
  // The far corner is inclusive, so a button 28 wide at x = 100 ends at 127.
  next_button.create_custom(bx, by, i16(bx + bw - 1), i16(by + bh - 1), draw_tutor_button, 1, 0, 0, 1, 1);
  clear_pair();
  target_cell = nullptr;
  note_shown = 0;
}

void TileTutor::release() {
  tutor_set = nullptr;
  if (tex_tutorin) texture_manager.release_texture(tex_tutorin);
  tex_tutorin = nullptr;
  // Zeroed directly, since set_box() ignores values that are not positive.
  box_x = box_y = box_x2 = box_y2 = 0;
  step = 0;
  next_button.destroy();
  clear_pair();
  target_cell = nullptr;
  note_shown = 0;
}

// A value of zero or less keeps the current one, which is why callers pass -1 for the size. The
// far corner is recomputed each time and the button, once created, moves along.
void TileTutor::set_box(i32 x, i32 y, i32 w, i32 h) {
  if (x > 0) box_x = x;
  if (y > 0) box_y = y;
  if (w > 0) box_w = w;
  if (h > 0) box_h = h;
  box_x2 = box_x + box_w;
  box_y2 = box_y + box_h;
  if (next_button.created) next_button.set_rect(i16(box_x + kButtonDx), i16(box_y + kButtonDy), -1, -1);
}

// Moves the box only when it overlaps the cell widened by the margin. It then goes below the cell
// at the home column: a cell ending at y = 200 puts the box at 200 + 24 + 30 = 254.
void TileTutor::avoid_cell(const TileCell* c) {
  if (!c) return;
  if (rect_overlap(c->home[0] - kMargin, c->home[1] - kMargin, c->home[2] + kMargin, c->home[3] + kMargin, box_x, box_y,
                   box_x2, box_y2))
    set_box(home_x, c->home[3] + kMargin + kGap, -1, -1);
}

void TileTutor::set_pair(TileCell* a, TileCell* b) {
  // Takes both cells or neither, so a half-known hint leaves the earlier pair in place.
  if (a && b) pair_a = a, pair_b = b;
}

void TileTutor::clear_pair() {
  pair_a = pair_b = nullptr;
  pair_swapped = 0;
}

// Needs a full pair, as both pointers are read unchecked. It uses the rectangle around both cells,
// so their order does not matter.
void TileTutor::move_off_pair() {
  const i32* a = pair_a->home;
  const i32* b = pair_b->home;
  const i32 left = std::min(a[0], b[0]) - kMargin, top = std::min(a[1], b[1]) - kMargin;
  const i32 right = std::max(a[2], b[2]) + kMargin, bottom = std::max(a[3], b[3]) + kMargin;
  if (rect_overlap(left, top, right, bottom, box_x, box_y, box_x2, box_y2)) set_box(home_x, bottom + kGap, -1, -1);
}

// Moves on by at most one step per call. The button steps are left through advance(), not here.
void TileTutor::update() {
  if (note_shown || step > kLastStep) return;
  switch (step) {
    case 0:
      // Asked again on each call until the game has a hint with both cells.
      set_pair(tile_game.hint_cell(0), tile_game.hint_cell(1));
      if (has_pair()) {
        move_off_pair();
        step = 1;
      }
      return;
    case 1:
      // The flag is raised from outside this class. The box goes home once the swap is made, as
      // the arrows are no longer drawn.
      if (pair_swapped) {
        set_box(home_x, home_y, -1, -1);
        step = 2;
        pair_swapped = 0;
      }
      return;
    case 2:
      if (tile_game.waiting_for_player()) {
        clear_pair();
        step = 3;
      }
      return;
    case 4:
      // A level without an optional item jumps from step 4 to step 6, so its text and arrows are
      // skipped.
      target_cell = tile_game.find_optional_cell();
      if (target_cell) {
        set_box(home_x, target_cell->home[3] + kGap, -1, -1);
        step = 5;
      } else {
        step = 6;
      }
      return;
    case 6:
      set_box(home_x, tile_game_panel.tool_buttons[0].y2 + kGap, -1, -1);
      step = 7;
      return;
    case 8:
      finish();
      return;
    default:
      return;  // 3, 5 and 7 wait for the next button
  }
}

// Replaces the tutorial with the slot's second level and starts it. A slot outside the range
// starts nothing, but the step and the box are still reset.
void TileTutor::finish() {
  tile_game_panel.reset_state();
  const i32 slot = tile_game_panel.slot;
  if (const TileGameSlot* s = slot >= 0 && slot < Game::kTileSlots ? &game.tile_games[slot] : nullptr) {
    // Copied first: set_tile_game writes over the slot it reads.
    char level[TileGameSlot::kNameSize];
    std::copy(std::begin(s->second_file), std::end(s->second_file), level);
    game.set_tile_game(slot, level, s->second_flag, false);
    game.start_tile_game(slot);
  }
  step = 0;
  set_box(home_x, home_y, -1, -1);
}

// ---- drawing -------------------------------------------------------------------------

bool TileTutor::arrows_on() { return (sys.game_ms / 1000) % 2 == 1; }

void TileTutor::put(const char* name, i32 x, i32 y, i32 x2, i32 y2) {
  view_2d.put_bitmap(i16(x), i16(y), name, tutor_set, kTutorWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2), i16(y2));
}

void TileTutor::draw_steps(u8 layer) {
  // Steps that only wait or reposition the box draw nothing.
  if (step != 1 && !shows_button()) return;
  const bool has_button = shows_button();
  // Pictures and text belong to separate layer passes: a call with both bits set draws only the
  // pictures.
  if (layer & 1) {
    draw_box();
    if (has_button) next_button.paint(7);
    switch (step) {
      case 1:
        draw_pair_arrows();
        break;
      case 3:
        draw_goal_arrows();
        break;
      case 5:
        draw_optional_arrows();
        break;
      default:
        draw_tool_arrows();
        break;
    }
  } else if (layer & 4) {
    // The odd steps 1, 3, 5 and 7 map to texts 1 to 4. Text 5 belongs to the frozen-cell note, and
    // 6 and 7 are button labels.
    draw_text(tutor_text((step + 1) / 2));
    if (step == 7)
      put_label(tutor_text(6), 90);
    else if (has_button)
      put_label(tutor_text(7), 35);
  }
}

void TileTutor::draw_note(u8 layer) {
  if (layer & 1) {
    draw_box();
    next_button.paint(7);
    draw_frozen_arrows();
  } else if (layer & 4) {
    draw_text(tutor_text(5));
    put_label(tutor_text(7), 35);
  }
}

void TileTutor::put_label(const char* text, i32 dx) {
  font_verdana_10_bold.put(i16(next_button.x1 - dx), i16(next_button.y1 + 1), text, kTutorWhite);
}

void TileTutor::draw_box() {
  const i32 x = box_x, y = box_y;
  if (!tutor_set || !tutor_set->find("TL")) {
    // No pictures: a plain framed box keeps the text readable.
    view_2d.put_quad(i16(x), i16(y), i16(x + kBoxW), i16(y + kBoxH), kTutorEdge);
    view_2d.put_quad(i16(x + 3), i16(y + 3), i16(x + kBoxW - 3), i16(y + kBoxH - 3), kTutorPaper);
    return;
  }
  // Fetched on the first draw that needs it and kept until release().
  if (!tex_tutorin) tex_tutorin = texture_manager.get_texture("TUTORIN", TextureManager::kKind2D, 0, 0);
  struct Piece {
    const char* name;
    i32 fx, fy, tx, ty;
  };
  // The pieces tile the box without gaps, cut at x = 16 and 276 and at y = 16 and 156. The sizes
  // are fixed, so a size given to set_box() does not stretch the picture.
  static constexpr Piece kTutorPieces[] = {
      {"TL", 0, 0, 16, 16},    {"T", 16, 0, 276, 16},     {"TR", 276, 0, 300, 16},
      {"L", 0, 16, 16, 156},   {"1PX", 16, 16, 276, 156}, {"R", 276, 16, 300, 156},
      {"BL", 0, 156, 16, 200}, {"B", 16, 156, 276, 200},  {"BR", 276, 156, 300, 200},
  };
  for (const Piece& p : kTutorPieces) put(p.name, x + p.fx, y + p.fy, x + p.tx, y + p.ty);
}

void TileTutor::draw_text(const char* text) {
  font_verdana_12_bold.put_paragraph_vcentre(i16(box_x + 20), i16(box_y + 40), i16(box_x2 - 20), i16(box_y + 140), text,
                                             kTutorBlack);
}

bool TileTutor::has_arrows() const { return tutor_set && tutor_set->find("right"); }

void TileTutor::draw_pair_arrows() {
  if (!has_pair() || !arrows_on()) return;
  if (!has_arrows()) {
    for (const TileCell* c : {pair_a, pair_b}) outline(c->home[0], c->home[1], c->home[2], c->home[3]);
    return;
  }
  if (pair_a->row == pair_b->row) {
    // The pair may come in either order, so the left cell is found by column and the other one by
    // comparing addresses.
    const TileCell& l = pair_a->col < pair_b->col ? *pair_a : *pair_b;
    const TileCell& r = &l == pair_a ? *pair_b : *pair_a;
    put("right", l.home[0] - 24, l.home[1] + 10);
    put("left", r.home[2], l.home[1] + 10);
    put("down", l.home[0] + 10, l.home[1] - 24);
    put("down", r.home[0] + 10, r.home[1] - 24);
    put("up", l.home[0] + 10, l.home[3]);
    put("up", r.home[0] + 10, r.home[3]);
    return;
  }
  const TileCell& u = *pair_a;
  const TileCell& d = *pair_b;
  put("right", u.home[0] - 24, u.home[1] + 10);
  put("right", d.home[0] - 24, d.home[1] + 10);
  put("left", u.home[2], u.home[1] + 10);
  put("left", d.home[2], d.home[1] + 10);
  put("down", u.home[0] + 10, u.home[1] - 24);
  put("up", u.home[0] + 10, d.home[3]);
}

void TileTutor::draw_goal_arrows() {
  if (!arrows_on()) return;
  i32 cx = 0, cy = 0, lx = 0, ly = 0;
  tile_game_panel.goal_slot_centre(0, cx, cy);
  // The marks span from the first goal slot to the last. They stay 20 pixels off the centres, and
  // the arrows start 24 further out, hence 44.
  tile_game_panel.goal_slot_centre(tile_game.goal_type_count - 1, lx, ly);
  if (!has_arrows()) return outline(cx - 20, cy - 20, lx + 20, ly + 20);
  put("rightd", cx - 44, cy - 44);
  put("upr", cx - 44, cy + 20);
  put("downl", lx + 20, ly - 44);
  put("leftu", lx + 20, ly + 20);
}

void TileTutor::arrows_around(const TileCell& c) {
  if (!has_arrows()) return outline(c.home[0], c.home[1], c.home[2], c.home[3]);
  put("rightd", c.home[0] - 24, c.home[1] - 24);
  put("downl", c.home[2], c.home[1] - 24);
  put("upr", c.home[0] - 24, c.home[3]);
  put("leftu", c.home[2], c.home[3]);
}

void TileTutor::draw_optional_arrows() {
  if (target_cell && arrows_on()) arrows_around(*target_cell);
}

void TileTutor::draw_frozen_arrows() {
  // The cell is looked up by its stored row and column on each draw, so no pointer to it is kept
  // here.
  const TileCell* c = tile_game.has_frozen_cell ? tile_game.cell(tile_game.frozen_row, tile_game.frozen_col) : nullptr;
  if (c && arrows_on()) arrows_around(*c);
}

void TileTutor::draw_tool_arrows() {
  if (!arrows_on()) return;
  const Button2D& first = tile_game_panel.tool_buttons[0];
  // Only the first and last tool buttons are read; the marks enclose what lies between them.
  const Button2D& fifth = tile_game_panel.tool_buttons[TileGameIn::kTools - 1];
  if (!has_arrows()) return outline(first.x1, first.y1, fifth.x2, fifth.y2);
  put("rightd", first.x1 - 24, first.y1 - 24);
  put("upr", first.x1 - 24, first.y2);
  put("downl", fifth.x2, fifth.y1 - 24);
  put("leftu", fifth.x2, fifth.y2);
}
