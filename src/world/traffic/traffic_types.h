#pragma once
// What the world's peers may name of the roads in their headers: the
// classes a city holds by pointer.
#include "core/record_layout.h"
#include "platform/types.h"

class Car;
class RoadPiece;
class RoadPieceArray;
class RoadIntersect;
class RoadIntersectArray;
class RoadLot;
class TrafficLight;
class TrafficLightArray;
class StreetLight;
class StreetLightArray;

// The object type word of a road piece's model instance.
inline constexpr u32 kRoadPieceType = 48;

class Visitor;
class VisitorArray;
class Walker;
class WalkerArray;
class WalkerEmitter;
class WalkerEmitterArray;

// The appearance of a person, kept by a visitor and handed to its walker
// and its customer unit, which copy it whole (19 bytes).
struct UnitLook {
  static constexpr u32 kSize = 19;
  u8 loaded = 0;
  u16 model_class = 0;
  u16 unique_model = 0;
  u16 model_set = 0;
  u16 model_set_texture = 0;
  u16 model = 0;
  u16 random_texture_1 = 0;
  u16 random_texture_2 = 0;
  u16 kept = 0;
  u16 fixed_texture = 0;

  UnitLook() = default;
  void clear() { *this = UnitLook(); }
  bool operator==(const UnitLook&) const = default;
  KV_RECORD_MEMBERS
};

// The look's fields at offset O of a record, P the path to the look
// ("look." in a record holding one, nothing in the look itself).
// clang-format off
#define KV_UNIT_LOOK_AT(F, O, P) \
  F((O), P loaded) F((O) + 1, P model_class) F((O) + 3, P unique_model) F((O) + 5, P model_set) \
  F((O) + 7, P model_set_texture) F((O) + 9, P model) F((O) + 11, P random_texture_1) \
  F((O) + 13, P random_texture_2) F((O) + 15, P kept) F((O) + 17, P fixed_texture)
// clang-format on
