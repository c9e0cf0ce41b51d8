// The two timing games: concentration (a point running on a turning figure
// eight, pressed near the centre) and precision (a sliding bar braked onto
// the centre line).
#include <cmath>
#include <initializer_list>
#include <string>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/tables/game_play_res.h"
#include "play/minigame/cc_mgame.h"

// Runs both timing games on the base class CCMGame: start_game resets the motion from level
// values, step moves the figure and then checks the time, and draw_game paints from the same
// fields. In the first game a press is judged at once, from the distance of the point last moved.
// In the second a press merely starts the braking, and move_slider gives the result in a later
// step, when the speed has run down. Both turn a distance into points through
// mgame_distance_points.
CCMGame1 cc_mini_game1_panel;
CCMGame2 cc_mini_game2_panel;

namespace {

constexpr size_t kMgameShortHelp = 1000;

// The pieces of a help text of MINIGAME joined, 0 a line break, cut to the
// text's buffer.
std::string mgame_help_pieces(std::initializer_list<i32> pieces, size_t limit) {
  std::string s;
  for (i32 n : pieces) s += n ? std::string(txt_ckcont.get_text("MINIGAME", n)) : std::string("\n");
  return s.substr(0, limit);
}

// The game button's pushed and hover looks, `dy` above its top; an idle
// button is part of the background.
bool mgame_paint_button(const CCMGame* g, Button2D* b, u8 layer, i32 dy) {
  // An idle button still returns true, though nothing is drawn for it. A pushed button shows
  // ButtonDn even while the mouse is over it.
  if (!g || !(layer & 1)) return false;
  const char* name = b->pushed ? "ButtonDn" : mouse.in_area(b->x1, b->y1, b->x2, b->y2) ? "ButtonHL" : nullptr;
  if (name) g->put(b->x1 - 14, b->y1 - dy, name);
  return true;
}

// B - B x d / A truncated; A <= d loses (so does every A <= 0).
bool mgame_distance_points(double d, const char* section, i32& p) {
  // With A 50, B 100 and d 20 the points are 100 - 100 x 20 / 50 = 60, and a distance of 0 gives
  // the full B. On a loss p keeps its old value. Callers pass distances of 0 or more, so getting
  // past the test means A is positive and the division is defined.
  const i32 a = CCMGame::plain_int(section, "CONSTA"), b = CCMGame::plain_int(section, "CONSTB");
  if (double(a) <= d) return false;
  p = i32(std::trunc(double(b) - double(b) * d / double(a)));
  return true;
}

}  // namespace

// ---- concentration ----

CCMGame1::CCMGame1() : CCMGame({1, "CONCENT", "CCMGame1", &cook_cont_minigame1_res, 370, 200, 260, 24, 1, 5, 0}) {}

void CCMGame1::init_game(i16 x0, i16 y0) {
  game_button.create_custom(i16(x0 + 122), i16(y0 + 269), i16(x0 + 157), i16(y0 + 304), &CCMGame1::paint_main_button, 1,
                            0, 0, 1, 1);
  game_button.set_click_sound("SWS11");
  // The paint callback is static and gets just the button, so it finds its panel through this
  // number.
  game_button.set_tag2(1);
}

void CCMGame1::release_game() { game_button.destroy(); }

void CCMGame1::start_game(u32) {
  a = 0, b = 0;
  point_x = 0, point_y = 0;
  outer_speed = level_real("CONCENT", "MSPEEDO");
  middle_speed = level_real("CONCENT", "MSPEEDM");
  inner_speed = level_real("CONCENT", "MSPEEDI");
  // One random factor from 0.70 (draw 0) to 1.30 (draw 60) scales all three speeds, which keeps
  // their ratios as the level sets them.
  const double r = double(misc.random_range(0, 60) + 70) / 100.0;
  const double g = campaign_factor();
  for (double* s : {&outer_speed, &middle_speed, &inner_speed}) *s = *s * r * g;
}

double CCMGame1::point_distance() const { return std::sqrt(point_x * point_x + point_y * point_y); }

void CCMGame1::move_point(u32 elapsed_ms) {
  if (state == kMiniGamePlaying) {
    // The figure eight (W sin a, H sin 2a) is rotated by b. Rotation leaves the distance from the
    // centre unchanged, so the score depends on a alone: a = 0 is the centre, and a quarter turn,
    // pi / 2, is the far end at distance W.
    point_x = kHalfWidth * std::sin(a) * std::cos(b) - kHalfHeight * std::sin(2 * a) * std::sin(b);
    point_y = kHalfWidth * std::sin(a) * std::sin(b) + kHalfHeight * std::sin(2 * a) * std::cos(b);
  }
  const double d = point_distance();
  // Time in thirtieths of a second: 100 ms gives 3, so the level speeds are angles per thirtieth.
  const double k = double(elapsed_ms) / 1000.0 * 30.0;
  a += k * (d > kOuterBand ? outer_speed : d > kMiddleBand ? middle_speed : inner_speed);
  b -= kTurnStep;
}

void CCMGame1::step(u32 now) {
  move_point(sys.elapsed_ms);
  time_out(now);
}

bool CCMGame1::game_input() {
  if (game_button.detect() <= 0) return false;
  i32 p = 0;
  if (mgame_distance_points(point_distance(), "CONCENT", p))
    book(p);
  else
    lose();
  return true;
}

void CCMGame1::draw_game(u8 layer) {
  const i32 X = x1, Y = y1;
  if (layer & 1) {
    put(X + 98, Y + 274, "ArrLeft");
    put(X + 170, Y + 274, "ArrRig");
    put(i32(double(X + 140) + point_x - 8), i32(double(Y + 157) + point_y - 8), "point");
  }
  draw_time_bar(layer);
  game_button.paint(layer);
}

bool CCMGame1::paint_main_button(Button2D* b, u8 layer) {
  return mgame_paint_button(cc_mini_game_panel(i32(b->tag2)), b, layer, 14);
}

std::string CCMGame1::help_text() { return mgame_help_pieces({10, 0, 11, 12, 13, 0, 14}, kMgameShortHelp); }

// ---- precision ----

CCMGame2::CCMGame2() : CCMGame({2, "PRECISIO", "CCMGame2", &cook_cont_minigame2_res, 370, 210, 285, 34, 2, 6, 0}) {}

void CCMGame2::init_game(i16 x0, i16 y0) {
  game_button.create_custom(i16(x0 + 122), i16(y0 + 252), i16(x0 + 157), i16(y0 + 287), &CCMGame2::paint_main_button, 1,
                            0, 0, 1, 1);
  game_button.set_click_sound("SWS11");
  game_button.set_tag2(2);
}

void CCMGame2::release_game() { game_button.destroy(); }

void CCMGame2::start_game(u32 now) {
  // Runs until the press; game_input clears it so that the clock cannot end the game while the bar
  // is braking.
  timer_running = 1;
  speed = float(level_real("PRECISIO", "MSPEED") * campaign_factor());
  slider = track_start();
  acceleration = 0;
  direction = 0;
  last_step_time = now;
}

void CCMGame2::move_slider(u32 now) {
  const float dt = float(now - last_step_time) / 1000.0f;
  float s = dt * speed + acceleration * dt * dt / 2.0f;
  const float S = track_start(), E = track_end(), period = 2.0f * (E - S);
  // An infinite or NaN step would make the slider NaN, so the bar stays put instead.
  if (!std::isfinite(s)) s = 0;
  // Whole round trips leave the place and the direction as they were.
  if (std::fabs(s) > period) s = std::fmod(s, period);
  // The step is added whole and then folded back at the ends. With S 0, E 100 and the bar at 90, a
  // step of 30 gives 120, which becomes 80 with direction 1.
  slider += direction ? -s : s;
  for (;;) {
    if (slider > E) {
      direction = 1;
      slider = E - (slider - E);
    } else if (slider < S) {
      direction = 0;
      slider = S + (S - slider);
    } else {
      break;
    }
  }
  const float new_speed = dt * acceleration + speed;
  // Braking has used up the speed, so the bar is judged where it stands. The distance to the
  // centre line drops its fraction: 3.9 counts as 3.
  if (new_speed <= 0) {
    const double off = std::trunc(std::fabs(double(slider) - double(origin_x() + 140)));
    i32 p = 0;
    if (mgame_distance_points(off, "PRECISIO", p))
      book(p);
    else
      lose();
  }
  speed = new_speed;
  last_step_time = now;
}

void CCMGame2::step(u32 now) {
  if (state == kMiniGamePlaying) move_slider(now);
  if (timer_running) time_out(now, kMiniGameTimedOut);
}

bool CCMGame2::game_input() {
  if (game_button.detect() <= 0) return false;
  // The press gives no result itself; move_slider applies this acceleration from the next step on.
  acceleration = float(level_real("PRECISIO", "ACCEL"));
  timer_running = 0;
  return true;
}

// Without this the whole time the help was open would count as one step of the bar.
void CCMGame2::on_help_closed(u32 now) { last_step_time = now; }

void CCMGame2::draw_slider(u8 layer) {
  if (layer & 1) put(i32(slider - 3.0f), origin_y() + 107, "Barre");
}

void CCMGame2::draw_game(u8 layer) {
  const i32 X = x1, Y = y1;
  if (layer & 1) {
    put(X + 98, Y + 253, "ArrLeft");
    put(X + 170, Y + 253, "ArrRig");
  }
  draw_time_bar(layer, true, state == kMiniGameTimedOut ? 0 : -1);
  draw_slider(layer);
  game_button.paint(layer);
}

bool CCMGame2::paint_main_button(Button2D* b, u8 layer) {
  return mgame_paint_button(cc_mini_game_panel(i32(b->tag2)), b, layer, 10);
}

std::string CCMGame2::help_text() { return mgame_help_pieces({15, 0, 16, 17, 0, 18}, kMgameShortHelp); }
