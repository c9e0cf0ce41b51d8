#pragma once
// What the game object asks of every subsystem above it while it brings the
// game up and down: the resource, in-game and bitmap-set steps of its orders
// (game/game_steps.h) that the subsystem owns. Each subsystem's own
// interface or seam adds the further operations the game core calls of it.
#include "api/steps.h"

class BmpRes;

class GameStepSeam {
 public:
  virtual ~GameStepSeam() = default;
  virtual void load(ResStep step) = 0;
  virtual void release(ResStep step) = 0;
  virtual void init_ingame(IngameStep step) = 0;
  virtual void deinit_ingame(IngameStep step) = 0;
  // The bitmap set of a step; the game loads and releases it, the code that
  // draws from it owns it. Null: the step is shown and the set skipped.
  virtual BmpRes* bitmap_set(BmpStep step) = 0;
};

// The steps of a subsystem that does not exist yet: nothing to load, no
// bitmap sets.
template <class Seam>
class NullGameSteps : public Seam {
 public:
  void load(ResStep) override {}
  void release(ResStep) override {}
  void init_ingame(IngameStep) override {}
  void deinit_ingame(IngameStep) override {}
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }
};
