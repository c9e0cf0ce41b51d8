#pragma once
// A second owner inside a game object: it stands as the owner of an actor
// the object shows besides its own (a unit's head, an item's particle
// effect), with its own type word, the record number of the object that
// holds it and an index (an actor slot, or an emitter record).
#include "game/world_object.h"

class ActorLink : public WorldObject {
 public:
  u32 holder = 0;
  i32 index = 0;
};
