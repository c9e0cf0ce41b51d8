#pragma once
// The pixels the last frame left in the started device's back buffer.
#include <cstring>

#include "gfx/sys3d.h"

namespace kvtest {

// The colour at (x, y) as 0xRRGGBB; 0 outside the buffer.
inline u32 back_buffer_pixel(i32 x, i32 y) {
  u32 v = 0;
  IDirect3DSurface9* bb = nullptr;
  if (x < 0 || y < 0 || !sys3d.device || sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK)
    return v;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT lr{};
  if (bb->GetDesc(&desc) == D3D_OK && u32(x) < desc.Width && u32(y) < desc.Height &&
      bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
    bb->UnlockRect();
  }
  bb->Release();
  return v & 0xFFFFFF;
}

}  // namespace kvtest
