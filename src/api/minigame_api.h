#pragma once
// What the game object asks of the cooking contests and
// mini-games: their panels, bitmap sets and level table, and opening the
// tile game on a level.
#include "api/game_step_seam.h"

class MinigameApi : public GameStepSeam {
 public:
  // TileGameIn::start.
  virtual void start_tile_game(const char* level_file, i32 slot, i32 attempts, u8 flag) = 0;

  // ---- world set-up ----
  // CookCont::set_file_name of the place of a place building.
  virtual void set_contest_file_name(i32 building, const char* name) = 0;

  // ---- the avatars of a cooking contest ----
  // A cell of the contest's storey and a direction in eighths (-1: none
  // given); false when the contest has no such place.
  struct ContestSpot {
    i32 x = 0, y = 0, direction = -1;
  };
  // The contest of a place (ViewApi::place_of_storey); 0 when none.
  virtual i32 contest_of_place(i32 /*place*/) { return 0; }
  // The unit record of the team cooking now; 0 when none.
  virtual i32 get_team_chef(i32 /*contest*/) { return 0; }
  virtual bool team_finished(i32 /*contest*/) { return false; }
  virtual void set_team_finished(i32 /*contest*/, bool /*on*/) {}
  // The current round's entry of the contest (-1 none).
  virtual i32 round_entry(i32 /*contest*/) { return 0; }
  // The recipe of the contest's recipe record; 0 when none.
  virtual i32 contest_recipe(i32 /*contest*/) { return 0; }
  // The recipe the contest gives contestant `slot`; 0 when none.
  virtual i32 get_contestant_recipe(i32 /*contest*/, i32 /*slot*/) { return 0; }
  // The contestant's station item of an item type; 0 when none.
  virtual i32 find_station_item(i32 /*contest*/, i32 /*slot*/, i32 /*item_type*/) { return 0; }
  // The contestant's station, presentation and judging places.
  virtual bool station_spot(i32 /*contest*/, i32 /*slot*/, ContestSpot&) { return false; }
  virtual bool presentation_spot(i32 /*contest*/, i32 /*slot*/, ContestSpot&) { return false; }
  virtual bool judging_spot(i32 /*contest*/, i32 /*slot*/, ContestSpot&) { return false; }
};

// Until the subsystem exists.
class NullMinigameApi : public NullGameSteps<MinigameApi> {
 public:
  void start_tile_game(const char*, i32, i32, u8) override {}

  // ---- world set-up ----
  void set_contest_file_name(i32, const char*) override {}
};

MinigameApi& minigame_api();
void install_minigame_api(MinigameApi& seam);
