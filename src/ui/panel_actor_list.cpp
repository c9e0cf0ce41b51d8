/*
 * Holds heap actors by pointer in an array whose slots count from 1. Each loop runs from the
 * highest slot down and passes over empty slots, which read as null.
 */
#include "ui/panel_actor_list.h"

#include "mesh/actor.h"

PanelActorList::PanelActorList() : slots_(i32(sizeof(Actor*)), kGrowthStep, 0, 0) {}

Actor* PanelActorList::operator[](i32 slot) const {
  if (slot < 1 || slot > slots_.size()) return nullptr;
  return static_cast<Actor*>(slots_.get_ptr(slot));
}

i32 PanelActorList::add(ActorDef* def) {
  auto* actor = new Actor;
  actor->def = def;
  actor->anim_def = nullptr;
  actor->init();
  slots_.add(&actor);
  // The array tells the slot it used only through its current position, so read it straight after
  // add; a removed slot may have been reused.
  const i32 slot = slots_.get_position();
  actor->list_slot = slot;
  return slot;
}

void PanelActorList::remove(i32 slot) {
  Actor* actor = (*this)[slot];
  // Freeing an empty slot twice would hand it out twice.
  if (!actor) return;
  delete actor;
  slots_.remove(slot);
}

void PanelActorList::clear() {
  for (i32 slot = slots_.size(); slot >= 1; --slot) remove(slot);
  slots_.clear(0);
}

void PanelActorList::update_all() {
  for (i32 slot = slots_.size(); slot >= 1; --slot)
    if (Actor* actor = (*this)[slot]) update_actor(actor);
}

void PanelActorList::render_all(View3D* view, i32 pass) {
  for (i32 slot = slots_.size(); slot >= 1; --slot)
    if (Actor* actor = (*this)[slot]) actor->render(view, pass);
}
