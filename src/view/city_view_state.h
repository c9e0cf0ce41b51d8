#pragma once
// What a saved game keeps of the city view: the camera (a moving camera's
// destination), the city, building, storey and room it shows, and how the
// storey's walls are drawn.
#include "core/camera3d.h"
#include "platform/types.h"

struct CityViewState {
  Camera3D camera;
  i16 city = 0;
  i16 building = 0;
  i16 storey = 0;
  i16 room = 0;
  u8 wall_mode = 0;
};
