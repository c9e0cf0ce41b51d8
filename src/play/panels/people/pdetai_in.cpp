// The performance detail panel's life: its widgets, opening on a stage,
// the height that follows the booked group, closing, the per-frame turn,
// and its input: the preview drag, the schedule buttons, the booking
// button and closing.
#include "play/panels/people/pdetai_in.h"

#include <algorithm>
#include <new>

#include "app/mouse.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/misc.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/perf_in.h"
#include "scene/view3d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"

// Shows one stage with a turning 3D preview, keeping only the stage's item number and looking up
// the stage and its group anew whenever they are needed. Opening stores the number, aims the
// preview, builds its models, sets the height and shows the panel; closing hides it and drops the
// models. The per-frame update turns the camera and gives the texture back some time after
// closing. Input tries dragging, schedule, booking and the closing buttons in turn, and the first
// that reacts ends the pass.
PDetaiIn perf_detail_panel;

// ---- life ----

bool PDetaiIn::Init() {
  // Corners are inclusive: the bare panel spans x 8..247 and y 32..367. They come first because
  // the buttons below are created from them.
  x1 = kX, y1 = kY, w = kWidth, h = kHeightBare;
  x2 = i16(x1 + w - 1), y2 = i16(y1 + h - 1);
  bmp_res = &performance_panel_res;
  details_height = kDetailsBare;
  auto make = [this](Button2D& b, const char* up, const char* down, const char* over, const char* tip) {
    b.create(x1, y1, bmp_res, up, down, over, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    b.set_tooltip(tip);
  };
  // The schedule buttons take their places while the details draw.
  make(start_up_button, "addU", "addD", "addO", "PDSTUP");
  make(start_down_button, "subU", "subD", "subO", "PDSTDN");
  make(length_up_button, "addU", "addD", "addO", "PDLNUP");
  make(length_down_button, "subU", "subD", "subO", "PDLNDN");
  make(tick_button, "tickU", "tickD", "tickO", "PDDONE");
  make(close_button, "closeU", "closeD", "closeO", "CloseInt");
  change_button.create_custom(i16(x1 + 20), i16(y2 - 71), i16(x1 + 219), i16(y2 - 51),
                              &PDetaiIn::paint_perf_frame_button, 1, 0, 0, 1, 1);
  change_button.set_image(Button2D::kUp, "ballU", menus::kWhite);
  change_button.set_image(Button2D::kPushed, "ballD", menus::kWhite);
  change_button.set_image(Button2D::kHover, "ballO", menus::kWhite);
  change_button.set_label("", &font_verdana_10_bold, menus::kBlack);
  layout_buttons();
  preview_scene.init();
  preview_view.reset(new (std::nothrow) View3D);
  preview_actors.reset(new (std::nothrow) PanelActorList);
  if (!preview_view || !preview_actors) err.out_of_memory();
  preview_view->init();
  preview_view->set_clear(0, 1, preview_view->clear_colour);
  preview_actors->init();
  actor_ids.clear();
  actor_count = 0;
  stage_recno = 0;
  close_time = 0;
  return true;
}

bool PDetaiIn::Release() {
  // The models go first: removing them needs both the actor list and the scene, which are torn
  // down right after.
  remove_preview_actors();
  preview_scene.deinit();
  actor_ids.clear();
  preview_actors.reset();
  if (preview_view) preview_view->deinit();
  preview_view.reset();
  for (Button2D* b : {&tick_button, &close_button, &start_up_button, &start_down_button, &length_up_button,
                      &length_down_button, &change_button})
    b->destroy();
  bmp_res = nullptr;
  menus::give_back_texture(texture);
  return true;
}

// ---- what it shows ----

ItemStage* PDetaiIn::stage() const {
  // Numbers count from 1, and the deleted test comes before the lookup, so a stage removed while
  // the panel is open yields null here.
  if (stage_recno < 1 || stage_recno > item_array.size() || item_array.is_deleted(stage_recno)) return nullptr;
  Item* it = item_array[stage_recno];
  return it ? it->as_stage() : nullptr;
}

PerformGroup* PDetaiIn::group() const {
  const ItemStage* s = stage();
  return s ? perform_group_array[s->get_perform_group()] : nullptr;
}

// ---- opening and closing ----

void PDetaiIn::open(i32 stage_item) {
  stage_recno = i16(stage_item);
  if (!stage()) return;
  if (preview_view) {
    preview_view->set_viewport(&back_buffer, &depth_buffer, x1 + 20, y1 + 40, x1 + 219, y1 + 151);
    preview_view->set_projection(kZoom, kFar, kFar);
    preview_view->set_scene(&preview_scene);
  }
  // Needs the viewport and projection set above, since fit_camera measures the models in projected
  // pixels.
  build_preview();
  layout();
  show();
}

void PDetaiIn::close() {
  hide();
  close_time = Misc::get_time();
  remove_preview_actors();
}

// A booked group adds 136 rows to both the panel and its details box, so y2 moves from 367 to 503
// and the buttons hung from y2 move down with it.
void PDetaiIn::layout() {
  const bool booked = group() != nullptr;
  h = booked ? kHeightBooked : kHeightBare;
  details_height = booked ? kDetailsBooked : kDetailsBare;
  y2 = i16(y1 + h - 1);
  layout_buttons();
}

void PDetaiIn::layout_buttons() {
  change_button.set_rect(i16(x1 + 20), i16(y2 - 71), i16(x1 + 219), i16(y2 - 51));
  tick_button.set_rect(i16(x1 + 110), i16(y2 - 38), -1, -1);
  close_button.set_rect(i16(x2 - 23), i16(y1 + 1), -1, -1);
}

void PDetaiIn::update() {
  if (!created) return;
  if (!visible && close_time && Misc::get_time() - close_time > kTextureHoldMs) {
    menus::give_back_texture(texture);
    close_time = 0;
  }
  if (!visible || !preview_view) return;
  Camera3D cam;
  preview_view->get_camera(&cam);
  // Scaled by elapsed time, so the speed does not depend on the frame rate: 16 ms turn the camera
  // by 0.0048.
  cam.h_dir -= float(sys.elapsed_ms) * kTurnPerMs;
  // Puts back the resting tilt, so a tilt set by dragging lasts only until the next update.
  cam.v_dir = kPitch;
  preview_view->set_camera(&cam);
}

// ---- input ----

bool PDetaiIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  if (drag_input() || schedule_input() || change_input()) return true;
  if (tick_button.detect() || close_button.detect(menus::kEscape)) {
    close();
    return true;
  }
  return mouse.key_char == menus::kEscape;
}

bool PDetaiIn::drag_input() {
  if (!preview_view || !mouse.button_held(0)) return false;
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  // Tests where the button went down, not where the pointer is now, so a drag may leave the
  // preview. The edges themselves do not count.
  if (px <= x1 + 20 || px >= x1 + 219 || py <= y1 + 40 || py >= y1 + 151) return false;
  // The whole offset from the press point is applied on each call, so holding still away from it
  // keeps turning: 40 pixels to the right add 0.1 to h_dir every time.
  const float dx = std::clamp(float(px - mouse.x) / kDragScale, -kDragLimit, kDragLimit);
  const float dy = std::clamp(float(py - mouse.y) / kDragScale, -kDragLimit, kDragLimit);
  Camera3D cam;
  preview_view->get_camera(&cam);
  cam.h_dir -= dx;
  cam.v_dir = std::clamp(cam.v_dir + dy, kPitch, kPitchMax);
  preview_view->set_camera(&cam);
  return true;
}

bool PDetaiIn::schedule_input() {
  PerformGroup* g = group();
  if (!g) return false;
  // Start and length are edited apart, so moving the start keeps the length: 600..720 becomes
  // 660..780 with start up and 600..780 with length up.
  float start = g->start_minute, length = g->end_minute - g->start_minute;
  if (start_up_button.detect())
    start += kStep;
  else if (start_down_button.detect())
    start -= kStep;
  else if (length_up_button.detect())
    length += kStep;
  else if (length_down_button.detect())
    length -= kStep;
  else
    return false;
  g->set_schedule(start, start + length);
  return true;
}

bool PDetaiIn::change_input() {
  if (!change_button.detect()) return false;
  const i32 shown = stage_recno;
  close();
  performance_panel.open(shown);
  return true;
}
