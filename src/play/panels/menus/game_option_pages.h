#pragma once
// The options window's three pages.
//
// game_option_video.cpp  the video page: its controls, the three preset
//                        levels, layout, drawing, input, loading
// game_option_apply.cpp  the video page's Apply and the interface rebuild
//                        after a resolution change
// game_option_sound.cpp  the sound and input pages
#include "play/panels/menus/pop_box.h"

class GameOptionVideo final : public GameOptionPage {
 public:
  static constexpr int kBoxes = 12, kButtons = 8, kSliders = 3;
  static constexpr i32 kCustom = 4;
  enum Box : int {
    quality,
    interior,
    city,
    filter,
    antialias,
    floor_refl,
    water_refl,
    view_fx,
    effects,
    interior_shadow,
    city_shadow,
    resolution
  };
  enum Slider : int { gamma_slider = 0, far_slider = 2 };
  // The first button of each yes/no pair.
  enum Pair : int { camera_pair = 0, window_pair = 2, render_pair = 4, interior_pair = 6 };

  void Init(i32 buttons, i32 boxes, i32 sliders) override;
  void OnHide() override {}
  void OnShow() override { show_once(); }
  bool HandleInput(u8 flags) override;
  bool Draw(u8 layer) override;
  void Apply(u8 now) override;
  void LoadSettings() override;
  void Layout() override;

  // The screen modes (2, 4) the display offers, in that order; the count.
  static i32 build_resolution_list(i32* out);
  void apply_quality_preset(i32 p);
  void apply_interior_preset(i32 p);
  void apply_city_preset(i32 p);
  void select_resolution(i32 index);
  void set_box(int box, i32 v) { boxes[box].set_selected(v); }
  void set_pair(int first, i32 v);
  void set_camera_moves_pair(i32 v) { set_pair(camera_pair, v); }
  void set_windowed_pair(i32 v) { set_pair(window_pair, v); }
  void set_render_target_pair(i32 v) { set_pair(render_pair, v); }
  void set_interior_effects_pair(i32 v) { set_pair(interior_pair, v); }
  void set_gamma_slider(float b);
  void set_far_distance_slider(float d);
  // What Apply stores for a slider position.
  static float gamma_of_pos(i32 pos) { return float(double(pos) / 99.0 * 2.0); }
  static i32 far_of_pos(i32 pos) { return i32(double(pos) / 99.0 * 13000.0 + 7000.0); }
  // The unused slot's mapping of -1.0 .. 1.0.
  static i32 balance_slider_pos(float v);
  // Every interface panel closed and made again for the new screen size.
  void rebuild_interface();
  i32 box(int b) const { return boxes[b].selected; }
  u8 pair(int first) const { return buttons[first].pushed; }

  // Set while the rebuild recreates the panels: the title then opens at the
  // screen's size.
  static inline u8 rebuilding = 0;

 private:
  void create_box(int b, const int* entries, i32 n);
  void on_choice(int b, i32 choice);
};

class GameOptionSound final : public GameOptionPage {
 public:
  void Init(i32 buttons, i32 boxes, i32 sliders) override;
  void OnHide() override {}
  void OnShow() override { show_once(); }
  bool HandleInput(u8 flags) override;
  bool Draw(u8 layer) override;
  void Apply(u8 now) override;
  void LoadSettings() override;
  void Layout() override;

  // The load and save panel's one step table.
  static i32 music_volume_value(i32 percent);
  static i32 music_volume_percent(i32 value);
};

class GameOptionInput final : public GameOptionPage {
 public:
  void Init(i32 buttons, i32 boxes, i32 sliders) override;
  void OnHide() override {}
  void OnShow() override { show_once(); }
  bool HandleInput(u8 flags) override;
  bool Draw(u8 layer) override;
  void Apply(u8 now) override;
  void LoadSettings() override;
  void Layout() override;
};

// The page texts' divider, heading underline and heading of the sound and
// input pages (layer 1 rectangles, layer 4 texts).
void draw_option_page_texts(u8 layer, const char* heading, const char* label1, i16 label1_y, const char* label2,
                            i16 label2_y);
