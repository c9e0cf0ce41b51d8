#pragma once
// What the water surfaces ask of the scene: a sector that takes the water
// mesh. The sectors are not built yet: NullWaterSceneSeam has no sector to
// take a mesh (the surface then keeps none).
#include "platform/types.h"

class Plane;
class SceneSector;

class WaterSceneSeam {
 public:
  virtual ~WaterSceneSeam() = default;
  // Hands the mesh to the sector, which owns and draws it from then on;
  // false when the sector cannot take it (the caller still owns it).
  virtual bool set_sector_plane(SceneSector* sector, Plane* plane) = 0;
};

class NullWaterSceneSeam : public WaterSceneSeam {
 public:
  bool set_sector_plane(SceneSector*, Plane*) override { return false; }
};

WaterSceneSeam& water_scene_seam();
void install_water_scene_seam(WaterSceneSeam& seam);
