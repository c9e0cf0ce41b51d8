#pragma once
// What a restaurant's closing asks of the scripted conversations, which the
// script peer answers (it installs its own at start; until then no guest is
// in one). The units, their classes, opinions and staff records are called
// directly.
#include "platform/types.h"

class FirmUnitQuery {
 public:
  virtual ~FirmUnitQuery() = default;
  // Whether the customer's unit plays a special visitor in a scripted
  // conversation; breaking it off drops what it carries for it.
  virtual bool in_special_conversation(u16) { return false; }
  virtual void break_off_conversation(u16) {}
};

// The movement sub-step of the restaurant whose units are being run; the
// units' movement reads it. 0 moves by the normal step.
extern float firm_move_substep;

FirmUnitQuery& firm_unit_query();
// The unit classes install theirs; null puts back the one that answers none.
void install_firm_unit_query(FirmUnitQuery* query);
