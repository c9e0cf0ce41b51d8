#pragma once
// What the world's peers may name of the roads in their headers: the
// classes a city holds by pointer.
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
