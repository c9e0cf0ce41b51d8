#pragma once
// What the game object asks of the roads, traffic and
// pedestrians: its tables and in-game arrays, and the visitors' month step.
#include "game/seams/game_step_seam.h"

class GameTrafficSeam : public GameStepSeam {
 public:
  virtual void visitor_next_month() = 0;
};

// Until the subsystem exists.
class NullGameTrafficSeam : public NullGameSteps<GameTrafficSeam> {
 public:
  void visitor_next_month() override {}
};

GameTrafficSeam& game_traffic_seam();
void install_game_traffic_seam(GameTrafficSeam& seam);
