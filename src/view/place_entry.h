#pragma once
// What the city selection mode asks of the places when the player
// double-clicks a place building: the building's place, entering the
// place's storey in the place view and putting the player's chef there.
// The place view answers (place_view_link.cpp).
#include "platform/types.h"

// A place building's place as the way into it reads it.
struct PlaceEntryFacts {
  i32 city = 0;       // the place building's city record
  bool open = false;  // the place's open flag
  i32 floor = 0;      // the place's storey (a `floor_array` record)
  bool has_script = false;
  u16 chef_exclusion = 0;  // nonzero keeps the player's chef out
  i32 place_name = 0;      // its PLACNAME record, 0 none
};

class PlaceEntry {
 public:
  virtual ~PlaceEntry() = default;
  // The place of the place building (an occupier record); false when the
  // building has none.
  virtual bool place_of(i32 building, PlaceEntryFacts& out) = 0;
  // PlaceView::enter_place.
  virtual void enter_place(i32 floor) = 0;
  // PlaceView::put_unit: the unit into the shown place at a cell.
  virtual void put_unit(i32 unit, i32 cell_x, i32 cell_y, i32 direction, const char* name) = 0;
};

// The place view's answers: a building without its place yet gets one of
// 150 x 150 cells, as a visit makes it.
class PlaceViewEntry final : public PlaceEntry {
 public:
  bool place_of(i32 building, PlaceEntryFacts& out) override;
  void enter_place(i32 floor) override;
  void put_unit(i32 unit, i32 cell_x, i32 cell_y, i32 direction, const char* name) override;
};

PlaceEntry& place_entry();
void install_place_entry(PlaceEntry& entry);
