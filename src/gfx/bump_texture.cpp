/*
 * Turns a height map into a V8U8 texture of height differences. make_bump_map checks the source,
 * creates a managed destination, then locks each pair of matching levels for convert_level to
 * fill. Every level is computed from the source level of the same index, with its own slope scale,
 * and not filtered down from the level above.
 */
#include "gfx/bump_texture.h"

#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "platform/gfx/d3dx9.h"

namespace {

bool block_compressed(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// One level: slopes of the source heights into the V8U8 destination.
void convert_level(const D3DLOCKED_RECT& src, u32 bytes, const D3DLOCKED_RECT& dst, u32 w, u32 h, float scale) {
  auto height_at = [&](u32 x, u32 y) {
    // Rows are stepped by Pitch, since locked rows may be wider than their texels.
    return int(static_cast<const u8*>(src.pBits)[size_t(y) * size_t(src.Pitch) + size_t(x) * bytes]);
  };
  for (u32 y = 0; y < h; ++y) {
    // Edges wrap so that a tiled map has no seam: in a level 4 high, row 0 uses rows 3 and 1. A
    // level one texel high compares a row with itself and gives slope 0.
    const u32 up_row = y == 0 ? h - 1 : y - 1;
    const u32 down_row = y == h - 1 ? 0 : y + 1;
    u8* out = static_cast<u8*>(dst.pBits) + size_t(y) * size_t(dst.Pitch);
    for (u32 x = 0; x < w; ++x) {
      const int left = height_at(x == 0 ? w - 1 : x - 1, y);
      const int right = height_at(x == w - 1 ? 0 : x + 1, y);
      const int up = height_at(x, up_row);
      const int down = height_at(x, down_row);
      // Truncated toward zero; values outside -128..127 keep their low byte.
      const int du = int(float(left - right) * scale);
      const int dv = int(float(up - down) * scale);
      // At level 1 the scale is 1.2, so heights 100 and 60 store 48. A difference of 200 stores
      // 240, which reads back as -16 in the signed channel.
      out[x * 2] = u8(du);
      out[x * 2 + 1] = u8(dv);
    }
  }
}

}  // namespace

int BumpTexture::create(u32 w, u32 h, u32 level_count, i32 pixel_format) {
  return create_texture(w, h, level_count, 0, pixel_format_to_d3d_format(pixel_format), D3DPOOL_MANAGED, kKindBumpMade);
}

void BumpTexture::make_bump_map(IDirect3DTexture9* source, IDirect3DTexture9** out) {
  if (!source || !out) return;
  D3DSURFACE_DESC top;
  if (FAILED(source->GetLevelDesc(0, &top))) return;
  const u32 bytes = d3d_format_bytes_per_pixel(top.Format);
  // The size table reports 4 bytes for compressed formats, so the zero test alone would let them
  // through to per-texel addressing.
  if (bytes == 0 || block_compressed(top.Format)) return;
  const u32 level_count = source->GetLevelCount();
  if (FAILED(
          D3DXCreateTexture(sys3d.device, top.Width, top.Height, level_count, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, out)) ||
      !*out)
    return;
  IDirect3DTexture9* dest = *out;
  const u32 dest_levels = dest->GetLevelCount();
  for (u32 i = 0; i < level_count && i < dest_levels; ++i) {
    D3DSURFACE_DESC s, d;
    if (FAILED(source->GetLevelDesc(i, &s)) || FAILED(dest->GetLevelDesc(i, &d))) continue;
    // A level the creation made smaller or in another format is left as made.
    if (d.Format != D3DFMT_V8U8 || d.Width != s.Width || d.Height != s.Height) continue;
    D3DLOCKED_RECT src_lock, dst_lock;
    if (FAILED(source->LockRect(i, &src_lock, nullptr, 0))) continue;
    if (FAILED(dest->LockRect(i, &dst_lock, nullptr, 0))) {
      // The source level is already locked here and must be unlocked before it is skipped.
      source->UnlockRect(i);
      continue;
    }
    convert_level(src_lock, bytes, dst_lock, s.Width, s.Height, scale_for_level(i));
    dest->UnlockRect(i);
    source->UnlockRect(i);
  }
}
