/*
 * Gives each subsystem boundary a class whose methods drop their arguments and return a fixed
 * answer, so code under test can call through it without the real subsystem. The answers are
 * chosen to fit together: counts are zero where the matching lookup gives null, zero or an empty
 * struct, and what one method starts another does not report as running. Interfaces with load and
 * release steps take those from one shared template. The two functions at the end create the view
 * and panel objects once and install them; a test that wants a double installs it after them,
 * since a later install call puts the silent object back.
 */
#pragma once
// Silent stand-ins for tests and benchmarks: every method gives the plain
// default answer (nothing, zero, none, false). They do not lean on the
// program's Null… defaults, which leave src/ as their subsystems arrive;
// the recording doubles derive from these.
#include "api/view_api.h"
#include "api/script_api.h"
#include "api/save_api.h"
#include "api/panels_api.h"
#include "api/minigame_api.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/crash_seam.h"
#include "app/seams/dev_tools_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "app/seams/save_seam.h"
#include "app/seams/script_seam.h"
#include "app/seams/staff_seam.h"
#include "app/seams/traffic_seam.h"
#include "audio/seams/sound_firm_seam.h"
#include "audio/seams/sound_traffic_seam.h"
#include "audio/seams/sound_unit_seam.h"
#include "core/misc.h"
#include "core/seams/options_menu_seam.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/seams/game_unit_seam.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "platform/crash_guard.h"
#include "platform/timer.h"
#include "ui/seams/ui_options_seam.h"
#include "ui/seams/ui_unit_seam.h"
#include "ui/seams/ui_view_seam.h"

// ---- engine ----

// The device wrapper on its own: the multimedia timer stands in for both
// clocks and the last frame has no length.
class SilentGfxShellSeam : public GfxShellSeam {
 public:
  bool fast_timer() override { return false; }
  void poll_input() override {}
  // This and the next method read the same timer, so the two differ only by the time that passes
  // between the calls, and game time does not stop for a pause.
  u32 last_ms() override { return plat::time_get_time(); }
  u32 game_ms() override { return plat::time_get_time(); }
  // Zero even though the two clocks above move on: code that steps by the frame's length stands
  // still, while code that compares two clock readings sees time pass. A division by this value
  // needs its own guard.
  u32 elapsed_ms() override { return 0; }
};

// Full volume.
class SilentOptionsMenuSeam : public OptionsMenuSeam {
 public:
  // Not zero like most answers here, so a volume worked out as a share of the full one still has a
  // usable divisor.
  u16 full_volume() override { return 100; }
};

// Agrees with SilentPanelSeam, where closing the options menu does nothing because none is open.
class SilentUiOptionsSeam : public UiOptionsSeam {
 public:
  bool option_menu_visible() override { return false; }
};

class SilentUiUnitSeam : public UiUnitSeam {
 public:
  // Null and not an empty string, so a caller has to test it before using it as text.
  const char* speaker_name(i32) override { return nullptr; }
};

class SilentUiViewSeam : public UiViewSeam {
 public:
  void close_city_interfaces(u8, u8, u8) override {}
};

class SilentSoundFirmSeam : public SoundFirmSeam {
 public:
  // Null stands for no model file, whichever owner is asked about.
  const char* item_model_file(const ActorOwner*) override { return nullptr; }
};

class SilentSoundTrafficSeam : public SoundTrafficSeam {
 public:
  // A loop up to this count does not reach car(), which would give an empty SoundCar for any
  // index, without a range check.
  i32 car_count() override { return 0; }
  SoundCar car(i32) override { return {}; }
};

class SilentSoundUnitSeam : public SoundUnitSeam {
 public:
  // Units and walkers get the same 0 whoever the owner is, so a test that needs two genders told
  // apart must override these.
  i32 unit_gender(const ActorOwner*) override { return 0; }
  i32 walker_gender(const ActorOwner*) override { return 0; }
};

// ---- the shell's ----

class SilentCityViewSeam : public CityViewSeam {
 public:
  void set_viewport(VgaBuf*, VgaBuf*, i32, i32, i32, i32) override {}
  void enter() override {}
  void leave() override {}
  void process() override {}
  void render() override {}
  void render_ordered() override {}
  void detect() override {}
  void save_clock() override {}
  // False matches save_clock above, which stores nothing: a save followed by a restore leaves the
  // clock as it is.
  bool restore_clock() override { return false; }
  void record_viewed_firm() override {}
  // Neither float is written, so the caller keeps what it held before the call and must have set
  // both beforehand.
  void far_distances(float*, float*) override {}
  void set_far_distance(float) override {}
  bool frame_prepared() override { return false; }
  void pre_render() override {}
  void draw_sun_and_moon() override {}
  bool view_3d_ready() override { return false; }
  void render_3d() override {}
  bool camera_moving() override { return false; }
  void start_camera_move(const float[3]) override {}
  // Unlike the other pointers in this class it is not null: it points at the member below, so
  // callers may read and write through it for as long as this object lives.
  ContestWalk* contest_walk() override { return &walk_; }
  i32 contest_participant_unit() override { return 0; }
  void set_contest_unit(i32, i32) override {}
  int rebuild_water_surfaces() override { return 0; }
  void refresh() override {}
  void refresh_terrain() override {}
  void set_terrain_pass(bool) override {}

 private:
  // The only data member among these classes. What a caller writes through contest_walk() stays
  // for later calls, and for later tests in the same process when the installed static object is
  // used.
  ContestWalk walk_;
};

// A fault still leaves its report on standard error.
class SilentCrashSeam : public CrashSeam {
 public:
  void init() override {}
  // The 2 is the file descriptor of standard error; the two integers are not used.
  void report(const plat::ExceptionInfo& info, int, int) override { plat::write_crash_report(2, info); }
};

// Nothing is converted, compiled or loaded, so tests run without the script and dialog sources.
class SilentDevToolsSeam : public DevToolsSeam {
 public:
  void convert_intro(int, char**) override {}
  void init_script_res() override {}
  void release_script_res() override {}
  const char* script_text(const char*) override { return nullptr; }
  // Reports failure and writes nothing to the File, so output must not be expected from it.
  bool compile_script(const char*, void*, File*) override { return false; }
  // The null given here can go straight back to the unload below, which ignores its argument, so a
  // load and unload pair needs no special case.
  void* load_dialog_texts(const char*) override { return nullptr; }
  void unload_dialog_texts(void*) override {}
};

// Keeps no record of what was shown, hidden or started, so a query answers the same before and
// after any of the actions.
class SilentPanelSeam : public PanelSeam {
 public:
  void update(int) override {}
  bool visible(int) override { return false; }
  void hide(int) override {}
  bool pause_menu_can_save() override { return false; }
  void clear_title_start() override {}
  void begin_progress(int) override {}
  void step_progress(const char*) override {}
  void finish_progress() override {}
  void create_progress() override {}
  void destroy_progress() override {}
  void next_progress_counter() override {}
  // Null, as create_progress makes nothing; drawing that uses the set must test for it.
  BmpRes* progress_bitmap_set() override { return nullptr; }
  void hide_tutor() override {}
  void close_options_menu() override {}
  void select_save_in_options(i32) override {}
  void apply_video_page() override {}
  void open_contest_registration(i32) override {}
  void update_fade() override {}
  void draw_fade() override {}
  void start_fade_in(float) override {}
  // Starting a fade changes none of the three answers below: straight after this call fading_out()
  // is false and the level is 0. Code that waits for a fade to end goes on at once, but code that
  // waits for one to begin would wait without end.
  void start_fade_out(float) override {}
  bool fading_in() override { return false; }
  bool fading_out() override { return false; }
  u8 fade_level() override { return 0; }
};

// No place is shown: every step does nothing and every question answers no.
class SilentPlaceViewSeam : public PlaceViewSeam {
 public:
  void set_viewport(VgaBuf*, VgaBuf*, i32, i32, i32, i32) override {}
  void enter() override {}
  void leave() override {}
  void process() override {}
  void render() override {}
  void render_ordered() override {}
  void detect() override {}
  void end_cinematic() override {}
  bool intro() override { return false; }
  bool ending() override { return false; }
  bool epilogue() override { return false; }
  bool has_script() override { return false; }
  // A pointer to a counter, here null, so it must be tested before the time is read or written.
  u32* idle_music_ms() override { return nullptr; }
  // The struct passed in is left untouched, so its contents mean nothing after this false.
  bool contest(ContestCheat&) override { return false; }
  void draw_cinematics(int) override {}
};

// No saved games; a quick load may go ahead.
class SilentSaveSeam : public SaveSeam {
 public:
  // Searching and adding both give 0, and save_game below refuses, so a save tried through this
  // object ends as not made.
  i32 find(const char*) override { return 0; }
  i32 add(const char*) override { return 0; }
  bool save_game(i32, const char*) override { return false; }
  bool save_picture(i32, int) override { return false; }
  void remove(i32) override {}
  // Null even after a failed save or load: the failure comes without a text, and a message built
  // from it must allow for that.
  const char* error_text() override { return nullptr; }
  void scan() override {}
  // The one yes in this class. It lets a test reach the code behind the check, yet load_game below
  // still returns false, so a quick load passes the check and then fails to load.
  bool check_quick_load(i32) override { return true; }
  bool check_unlisted(const char*) override { return false; }
  bool load_game(i32) override { return false; }
};

class SilentScriptSeam : public ScriptSeam {
 public:
  void update_tips() override {}
  // Code that holds back while a lesson runs goes on as in a normal game.
  bool tutorial_running() override { return false; }
};

class SilentStaffSeam : public StaffSeam {
 public:
  int compile_opinions(int, char**) override { return 0; }
  void update_performance_stage() override {}
  void draw_performance_stage() override {}
};

// Cars do not move or change through this step; a test that needs traffic to advance must install
// another seam.
class SilentTrafficSeam : public TrafficSeam {
 public:
  void process_cars() override {}
};

// ---- the game object's ----

template <class Seam>
class SilentGameSteps : public Seam {
 public:
  // These five methods are written once for each interface passed as Seam. Because they are marked
  // override, the interface must declare them as virtual with the same signatures, or the class
  // does not compile.
  void load(ResStep) override {}
  void release(ResStep) override {}
  void init_ingame(IngameStep) override {}
  void deinit_ingame(IngameStep) override {}
  // Null for every step, so a caller cannot count on a bitmap set even after load() ran for the
  // same subsystem.
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }
};

// No cities: every one is deleted.
class SilentGameCitySeam : public SilentGameSteps<GameCitySeam> {
 public:
  i32 open_city_file(const char*) override { return 0; }
  // With no cities a loop over the array ends at once; code that goes straight to an index, say
  // city 3, is told below that it is deleted and can skip it.
  i32 city_array_size() override { return 0; }
  bool city_deleted(i32) override { return true; }
  i32 city_firm_count(i32) override { return 0; }
  i32 city_firm(i32, i32) override { return 0; }
  i32 map_item_count(i32) override { return 0; }
  // An empty MapItemUse for any pair of indexes; the zero count above keeps ordinary loops from
  // asking.
  MapItemUse map_item(i32, i32) override { return {}; }
  void del_occupier(i32) override {}
  i32 find_place_building(i32) override { return 0; }
  void process_decor_info() override {}
  i32 city_res_id(i32) override { return 0; }
};

class SilentGameTrafficSeam : public SilentGameSteps<GameTrafficSeam> {
 public:
  void visitor_next_month() override {}
  i32 city_emitter_count(i32) override { return 0; }
  i32 city_emitter(i32, i32) override { return 0; }
  u8 emitter_kind(i32) override { return 0; }
  i32 visitor_quota(i32) override { return 0; }
  // Gives 0 and stores no visitor. The three methods below accept any numbers, so the usual run of
  // adding a visitor and then linking it to an emitter and a city goes through without effect.
  i32 add_visitor(i32) override { return 0; }
  void set_visitor_emitter(i32, i32) override {}
  void add_emitter_visitor(i32, i32) override {}
  void add_city_visitor(i32, i32) override {}
};

// Firm names are empty.
class SilentGameFirmSeam : public SilentGameSteps<GameFirmSeam> {
 public:
  void load_constants() override {}
  void firm_next_day(i32) override {}
  void franchise_next_day(i32) override {}
  void group_next_day(i32) override {}
  void firm_next_month() override {}
  void franchise_next_month() override {}
  void group_next_month() override {}
  void firm_next_year() override {}
  void franchise_next_year() override {}
  void group_next_year() override {}
  // Value-initialised, as are the other structs returned by this class, so members without
  // initialisers of their own are zero and not leftover memory.
  PlayerHours player_hours() override { return {}; }
  ItemAnimFields item_anim_fields(i32, const void*) override { return {}; }
  const char* placed_item_clip(const void*) override { return nullptr; }
  // Null, and add_message below keeps nothing: a message that was added cannot be read back here.
  // A test that checks messages needs a recording seam.
  FirmMessages* firm_messages(i32) override { return nullptr; }
  i32 add_message(i32, i32, const char*) override { return 0; }
  void remove_message(i32, i32) override {}
  // An empty string and not null, so it can be printed, compared or measured without a test; the
  // literal lives as long as the program.
  const char* firm_name(i32) override { return ""; }
  i32 add_group(i32, const char*, const char*, ColorRGBA) override { return 0; }
  void set_player_economy(float) override {}
  void set_title_byte(i32, u8) override {}
  UpgradeSelectors firm_selectors(i32) override { return {}; }
  i32 find_firm_file(const char*) override { return 0; }
  void load_layout_file(i32, i32) override {}
  void reset_satisfied_count(i32) override {}
  i32 firm_array_size() override { return 0; }
  i32 firm_at(i32) override { return 0; }
  // False here and in firm_is_rival below: a firm is neither the player's nor a rival, so one
  // answer must not be taken as the opposite of the other.
  bool firm_is_player(i32) override { return false; }
  i32 find_firm_by_name_id(i32) override { return 0; }
  i32 group_firm_count(i32) override { return 0; }
  i32 group_firm(i32, i32) override { return 0; }
  // The firm, the kind and the day are ignored, so a day out of range gives 0 just as a valid one
  // does. The ratings and series below work the same way.
  float firm_daily(i32, DailyKind, i32) override { return 0; }
  float group_daily(i32, DailyKind, i32) override { return 0; }
  i8 firm_rating_of_day(i32, i32) override { return 0; }
  FirmRatings firm_ratings(i32) override { return {}; }
  float firm_star_rating(i32, i32) override { return 0; }
  float firm_series(i32, FinanceSeries, i32) override { return 0; }
  float group_series(i32, FinanceSeries, i32) override { return 0; }
  i32 firm_staff_count(i32) override { return 0; }
  // An average per seat, or per head from the staff and opinion counts beside it, has to guard
  // against a zero divisor.
  i32 firm_seat_count(i32) override { return 0; }
  i32 firm_opinion_count(i32) override { return 0; }
  u16 firm_satisfied_count(i32) override { return 0; }
  i32 firm_star_chef_count(i32) override { return 0; }
  i32 firm_cuisine_class(i32) override { return 0; }
  bool firm_is_rival(i32) override { return false; }
  i32 firm_city(i32) override { return 0; }
  i32 firm_uniform(i32, i32) override { return 0; }
};

// Names are empty.
class SilentGameFoodSeam : public SilentGameSteps<GameFoodSeam> {
 public:
  void food_menu_next_month() override {}
  // The 0 can be passed on to add_recipe_ingredient, which ignores it; neither call leaves a
  // recipe behind.
  i32 add_recipe(i32, i32, i32) override { return 0; }
  void add_recipe_ingredient(i32, i32, i32, float, i32, i32) override {}
  void process_recipe_research() override {}
  // Keeps a loop from reaching upgrade_item(), whose empty result describes no real item.
  i32 upgrade_item_count() override { return 0; }
  UpgradeItemUse upgrade_item(i32) override { return {}; }
  void add_supplier_link(i32, i32) override {}
};

class SilentGameUnitSeam : public SilentGameSteps<GameUnitSeam> {
 public:
  // Null means no clip was chosen, so the caller has to test before it compares or loads by name.
  const char* chosen_clip_name(const void*) override { return nullptr; }
};

class SilentGameStaffSeam : public SilentGameSteps<GameStaffSeam> {
 public:
  void load_rand_cust() override {}
  void rand_cust_next_month() override {}
  // Each id gets 0 here and from staff_celebrity, so ordering staff by either value finds them all
  // equal.
  i32 staff_popularity_position(i16) override { return 0; }
  i32 staff_celebrity(i16) override { return 0; }
  i32 opinion_record_count() override { return 0; }
};

// ---- the interfaces of api ----

class SilentViewApi : public SilentGameSteps<ViewApi> {
 public:
  // Closing or leaving a view is accepted at any time, even when none was entered, so the order of
  // these calls does not matter here.
  void close_city_view_interfaces() override {}
  void close_place_view_interfaces() override {}
  void leave_city_view_again() override {}
  void leave_city_view() override {}
  void leave_place_view() override {}

  // ---- new games, world set-up and the menu scene ----
  void set_city(i32) override {}
  void goto_city(const char*) override {}
  void reset_camera(bool) override {}
  void fly_to_building(i32) override {}
  void find_place(const char*) override {}
  void clear_place_contents(i32) override {}
  void set_place_script_name(i32, const char*) override {}
  void mark_place_set_up(i32) override {}

  // ---- the city's occupiers ----
  void release_city_actor(u32) override {}
  // Null for every id; release_city_actor above and release_scene_actor below ignore what they
  // get, so a lookup followed by a release is harmless.
  Actor* city_actor(u32) override { return nullptr; }
  void release_scene_actor(Actor*) override {}
  void refresh_city_view() override {}
  bool shows_firm_interior(View3D*) override { return false; }
  // No occupier is made, so code that goes on to fill in the new building must test for null
  // first.
  Occupier* make_place_building(u16, float, float, float, float, u16) override { return nullptr; }
  bool place_type_marks(u16) override { return false; }
  void release_place_building_actor(u16) override {}
  i32 place_name_id(u16) override { return 0; }
  i32 search_place_type(const char*) override { return 0; }
  void add_decor(Decor&) override {}
  bool shows_firm_interior_close() override { return false; }
  bool floor_is_place(u16) override { return false; }
  // Nothing is kept, so a removal without an earlier append has no effect, and a test cannot learn
  // from this object whether the two calls balance.
  void place_list_append(u16, PlaceList, u32) override {}
  void place_list_remove(u16, PlaceList, u32) override {}
  void storey_changed(u16, i32) override {}
};

class SilentScriptApi : public SilentGameSteps<ScriptApi> {
 public:
  // Fails without a message. The first byte of the buffer is set to zero so that the caller reads
  // an empty text and not old contents. Both tests are needed: with a size of 256 only error[0] is
  // written, while with a null buffer or a size of 0 there is no byte to write.
  ScriptStatementCompile* compile_script(const char*, char* error, size_t error_size) override {
    if (error && error_size) error[0] = 0;
    return nullptr;
  }
  // Does not look at the statement, so the null from compile_script may be passed on; the Game is
  // left unchanged.
  void execute_script(ScriptStatementCompile*, int, Game&) override {}
  void release_script(ScriptStatementCompile*) override {}
  void finish_tutorial() override {}
  void load_campaign(i32, const char*) override {}
  void unload_campaign(i32) override {}
  // No scenarios, in line with the null that scenario() gives for any index.
  i32 scenario_count(i32) override { return 0; }
  const ScenarioDef* scenario(i32, i32) override { return nullptr; }
};

// Adds nothing to the shared steps. A new pure virtual method in SaveApi would leave this class
// abstract, and creating its object would no longer compile until an answer is added here.
class SilentSaveApi : public SilentGameSteps<SaveApi> {};

class SilentPanelsApi : public SilentGameSteps<PanelsApi> {
 public:
  void open_end_month_report() override {}
  void show_win_lose(int, int) override {}
  // The wish is not stored, and visible() of SilentPanelSeam stays false whatever is passed here.
  void set_menu_bars_visible(bool) override {}
  void show_main_menu() override {}

  // ---- news messages ----
  void refresh_message_panel() override {}
  void clear_research_report() override {}
  void add_research_report(i32, i32) override {}

  // ---- new games and world set-up ----
  void save_title_view(u16, u8) override {}
  // The speed is dropped, so a test that checks a speed change has to override this.
  void set_game_speed(i32, i32) override {}
};

class SilentMinigameApi : public SilentGameSteps<MinigameApi> {
 public:
  // Returns without starting a game or reporting a result, so code that waits for an outcome gets
  // none from here.
  void start_tile_game(const char*, i32, i32, u8) override {}

  // ---- world set-up ----
  void set_contest_file_name(i32, const char*) override {}
};

namespace kvtest {

// The views: asked for actors and refreshes, they give none. Header-only,
// as the fuzz targets install them without the rest of the test support.
inline void install_silent_view_seams() {
  // Function-local statics are built on the first call and live until the program ends, so they
  // outlast this function. A second call builds nothing and installs the same objects again, which
  // replaces a test's double but does not reset the city view's contest walk.
  static SilentViewApi view;
  install_view_api(view);
  static SilentCityViewSeam city_view;
  install_city_view_seam(city_view);
  static SilentPlaceViewSeam place_view;
  install_place_view_seam(place_view);
  static SilentUiViewSeam ui_view;
  install_ui_view_seam(ui_view);
}

// The panels: none shows, none acts.
inline void install_silent_panel_seams() {
  // The four belong together, as panel code also asks for the options menu and the full volume. A
  // program that uses only this header has to call this function and the one above; neither calls
  // the other.
  static SilentPanelsApi panels;
  install_panels_api(panels);
  static SilentPanelSeam panel;
  install_panel_seam(panel);
  static SilentOptionsMenuSeam options_menu;
  install_options_menu_seam(options_menu);
  static SilentUiOptionsSeam ui_options;
  install_ui_options_seam(ui_options);
}

}  // namespace kvtest
