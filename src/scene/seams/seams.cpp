// The slots of the seams the scene library owns.
#include "core/seam.h"
#include "scene/seams/particle_actor_seam.h"

KV_SEAM(ParticleActorSeam, particle_actor_seam, install_particle_actor_seam, NullParticleActorSeam)
