/*
 * Runs the title screen over the backdrop city and starts campaign games. The logo's drop decides
 * what works: while drop.phase is not 0, HandleInput takes nothing but the click that ends the
 * drop, and Draw leaves the button column out. update moves the drop and turns the camera, and
 * once the title is hidden it gives the textures back after a hold. A pressed row goes through
 * act, which opens the next panel and hides the title for the rows that leave it. load_bitmaps
 * must run before show, since the textures may have been given back.
 */
#include "play/panels/menus/main_menu.h"

#include <cerrno>
#include <cstdlib>

#include "api/panels_api.h"
#include "app/command_line.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/menus/credits.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/menus/sel_cmp.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/firm/group.h"

MainMenu main_menu;
BmpRes main_menu_res;

namespace {

using menus::kBlack;
using menus::kWhite;

struct RowImages {
  const char* icon;
  const char* label;
};
// Indexed by the Row values, so the pairs must stay in the order new game, sandbox, load, options,
// credits, exit.
constexpr RowImages kRowImages[MainMenu::kButtons] = {
    {"newI", "newF"}, {"sandboxI", "sandboxF"}, {"loadI", "loadF"},
    {"optI", "optF"}, {"credI", "credF"},       {"exitI", "exitF"},
};
// The order in which the buttons are asked.
constexpr int kAskOrder[MainMenu::kButtons] = {MainMenu::sandbox,  MainMenu::credits, MainMenu::load,
                                               MainMenu::new_game, MainMenu::exit,    MainMenu::options};

struct MapCamera {
  float x, y, v_dir, dist;
  bool by_speed;
};
constexpr MapCamera kMapCameras[4] = {
    {5300, 4300, 0.7f, 3500, false},  // no city
    {4300, 4900, 0.8f, 4500, true},
    {5100, 5100, 0.8f, 3500, true},
    {5300, 4300, 0.7f, 3500, true},
};

i16 screen_w() { return i16(screen_layout.width); }
i16 screen_h() { return i16(screen_layout.height); }

// The player's starting cash of a campaign: a whole number, or the
// constants are broken.
float campaign_cash() {
  const char* text = game_play_res.value("GROUP", "CASHRPG");
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would make
  // a good number fatal. Blanks after the number pass: "5000 " gives 5000, while "12.5" stops at
  // the point and is fatal.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')) ++end;
  if (end == text || (end && *end) || errno == ERANGE)
    err.fatal("GAMEPLAY.RES GROUP CASHRPG: \"%s\" is not a whole number", text);
  return float(v);
}

}  // namespace

// ---- the pure steps --------------------------------------------------------------

void MainMenu::drop_step(Drop& d, i16 rest) {
  // Odd phases fall and even ones rise, so the drop ends with the fall of phase 7. With rest 129
  // the first fall goes 1, 7, 18, 34, 55, 81, 112, 148; passing 129 turns it to phase 2 with speed
  // 41.
  if (d.phase < 1 || d.phase > 7) return;
  auto advance = [&d] { d.phase = d.phase == 7 ? 0 : i16(d.phase + 1); };
  if (d.direction == 1) {
    d.offset += float(d.speed);
    d.speed += 5;
    if (d.offset >= float(rest)) {
      d.direction = 2;
      advance();
    }
  } else {
    d.offset -= float(d.speed);
    // The braking grows with the phase, 10 a step in phase 2, 14 in 4 and 18 in 6, which shortens
    // the later bounces. From 148 the logo rises to 107, 76, 55, 44 and 43, where speed reaches
    // -9; the next fall starts with that speed, so the logo climbs a little further first.
    d.speed -= d.phase * 2 + 6;
    if (d.speed < 1) {
      d.direction = 1;
      advance();
    }
  }
}

i16 MainMenu::rest_offset(i16 h) { return i16(double(h) * 0.169); }

i16 MainMenu::logo_y(i16 h, float offset) {
  // At rest the logo sits 300 above the column's top, give or take the fraction cut by
  // rest_offset. For h 768, offset 129 gives 322 - 300 - 0.792, cut to 21, and offset 0 gives
  // -107.
  return i16(double((h - 124) / 2) - 300.0 + (double(offset) - double(h) * 0.169));
}

i32 MainMenu::title_map(const char* name) {
  if (!name) return 0;
  for (int i = 0; i < 8; ++i)
    if (!name[i]) return 1;  // a name too short gives '\0' - '0': clamped up
  // Eight characters are present here, so index 8 is at worst the terminator. '2' gives 2, '7' is
  // clamped to 3 and the terminator to 1.
  const i32 n = name[8] - '0';
  return n < 1 ? 1 : n > 3 ? 3 : n;
}

void MainMenu::turn_camera(Camera3D& c, i32 map, u32 elapsed_ms, i16 speed) {
  const MapCamera& m = kMapCameras[map >= 1 && map <= 3 ? map : 0];
  c.x = m.x;
  c.y = m.y;
  c.v_dir = m.v_dir;
  c.dist = m.dist;
  // 100 ms turn the camera by 0.01 radians, or by 0.03 on maps 1 to 3 at speed 3; speed 0 holds
  // those maps still.
  float step = float(elapsed_ms) / 10000.0f;
  if (m.by_speed) step *= float(speed);
  c.h_dir -= step;
  if (c.h_dir < -kAngleWrap) c.h_dir = kAngleWrap;
}

// ---- the panel -------------------------------------------------------------------

bool MainMenu::Init() {
  bitmap_set = &main_menu_res;
  title_texture = menu_texture = nullptr;
  closed_at = 0;
  drop = Drop{};
  const i16 w = screen_w(), h = screen_h();
  const i16 bx = column_x(w);
  // The step of 48 must match draw_column, which advances 38 for a row and 10 for the separator;
  // otherwise the icons and labels drift off the buttons that take the clicks.
  for (int k = 0; k < kButtons; ++k)
    buttons[k].create(bx, i16(column_top(h) + 81 + 48 * k), bitmap_set, "bkButUp", "bkButDn", "bkButDn", nullptr, 1, 0,
                      0, 1, 1, 0, 0, 0);
  for (int k = 0; k < 3; ++k)
    second_page[k].create(bx, i16(column_top(h) + 81 + 48 * k), bitmap_set, "bkButUp", "bkButDn", "bkButDn", nullptr, 1,
                          0, 0, 1, 1, 0, 0, 0);
  popup.create(i16((w - 269) / 2), i16((h - 127) / 2), 269, 127, 0, &font_verdana_12_bold, 1, 200);
  popup.set_text("");
  logo_rest = rest_offset(h);
  load_bitmaps();
  show();
  return true;
}

bool MainMenu::Release() {
  for (Button2D& b : buttons) b.destroy();
  for (Button2D& b : second_page) b.destroy();
  popup.destroy();
  menus::give_back_texture(title_texture);
  menus::give_back_texture(menu_texture);
  // Closing the window on the title would otherwise keep the backdrop's
  // view distance in the settings saved at shutdown.
  restore_view();
  return true;
}

void MainMenu::load_bitmaps() {
  // A texture still held from the last showing is kept, so coming back within the hold fetches
  // nothing.
  menus::take_texture(title_texture, "MAINTITG");
  menus::take_texture(menu_texture, "MAINMENU");
  drop = Drop{};
  page = 0;
}

void MainMenu::show() {
  Panel2D::show();
  for (Button2D& b : buttons) b.show();
}

void MainMenu::hide() {
  closed_at = Misc::get_time();
  restore_view();
  popup.clear_open_flag();
  Panel2D::hide();
}

void MainMenu::save_view(u16 distance, u8 switch_byte) {
  saved_view_distance = distance;
  saved_view_switch = switch_byte;
}

void MainMenu::restore_view() {
  // Distance 0 stands for nothing saved, which lets both hide and Release call this: the second
  // call finds 0 and leaves the settings alone.
  if (saved_view_distance == 0) return;
  // The casts extend the sign: values up to 32767 pass unchanged, while 40000 becomes -25536 and
  // comes out as 4294941760.
  game_config.view_distance = u32(i32(i16(saved_view_distance)));
  game_config.view_switch = saved_view_switch;
  // Put back once: a later change of the setting stays.
  saved_view_distance = 0;
  saved_view_switch = 0;
}

void MainMenu::update() {
  if (!visible) {
    if (closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
      menus::give_back_texture(title_texture);
      menus::give_back_texture(menu_texture);
      closed_at = 0;
    }
    return;
  }
  if (View3D* v = city_view.view3d) {
    City* c = city_view.get_city();
    const i32 map = c ? title_map(city_res[c->city_res_id].name) : 0;
    Camera3D cam;
    v->get_camera(&cam);
    turn_camera(cam, map, sys.elapsed_ms, sys.speed);
    v->set_camera(&cam);
  }
  if (drop.phase >= 1 && drop.phase <= 7 && sys.game_ms - last_logo_tick > kLogoTickMs) {
    last_logo_tick = sys.game_ms;
    drop_step(drop, logo_rest);
  }
  // A fall can end past its mark, so once the drop is over the logo is put on the exact rest
  // offset.
  if (drop.phase == 0 && drop.offset != float(logo_rest)) drop.offset = float(logo_rest);
}

bool MainMenu::HandleInput(u8 already_handled) {
  if (drop.phase != 0) {
    // Ending the drop counts as handled and returns at once, so the same click does not also press
    // a button of the column that now appears.
    if (!mouse.click_count(2)) return false;
    drop.phase = 0;
    drop.offset = float(logo_rest);
    return true;
  }
  // The load list opens over the title, which stays visible, so the input is left to it.
  if (game_option_menu.is_open()) return false;
  if (already_handled) return false;
  if (popup.is_open()) {
    popup.detect();
    return true;
  }
  for (int row : kAskOrder)
    if (buttons[row].detect()) {
      act(row);
      return true;
    }
  return false;
}

void MainMenu::act(int row) {
  switch (row) {
    case credits:
      mouse_cursor.set_cursor(menus::kWaitCursor);
      sound_man.stop_all(true, true);
      hide();
      credits_screen.open();
      return;
    case load:
      // The title stays underneath.
      // The wait cursor while the list is read, the arrow for the panel.
      mouse_cursor.set_cursor(menus::kWaitCursor);
      game_option_menu.page = GameOptionMenu::load_page;
      game_option_menu.open();
      mouse_cursor.set_cursor(menus::kArrowCursor);
      return;
    case sandbox:
      sand_box_panel.open();
      hide();
      return;
    case options:
      if (game_option_ex.is_visible())
        game_option_ex.dismiss();
      else
        game_option_ex.open(1);
      return;
    case new_game:
      select_campaign_panel.open();
      hide();
      return;
    case exit:
      mouse_cursor.set_cursor(menus::kWaitCursor);
      sound_man.play_music(menus::kFadeOutTitleTrack);
      sound_man.stop_all(true, true);
      hide();
      sys.quit = 1;
      progress_bar.begin(menus::kQuitKind);
      return;
    default:
      return;
  }
}

bool MainMenu::Draw(u8 layer) {
  // layer is a set of bits: 1 draws the bitmaps, 2 the footer band, 4 the footer text. One call
  // may carry several.
  const i16 w = screen_w(), h = screen_h();
  // The band lies under both lines of the foot: over the moving city the
  // upper one would stand on grass and roofs.
  if (layer & 2) view_2d.put_quad(0, i16(h - 46), i16(w - 1), i16(h - 1), kBlack);
  if ((layer & 1) && menu_texture)
    view_2d.put_bitmap(i16((w - 425) / 2), logo_y(h, drop.offset), "Logo", bitmap_set, kWhite);
  if (layer & 4) {
    Font2D& f = font_verdana_10;
    const char* line1 = txt_basic.text_mainmenu_1();
    const char* line2 = txt_basic.text_mainmenu_10(kProgramVersion);
    f.put(i16((w - f.text_width(line1)) / 2), i16(h - 42), line1, kWhite);
    f.put(i16((w - f.text_width(line2)) / 2), i16(h - 16), line2, kWhite);
  }
  if (drop.phase == 0 && (layer & 1)) draw_column(layer);
  popup.paint(layer);
  return true;
}

void MainMenu::draw_column(u8 layer) {
  if (!menu_texture) return;
  const i16 bx = column_x(screen_w());
  i16 by = i16(column_top(screen_h()) + 81);
  for (int i = 0; i < kButtons; ++i) {
    buttons[i].paint(layer);
    view_2d.put_bitmap(i16(bx + 4), i16(by + 2), kRowImages[i].icon, bitmap_set, kWhite);
    view_2d.put_bitmap(i16(bx + 70), i16(by + 12), kRowImages[i].label, bitmap_set, kWhite);
    view_2d.put_bitmap(i16(bx + 230), by, "bkSptR", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, i16(by + 37));
    by = i16(by + 38);
    if (i < kButtons - 1) {
      view_2d.put_bitmap(bx, by, "bkSpt", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, i16(by + 9));
      by = i16(by + 10);
    } else {
      view_2d.put_bitmap(bx, by, "bkBot", bitmap_set, kWhite);
    }
  }
  view_2d.put_bitmap(bx, column_top(screen_h()), "bkTop", bitmap_set, kWhite);
}

// ---- campaigns -------------------------------------------------------------------

void MainMenu::start_campaign(i16 number) {
  game.campaign = number;
  new_campaign_game(0);
}

void MainMenu::new_campaign_game(i16 easing_level) {
  mouse_cursor.set_cursor(menus::kWaitCursor);
  game.deinit_ingame_data();
  game.init_ingame_data();
  game.ingame_ready = 1;
  game.create_groups();
  // A nonzero stage is what the pause menu takes for a campaign game.
  game.stage = 1;
  game.difficulty = easing_level;
  game.setup_world();
  // Group 1 is the player. The cash is written after setup_world, so it replaces whatever the
  // group holds by then; with no groups the step is skipped.
  if (Group* player = group_array.size() >= 1 ? group_array[1] : nullptr) player->cash = campaign_cash();
  game.create_visitors();
}
