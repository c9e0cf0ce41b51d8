#pragma once
// What the mesh code needs to know of the device: whether vertex shaders
// take tangent-frame vertices (format 5) and whether tangent-space lighting
// is available. The device wrapper sets both after start-up; before that
// (and in tools without a device) neither path is offered.
#include "platform/types.h"

struct MeshDeviceCaps {
  u8 format5_path = 0;
  u8 tangent_lighting = 0;
};

inline constinit MeshDeviceCaps mesh_device_caps{};
