#pragma once
// What the game object asks of the staff: opinions, performance groups,
// the performance stage, the special random customers and the ranking of
// staff units.
#include "api/game_step_seam.h"

class GameStaffSeam : public GameStepSeam {
 public:
  // ---- world set-up and goals ----
  // RandCust::load and the special random customers' month step.
  virtual void load_rand_cust() = 0;
  virtual void rand_cust_next_month() = 0;
  // The popularity position of the unit carrying the staff record (0 when
  // not ranked or no unit), and the celebrity of its chef unit (0 none).
  virtual i32 staff_popularity_position(i16 staff) = 0;
  virtual i32 staff_celebrity(i16 staff) = 0;
  // OpinionArray: its number of records.
  virtual i32 opinion_record_count() = 0;
};

GameStaffSeam& game_staff_seam();
void install_game_staff_seam(GameStaffSeam& seam);
