#pragma once
// What the world's peers may name of the city in their headers: the classes
// and the occupier kinds.
#include "platform/types.h"

class City;
class CityArray;
class CityBox;
class CityBoxArray;
class Occupier;
class LandOccupier;
class EmptySpace;
class Building;
class OccupierArray;
struct RecipeStat;
// Made by the restaurant and view folders; the city only converts to them.
class Firm;
class PlaceBui;

// What takes up a city's land.
enum OccupierKind : u8 {
  kPlaceBuilding = 1,
  kBuildingKind = 2,
  kFirmKind = 3,
  kRoadLotKind = 4,
  kEmptySpaceKind = 5,
};

// A city tile is this many world units square.
inline constexpr i32 kTileSize = 256;
