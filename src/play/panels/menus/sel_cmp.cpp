/*
 * Shows the full-screen campaign choice and turns a click into a running campaign. open() takes
 * the page texture, hides the menu bars and parks the city camera; close() reverses those steps.
 * HandleInput passes a pick to choose(), which starts the campaign at once or switches to the
 * place view and sets `pending`. update() then watches the view mode and makes the postponed start
 * when that view is left. Init has to come before open(), because it creates the buttons, the
 * notice and the camera store.
 */
#include "play/panels/menus/sel_cmp.h"

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/camera3d.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/texture_manager.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/progress_in.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "view/place_view.h"

SelCmp select_campaign_panel;
BmpRes select_campaign_panel_res;

namespace {

using menus::kWhite;
constexpr ColorRGBA kStrip{0, 0, 0, 160};
constexpr i8 kPlaceViewMode = 4;

// A button that is not created counts as not hit, whatever its coordinates hold.
bool pointer_over(const Button2D& b) { return b.created && mouse.in_area(b.x1, b.y1, b.x2, b.y2); }

}  // namespace

SelCmp::SelCmp() = default;
SelCmp::~SelCmp() = default;

bool SelCmp::Init() {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  x1 = 0, y1 = 0;
  this->w = w, this->h = h;
  x2 = i16(w - 1), y2 = i16(h - 1);
  bitmap_set = &select_campaign_panel_res;
  // A 1280 x 1024 screen puts the book at 128, 166; on 1024 x 768 it sits at 0 and 768 - 858 + 128
  // = 38.
  bx = book_x(w);
  by = book_y(h);
  book_right = i16(bx + 1023);
  pending = 0;
  texture = nullptr;
  campaign1.create(i16(bx + 280), i16(by + 220), bitmap_set, "Camp1_u", "Camp1_d", "Camp1_h", nullptr, 1, 0, 0, 1, 1, 0,
                   0, 0);
  campaign2.create(i16(bx + 546), i16(by + 210), bitmap_set, "Camp2_u", "Camp2_d", "Camp2_h", nullptr, 1, 0, 0, 1, 1, 0,
                   0, 0);
  back.create(i16(bx + 900), i16(by + 593), bitmap_set, "Back_u", "Back_d", "Back_h", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  saved_camera = std::make_unique<Camera3D>();
  notice.create(i16((w - 450) / 2), i16((h - 150) / 2 + 100), 450, 150, 1, &font_verdana_12_bold, 1, 200);
  notice.set_text(txt_basic.text_selcmp_1());
  return true;
}

bool SelCmp::Release() {
  menus::give_back_texture(texture);
  saved_camera.reset();
  notice.destroy();
  campaign1.destroy();
  campaign2.destroy();
  back.destroy();
  return true;
}

void SelCmp::open() {
  menus::take_texture(texture, "SELCMP");
  panels_api().set_menu_bars_visible(false);
  menus::park_city_camera(saved_camera.get());
  show();
  for (Button2D* b : {&campaign1, &campaign2, &back}) b->show();
}

void SelCmp::close() {
  menus::give_back_texture(texture);
  panels_api().set_menu_bars_visible(true);
  menus::restore_city_camera(saved_camera.get());
  hide();
}

bool SelCmp::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  bool consumed = false;
  switch (notice.detect()) {
    case 1:
      consumed = true;
      // Cleared before the start, so a later pick of campaign 2 skips the notice while the switch
      // stays 0.
      game_config.tutorial_switch = 0;
      choose(2);
      break;
    case -1:
    case 4:
      notice.clear_open_flag();
      consumed = true;
      break;
    case 0:
      break;
    default:
      consumed = true;
      break;
  }
  if (!visible) return consumed;
  // An open notice swallows the input: the campaign buttons, Back and Escape are not asked until
  // it is gone.
  if (notice.is_open()) return true;
  if (campaign1.detect()) {
    choose(1);
    return true;
  }
  if (campaign2.detect()) {
    if (game_config.tutorial_switch)
      notice.open();
    else
      choose(2);
    return true;
  }
  if (back.detect() || mouse.key_char == menus::kEscape) {
    close();
    main_menu.load_bitmaps();
    main_menu.show();
    return true;
  }
  return consumed;
}

bool SelCmp::Draw(u8 layer) {
  if (layer & 1) {
    view_2d.put_bitmap(x1, y1, "Bg", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
    view_2d.put_bitmap(bx, by, "Book", bitmap_set, kWhite);
    view_2d.put_bitmap(i16((w - 381) / 2), 0, "Title", bitmap_set, kWhite);
  }
  for (Button2D* b : {&campaign1, &campaign2, &back}) b->paint(layer);
  // The first button wins where both would be hit, so one hint text at most is drawn in the strip.
  const bool over1 = pointer_over(campaign1), over2 = !over1 && pointer_over(campaign2);
  if (over1 || over2) {
    if (layer & 2) view_2d.put_quad(x1, i16(y2 - 72), x2, y2, kStrip);
    if (layer & 4)
      font_futura_14_bold.put_paragraph_vcentre(bx, i16(y2 - 72), book_right, y2,
                                                over1 ? txt_basic.text_selcmp_2() : txt_basic.text_selcmp_3(), kWhite);
  }
  notice.paint(layer);
  return true;
}

void SelCmp::choose(i16 campaign) {
  sound_man.play_music(menus::kStopMusic);
  sound_man.stop_all(true, true);
  close();
  // Without the intro place the place view would show nothing and offer no
  // way out: the campaign then starts at once.
  if (campaign == 1 && place_view.find_place(kIntroPlace) != 0) {
    // update() takes any other view mode as the end of the intro, so this mode has to be set
    // before update() next sees `pending`.
    sys.set_view_mode(kPlaceViewMode, 0);
    pending = 1;
    return;
  }
  start(campaign);
}

void SelCmp::start(i16 campaign) {
  game.begin_wait();
  // Campaign 1 picks entry 1, kind 8; any other number picks entry 2, kind 9.
  progress_bar.begin(kCampaignKind[campaign == 1 ? 1 : 2]);
  mouse_cursor.set_cursor(menus::kWaitCursor);
  main_menu.start_campaign(campaign);
  progress_bar.finish();
  game.end_wait();
}

void SelCmp::update() {
  if (pending != 1 || sys.view_mode == kPlaceViewMode) return;
  close();
  // Cleared before the start, so an update() arriving during the loading finds nothing left to
  // start.
  pending = 0;
  start(1);
}
