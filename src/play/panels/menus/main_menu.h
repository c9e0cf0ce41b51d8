#pragma once
// MainMenu (global `main_menu`): the title screen. A column of six buttons
// (new game, sandbox, load, options, credits, exit) under a logo that drops
// in with bounces, and two footer lines, over the live backdrop city whose
// camera circles slowly. Every path out of a game returns here through
// load_bitmaps, then show.
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"

class BmpRes;
class Texture;
struct Camera3D;

class MainMenu : public Panel2D {
 public:
  static constexpr int kButtons = 6;
  // The rows of the column, top down.
  enum Row : int { new_game, sandbox, load, options, credits, exit };
  static constexpr u32 kLogoTickMs = 60;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr float kAngleWrap = 3.14259f;

  // The logo's drop: one step of its animation.
  struct Drop {
    float offset = 0;
    i32 speed = 1;
    i16 phase = 1;     // 0 at rest, 1..7 the bounces
    u8 direction = 1;  // 1 falling, 2 rising
  };
  static void drop_step(Drop& d, i16 rest);
  // trunc(H x 0.169).
  static i16 rest_offset(i16 screen_h);
  // The logo's top on a screen H high at that offset.
  static i16 logo_y(i16 screen_h, float offset);
  // Title map 1..3 from a CITY record name (its ninth character), 0 without.
  static i32 title_map(const char* city_name);
  // The backdrop camera of the map after a frame of `elapsed_ms` at `speed`.
  static void turn_camera(Camera3D& c, i32 map, u32 elapsed_ms, i16 speed);
  // The column's left edge and first row on a W x H screen.
  static i16 column_x(i16 screen_w) { return i16((screen_w - 247) / 2 - 8); }
  static i16 column_top(i16 screen_h) { return i16((screen_h - 124) / 2); }

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void show();
  void hide();
  void load_bitmaps();
  void update();
  void start_campaign(i16 number);
  void new_campaign_game(i16 easing_level);
  // Game::create_cities: the player's view distance and the byte after it,
  // put back when the title hides.
  void save_view(u16 distance, u8 switch_byte);

  BmpRes* bitmap_set = nullptr;
  Texture* title_texture = nullptr;
  Texture* menu_texture = nullptr;
  Button2D buttons[kButtons];
  Button2D second_page[3];
  PopUpWin popup;
  i16 logo_rest = 0;
  Drop drop;
  u32 last_logo_tick = 0;
  u16 saved_view_distance = 0;
  u8 saved_view_switch = 0;
  u32 closed_at = 0;
  i32 page = 0;

 private:
  void draw_column(u8 layer);
  void act(int row);
  void restore_view();
};

extern MainMenu main_menu;
extern BmpRes main_menu_res;
