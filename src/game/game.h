#pragma once
// Game: the game object. It brings the game up and down in fixed orders
// (game_steps.h): at program start it loads every data table, bitmap set
// and panel behind a labelled loading-bar step each, starts the world the
// title screen shows, runs the main loop and releases everything; between
// games it builds and releases the arrays of in-game objects. It carries
// the running game's goals and result, its event script, the animation
// clips in use, three tile-game level slots and the wait cursor.
//
// The fields below up to the tile-game slots are the 2,400-byte block that
// a saved game holds as section 35, followed there by the goal records.
//
// game.cpp         begin and end, run, waits, script, clips, tile games
// game_orders.cpp  the resource, bitmap and in-game orders
// game_section.cpp section 35
#include <span>

#include "core/heap_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

class AnimClip;
class BmpRes;
class DialogTextRes;
class ScriptStatementCompile;
struct EndCond;
struct ScenarioDef;
enum class BmpStep : u8;
enum class IngameStep : u8;
enum class ResStep : u8;

// One tile-game level slot (535 bytes in the block).
struct TileGameSlot {
  static constexpr int kNameSize = 261;
  char file[kNameSize];  // the level file, zero-terminated
  u8 defined;
  u8 running;
  u8 finished;
  i32 result;
  i32 attempts;
  u8 flag;  // handed to the panel
  char second_file[kNameSize];
  u8 second_flag;
};

class Game {
 public:
  static constexpr u32 kSize = 2400;
  static constexpr int kScoreMonths = 120;
  static constexpr int kScriptNameSize = 261;  // 260 characters and a zero
  static constexpr int kTileSlots = 3;
  static constexpr int kMaxGoals = 127;
  static constexpr const char* kExtractedFolder = "SCRIPT\\EXTRACTED\\";

  Game() = default;
  // Goals read into a game that never started are its own too.
  ~Game() {
    end();
    free_end_conds();
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Loads everything, starts the title world, runs the main loop until quit
  // and releases everything.
  void run();
  // The main loop with `mode` when no quit code is set yet, again with mode
  // 1 while it ends with the code to go on; the quit code it ended with.
  i32 run_modal(i32 mode);
  void begin();
  // Frees the goals and the script; nothing when not active.
  void end();
  void empty_step() {}

  // ---- new games and scenario worlds (game_new.cpp) ----
  // The in-game data, the clock on 1 January 2002, a random length, the
  // default goal, the two companies, the title cities, the starting
  // recipes and the visitors.
  void new_game();
  void create_groups();
  // A mapName value over 63 characters is fatal, naming the key; so is a
  // numCity outside 1 to 3, one city for each mapName key.
  void create_cities();
  void create_recipes();
  void create_visitors();
  // Shapes the world after the current campaign scenario; without one
  // nothing changes.
  void setup_world();
  // Also the set-up of a given scenario record (null: nothing).
  void setup_world(const ScenarioDef* scenario);
  // The configuration's second-sandbox counter.
  void inc_sandbox2_counter();
  // 0 to 100 onto 0 to 5 stars, down to a half star.
  static float rating_to_stars(float rating, bool* half);
  // The campaign tests the panels ask.
  bool is_not_campaign_1() const { return campaign != 1; }
  bool campaign_allows_feature() const { return campaign != 1 && (campaign != 2 || stage >= 5); }
  bool campaign_allows_feature_late() const { return campaign != 1 && (campaign != 2 || stage >= 6); }
  bool campaign_stage_at_least_3() const { return campaign == 2 && stage >= 3; }
  // The small scene of the menu mode.
  void build_menu_scene();

  // ---- orders (game_orders.cpp) ----
  void load_all_res();
  void unload_all_res();
  // Releases the steps in the given order through their owners, then loads
  // them again in the same order, as the game's load does.
  void reload_interface_steps(std::span<const ResStep> steps);
  void load_interface_bitmaps();
  void release_interface_bitmaps();
  void init_ingame_data();
  void deinit_ingame_data();
  // GAMEPLAY.RES and the constants copied out of it at once.
  void load_gameplay_res();
  void unload_gameplay_res();

  // ---- wait cursor, drawing during loading ----
  void begin_wait();
  // Also adds 2 to the main loop's frames drawn without being presented.
  void end_wait();
  void redraw_loading();
  // The 2D batch alone (dropped when the device is not ready), the cursor
  // and a present: the loading picture's frame.
  void present_frame();
  // Releases the engine's actor lists and the actors of the scene's sectors.
  void free_scene_actors();

  // ---- event script ----
  // At most 260 characters; a longer or null name is ignored.
  void set_script_name(const char* name);
  // Each frame: reloads a renamed script, compiles a missing one, and runs
  // it in the city view. A script that does not compile is reported once
  // and left alone until a new name is set.
  void process_script();
  void load_script();
  void unload_script();
  // "SCRIPT\EXTRACTED\" + the name's file part with its extension replaced
  // by (or, without one, followed by) "_extracted.res".
  static void extracted_texts_path(char* out, size_t size, const char* script);

  // ---- animation clips in use (mode 1 only) ----
  void register_anim_clip(int mode, AnimClip* clip);
  // A null clip empties the list.
  void unregister_anim_clip(int mode, AnimClip* clip);
  void reload_anim_clips();
  i32 anim_clip_count() const { return anim_clips_.size(); }
  AnimClip* anim_clip(i32 i) const { return i >= 0 && i < anim_clips_.size() ? anim_clips_[i] : nullptr; }

  // ---- tile-game slots (numbers outside 0..2 are ignored) ----
  void set_tile_game(int slot, const char* file, u8 flag, bool tutorial_first);
  void start_tile_game(int slot);
  // True for a bad slot, one not running, or a finished one.
  bool tile_game_done(int slot) const;
  void finish_tile_game(int slot, i32 result_value);
  void restart_tile_game(int slot, bool count_attempt);
  void clear_tile_games();

  bool test_false() const { return false; }

  // ---- goals (game_goals.cpp) ----
  // List 0 is the win list, 1 the lose list. The target and amount are
  // scaled by the difficulty first. A list of 127 goals refuses another
  // (false, after a message box).
  bool add_end_cond(u8 goal, int list, float target, i32 amount, float points, u16 restaurant);
  // 1 for goal numbers 1 to 20 and 22, 2 for 21, 0 otherwise.
  static int goal_kind(int goal);
  // The easing direction of a goal type by the same rule: 1 met at or
  // above its target, 2 at or below it, 0 not eased.
  static int goal_direction(int type);
  // The first goal of that number; a missing one shows a message box.
  void del_end_cond(u8 goal, int list);
  // The first goal of that number to the end of its list.
  void move_end_cond(u8 goal, int list);
  // The target of the first goal of that number, in list 0 and else in
  // list 1, stored as given; false when neither holds one.
  bool set_end_cond_target(u8 goal, float target);
  void free_end_conds();
  // The game score (part 0) and its five parts, `days_back` days back.
  float eval_goal(int part, bool weighted, int days_back);
  // The clock's first month hook: the score history and the goal check.
  void next_month();
  // The win and lose decision; force 1 wins, −1 loses.
  void check_goals(int force);

  // ---- section 35 (game_section.cpp) ----
  // The block (goal pointer slots as 0 or 1, the script slots as 0), then
  // the goal records of each list that exists.
  void write_section(ByteWriter& w) const;
  // Refuses (false, the object unchanged) a block that does not transfer, a
  // goal count outside 0..127 or missing goal records. The run-time bytes
  // (flags 0..3, the wait cursor state) keep their values and the compiled
  // script is dropped, to be compiled again from its name.
  bool read_section(ByteReader& r);

  // ---- the stored block ----
  u8 active = 0;
  u8 resources_loaded = 0;
  u8 bitmaps_loaded = 0;
  u8 ingame_ready = 0;
  // 0 while the game runs, −1 once it is lost, 1 once a campaign stage is
  // won and its end screen waits for Next (saved, so a load shows it again).
  i8 result = 0;
  u16 script_word = 0;
  EndCond* win_goals = nullptr;
  i8 win_goal_count = 0;
  EndCond* lose_goals = nullptr;
  i8 lose_goal_count = 0;
  u32 months = 0;
  u32 end_day = 0;
  u32 start_day = 0;
  i16 difficulty = 0;
  i16 stage = 0;
  u16 tutorial_level = 0;  // set by the event scripts; the panels lock buttons by it
  i16 campaign = 0;
  float score_history[kScoreMonths] = {};
  char script_name[kScriptNameSize] = {};
  ScriptStatementCompile* script = nullptr;
  DialogTextRes* script_texts = nullptr;
  u8 script_reload = 0;
  float goal_points_base = 0;
  u8 wait_flag = 0;
  u8 saved_cursor_hidden = 0;
  u16 saved_cursor_shape = 0;
  TileGameSlot tile_games[kTileSlots] = {};

  KV_RECORD_MEMBERS

 private:
  void run_load(ResStep step);
  void run_release(ResStep step);
  void run_init_ingame(IngameStep step);
  void run_deinit_ingame(IngameStep step);
  BmpRes* bitmap_set_of(BmpStep step);
  // The use time of one clip in the animation table.
  void refresh_anim_clip(AnimClip* clip);
  TileGameSlot* slot_at(int slot);
  EndCond*& goal_list(int list);
  i8& goal_count(int list);
  // The index of the first goal of that number, -1 when none.
  i32 find_end_cond(u8 goal, int list);

  HeapArray<AnimClip*> anim_clips_{16, "game"};
  // A script that did not compile (or could not be found) is not tried
  // again until a new name is set.
  u8 script_failed_ = 0;
  // Set while the goal points are summed into the score.
  u8 summing_points_ = 0;
};

extern Game game;
