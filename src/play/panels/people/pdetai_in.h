#pragma once
// PDetaiIn (global `perf_detail_panel`): the detail panel of one stage of
// the viewed restaurant. A slowly turning 3D view of the stage with the
// props of the group booked on it, the stage's name and price and, with a
// group booked, the group's type, name, fee, stars and daily window, whose
// start and length move an hour at a time. Its wide button opens the
// booking panel (PerfIn) for the stage.
//
// pdetai_in.cpp is the panel's life and input, pdetai_in_draw.cpp the
// drawing, pdetai_in_preview.cpp the turning stage.
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class ItemStage;
class PanelActorList;
class PerformGroup;
class Texture;
class View3D;

class PDetaiIn final : public Panel2D {
 public:
  static constexpr i16 kX = 8, kY = 32, kWidth = 240;
  static constexpr i16 kHeightBare = 336, kHeightBooked = 472;
  static constexpr i16 kDetailsBare = 100, kDetailsBooked = 236;
  static constexpr float kStep = 60.0f;  // minutes a schedule button moves
  static constexpr u32 kTextureHoldMs = 10000;
  // The preview's camera.
  static constexpr float kTurnPerMs = 0.0003f;
  static constexpr float kPitch = 0.3490658f, kPitchMax = 1.5707964f;
  static constexpr float kDragLimit = 2.9670597f, kDragScale = 400.0f;
  static constexpr float kZoom = 8.0f, kFar = 16392.0f;
  static constexpr float kFitStart = 250.0f, kFitNearest = 20.0f, kFitStep = 5.0f;
  static constexpr float kFitPixels = 115.0f, kFitRatio = 0.9f;
  static constexpr float kLookHeight = 20.0f;
  static constexpr float kCell = 16.0f;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open(i32 stage_item);
  void close();
  void layout();
  void update();

  // The stage shown; null when its item is gone or no stage.
  ItemStage* stage() const;
  // The group booked on it; null without one.
  PerformGroup* group() const;
  // The window's bars: the start as "hh:mm", the length in whole hours
  // with its unit; empty without a group.
  std::string start_label() const;
  std::string length_label() const;

  // ---- the preview (pdetai_in_preview.cpp) ----
  void set_preview_lights();
  void build_preview();
  void remove_preview_actors();
  void render_preview();
  // The camera distance the fit stops at for the radius sum.
  float fit_camera(float radius);

  static bool paint_perf_frame_button(Button2D* button, u8 layer);

  Texture* texture = nullptr;
  BmpRes* bmp_res = nullptr;
  Button2D tick_button, close_button;
  i16 details_height = kDetailsBare;
  Button2D start_up_button, start_down_button, length_up_button, length_down_button;
  Button2D change_button;
  Scene preview_scene;
  std::unique_ptr<View3D> preview_view;
  std::unique_ptr<PanelActorList> preview_actors;
  // The actor-list slot of each preview actor in building order; 0 where
  // none was built.
  std::vector<i32> actor_ids;
  i32 actor_count = 0;
  i16 stage_recno = 0;
  u32 close_time = 0;

 private:
  void layout_buttons();
  bool drag_input();
  bool schedule_input();
  bool change_input();
  void draw_frame();
  void draw_stage_name();
  void draw_details();
  void draw_change_button();
  i32 add_preview_actor(i32 item_id);
};

extern PDetaiIn perf_detail_panel;

// ---- shared with the booking panel (pdetai_in_draw.cpp) ----
// While a tutorial runs and the pause menu shows, neither panel draws.
bool perf_panels_held_off();
// The frame of both panels: the title band, the body and a foot of
// `foot` + 1 rows in the three pieces given (left, right, middle); the
// title's text too unless `with_title` is false (then draw_perf_panel_title
// puts it later, in its place).
void draw_perf_panel_frame(const Panel2D& p, const char* title, i32 foot, const char* const foot_pieces[3],
                           bool with_title = true);
void draw_perf_panel_title(const Panel2D& p, const char* title);
// The rating (0..100) as stars in half steps from (x, y), `step` apart.
void draw_perf_stars(i32 x, i32 y, float rating, i32 step);
// The name of a PERFG record's group type; empty for a record or type the
// tables lack.
const char* perf_group_type_name(i32 group_id);
