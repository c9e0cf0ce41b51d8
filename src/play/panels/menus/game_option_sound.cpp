/*
 * Carries the sound and input pages of the options window, with texts on the left and controls on
 * the right. LoadSettings turns game_config values into slider positions and a box item, and Apply
 * turns them back and saves; between the two, moving a control leaves game_config untouched.
 * Layout places the controls from the window's corner, so it has to run again after the window
 * moves. Init must come first, since the other methods pass over controls that were not made.
 */
#include "app/interface_texts.h"
#include "core/game_config.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_pages.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/music_volume_steps.h"
#include "play/panels/menus/option_settings.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {

constexpr i16 kSndControlX = 310, kSndFirstY = 108, kSndSecondY = 141;
constexpr i16 kSndBoxX2 = 459, kSndBoxY2 = 160;
constexpr ColorRGBA kSndPageDividerDark{105, 103, 153, 255};
constexpr ColorRGBA kSndPageDividerLight{180, 180, 224, 255};
constexpr int kSndHelpItems[3] = {23, 24, 25};

const char* snd_option_text(int n) { return txt_gameop.get_raw("GMOPTIIN", n); }

void snd_move_slider(Slider2D& s, i16 dy) {
  s.set_rect(i16(game_option_ex.x1 + kSndControlX), i16(game_option_ex.y1 + dy), -1, -1);
}

}  // namespace

void draw_option_page_texts(u8 layer, const char* heading, const char* label1, i16 label1_y, const char* label2,
                            i16 label2_y) {
  const i16 x1 = game_option_ex.x1, y1 = game_option_ex.y1;
  // One pass per call: a layer with bit 1 set draws the rectangles and returns, so the texts need
  // a call of their own.
  if (layer & 1) {
    view_2d.put_quad(i16(x1 + 249), i16(y1 + 81), i16(x1 + 251), i16(y1 + 667), kSndPageDividerDark);
    view_2d.put_quad(i16(x1 + 251), i16(y1 + 82), i16(x1 + 252), i16(y1 + 666), kSndPageDividerLight);
    view_2d.put_quad(i16(x1 + 34), i16(y1 + 96), i16(x1 + 221), i16(y1 + 97), menus::kBlack);
    view_2d.put_quad(i16(x1 + 33), i16(y1 + 95), i16(x1 + 220), i16(y1 + 96), menus::kWhite);
    return;
  }
  if (!(layer & 4)) return;
  Font2D& font = font_verdana_10_bold;
  // The black copy, one pixel right and down, goes first so that the white one lies over it and
  // leaves a shadow.
  font.put(i16(x1 + 50), i16(y1 + 83), heading, menus::kBlack);
  font.put(i16(x1 + 49), i16(y1 + 82), heading, menus::kWhite);
  font.put(i16(x1 + 34), i16(y1 + label1_y), label1, menus::kBlack);
  font.put(i16(x1 + 34), i16(y1 + label2_y), label2, menus::kBlack);
}

// ---- sound page ----------------------------------------------------------------------

i32 GameOptionSound::music_volume_value(i32 percent) { return music_volume_steps.value(percent); }
i32 GameOptionSound::music_volume_percent(i32 value) { return music_volume_steps.percent(value); }

void GameOptionSound::Init(i32 nbuttons, i32 nboxes, i32 nsliders) {
  create_controls(nbuttons, nboxes, nsliders);
  for (i32 i = 0; i < slider_count; ++i) create_slider(sliders[i], 10);
}

void GameOptionSound::Layout() {
  if (slider_count < 2) return;
  snd_move_slider(sliders[0], kSndFirstY);
  snd_move_slider(sliders[1], kSndSecondY);
}

void GameOptionSound::LoadSettings() {
  if (slider_count < 2) return;
  // A position counts tens, so a volume of 70 is position 7 and Apply stores 70 again. The music
  // volume is kept as a value of the step table and has to become a percent first.
  sliders[0].pos = game_config.effects_volume / 10;
  sliders[1].pos = music_volume_percent(game_config.music_volume) / 10;
}

void GameOptionSound::Apply(u8) {
  if (slider_count < 2) return;
  game_config.effects_volume = u16(sliders[0].pos * 10);
  game_config.music_volume = u16(music_volume_value(sliders[1].pos * 10));
  menus::save_game_config();
}

bool GameOptionSound::HandleInput(u8) {
  if (slider_count < 2) return false;
  sliders[1].detect();
  sliders[0].detect();
  return false;
}

bool GameOptionSound::Draw(u8 layer) {
  for (i32 i = 0; i < slider_count; ++i) sliders[i].paint(layer);
  draw_option_page_texts(layer, snd_option_text(14), snd_option_text(15), 110, snd_option_text(16), 143);
  return true;
}

// ---- input page ----------------------------------------------------------------------

void GameOptionInput::Init(i32 nbuttons, i32 nboxes, i32 nsliders) {
  create_controls(nbuttons, nboxes, nsliders);
  if (slider_count < 1 || box_count < 1) return;
  create_slider(sliders[0], 9);
  PopBox& b = boxes[0];
  b.create(3);
  b.set_list_size(126, 14);
  // The item's index is what Apply stores in help_text_mode and LoadSettings selects by, so the
  // order of these entries is part of the saved setting.
  for (int i = 0; i < 3; ++i) b.set_item_text(i, snd_option_text(kSndHelpItems[i]));
}

void GameOptionInput::Layout() {
  if (slider_count < 1 || box_count < 1) return;
  const i16 x1 = game_option_ex.x1, y1 = game_option_ex.y1;
  boxes[0].set_rect(i16(x1 + kSndControlX), i16(y1 + kSndSecondY), i16(x1 + kSndBoxX2), i16(y1 + kSndBoxY2));
  snd_move_slider(sliders[0], kSndFirstY);
  // The range again, keeping the position: placing the window anew must
  // not turn the next Apply into the slowest speed.
  Slider2D& s = sliders[0];
  s.set_range(0, 9, s.pos);
}

void GameOptionInput::LoadSettings() {
  if (slider_count < 1 || box_count < 1) return;
  // Apply takes the 2 off again: speed 5 shows as position 7, and 7 - 2 gives 5 back.
  sliders[0].set_pos(game_config.mouse_speed + 2);
  boxes[0].set_selected(game_config.help_text_mode);
}

void GameOptionInput::Apply(u8) {
  if (slider_count < 1 || box_count < 1) return;
  // Positions 0 to 3 all come out as speed 1, the least allowed here; position 9, the highest,
  // gives 7.
  const i32 speed = sliders[0].pos - 2;
  game_config.set_mouse_speed(u8(speed < 1 ? 1 : speed));
  game_config.help_text_mode = u8(boxes[0].selected);
  game_config.apply();
  menus::save_game_config();
}

bool GameOptionInput::HandleInput(u8) {
  if (slider_count < 1 || box_count < 1) return false;
  i32 changed = -1;
  // Input taken by the box ends here, so the slider does not react to it too. The changed item
  // needs no handling, as Apply reads the selection.
  if (box_input(&changed) >= 0) return true;
  sliders[0].detect();
  return false;
}

bool GameOptionInput::Draw(u8 layer) {
  if (slider_count >= 1) sliders[0].paint(layer);
  draw_boxes(layer);
  draw_option_page_texts(layer, snd_option_text(20), snd_option_text(21), 110, snd_option_text(22), 145);
  return true;
}
