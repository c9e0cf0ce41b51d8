#pragma once
// The orders in which the game object brings the game's globals up and
// down, as data: the interface bitmap sets, the resources (data tables,
// views, panels, settings), their release, and the arrays of in-game
// objects with their release. Each entry holds its position (its place in
// its table), its loading-bar text and the subsystem that owns the global.
//
// A step owned by a subsystem above the game goes through its interface
// (src/api/) or, for the world's subsystems, through the game's seam to it
// (src/game/seams/); a step owned by the game or a subsystem below it
// calls the global itself once the global exists, and until then only
// shows its text.
#include <span>

#include "api/steps.h"
#include "platform/types.h"

// Who owns the global of a step.
enum class StepOwner : u8 {
  game,
  mesh,
  scene,
  ui,
  audio,
  path,
  city,
  traffic,
  firm,
  food,
  unit,
  staff,
  view,
  script,
  save,
  panels,
  minigame,
};

// One step of an order. `text` is its loading-bar text; a step without one
// runs inside the step before it.
template <class Step>
struct OrderStep {
  Step step;
  const char* text;
  StepOwner owner;
};

struct BmpOrderStep {
  BmpStep step;
  const char* name;  // the global's name, shown after "Loading "
  const char* code;  // the set's table in the package INTERFAC
  StepOwner owner;
};

// The orders, each in its fixed sequence.
std::span<const BmpOrderStep> bitmap_order();
std::span<const OrderStep<ResStep>> load_order();
std::span<const OrderStep<ResStep>> release_order();
std::span<const OrderStep<IngameStep>> ingame_init_order();
std::span<const OrderStep<IngameStep>> ingame_release_order();

// The name of a step, as in the tables ("game_play_res").
const char* step_name(ResStep step);
const char* step_name(IngameStep step);
