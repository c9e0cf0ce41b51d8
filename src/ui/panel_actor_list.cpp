#include "ui/panel_actor_list.h"

#include "ui/seams/ui_actor_seam.h"

PanelActorList::PanelActorList() : slots_(i32(sizeof(Actor*)), kGrowthStep, 0, 0) {}

Actor* PanelActorList::operator[](i32 slot) const {
  if (slot < 1 || slot > slots_.size()) return nullptr;
  return static_cast<Actor*>(slots_.get_ptr(slot));
}

i32 PanelActorList::add(ActorDef* def) {
  Actor* actor = ui_actor_seam().new_actor(def, nullptr);
  if (!actor) return 0;
  slots_.add(&actor);
  const i32 slot = slots_.get_position();
  ui_actor_seam().set_slot(actor, slot);
  return slot;
}

void PanelActorList::remove(i32 slot) {
  Actor* actor = (*this)[slot];
  // Freeing an empty slot twice would hand it out twice.
  if (!actor) return;
  ui_actor_seam().delete_actor(actor);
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
    if (Actor* actor = (*this)[slot]) ui_actor_seam().render(actor, view, pass);
}
