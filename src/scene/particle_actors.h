#pragma once
// The placed actors of particle effects: the emitter's actor that shows its
// quad mesh, and the actors of model particles. They are made and deleted
// here, and kept in the sector lists of the scene.
#include "gfx/vector3.h"

class Actor;
class ActorDef;
class ActorOwner;
class Plane;
class SceneSector;
class View3D;

namespace particle_actors {

// An actor whose own definition takes `plane` over as its model (bounding
// sphere (0, 0, 0), radius 200), casting and receiving no shadow, owned by
// `owner` (whose type word becomes 2) and put into `sector` when given.
Actor* create_emitter_actor(Plane* plane, ActorOwner* owner, SceneSector* sector);
// An actor of the shared definition, put into `sector` when given.
Actor* create_model_actor(ActorDef* def, SceneSector* sector);
// Out of its sector, released with a definition it owns, and freed.
void delete_actor(Actor* actor);
// Into `sector` (out of the one it was in); null takes it out.
void set_sector(Actor* actor, SceneSector* sector);
Vector3 position(const Actor& actor);
// The model's bounding sphere, placed by the actor's node and scaled,
// meets the view's frustum; false without a view.
bool test_visible(const Actor& actor, View3D* view);

// The definition of the static model `name` (the file's name) in "MODEL\";
// null when the file gives no mesh.
ActorDef* load_model(const char* name);
void release_model(ActorDef* def);

}  // namespace particle_actors
