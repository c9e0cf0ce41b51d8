// The main loop on the 500 Hz frame timer, the game clock and its speed,
// pause, the frame-skip rule and the switch between view modes.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/game_config.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/audio_seam.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "app/sys.h"
#include "core/cpu_usage.h"
#include "core/frame_timer.h"
#include "core/misc.h"
#include "platform/debug_output.h"
#include "platform/messages.h"

// True when at least one value was read. With "%f/%f", a text holding only the first number
// returns true and leaves the second target unchanged. The arguments must be pointers that fit the
// format, since nothing checks them.
bool read_gameplay_value(const char* section, const char* key, const char* format, ...) {
  const char* text = game_seam().gameplay_value(section, key);
  if (!text) return false;
  va_list args;
  va_start(args, format);
  int n = std::vsscanf(text, format, args);
  va_end(args);
  return n > 0;
}

void Sys::run(i32 first_run) {
  if (first_run == 0) {
    set_view_mode(3, 1);
    panel_seam().finish_progress();
    draw_unshown_frame();
    // Input gathered before the loop starts is dropped, so it does not act on the new view.
    mouse.flush_events();
  }
  main_loop(first_run);
}

void Sys::draw_unshown_frame() {
  if (!unshown_frame_wanted) return;
  // Cleared before drawing, so a request made while this frame is drawn survives for the next
  // call.
  unshown_frame_wanted = 0;
  // Read before drawing, so a change the drawing makes to present_hold is overwritten below: a
  // hold of 0 becomes 1, a hold of 3 stays 3.
  const i32 hold = present_hold;
  game_seam().begin_wait();
  pre_render();
  draw_frame();
  game_seam().end_wait();
  // The back buffer holds it: this tick presents nothing. The frames held
  // after a load stay as many as they were.
  present_hold = std::max(hold, 1);
  redraw = 1;
}

void Sys::main_loop(i32 first_run) {
  loop_started = 1;
  if (!cam_limits_read) {
    // Results are ignored on purpose: without a configured text the limits keep the values they
    // had.
    read_gameplay_value("MOUSELIM", "minCamDs", "%f/%f", &cam_dist_min[0], &cam_dist_min[1]);
    read_gameplay_value("MOUSELIM", "maxCamDs", "%f/%f", &cam_dist_max[0], &cam_dist_max[1]);
    cam_limits_read = 1;
  }
  fps_report = std::getenv("KELVORA_SHOW_FPS") ? 1 : 0;
  fps_report_ms = Misc::get_time();
  cpu_usage.init();
  last_tsc = cpu_usage.frame_start();
  if (first_run == 0) update_count = 1;
  frame_timer.init(kFrameRate, kFrameRate, 0, Misc::get_time());
  draw_count = 0;
  // The game clock starts at the wall clock, then advances by elapsed time multiplied by the
  // speed, so the two drift apart.
  game_ms = last_ms = Misc::get_time();
  first_tick = 1;
  // The window class has no cursor of its own: the pointer the player sees
  // is the device's hardware cursor.

  while (!quit) {
    plat::Msg msg;
    // Messages go first: one is handled per round and the timer is not looked at until the queue
    // is empty.
    if (plat::peek_message(msg, false)) {
      if (!plat::get_message(msg)) {
        quit = 1;
        break;
      }
      plat::translate_message(msg);
      plat::dispatch_message(msg);
      continue;
    }
    // Input ends the wait early and sends the loop back to the queue. After a timeout the time is
    // checked again, because a tick may run only when the timer says zero.
    u32 wait = plat::wait_for_input(frame_timer.time_to_wait(Misc::get_time()), true);
    if (wait != plat::WAIT_TIMEOUT) continue;
    u32 now = Misc::get_time();
    if (frame_timer.time_to_wait(now) != 0) continue;
    tick(now);
  }
  cpu_usage.deinit();
}

void Sys::tick(u32 now) {
  // Without this the first elapsed time would be measured from whatever last_tick_ms held before
  // the loop.
  if (first_tick) {
    last_tick_ms = now;
    first_tick = 0;
  }
  u64 tsc;
  CpuUsage::read_clock(tsc);
  cpu_usage.frame_end(tsc - last_tsc);
  last_tsc = tsc;

  frame_timer.begin_frame(last_tick_ms);
  // elapsed_ms still belongs to the previous tick here, and 0 is ruled out because it divides: 2
  // ms gives 500. The figure is renewed at most about once a second.
  if (elapsed_ms != 0 && last_ms - fps_stamp_ms > 1000) {
    fps = 1000.0f / float(elapsed_ms);
    fps_stamp_ms = last_ms;
  }
  if (fps_report && last_ms - fps_report_ms >= kFpsReportMs) {
    fps_report_ms = last_ms;
    char line[48];
    std::snprintf(line, sizeof line, "fps %.1f", double(fps));
    plat::log_line(line);
  }
  frame_timer.set_last_time(now);

  if (active && !inactive) {
    bool drew = false;
    // A frame prepared at the end of the previous tick is drawn without asking again. Input is
    // read only in ticks that draw, after the drawing and before the clock and the update.
    if (pre_rendered || ((frame_timer.is_drawn() || redraw) && draw_allowed())) {
      draw_frame();
      ++draw_count;
      redraw = 0;
      poll_input();
      process_keys();
      mouse.end_frame_motion();
      drew = true;
    }

    u32 t = Misc::get_time();
    elapsed_ms = t - last_tick_ms;
    if (elapsed_ms > kMaxElapsedMs) elapsed_ms = kMaxElapsedMs;
    if (elapsed_ms == 0) {
      frame_factor = 1.0f;
    } else {
      // The elapsed time in thirtieths of a second, up to the cap: 20 ms gives 0.6.
      frame_factor = float(elapsed_ms / 1000.0 * 30.0);
      if (frame_factor > kMaxFrameFactor) frame_factor = kMaxFrameFactor;
    }
    // 20 ms at speed 3 moves the game clock by 60; at speed 0 it stands still while last_ms goes
    // on.
    clock_step = u32(i32(elapsed_ms) * i32(speed));
    game_ms += clock_step;
    last_ms = t;
    last_tick_ms = Misc::get_time();

    if (is_game_running()) {
      // Counted before draw_allowed is asked again, since each skip raises the limit that test
      // uses.
      if (!drew || !draw_allowed()) ++skip_count;
      if (draw_allowed()) {
        last_draw_ms = game_ms;
        skip_count = 0;
      }
    }
    if (frame_timer.is_rate_a()) {
      update_frame();
      ++update_count;
    }
    // A view the keys or the update started.
    draw_unshown_frame();
    // Asked anew because the clock, the skip count and perhaps the view have changed since the top
    // of the tick.
    if ((frame_timer.is_drawn() || redraw) && draw_allowed()) {
      pre_render();
      pre_rendered = 1;
    } else {
      pre_rendered = 0;
    }
    // draw_unshown_frame leaves a hold of at least 1, so a tick that used it presents nothing; the
    // hold is counted down right after.
    if (active && !inactive && drew && present_hold == 0) draw_cursor_and_present();
    if (present_hold > 0) --present_hold;
  } else if (close_request) {
    // A close from the desktop or a signal while another window has the
    // focus: the paused update stays paused, the loop ends all the same.
    quit = 1;
  }
  frame_timer.end_frame();
}

bool Sys::draw_allowed() {
  // A last_draw_ms of 0 means there is no earlier draw to measure from.
  if (speed == 0 || last_draw_ms == 0) return true;
  if (!skip_limits_read) {
    read_gameplay_value("SYS", "MinPDur", "%u", &min_draw_period);
    read_gameplay_value("SYS", "MaxPSkCt", "%u", &max_skipped_frames);
    skip_limits_read = 1;
  }
  if (skip_count >= max_skipped_frames) return true;
  // Each skip adds one period to the limit. With the last draw at 1000, a period of 30 and the
  // clock at 1100, three skips give 1090 and still refuse, four give 1120 and allow the draw.
  return u32(last_draw_ms + min_draw_period * skip_count) >= game_ms;
}

void Sys::pause_game() {
  // A second pause must not get past this line, or it would save the speed 0 over the real one.
  if (running != 1) return;
  running = 0;
  saved_speed = speed;
  saved_last_draw_ms = last_draw_ms;
  speed = 0;
  skip_count = 0;
  last_draw_ms = 0;
}

void Sys::resume_game() {
  if (running != 0) return;
  running = 1;
  speed = saved_speed;
  // The saved draw time still fits, because the game clock did not move at speed 0.
  last_draw_ms = saved_last_draw_ms;
  skip_count = 0;
}

void Sys::set_speed(u16 new_speed, i8 frame_skip) {
  if (new_speed == 0) {
    pause_game();
    return;
  }
  // With frame_skip the skip rule applies from now on and the current speed is kept for
  // set_normal_speed(1); while paused that is the saved one, as speed itself is 0. Without it the
  // next draw is let through.
  if (frame_skip) {
    last_draw_ms = game_ms;
    skip_count = 0;
    prev_speed = running ? speed : saved_speed;
  } else {
    last_draw_ms = 0;
    skip_count = 0;
  }
  speed = i16(new_speed);
  running = 1;
}

void Sys::set_normal_speed(i8 use_previous) { set_speed(use_previous ? u16(prev_speed) : 1, 0); }

void Sys::set_view_mode(i8 mode, i8 normal_speed) {
  mouse_cursor.set_cursor(8);
  want_unshown_frame();
  // The old view is left and entered again even when the mode stays the same; only the music,
  // sounds, configuration and prev_view_mode depend on a real change.
  switch (view_mode) {
    case 2:
      game_seam().free_scene_actors();
      break;
    case 3:
      city_view_seam().leave();
      break;
    case 4:
      place_view_seam().leave();
      break;
    default:
      break;
  }
  if (mode != view_mode) {
    prev_view_mode = view_mode;
    view_mode = mode;
    if (mode != 0) audio_seam().play_music(1);
    audio_seam().stop_all_sounds(1, 1);
    game_config.apply();
  }
  switch (view_mode) {
    case 2:
      game_seam().prepare_menu_scene();
      break;
    case 3:
      city_view_seam().enter();
      break;
    case 4:
      place_view_seam().enter();
      break;
    default:
      break;
  }
  bool restored = false;
  // The city clock is saved on the way from view 3 to 4 or 5 and brought back on return. A
  // restored clock must not be followed by set_normal_speed, which would replace its speed.
  if (prev_view_mode == 3 && (view_mode == 4 || view_mode == 5)) city_view_seam().save_clock();
  if (view_mode == 3 && (prev_view_mode == 4 || prev_view_mode == 5)) restored = city_view_seam().restore_clock();
  if (normal_speed && !restored) set_normal_speed(0);
}

void Sys::poll_input() { mouse.process_events(); }
