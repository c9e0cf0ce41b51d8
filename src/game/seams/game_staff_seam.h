#pragma once
// What the game object asks of the staff: the people models, staff,
// opinions, performance groups and the performance stage, and the model
// lookups of the game's own tables.
#include "core/misc.h"
#include "game/seams/game_step_seam.h"

class GameStaffSeam : public GameStepSeam {
 public:
  // The staff attribute constants, read right after GAMEPLAY.RES.
  virtual void load_attributes() = 0;
  // ModelRes: 1-based ids of a unique model and of a body model by name
  // (of a model class, or 0 for any), 0 when none.
  virtual i16 search_unique_model(const char* name, i32 model_class) = 0;
  virtual i16 search_body_model(const char* name, i32 model_class) = 0;
  // The gender of a body model's class: 1 or 2, 0 when unknown.
  virtual i32 model_gender(i32 model) = 0;
  // ModelHeadBodyRes::user_file_present: whether the user's head-and-body
  // file exists (as a file, not a folder).
  virtual bool user_file_present() = 0;
};

// Until the subsystem exists.
class NullGameStaffSeam : public NullGameSteps<GameStaffSeam> {
 public:
  void load_attributes() override {}
  i16 search_unique_model(const char*, i32) override { return 0; }
  i16 search_body_model(const char*, i32) override { return 0; }
  i32 model_gender(i32) override { return 0; }
  bool user_file_present() override { return Misc::file_exists(kHeadBodyFile); }
  static constexpr const char* kHeadBodyFile = "USERDATA\\HEADBODY\\HEADBODY.RES";
};

GameStaffSeam& game_staff_seam();
void install_game_staff_seam(GameStaffSeam& seam);
