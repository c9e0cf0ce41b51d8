/*
 * Makes the road plot that lies under a road piece, files it with the road occupiers, and writes
 * and reads its record.
 */
#include "world/traffic/road_lot.h"

#include "world/city/city_array.h"
#include "world/city/occupier_array.h"

void RoadLot::init(u16 city, const Vector3& pos, float heading, u32 piece) {
  city_number = city;
  road_piece = piece;
  place(city, pos, heading);
}

void RoadLot::write_image(ByteWriter& w) const {
  LandOccupier::write_base(w);
  w.put_i32(city_number);
  w.put_u32(road_piece);
}

bool RoadLot::read_image(ByteReader& r) {
  if (!LandOccupier::read_base(r)) return false;
  // Both values are read before either is stored, so a short record leaves them as they were.
  const i32 c = r.take_i32();
  const u32 piece = r.take_u32();
  if (!r.ok()) return false;
  city_number = c;
  road_piece = piece;
  return true;
}

i32 make_road_lot(u16 city, const Vector3& pos, float heading, u32 piece) {
  if (!city_array[city]) return 0;
  auto* lot = new RoadLot;
  lot->init(city, pos, heading, piece);
  const i32 record = road_occupier_array.add_road(lot);
  // Without a record number the plot was not filed and is still owned here.
  if (!record) delete lot;
  return record;
}
