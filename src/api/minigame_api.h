#pragma once
// What the game object asks of the cooking contests and
// mini-games: their panels, bitmap sets and level table, and opening the
// tile game on a level.
#include <vector>

#include "api/city_panels.h"
#include "api/game_step_seam.h"
#include "app/seams/place_view_seam.h"

class ByteReader;
class ByteWriter;

// The panels of the cooking contests and the tile game that the place view
// feeds and draws, in the order it offers them the input.
enum class ContestPanel : u8 {
  registration,
  cooking_stage,
  score_board,
  win_lose,
  minigame1,
  minigame2,
  minigame3,
  minigame4,
  minigame5,
  tile_game,
  count
};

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
  // The per-contestant questions name the avatar by its unit record (rival
  // teams number their cooks apart).
  // The recipe the contest gives the avatar; 0 when none.
  virtual i32 get_contestant_recipe(i32 /*contest*/, i32 /*unit*/) { return 0; }
  // The avatar's station item of an item type; 0 when none.
  virtual i32 find_station_item(i32 /*contest*/, i32 /*unit*/, i32 /*item_type*/) { return 0; }
  // The avatar's station, presentation and judging places.
  virtual bool station_spot(i32 /*contest*/, i32 /*unit*/, ContestSpot&) { return false; }
  virtual bool presentation_spot(i32 /*contest*/, i32 /*unit*/, ContestSpot&) { return false; }
  virtual bool judging_spot(i32 /*contest*/, i32 /*unit*/, ContestSpot&) { return false; }

  // ---- the cooking contest of a place (CookCont) ----
  // Made and started for the place's floor record; 0 when none was made.
  virtual i32 make_contest(u16 /*floor*/) { return 0; }
  // Cleared and deleted.
  virtual void delete_contest(i32 /*contest*/) {}
  // Whether it has a contest name: the cooking arenas' contests have one.
  virtual bool contest_named(i32 /*contest*/) { return false; }
  // Whether its definition exists (a cinematic may be skipped without one).
  virtual bool contest_has_def(i32 /*contest*/) { return false; }
  virtual void process_contest(i32 /*contest*/) {}
  // Its state word (14: the player turns the camera round a followed unit)
  // and its phase word (3 likewise).
  virtual i32 contest_state(i32 /*contest*/) { return 0; }
  virtual i32 contest_phase(i32 /*contest*/) { return 0; }
  // The shell's cheat data; false when the contest gives none.
  virtual bool contest_cheat(i32 /*contest*/, ContestCheat&) { return false; }
  // The `inventory_array` records laid out in the contest's place.
  virtual std::vector<i32> contest_inventory(i32 /*contest*/) { return {}; }
  // The saved image follows its place's. The reader makes a new contest for
  // the floor record; false for an image it refuses.
  virtual void write_contest(i32 /*contest*/, ByteWriter&) {}
  virtual bool read_contest(u16 /*floor*/, ByteReader&, i32& contest) {
    contest = 0;
    return true;
  }
  // The contest panels: the input step (true when the panel took the
  // input), a drawing step on a layer (1, 2 or 4), closing, and the tile
  // game's step when the place view is left.
  virtual bool contest_panel_input(ContestPanel) { return false; }
  virtual void draw_contest_panel(ContestPanel, PanelStage, int /*layer*/) {}
  virtual void close_contest_panel(ContestPanel) {}
  virtual void leave_tile_game() {}
};

MinigameApi& minigame_api();
void install_minigame_api(MinigameApi& seam);
