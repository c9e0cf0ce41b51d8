#include "mesh/seams/mesh_scene_seam.h"

namespace {
NullMeshSceneSeam null_seam;
MeshSceneSeam* installed = &null_seam;
}  // namespace

MeshSceneSeam& mesh_scene_seam() { return *installed; }
void install_mesh_scene_seam(MeshSceneSeam& seam) { installed = &seam; }
