#pragma once
// What the water surfaces ask of the scene: a sector that takes the water
// mesh, and the particle library that numbers the surfaces' emitters. The
// sectors and the particle library are not built yet: NullWaterSceneSeam
// has no sector to take a mesh (the surface then keeps none) and finds no
// particle script.
#include "platform/types.h"

class Plane;
class SceneSector;

class WaterSceneSeam {
 public:
  virtual ~WaterSceneSeam() = default;
  // Hands the mesh to the sector, which owns and draws it from then on;
  // false when the sector cannot take it (the caller still owns it).
  virtual bool set_sector_plane(SceneSector* sector, Plane* plane) = 0;
  // The particle library's record number of the script `name` (loaded when
  // needed), 0 when it has none.
  virtual u32 find_particle_script(const char* name) = 0;
};

class NullWaterSceneSeam : public WaterSceneSeam {
 public:
  bool set_sector_plane(SceneSector*, Plane*) override { return false; }
  u32 find_particle_script(const char*) override { return 0; }
};

WaterSceneSeam& water_scene_seam();
void install_water_scene_seam(WaterSceneSeam& seam);
