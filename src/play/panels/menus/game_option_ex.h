#pragma once
// GameOptionEx (global `game_option_ex`): the options window. Three pages
// (video, sound, input) behind tabs, with OK, Cancel, Apply and Default.
// Mode 1 opens it centred over the title with the resolution box usable;
// mode 2 opens it in play at (8, 32) with the game clock paused.
//
// A close other than by OK puts the settings back as they were at the
// opening or at the last Apply, so a Default or an edit never reaches the
// files by the shutdown's save.
#include <memory>

#include "core/game_config.h"
#include "gfx/video_config.h"
#include "play/panels/menus/pop_box.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class Texture;

class GameOptionEx : public Panel2D {
 public:
  static constexpr i16 kWidth = 500, kHeight = 700;
  static constexpr i16 kGameX = 8, kGameY = 32;
  enum PageIndex : int { video_page, sound_page, input_page, kPages };
  enum Action : int { ok, cancel, apply, defaults, kActions };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 flags) override;
  bool Draw(u8 layer) override;

  void open(u8 m);
  void close();
  // A close other than by OK: the settings as they were kept, then close.
  void dismiss();
  void select_page(int i);
  void move_to(i16 x, i16 y);
  GameOptionPage* page() const { return current_page; }
  void update() {}
  void draw_frame();
  // The settings as the window holds them; a close other than by OK puts
  // them back.
  void keep_settings();
  void restore_settings();

  u8 mode = 0;
  u8 paused_game = 0;
  u8 showed_cursor = 0;
  Button2D tabs[kPages];
  Button2D actions[kActions];
  std::unique_ptr<GameOptionPage> pages[kPages];
  GameOptionPage* current_page = nullptr;
  Texture* frame_texture = nullptr;
  Texture* container_texture = nullptr;
  Texture* options_texture = nullptr;
  BmpRes* frame_set = nullptr;
  BmpRes* container_set = nullptr;
  BmpRes* controls_set = nullptr;
  GameConfig kept_game_config{};
  VideoConfig kept_video_config{};

 private:
  void act(int action);
  // Apply on the current page, then both files.
  void apply_and_save();
};

extern GameOptionEx game_option_ex;
extern BmpRes game_option_ex_res;
