#pragma once
// The road plot under a road piece: land of kind 4, always 4 x 4 tiles,
// in `road_occupier_array`, marked in its city's road grid; and Road, an
// occupier class for road land that nothing makes.
#include "world/city/occupier.h"

class RoadLot final : public LandOccupier {
 public:
  static constexpr i32 kTiles = 4;
  // The city and the piece, after the placement.
  static constexpr u32 kOwnSize = 8;

  void init(u16 city, const Vector3& pos, float heading, u32 piece);
  i32 width() override { return kTiles; }
  i32 height() override { return kTiles; }
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  i32 city_number = 0;
  u32 road_piece = 0;
};

// A road plot of the piece, placed and filed; 0 when the city is not live.
i32 make_road_lot(u16 city, const Vector3& pos, float heading, u32 piece);

// An occupier of city land that no one makes: road land is held by road
// plots (RoadLot).
class Road : public Occupier {
 public:
  Road() = default;
  ~Road() override { Occupier::deinit(); }
  u32 fields[4] = {0, 0, 0, 0};  // read by nothing
};
