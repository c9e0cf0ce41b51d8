#pragma once
// What the GL backend knows about each surface format: memory layout as the
// game sees it when locking, and how it is stored and sampled in GL.
#include "platform/gfx/d3d9_types.h"

namespace plat::gfx {

struct FormatInfo {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  u32 bytes_per_pixel = 0;  // of uncompressed formats
  u32 block_bytes = 0;      // of 4x4-block compressed formats, else 0
  bool depth = false;
  bool stencil = false;
  bool has_alpha = false;
  bool texture = false;        // can be a texture
  bool render_target = false;  // can be drawn into
  // GL storage: internal format, and the format/type of uploads and reads of
  // the format's memory layout.
  u32 gl_internal = 0;
  u32 gl_format = 0;
  u32 gl_type = 0;
  // Sampling swizzle (GL_RED .. GL_ALPHA, GL_ZERO, GL_ONE); 0 = identity.
  u32 swizzle[4] = {0, 0, 0, 0};
};

// The record of a format, or null when the backend does not know it.
const FormatInfo* format_info(D3DFORMAT format);

inline bool is_compressed(D3DFORMAT f) {
  const FormatInfo* i = format_info(f);
  return i && i->block_bytes != 0;
}

// Row pitch in bytes of a level `width` wide (block rows for compressed).
u32 format_pitch(D3DFORMAT format, u32 width);
// Number of rows in memory (block rows for compressed).
u32 format_rows(D3DFORMAT format, u32 height);
// Bytes of one level (in 64 bits: the largest levels pass 4 GiB).
u64 format_level_size(D3DFORMAT format, u32 width, u32 height);

// Size of mip level `level` of an edge `size`.
inline u32 mip_size(u32 size, u32 level) {
  u32 s = size >> level;
  return s ? s : 1;
}
// Full chain length for the larger edge.
u32 full_mip_count(u32 width, u32 height);

// Converts `count` pixels of `format` to 8-bit R, G, B, A (used by the
// bitmap writer and by format conversion). False for formats it cannot read.
bool pixels_to_rgba8(D3DFORMAT format, const u8* src, u32 count, u8* rgba);
// The reverse, for the formats textures are loaded into.
bool rgba8_to_pixels(D3DFORMAT format, const u8* rgba, u32 count, u8* dst);

}  // namespace plat::gfx
