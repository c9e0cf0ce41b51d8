/*
 * Paints a city as one 32-bit colour per cell into a caller's vector, row by row and mirrored left
 * to right. A first pass lays down the road layer; a second goes over the same cells with the main
 * occupiers, and some of its cases deliberately leave the first colour showing, so the order
 * matters. Restaurants and other buildings take colours from the look's mode and filter, sharing
 * one cache of land values that lasts for a single call.
 */
#include "play/panels/bars/city_map_image.h"

#include <algorithm>
#include <cmath>

#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

namespace city_map {

namespace {

// The mask wraps instead of clamping, so callers must keep both channels within 0 to 255 after
// flooring.
u32 red_blue(double red, double blue) {
  const u32 r = u32(i32(std::floor(red))) & 0xFF, b = u32(i32(std::floor(blue))) & 0xFF;
  return 0xFF000000u | r << 16 | b;
}

Occupier* live(const OccupierArray& array, u16 record) { return record ? array[record] : nullptr; }

// The surrounding land value of each building, worked out once a picture:
// the building's own answer does not change while the picture is made, and
// every cell of its footprint asks for it.
class LandValues {
 public:
  i32 of(Building& b) {
    const size_t r = b.record_no;
    // -1 marks a record not yet asked; restaurants and plain buildings share this one index.
    if (r >= known_.size()) known_.resize(r + 1, -1);
    if (known_[r] < 0) known_[r] = b.neighbourhood_quality();
    return known_[r];
  }

 private:
  std::vector<i16> known_;
};

// A restaurant's colour by the colour mode; a mode without one keeps the
// pixel's colour.
void by_mode(u16 mode, Firm& f, LandValues& land, u32& px) {
  switch (mode) {
    case kByOwner:
      px = owner_colour(f.group_recno);
      return;
    case kByProfit:
      px = profit_colour(f.get_month_value_b(0) - f.get_month_value_c(0));
      return;
    case kByLandValue:
      px = land_value_colour(land.of(f));
      return;
    default:
      return;
  }
}

void building_pixel(const Look& look, Building& b, LandValues& land, u32& px) {
  // Returning early leaves the pixel as the road pass painted it.
  if (look.colour_mode == kByLandValue && look.filter != kAll && !look.building_panel && b.aux_word != 0) return;
  switch (look.colour_mode) {
    case kByOwner:
      px = look.building_panel ? kGreyed : kPlainBuilding;
      return;
    case kByProfit:
      px = kPlainBuilding;
      return;
    case kByLandValue:
      px = land_value_colour(land.of(b));
      return;
    default:
      return;
  }
}

void firm_pixel(const Look& look, Firm& f, LandValues& land, u32& px) {
  const bool players = f.group_recno == 1;
  const u16 shown = players ? kMine : kOpponents;  // the filter that keeps it apart
  if (look.filter == kAll || look.filter == shown) {
    by_mode(look.colour_mode, f, land, px);
    return;
  }
  // A restaurant the filter hides gets its side's muted colour; any other filter value leaves the
  // road pass's pixel.
  if (look.filter == (players ? kOpponents : kMine)) px = players ? kOwnFiltered : kRivalFiltered;
}

}  // namespace

u32 land_value_colour(i32 value) {
  // Value 0 gives red 8, blue 196; value 50 gives 105 and 99; value 100 gives 202 and 2.
  const double v = 194.0 * double(value) / 100.0;
  return red_blue(v + 8.0, 196.0 - v);
}

u32 profit_colour(float profit) {
  // The finite test comes first because converting a NaN to an integer is undefined. A profit of
  // 500 gives red 153, blue 147.
  const i32 q = std::isfinite(profit) ? i32(std::clamp(profit, -1000.0f, 1000.0f)) : 0;
  const double p = double(q) / 1000.0;
  return red_blue(97.0 * p + 105.0, 97.0 * p + 99.0);
}

u32 owner_colour(i32 group) {
  const Group* g = group_array.is_deleted(group) ? nullptr : group_array[group];
  return g ? g->colour.to_d3dcolor() : 0;
}

void pixels(City& city, const Look& look, std::vector<u32>& out) {
  const i32 w = std::max<i32>(city.size_x, 0), h = std::max<i32>(city.size_y, 0);
  out.assign(size_t(w) * size_t(h), kEmpty);
  LandValues land;
  for (i32 y = 0; y < h; ++y)
    for (i32 x = 0; x < w; ++x) {
      const Occupier* o = live(road_occupier_array, *city.road_cell(x, y));
      // With a width of 100, cell x = 0 lands in column 99; the second pass must use the same
      // index.
      out[size_t(y) * size_t(w) + size_t(w - 1 - x)] = !o ? kEmpty : o->kind == kRoadLotKind ? kRoad : kOther;
    }
  for (i32 y = 0; y < h; ++y)
    for (i32 x = 0; x < w; ++x) {
      u32& px = out[size_t(y) * size_t(w) + size_t(w - 1 - x)];
      Occupier* o = live(occupier_array, *city.occupier_cell(x, y));
      if (!o) {
        // Only road survives on a cell without a main occupier; kOther from the first pass is
        // cleared.
        if (px != kRoad) px = kEmpty;
        continue;
      }
      switch (o->kind) {
        // Keeps the first pass's colour.
        case kPlaceBuilding:
          break;
        case kBuildingKind:
          if (Building* b = o->as_building())
            building_pixel(look, *b, land, px);
          else
            px = kOther;
          break;
        case kFirmKind:
          if (Firm* f = o->as_firm())
            firm_pixel(look, *f, land, px);
          else
            px = kOther;
          break;
        case kRoadLotKind:
          px = kRoad;
          break;
        case kEmptySpaceKind:
          px = look.building_panel ? kGreyed : kEmptyPlot;
          break;
        default:
          px = kOther;
          break;
      }
    }
}

}  // namespace city_map
