#pragma once
// What a restaurant's opening, closing and tick steps ask of and tell its
// units. Units are not built yet: until they install theirs, no unit record
// answers and nothing is told.
#include "platform/types.h"

class FirmUnitQuery {
 public:
  // Bits of a unit's flag byte the restaurant reads.
  static constexpr u8 kLeaving = 1, kInConversation = 8, kHidden = 128;

  virtual ~FirmUnitQuery() = default;
  // The unit's type (1 customer, 2 chef ... 11 receptionist); 0 when gone.
  virtual i32 unit_type(u16) { return 0; }
  virtual u8 unit_flags(u16) { return 0; }
  // The storey (floor_array record) the unit stands on and its cell.
  virtual u16 unit_floor(u16) { return 0; }
  virtual void unit_cell(u16, i32& x, i32& y) { x = y = 0; }
  virtual u16 unit_room(u16) { return 0; }
  virtual void end_task(u16) {}
  // Onto another storey at the cell or a free spot near it.
  virtual void transfer_to_floor(u16, u16, i32, i32) {}
  virtual void set_location(u16, i32, i32) {}
  // A customer sent out: its visitor's script emptied, marked as leaving.
  virtual void send_customer_out(u16) {}
  // Whether the customer's unit plays a special visitor in a scripted
  // conversation; breaking it off drops what it carries for it.
  virtual bool in_special_conversation(u16) { return false; }
  virtual void break_off_conversation(u16) {}
  // The unit's own tick; whether it asks for another movement step.
  virtual void process(u16) {}
  virtual bool needs_more_steps(u16) { return false; }
  // The unit time of this frame, and the number of unit records in the game.
  virtual float frame_walk_time() { return 0; }
  virtual i32 unit_record_count() { return 0; }

  // ---- making and removing units on a storey ----
  // A new unit of the type filed and set up on the storey at the cell; 0
  // when the type has no unit class or the array is full.
  virtual u16 create_unit(i32, u16, i32, i32, const u8*, u16, u32, u32) { return 0; }
  virtual void delete_unit(u16) {}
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
  // piece, whether it stands at the door, its position on the storey, and
  // whether a chef of the restaurant bears the visitor's name.
  virtual u32 entry_road_piece(u16) { return 0; }
  virtual bool is_at_door(u16) { return false; }
  virtual void unit_position(u16, float& x, float& y) { x = y = 0; }
  virtual bool chef_named_as_visitor(u16, u32) { return false; }
  // The customer unit of `visitor` entering restaurant `firm` from
  // `road_piece`: made on the ground storey at the best free place near
  // cell (cx, cy) (room 0, radius 10, full scan); 0 when no place was free.
  virtual u16 customer_entry(u16 /*firm*/, i32 /*cx*/, i32 /*cy*/, u32 /*visitor*/, u16 /*road_piece*/) { return 0; }

  // ---- room editing ----
  // Item reference k (1 to 5) the unit holds: an item record, 0 none.
  static constexpr i32 kItemRefs = 5;
  virtual i32 unit_item_ref(u16, i32) { return 0; }
};

// The movement sub-step of the restaurant whose units are being run; the
// units' movement reads it. 0 moves by the normal step.
extern float firm_move_substep;

FirmUnitQuery& firm_unit_query();
// Units install theirs; null puts back the one that answers none.
void install_firm_unit_query(FirmUnitQuery* query);
