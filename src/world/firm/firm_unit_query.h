#pragma once
// What a restaurant's opening, closing and tick steps ask of and tell the
// unit classes that are not built yet (staff, and the customers'
// opinions and conversations). Until they install theirs, nothing is
// linked and nothing is told. The unit record itself, the customer class
// and the chef class are called directly.
#include "platform/types.h"

class FirmUnitQuery {
 public:
  virtual ~FirmUnitQuery() = default;
  // Whether the customer's unit plays a special visitor in a scripted
  // conversation; breaking it off drops what it carries for it.
  virtual bool in_special_conversation(u16) { return false; }
  virtual void break_off_conversation(u16) {}
  // The customer's opinions lose their link to it, last first.
  virtual void unlink_opinions(u16) {}
  // The staff record names the unit (0: none).
  virtual void link_staff(u16, u16) {}
  virtual void unlink_staff(u16) {}
  // The unit's actors and those of the items it carries, released.
  virtual void release_actors(u16) {}
  // Whether a chef of the restaurant bears a leaving customer's visitor's
  // name.
  virtual bool chef_named_as_visitor(u16, u32) { return false; }
};

// The movement sub-step of the restaurant whose units are being run; the
// units' movement reads it. 0 moves by the normal step.
extern float firm_move_substep;

FirmUnitQuery& firm_unit_query();
// The unit classes install theirs; null puts back the one that answers none.
void install_firm_unit_query(FirmUnitQuery* query);
