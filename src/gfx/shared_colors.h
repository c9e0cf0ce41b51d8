#pragma once
// Colours shared by the 3D code, as D3DCOLOR values (alpha, red, green, blue
// bytes from high to low).
#include "platform/d3d_types.h"

// Opaque light grey: the colour of new mesh materials.
inline constexpr D3DCOLOR default_material_color = 0xFFF0F0F0u;
// Opaque black: the clear colour of render targets.
inline constexpr D3DCOLOR black_color = 0xFF000000u;
