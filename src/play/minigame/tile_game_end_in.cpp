/*
 * Shows one of two layouts chosen by `mode`: a sheet of figures with a next button, or a short
 * text with two retry buttons. The results are stored first with set_results; open then checks
 * them, and set_mode sizes and places the panel. While the won layout is visible, update moves the
 * shown_ figures toward the stored ones, and the drawing prints those running copies. A button
 * press hides the panel and then hands control to tile_game_panel, which ends or restarts the
 * game.
 */
#include "play/minigame/tile_game_end_in.h"

#include "app/interface_texts.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "gfx/texture_manager.h"
#include "play/minigame/tile_game_in.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

TileGameEndIn tile_game_win_lose_panel;

namespace {

constexpr ColorRGBA kEndWhite{255, 255, 255, 255};
constexpr ColorRGBA kEndBlack{0, 0, 0, 255};
constexpr ColorRGBA kEndOrange{255, 192, 0, 255};
constexpr i32 kTextDx = 30, kTextTop = 50, kClipWidth = 321, kLabelDx = 68;
constexpr i32 kOutline[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

template <typename... A>
const char* winlose_text(i32 n, const A&... args) {
  return txt_tgame.get_text("WINLOSE", n, args...);
}

}  // namespace

bool TileGameEndIn::Init() {
  clear_results();
  bmp_set = &tile_game_res;
  tex_tilegame = nullptr;
  struct Look {
    Button2D* button;
    const char *up, *over, *down;
  };
  const Look looks[] = {{&retry_button, "retryU", "retryO", "retryD"},
                        {&easier_button, "easierU", "easierO", "easierD"},
                        {&next_button, "nextU", "nextO", "nextD"}};
  // Placed at every opening.
  for (const Look& l : looks) l.button->create(0, 0, bmp_set, l.up, l.down, l.over, l.down, 1, 0, 0, 1, 1, 0, 0, 0);
  // Gives the panel and its buttons a real place, since create put the buttons at 0, 0. open sets
  // the mode again before showing anything.
  set_mode(2);
  return true;
}

bool TileGameEndIn::Release() {
  bmp_set = nullptr;
  // The texture is fetched by the first Draw, so it may still be null here. Clearing the pointer
  // lets a later Draw fetch it anew.
  if (tex_tilegame) texture_manager.release_texture(tex_tilegame);
  tex_tilegame = nullptr;
  for (Button2D* b : {&retry_button, &easier_button, &next_button}) b->destroy();
  return true;
}

void TileGameEndIn::set_results(i32 tiles_hit, i32 goal_tiles_hit, i32 optionals_got, i32 elapsed, i32 bonus,
                                i32 total_score, i32 celebrity_gain, i32 rating) {
  // The counting has to restart from zero, or the figures of the last level would stay on show.
  clear_shown();
  tiles = tiles_hit;
  goal_tiles = goal_tiles_hit;
  optionals = optionals_got;
  elapsed_ms = elapsed;
  time_bonus = bonus;
  total = total_score;
  gain = celebrity_gain;
  new_rating = rating;
  // Chosen once per result and kept, so that the opening line does not change from frame to frame.
  line = 1 + misc.random_range(0, 1);
  has_results = 1;
}

void TileGameEndIn::clear_results() {
  set_results(0, 0, 0, 0, 0, 0, 0, 0);
  // Must come after set_results, which marks the results as present.
  has_results = 0;
}

void TileGameEndIn::clear_shown() { shown_tiles = shown_goal_tiles = shown_optionals = shown_bonus = shown_total = 0; }

bool TileGameEndIn::open(i32 mode_value) {
  if (!is_valid_mode(mode_value)) return false;
  if (mode_value == 1 && !has_results) return false;
  set_mode(mode_value);
  for (Button2D* b : {&retry_button, &easier_button, &next_button}) b->show();
  show();
  return true;
}

// Centres the panel with inclusive edges: on a screen 1024 wide, x1 is (1024 - 381) / 2 = 321 and
// x2 is 701. The next button's offset of 265 lies below the lost panel's height of 204, which does
// no harm because mode 2 neither draws nor tests that button.
void TileGameEndIn::set_mode(i32 mode_value) {
  mode = mode_value;
  const i32 height = mode == 1 ? kWonHeight : kLostHeight;
  x1 = i16((screen_layout.width - kWidth) / 2);
  y1 = i16((screen_layout.height - height) / 2);
  x2 = i16(x1 + kWidth - 1);
  y2 = i16(y1 + height - 1);
  w = i16(kWidth);
  h = i16(height);
  retry_button.set_rect(i16(x1 + 30), i16(y1 + 98), -1, -1);
  easier_button.set_rect(i16(x1 + 30), i16(y1 + 138), -1, -1);
  next_button.set_rect(i16(x1 + 30), i16(y1 + 265), -1, -1);
}

void TileGameEndIn::update() {
  if (visible && mode == 1) count_up();
}

// Ends exactly on the target. With a target of 1000 the step is 5: 990 goes to 995, then 5 is no
// longer more than the step, so the rest goes by ones. A target under 200 gives step 0 and counts
// by ones throughout.
i32 TileGameEndIn::count_step(i32 shown, i32 target) {
  if (target <= 0 || shown >= target) return shown;
  const i32 step = target / kCountFrames;
  return step > 0 && target - shown > step ? shown + step : shown + 1;
}

void TileGameEndIn::count_up() {
  shown_tiles = count_step(shown_tiles, tiles);
  shown_goal_tiles = count_step(shown_goal_tiles, goal_tiles);
  // Optionals and bonus go up by one per call whatever their size.
  if (shown_optionals < optionals) ++shown_optionals;
  if (shown_bonus < time_bonus) ++shown_bonus;
  shown_total = count_step(shown_total, total);
}

bool TileGameEndIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  if (mode == 1) {
    if (next_button.detect()) {
      close();
      tile_game_panel.end_game();
    }
    // Taken even when no button was hit, so a press on the open panel does not reach the board.
    return true;
  }
  if (mode == 2) {
    if (retry_button.detect()) {
      close();
      tile_game_panel.restart(0);
    } else if (easier_button.detect()) {
      close();
      tile_game_panel.restart(1);
    }
    return true;
  }
  return false;
}

bool TileGameEndIn::Draw(u8 layer) {
  if (!tex_tilegame) tex_tilegame = texture_manager.get_texture("TILEGAME", TextureManager::kKind2D, 0, 0);
  // A layer value with both bits set draws the frame and buttons but no text.
  if (layer & 1) {
    draw_frame();
    if (mode == 1) {
      next_button.paint(7);
    } else {
      retry_button.paint(7);
      easier_button.paint(7);
    }
  } else if (layer & 4) {
    draw_title();
    draw_texts();
  }
  return true;
}

void TileGameEndIn::draw_texts() {
  const i32 x = x1 + kTextDx, xr = x + kClipWidth;
  if (mode != 1) {
    draw_outlined_text(x, y1 + kTextTop, winlose_text(13), xr);
    draw_outlined_text(x1 + kLabelDx, y1 + 106, winlose_text(14), -1);
    draw_outlined_text(x1 + kLabelDx, y1 + 146, winlose_text(15), -1);
    return;
  }
  i32 y = y1 + kTextTop;
  auto line_of = [&](const char* text, i32 advance) {
    draw_outlined_text(x, y, text, xr);
    y += advance;
  };
  // An elapsed time of 125400 ms gives 2 minutes and 5 seconds.
  const i32 minutes = elapsed_ms / 60000, seconds = (elapsed_ms % 60000) / 1000;
  line_of(winlose_text(line), 32);
  line_of(winlose_text(4, shown_tiles), 22);
  line_of(winlose_text(5, shown_goal_tiles), 22);
  line_of(winlose_text(6, shown_optionals), 32);
  line_of(winlose_text(time_entry(elapsed_ms), minutes, seconds), 22);
  line_of(winlose_text(9, shown_bonus), 22);
  line_of(winlose_text(10, shown_total), 32);
  line_of(celebrity_entry() == 11 ? winlose_text(11, gain, new_rating) : winlose_text(18, new_rating), 0);
  draw_outlined_text(x1 + kLabelDx, y1 + 273, winlose_text(12), -1);
}

void TileGameEndIn::draw_frame() {
  const i32 height = y2 - y1 + 1;
  // The top piece is 35 high and the bottom piece 21, together the 56 taken off; the middle fills
  // the rest. For a height of 331 the middle ends at y1 + 310.
  const i32 mid_bottom = y1 + 35 + height - 56;
  view_2d.put_bitmap(x1, y1, "win_top", bmp_set, kEndWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, i16(y1 + 35));
  view_2d.put_bitmap(x1, i16(y1 + 35), "win_mid", bmp_set, kEndWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, i16(mid_bottom));
  view_2d.put_bitmap(x1, i16(mid_bottom), "win_bot", bmp_set, kEndWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2,
                     i16(mid_bottom + 21));
}

void TileGameEndIn::draw_title() {
  const char* title = winlose_text(mode == 1 ? 16 : 17);
  for (const auto& d : kOutline)
    font_poster_bodoni_20.put_centre(i16(x1 + d[0]), i16(y1 - 5 + d[1]), i16(x2 + d[0]), i16(y1 + 30 + d[1]), title,
                                     kEndBlack);
  font_poster_bodoni_20.put_centre(x1, i16(y1 - 5), x2, i16(y1 + 30), title, kEndOrange);
}

void TileGameEndIn::draw_outlined_text(i32 x, i32 y, const char* text, i32 clip) {
  // Four black copies, one pixel off on each diagonal, make the outline. The white text must come
  // last to lie on top.
  for (const auto& d : kOutline) font_verdana_12_bold.put(i16(x + d[0]), i16(y + d[1]), text, kEndBlack, i16(clip));
  font_verdana_12_bold.put(i16(x), i16(y), text, kEndWhite, i16(clip));
}
