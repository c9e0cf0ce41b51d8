#pragma once
// What the dialogue box asks of the units: the name shown over a speaker's
// line.
#include "platform/types.h"

class UiUnitSeam {
 public:
  virtual ~UiUnitSeam() = default;
  // The display name of the live unit of that record number (a player
  // character's own name, a customer's or a staff member's); null when the
  // number names no live unit.
  virtual const char* speaker_name(i32 unit) = 0;
};

UiUnitSeam& ui_unit_seam();
void install_ui_unit_seam(UiUnitSeam& seam);
