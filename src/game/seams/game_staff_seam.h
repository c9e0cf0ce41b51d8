#pragma once
// What the game object asks of the staff: the people models, staff,
// opinions, performance groups and the performance stage, and the gender
// of a body model.
#include "api/game_step_seam.h"
#include "core/misc.h"

class GameStaffSeam : public GameStepSeam {
 public:
  // The staff attribute constants, read right after GAMEPLAY.RES.
  virtual void load_attributes() = 0;
  // The gender of a body model's class: 1 or 2, 0 when unknown.
  virtual i32 model_gender(i32 model) = 0;
  // ModelHeadBodyRes::user_file_present: whether the user's head-and-body
  // file exists (as a file, not a folder).
  virtual bool user_file_present() = 0;

  // ---- world set-up and goals ----
  // RandCust::load and the special random customers' month step.
  virtual void load_rand_cust() = 0;
  virtual void rand_cust_next_month() = 0;
  // The staff table's base and total counts (records above the base are
  // candidates made during play) and a record's time stamp.
  virtual i32 staff_base_count() = 0;
  virtual i32 staff_total_count() = 0;
  virtual void set_staff_time_stamp(i32 staff, float minutes) = 0;
  // StaffRes::find_by_name: 0 when absent.
  virtual i16 find_staff_by_name(i16 first_name, i16 last_name) = 0;
  // The popularity position of the unit carrying the staff record (0 when
  // not ranked or no unit), and the celebrity of its chef unit (0 none).
  virtual i32 staff_popularity_position(i16 staff) = 0;
  virtual i32 staff_celebrity(i16 staff) = 0;
  // OpinionArray: its number of records.
  virtual i32 opinion_record_count() = 0;
};

// Until the subsystem exists.
class NullGameStaffSeam : public NullGameSteps<GameStaffSeam> {
 public:
  void load_attributes() override {}
  i32 model_gender(i32) override { return 0; }
  bool user_file_present() override { return Misc::file_exists(kHeadBodyFile); }
  static constexpr const char* kHeadBodyFile = "USERDATA\\HEADBODY\\HEADBODY.RES";

  // ---- world set-up and goals ----
  void load_rand_cust() override {}
  void rand_cust_next_month() override {}
  i32 staff_base_count() override { return 0; }
  i32 staff_total_count() override { return 0; }
  void set_staff_time_stamp(i32, float) override {}
  i16 find_staff_by_name(i16, i16) override { return 0; }
  i32 staff_popularity_position(i16) override { return 0; }
  i32 staff_celebrity(i16) override { return 0; }
  i32 opinion_record_count() override { return 0; }
};

GameStaffSeam& game_staff_seam();
void install_game_staff_seam(GameStaffSeam& seam);
