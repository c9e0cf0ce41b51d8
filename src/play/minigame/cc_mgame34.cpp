// The two order games: six numbered or lettered tiles pressed in ascending
// order (organisation), and six ingredient tiles pressed in the order a strip
// of icons shows (ingredients).
#include <cmath>
#include <string>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "play/minigame/cc_mgame.h"

// Deals six tiles for each of the two order games and leaves the presses to press_tiles of the
// shared base CCMGameTiles. In the first game the tags are 1 to 6 shuffled, with next_value
// starting at 1. In the second the tags are random pictures, and order lists those same tags in a
// shuffled sequence that order_step walks through. The static paint callbacks read the global
// panels, as they are handed just a button.
CCMGame3 cc_mini_game3_panel;
CCMGame4 cc_mini_game4_panel;

namespace {

constexpr size_t kMgameLongHelp = 1032;

}  // namespace

// ---- organisation ----

CCMGame3::CCMGame3()
    : CCMGameTiles({3, "ORGANIZA", "CCMGame3", &cook_cont_minigame3_res, 370, 200, 310, 34, 3, 7, 0}) {}

void CCMGame3::init_game(i16 x0, i16 y0) {
  // Three columns and two rows, 81 apart: tile 4 is in column 1 of row 1, at x0 + 111, y0 + 181.
  for (i32 k = 0; k < 6; ++k)
    create_tile(k, i16(x0 + 30 + 81 * (k % 3)), i16(y0 + 100 + 81 * (k / 3)), 64, &CCMGame3::paint_tile);
}

void CCMGame3::start_game(u32) {
  next_value = 1;
  variant = i8(misc.random_range(1, 2));
  // Indexed by the value itself, so entry 0 stays unused. Six tiles share six values, so the
  // redraw below has a free value left for each tile.
  bool given[7] = {};
  for (Button2D& t : tiles) {
    i32 v = 0;
    do v = misc.random_range(1, 6);
    while (given[v]);
    given[v] = true;
    t.set_tag(u32(v));
    t.pop();
  }
}

bool CCMGame3::game_input() { return press_tiles(); }

// True while at least one tile is still unpushed, false once all six are down.
bool CCMGame3::shared_buttons_answer() const {
  for (const Button2D& t : tiles)
    if (!t.pushed) return true;
  return false;
}

void CCMGame3::draw_game(u8 layer) {
  draw_time_bar(layer);
  for (Button2D& t : tiles) t.paint(layer);
}

bool CCMGame3::paint_tile(Button2D* b, u8 layer) {
  const CCMGame3& g = cc_mini_game3_panel;
  if (!(layer & 1)) return false;
  if (b->pushed) {
    g.put(b->x1, b->y1, "Grey");
    return true;
  }
  // Tag 3 gives the picture "3", or "Lett_3" in variant 2.
  const std::string name = (g.variant == 2 ? "Lett_" : "") + std::to_string(b->tag);
  g.put(b->x1, b->y1, name.c_str());
  return true;
}

std::string CCMGame3::help_text() {
  const i32 v = variant;
  std::string s = txt_ckcont.get_text("MINIGAME", 19, v);
  s += "\n";
  s += txt_ckcont.get_text("MINIGAME", 20, v);
  s += txt_ckcont.get_text("MINIGAME", 21, v);
  s += txt_ckcont.get_text("MINIGAME", 22);
  s += "\n";
  s += txt_ckcont.get_text("MINIGAME", 23, v);
  return s.substr(0, kMgameLongHelp);
}

// ---- ingredients ----

CCMGame4::CCMGame4() : CCMGameTiles({4, "GAME4", "CCMGame4", &cook_cont_minigame4_res, 390, 200, 315, 34, 3, 7, 1}) {}

void CCMGame4::init_game(i16 x0, i16 y0) {
  for (i32 k = 0; k < 6; ++k)
    create_tile(k, i16(x0 + 23 + 81 * (k % 3)), i16(y0 + 170 + 81 * (k / 3)), 80, &CCMGame4::paint_tile);
}

void CCMGame4::start_game(u32) {
  order_step = 0;
  for (Button2D& t : tiles) {
    // Tiles are drawn independently, so two of them may carry the same picture.
    t.set_tag(u32(misc.random_range(1, kPictures)));
    t.pop();
  }
  // Marks tiles, not pictures, so each tile enters the order once and a picture on two tiles is
  // asked for twice. The tags must be dealt before this loop, which copies them.
  bool taken[7] = {};
  for (i16& entry : order) {
    i32 j = 0;
    do j = misc.random_range(1, 6);
    while (taken[j]);
    taken[j] = true;
    entry = i16(tiles[j - 1].tag);
  }
}

bool CCMGame4::game_input() { return press_tiles(); }

void CCMGame4::draw_game(u8 layer) {
  draw_time_bar(layer);
  const i32 X = x1, Y = y1;
  // Swings between -3 and 3, a full cycle taking about 503 units of get_time. The pointer uses it
  // with opposite signs in x and y and so moves diagonally.
  const i32 bob = Misc::round_to_int(3.0 * std::sin(double(Misc::get_time()) / 80.0));
  for (i32 i = 0; i < 6; ++i) {
    const i32 x = X + 60 + 60 * (i % 3), y = Y + 75 + 45 * (i / 3);
    if (layer & 1) {
      put(x, y, "little");
      const std::string icon = "ingr" + std::to_string(order[i]) + "b";
      put(x + 5, y + 5, icon.c_str());
      if (i == order_step) put(x + 35 - bob, y + bob - 5, "pointer");
    }
    // Shares the loop for convenience of the index: tile i keeps its own place and need not show
    // the picture of order[i].
    tiles[i].paint(layer);
  }
}

bool CCMGame4::paint_tile(Button2D* b, u8 layer) {
  const CCMGame4& g = cc_mini_game4_panel;
  if (!(layer & 1)) return false;
  g.put(b->x1, b->y1, "big");
  if (!b->pushed) {
    const std::string name = "ingr" + std::to_string(b->tag);
    g.put(b->x1 + 10, b->y1 + 7, name.c_str());
  }
  return true;
}

std::string CCMGame4::help_text() {
  std::string s;
  for (i32 n = 1; n <= 6; ++n) s += txt_new.get_text("GAME4", n);
  s += "\n";
  s += txt_new.get_text("GAME4", 7);
  return s.substr(0, kMgameLongHelp);
}
