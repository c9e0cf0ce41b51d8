#pragma once
// What the shell asks of the place view: the inside of the
// place shown, its cinematics and its cooking contest.
#include "platform/types.h"

class VgaBuf;

// The cooking contest of the place the place view shows.
struct ContestCheat {
  i32 state;         // 3: Alt+Shift+F acts
  u8 no_cheat;       // the definition's "contest_no_cheat"
  i16* score_bonus;  // added into the round score the contest computes
};

class PlaceViewSeam {
 public:
  virtual ~PlaceViewSeam() = default;
  // Its 3D view, when it exists, takes new targets and viewport after a
  // display-mode change.
  virtual void set_viewport(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) = 0;
  virtual void enter() = 0;  // sets present_hold to 2 itself
  virtual void leave() = 0;
  virtual void process() = 0;
  virtual void render() = 0;
  virtual void render_ordered() = 0;
  virtual void detect() = 0;
  virtual void end_cinematic() = 0;
  virtual bool intro() = 0;
  virtual bool ending() = 0;
  virtual bool epilogue() = 0;
  // The place exists and has a script.
  virtual bool has_script() = 0;
  // When its idle music last began; null without a place.
  virtual u32* idle_music_ms() = 0;
  // False when the place holds no contest.
  virtual bool contest(ContestCheat& out) = 0;
  virtual void draw_cinematics(int layer) = 0;
};

PlaceViewSeam& place_view_seam();
void install_place_view_seam(PlaceViewSeam& seam);
