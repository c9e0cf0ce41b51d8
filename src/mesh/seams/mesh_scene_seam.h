#pragma once
// What the mesh object asks of the scene (subsystem 5): the plane lists of
// its sectors.
class SceneSector;
class Plane;

class MeshSceneSeam {
 public:
  virtual ~MeshSceneSeam() = default;
  virtual void add_plane_to_sector(SceneSector* sector, Plane* plane) = 0;
  virtual void remove_plane_from_sector(SceneSector* sector, Plane* plane) = 0;
};

// Until the scene exists: no sector keeps a list.
class NullMeshSceneSeam : public MeshSceneSeam {
 public:
  void add_plane_to_sector(SceneSector*, Plane*) override {}
  void remove_plane_from_sector(SceneSector*, Plane*) override {}
};

MeshSceneSeam& mesh_scene_seam();
void install_mesh_scene_seam(MeshSceneSeam& seam);
