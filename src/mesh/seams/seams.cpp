// The slots of the seams the mesh library owns.
#include "core/seam.h"
#include "mesh/seams/mesh_scene_seam.h"

KV_REQUIRED_SEAM(MeshSceneSeam, mesh_scene_seam, install_mesh_scene_seam)
