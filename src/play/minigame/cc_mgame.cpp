// What the five mini-game panels share: layout, opening with the level
// constants, the clock and its bar, the help and result box, booking and
// closing, the background and the texture hold.
#include "play/minigame/cc_mgame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/interface_texts.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "play/panels/bars/tutor_in.h"
#include "audio/sound_man.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/campaign_res.h"
#include "game/tables/game_play_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/unit/unit_chef.h"

// Runs a timed mini-game panel through its whole life, with virtual hooks where the single game
// adds its own part. Init builds the buttons, open reads the time limit for the current level and
// starts the clock, and process then steps the game while the panel shows. The state field steers
// the rest: while it says playing, input reaches the game and the clock runs; any other value puts
// up a box that takes the input until OK. A result is booked into the contest panel's bonus, and
// close counts the play, which raises the level for the next opening.
BmpRes cook_cont_minigame1_res, cook_cont_minigame2_res, cook_cont_minigame3_res, cook_cont_minigame4_res,
    cook_cont_minigame5_res;

namespace {

constexpr ColorRGBA kMgWhite{255, 255, 255, 255};
constexpr ColorRGBA kMgBlack{0, 0, 0, 255};
constexpr i16 kBoxWidth = 300;
constexpr i32 kCheckboxLabel = 30, kWonTitle = 4;

}  // namespace

CCMGame* cc_mini_game_panel(i32 n) {
  switch (n) {
    case 1:
      return &cc_mini_game1_panel;
    case 2:
      return &cc_mini_game2_panel;
    case 3:
      return &cc_mini_game3_panel;
    case 4:
      return &cc_mini_game4_panel;
    case 5:
      return &cc_mini_game5_panel;
    default:
      return nullptr;
  }
}

CCMGame* mini_game_of_panel(ContestPanel panel) {
  // Relies on the five mini-game slots of ContestPanel being consecutive, so that minigame1 gives
  // 1 and the fifth slot gives 5. Slots on either side fall out of range and give null.
  const i32 n = i32(panel) - i32(ContestPanel::minigame1) + 1;
  return n >= 1 && n <= 5 ? cc_mini_game_panel(n) : nullptr;
}

CCMGame* mini_game_of_step(ResStep step) {
  switch (step) {
    case ResStep::cc_mini_game1_panel:
      return &cc_mini_game1_panel;
    case ResStep::cc_mini_game2_panel:
      return &cc_mini_game2_panel;
    case ResStep::cc_mini_game3_panel:
      return &cc_mini_game3_panel;
    case ResStep::cc_mini_game4_panel:
      return &cc_mini_game4_panel;
    case ResStep::cc_mini_game5_panel:
      return &cc_mini_game5_panel;
    default:
      return nullptr;
  }
}

BmpRes* mini_game_bitmap_set(BmpStep step) {
  switch (step) {
    case BmpStep::cook_cont_minigame1_res:
      return &cook_cont_minigame1_res;
    case BmpStep::cook_cont_minigame2_res:
      return &cook_cont_minigame2_res;
    case BmpStep::cook_cont_minigame3_res:
      return &cook_cont_minigame3_res;
    case BmpStep::cook_cont_minigame4_res:
      return &cook_cont_minigame4_res;
    case BmpStep::cook_cont_minigame5_res:
      return &cook_cont_minigame5_res;
    default:
      return nullptr;
  }
}

bool any_mini_game_visible() {
  for (i32 n = 1; n <= 5; ++n)
    if (cc_mini_game_panel(n)->is_visible()) return true;
  return false;
}

void reset_mini_game_play_counts(i32 last_game) {
  // The bound of 5 holds whatever last_game is, since the lookup gives null beyond it and the
  // result is used unchecked.
  for (i32 n = 1; n <= last_game && n <= 5; ++n) cc_mini_game_panel(n)->play_count = 0;
}

// Centres the panel: on a 1024 x 768 screen a panel 390 high starts at x (1024 - 288) / 2 = 368
// and y (768 - 390) / 2 = 189.
i16 CCMGame::origin_x() const { return i16((screen_layout.width - kWidth) / 2); }
i16 CCMGame::origin_y() const { return i16((screen_layout.height - traits.height) / 2); }

bool CCMGame::Init() {
  const i16 X = origin_x(), Y = origin_y(), H = traits.height;
  x1 = X, y1 = Y, x2 = i16(X + kWidth - 1), y2 = i16(Y + H - 1);
  w = kWidth, h = H;
  scaled = 0;
  // Set before init_game and the button calls below, which pass bmp_res on to find their images.
  bmp_res = traits.set;
  texture = nullptr;
  play_count = 0;
  close_time = 0;
  state = kMiniGamePlaying;
  init_game(X, Y);
  help_button.create(i16(X + 15), i16(Y + H - 50), bmp_res, "help_Up", "help_Dn", "help_Hl", "help_Ds", 0, 0, 0, 1, 1,
                     0, 0, 0);
  help_button.set_tooltip("MGHELP");
  exit_button.create(i16(X + 238), i16(Y + H - 50), bmp_res, "exit_Up", "exit_Dn", "exit_Hl", "exit_Ds", 1, 0, 0, 1, 1,
                     0, 0, 0);
  exit_button.set_tooltip("MGQUIT");
  // The panel corner is just a starting place for the OK button and the checkbox; draw_message_box
  // moves both into the box whenever it draws one.
  ok_button.create(X, Y, bmp_res, "OKU", "okD", "OKH", nullptr, 1, 0, 0, 1, 0, 0, 0, 0);
  checkbox.create_custom(X, Y, i16(X + 100), i16(Y + 8), &CCMGame::paint_checkbox, 0, 0, 0, 1, 0);
  // paint_checkbox is static and finds its panel again through this number.
  checkbox.set_tag2(u32(traits.number));
  return true;
}

bool CCMGame::Release() {
  bmp_res = nullptr;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  release_game();
  // The list holds pointers so that the member buttons themselves are destroyed, not copies of
  // them.
  for (Button2D* b : {&help_button, &exit_button, &ok_button, &checkbox}) b->destroy();
  return true;
}

// Games 1 to 4 share one byte with a bit each, so game 3 is bit 2 (value 4); game 5 has a field of
// its own. set_help_flag must keep the same layout.
bool CCMGame::help_flag() const {
  if (traits.number == 5) return game_config.minigame5_switch != 0;
  return (game_config.minigame_bits >> (traits.number - 1) & 1) != 0;
}

void CCMGame::set_help_flag(bool on) {
  if (traits.number == 5) {
    game_config.minigame5_switch = on ? 1 : 0;
    return;
  }
  const u8 bit = u8(1u << (traits.number - 1));
  game_config.minigame_bits = u8(on ? game_config.minigame_bits | bit : game_config.minigame_bits & ~bit);
}

// The first play after a reset uses level 0; from the tenth play on, the level stays at 9, so a
// constant needs keys with the digits 0 to 9.
i32 CCMGame::level() const { return std::clamp<i32>(play_count, 0, kTopLevel); }

// The unsigned subtraction stays right when the millisecond counter wraps. Time in a help box that
// is still open is not yet in paused_time, so the value is meaningful while playing.
u32 CCMGame::played(u32 now) const { return now - start_time - paused_time; }

i32 CCMGame::level_int(const char* section, const char* base) const {
  // Appends the level digit to the key: base "TIMER" at level 3 reads "TIMER3".
  const std::string key = base + std::to_string(level());
  return gameplay_int(game_play_res.value(section, key.c_str()));
}

double CCMGame::level_real(const char* section, const char* base) const {
  const std::string key = base + std::to_string(level());
  return gameplay_real(game_play_res.value(section, key.c_str()));
}

i32 CCMGame::plain_int(const char* section, const char* key) { return gameplay_int(game_play_res.value(section, key)); }

double CCMGame::campaign_factor() {
  const Campaign* c = campaign_res.get_current();
  const i32 count = c ? c->scenario_count() : 0;
  if (count < 1) return 1.0;
  // Grows with the stage: stage 2 in a campaign of 4 scenarios gives (2 + 4) / 4 = 1.5. Both sides
  // are converted to double, so the fraction is kept.
  return double(game.stage + count) / double(count);
}

void CCMGame::open() {
  show();
  state = kMiniGamePlaying;
  ok_button.hide();
  checkbox.hide();
  const u32 now = Misc::get_time();
  time_limit = u32(level_int(traits.section, "TIMER"));
  // Runs after the time limit is read but before the clock fields are reset. A start_game override
  // may use time_limit, but played() would still count from the previous game, and whatever it
  // writes to the clock fields is overwritten below.
  start_game(now);
  paused_time = 0;
  used_time = 0;
  bar_width = kFullBar;
  // With help at the start, help_opened equals start_time, so close_help deducts all the reading
  // time. Opened at 1000 and closed at 6000, paused_time is 5000 and played(7000) is 1000.
  if (help_flag()) {
    state = kMiniGameHelp;
    ok_button.show();
    checkbox.show();
    checkbox.pop();
    help_opened = now;
  }
  start_time = now;
}

void CCMGame::close() {
  hide();
  close_time = sys.last_ms;
  // Leaving by the exit button counts as well as finishing, so the next opening is one level
  // higher either way, up to the top level.
  ++play_count;
  if (script_seam().tutorial_running()) {
    tutorial_panel.contest_closed = 1;
    tutorial_panel.restore();
  }
}

void CCMGame::process() {
  if (is_visible()) {
    step(Misc::get_time());
    return;
  }
  // A closed panel keeps its texture for ten seconds, so reopening it soon finds the texture still
  // held. Zeroing close_time makes the release happen once per closing.
  if (close_time && sys.last_ms - close_time > kTextureHoldMs) {
    if (texture) texture_manager.release_texture(texture);
    texture = nullptr;
    close_time = 0;
  }
}

void CCMGame::time_out(u32 now, i8 result) {
  // A game at exactly the limit is still running. The state test keeps a finished game from being
  // ended and sounded again on later frames.
  if (state != kMiniGamePlaying || played(now) <= time_limit) return;
  state = result;
  play("SWS20");
  ok_button.show();
}

void CCMGame::play(const char* sound) { sound_man.play_sound(sound, 0, 0, 0); }

void CCMGame::lose() {
  state = kMiniGameLost;
  play("SWS20");
  ok_button.show();
}

void CCMGame::book(i32 p, bool won_first) {
  // Brings the points into the i16 range before they are narrowed further down.
  p = std::clamp(p, -32768, 32767);
  if (p <= 0) {
    points = 0;
    lose();
    return;
  }
  const CookContDef* d = get_cook_cont_def();
  // Halving is done on integers and drops the fraction: 25 points become 12. It follows the test
  // for a loss, so that test sees the full points.
  if (d && d->is_final_contest()) p /= 2;
  points = i16(p);
  cook_cont_cs_panel.mini_game_bonus = i16(cook_cont_cs_panel.mini_game_bonus + points);
  state = kMiniGameWon;
  if (!won_first) play("SWS27");
  ok_button.show();
}

void CCMGame::book_from_time_left(u32 t) {
  // The win is set and sounded first, hence the true passed to book, which then skips its own
  // sound. book still has the last word and turns the result into a loss if the points come to 0
  // or less.
  state = kMiniGameWon;
  play("SWS27");
  const double a = double(i16(plain_int("ORGANIZA", "CONSTA")));
  const double b = double(i16(plain_int("ORGANIZA", "CONSTB")));
  const double left = double(time_limit) - double(t);
  // CONSTA is the base and CONSTB the points per second left, fractions of a second included. With
  // 10 and 2 and 4500 ms left this is 10 + 4.5 * 2 = 19. The clamp comes before the conversion to
  // i32, which is undefined for a double out of range.
  book(i32(std::clamp(std::trunc(a + left / 1000.0 * b), -32768.0, 32767.0)), true);
}

CookCont* CCMGame::get_cook_cont() {
  const Place* p = place_view.get_place();
  return p ? cook_cont_array[p->cook_cont] : nullptr;
}

CookContDef* CCMGame::get_cook_cont_def() {
  CookCont* c = get_cook_cont();
  return c ? c->get_def() : nullptr;
}

// ---- input ----

void CCMGame::open_help(u32 now) {
  state = kMiniGameHelp;
  ok_button.show();
  checkbox.show();
  // The checkbox means "do not show again", the opposite of the flag: a set flag leaves it
  // released.
  if (help_flag())
    checkbox.pop();
  else
    checkbox.push();
  help_opened = now;
}

void CCMGame::close_help(u32 now) {
  state = kMiniGamePlaying;
  set_help_flag(!checkbox.pushed);
  game_config.save_as();
  ok_button.hide();
  checkbox.hide();
  // Adds the length of this help visit, so several visits in one game add up. It comes before
  // on_help_closed, where played(now) therefore already leaves the help time out.
  paused_time += now - help_opened;
  on_help_closed(now);
}

bool CCMGame::box_input() {
  if (ok_button.detect() > 0) {
    if (state == kMiniGameHelp) {
      close_help(Misc::get_time());
    } else {
      // A won or lost box goes back to the playing state before closing, so no box is left to draw
      // and input no longer goes to box_input.
      state = kMiniGamePlaying;
      ok_button.hide();
      close();
    }
    return true;
  }
  checkbox.detect();
  // Nothing under the box takes a click.
  return true;
}

bool CCMGame::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  // While a box is up, neither the game nor the help and exit buttons are tested.
  if (state != kMiniGamePlaying) return box_input();
  auto shared = [&] {
    if (!shared_buttons_answer()) return false;
    if (help_button.detect() > 0) {
      open_help(Misc::get_time());
      return true;
    }
    if (exit_button.detect() > 0) {
      close();
      return true;
    }
    return false;
  };
  // The first group that handles the click ends the test. State and visibility are checked again
  // in between, because the first group may have ended the game or hidden the panel even when it
  // reports nothing handled.
  if (traits.buttons_first) return shared() || (state == kMiniGamePlaying && is_visible() && game_input());
  return game_input() || (state == kMiniGamePlaying && is_visible() && shared());
}

// ---- drawing ----

void CCMGame::take_texture() {
  if (!texture) texture = texture_manager.get_texture(traits.texture, TextureManager::kKind2D, 0, 0);
}

void CCMGame::put(i32 x, i32 y, const char* name, u8 alpha, i32 px2, i32 py2, i16 alpha_mode) const {
  const ColorRGBA c{255, 255, 255, alpha};
  view_2d.put_bitmap(i16(x), i16(y), name, bmp_res, c, 0, alpha_mode, 0, -1, -1, -1, -1, 0, i16(px2), i16(py2));
}

void CCMGame::draw_background(u8 layer) {
  // Comes before the layer test, so the texture is held from the first drawing pass, whichever
  // layer that is.
  take_texture();
  if (!(layer & 1)) return;
  put(x1, y1, "BackTop");
  // The one-pixel strip is stretched to fill the gap between the top and bottom pieces. At height
  // 390, y2 is y1 + 389, so it runs from row 312 to row 361 and the bottom piece starts at row
  // 362.
  put(x1, y1 + 312, "Back1px", 0, -1, y2 - 28);
  put(x1, y2 - 27, "BackBot");
}

bool CCMGame::Draw(u8 layer) {
  draw_background(layer);
  draw_game(layer);
  if (state == kMiniGameHelp)
    help_button.push();
  else
    help_button.pop();
  help_button.paint(layer);
  exit_button.paint(layer);
  return true;
}

// With a limit of 10000, 2500 used gives 0.75 * 173 = 129 pixels, and 12000 used gives -34.
// Callers that draw the bar must cut the negative width off.
i32 CCMGame::bar_span(u32 limit, u32 used) {
  const float f = limit ? 1.0f - float(used) / float(limit) : 0.0f;
  return i32(float(kFullBar) * f);
}

i32 CCMGame::seconds_digit(u32 limit, u32 used) {
  // Must come first, as the unsigned subtraction below would wrap. With a limit of 10000, 8500
  // used gives 1 + 1 = 2, exactly 10000 gives 1, and 10001 gives 0.
  if (used > limit) return 0;
  return i32(std::min<u32>((limit - used) / 1000, 32767)) + 1;
}

void CCMGame::draw_time_bar(u8 layer, bool hold_empty, i32 digit) {
  if (!(layer & 1)) return;
  const u32 now = Misc::get_time();
  // Updated just while playing, so the bar and the digit freeze under a help or result box.
  if (state == kMiniGamePlaying) used_time = played(now);
  i32 wbar = bar_span(time_limit, used_time);
  // The digit starts each second opaque and fades until the next one: 2250 ms used gives 255 *
  // 0.75 = 191.
  u8 alpha = u8(255.0f * (1.0f - float(used_time % 1000) / 1000.0f));
  if (hold_empty && wbar < 1) {
    wbar = 0;
    alpha = 255;
  }
  wbar = std::max(wbar, 0);
  bar_width = i16(wbar);
  const i32 X = x1, Y = y1 + traits.bar_row;
  put(X + 53, Y, "BarLeft");
  put(X + 55, Y, "BarMid", 255, X + 53 + wbar);
  put(X + 51 + wbar, Y, "BarRig");
  put(X + 44 + wbar, Y - 7, "BarRigL");
  if (digit < 0) digit = seconds_digit(time_limit, used_time);
  const std::string name = "Num" + std::to_string(digit);
  put(X + 123, Y - 15, name.c_str(), alpha, -1, -1, 2);
}

void CCMGame::draw_message_box(u8 layer) {
  if (!is_visible() || state == kMiniGamePlaying) return;
  take_texture();
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  const bool help = state == kMiniGameHelp;
  const i16 hb = help ? traits.help_box : traits.result_box;
  const i16 bx1 = i16((W - kBoxWidth) / 2), bx2 = i16(bx1 + kBoxWidth);
  // The body of the box ends at ym, 50 pixels above the bottom; the panel pieces below it form the
  // strip that holds the checkbox and the OK button.
  const i16 by1 = i16((H - hb) / 2), by2 = i16(by1 + hb), ym = i16(by2 - 50);
  if (layer & 1) {
    view_2d.put_frame(bx1, by1, bx2, ym, "top", bmp_res, kMgWhite);
    put(bx1, ym + 1, "panel_10", 255, -1, by2 - 24);
    put(bx1 + 16, ym + 1, "panel_11", 255, bx2 - 24, by2 - 24);
    put(bx2 - 23, ym + 1, "panel_12", 255, -1, by2 - 24);
    put(bx1, by2 - 24, "panel_13");
    put(bx1 + 16, by2 - 24, "panel_14", 255, bx2 - 24);
    put(bx2 - 23, by2 - 24, "panel_15");
    if (!help) {
      view_2d.put_frame(i16(bx1 + 15), i16(by1 + 25), i16(bx1 + 135), i16(by1 + 145), "bg", bmp_res, kMgWhite);
      // Any state other than won or help gets the lost picture and text, including a timed-out
      // result passed to time_out.
      if (state == kMiniGameWon)
        put(bx1 + 30, by1 + 35, "IC_Win");
      else
        put(bx1 + 25, by1 + 35, "IC_Lose");
    }
  }
  if (layer & 4) {
    if (state == kMiniGameWon) {
      font_verdana_12_bold.put_paragraph_vcentre(i16(bx1 + 140), i16(by1 + 25), i16(bx1 + 280), i16(by1 + 50),
                                                 txt_ckcont.get_text("MINIGAME", kWonTitle), kMgBlack);
      const CookCont* c = get_cook_cont();
      const UnitChef* chef = c ? c->get_chef(c->chef) : nullptr;
      const char* name = chef ? chef->get_name() : "";
      font_verdana_12.put_paragraph_vcentre(i16(bx1 + 140), i16(by1 + 51), i16(bx1 + 280), i16(by2 - 55),
                                            txt_ckcont.get_text("MINIGAME", traits.won_line, name, i32(points)),
                                            kMgBlack);
    } else if (!help) {
      font_verdana_12_bold.put_paragraph_vcentre(i16(bx1 + 140), i16(by1 + 25), i16(bx1 + 280), i16(by2 - 55),
                                                 txt_ckcont.get_text("MINIGAME", traits.lost_text), kMgBlack);
    } else {
      const std::string text = help_text();
      font_verdana_12.put_paragraph(i16(bx1 + 15), i16(by1 + 25), i16(bx1 + 280), i16(by2 - 55), text.c_str(),
                                    kMgBlack);
    }
  }
  // The OK button is placed first because the checkbox takes its right edge from ok_button.x1.
  // Both are placed again on each drawing, which keeps them in the box when its height differs
  // between help and result.
  ok_button.set_rect(i16(bx2 - 45), i16(by2 - 45), -1, -1);
  ok_button.paint(layer);
  const i16 ch = i16(checkbox.y2 - checkbox.y1);
  checkbox.set_rect(i16(bx1 + 15), i16(by2 - 35), i16(ok_button.x1 - 5), i16(by2 - 35 + ch));
  checkbox.paint(layer);
}

bool CCMGame::paint_checkbox(Button2D* b, u8 layer) {
  const CCMGame* g = cc_mini_game_panel(i32(b->tag2));
  if (!g) return false;
  if (layer & 1) {
    g->put(b->x1, b->y1, "checkbox");
    if (b->pushed) g->put(b->x1 - 1, b->y1 - 1, "check");
  }
  if (layer & 4)
    font_verdana_10.put_vcentre(i16(b->x1 + 10), g->ok_button.y1, g->ok_button.y2,
                                txt_ckcont.get_text("MINIGAME", kCheckboxLabel), kMgWhite, b->x2);
  return true;
}

// ---- the shared pieces of help texts and the tile games ----

void CCMGameTiles::release_game() {
  for (Button2D& t : tiles) t.destroy();
}

void CCMGameTiles::create_tile(i32 k, i16 x, i16 y, i16 size, Button2D::DrawCallback paint) {
  Button2D& t = tiles[k];
  t.create_custom(x, y, i16(x + size), i16(y + size), paint, 0, 0, 0, 1, 1);
  t.set_click_sound("");
  // Lets a static paint callback find the panel the tile belongs to, as with the checkbox.
  t.set_tag2(u32(traits.number));
}

void CCMGameTiles::release_all() {
  for (Button2D& t : tiles) t.pop();
}

bool CCMGameTiles::press_tiles() {
  for (Button2D& t : tiles) {
    // Tiles already pushed are skipped, so a second click on one neither counts as wrong nor
    // releases it.
    if (t.pushed || t.detect() <= 0) continue;
    if (is_next(t)) {
      advance();
      play("SWS07A");
    } else {
      // A wrong tile costs the whole sequence: the order starts again and all six tiles are
      // released, so the pushed tiles keep matching the progress.
      restart();
      release_all();
      play("SWS07B");
    }
    return true;
  }
  return false;
}

void CCMGameTiles::step(u32 now) {
  if (state != kMiniGamePlaying) return;
  const u32 t = played(now);
  // Time is judged before completion, so six tiles finished after the limit still lose. The win
  // itself is booked here on the next step, not in press_tiles.
  if (t > time_limit) {
    time_out(now);
    return;
  }
  if (done()) book_from_time_left(t);
}

// The values follow the order of the MiniGameTraits fields, so a field added in the middle there
// shifts the ones after it here.
CCMGame5::CCMGame5() : CCMGame({5, "GAME5", "CCMGame5", &cook_cont_minigame5_res, 390, 200, 270, 34, 3, 7, 1}) {}

void CCMGame5::draw_game(u8 layer) { draw_time_bar(layer); }

std::string CCMGame5::help_text() {
  std::string s = txt_new.get_text("GAME5", 1);
  s += txt_new.get_text("GAME5", 2);
  s += "\n";
  s += txt_new.get_text("GAME5", 3);
  // Caps the joined text at 1032 bytes; a shorter text passes unchanged.
  return s.substr(0, 1032);
}

CCMGame5 cc_mini_game5_panel;
