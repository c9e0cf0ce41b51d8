/*
 * Runs the options window with its video, sound and input pages. Init() builds the buttons and
 * pages, move_to() places them, and open() sets the window up for its mode and copies the game and
 * video settings. The pages edit the live settings through Apply(), and dismiss() puts the copies
 * back. current_page points into `pages` without owning anything, so it has to be cleared whenever
 * the pages go.
 */
#include "play/panels/menus/game_option_ex.h"

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/game_option_pages.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_settings.h"
#include "play/panels/people/chef_in.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

GameOptionEx game_option_ex;
BmpRes game_option_ex_res;

namespace {

constexpr ColorRGBA kExTabLineDark{105, 103, 153, 255};
constexpr ColorRGBA kExTabLineLight{180, 180, 224, 255};

struct ExButtonSpec {
  const char *up, *down, *over, *disabled;
  i16 dx, dy;
};
// Indexed by action number, the same number HandleInput() passes to act(), so the order matters.
// The last two values are offsets from the window's corner.
constexpr ExButtonSpec kExActionSpecs[GameOptionEx::kActions] = {{"okU", "okD", "okH", nullptr, 276, 657},
                                                                 {"cancelU", "cancelD", "cancelH", nullptr, 311, 657},
                                                                 {"app_b_D", "app_b_O", "app_b_N", "app_b_D", 202, 657},
                                                                 {"de_b_D", "de_b_O", "de_b_N", "de_b_D", 166, 657}};
constexpr ExButtonSpec kExTabSpecs[GameOptionEx::kPages] = {{"vs_b_D", "vs_b_O", "vs_b_N", "vs_b_D", 166, 18},
                                                            {"ms_b_D", "ms_b_O", "ms_b_N", "ms_b_D", 232, 18},
                                                            {"is_b_D", "is_b_O", "is_b_N", "is_b_D", 298, 18}};

struct ExPageCounts {
  i32 buttons, boxes, sliders;
};
// Handed to each page's Init() by page number. The video page's Apply() does nothing when it has
// too few boxes, so its count must keep up with the boxes it reads.
constexpr ExPageCounts kExPageCounts[GameOptionEx::kPages] = {{8, 12, 3}, {0, 0, 2}, {0, 1, 1}};

void ex_make_option_button(Button2D& b, BmpRes* set, const ExButtonSpec& s, u8 push_mode) {
  b.create(0, 0, set, s.up, s.down, s.over, s.disabled, push_mode, 0, 0, 1, 1, 0, 0, 0);
}

}  // namespace

// May run again without a Release() before it, since pages left over from an earlier run are
// released first. Mode 0 makes the first open() in mode 1 or 2 place the window.
bool GameOptionEx::Init() {
  mode = 0;
  x1 = kGameX, y1 = kGameY, x2 = i16(kGameX + kWidth - 1), y2 = i16(kGameY + kHeight - 1);
  frame_set = &performance_panel_res;
  container_set = &game_option_ex_res;
  controls_set = &game_option_res;
  for (int a = 0; a < kActions; ++a)
    ex_make_option_button(actions[a], a < apply ? controls_set : container_set, kExActionSpecs[a], 1);
  for (int t = 0; t < kPages; ++t) ex_make_option_button(tabs[t], container_set, kExTabSpecs[t], 0);
  // Cleared before the pages are destroyed, so that it never points to a dead page.
  current_page = nullptr;
  for (auto& p : pages)
    if (p) {
      p->Release();
      p.reset();
    }
  pages[video_page] = std::make_unique<GameOptionVideo>();
  pages[sound_page] = std::make_unique<GameOptionSound>();
  pages[input_page] = std::make_unique<GameOptionInput>();
  for (int i = 0; i < kPages; ++i)
    pages[i]->Init(kExPageCounts[i].buttons, kExPageCounts[i].boxes, kExPageCounts[i].sliders);
  // Needs the pages to exist, because it also lays them out. The buttons were created at 0, 0 and
  // get their places here.
  move_to(x1, y1);
  return true;
}

bool GameOptionEx::Release() {
  frame_set = container_set = controls_set = nullptr;
  menus::give_back_texture(frame_texture);
  menus::give_back_texture(container_texture);
  menus::give_back_texture(options_texture);
  for (int t = 0; t < kPages; ++t) {
    tabs[t].destroy();
    if (pages[t]) pages[t]->Release();
    pages[t].reset();
  }
  current_page = nullptr;
  for (Button2D& a : actions) a.destroy();
  return true;
}

void GameOptionEx::move_to(i16 x, i16 y) {
  // The far corner is inclusive, hence the -1; draw_frame() counts on that.
  x1 = x, y1 = y, x2 = i16(x + kWidth - 1), y2 = i16(y + kHeight - 1);
  for (int a = 0; a < kActions; ++a)
    actions[a].set_rect(i16(x + kExActionSpecs[a].dx), i16(y + kExActionSpecs[a].dy), -1, -1);
  for (int t = 0; t < kPages; ++t) tabs[t].set_rect(i16(x + kExTabSpecs[t].dx), i16(y + kExTabSpecs[t].dy), -1, -1);
  for (auto& p : pages)
    if (p) p->Layout();
}

// A bad number or a page not yet made leaves the current page as it is. Choosing the page already
// shown hides and shows it again. Exactly one tab is left pushed.
void GameOptionEx::select_page(int i) {
  if (i < 0 || i >= kPages || !pages[i]) return;
  if (current_page) current_page->OnHide();
  current_page = pages[i].get();
  current_page->OnShow();
  for (int t = 0; t < kPages; ++t) tabs[t].pushed = t == i ? 1 : 0;
}

// Mode 1 centres the window and lets the resolution be changed. Mode 2 uses the fixed in-game
// place, locks the resolution and pauses a running game.
void GameOptionEx::open(u8 m) {
  if (!created) return;
  show();
  if (m != mode) {
    mode = m;
    PopBox* res = pages[video_page] && pages[video_page]->box_count > GameOptionVideo::resolution
                      ? &pages[video_page]->boxes[GameOptionVideo::resolution]
                      : nullptr;
    if (m == 1) {
      move_to(i16((screen_layout.width - kWidth) / 2), i16((screen_layout.height - kHeight) / 2));
      if (res) res->enable();
    } else if (m == 2) {
      move_to(kGameX, kGameY);
      if (res) res->disable();
    }
  }
  // Records only a pause made here, so close() does not resume a game that was already paused. The
  // cursor flag below works the same way.
  paused_game = 0;
  if (mode == 2 && sys.running) {
    paused_game = 1;
    sys.pause_game();
  }
  showed_cursor = 0;
  if (mouse_cursor.hidden) {
    showed_cursor = 1;
    mouse.show_cursor();
  }
  // The copies are taken before the page is shown, so a cancel returns to the settings as they
  // were at opening.
  keep_settings();
  if (current_page) {
    current_page->loaded = 0;
    current_page->OnShow();
  } else {
    select_page(video_page);
  }
}

// Leaves the settings as they are; dismiss() is the way out that takes them back.
void GameOptionEx::close() {
  hide();
  if (paused_game) sys.resume_game();
  paused_game = 0;
  if (showed_cursor) mouse.hide_cursor();
  showed_cursor = 0;
}

void GameOptionEx::dismiss() {
  // Without this test, a call on a hidden window would overwrite the current settings with old
  // copies.
  if (!is_visible()) return;
  restore_settings();
  close();
}

void GameOptionEx::keep_settings() {
  kept_game_config = game_config;
  kept_video_config = video_config;
}

void GameOptionEx::restore_settings() {
  game_config = kept_game_config;
  video_config = kept_video_config;
}

void GameOptionEx::apply_and_save() {
  if (!current_page) return;
  current_page->Apply(1);
  menus::save_option_files();
  // Moves the cancel point: after Apply, a cancel goes back to the applied settings, not to those
  // found at opening.
  keep_settings();
}

void GameOptionEx::act(int action) {
  switch (action) {
    case ok:
      apply_and_save();
      close();
      return;
    case cancel:
      dismiss();
      return;
    case apply:
      apply_and_save();
      return;
    case defaults:
      if (!current_page) return;
      // Changes the live game settings without saving them. They reach the file through OK or
      // Apply, while Cancel brings the copy back.
      game_config.detect_hardware();
      current_page->LoadSettings();
      return;
    default:
      return;
  }
}

// Tabs are asked first, then the actions, then the page, and the first hit ends the search.
bool GameOptionEx::HandleInput(u8 flags) {
  for (int t = 0; t < kPages; ++t)
    if (tabs[t].detect()) {
      select_page(t);
      return true;
    }
  for (int a = 0; a < kActions; ++a)
    if (actions[a].detect()) {
      act(a);
      return true;
    }
  return current_page && current_page->HandleInput(flags);
}

bool GameOptionEx::Draw(u8 layer) {
  // Asked for at each draw, because Release() gives the textures back and nothing else here takes
  // them.
  menus::take_texture(frame_texture, "PERFIN");
  menus::take_texture(container_texture, "GAMEOPEX");
  menus::take_texture(options_texture, "GameOpti");
  if (layer & 1) draw_frame();
  for (Button2D& t : tabs) t.paint(layer);
  for (Button2D& a : actions) a.paint(layer);
  if (current_page) current_page->Draw(layer);
  return true;
}

void GameOptionEx::draw_frame() {
  const char* title = txt_gameop.get_raw("GMOPTIIN", 44);
  Font2D& font = font_verdana_10_bold_outline;
  // The title's width sets the top edge. With a width of 100, the title piece covers 23 to 122,
  // its end piece 123 to 150, and the filler runs from 151 to the right corner.
  const i16 t = font.text_width(title);
  const BmpRes* set = frame_set;
  const auto piece = [set](const char* name, i32 ax1, i32 ay1, i32 ax2, i32 ay2) {
    // The corners are inclusive, so each piece starts one pixel after its neighbour ends; changing
    // one edge means changing the next.
    if (set)
      view_2d.put_bitmap(i16(ax1), i16(ay1), name, set, menus::kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(ax2), i16(ay2));
  };
  piece("i_ub_l", x1, y1, x1 + 22, y1 + 21);
  piece("i_ub_m", x1 + 23, y1, x1 + 22 + t, y1 + 21);
  font.put_centre(i16(x1 + 23), i16(y1 + 3), i16(x1 + 22 + t), i16(y1 + 10), title, menus::kWhite);
  piece("i_ub_end", x1 + 23 + t, y1, x1 + 50 + t, y1 + 21);
  piece("i_ub_r", x2 - 22, y1, x2, y1 + 21);
  piece("i_ub_m2", x1 + 51 + t, y1, x2 - 23, y1 + 21);
  piece("i_lb_m", x1, y1 + 22, x1 + 22, y2 - 21);
  piece("i_rb_m", x2 - 22, y1 + 22, x2, y2 - 21);
  piece("i_m_m", x1 + 23, y1 + 22, x2 - 23, y2 - 21);
  piece("i_lb_b", x1, y2 - 20, x1 + 22, y2);
  piece("i_rb_b", x2 - 22, y2 - 20, x2, y2);
  piece("i_m_b", x1 + 23, y2 - 20, x2 - 23, y2);
  // Two thin strips under the tabs, the light one shifted a pixel to the right of the dark one.
  view_2d.put_quad(i16(x1 + 33), i16(y1 + 65), i16(x2 - 39), i16(y1 + 67), kExTabLineDark);
  view_2d.put_quad(i16(x1 + 34), i16(y1 + 67), i16(x2 - 40), i16(y1 + 68), kExTabLineLight);
}
