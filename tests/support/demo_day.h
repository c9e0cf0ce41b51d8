#pragma once
// One sandbox day on the demo city, as the program runs it: the shell and
// the game's resources brought up in the program's order on the working
// folder's data (headless, the 3D view offscreen), then the sandbox start
// on Harbourton with The Copper Pot the player's, the player's moves as the
// panels would make them (hiring, the menu, a franchise, the opening) and
// frames through the shell's update as the main loop advances them.
//
// Shared by the day's test and the restaurant-day benchmark; a save and
// load in mid-day can be checked on it. The seams are the program's own
// (src/wiring.cpp).
#include <string>
#include <vector>

#include "platform/types.h"

class Firm;
class PlayerGroup;

namespace kvtest {

class DemoDay {
 public:
  static constexpr u32 kFrameMs = 20;  // the main loop's frame at 50 updates a second
  static constexpr i16 kSpeed = 4;
  static constexpr i32 kStartMoney = 500000;  // the sandbox panel's default
  static constexpr const char* kPlayerChefModel = "UNIQ_ROSSA";
  static constexpr const char* kPlayerName = "Greta Rossa";

  // The program's seams, the shell (window, device, fonts, sound) and every
  // resource in the game's order, once per process; false (with the
  // reason in `bring_up_error`) when the system did not start.
  static bool bring_up();
  // The screen it comes up on; a program sets it before its first test.
  static inline u32 screen_width = 640, screen_height = 480;
  // The in-game data, the resources and the shell released in the
  // program's order (the caller puts its own seams back).
  static void bring_down();
  static bool is_up();
  static std::string bring_up_error;

  // The sandbox start and the player's moves, the generator seeded first;
  // false (with `error`) when something the day needs is missing.
  bool start(u32 seed);

  // The steps of start() for a caller that builds a larger world on it.
  // The sandbox start up to the research and the special customers: the
  // world made, The Copper Pot found, the company's cash and recipes.
  bool start_world(u32 seed);
  // The player's chef in The Copper Pot.
  bool add_player_chef();
  // The city view on the restaurant's ground storey.
  void show(u16 occupier);
  // The staff panel's hire of the first candidate of the role the company
  // may hire (a chef also of the restaurant's cuisine), at the restaurant's
  // start spot in the candidate's look; with `make_candidates` a new
  // candidate of the city when none is left. The unit, 0 with `error`.
  u16 hire(Firm& firm, i32 role, bool make_candidates = false);
  // The start recipes on the restaurant's menu at their standard prices.
  bool put_start_menu(Firm& firm);
  // The game speed set and the frame fields as a fresh main loop has them.
  void reset_frames(i16 game_speed);

  // One frame of the main loop of `ms` milliseconds: the frame fields
  // advanced as it advances them, then the shell's update.
  void frame(u32 ms = kFrameMs);
  // The day after the start has begun and its midnight close has run.
  bool over() const;
  // Frames until over() or `max_frames`; the frames run.
  i32 run(i32 max_frames);
  // The in-game data released (the next start builds it again).
  void stop();

  // The game minute of the current frame as one figure over the days:
  // (day − start day) × 1,440 + minute.
  double game_minutes() const;

  Firm* pot = nullptr;             // The Copper Pot
  PlayerGroup* company = nullptr;  // the player's company
  u16 pot_occupier = 0;            // its occupier record
  i32 city = 0;                    // Harbourton's record
  u32 start_day = 0;               // the clock's day at the start
  u16 player_chef = 0;             // the player's chef unit
  std::vector<u16> hired;          // the hired units, in hiring order
  i64 frames = 0;
  std::string error;
};

}  // namespace kvtest
