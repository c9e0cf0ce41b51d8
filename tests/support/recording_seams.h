/*
 * Lets a test stand between the program and its seams, and see or steer each call. A Silent class
 * answers with fixed values and keeps no state. A Recording class adds a std::function beside each
 * method it overrides, and a call goes to that function when it is set, otherwise to the base
 * class, or nowhere for the pointer and the input object. A test builds the object, arms what it
 * needs and installs it, through SeamSwap when the earlier seam must come back. Hooks can be set
 * or cleared between calls, since an override looks at its function anew each time.
 */
#pragma once
// Recording implementations of every seam, for tests. Each method calls the
// test's on_<method> function when one is set, and otherwise gives the
// default answer of the stand-in it derives from (nothing, for the pointer
// and the input object). KV_SEAM_RECORD arms a method of no arguments to
// log "<seam>.<method>".
//
// One class per seam: a method added to a seam is added here too.
#include <functional>

#include "app/seams/audio_seam.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/crash_seam.h"
#include "app/seams/dev_tools_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/input_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "app/seams/pointer_seam.h"
#include "app/seams/save_seam.h"
#include "app/seams/scene_seam.h"
#include "app/seams/script_seam.h"
#include "app/seams/staff_seam.h"
#include "app/seams/traffic_seam.h"
#include "app/seams/ui_seam.h"
#include "core/seams/options_menu_seam.h"
#include "gfx/seams/direct3d_seam.h"
#include "gfx/seams/gfx_scene_seam.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "support/silent_mesh_scene_seam.h"
#include "ui/seams/ui_help_seam.h"
#include "ui/seams/ui_options_seam.h"
#include "scene/seams/scene_clock_seam.h"
#include "scene/seams/movie_sound_seam.h"
#include "ui/seams/ui_sound_seam.h"
#include "ui/seams/ui_unit_seam.h"
#include "ui/seams/ui_view_seam.h"
#include "support/silent_seams.h"

// PARAMS and ARGS carry their own parentheses so that the commas inside do not split the macro's
// arguments, and PARAMS must name its parameters because ARGS passes them on by name. The class
// has to define Base. The qualified Base:: call is not virtual, so it cannot come back into this
// override. Thanks to `override`, a seam method whose signature changes stops the build here
// instead of leaving a hook that no call reaches.
#define KV_SEAM_FN(R, method, PARAMS, ARGS) \
  std::function<R PARAMS> on_##method;      \
  R method PARAMS override { return on_##method ? on_##method ARGS : Base::method ARGS; }

// For a seam whose default is a real object: an unset method does nothing.
#define KV_SEAM_FN_QUIET(R, method, PARAMS, ARGS) \
  std::function<R PARAMS> on_##method;            \
  R method PARAMS override { return on_##method ? on_##method ARGS : R(); }

// Installs `with` for the life of the object, then the one installed before.
template <class Seam>
class SeamSwap {
 public:
  // Members are initialised in the order of their declaration, before the body runs, so get()
  // still sees the old seam. Read after install(with), it would save `with` itself and nothing
  // would be restored.
  SeamSwap(Seam& (*get)(), void (*install)(Seam&), Seam& with) : install_(install), before_(get()) { install(with); }
  // Nested swaps must end in reverse order, as locals of one scope do. With A installed, then B,
  // then C, the inner swap gives back B and the outer one A; ended the other way round, B would
  // stay installed.
  ~SeamSwap() { install_(before_); }
  // A copy would restore the old seam a second time, perhaps over one installed since.
  SeamSwap(const SeamSwap&) = delete;
  SeamSwap& operator=(const SeamSwap&) = delete;

 private:
  void (*install_)(Seam&);
  // Not owned: the seam that was installed before has to outlive this object.
  Seam& before_;
};

// Arms `seam.method` (of no arguments) to append "<label>.<method>" to `calls`.
#define KV_SEAM_RECORD(calls, seam, label, method) (seam).on_##method = [] { (calls).push_back(label "." #method); }

class RecordingOptionsMenuSeam : public SilentOptionsMenuSeam {
 public:
  using Base = SilentOptionsMenuSeam;
  // Expands to a member std::function<u16 ()> on_full_volume and the override that asks it. With a
  // hook that returns 40 the program is told 40; assigning nullptr to the hook brings the base
  // answer back.
  KV_SEAM_FN(u16, full_volume, (), ())
};

// No high-dynamic-range pass, no targets.
class SilentGfxSceneSeam : public GfxSceneSeam {
 public:
  bool hdr_supported(IDirect3D9*, const D3DCAPS9&, D3DFORMAT) override { return false; }
  void prepare_hdr_chain() override {}
  void rebuild_view_targets() override {}
};

// Arming hdr_supported to return true changes that answer alone: prepare_hdr_chain and
// rebuild_view_targets still do nothing until they are armed too.
class RecordingGfxSceneSeam : public SilentGfxSceneSeam {
 public:
  using Base = SilentGfxSceneSeam;
  KV_SEAM_FN(bool, hdr_supported, (IDirect3D9 * d3d, const D3DCAPS9& caps, D3DFORMAT display_format),
             (d3d, caps, display_format))
  KV_SEAM_FN(void, prepare_hdr_chain, (), ())
  KV_SEAM_FN(void, rebuild_view_targets, (), ())
};

// The millisecond readings are separate hooks and nothing keeps them in step. A test that moves
// time arms each one its code reads, best from one counter: with only last_ms going from 1000 to
// 1016, elapsed_ms still gives the base answer.
class RecordingGfxShellSeam : public SilentGfxShellSeam {
 public:
  using Base = SilentGfxShellSeam;
  // This hook must return a value. KV_SEAM_RECORD stores a lambda that returns nothing, so it fits
  // void methods such as poll_input but does not compile for this one.
  KV_SEAM_FN(bool, fast_timer, (), ())
  KV_SEAM_FN(void, poll_input, (), ())
  KV_SEAM_FN(u32, last_ms, (), ())
  KV_SEAM_FN(u32, game_ms, (), ())
  KV_SEAM_FN(u32, elapsed_ms, (), ())
};

// The base here is the platform class and not a silent one. An unarmed create_direct3d goes on to
// PlatformDirect3D, so a test that must not reach the platform has to arm it.
class RecordingDirect3DSeam : public PlatformDirect3D {
 public:
  using Base = PlatformDirect3D;
  KV_SEAM_FN(IDirect3D9*, create_direct3d, (UINT sdk_version), (sdk_version))
};

// sector_light_count and sector_light are armed apart. A test that answers 2 for the count must
// also arm sector_light for the indices its code asks for, or those calls get the base answer.
class RecordingMeshSceneSeam : public SilentMeshSceneSeam {
 public:
  using Base = SilentMeshSceneSeam;
  KV_SEAM_FN(Scene*, sector_scene, (SceneSector * sector), (sector))
  KV_SEAM_FN(void, remove_actor_from_sector, (SceneSector * sector, Actor& actor), (sector, actor))
  KV_SEAM_FN(bool, sector_dynamic_lights, (SceneSector * sector), (sector))
  KV_SEAM_FN(i32, sector_light_count, (SceneSector * sector), (sector))
  KV_SEAM_FN(Light3D*, sector_light, (SceneSector * sector, i32 n), (sector, n))
  KV_SEAM_FN(void, sector_lights_off, (SceneSector * sector), (sector))
  KV_SEAM_FN(void, add_plane_to_sector, (SceneSector * sector, Plane* plane), (sector, plane))
  KV_SEAM_FN(void, remove_plane_from_sector, (SceneSector * sector, Plane* plane), (sector, plane))
};

// Silence: what the shell's tests hear when they arm nothing.
class SilentAudioSeam : public AudioSeam {
 public:
  int init() override { return 0; }
  void deinit() override {}
  void start_music(plat::Window*, const char*) override {}
  // Stays false after start_music too, since nothing is remembered. Code that runs only with a
  // script loaded needs this answer armed in the recording class.
  bool music_script_loaded() override { return false; }
  void destroy_music_script() override {}
  void play_music(int) override {}
  void stop_all_sounds(int, int) override {}
  void set_music_volume(i16) override {}
  void set_effects_volume(i16) override {}
};

// To imitate a music script that comes and goes, let the hooks share a variable: start_music sets
// it, destroy_music_script clears it and music_script_loaded returns it.
class RecordingAudioSeam : public SilentAudioSeam {
 public:
  using Base = SilentAudioSeam;
  KV_SEAM_FN(int, init, (), ())
  KV_SEAM_FN(void, deinit, (), ())
  KV_SEAM_FN(void, start_music, (plat::Window * window, const char* search_folder), (window, search_folder))
  KV_SEAM_FN(bool, music_script_loaded, (), ())
  KV_SEAM_FN(void, destroy_music_script, (), ())
  KV_SEAM_FN(void, play_music, (int cue), (cue))
  KV_SEAM_FN(void, stop_all_sounds, (int a, int b), (a, b))
  KV_SEAM_FN(void, set_music_volume, (i16 volume), (volume))
  KV_SEAM_FN(void, set_effects_volume, (i16 volume), (volume))
};

// The array parameter of start_camera_move is a plain pointer to C++. Its hook must copy the three
// floats during the call if the test checks them later, as the array belongs to the caller.
class RecordingCityViewSeam : public SilentCityViewSeam {
 public:
  using Base = SilentCityViewSeam;
  KV_SEAM_FN(void, set_viewport, (VgaBuf * back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2),
             (back, depth, x1, y1, x2, y2))
  KV_SEAM_FN(void, enter, (), ())
  KV_SEAM_FN(void, leave, (), ())
  KV_SEAM_FN(void, process, (), ())
  KV_SEAM_FN(void, render, (), ())
  KV_SEAM_FN(void, render_ordered, (), ())
  KV_SEAM_FN(void, detect, (), ())
  KV_SEAM_FN(void, save_clock, (), ())
  KV_SEAM_FN(bool, restore_clock, (), ())
  KV_SEAM_FN(void, record_viewed_firm, (), ())
  KV_SEAM_FN(void, far_distances, (float* first, float* second), (first, second))
  KV_SEAM_FN(void, set_far_distance, (float distance), (distance))
  KV_SEAM_FN(bool, frame_prepared, (), ())
  KV_SEAM_FN(void, pre_render, (), ())
  KV_SEAM_FN(void, draw_sun_and_moon, (), ())
  KV_SEAM_FN(bool, view_3d_ready, (), ())
  KV_SEAM_FN(void, render_3d, (), ())
  KV_SEAM_FN(bool, camera_moving, (), ())
  KV_SEAM_FN(void, start_camera_move, (const float target[3]), (target))
  KV_SEAM_FN(ContestWalk*, contest_walk, (), ())
  KV_SEAM_FN(i32, contest_participant_unit, (), ())
  KV_SEAM_FN(void, set_contest_unit, (i32 building, i32 unit), (building, unit))
  KV_SEAM_FN(int, rebuild_water_surfaces, (), ())
  KV_SEAM_FN(void, refresh, (), ())
  KV_SEAM_FN(void, refresh_terrain, (), ())
  KV_SEAM_FN(void, set_terrain_pass, (bool on), (on))
};

class RecordingCrashSeam : public SilentCrashSeam {
 public:
  using Base = SilentCrashSeam;
  KV_SEAM_FN(void, init, (), ())
  KV_SEAM_FN(void, report, (const plat::ExceptionInfo& info, int write_file, int second), (info, write_file, second))
};

// load_dialog_texts returns a void pointer, and compile_script and unload_dialog_texts take one. A
// test can hand out the address of an object of its own and check that it comes back.
class RecordingDevToolsSeam : public SilentDevToolsSeam {
 public:
  using Base = SilentDevToolsSeam;
  KV_SEAM_FN(void, convert_intro, (int count, char** words), (count, words))
  KV_SEAM_FN(void, init_script_res, (), ())
  KV_SEAM_FN(void, release_script_res, (), ())
  KV_SEAM_FN(const char*, script_text, (const char* file_name), (file_name))
  KV_SEAM_FN(bool, compile_script, (const char* text, void* texts, File* log), (text, texts, log))
  KV_SEAM_FN(void*, load_dialog_texts, (const char* path), (path))
  KV_SEAM_FN(void, unload_dialog_texts, (void* texts), (texts))
};

// No game: no constants, nothing to run or release.
class SilentGameSeam : public GameSeam {
 public:
  // Null whatever the section and key; neither string is read.
  const char* gameplay_value(const char*, const char*) override { return nullptr; }
  bool load_gameplay_constants() override { return false; }
  void unload_gameplay_constants() override {}
  void run() override {}
  void deinit_ingame_data() override {}
  void unload_all_res() override {}
  void deinit() override {}
  void load_help(const char*) override {}
  void release_help() override {}
  void advance_clock() override {}
  void process_script() override {}
  void free_scene_actors() override {}
  void prepare_menu_scene() override {}
  void begin_wait() override {}
  void end_wait() override {}
  bool suppress_switch() override { return false; }
  void set_game_loaded() override {}
  bool demo_screen_open() override { return false; }
  void upkeep(int) override {}
};

// Arming run and deinit with the label "game" logs game.run and game.deinit in the order of the
// calls. The list must be a global or static variable, as the lambda in KV_SEAM_RECORD captures
// nothing.
class RecordingGameSeam : public SilentGameSeam {
 public:
  using Base = SilentGameSeam;
  // The hook's pointer is passed on without a copy, so the text must outlive the call. A literal
  // does; c_str() of a string local to the hook would dangle.
  KV_SEAM_FN(const char*, gameplay_value, (const char* section, const char* key), (section, key))
  KV_SEAM_FN(bool, load_gameplay_constants, (), ())
  KV_SEAM_FN(void, unload_gameplay_constants, (), ())
  KV_SEAM_FN(void, run, (), ())
  KV_SEAM_FN(void, deinit_ingame_data, (), ())
  KV_SEAM_FN(void, unload_all_res, (), ())
  KV_SEAM_FN(void, deinit, (), ())
  KV_SEAM_FN(void, load_help, (const char* file_name), (file_name))
  KV_SEAM_FN(void, release_help, (), ())
  KV_SEAM_FN(void, advance_clock, (), ())
  KV_SEAM_FN(void, process_script, (), ())
  KV_SEAM_FN(void, free_scene_actors, (), ())
  KV_SEAM_FN(void, prepare_menu_scene, (), ())
  KV_SEAM_FN(void, begin_wait, (), ())
  KV_SEAM_FN(void, end_wait, (), ())
  KV_SEAM_FN(bool, suppress_switch, (), ())
  KV_SEAM_FN(void, set_game_loaded, (), ())
  KV_SEAM_FN(bool, demo_screen_open, (), ())
  KV_SEAM_FN(void, upkeep, (int step), (step))
};

// Derives from the seam itself, so there is no Base to fall back on. An unset next_event returns
// int(), which is 0.
class RecordingInputSeam : public InputSeam {
 public:
  // Left unset, this writes to neither pointer and the caller's x and y keep what they held. A
  // hook has to fill both.
  KV_SEAM_FN_QUIET(void, pointer_position, (i32 * x, i32* y), (x, y))
  KV_SEAM_FN_QUIET(void, set_pointer_position, (i32 x, i32 y), (x, y))
  KV_SEAM_FN_QUIET(void, hide_cursor, (), ())
  KV_SEAM_FN_QUIET(void, show_cursor, (), ())
  KV_SEAM_FN_QUIET(int, next_event, (), ())
};

class RecordingPanelSeam : public SilentPanelSeam {
 public:
  using Base = SilentPanelSeam;
  // Starting a fade does not move fading_in, fading_out or fade_level. A test that needs a fade
  // under way arms those readings itself and keeps them in agreement.
  KV_SEAM_FN(void, update, (int step), (step))
  KV_SEAM_FN(bool, visible, (int step), (step))
  KV_SEAM_FN(void, hide, (int step), (step))
  KV_SEAM_FN(bool, pause_menu_can_save, (), ())
  KV_SEAM_FN(void, clear_title_start, (), ())
  KV_SEAM_FN(void, begin_progress, (int kind), (kind))
  KV_SEAM_FN(void, step_progress, (const char* label), (label))
  KV_SEAM_FN(void, finish_progress, (), ())
  KV_SEAM_FN(void, create_progress, (), ())
  KV_SEAM_FN(void, destroy_progress, (), ())
  KV_SEAM_FN(void, next_progress_counter, (), ())
  KV_SEAM_FN(BmpRes*, progress_bitmap_set, (), ())
  KV_SEAM_FN(void, hide_tutor, (), ())
  KV_SEAM_FN(void, close_options_menu, (), ())
  KV_SEAM_FN(void, select_save_in_options, (i32 entry), (entry))
  KV_SEAM_FN(void, apply_video_page, (), ())
  KV_SEAM_FN(void, open_contest_registration, (i32 building), (building))
  KV_SEAM_FN(void, update_fade, (), ())
  KV_SEAM_FN(void, draw_fade, (), ())
  KV_SEAM_FN(void, start_fade_in, (float seconds), (seconds))
  KV_SEAM_FN(void, start_fade_out, (float seconds), (seconds))
  KV_SEAM_FN(bool, fading_in, (), ())
  KV_SEAM_FN(bool, fading_out, (), ())
  KV_SEAM_FN(u8, fade_level, (), ())
};

// contest passes its ContestCheat by reference, so a hook can fill the caller's object as well as
// return true. idle_music_ms hands out a pointer: its hook must give the address of a variable
// that lasts, not of a local.
class RecordingPlaceViewSeam : public SilentPlaceViewSeam {
 public:
  using Base = SilentPlaceViewSeam;
  KV_SEAM_FN(void, set_viewport, (VgaBuf * back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2),
             (back, depth, x1, y1, x2, y2))
  KV_SEAM_FN(void, enter, (), ())
  KV_SEAM_FN(void, leave, (), ())
  KV_SEAM_FN(void, process, (), ())
  KV_SEAM_FN(void, render, (), ())
  KV_SEAM_FN(void, render_ordered, (), ())
  KV_SEAM_FN(void, detect, (), ())
  KV_SEAM_FN(void, end_cinematic, (), ())
  KV_SEAM_FN(bool, intro, (), ())
  KV_SEAM_FN(bool, ending, (), ())
  KV_SEAM_FN(bool, epilogue, (), ())
  KV_SEAM_FN(bool, has_script, (), ())
  KV_SEAM_FN(u32*, idle_music_ms, (), ())
  KV_SEAM_FN(bool, contest, (ContestCheat & out), (out))
  KV_SEAM_FN(void, draw_cinematics, (int layer), (layer))
};

class RecordingPointerSeam : public PointerSeam {
 public:
  KV_SEAM_FN_QUIET(void, move_to, (i32 x, i32 y), (x, y))
  KV_SEAM_FN_QUIET(void, set_hidden, (u8 hidden), (hidden))
  KV_SEAM_FN_QUIET(void, protect_area, (i32 x1, i32 y1, i32 x2, i32 y2), (x1, y1, x2, y2))
  KV_SEAM_FN_QUIET(void, end_protect, (), ())
};

// Entry numbers are not checked or linked here. If find is armed to return 3, the load_game hook
// sees 3 only when the program passes that number on.
class RecordingSaveSeam : public SilentSaveSeam {
 public:
  using Base = SilentSaveSeam;
  KV_SEAM_FN(i32, find, (const char* file_name), (file_name))
  KV_SEAM_FN(i32, add, (const char* file_name), (file_name))
  KV_SEAM_FN(bool, save_game, (i32 entry, const char* description), (entry, description))
  KV_SEAM_FN(bool, save_picture, (i32 entry, int view_mode), (entry, view_mode))
  KV_SEAM_FN(void, remove, (i32 entry), (entry))
  KV_SEAM_FN(const char*, error_text, (), ())
  KV_SEAM_FN(void, scan, (), ())
  KV_SEAM_FN(bool, check_quick_load, (i32 entry), (entry))
  KV_SEAM_FN(bool, check_unlisted, (const char* file_name), (file_name))
  KV_SEAM_FN(bool, load_game, (i32 entry), (entry))
};

// Nothing to draw, no video.
class SilentSceneSeam : public SceneSeam {
 public:
  void init_hdr_effect() override {}
  void deinit_hdr_effect() override {}
  void init() override {}
  void deinit() override {}
  void init_world_view(VgaBuf*, VgaBuf*, i32, i32, i32, i32) override {}
  void deinit_world_view() override {}
  bool world_view_ready() override { return false; }
  void render_world_view(int) override {}
  void pre_render_world_view() override {}
  void clear_emitters() override {}
  void init_water() override {}
  void deinit_water() override {}
  void process_water() override {}
  void update_city_lights() override {}
  void toggle_display_switch(int) override {}
  void set_water_reflection_pass(bool) override {}
  void set_shadow_map_size(int) override {}
  void set_extra_pass(bool) override {}
  void set_render_target_quality(int) override {}
  bool video_open() override { return false; }
  int update_video(u32) override { return 0; }
  // Writes to neither pointer, so a caller that reads the size without an open video must have set
  // both values beforehand.
  void video_size(i32*, i32*) override {}
  void put_video_frame(i32, i32, i32, i32, u8) override {}
  void close_video() override {}
};

// To imitate a video, arm video_open, update_video and video_size together. With video_open alone,
// the size stays unwritten and the caller goes on with whatever its variables held.
class RecordingSceneSeam : public SilentSceneSeam {
 public:
  using Base = SilentSceneSeam;
  KV_SEAM_FN(void, init_hdr_effect, (), ())
  KV_SEAM_FN(void, deinit_hdr_effect, (), ())
  KV_SEAM_FN(void, init, (), ())
  KV_SEAM_FN(void, deinit, (), ())
  KV_SEAM_FN(void, init_world_view, (VgaBuf * back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2),
             (back, depth, x1, y1, x2, y2))
  KV_SEAM_FN(void, deinit_world_view, (), ())
  KV_SEAM_FN(bool, world_view_ready, (), ())
  KV_SEAM_FN(void, render_world_view, (int mode), (mode))
  KV_SEAM_FN(void, pre_render_world_view, (), ())
  KV_SEAM_FN(void, clear_emitters, (), ())
  KV_SEAM_FN(void, init_water, (), ())
  KV_SEAM_FN(void, deinit_water, (), ())
  KV_SEAM_FN(void, process_water, (), ())
  KV_SEAM_FN(void, update_city_lights, (), ())
  KV_SEAM_FN(void, toggle_display_switch, (int n), (n))
  KV_SEAM_FN(void, set_water_reflection_pass, (bool on), (on))
  KV_SEAM_FN(void, set_shadow_map_size, (int size), (size))
  KV_SEAM_FN(void, set_extra_pass, (bool on), (on))
  KV_SEAM_FN(void, set_render_target_quality, (int quality), (quality))
  KV_SEAM_FN(bool, video_open, (), ())
  KV_SEAM_FN(int, update_video, (u32 ms), (ms))
  KV_SEAM_FN(void, video_size, (i32 * width, i32* height), (width, height))
  KV_SEAM_FN(void, put_video_frame, (i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha), (x1, y1, x2, y2, alpha))
  KV_SEAM_FN(void, close_video, (), ())
};

class RecordingScriptSeam : public SilentScriptSeam {
 public:
  using Base = SilentScriptSeam;
  KV_SEAM_FN(void, update_tips, (), ())
  KV_SEAM_FN(bool, tutorial_running, (), ())
};

class RecordingStaffSeam : public SilentStaffSeam {
 public:
  using Base = SilentStaffSeam;
  KV_SEAM_FN(int, compile_opinions, (int count, char** words), (count, words))
  KV_SEAM_FN(void, update_performance_stage, (), ())
  KV_SEAM_FN(void, draw_performance_stage, (), ())
};

class RecordingTrafficSeam : public SilentTrafficSeam {
 public:
  using Base = SilentTrafficSeam;
  KV_SEAM_FN(void, process_cars, (), ())
};

// Nothing on screen, nothing takes input.
class SilentUiSeam : public UiSeam {
 public:
  void init_view2d() override {}
  void deinit_view2d() override {}
  void release_view2d() override {}
  bool view2d_can_render() override { return false; }
  void render_view2d() override {}
  void clear_view2d_batch() override {}
  void put_view2d_quad(i32, i32, i32, i32, u32) override {}
  void put_view2d_texture(Texture*, i32, i32, i32, i32, i32, i32, i32, i32, u32) override {}
  void draw_dialogs(int) override {}
  // This count, popup_detect and popup_open agree that nothing is open. A test that arms one of
  // them in the recording class should see whether the others must change with it.
  int dialog_count() override { return 0; }
  int popup_detect() override { return 0; }
  bool popup_open() override { return false; }
  bool text_box_focus() override { return false; }
  void init_font(int, const FontSpec&) override {}
  void release_fonts() override {}
};

class RecordingUiSeam : public SilentUiSeam {
 public:
  using Base = SilentUiSeam;
  KV_SEAM_FN(void, init_view2d, (), ())
  KV_SEAM_FN(void, deinit_view2d, (), ())
  KV_SEAM_FN(void, release_view2d, (), ())
  KV_SEAM_FN(bool, view2d_can_render, (), ())
  KV_SEAM_FN(void, render_view2d, (), ())
  KV_SEAM_FN(void, clear_view2d_batch, (), ())
  KV_SEAM_FN(void, put_view2d_quad, (i32 x1, i32 y1, i32 x2, i32 y2, u32 colour), (x1, y1, x2, y2, colour))
  KV_SEAM_FN(void, put_view2d_texture,
             (Texture * texture, i32 sx1, i32 sy1, i32 sx2, i32 sy2, i32 x1, i32 y1, i32 x2, i32 y2, u32 colour),
             (texture, sx1, sy1, sx2, sy2, x1, y1, x2, y2, colour))
  KV_SEAM_FN(void, draw_dialogs, (int layer_mask), (layer_mask))
  KV_SEAM_FN(int, dialog_count, (), ())
  KV_SEAM_FN(int, popup_detect, (), ())
  KV_SEAM_FN(bool, popup_open, (), ())
  KV_SEAM_FN(bool, text_box_focus, (), ())
  KV_SEAM_FN(void, init_font, (int index, const FontSpec& font), (index, font))
  KV_SEAM_FN(void, release_fonts, (), ())
};

// No sound device: no buffers, sources never play.
class SilentMovieSoundSeam : public MovieSoundSeam {
 public:
  SoundBuffer* new_buffer() override { return nullptr; }
  void set_data(SoundBuffer*, const void*, u32, u16, u32, u16) override {}
  void set_auto_release(SoundBuffer*, u8) override {}
  void queue(SoundSource*, SoundBuffer*) override {}
  void unqueue(SoundSource*, i32) override {}
  void play(SoundSource*) override {}
  void stop(SoundSource*) override {}
  void set_looping(SoundSource*, u8) override {}
  // With none processed, a loop that takes finished buffers off a source ends at once. A loop
  // waiting for the count to rise would not end.
  i32 processed_count(SoundSource*) override { return 0; }
  i32 state(SoundSource*) override { return 0; }
};

// No click is heard.
class SilentUiHelpSeam : public UiHelpSeam {
 public:
  void set_help_code(i16, i16, i16, i16, const char*, i16, i16) override {}
  void set_help_text(i16, i16, i16, i16, const char*, const char*, i16, i16) override {}
};

class SilentUiSoundSeam : public UiSoundSeam {
 public:
  void play_sound(const char*) override {}
};

class RecordingUiSoundSeam : public SilentUiSoundSeam {
 public:
  using Base = SilentUiSoundSeam;
  // A hook that collects sounds should store a std::string made from `code`, because the caller's
  // characters may be gone after the call.
  KV_SEAM_FN(void, play_sound, (const char* code), (code))
};

class RecordingUiOptionsSeam : public SilentUiOptionsSeam {
 public:
  using Base = SilentUiOptionsSeam;
  KV_SEAM_FN(bool, option_menu_visible, (), ())
};

class RecordingUiUnitSeam : public SilentUiUnitSeam {
 public:
  using Base = SilentUiUnitSeam;
  // The returned name must outlive the call, as with gameplay_value.
  KV_SEAM_FN(const char*, speaker_name, (i32 unit), (unit))
};

class RecordingUiViewSeam : public SilentUiViewSeam {
 public:
  using Base = SilentUiViewSeam;
  KV_SEAM_FN(void, close_city_interfaces, (u8 a, u8 b, u8 close_dialogues), (a, b, close_dialogues))
};

// The clock stands at midnight.
class SilentSceneClockSeam : public SceneClockSeam {
 public:
  float time_of_day() override { return 0; }
  // Now is minute 0 and a day has 1440 minutes, so a positive m lies in the day before: for m =
  // 600, ten in the morning, 1440 - 600 = 840 minutes have passed. An m of 0 gives 0, and -30,
  // half an hour before midnight, gives 30. Above 1440 the result would turn negative.
  float minutes_since(float m) override { return m > 0 ? 1440 - m : -m; }
};

// Arming time_of_day does not move minutes_since, whose base formula keeps midnight as now. With
// time_of_day armed to 600, an unarmed minutes_since(540) gives 1440 - 540 = 900 and not 60, so a
// test that sets the clock arms both.
class RecordingSceneClockSeam : public SilentSceneClockSeam {
 public:
  using Base = SilentSceneClockSeam;
  KV_SEAM_FN(float, time_of_day, (), ())
  KV_SEAM_FN(float, minutes_since, (float m), (m))
};

#undef KV_SEAM_FN_QUIET
#undef KV_SEAM_FN
