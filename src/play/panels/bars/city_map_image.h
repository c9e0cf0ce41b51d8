#pragma once
// The mini map's picture of a city as a pure step: one ARGB word per grid
// cell, coloured from the ground layer (roads) and the building layer
// (buildings, restaurants, plots), with the restaurants coloured by owner,
// profit or land value and filtered to the player's or the opponents'.
// The mini map copies the words into its texture.
#include <vector>

#include "platform/types.h"

class City;

namespace city_map {

// Colours as the texture stores them (0xAARRGGBB).
inline constexpr u32 kEmpty = 0x009999FF;
inline constexpr u32 kRoad = 0xFF333333;
inline constexpr u32 kOther = 0xFFF000F0;
inline constexpr u32 kPlainBuilding = 0x00FFFF33;
inline constexpr u32 kEmptyPlot = 0x00F000F0;
inline constexpr u32 kGreyed = 0xFFC0C0C0;
inline constexpr u32 kOwnFiltered = 0x00FF3333;
inline constexpr u32 kRivalFiltered = 0x003333FF;

enum ColourMode : u16 { kByOwner = 0, kByProfit = 1, kByLandValue = 2 };
enum Filter : u16 { kAll = 0, kMine = 1, kOpponents = 2 };

struct Look {
  u16 colour_mode = kByOwner;
  u16 filter = kAll;
  // One of the restaurant-building panels shows: plots and buildings greyed.
  bool building_panel = false;
};

// Land value 0..100: red 8 to 202, blue 196 to 2.
u32 land_value_colour(i32 value);
// A month's profit figure, truncated and held to -1000..1000: red 8 to 202,
// blue 2 to 196.
u32 profit_colour(float profit);
// The company's colour, or 0 for a record that holds no company.
u32 owner_colour(i32 group);

// The picture of the city: size_x x size_y words, row j from j x size_x,
// image column i showing grid column size_x - 1 - i. Ground cells name
// road plots (`road_occupier_array`), building cells the other occupiers
// (`occupier_array`); a record that names no live occupier is empty.
void pixels(City& city, const Look& look, std::vector<u32>& out);

}  // namespace city_map
