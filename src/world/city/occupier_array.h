#pragma once
// The occupiers of city land under their record numbers: every kind but
// road plots in `occupier_array`, road plots in `road_occupier_array`.
// Deleted record numbers are handed out again. The array owns its
// occupiers; adding one places it, marks its tiles and lists it with its
// city.
#include "core/object_array.h"
#include "gfx/vector3.h"
#include "platform/bytes.h"
#include "world/city/city_types.h"

class OccupierArray {
 public:
  OccupierArray() = default;
  ~OccupierArray() { deinit(); }
  OccupierArray(const OccupierArray&) = delete;
  OccupierArray& operator=(const OccupierArray&) = delete;

  void init() {}
  // Deletes every occupier from the last record and clears the array.
  void deinit();

  Occupier* operator[](i32 record) const { return slots_.get(record); }
  bool is_deleted(i32 record) const { return slots_.is_deleted(record); }
  i32 size() const { return slots_.size(); }

  // Each add answers the new record number, 0 when nothing was added (no
  // such city, or no place building could be made).
  i32 add_place_building(u16 city, const Vector3& pos, float heading, u16 place_type);
  i32 add_building(u16 city, const Vector3& pos, float heading, u16 building_type, u16 storeys, u16 view);
  i32 add_empty_space(u16 city, const Vector3& pos, float heading, u16 width, u16 length, u16 view);
  // A road plot of a road piece (road_occupier_array only): placed, filed,
  // its tiles marked in the road grid. 0 for null.
  i32 add_road(Occupier* road_lot);
  // A restaurant: made, filed, listed in firm_array, initialised and
  // placed.
  i32 add_firm(u16 city, const Vector3& pos, float heading, u16 building_type, u16 storeys, u16 first_storey, u16 group,
               u8 recipe_class, u8 price_level, u8 firm_type, const char* name, u16 franchise, u16 layout_file,
               u16 view);
  // A restaurant made by its folder: filed as kind 3 with the city's lists;
  // the restaurant then initialises itself and calls place_firm.
  i32 file_firm(Building* firm, u16 city);
  // Marks the restaurant's tiles once it is placed.
  void place_firm(u16 record);

  void del(u16 record);
  // The restaurant's plot back as an empty plot; 0 for no restaurant.
  i32 firm_to_empty_space(u16 record);
  // The restaurant rebuilt in place as another building type, keeping its
  // address, record number and the plot's first corner; 0 for no
  // restaurant.
  i32 rebuild_firm(u16 record, u16 building_type, u16 storeys, u16 first_storey, u8 recipe_class, u8 price_level,
                   u8 firm_type, const char* name, u16 franchise, u16 layout_file);
  bool can_remove_firm(u16 record) const;

  // The saved image of an occupier: its kind, then its own image.
  void write_occupier(ByteWriter& w, u16 record) const;
  // Makes and reads the next occupier of a saved section and files it;
  // refused (false, nothing filed, a note naming the record) for a kind
  // the city cannot make, bytes that do not fit, a record number that is
  // not the next slot's or a city that is not live.
  bool read_occupier(ByteReader& r);
  // The saved-game section (occupier_array only): the slot frame (u32
  // count, at most 32,767 slots) with each occupier's kind as its
  // selector, then its image; false when the occupiers do not fit.
  bool write(ByteWriter& w) const;
  // Into the emptied array, the cities read: refuses what read_occupier
  // refuses and a record number other than the slot's; a refused section
  // leaves the array empty.
  bool read(ByteReader& r);

 private:
  i32 file(Occupier* o, u8 kind);
  ObjectArray<Occupier> slots_{100};
};

extern OccupierArray occupier_array;
extern OccupierArray road_occupier_array;
