#pragma once
// An owning list of 3D actors under stable slot numbers from 1: the 3D
// previews of a panel, or the actors of the world objects of a view (which
// keep their actor's slot number). A removed slot stays empty until the
// next add takes it again (the most recently freed first).
#include "core/dyn_array_b.h"
#include "platform/types.h"

class Actor;
class ActorDef;
class View3D;

class PanelActorList {
 public:
  static constexpr i32 kGrowthStep = 100;

  PanelActorList();
  // Deletes every actor still held.
  ~PanelActorList() { clear(); }
  PanelActorList(const PanelActorList&) = delete;
  PanelActorList& operator=(const PanelActorList&) = delete;

  // Nothing to do: owners call it after construction.
  void init() {}

  // A new actor of the definition (it does not own it), initialised; its
  // slot number, also stored in the actor.
  i32 add(ActorDef* def);
  // Deletes the slot's actor and frees the slot; an empty slot stays as it is.
  void remove(i32 slot);
  // Removes every live slot, last first, then empties the list.
  void clear();

  Actor* operator[](i32 slot) const;
  bool is_deleted(i32 slot) const { return (*this)[slot] == nullptr; }
  // The highest slot number in use.
  i32 size() const { return slots_.size(); }

  // The per-actor update hook of every live actor, last first (it has
  // nothing to do yet).
  void update_all();
  // Draws every live actor, last first.
  void render_all(View3D* view, i32 pass);
  void idle() {}
  i32 sort_key() const { return slots_.sort_key_type(); }

 private:
  void update_actor(Actor*) {}

  DynArrayB slots_;
};
