// What one frame runs, in its fixed order: the update (simulation and
// interface), the drawing (including full-screen video) and the
// preparation of the next frame's 3D drawing.
#include "core/game_config.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/screen_mode.h"
#include "app/seams/audio_seam.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "app/seams/scene_seam.h"
#include "app/seams/script_seam.h"
#include "app/seams/staff_seam.h"
#include "app/seams/traffic_seam.h"
#include "app/seams/ui_seam.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "gfx/sys3d.h"
#include "gfx/texture_manager.h"

namespace {

constexpr u32 kPlaceMusicMs = 180000;
constexpr u32 kContestApproachMs = 3000;
constexpr float kContestDescent = 300.0f;
constexpr float kVideoFadeSeconds = 1.0f;
constexpr u32 kOpaqueBlack = 0xFF000000;

// The walk into a cooking contest: the camera flies down to the building,
// then the place view takes over; a contest waiting for registration opens
// its registration.
void contest_walk_step(Sys& s) {
  CityViewSeam& city = city_view_seam();
  ContestWalk* walk = city.contest_walk();
  if (!walk) return;
  // Unsigned subtraction stays right when the millisecond counter wraps.
  u32 since = s.last_ms - walk->approach_ms;
  // Within the first 3000 ms the camera is sent 300 lower on its third coordinate, for example
  // from 500 to 200. Once flight_started is set the move is not asked for again; with camera_moves
  // at 0 that happens right here.
  if (walk->approach_asked && !walk->flight_started && !city.camera_moving() && since < kContestApproachMs) {
    const float* from = view_focus().camera_position;
    float target[3] = {from[0], from[1], from[2]};
    target[2] -= kContestDescent;
    city.start_camera_move(target);
    if (game_config.camera_moves == 0) walk->flight_started = 1;
  }
  // After 3000 ms, and once the camera rests, the place view takes over; clearing approach_asked
  // makes this happen once per approach.
  if (walk->approach_asked && !city.camera_moving() && since > kContestApproachMs) {
    s.running = 1;
    s.speed = 1;
    s.set_view_mode(4, 1);
    walk->approach_asked = 0;
    walk->flight_started = 0;
    walk->arrival = 1;
  }
  if (walk->registration_waiting && !city.camera_moving()) {
    walk->registration_waiting = 0;
    i32 building = walk->contest_building;
    panel_seam().open_contest_registration(building);
    // With no unit taking part the contest keeps the unit it had.
    i32 unit = city.contest_participant_unit();
    if (unit != 0) city.set_contest_unit(building, unit);
    walk->contest_building = 0;
    walk->arrival = 1;
    mouse_cursor.set_cursor(1);
  }
}

// A batch that cannot be drawn is cleared, so its quads do not carry over into a later frame.
void render_2d_batch() {
  if (ui_seam().view2d_can_render())
    ui_seam().render_view2d();
  else
    ui_seam().clear_view2d_batch();
}

// The black quad goes in first, so it fills the bars around a video of another shape. Corners are
// inclusive, hence the -1. Fade level 0 gives the video frame 255, and level 255 gives it 0.
void queue_video_frame(const VideoFit& fit) {
  ui_seam().put_view2d_quad(0, 0, screen_layout.width - 1, screen_layout.height - 1, kOpaqueBlack);
  u8 level = panel_seam().fade_level();
  scene_seam().put_video_frame(fit.x, fit.y, fit.x + fit.width - 1, fit.y + fit.height - 1, u8(255 - level));
}

}  // namespace

// Takes the smaller of the two scales so that the whole video fits, then centres it. On 800x600 a
// 640x272 video has scales of 1.25 and about 2.2, which gives 800x340 at (0, 130).
VideoFit fit_video(i32 screen_w, i32 screen_h, i32 video_w, i32 video_h) {
  // Keeps the divisions below from meeting a zero size.
  if (video_w <= 0 || video_h <= 0) return {0, 0, 0, 0};
  double sx = double(screen_w) / video_w, sy = double(screen_h) / video_h;
  double scale = sx < sy ? sx : sy;
  i32 w = i32(video_w * scale), h = i32(video_h * scale);
  return {(screen_w - w) / 2, (screen_h - h) / 2, w, h};
}

void Sys::update_frame() {
  CityViewSeam& city = city_view_seam();
  PlaceViewSeam& place = place_view_seam();
  PanelSeam& panels = panel_seam();
  game_seam().advance_clock();
  // Speed 0 holds back the script, city and place processing; the panels, upkeep, volumes and tips
  // below still run.
  if (speed != 0) {
    game_seam().process_script();
    if (view_mode == 3) city.process();
    if (view_mode == 4) place.process();
  }
  if (view_mode == 3) {
    bool view_3d = view_focus().city_3d_view;
    if (view_3d) scene_seam().update_city_lights();
    scene_seam().process_water();
    if (view_3d) {
      // A view that cannot say keeps the wanted distance.
      float wanted = float(game_config.view_distance);
      float first = wanted, second = wanted;
      city.far_distances(&first, &second);
      if (wanted != first || wanted != second) city.set_far_distance(wanted);
    }
  }
  for (int step = 0; step < panel_step::count; ++step) panels.update(step);
  staff_seam().update_performance_stage();
  for (int step = 0; step < upkeep_step::count; ++step) game_seam().upkeep(step);

  // Halved while a tutorial runs: a setting of 100 plays as 50. The volume is set on each update,
  // so the full value returns as soon as the tutorial ends.
  i16 music = i16(game_config.music_volume);
  if (script_seam().tutorial_running()) music = i16(music / 2);
  audio_seam().set_music_volume(music);
  audio_seam().set_effects_volume(i16(game_config.effects_volume));

  // The delay between city music starts is read once; later updates use the stored value.
  if (!music_redo_read) {
    read_gameplay_value("SOUND", "cbm~Dela", "%u", &music_redo_ms);
    music_redo_read = 1;
  }
  u32 now = Misc::get_time();
  if (view_mode == 3) {
    // City music is asked for only with none of these screens up and more than music_redo_ms since
    // the last start. The timer is left alone while a screen is open, so music may start at once
    // when it closes.
    if (!panels.visible(panel_step::main_menu) && !panels.visible(panel_step::select_campaign_panel) &&
        !panels.visible(panel_step::sand_box_panel) && !panels.visible(panel_step::credits_screen) &&
        !game_seam().demo_screen_open() && now - city_music_ms > music_redo_ms) {
      audio_seam().play_music(4);
      city_music_ms = now;
    }
  } else if (view_mode == 4) {
    // The place view owns this timer; when it gives none, no music is asked for.
    u32* idle = place.idle_music_ms();
    if (idle && !place.intro() && !place.ending() && !place.epilogue() && !place.has_script() &&
        now - *idle > kPlaceMusicMs) {
      audio_seam().play_music(5);
      *idle = now;
    }
  }

  contest_walk_step(*this);
  city.record_viewed_firm();
  script_seam().update_tips();
  traffic_seam().process_cars();
  // The loop ends after this tick, once the update has run in full.
  if (close_request) quit = 1;
}

void Sys::draw_frame() {
  sys3d.begin_frame();
  SceneSeam& scene = scene_seam();
  PanelSeam& panels = panel_seam();
  if (scene.video_open()) {
    // A start time of 0 marks a video not yet begun. Closing sets it back to 0, so the next video
    // gets its own clock and fresh flags.
    if (video_start_ms == 0) {
      video_start_ms = game_ms;
      video_fading = 0;
      video_done = 0;
    }
    u32 video_ms = game_ms - video_start_ms;
    int state = scene.update_video(video_ms);
    bool ended = state == 3 || state == 4;
    i32 vw = 0, vh = 0;
    scene.video_size(&vw, &vh);
    VideoFit fit = fit_video(screen_layout.width, screen_layout.height, vw, vh);
    panels.update_fade();
    queue_video_frame(fit);
    // Skipping and reaching the end lead to the same fade; video_fading keeps later frames from
    // starting it again.
    if (video_skip || ended) {
      if (!video_fading) {
        video_fading = 1;
        panels.start_fade_out(kVideoFadeSeconds);
      }
    }
    if (video_fading && !video_done) {
      scene.update_video(video_ms);
      // The video stays open until the fade out has finished, and only then is it closed in the
      // block below.
      if (!panels.fading_out())
        video_done = 1;
      else
        queue_video_frame(fit);
    }
    if (video_done) {
      scene.close_video();
      video_start_ms = 0;
      video_skip = 0;
      mouse.show_cursor();
      panels.start_fade_in(kVideoFadeSeconds);
      if (view_mode == 4) place_view_seam().end_cinematic();
    }
    // Dialogs and cinematic layers follow the queued video frame and come before the batch is
    // rendered.
    if (view_mode == 4) {
      ui_seam().draw_dialogs(7);
      for (int layer : {1, 2, 4}) place_view_seam().draw_cinematics(layer);
    }
    render_2d_batch();
  } else {
    panels.update_fade();
    panels.draw_fade();
    if (view_mode == 3) city_view_seam().render();
    if (view_mode == 4) place_view_seam().render();
  }
  // Texture streaming: textures no longer used go, finished reads become textures.
  texture_manager.purge_unused(2);
  texture_manager.finish_reads(0);
  if (view_mode == 2) {
    if (scene.world_view_ready()) scene.render_world_view(1);
    render_2d_batch();
  }
  staff_seam().draw_performance_stage();
  sys3d.end_frame();
}

// Follows the same view modes as draw_frame; the world view again takes part only when it is
// ready.
void Sys::pre_render() {
  if (view_mode == 3) city_view_seam().render_ordered();
  if (view_mode == 4) place_view_seam().render_ordered();
  if (view_mode == 2 && scene_seam().world_view_ready()) scene_seam().pre_render_world_view();
}
