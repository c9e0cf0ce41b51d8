#pragma once
// What the game object asks of the staff. The opinion catalogue and the
// performance stage load here; the recorded opinions, the hired groups and
// the special random customers start and end with the game.
#include "app/seams/staff_seam.h"
#include "game/seams/game_staff_seam.h"

class StaffGameLink final : public GameStaffSeam {
 public:
  // The opinion catalogue; a missing or damaged one is fatal.
  void load(ResStep step) override;
  void release(ResStep step) override;
  void init_ingame(IngameStep step) override;
  void deinit_ingame(IngameStep step) override;
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }
  // The free-play catalogue read afresh, or the campaign stage's offers.
  void load_rand_cust() override;
  // The free-play offer refresh; campaigns have none.
  void rand_cust_next_month() override;
  // The ranking place of the unit hired on the record; 0 without one.
  i32 staff_popularity_position(i16 staff) override;
  // The hired chef's celebrity; 0 when the person is no hired chef.
  i32 staff_celebrity(i16 staff) override;
  // The live recorded opinions.
  i32 opinion_record_count() override;
};

// What the shell asks of the staff: the opinion compiler, and the
// performance stage's step and drawing.
class StaffLink final : public StaffSeam {
 public:
  int compile_opinions(int count, char** words) override;
  void update_performance_stage() override;
  void draw_performance_stage() override;
};
