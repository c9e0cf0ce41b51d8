#pragma once
// What a restaurant's opening, closing and tick steps ask of and tell the
// unit classes that are not built yet (customers, chefs, staff). Until they
// install theirs, no customer has a visitor, nothing is linked and nothing
// is told. The unit record itself (type, flags, storey, cells, tasks, the
// frame step, making and deleting) is called directly.
#include "platform/types.h"

class FirmUnitQuery {
 public:
  virtual ~FirmUnitQuery() = default;
  // A customer sent out: its visitor's script emptied, marked as leaving.
  virtual void send_customer_out(u16) {}
  // Whether the customer's unit plays a special visitor in a scripted
  // conversation; breaking it off drops what it carries for it.
  virtual bool in_special_conversation(u16) { return false; }
  virtual void break_off_conversation(u16) {}
  // The customer's visitor record, 0 for other units.
  virtual u32 customer_visitor(u16) { return 0; }
  // The customer's opinions lose their link to it, last first.
  virtual void unlink_opinions(u16) {}
  // The staff record names the unit (0: none).
  virtual void link_staff(u16, u16) {}
  virtual void unlink_staff(u16) {}
  // The unit's actors and those of the items it carries, released.
  virtual void release_actors(u16) {}
  // A chef in training freed by the first teaching chef.
  virtual void release_trainee(u16) {}
  // What a leaving customer takes back to the street: its entry road
  // piece, whether it stands at the door, and whether a chef of the
  // restaurant bears the visitor's name.
  virtual u32 entry_road_piece(u16) { return 0; }
  virtual bool is_at_door(u16) { return false; }
  virtual bool chef_named_as_visitor(u16, u32) { return false; }
  // The customer unit of `visitor` entering restaurant `firm` from
  // `road_piece`: made on the ground storey at the best free place near
  // cell (cx, cy) (room 0, radius 10, full scan); 0 when no place was free.
  virtual u16 customer_entry(u16 /*firm*/, i32 /*cx*/, i32 /*cy*/, u32 /*visitor*/, u16 /*road_piece*/) { return 0; }
};

// The movement sub-step of the restaurant whose units are being run; the
// units' movement reads it. 0 moves by the normal step.
extern float firm_move_substep;

FirmUnitQuery& firm_unit_query();
// The unit classes install theirs; null puts back the one that answers none.
void install_firm_unit_query(FirmUnitQuery* query);
