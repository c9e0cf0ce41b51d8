#pragma once
// TileGame (global `tile_game`): the tile-matching mini-game. The player
// swaps neighbouring tiles into runs of three or more; runs are cleared and
// scored with cascades, tiles fall and new ones appear, frozen tiles need
// more matches, optional items ride down and are collected at the bottom,
// five tools are charged by runs. A level is won when enough tiles of each
// goal ingredient are cleared and lost when its time runs out.
//
// tile_game.cpp         reset, the frame step and its states, the rules
// tile_game_level.cpp   the level text, the default level, validation
// tile_game_tools.cpp   tools, the move search, the reshuffle, effects
#include <string>
#include <vector>

#include "play/minigame/tile_cell.h"
#include "play/minigame/tile_game_view.h"

class TileGame {
 public:
  static constexpr i32 kMaxSize = 10;
  static constexpr i32 kTools = 5;
  static constexpr i32 kMaxLine = 256;
  static constexpr i32 kDealTries = 100;
  static constexpr i32 kOptionalTries = 50;
  // The longest archive entry name.
  static constexpr size_t kMaxName = 34;

  // The game parameters (GAMEPLAY "TILEGAME"), read at each start.
  struct Params {
    i32 op_perc = 0, perc1 = 0, perc2 = 0, perc3 = 0;
    i32 swap_sp = 0, drop_sp = 0, sp_perc = 0, sp_time = 0, min_combo = 0;
    i32 match3 = 0, match4_b = 0, basic_b = 0, opt_b = 0, full_time = 0;
    std::string celeb_first, celeb_last;
  };

  TileGame();

  void init() { reset(true); }
  void deinit() { reset(false); }
  // Releases every list and clears the game to state 0; with `allocate`
  // the per-type arrays get one zeroed entry per ingredient.
  void reset(bool allocate);
  void set_view(TileGameView* v);
  void set_fx(TileGameFx* f);
  TileGameView& view() { return *view_; }

  // ---- starting a level ----
  bool load(const char* name);
  bool load_file(const char* path);
  bool load_default();
  void make_easier(i32 n);
  // A game slot's start: the level by name or from a file, made easier.
  void start(const char* level, i32 slot, i32 easier_steps, u8 from_file);
  void load_level(const char* text, u32 size);
  // One line into `out` (kMaxLine bytes); false at the end of the text.
  // `lf_pair`: the line ended in CR and its LF was taken too.
  static bool read_line(const char*& cursor, u32& remaining, char* out, bool* lf_pair = nullptr);
  i32 find_ingredient(const char* code) const;
  bool get_ingredient_code(i32 id, char* out, size_t out_size) const;
  bool validate();
  void add_default_tile_types(i32 n);
  void set_default_goals(i32 n, i32 count);
  void set_default_time_limit();

  // ---- the board ----
  TileCell* cell(i32 row, i32 col);
  const TileCell* cell(i32 row, i32 col) const;
  i32 row_count() const { return rows; }
  i32 col_count() const { return cols; }
  bool is_valid_type(i32 t) const { return t >= 1 && t <= type_count_; }
  bool find_column_ends();

  // ---- the frame step and the player ----
  void process();
  bool can_swap(i32 r1, i32 c1, i32 r2, i32 c2) const;
  void start_swap(i32 r1, i32 c1, i32 r2, i32 c2);
  void pause();
  void resume();
  bool is_paused() const { return paused != 0; }
  void format_time_left(char* out, size_t out_size);
  i32 goal_count(i32 t) const { return has_entry(goal_counts, t) ? i32(goal_counts[size_t(t - 1)]) : 0; }
  i32 collected_count(i32 t) const { return has_entry(collected_counts, t) ? i32(collected_counts[size_t(t - 1)]) : 0; }
  i32 collected_optional(i32 k) const;
  i32 collected_optional_count() const { return i32(collected_optionals.size()); }
  TileCell* find_optional_cell();
  i32 type_count() const { return type_count_; }
  bool finished() const { return started && (goals_met || time_up); }
  // The figure the level ends with: a won level's total (its time bonus
  // in), else the score so far, however far the score box has counted.
  i32 result_score() const { return goals_met ? won_total : score; }
  bool waiting_for_player() const { return state == 3; }

  // ---- tools, move search, effects ----
  bool use_tool(i32 tool, i32 row, i32 col);
  i32 tool_charge(i32 i) const { return i >= 0 && i < kTools ? tool_charges[i] : 0; }
  void fill_tool(i32 i) {
    if (i >= 0 && i < kTools) tool_charges[i] = 100;
  }
  void charge_tool(i32 type, i32 length);
  bool find_move();
  void reshuffle();
  TileCell* hint_cell(i32 k);
  void effect_ice_broken(i32 row, i32 col);
  void effect_clear(i32 row, i32 col);
  void effect_clear_combo(i32 row, i32 col);
  void effect_goal_flying(i32 row, i32 col, i32 type);
  void effect_optional_flying(i32 row, i32 col, i32 type);
  void effect_clear_line(i32 row, i32 col);
  void effect_tool_charged(i32 tool);
  void effect_add_time();
  void play_effect(i32 x, i32 y, const char* script, u32 delay, u32 duration, i32 to_x, i32 to_y, i32 extra, i32 arc,
                   const char* picture, i32 width, i32 height);

  // ---- the steps of the frame ----
  void deal();
  void check_swap();
  void resolve_runs();
  void drop_and_refill();
  void scan_board();
  void check_goals();
  void animate_swap(bool back);
  void animate_fall();
  bool check_time_up();
  i32 scan_row(i32 row, i32 left, i32 right, bool keep);
  i32 scan_column(i32 col, i32 top, i32 bottom, bool keep);
  void collect_bottom_optionals();
  void collect_optional(i32 type);
  i32 spawn_optional_type();
  i32 random_tile_type();
  void commit_swap();
  void set_swap(i32 r1, i32 c1, i32 r2, i32 c2);
  void swap_back();
  void clear_swap();
  void clear_hint();
  void add_collected(i32 type, i32 n);

  // ---- the fields ----
  i32 rows = -1, cols = -1;
  i32 level = 1;
  TileCell cells[kMaxSize][kMaxSize];
  std::vector<u32> goal_counts;
  i32 goal_type_count = 0;
  std::vector<u32> tile_types;
  std::vector<u32> optional_types;
  u8 has_time_limit = 0;
  i32 time_limit_ms = 0;
  i32 time_left_ms = 0;
  i32 added_time_pending_ms = 0;
  u8 level_valid = 0;
  i32 state = 0;
  i32 active_cell_count = 0;
  std::vector<u32> collected_counts;
  std::vector<TileRun> runs;
  i32 swap_row1 = -1, swap_col1 = -1, swap_row2 = -1, swap_col2 = -1;
  i32 swap_axis = 2;
  u32 clock_base_ms = 0;
  u8 started = 0, time_up = 0, goals_met = 0;
  i32 tool_charges[kTools] = {};
  float tool_weight[kTools] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
  i32 settle_count = 0;
  std::vector<u32> collected_optionals;
  std::vector<u32> spawned_optionals;
  std::vector<TilePos> column_bottoms;
  i32 combo = 0, last_combo = 0, best_combo = 0;
  i32 hint_row1 = -1, hint_col1 = -1, hint_row2 = -1, hint_col2 = -1;
  u8 paused = 0;
  u32 paused_elapsed_ms = 0;
  i32 score = 0, shown_score = 0;
  i32 won_total = 0;  // score and time bonus, kept at the win
  i32 tiles_cleared = 0, goal_tiles_cleared = 0;
  i32 has_frozen_cell = 0, frozen_col = -1, frozen_row = -1;
  u8 tutorial = 0;
  i32 board_rect[4] = {};
  i32 hover_unit = 5;
  // The game slot being played (-1 none) and the parameters in force.
  i32 slot = -1;
  Params params;

 private:
  using Step = void (TileGame::*)();
  // A valid type with an entry in a per-type array (none after `deinit`).
  bool has_entry(const std::vector<u32>& per_type, i32 t) const {
    return is_valid_type(t) && size_t(t) <= per_type.size();
  }
  static const Step kSteps[16];
  void step_wait_level();
  void step_deal();
  void step_wait_player();
  void step_check_swap() { check_swap(); }
  void step_resolve();
  void step_drop() { drop_and_refill(); }
  void step_scan() { scan_board(); }
  void step_goals();
  void step_none() {}
  void step_swap() { animate_swap(false); }
  void step_swap_back() { animate_swap(true); }
  void step_fall() { animate_fall(); }
  void step_find_move();
  void step_reshuffle() { reshuffle(); }

  void begin_start();
  void read_params();
  // The dealing rule: a random tile type that makes no run with the two
  // cells to the left and the two below; 0 after 100 misses.
  i32 deal_type(i32 row, i32 col);
  // The cell's tile exchanged with another's (layers, type, optional).
  static void exchange(TileCell& a, TileCell& b);
  bool swap_pair_ok() const;
  void fallback_to_default(const char* format, const char* name);
  void clear_tool_cell(TileCell& c);
  void celebrity_gain(i32 total, i32& gain, i32& rating);
  void cell_centre(const TileCell& c, i32& x, i32& y) const;
  void cell_effect(i32 row, i32 col, const char* script, u32 duration, bool needs_tile);

  i32 type_count_ = 0;
  TileGameView* view_ = nullptr;
  TileGameFx* fx_ = nullptr;
};

extern TileGame tile_game;
