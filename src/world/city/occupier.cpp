/*
 * Puts occupiers on the city's tile grid, saves and restores their state, and prices land and
 * building work. Placing turns a centre position and a size in tiles into a tile rectangle and a
 * matrix; the land value is the mean over that rectangle, and the land cost multiplies it by the
 * rectangle's size again. Saved state is layered, the world object's part first, then the base
 * fields, then the placement, so readers must take the parts in the order the writers put them.
 * Cost constants come from the gameplay table by section and key, and the two behind land costs
 * stay in shared storage until they are reset.
 */
#include "world/city/occupier.h"

#include <algorithm>
#include <cmath>

#include "game/tables/city_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/game_play_res.h"
#include "platform/math/mtk.h"
#include "world/city/city.h"
#include "world/city/city_array.h"

namespace {

// The 13 bytes after the world object's state.
struct OccupierImage {
  i16 record_no;
  u8 kind;
  i16 city_no;
  i16 tile_x, tile_y, tile_w, tile_h;
  KV_RECORD_MEMBERS
};
// Offsets are packed without padding: the one-byte kind at 2 puts city_no at the odd offset 3, and
// tile_h at 11 ends the image at 13 bytes.
#define KV_OCCUPIER_LAYOUT(F, Z) \
  F(0, record_no)                \
  F(2, kind)                     \
  F(3, city_no)                  \
  F(5, tile_x)                   \
  F(7, tile_y)                   \
  F(9, tile_w)                   \
  F(11, tile_h)
KV_RECORD_DEFINE(OccupierImage, Occupier::kBaseSize, KV_OCCUPIER_LAYOUT)

// An empty plot's placement and own fields.
struct EmptySpaceImage {
  float placement[16];
  u8 road_name_id, lot_width, lot_length, sale_status;
  i16 view;
  float land_value;
  u8 spare[2];
  KV_RECORD_MEMBERS
};
// The 16 floats fill bytes 0 to 63; land_value at 70 is unaligned, and the two spare bytes at 74
// bring the image to 76.
#define KV_EMPTY_SPACE_LAYOUT(F, Z) \
  F(0, placement)                   \
  F(64, road_name_id)               \
  F(65, lot_width)                  \
  F(66, lot_length)                 \
  F(67, sale_status)                \
  F(68, view)                       \
  F(70, land_value)                 \
  F(74, spare)
KV_RECORD_DEFINE(EmptySpaceImage, EmptySpace::kOwnSize, KV_EMPTY_SPACE_LAYOUT)

float real(const char* section, const char* key) { return float(gameplay_real(game_play_res.value(section, key))); }

void matrix_to_floats(const Matrix4& m, float out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = m.m[i / 4][i % 4];
}
void floats_to_matrix(const float in[16], Matrix4& m) {
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = in[i];
}

}  // namespace

// ---- occupier -----------------------------------------------------------------

void Occupier::set_footprint(u16 city, i16 x, i16 y, i16 w, i16 h) {
  city_no = city;
  tile_x = x, tile_y = y, tile_w = w, tile_h = h;
}

// The unsigned numbers go through signed fields with their bits kept: record 40000 is written as
// -25536 and reads back as 40000.
void Occupier::write_base(ByteWriter& w) const {
  state().write(w);
  OccupierImage{i16(record_no), kind, i16(city_no), tile_x, tile_y, tile_w, tile_h}.write(w);
}

// Both parts are read into locals first, so a short read leaves the occupier as it was.
bool Occupier::read_base(ByteReader& r) {
  WorldObjectState s;
  OccupierImage image{};
  if (!s.read(r) || !image.read(r)) return false;
  set_state(s);
  record_no = u16(image.record_no);
  kind = image.kind;
  city_no = u16(image.city_no);
  set_footprint(city_no, image.tile_x, image.tile_y, image.tile_w, image.tile_h);
  return true;
}

// ---- land occupier --------------------------------------------------------------

void LandOccupier::place(u16 city, const Vector3& pos, float heading) {
  const float hw = float(width() * kTileSize / 2), hh = float(height() * kTileSize / 2);
  // A new occupier has the zero pose, so the box needs no turning: the tile
  // rectangle keeps width x height whatever the heading.
  const float min_x = pos.x - hw, min_y = pos.y - hh, max_x = pos.x + hw, max_y = pos.y + hh;
  // Rounding outwards takes in tiles that are partly covered. Three tiles centred on tile
  // coordinate 10.5 span 9 to 12 and give width 3; centred on 10.0 they span 8.5 to 11.5, which
  // becomes 8 to 12 and gives width 4.
  const i32 tx = i32(std::floor(min_x / kTileSize)), ty = i32(std::floor(min_y / kTileSize));
  set_footprint(city, i16(tx), i16(ty), i16(i32(std::ceil(max_x / kTileSize)) - tx),
                i16(i32(std::ceil(max_y / kTileSize)) - ty));
  // The translation row holds the centre first, so that the transform turns the corner offset
  // about it; the turned corner then replaces the centre as the origin.
  matrix_rotation_z(placement, heading);
  placement.m[3][0] = pos.x, placement.m[3][1] = pos.y, placement.m[3][2] = pos.z;
  D3DVECTOR first{-hw, -hh, 0};
  point_transform(first, placement);
  placement.m[3][0] = first.x, placement.m[3][1] = first.y, placement.m[3][2] = first.z;
  // The object's own position stays at the centre, unlike the placement's origin.
  set_position(pos.x, pos.y, pos.z);
  set_angle_x(heading);
}

float LandOccupier::compute_land_value() const {
  City* city = city_array[city_no];
  if (!city || tile_w <= 0 || tile_h <= 0 || !city->land_values().present()) return 1.0f;
  float sum = 0;
  for (i32 y = last_tile_y(); y >= tile_y; --y)
    for (i32 x = last_tile_x(); x >= tile_x; --x) sum += city->land_value_at(x, y);
  return sum / float(tile_w) / float(tile_h);
}

void LandOccupier::write_base(ByteWriter& w) const {
  Occupier::write_base(w);
  float m[16];
  matrix_to_floats(placement, m);
  w.put(m);
}

// The base fields are already replaced when the placement turns out to be short, so the caller has
// to discard the occupier on false.
bool LandOccupier::read_base(ByteReader& r) {
  const u8* in = nullptr;
  if (!Occupier::read_base(r) || !(in = r.take_span(kPlacementSize))) return false;
  float m[16];
  le::get(in, m);
  floats_to_matrix(m, placement);
  return true;
}

// ---- empty plot ------------------------------------------------------------------

void EmptySpace::init(u16 city, const Vector3& pos, float heading, u16 plot_width, u16 plot_length, u16 v) {
  // The lot size must be set before place, which reads it through width and height, and place must
  // run before the land value, which needs the city and rectangle. Sizes are cut to a byte: 256
  // becomes 0.
  lot_width = u8(plot_width);
  lot_length = u8(plot_length);
  spare[0] = 0;
  view = i16(v ? v : 50);
  place(city, pos, heading);
  land_value = compute_land_value();
}

// The base part is Occupier's, not LandOccupier's, because the image below already starts with the
// placement and would otherwise repeat it.
void EmptySpace::write_image(ByteWriter& w) const {
  Occupier::write_base(w);
  EmptySpaceImage image{};
  matrix_to_floats(placement, image.placement);
  image.road_name_id = road_name_id, image.lot_width = lot_width, image.lot_length = lot_length;
  image.sale_status = sale_status, image.view = view, image.land_value = land_value;
  std::copy(spare, spare + 2, image.spare);
  image.write(w);
}

bool EmptySpace::read_image(ByteReader& r) {
  EmptySpaceImage image{};
  if (!Occupier::read_base(r) || !image.read(r)) return false;
  floats_to_matrix(image.placement, placement);
  road_name_id = image.road_name_id, lot_width = image.lot_width, lot_length = image.lot_length;
  sale_status = image.sale_status, view = image.view, land_value = image.land_value;
  std::copy(image.spare, image.spare + 2, spare);
  return true;
}

// Charges for the tile rectangle, which can be larger than the lot when the plot straddles tile
// edges.
float EmptySpace::land_cost() const { return city_costs::land_cost(tile_w, tile_h, land_value, view, city_no); }
float EmptySpace::build_cost(i16 storeys, i8 width, i8 length, i8 firm_type) const {
  return city_costs::build_cost(storeys, width, length, firm_type, view);
}
float EmptySpace::maintenance_cost(i16 storeys, i8 width, i8 length, i8 firm_type) const {
  return city_costs::maintenance_cost(storeys, width, length, firm_type);
}

// ---- costs ------------------------------------------------------------------------

float city_costs::firm_factor(i32 firm_type) {
  // A factor of 0 cancels the size part of a building cost and leaves just the view part; a
  // maintenance cost becomes 0.
  return firm_type >= 0 && firm_type < firm_res.count() ? firm_res[firm_type].cost_factor : 0.0f;
}

namespace {

// Land costs are asked for every restaurant at each demand step.
struct LandConstants {
  bool read = false;
  float per_unit = 0, view_mult = 0;
};
LandConstants land_constants;

const LandConstants& kept_land_constants() {
  if (!land_constants.read) land_constants = {true, real("LANDCOST", "perUnit"), real("BUILCOST", "VIEWMULT")};
  return land_constants;
}

}  // namespace

void city_costs::reset_constants() { land_constants = LandConstants{}; }

// A missing city or an unknown city resource makes the factor 0, and with it the whole cost.
float city_costs::land_cost(i32 tile_w, i32 tile_h, float land_value, i32 view, u16 city) {
  const City* c = city_array[city];
  const float city_real = c && city_res.has_id(c->city_res_id) ? city_res[c->city_res_id].real : 0.0f;
  const LandConstants& k = kept_land_constants();
  return (float(tile_w) * land_value * float(tile_h) * k.per_unit + float(view) * k.view_mult) * city_real;
}

// The first storey costs perUnit1 and further ones perUnit2, so three storeys give perUnit1 + 2 *
// perUnit2 per tile of area. Zero storeys cost the same as one.
float city_costs::build_cost(i32 storeys, i32 width, i32 length, i32 firm_type, i32 view) {
  return (real("BUILCOST", "perUnit1") + float(std::max(storeys - 1, 0)) * real("BUILCOST", "perUnit2")) *
             float(width) * float(length) * firm_factor(firm_type) +
         float(view) * real("BUILCOST", "VIEWMULT");
}

float city_costs::maintenance_cost(i32 storeys, i32 width, i32 length, i32 firm_type) {
  return float(width) * float(length) * float(storeys) * real("MAINTAIN", "MAINCON1") * firm_factor(firm_type);
}
