#pragma once
// Sys: the game system, the one global `sys`. On top of the engine system it
// makes the window of class "KV" titled "Kelvora 2", answers the game's
// window messages, starts the sound, texts, fonts and data set, runs the
// 500 Hz main loop with the game clock, speed and frame skipping, the
// per-frame update and draw order, and the hotkeys.
//
// sys.cpp          window, messages, start and shutdown
// main_loop.cpp    the main loop, game clock, speed, pause and view modes
// frame_order.cpp  the per-frame update, draw and pre-render
// hotkeys.cpp      hotkeys, quick save and load, screenshots
#include "app/sys_en.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "platform/types.h"

class ByteReader;
class ByteWriter;

class Sys : public SysEn {
 public:
  static constexpr const char* kClassName = "KV";
  static constexpr const char* kTitle = "Kelvora 2";
  static constexpr i32 kFrameRate = 500;
  // How often the frame rate is printed under KELVORA_SHOW_FPS.
  static constexpr u32 kFpsReportMs = 60000;
  static constexpr u32 kMaxElapsedMs = 1000;
  static constexpr float kMaxFrameFactor = 5.0f;
  static constexpr const char* kQuickSave = "SAVE\\QUICKSAV.SAV";

  Sys() = default;
  // A system never started (a developer mode, a tool, a test program) has
  // nothing to stop at exit.
  ~Sys() override {
    if (inited || window) deinit();
  }

  // ---- window, messages, start and shutdown (sys.cpp) ----
  void deinit() override;
  plat::LRESULT window_proc(u32 message, plat::WPARAM wparam, plat::LPARAM lparam) override;
  int create_window() override;
  void close_window() override { SysEn::close_window(); }
  void on_deactivate() override;
  void on_activate() override { SysEn::on_activate(); }
  void pre_init() override { SysEn::pre_init(); }
  void restore_device() override { SysEn::restore_device(); }
  // The start list: the engine, the sound, texts, fonts and data set, the
  // music; 0 when the window or the engine could not be started.
  int init(void* instance_handle);
  int init_fonts();
  void release_fonts();

  // ---- main loop (main_loop.cpp) ----
  void run(i32 first_run);
  void main_loop(i32 first_run);
  // One tick of the frame timer, at the time `now`.
  void tick(u32 now);
  bool is_game_running() const { return speed > 0 && last_draw_ms != 0; }
  bool draw_allowed();
  void pause_game();
  void resume_game();
  void set_speed(u16 new_speed, i8 frame_skip);
  void set_normal_speed(i8 use_previous);
  void set_view_mode(i8 mode, i8 normal_speed);
  void poll_input();

  // ---- per-frame order (frame_order.cpp) ----
  void update_frame();
  void draw_frame();
  void pre_render();
  // Draws the unshown frame when one is wanted (SysEn::want_unshown_frame).
  void draw_unshown_frame();

  // ---- hotkeys (hotkeys.cpp) ----
  void process_keys();
  bool quick_load_allowed();
  bool quick_save_allowed();
  void quick_load();
  void quick_save();

  // ---- section 2 of a saved game (sys_section.cpp) ----
  // The speeds, the last-draw times, the running flag, the frame time and
  // the random seed, each as an image (u16 length, then the value). A
  // non-zero saved last-draw time reads back as the saved frame time, so
  // the loaded game's frame skipping starts afresh.
  void write(ByteWriter& w) const;
  // False, with nothing changed, when an item does not transfer.
  bool read(ByteReader& r);

  // ---- fields, in their order in the object ----
  u32 update_count = 0;
  u32 draw_count = 0;
  float fps = 0;
  u32 last_ms = 0;
  u32 elapsed_ms = 0;
  u32 game_ms = 0;
  u32 clock_step = 0;
  i8 view_mode = 0;  // 0 none, 2 menu scene, 3 city view, 4 place view, 5 no view of its own
  i8 prev_view_mode = 0;
  float frame_factor = 0;
  i16 speed = 0;
  i16 saved_speed = 0;
  i16 prev_speed = 0;
  u8 running = 0;
  u16 skip_count = 0;
  u32 last_draw_ms = 0;
  u32 saved_last_draw_ms = 0;
  char music_path[261] = {};
  u8 close_request = 0;
  // What the program ends with after a start that was refused (0: none).
  i32 exit_code = 0;
  // The movie switch: while 0, movies neither open nor record. Nothing in
  // the game sets it; tools and tests switch it on for themselves.
  u8 movie_switch = 0;
  // The music track player tries the CD before the wave files; nothing sets it.
  u8 cd_music_first = 0;

  // Kept by the main loop across calls.
  u32 last_tick_ms = 0;
  u8 first_tick = 1;
  u32 fps_stamp_ms = 0;
  // Set by the main loop when KELVORA_SHOW_FPS is in the environment: each
  // tick then prints `fps` on standard error once a minute of real time
  // (`last_ms` when it last did).
  u8 fps_report = 0;
  u32 fps_report_ms = 0;
  u8 pre_rendered = 0;
  // Set once the city view's camera first rests in a game (the tips wait
  // for it); cleared with the in-game data.
  u8 game_started = 0;
  float cam_dist_min[2] = {};
  float cam_dist_max[2] = {};
  u8 cam_limits_read = 0;
  u32 min_draw_period = 0;
  u32 max_skipped_frames = 0;
  u8 skip_limits_read = 0;
  u64 last_tsc = 0;

  // Kept by the frame order across frames.
  u32 city_music_ms = 0;
  u32 music_redo_ms = 0;
  u8 music_redo_read = 0;
  u32 video_start_ms = 0;
  u8 video_fading = 0;
  u8 video_done = 0;
  u8 video_skip = 0;
};

extern Sys sys;

// What the device wrapper asks of the system object; src/wiring.cpp
// installs it.
class SysGfxShell final : public GfxShellSeam {
 public:
  bool fast_timer() override;
  void poll_input() override;
  u32 last_ms() override;
  u32 game_ms() override;
  u32 elapsed_ms() override;
};

// Ticks to come whose frame is drawn but not presented; other code raises
// it after long operations, the main loop lowers it each active tick.
extern i32 present_hold;
// One byte per kind of world object: cars, decor, road pieces and walkers
// are drawn only while the byte of their kind is set.
inline constexpr int kKindCount = 50;
extern u8 kind_visible[kKindCount];
// Toggled by F11, read by the city view's hotkeys.
extern u8 dev_city_switch;
// A developer switch, off at start and turned on by no key: while on, the
// city view plays the sounds of pedestrians near the camera.
extern u8 pedestrian_sound_switch;

// What the engine asks of the game.
// The squared distance beyond which the 3D view skips its elements.
float game_view_skip_distance_sq();
// The viewer position for the water surfaces.
void game_water_viewer_position(float out[3]);
// A handle for a particle effect that has none, and its release.
u32 game_particle_effect_handle();
void game_particle_effect_release(u32 handle);

// The picture rectangle of a video fitted to the screen without distortion,
// centred (offsets rounded toward zero).
struct VideoFit {
  i32 x, y, width, height;
};
VideoFit fit_video(i32 screen_w, i32 screen_h, i32 video_w, i32 video_h);
