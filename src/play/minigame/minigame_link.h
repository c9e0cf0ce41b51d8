#pragma once
// MinigameLink: what the game object asks of the cooking contests and the
// mini-games: the tile game, and the contest object of each place with its
// saved image, the stage run with its avatars' questions, and the contest
// panels.
#include "api/minigame_api.h"

class MinigameLink final : public MinigameApi {
 public:
  void load(ResStep step) override;
  void release(ResStep step) override;
  void init_ingame(IngameStep) override {}
  void deinit_ingame(IngameStep) override {}
  BmpRes* bitmap_set(BmpStep step) override;

  void start_tile_game(const char* level_file, i32 slot, i32 attempts, u8 flag) override;
  bool contest_panel_input(ContestPanel panel) override;
  void draw_contest_panel(ContestPanel panel, PanelStage stage, int layer) override;
  void close_contest_panel(ContestPanel panel) override;
  void leave_tile_game() override;
  void set_contest_file_name(i32 building, const char* name) override;

  i32 contest_of_place(i32 place) override;
  i32 get_team_chef(i32 contest) override;
  bool team_finished(i32 contest) override;
  void set_team_finished(i32 contest, bool on) override;
  i32 round_entry(i32 contest) override;
  i32 contest_recipe(i32 contest) override;
  i32 get_contestant_recipe(i32 contest, i32 unit) override;
  i32 find_station_item(i32 contest, i32 unit, i32 item_type) override;
  bool station_spot(i32 contest, i32 unit, ContestSpot& out) override;
  bool presentation_spot(i32 contest, i32 unit, ContestSpot& out) override;
  bool judging_spot(i32 contest, i32 unit, ContestSpot& out) override;
  void process_contest(i32 contest) override;

  i32 make_contest(u16 floor) override;
  void delete_contest(i32 contest) override;
  bool contest_named(i32 contest) override;
  bool contest_has_def(i32 contest) override;
  i32 contest_state(i32 contest) override;
  i32 contest_phase(i32 contest) override;
  bool contest_cheat(i32 contest, ContestCheat& out) override;
  std::vector<i32> contest_inventory(i32 contest) override;
  void write_contest(i32 contest, ByteWriter& w) override;
  bool read_contest(u16 floor, ByteReader& r, i32& contest) override;
};
