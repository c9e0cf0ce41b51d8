#pragma once
// The contest's stage run: the camera presets of every arena and what the
// step machine asks of the contest panels that follow it on the stage
// (the cooking stage panel, the mini-games, the score board and the result
// panel). The step machine itself is `CookCont::process` (cc_stage.cpp).
#include "core/camera3d.h"
#include "platform/types.h"

class UnitPlayer;

namespace cc_stage {

// The presets, in world units and radians; the same for every arena.
enum Preset : u8 {
  kOpening,
  kTurn,
  kTour,
  kPlayerTeam,
  kTeam0,
  kTeam1,
  kTeam2,
  kOverview,
  kCooking,
  kJudging1,
  kJudging2,
  kJudging3,
  kJudging4,
  kFinale,
  kPresetCount
};

// The preset over a camera: target, angles and distance replaced, the rest
// kept.
Camera3D preset(Preset p, const Camera3D& base);
// Into (-pi, pi].
float wrap_angle(float a);
// The judging preset of a round; kPresetCount for a round that has none.
Preset judging_preset(i32 round);

// The avatar record of a floor unit, null for a unit that is no avatar.
UnitPlayer* avatar(i32 unit_record);

}  // namespace cc_stage

// What the stage run asks of the panels that show on the stage. The panels
// answer through these; tests put a recorder in their place.
class CCStagePanels {
 public:
  virtual ~CCStagePanels() = default;
  virtual bool cooking_stage_open();
  virtual void open_cooking_stage();
  // The cooking stage panel's dialog that announces the end of cooking.
  virtual void open_cooking_end_dialog();
  // Any of the five mini-game panels.
  virtual bool minigame_open();
  virtual void close_minigames();
  virtual bool score_board_open();
  virtual void open_score_board();
  // The result panel, which awards the prizes.
  virtual void open_result_panel();
  virtual bool result_panel_open();
  // The result panel of a contest loaded at step 25: its prizes are
  // already awarded.
  virtual void reopen_result_panel();
};

CCStagePanels& cc_stage_panels();
// Null puts the game's own back.
void set_cc_stage_panels(CCStagePanels* panels);
