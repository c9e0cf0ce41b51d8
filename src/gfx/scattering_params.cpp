#include "gfx/scattering_params.h"

#include <bit>
#include <cstring>

#include "platform/types.h"

void ScatteringParams::reset() {
  // Stored as bits so the defaults are exact.
  static constexpr u32 kDefaults[24] = {
      0x3C621965, 0x3C3923A3, 0x3C03126F, 0x36E9340C, 0x3745F89D, 0x37CCAE9A,
      0x37A7C5AC, 0x37FBA882, 0x3827C5AC, 0x381B3073, 0x38388CA4, 0x3888509C,
      0,          0x3D809D49, 0xBF7F7CEE, 0x3F605BC0, 0x3F553261, 0x3F3CCCCD,
      0x42C80000, 0x3E4CCCCD, 0x3C23D70A, 0x3E99999A, 0x3F4CCCCD, 0x3F800000};
  float f[24];
  for (int i = 0; i < 24; ++i) f[i] = std::bit_cast<float>(kDefaults[i]);
  std::memcpy(static_cast<void*>(this), f, sizeof f);
}
