// What one frame runs, in its fixed order: the update (simulation and
// interface), the drawing (including full-screen video) and the
// preparation of the next frame's 3D drawing.
#include "core/game_config.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/screen_mode.h"
#include "app/shell_hooks.h"
#include "app/sys.h"
#include "core/misc.h"
#include "gfx/sys3d.h"
#include "gfx/texture_manager.h"

namespace {

constexpr u32 kPlaceMusicMs = 180000;
constexpr u32 kContestApproachMs = 3000;
constexpr float kContestDescent = 300.0f;
constexpr float kVideoFadeSeconds = 1.0f;
constexpr u32 kOpaqueBlack = 0xFF000000;

void call(void (*hook)()) {
  if (hook) hook();
}
bool ask(bool (*hook)()) { return hook && hook(); }

// The walk into a cooking contest: the camera flies down to the building,
// then the place view takes over; a contest waiting for registration opens
// its registration.
void contest_walk_step(Sys& s) {
  ContestWalk* walk = shell_hooks.contest_walk ? shell_hooks.contest_walk() : nullptr;
  if (!walk) return;
  u32 since = s.last_ms - walk->approach_ms;
  if (walk->approach_asked && !walk->flight_started && !ask(shell_hooks.camera_moving) && since < kContestApproachMs) {
    float target[3] = {0, 0, 0};
    if (shell_hooks.city_camera_position) shell_hooks.city_camera_position(target);
    target[2] -= kContestDescent;
    if (shell_hooks.camera_start_move) shell_hooks.camera_start_move(target);
    if (game_config.camera_moves == 0) walk->flight_started = 1;
  }
  if (walk->approach_asked && !ask(shell_hooks.camera_moving) && since > kContestApproachMs) {
    s.running = 1;
    s.speed = 1;
    s.set_view_mode(4, 1);
    walk->approach_asked = 0;
    walk->flight_started = 0;
    walk->arrival = 1;
  }
  if (walk->registration_waiting && !ask(shell_hooks.camera_moving)) {
    walk->registration_waiting = 0;
    i32 building = walk->contest_building;
    if (shell_hooks.open_contest_registration) shell_hooks.open_contest_registration(building);
    // With no unit taking part the contest keeps the unit it had.
    i32 unit = shell_hooks.contest_participant_unit ? shell_hooks.contest_participant_unit() : 0;
    if (unit != 0 && shell_hooks.set_contest_unit) shell_hooks.set_contest_unit(building, unit);
    walk->contest_building = 0;
    walk->arrival = 1;
    mouse_cursor.set_cursor(1);
  }
}

void render_2d_batch() {
  if (ask(shell_hooks.view2d_can_render))
    call(shell_hooks.view2d_render);
  else
    call(shell_hooks.view2d_clear_batch);
}

void queue_video_frame(const VideoFit& fit) {
  if (shell_hooks.view2d_put_quad)
    shell_hooks.view2d_put_quad(0, 0, screen_layout.width - 1, screen_layout.height - 1, kOpaqueBlack);
  u8 level = shell_hooks.fade_level ? shell_hooks.fade_level() : 0;
  if (shell_hooks.video_put_frame)
    shell_hooks.video_put_frame(fit.x, fit.y, fit.x + fit.width - 1, fit.y + fit.height - 1, u8(255 - level));
}

}  // namespace

VideoFit fit_video(i32 screen_w, i32 screen_h, i32 video_w, i32 video_h) {
  if (video_w <= 0 || video_h <= 0) return {0, 0, 0, 0};
  double sx = double(screen_w) / video_w, sy = double(screen_h) / video_h;
  double scale = sx < sy ? sx : sy;
  i32 w = i32(video_w * scale), h = i32(video_h * scale);
  return {(screen_w - w) / 2, (screen_h - h) / 2, w, h};
}

void Sys::update_frame() {
  call(shell_hooks.game_clock_advance);
  if (speed != 0) {
    call(shell_hooks.game_process_script);
    if (view_mode == 3) call(shell_hooks.city_view_process);
    if (view_mode == 4) call(shell_hooks.place_view_process);
  }
  if (view_mode == 3) {
    bool view_3d = ask(shell_hooks.city_view_3d_exists);
    if (view_3d) call(shell_hooks.light_update_city);
    call(shell_hooks.water_process);
    if (view_3d && shell_hooks.city_view_far_distances && shell_hooks.city_view_set_far_distance) {
      float first = 0, second = 0;
      shell_hooks.city_view_far_distances(&first, &second);
      float wanted = float(game_config.view_distance);
      if (wanted != first || wanted != second) shell_hooks.city_view_set_far_distance(wanted);
    }
  }
  for (auto* step : shell_hooks.panel_update) call(step);
  call(shell_hooks.performance_stage_update);
  for (auto* step : shell_hooks.upkeep) call(step);

  i16 music = i16(game_config.music_volume);
  if (ask(shell_hooks.tutorial_running)) music = i16(music / 2);
  if (shell_hooks.set_music_volume) shell_hooks.set_music_volume(music);
  if (shell_hooks.set_effects_volume) shell_hooks.set_effects_volume(i16(game_config.effects_volume));

  if (!music_redo_read) {
    read_gameplay_value("SOUND", "cbm~Dela", "%u", &music_redo_ms);
    music_redo_read = 1;
  }
  u32 now = Misc::get_time();
  if (view_mode == 3) {
    if (!ask(shell_hooks.main_menu_visible) && !ask(shell_hooks.select_campaign_visible) &&
        !ask(shell_hooks.sandbox_visible) && !ask(shell_hooks.credits_visible) && !ask(shell_hooks.demo_screen_open) &&
        now - city_music_ms > music_redo_ms) {
      if (shell_hooks.play_music) shell_hooks.play_music(4);
      city_music_ms = now;
    }
  } else if (view_mode == 4) {
    u32* idle = shell_hooks.place_idle_music_ms ? shell_hooks.place_idle_music_ms() : nullptr;
    if (idle && !ask(shell_hooks.place_view_intro) && !ask(shell_hooks.place_view_ending) &&
        !ask(shell_hooks.place_view_epilogue) && !ask(shell_hooks.place_has_script) && now - *idle > kPlaceMusicMs) {
      if (shell_hooks.play_music) shell_hooks.play_music(5);
      *idle = now;
    }
  }

  contest_walk_step(*this);
  call(shell_hooks.city_view_record_viewed_firm);
  call(shell_hooks.tips_update);
  call(shell_hooks.cars_process);
  // The loop ends after this tick, once the update has run in full.
  if (close_request) quit = 1;
}

void Sys::draw_frame() {
  sys3d.begin_frame();
  if (ask(shell_hooks.video_open)) {
    if (video_start_ms == 0) {
      video_start_ms = game_ms;
      video_fading = 0;
      video_done = 0;
    }
    u32 video_ms = game_ms - video_start_ms;
    int state = shell_hooks.video_update ? shell_hooks.video_update(video_ms) : 0;
    bool ended = state == 3 || state == 4;
    i32 vw = 0, vh = 0;
    if (shell_hooks.video_size) shell_hooks.video_size(&vw, &vh);
    VideoFit fit = fit_video(screen_layout.width, screen_layout.height, vw, vh);
    call(shell_hooks.fade_update);
    queue_video_frame(fit);
    if (video_skip || ended) {
      if (!video_fading) {
        video_fading = 1;
        if (shell_hooks.fade_start_out) shell_hooks.fade_start_out(kVideoFadeSeconds);
      }
    }
    if (video_fading && !video_done) {
      if (shell_hooks.video_update) shell_hooks.video_update(video_ms);
      if (!ask(shell_hooks.fade_fading_out))
        video_done = 1;
      else
        queue_video_frame(fit);
    }
    if (video_done) {
      call(shell_hooks.video_close);
      video_start_ms = 0;
      video_skip = 0;
      mouse.show_cursor();
      if (shell_hooks.fade_start_in) shell_hooks.fade_start_in(kVideoFadeSeconds);
      if (view_mode == 4) call(shell_hooks.place_view_exit);
    }
    if (view_mode == 4) {
      if (shell_hooks.dlg_sys_draw) shell_hooks.dlg_sys_draw(7);
      if (shell_hooks.cinematics_draw)
        for (int layer : {1, 2, 4}) shell_hooks.cinematics_draw(layer);
    }
    render_2d_batch();
  } else {
    call(shell_hooks.fade_update);
    call(shell_hooks.fade_draw);
    if (view_mode == 3) call(shell_hooks.city_view_render);
    if (view_mode == 4) call(shell_hooks.place_view_render);
  }
  // Texture streaming: textures no longer used go, finished reads become textures.
  texture_manager.purge_unused(2);
  texture_manager.finish_reads(0);
  if (view_mode == 2) {
    if (ask(shell_hooks.world_view_ready) && shell_hooks.world_view_render) shell_hooks.world_view_render(1);
    render_2d_batch();
  }
  call(shell_hooks.performance_stage_draw);
  sys3d.end_frame();
}

void Sys::pre_render() {
  if (view_mode == 3) call(shell_hooks.city_view_render_ordered);
  if (view_mode == 4) call(shell_hooks.place_view_render_ordered);
  if (view_mode == 2 && ask(shell_hooks.world_view_ready)) call(shell_hooks.world_view_pre_render);
}
