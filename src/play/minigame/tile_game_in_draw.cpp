// The tile-game panel's drawing: board, tiles, boxes, shelf, timer, hint,
// notice, combo banner, score, then the overlay and the result panel.
#include <cstdio>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/ingred_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_end_in.h"
#include "play/minigame/tile_game_in.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {

// Paints the tile-game panel from the state held in tile_game and in the panel itself. Draw is the
// entry point and works back to front, from the board and its tiles through the side elements to
// the tutorial overlay and the result panel, so a later step covers an earlier one. Pictures are
// found by name, and most names are put together at run time from a stem and a suffix, so a
// renamed picture breaks code that never spells its full name. The game is mainly read here, but
// each draw also moves the points popups one step on.
constexpr ColorRGBA kTileWhite{255, 255, 255, 255};
constexpr ColorRGBA kTileBlack{0, 0, 0, 255};
constexpr ColorRGBA kTileGreen{0, 192, 0, 255};
constexpr i16 kBlend = 2;  // the alpha option of every drawing whose alpha changes
// The index is the tool number used everywhere: the button's tag, the argument of tool_charge and
// the offset into the texts from 5 and from 10. The order must not change without those.
// draw_tool_button adds "_di", "_u", "_o" or "_d" to get the picture.
constexpr const char* kToolNames[TileGameIn::kTools] = {"spoon", "scope", "knife", "clock", "set"};
constexpr size_t kTipTitle = 48, kTipBody = 128;

// Clamps instead of wrapping: 260 gives 255 and -5 gives 0, where a bare cast to u8 would give 4
// and 251 and make the picture flash.
ColorRGBA faded(i32 alpha) { return {255, 255, 255, u8(Misc::clamp_int(alpha, 0, 255))}; }

// An image stretched over (x, y)-(x2, y2), or at natural size with -1.
void put_image(const BmpRes* set, const char* name, i32 x, i32 y, i32 x2 = -1, i32 y2 = -1,
               ColorRGBA colour = kTileWhite, i16 alpha_mode = 0, i16 rotation = 0, float angle = 0) {
  // x2 and y2 are independent, so a caller may stretch one axis and leave the other at natural
  // size with -1, as the title bar and the time bar do. The four fixed -1 keep the whole picture;
  // draw_tool_button calls put_bitmap itself because it needs only part of one.
  view_2d.put_bitmap(i16(x), i16(y), name, set, colour, 0, alpha_mode, 0, -1, -1, -1, -1, rotation, i16(x2), i16(y2),
                     angle);
}

const char* tgame_text(i32 n) { return txt_tgame.get_text("TGAME", n); }

// The stem of an ingredient's tile pictures; empty for none.
const char* picture_stem(i32 type) { return type && ingred_res.has_id(type) ? ingred_res[type].text : ""; }

}  // namespace

// Drops leading zeros but keeps inner ones: 205 gives 2, 0, 5 and 40 gives 4, 0, while 0 still
// gives one digit. Entries of digits past the returned count are left untouched. Meant for 0 to
// 999, as anything larger would not fit the single-digit pictures.
i32 TileGameIn::popup_digits(i32 value, i32 digits[3]) {
  const i32 hundreds = value / 100, tens = (value - 100 * hundreds) / 10, units = value - 100 * hundreds - 10 * tens;
  const i32 n = hundreds > 0 ? 3 : tens > 0 ? 2 : 1;
  const i32 all[3] = {hundreds, tens, units};
  for (i32 i = 0; i < n; ++i) digits[i] = all[3 - n + i];
  return n;
}

// Frames count from 1, and the eleven entries swing the tile left, back through upright and then
// right. Any frame outside 1 to 11 gives the upright picture, so a counter that runs past the end
// simply stops the tilt.
const char* TileGameIn::hover_suffix(i32 frame) {
  static constexpr const char* kHoverSuffixes[] = {"l1", "l2", "l3", "l2", "l1", "0", "r1", "r2", "r3", "r2", "r1"};
  return frame >= 1 && frame <= 11 ? kHoverSuffixes[frame - 1] : "0";
}

// The panel's own elements are painted only when bit 0 of layer is set. The tutorial, the note and
// the result panel get every call with the layer passed on, and decide for themselves.
bool TileGameIn::Draw(u8 layer) {
  if (!tex_tilegame) tex_tilegame = texture_manager.get_texture("TILEGAME", TextureManager::kKind2D, 0, 0);
  if (!tex_ingrprev) tex_ingrprev = texture_manager.get_texture("INGRPREV", TextureManager::kKind2D, 0, 0);
  if (layer & 1) {
    // Must come before draw_board, which builds names such as "base_gy" and "mapbg5gy" from it.
    std::snprintf(theme, sizeof theme, "gy");
    if (tile_game.row_count() > 0 && tile_game.col_count() > 0) {
      draw_board();
      draw_cells();
    }
    draw_boxes();
    put_image(tile_set, "shelf", (screen_layout.width - 1024) / 2 + 347, 0);
    for (Button2D& b : tool_buttons) b.paint(layer);
    draw_timer();
    draw_hint();
    // Drawn after the tiles so that the text stays readable on top of them.
    if (notice_wait) {
      const i32* r = tile_game.board_rect;
      font_poster_bodoni_20.put_centre(i16(r[0]), i16(r[1]), i16(r[2]), i16(r[3]), tgame_text(4), kTileBlack);
    }
    draw_combo();
    draw_score();
  }
  // The two overlays exclude each other: during a tutorial level the note is not drawn even if it
  // is marked as shown.
  if (tile_game.tutorial)
    tutor.draw_steps(layer);
  else if (tutor.is_note_shown())
    tutor.draw_note(layer);
  // Stays last so that the result panel covers everything else, the tutorial included.
  tile_game_win_lose_panel.dispatch_draw(layer);
  return true;
}

// ---- the board ---------------------------------------------------------------------------

void TileGameIn::draw_board() {
  // Lays the frame and the base square under each open cell. Pass-through cells get neither, which
  // makes them look like gaps in the board although draw_cells still handles them.
  char base[16];
  std::snprintf(base, sizeof base, "base_%s", theme);
  for (i32 r = 0; r < tile_game.row_count(); ++r)
    for (i32 k = 0; k < tile_game.col_count(); ++k) {
      const TileCell* c = tile_game.cell(r, k);
      if (!c || !c->visible || c->pass_through) continue;
      draw_map_frame(r, k, 10, 3);
      const i32 hx = c->home[0], hy = c->home[1];
      if (!spin_running) {
        put_image(tile_set, base, hx, hy, hx + kCell, hy + kCell);
        continue;
      }
      // Resizes about the cell's centre: at scale 0.5 the side is 22 and the corner moves by 11 on
      // both axes. The frame drawn above does not spin.
      const i32 sw = i32(kCell * spin_scale), nx = hx - (sw - kCell) / 2, ny = hy - (sw - kCell) / 2;
      put_image(tile_set, base, nx, ny, nx + sw, ny + sw, kTileWhite, 0, 0, spin_angle);
    }
}

// Draws the cell's background and a border strip of thickness m on each side without a neighbour.
// The strip reaches o pixels into the cell to hide the seam: with 10 and 3 the upper one runs from
// 7 above the cell's edge to 3 below it.
void TileGameIn::draw_map_frame(i32 row, i32 col, i32 m, i32 o) {
  const TileCell* c = tile_game.cell(row, col);
  if (!c) return;
  // A missing neighbour counts as open too, so the board's outer rim gets its border without a
  // special case.
  auto open = [](const TileCell* n) { return !n || !n->visible || n->pass_through; };
  // Rows count from the bottom of the board, so row + 1 is the cell above on the screen.
  const bool up = open(tile_game.cell(row + 1, col)), down = open(tile_game.cell(row - 1, col));
  const bool left = open(tile_game.cell(row, col - 1)), right = open(tile_game.cell(row, col + 1));
  const bool up_left = open(tile_game.cell(row + 1, col - 1)), up_right = open(tile_game.cell(row + 1, col + 1));
  const bool down_left = open(tile_game.cell(row - 1, col - 1)), down_right = open(tile_game.cell(row - 1, col + 1));
  const i32 x1h = c->home[0], y1h = c->home[1], x2h = c->home[2], y2h = c->home[3];
  struct Piece {
    char digit;
    bool drawn;
    i32 x1, y1, x2, y2;
  };
  // The digits follow a numeric keypad: 5 is the middle, 8 up, 2 down, 7 the upper left corner. A
  // corner is drawn only when both adjoining sides and the diagonal are open, otherwise it would
  // paint over a neighbour's cell.
  const Piece pieces[] = {
      {'5', c->visible != 0, x1h, y1h, x2h, y2h},
      {'8', up, x1h, y1h - m + o, x2h, y1h + o},
      {'2', down, x1h, y2h - o, x2h, y2h - o + m},
      {'4', left, x1h - m + o, y1h, x1h + o, y2h},
      {'6', right, x2h - o, y1h, x2h - o + m, y2h},
      {'7', up_left && up && left, x1h - m + o, y1h - m + o, x1h + o, y1h + o},
      {'9', up_right && up && right, x2h - o, y1h - m + o, x2h - o + m, y1h + o},
      {'1', down_left && down && left, x1h - m + o, y2h - o, x1h + o, y2h - o + m},
      {'3', down_right && down && right, x2h - o, y2h - o, x2h - o + m, y2h - o + m},
  };
  char name[16];
  for (const Piece& p : pieces) {
    if (!p.drawn) continue;
    std::snprintf(name, sizeof name, "mapbg%c%s", p.digit, theme);
    put_image(tile_set, name, p.x1, p.y1, p.x2, p.y2);
  }
}

void TileGameIn::draw_cells() {
  const bool waiting = tile_game.waiting_for_player();
  for (i32 r = 0; r < tile_game.row_count(); ++r)
    for (i32 k = 0; k < tile_game.col_count(); ++k) {
      TileCell* c = tile_game.cell(r, k);
      if (!c || !c->visible) continue;
      // Turns the bottom-up row into a top-down screen position: row 0 starts 44 above board_y2,
      // row 1 starts 88 above it.
      const i32 x = board_x1 + kCell * k, y = board_y2 - kCell - kCell * r;
      // Only one highlight is drawn per cell, and the order sets which: the armed tool's area
      // beats the selection, which beats the hover. It goes under the tile, so it shows as a glow
      // around it.
      if (in_tool_area(r, k))
        put_image(tile_set, "tilebg_g", x + 2, y + 2, x + 42, y + 42, faded(pulse), kBlend);
      else if (is_selected(r, k))
        put_image(tile_set, "tilebg_y", x + 2, y + 2, x + 42, y + 42);
      else if (is_hover_selectable(r, k) && waiting)
        put_image(tile_set, "tilebg_y", x + 2, y + 2, x + 42, y + 42, faded(pulse), kBlend);
      // A moving tile is drawn at its own running position. The others use the grid place, and
      // while the board spins they also lose the optional background and the hover tilt.
      if (c->swapping || c->falling)
        draw_tile(c->pos[0], c->pos[1], c->pos[2], c->pos[3], c->type, c->layers, c->is_optional(), c->active, 0, 0, 0,
                  1.0f);
      else if (spin_running)
        draw_tile(x, y, x + kCell, y + kCell, c->type, c->layers, 0, c->active, 0, 0, spin_angle, spin_scale);
      else
        draw_tile(x, y, x + kCell, y + kCell, c->type, c->layers, c->is_optional(), c->active, c->hover,
                  c->hover_frames, 0, 1.0f);
      if (show_popups && c->points >= 1) draw_popup(*c, x, y);
    }
}

// Also used by draw_boxes for the goal and optional pictures, with layers 0 and active 1, so a
// change here shows outside the board as well.
void TileGameIn::draw_tile(i32 tx1, i32 ty1, i32 tx2, i32 ty2, i32 type, i32 layers, u8 optional, u8 active, u8 hover,
                           i32 hover_frames, float angle, float scale) {
  // An inactive cell is a black square with a dash, and its type, background and ice are not
  // looked at.
  if (!active) {
    view_2d.put_quad(i16(tx1), i16(ty1), i16(tx2), i16(ty2), kTileBlack);
    font_verdana_12_bold.put_centre(i16(tx1), i16(ty1), i16(tx2), i16(ty2), "-", kTileWhite);
    return;
  }
  if (optional) put_image(tile_set, "tilebg_b", tx1 + 2, ty1 + 2, tx2 - 2, ty2 - 2);
  if (type != 0) {
    const char* stem = picture_stem(type);
    char name[24];
    // The exact comparison works because callers that want natural size pass the literal 1.0f. A
    // spinning tile whose scale is exactly 1 takes the next branch, which still applies the angle.
    if (scale != 1.0f) {
      const i32 tw = tx2 - tx1, th = ty2 - ty1;
      const i32 sw = i32(float(tw) * scale), sh = i32(float(th) * scale);
      const i32 nx = tx1 - (sw - tw) / 2, ny = ty1 - (sh - th) / 2;
      std::snprintf(name, sizeof name, "%s_0", stem);
      put_image(ingr_set, name, nx, ny, nx + sw, ny + sh, kTileWhite, 0, 0, angle);
    } else if (!hover || !animate_hover) {
      std::snprintf(name, sizeof name, "%s_0", stem);
      put_image(ingr_set, name, tx1 + 2, ty1 + 2, -1, -1, kTileWhite, 0, 0, angle);
    } else {
      // Guards the division against a unit of 0. The + 1 matches hover_suffix, which counts from
      // 1: with a unit of 4, 9 hover frames give 9 / 4 + 1 = 3, the picture "l3".
      const i32 unit = tile_game.hover_unit > 0 ? tile_game.hover_unit : 1;
      std::snprintf(name, sizeof name, "%s_%s", stem, hover_suffix(hover_frames / unit + 1));
      put_image(ingr_set, name, tx1 + 2, ty1 + 2);
    }
  }
  // The first layer is the tile itself and has no ice: 2 layers show "ice1", 3 show "ice2". Drawn
  // last so that it covers the tile.
  if (layers >= 2) {
    char ice[16];
    std::snprintf(ice, sizeof ice, "ice%d", layers - 1);
    put_image(tile_set, ice, tx1 + 1, ty1 + 1);
  }
}

void TileGameIn::put_digit(i32 digit, i32 x, i32 y, i32 dx2, i32 dy2, u8 alpha) {
  char name[16];
  std::snprintf(name, sizeof name, "%d", digit);
  put_image(tile_set, name, x, y, dx2, dy2, faded(alpha), kBlend);
}

// Draws the points and advances their animation by popup_step, so its speed follows the number of
// draws and not the clock. The timer doubles as the alpha: it climbs to 200 while points_shown is
// set, then falls back, and once it is below 0 the popup is switched off.
void TileGameIn::draw_popup(TileCell& c, i32 x, i32 y) {
  i32 digits[3] = {};
  const i32 n = popup_digits(c.points, digits);
  // Centres digits 16 wide on the cell's middle at x + 22: three digits start at x - 2 and end at
  // x + 46.
  const i32 left = x + 22 - 8 * n;
  auto put_digits = [&](i32 top) {
    for (i32 i = 0; i < n; ++i)
      put_digit(digits[i], left + 16 * i, top, left + 16 * i + 16, top + 20, u8(c.points_timer));
  };
  // t runs from 0 to 1 and back to 0. In the first half the top moves from y + 22 to y, in the
  // second from y to y - 22, so the two formulas meet at y and the number rises without a jump.
  const float t = float(c.points_timer) / 200.0f;
  if (c.points_shown && c.points_timer < 200) {
    put_digits(i32(float(y + kCell) - (t + 1.0f) * 22.0f));
    c.points_timer += popup_step;
    if (c.points_timer >= 200) c.points_shown = 0, c.points_timer = 200;
  } else if (!c.points_shown && c.points_timer >= 0) {
    put_digits(i32(float(y) - (1.0f - t) * 22.0f));
    c.points_timer -= popup_step;
  } else {
    c.show_points(0);
  }
}

// ---- the side elements ------------------------------------------------------------------

void TileGameIn::draw_title_bar(i32 bx1, i32 by1, i32 bx2, i32 by2, const char* text) {
  // The end pieces take 15 and 14 pixels, so 31 is the least width that leaves something for the
  // stretched middle. A smaller bar is skipped altogether, text included.
  if (bx1 > bx2 || by1 > by2 || bx2 - bx1 < 31 || by2 - by1 < 26) return;
  put_image(tile_set, "bar_l", bx1, by1, -1, by2);
  put_image(tile_set, "bar_m", bx1 + 15, by1, bx2 - 15, by2);
  put_image(tile_set, "bar_r", bx2 - 14, by1, -1, by2);
  font_verdana_12_bold.put_centre(i16(bx1), i16(by1), i16(bx2), i16(by2), text, kTileWhite);
}

void TileGameIn::draw_boxes() {
  draw_title_bar(base_x, base_y, base_x + 150, base_y + 26, tgame_text(19));
  i32 s = 0;
  for (i32 t = 1; t <= tile_game.type_count(); ++t) {
    const i32 g = tile_game.goal_count(t);
    if (g <= 0) continue;
    // s counts only the goals drawn, so types without a goal leave no gap. With base_x at 140 the
    // boxes start at 70, 130, 190.
    const i32 bx = base_x + 60 * s - 70, by = base_y + 31;
    ++s;
    draw_tile(bx, by, bx + 40, by + 40, t, 0, 0, 1, 0, 0, 0, 1.0f);
    put_image(tile_set, "qtybar", bx - 2, base_y + 76);
    const i32 collected = tile_game.collected_count(t);
    // Collecting more than the goal asks still shows 0: a goal of 10 with 12 collected gives -2,
    // clamped to 0.
    const i32 left = Misc::clamp_int(g - collected, 0, g);
    char text[16];
    std::snprintf(text, sizeof text, "%d", left);
    const i32 qx1 = bx - 2, qy1 = base_y + 76, qx2 = bx + 41, qy2 = base_y + 91;
    // The text is drawn 2 pixels higher than its box, so these offsets are one pixel away from it
    // on each diagonal and form a black outline. A change to that 2 must be made here too.
    static constexpr i32 kQtyShadows[4][2] = {{1, -1}, {1, -3}, {-1, -1}, {-1, -3}};
    for (const auto& d : kQtyShadows)
      font_verdana_10_bold.put_centre(i16(qx1 + d[0]), i16(qy1 + d[1]), i16(qx2 + d[0]), i16(qy2 + d[1]), text,
                                      kTileBlack);
    if (collected < g)
      font_verdana_10_bold.put_centre(i16(qx1), i16(qy1 - 2), i16(qx2), i16(qy2 - 2), text, kTileWhite);
    else
      font_verdana_10_bold.put_centre(i16(qx1), i16(qy1 - 2), i16(qx2), i16(qy2 - 2), "0", kTileGreen);
  }
  draw_title_bar(base_x - 50, base_y + 96, base_x + 170, base_y + 122, tgame_text(20));
  for (i32 k = 1; k <= tile_game.collected_optional_count(); ++k) {
    const i32 bx = base_x + 60 * (k - 1) - 110, by = base_y + 127;
    draw_tile(bx, by, bx + 40, by + 40, tile_game.collected_optional(k), 0, 0, 1, 0, 0, 0, 1.0f);
  }
}

// Being static, it reaches the panel through tile_game_panel. It returns false without drawing
// when bit 0 of layer is clear or the tag is not a tool number.
bool TileGameIn::draw_tool_button(Button2D* b, u8 layer) {
  if (!(layer & 1)) return false;
  const TileGameIn& p = tile_game_panel;
  const i32 i = i32(b->tag);
  if (i < 0 || i >= kTools) return false;
  const i32 charge = tile_game.tool_charge(i);
  char name[16];
  auto image = [&](const char* suffix) {
    std::snprintf(name, sizeof name, "%s%s", kToolNames[i], suffix);
    return name;
  };
  if (charge < 100) {
    put_image(p.tile_set, image("_di"), b->x1, b->y1, b->x2, b->y2);
    const float f = float(charge) / 100.0f;
    if (f > 0 && f < 1) {
      const i32 hb = b->y2 - b->y1;
      // The charge fills the button from the bottom: a height of 40 at charge 25 gives 10 filled
      // rows and e = 30, so rows 30 to 40 of the "_u" picture go over the dimmed one. e serves
      // both as screen offset and as picture row, which lines up only if picture and button are
      // equally tall.
      const i32 e = i32(float(hb) - float(i32(f * float(hb))));
      view_2d.put_bitmap(b->x1, i16(b->y1 + e), image("_u"), p.tile_set, kTileWhite, 0, 0, 0, -1, i16(e), -1, i16(hb),
                         0, b->x2, b->y2);
    }
  } else {
    // An armed tool keeps its pressed look, even under the mouse, until it is no longer the
    // panel's tool.
    const char* suffix = b->pushed || p.tool == i ? "_d" : mouse.in_area(b->x1, b->y1, b->x2, b->y2) ? "_o" : "_u";
    put_image(p.tile_set, image(suffix), b->x1, b->y1, b->x2, b->y2);
  }
  // The tooltip's buffers: longer texts are cut.
  char title[kTipTitle], body[kTipBody];
  std::snprintf(title, sizeof title, "%s", txt_tgame.get_text("TGAME", 5 + i));
  // snprintf returns the length it wanted, not the length it wrote, so the check below keeps the
  // second call from starting past the end when the first text was already cut.
  const i32 used = std::snprintf(body, sizeof body, "%s\n", txt_tgame.get_text("TGAME", 10 + i));
  if (used >= 0 && size_t(used) < sizeof body)
    std::snprintf(body + used, sizeof body - size_t(used), "%s", txt_tgame.get_text("TGAME", 15, charge));
  b->set_help_text(title, body);
  return true;
}

void TileGameIn::draw_timer() {
  char left[32] = {};
  tile_game.format_time_left(left, sizeof left);
  put_image(tile_set, "time_bg", base_x + 560, base_y + 80);
  // The bar is 274 pixels at full time: 30000 of 60000 ms left gives 137. Testing the limit for >
  // 0 avoids dividing by zero, and without a limit the bar is drawn at its natural size.
  if (tile_game.has_time_limit && tile_game.time_limit_ms > 0) {
    const i32 right =
        i32(float(base_x + 565) + 274.0f * float(tile_game.time_left_ms) / float(tile_game.time_limit_ms));
    put_image(tile_set, "time_bar", base_x + 565, base_y + 115, right, -1);
  } else {
    put_image(tile_set, "time_bar", base_x + 565, base_y + 115);
  }
  font_verdana_12_bold.put_centre(i16(base_x + 675), i16(base_y + 90), i16(base_x + 735), i16(base_y + 110), left,
                                  kTileBlack);
}

// Arrows appear only while the game waits for a move, since the hinted cells may change as tiles
// fall.
void TileGameIn::draw_hint() {
  if (!hint_shown || !tile_game.waiting_for_player()) return;
  const TileCell* a = tile_game.hint_cell(0);
  const TileCell* b = tile_game.hint_cell(1);
  if (!a || !b) return;
  // Each arrow sits at the edge facing the other cell. The placing expects cell 0 on the left of
  // cell 1 in a row, or above it on the screen in a column.
  if (a->row == b->row) {
    put_image(tile_set, "arrow_r", a->home[2] - 19, a->home[1] + 7);
    put_image(tile_set, "arrow_l", b->home[0] + 3, a->home[1] + 21);
  } else {
    put_image(tile_set, "arrow_l", a->home[0] + 7, a->home[3] - 19, -1, -1, kTileWhite, 0, 1);
    put_image(tile_set, "arrow_r", a->home[0] + 21, b->home[1] + 3, -1, -1, kTileWhite, 0, 1);
  }
}

void TileGameIn::draw_combo() {
  if (!show_combo_banner || !combo_shown) return;
  const float s = combo_scale;
  const i32 cw = i32(140 * s), ch = i32(38 * s), gap = i32(33 * s), xw = i32(33 * s), xh = i32(36 * s);
  const i32 dw = i32(33 * s), dh = i32(36 * s), dy = i32(2 * s);
  const i32 digits_w = combo_count >= 10 ? 2 * dw : dw;
  // Half of the whole banner's width is taken off the centre, so a second digit widens it evenly
  // to both sides. At scale 0.5 with one digit the width is 70 + 16 + 16 + 16 = 118, starting 59
  // left of the centre.
  i32 x = combo_rect[0] + (combo_rect[2] - combo_rect[0]) / 2 - (cw + gap + xw + digits_w) / 2;
  const i32 y = combo_rect[1] + (combo_rect[3] - combo_rect[1]) / 2 - ch / 2;
  const ColorRGBA colour = faded(combo_alpha);
  put_image(tile_set, "combo", x, y, x + cw, y + ch, colour, kBlend);
  x += cw + gap;
  put_image(tile_set, "cx", x, y + dy, x + xw, y + xh, colour, kBlend);
  x += xw;
  char name[16];
  if (combo_count >= 10) {
    std::snprintf(name, sizeof name, "%d", combo_count / 10);
    put_image(tile_set, name, x, y + dy, x + dw, y + dh, colour, kBlend);
    x += dw;
  }
  std::snprintf(name, sizeof name, "%d", combo_count % 10);
  put_image(tile_set, name, x, y + dy, x + dw, y + dh, colour, kBlend);
}

void TileGameIn::draw_score() {
  put_image(tile_set, "score_bg", base_x + 560 + x1, base_y + y1);
  const char* text = misc.format_int(tile_game.shown_score, 1);
  const i32 ox = base_x, oy = base_y;
  // The four black copies lie one pixel off the green text's place at 630, 6 on each diagonal and
  // outline it, so they must move together with it.
  static constexpr i32 kScoreShadows[4][4] = {
      {631, 7, 731, 27}, {629, 7, 729, 27}, {631, 5, 731, 25}, {629, 5, 729, 25}};
  for (const auto& r : kScoreShadows)
    font_verdana_12_bold.put_centre(i16(ox + r[0]), i16(oy + r[1]), i16(ox + r[2]), i16(oy + r[3]), text, kTileBlack);
  font_verdana_12_bold.put_centre(i16(ox + 630), i16(oy + 6), i16(ox + 730), i16(oy + 26), text, kTileGreen);
}
