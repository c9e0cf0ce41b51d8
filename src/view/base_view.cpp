#include "view/base_view.h"

#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"

PanelActorList view_actor_list;

void BaseView::init_globals() { view_actor_list.init(); }

void BaseView::deinit_globals() { view_actor_list.clear(); }

void BaseView::release_actor(i32 slot) {
  Actor* actor = view_actor_list[slot];
  if (!actor) return;
  // Out of its sector first: leaving the scene forgets the sector without
  // taking the actor off the sector's list.
  Scene* scene = actor->scene;
  if (actor->sector) actor->sector->remove_actor(actor);
  if (scene) scene->remove_actor(actor);
  view_actor_list.remove(slot);
}
