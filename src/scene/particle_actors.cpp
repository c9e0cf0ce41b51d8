/*
 * Builds, tests and destroys the actors through which particle effects appear in a scene. An
 * emitter actor gets a private definition wrapped round its mesh, while a model actor points at a
 * definition made beforehand by load_model. Both leave through delete_actor, which takes them off
 * the sector's list before tearing them down. No state is kept between calls.
 */
#include "scene/particle_actors.h"

#include <cmath>

#include "gfx/bound_box.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "scene/frame_passes.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"

namespace particle_actors {

namespace {

constexpr i32 kParticleOwnerType = 2;
constexpr float kEmitterRadius = 200;

}  // namespace

Actor* create_emitter_actor(Plane* plane, ActorOwner* owner, SceneSector* sector) {
  auto* def = new ActorDef;
  const BoundSphere sphere{Vector3{0, 0, 0}, kEmitterRadius};
  def->create_from_plane(plane, &sphere);
  auto* actor = new Actor;
  actor->def = def;
  // Marks the definition as the actor's own; create_model_actor leaves the mode alone because its
  // definition is shared.
  actor->def_mode = Actor::kOwnDef;
  actor->init();
  actor->set_casts_shadow(0);
  actor->set_second_shadow_flag(0);
  actor->owner = owner;
  actor->profile_pass = u8(FramePass::particles);
  if (owner) owner->type_word = kParticleOwnerType;
  if (sector) sector->add_actor(actor);
  return actor;
}

Actor* create_model_actor(ActorDef* def, SceneSector* sector) {
  auto* actor = new Actor;
  actor->def = def;
  actor->init();
  if (sector) sector->add_actor(actor);
  return actor;
}

void delete_actor(Actor* actor) {
  if (!actor) return;
  // The sector lets go first, while the actor is still whole.
  set_sector(actor, nullptr);
  actor->deinit();
  delete actor;
}

void set_sector(Actor* actor, SceneSector* sector) {
  if (sector)
    sector->add_actor(actor);
  else if (actor->sector)
    actor->sector->remove_actor(actor);
}

Vector3 position(const Actor& actor) {
  Vector3 p;
  actor.get_position(p);
  return p;
}

bool test_visible(const Actor& actor, View3D* view) {
  if (!view) return false;
  // The emitter's actor owns its definition, so its world sphere is not
  // placed by the actor: the node puts it where the actor stands.
  BoundSphere sphere;
  actor.get_bounding_sphere(sphere, 0);
  if (TransformNode* node = actor.get_node()) point_transform(sphere.center, node->world_matrix());
  // A negative scale must not turn the radius negative.
  sphere.radius *= std::fabs(actor.scale);
  return view->test_sphere_margin(sphere, 0) != 0;
}

ActorDef* load_model(const char* name) {
  auto* def = new ActorDef;
  def->load("MODEL\\", static_model_base(name).c_str(), 0, nullptr, nullptr, 0);
  // Without a main mesh the definition is deleted here, so only a non-null result needs
  // release_model.
  if (def->model && def->model->main) return def;
  delete def;
  return nullptr;
}

void release_model(ActorDef* def) { delete def; }

}  // namespace particle_actors
