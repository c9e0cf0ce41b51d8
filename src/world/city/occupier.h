#pragma once
// Everything that takes up city land: the occupier base (its city, kind and
// rectangle of tiles), the land occupier with its placement matrix, and the
// empty plot. The virtual operations go on after the world object's in this
// order: the destructor, width, height and the five conversions.
#include "game/world_object.h"
#include "gfx/matrix4.h"
#include "platform/bytes.h"
#include "world/city/city_types.h"

class Occupier : public WorldObject {
 public:
  // The fields after the world object's state, as saved (13 bytes).
  static constexpr u32 kBaseSize = 13;

  Occupier() = default;
  ~Occupier() override = default;
  Occupier(const Occupier&) = delete;
  Occupier& operator=(const Occupier&) = delete;

  void deinit() override {}
  // Footprint in tiles: every kind gives its own.
  virtual i32 width() = 0;
  virtual i32 height() = 0;
  virtual LandOccupier* as_land_occupier() { return nullptr; }
  virtual PlaceBui* as_place_bui() { return nullptr; }
  virtual Building* as_building() { return nullptr; }
  virtual Firm* as_firm() { return nullptr; }
  virtual EmptySpace* as_empty_space() { return nullptr; }
  // The kind's saved image after the base parts: kinds that keep more
  // than the base state give their own.
  virtual void write_image(ByteWriter& w) const { write_base(w); }
  virtual bool read_image(ByteReader& r) { return read_base(r); }

  void set_footprint(u16 city, i16 x, i16 y, i16 w, i16 h);
  i16 last_tile_x() const { return i16(tile_x + tile_w - 1); }
  i16 last_tile_y() const { return i16(tile_y + tile_h - 1); }

  // The world object's 32-byte state, then the 13 bytes below.
  void write_base(ByteWriter& w) const;
  bool read_base(ByteReader& r);

  u16 record_no = 0;
  u8 kind = 0;
  u16 city_no = 0;
  i16 tile_x = 0, tile_y = 0;
  i16 tile_w = 0, tile_h = 0;
};

class LandOccupier : public Occupier {
 public:
  static constexpr u32 kPlacementSize = 64;

  LandOccupier() { placement = Matrix4{}; }
  void deinit() override { Occupier::deinit(); }
  LandOccupier* as_land_occupier() override { return this; }
  void write_image(ByteWriter& w) const override { write_base(w); }
  bool read_image(ByteReader& r) override { return read_base(r); }

  // Turns the footprint (width x height tiles centred on pos) into the
  // tile rectangle and the placement, whose origin is the footprint's
  // first corner. The rectangle does not turn with the heading.
  void place(u16 city, const Vector3& pos, float heading);
  // Mean of the land value bitmap over the rectangle; 1.0 without one.
  float compute_land_value() const;

  // The occupier part, then the 64-byte placement.
  void write_base(ByteWriter& w) const;
  bool read_base(ByteReader& r);

  Matrix4 placement;
};

class EmptySpace final : public LandOccupier {
 public:
  // The placement and the plot's own fields, saved as one image.
  static constexpr u32 kOwnSize = 76;

  void init(u16 city, const Vector3& pos, float heading, u16 plot_width, u16 plot_length, u16 view);
  i32 width() override { return lot_width; }
  i32 height() override { return lot_length; }
  EmptySpace* as_empty_space() override { return this; }
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  float land_cost() const;
  float build_cost(i16 storeys, i8 width, i8 length, i8 firm_type) const;
  float maintenance_cost(i16 storeys, i8 width, i8 length, i8 firm_type) const;

  u8 road_name_id = 0;
  u8 lot_width = 0, lot_length = 0;
  u8 sale_status = 0;
  i16 view = 0;
  float land_value = 0;
  u8 spare[2] = {0, 0};
};

// The costs shared by plots and buildings, in single precision.
namespace city_costs {
float land_cost(i32 tile_w, i32 tile_h, float land_value, i32 view, u16 city);
float build_cost(i32 storeys, i32 width, i32 length, i32 firm_type, i32 view);
float maintenance_cost(i32 storeys, i32 width, i32 length, i32 firm_type);
// The FIRM real number of a firm type; 0 for a type outside the table.
float firm_factor(i32 firm_type);
// The land cost's LANDCOST perUnit and BUILCOST VIEWMULT are read on first
// use and kept until reset: by the game when it loads GAMEPLAY.RES, by tests
// when they change it.
void reset_constants();
}  // namespace city_costs
