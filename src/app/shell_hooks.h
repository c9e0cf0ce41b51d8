#pragma once
// The seams between the application shell and the subsystems built on top
// of it. The shell runs the start-up, the frame and the shutdown in their
// fixed order; a step that belongs to another subsystem is called through
// `shell_hooks`, and that subsystem fills its entries when it starts to
// exist (from its own start-up code, before Sys::init). Every entry is
// optional: a missing one leaves its step out, and a missing query answers
// "no" (false, 0, null) unless its comment says otherwise.
//
// Entries are listed by owner, each in the order the shell calls them.
#include "platform/types.h"

class File;
class VgaBuf;
namespace plat {
struct ExceptionInfo;
struct Window;
}  // namespace plat

// The panels' per-frame steps, in the order the update runs them.
namespace panel_step {
enum : int {
  main_menu,
  select_campaign_panel,
  recipe_menu_interface,
  food_menu_interface,
  game_option_menu,
  beverage_panel,
  chef_assignment_panel,
  supplier_panel,
  chef_panel,
  customer_panel,
  performance_panel,
  interior_panel,
  win_lose_screen,
  mini_map,
  restaurant_panel,
  adventure_panel,
  end_of_month_report,
  recipe_research_report,
  option_menu,
  close_firm_panel,
  tips_panel,
  report_panel,
  report_management_panel,
  report_list_panel,
  report_report_panel,
  report_goal_panel,
  building_resturant_rename_panel,
  building_resturant_building_detail_panel,
  building_resturant_independent_panel,
  building_resturant_franchise_panel,
  upgrade_exterior_panel,
  buy_ingredients_panel,
  message_panel,
  tutorial_panel,
  item_detail_panel,
  perf_detail_panel,
  cook_cont_reg_panel,
  cook_cont_cs_panel,
  cook_cont_score_broad,
  cook_cont_win_lose_panel,
  cc_mini_game1_panel,
  cc_mini_game2_panel,
  cc_mini_game3_panel,
  cc_mini_game4_panel,
  cc_mini_game5_panel,
  tile_game,  // TileGame::process, before its panel
  tile_game_panel,
  sand_box_panel,
  credits_screen,
  offer_favor_food_panel,
  customer_dialog_panel,
  customer_dialog_select_chef_panel,
  bot_menu_bar,
  count
};
}  // namespace panel_step

// The per-frame upkeep of shared resources, in order: each visits a few
// records a frame and releases what stayed unused.
namespace upkeep_step {
enum : int {
  anim_clips,  // the game object's refresh of the animation clips in use
  item_res,
  recipe_res,
  animation_res,
  decor_info_array,
  ingred_res,
  place_res,
  model_res,
  firm_upgrade_item_res,
  sound_res,
  count
};
}  // namespace upkeep_step

// One font of the engine start: the name and the nine values Font2D::init takes.
struct FontSpec {
  const char* name;
  i32 size1, size2, third;
  i32 first_char, last_char;
  u8 switches[4];
};

// The city view's fields for the walk into a cooking contest; the city view
// owns them and hands out their address.
struct ContestWalk {
  u8 approach_asked;        // the approach was asked for
  u8 flight_started;        // its camera flight has begun
  u8 arrival;               // set when the walk has arrived
  u8 registration_waiting;  // a contest building waits for registration
  u32 approach_ms;          // last_ms when the approach was asked for
  i32 contest_building;     // the building whose contest waits, 0 none
};

// The cooking contest of the place the place view shows.
struct ContestCheat {
  i32 state;         // 3: Alt+Shift+F acts
  u8 no_cheat;       // the definition's "contest_no_cheat"
  i16* score_bonus;  // added into the round score the contest computes
};

struct ShellHooks {
  // ---- crash reporting (subsystem 25)
  void (*crash_report_init)();
  // The bug report of a fault in the guarded game, with the write-the-file
  // switch and the second switch. Without it the report text goes to
  // standard error.
  void (*crash_report)(const plat::ExceptionInfo& info, int write_file, int second);

  // ---- developer tools (subsystems 6, 14, 15, 17)
  void (*convert_intro)(int count, char** words);
  int (*opinion_compile)(int count, char** words);  // 0 done, 1 after its error box
  void (*script_res_init)();
  void (*script_res_release)();
  const char* (*script_text)(const char* file_name);  // the script archive's text of a file
  // Compiles a script in a compiler of its own; with `texts` and `log` it
  // then runs the localisation check. True when it compiled.
  bool (*compile_script)(const char* text, void* texts, File* log);
  void* (*dialog_text_load)(const char* path);  // null when not loaded
  void (*dialog_text_unload)(void* texts);

  // ---- game object, clock and data tables (subsystem 8)
  // The value text after a key of the gameplay constants, null when absent.
  const char* (*gameplay_value)(const char* section, const char* key);
  // Game::run: loads everything, starts a new game, runs Sys::run(0) and
  // releases the game. Without it the shell runs Sys::run(0) itself.
  void (*game_run)();
  void (*game_deinit_ingame_data)();
  void (*game_unload_all_res)();
  void (*game_deinit)();
  void (*help_load)(const char* file_name);
  void (*help_release)();
  void (*game_clock_advance)();
  void (*game_process_script)();
  void (*free_scene_actors)();   // leaving view mode 2
  void (*prepare_menu_scene)();  // entering view mode 2
  void (*begin_wait)();
  void (*end_wait)();              // adds 2 to present_hold itself
  bool (*game_suppress_switch)();  // also suppresses the end-of-month report
  void (*set_game_loaded)();
  bool (*demo_screen_open)();
  void (*upkeep[upkeep_step::count])();

  // ---- textures, shaders and effect tables (subsystem 3)

  // ---- scene, views, lights, water, particles, video (subsystem 5)
  void (*hdr_effect_init)();
  void (*hdr_effect_deinit)();  // also when never started
  void (*scene_init)();
  void (*scene_deinit)();
  // The world 3D view: start it, give it the targets and the viewport and
  // the world scene.
  void (*world_view_init)(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2);
  void (*world_view_deinit)();
  bool (*world_view_ready)();
  void (*world_view_render)(int mode);
  void (*world_view_pre_render)();
  void (*emitter_man_clear)();
  void (*water_init)();
  void (*water_deinit)();
  void (*water_process)();
  void (*light_update_city)();           // LightSys::update for the city's scene
  void (*toggle_display_switch)(int n);  // the scene's and 3D view's switches 1 to 3
  // Full-screen video: open while the stream has a handle.
  bool (*video_open)();
  int (*video_update)(u32 ms);  // 3 or 4 when the stream has ended
  void (*video_size)(i32* width, i32* height);
  // Queues the frame texture stretched over the rectangle, white with the
  // alpha, and preloads it.
  void (*video_put_frame)(i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha);
  void (*video_close)();

  // ---- 2D layer, dialogue boxes, pop-ups, fonts (subsystem 6)
  void (*view2d_init)();
  void (*view2d_deinit)();
  void (*view2d_release)();  // its resources, before a display-mode change
  bool (*view2d_can_render)();
  void (*view2d_render)();
  void (*view2d_clear_batch)();
  void (*view2d_put_quad)(i32 x1, i32 y1, i32 x2, i32 y2, u32 colour);
  void (*dlg_sys_draw)(int layer_mask);
  int (*dlg_sys_count)();
  int (*popup_detect)();  // non-zero when the pop-up window took the event
  bool (*popup_is_open)();
  bool (*text_box_focus)();  // either focus holder of the text boxes is set
  void (*font_init)(int index, const FontSpec& font);
  void (*fonts_release)();

  // ---- audio (subsystem 7)
  void (*sound_init)();
  void (*sound_deinit)();
  // The music player for the window with the values 128 and 1, its
  // performance, the search folder, "audiopath1.aud" and "script1.spt".
  void (*music_start)(plat::Window* window, const char* search_folder);
  bool (*music_script_loaded)();
  void (*music_script_destroy)();
  void (*play_music)(int cue);
  void (*stop_all_sounds)(int a, int b);
  void (*set_music_volume)(i16 volume);
  void (*set_effects_volume)(i16 volume);

  // ---- city and place views (subsystem 16)
  // The city view's and the place view's 3D views, when they exist, take
  // new targets and viewport after a display-mode change.
  void (*views_set_viewport)(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2);
  void (*city_view_enter)();
  void (*city_view_leave)();  // CityView::leave (0, 0)
  void (*city_view_process)();
  void (*city_view_render)();
  void (*city_view_render_ordered)();
  void (*city_view_detect)();
  void (*city_view_save_clock)();
  bool (*city_view_restore_clock)();  // true when restored
  void (*city_view_record_viewed_firm)();
  bool (*city_view_3d_exists)();
  void (*city_view_far_distances)(float* first, float* second);
  void (*city_view_set_far_distance)(float distance);  // both far distances, own first parameter
  void (*city_camera_position)(float out[3]);
  bool (*city_view_prepared)();  // the view's frame is prepared already
  void (*city_view_pre_render)();
  void (*light_draw_sun_moon)();  // into the city's 3D view
  bool (*city_view_3d_ready)();
  void (*city_view_3d_render)();
  bool (*camera_moving)();  // the city's camera manager
  void (*camera_start_move)(const float target[3]);
  ContestWalk* (*contest_walk)();
  void (*open_contest_registration)(i32 building);  // CCRegIn::open with the building's place
  i32 (*contest_participant_unit)();                // first unit whose contest record takes part, 0 none
  void (*set_contest_unit)(i32 building, i32 unit);
  void (*place_view_enter)();  // sets present_hold to 2 itself
  void (*place_view_leave)();
  void (*place_view_process)();
  void (*place_view_render)();
  void (*place_view_render_ordered)();
  void (*place_view_detect)();
  void (*place_view_exit)();  // ends the place view's cinematic
  bool (*place_view_intro)();
  bool (*place_view_ending)();
  bool (*place_view_epilogue)();
  bool (*place_has_script)();  // the place exists and has a script
  u32* (*place_idle_music_ms)();
  bool (*place_contest)(ContestCheat& out);  // false when the place holds no contest
  void (*cinematics_draw)(int layer);

  // ---- staff and customers, roads, event scripts (subsystems 11, 15, 17)
  void (*performance_stage_update)();
  void (*performance_stage_draw)();  // draws when a performance shows
  void (*cars_process)();
  void (*tips_update)();
  bool (*tutorial_running)();

  // ---- panels (subsystems 19 to 24)
  void (*panel_update[panel_step::count])();
  bool (*main_menu_visible)();
  void (*main_menu_hide)();
  bool (*select_campaign_visible)();
  bool (*sandbox_visible)();
  bool (*credits_visible)();
  bool (*end_of_month_visible)();
  bool (*pause_menu_can_save)();
  void (*clear_title_start)();
  void (*progress_begin)(int kind);
  void (*progress_step)(const char* label);
  void (*progress_finish)();
  void (*tutor_hide)();
  void (*options_menu_close)();
  void (*options_menu_select_save)(i32 entry);  // refreshes its save list, then selects
  // Opens the options panel when it has no video page, has the page load
  // its controls and applies them with 1.
  void (*apply_video_page)();
  // Screen fade.
  void (*fade_update)();
  void (*fade_draw)();
  void (*fade_start_in)(float seconds);
  void (*fade_start_out)(float seconds);
  bool (*fade_fading_in)();
  bool (*fade_fading_out)();
  u8 (*fade_level)();

  // ---- saved games (subsystem 18); entries are 1-based, 0 none
  i32 (*saves_search)(const char* file_name);
  i32 (*saves_add)(const char* file_name);
  bool (*save_game)(i32 entry, const char* description);
  bool (*save_picture)(i32 entry, int view_mode);
  void (*saves_remove)(i32 entry);
  const char* (*saves_error_text)();
  void (*saves_scan)();
  // Reads the save's header before anything is released; false refuses
  // the load with the error text. Without it the load goes ahead.
  bool (*quick_load_check)(i32 entry);
  bool (*load_game)(i32 entry);
};

extern ShellHooks shell_hooks;

// Reads a gameplay constant with a scanf format; false when the constant
// is missing or does not match.
bool read_gameplay_value(const char* section, const char* key, const char* format, ...);
