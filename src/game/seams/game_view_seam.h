#pragma once
// What the game object asks of the city and place views beyond
// what the shell's view seams offer: its globals and settings, closing the
// views' interfaces and the second way of leaving the city view.
#include "game/seams/game_step_seam.h"

class GameViewSeam : public GameStepSeam {
 public:
  virtual void close_city_view_interfaces() = 0;
  virtual void close_place_view_interfaces() = 0;
  // CityView::leave with the flags of the in-game release's last step.
  virtual void leave_city_view_again() = 0;
  // Whether the city view shows a restaurant's interior.
  virtual bool restaurant_viewed() = 0;
};

// Until the subsystem exists.
class NullGameViewSeam : public NullGameSteps<GameViewSeam> {
 public:
  void close_city_view_interfaces() override {}
  void close_place_view_interfaces() override {}
  void leave_city_view_again() override {}
  bool restaurant_viewed() override { return false; }
};

GameViewSeam& game_view_seam();
void install_game_view_seam(GameViewSeam& seam);
