// The default answers of the mesh scene seam that need the actor record.
// (The seam's slot is in seams.cpp.)
#include "mesh/seams/mesh_scene_seam.h"

#include "mesh/actor.h"

void NullMeshSceneSeam::remove_actor_from_sector(SceneSector*, Actor& actor) {
  actor.next_in_sector = actor.prev_in_sector = nullptr;
  actor.set_sector(nullptr);
}
