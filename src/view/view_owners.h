#pragma once
// The owner types of the actors the views make, and the way back from an
// actor to its owning object (by type and number) and from an owner to its
// actors, looked up afresh each time.
#include <functional>

#include "platform/types.h"

class Actor;

constexpr i32 kOwnerItem = 1;
constexpr i32 kOwnerItemEmitter = 2;
constexpr i32 kOwnerUnit = 10;
constexpr i32 kOwnerUnitHead = 11;
constexpr i32 kOwnerCarried1 = 12;
constexpr i32 kOwnerCarried2 = 13;
constexpr i32 kOwnerItemCompanion = 20;
constexpr i32 kOwnerItemPreview = 21;
constexpr i32 kOwnerModelRecord = 22;
constexpr i32 kOwnerModelSet = 24;
constexpr i32 kOwnerFirmBuilding = 25;
constexpr i32 kOwnerPlaceBuilding = 26;
constexpr i32 kOwnerCar = 28;
constexpr i32 kOwnerCarPartFirst = 29;
constexpr i32 kOwnerCarPartLast = 37;
constexpr i32 kOwnerWalker = 38;
constexpr i32 kOwnerWalkerHead = 39;
constexpr i32 kOwnerDecor = 40;
constexpr i32 kOwnerStreetLight = 42;
constexpr i32 kOwnerStreetLightAlike = 43;
constexpr i32 kOwnerTrafficLight = 44;
constexpr i32 kOwnerRoadPiece = 48;

struct ViewOwner {
  i32 type = 0;
  i32 number = 0;
};

// False for an actor without an owning object.
bool view_owner_of(const Actor* actor, ViewOwner& out);
// Calls fn for every live actor of the owner; nothing when it is gone.
void for_owner_actors(const ViewOwner& owner, const std::function<void(Actor*)>& fn);
