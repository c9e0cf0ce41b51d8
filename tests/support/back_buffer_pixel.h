#pragma once
// The pixels the last frame left in the started device's back buffer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The rectangle's pixels (corners included) row by row, read with one lock
// and cut to the buffer; empty when none can be read.
inline std::vector<u32> back_buffer_pixels(i32 x1, i32 y1, i32 x2, i32 y2) {
  std::vector<u32> out;
  IDirect3DSurface9* bb = nullptr;
  if (!sys3d.device || sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return out;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT lr{};
  if (bb->GetDesc(&desc) == D3D_OK) {
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, i32(desc.Width) - 1), y2 = std::min(y2, i32(desc.Height) - 1);
    if (x1 <= x2 && y1 <= y2 && bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      for (i32 y = y1; y <= y2; ++y)
        for (i32 x = x1; x <= x2; ++x) {
          u32 v = 0;
          std::memcpy(&v, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
          out.push_back(v & 0xFFFFFF);
        }
      bb->UnlockRect();
    }
  }
  bb->Release();
  return out;
}

// For a person to look at: when the environment names a file in `variable`,
// the w x h frame is written there as a PPM picture ("%d" in the name takes
// a running frame number, so that every frame of a test is kept).
inline void dump_back_buffer_if_asked(const char* variable, i32 w, i32 h) {
  const char* name = std::getenv(variable);
  if (!name || !*name) return;
  static int frame = 0;
  std::string path = name;
  if (const size_t at = path.find("%d"); at != std::string::npos) path.replace(at, 2, std::to_string(frame++));
  const std::vector<u32> all = back_buffer_pixels(0, 0, w - 1, h - 1);
  if (all.size() != size_t(w) * size_t(h)) return;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (u32 c : all) {
    const u8 rgb[3] = {u8(c >> 16), u8(c >> 8), u8(c)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

}  // namespace kvtest
