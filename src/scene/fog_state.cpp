/*
 * Turns stored fog settings into device render states, or into lookup textures whose alpha holds
 * the fog amount and whose colour is the fog colour. The setters store parameters and mark what
 * they make stale; apply, called before a draw, makes or refills a texture if needed, binds it and
 * sends its constants. The filled flags and device_fog_on carry this state from one call to the
 * next. init has to come first, because it sets the texture sizes that later creation and filling
 * use.
 */
#include "scene/fog_state.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"

namespace {

constexpr i32 kRampWidth = 128, kRampHeight = 1;
constexpr i32 kTableSize = 256;

// A D3DCOLOR with its alpha byte replaced by the fog amount v (0 .. 1).
u32 with_amount(D3DCOLOR colour, float v) {
  // Clamping before the cast keeps the value in byte range, and the cast truncates: 0.5 gives 127,
  // not 128.
  const u32 alpha = v >= 1 ? 255u : v > 0 ? u32(v * 255) : 0u;  // NaN counts as none
  return (colour & 0x00FFFFFFu) | alpha << 24;
}

// Start value s and step t of the fog amount along one row of the height
// table, for a camera at height z looking at height h through the layer
// from a (bottom) to b (top); k is the amount per column inside the layer.
void height_row(float z, float h, float a, float b, float k, float& s, float& t) {
  // Zero for both means a row without fog: camera and h lie on the same side of the layer. Each
  // division below is reached only with a layer edge between z and h, so its divisor is above
  // zero.
  s = t = 0;
  if (z > b) {
    if (h > b) return;
    // A negative start delays the fog until the ray enters the layer. With z = 30, b = 10, a = 0
    // and h = 5, s is -0.8k and t is 0.2k, so the amount reaches zero at column 4; with_amount
    // clamps the columns before it.
    s = -k * (z - b) / (z - h);
    t = (h >= a ? b - h : b - a) * k / (z - h);
  } else if (z >= a) {
    // From inside the layer fog begins at the eye, so s stays 0 and only the share of the height
    // difference inside counts: z = 5, b = 10, h = 25 gives k / 4. The middle case also takes h ==
    // z, where there is nothing to divide by.
    if (h > b)
      t = (b - z) * k / (h - z);
    else if (h >= a)
      t = k;
    else
      t = (z - a) * k / (z - h);
  } else {
    if (h < a) return;
    s = -k * (a - z) / (h - z);
    t = (h <= b ? h - a : b - a) * k / (h - z);
  }
}

// Level 0 locked for writing when the texture holds at least w x h texels.
bool lock_level0(IDirect3DTexture9* texture, i32 w, i32 h, D3DLOCKED_RECT& locked) {
  D3DSURFACE_DESC desc{};
  if (!texture || w < 1 || h < 1 || FAILED(texture->GetLevelDesc(0, &desc))) return false;
  // put_texel checks no bounds, so a texture smaller than the stored size is refused here. After
  // true the caller must unlock level 0.
  if (desc.Width < u32(w) || desc.Height < u32(h)) return false;
  return SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0));
}

void put_texel(const D3DLOCKED_RECT& locked, i32 x, i32 y, u32 texel) {
  // Rows are Pitch bytes apart, which can be more than width * 4.
  std::memcpy(static_cast<u8*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + size_t(x) * 4, &texel, 4);
}

}  // namespace

void FogState::init() {
  ramp_width = kRampWidth;
  ramp_height = kRampHeight;
  ramp_filled = 0;
  height_columns = height_rows = kTableSize;
  height_filled = 0;
  release_textures();
  ensure_ramp_texture(ramp_width, ramp_height);
  ensure_height_texture(height_columns, height_rows);
  sys3d.set_fog_enable(0);
  device_fog_on = 0;
  constants_dirty = 1;
}

void FogState::release_textures() {
  if (height_texture) height_texture->Release();
  // The filled flags are left alone here; ensure_texture clears them when a new texture takes the
  // slot.
  height_texture = nullptr;
  if (ramp_texture) ramp_texture->Release();
  ramp_texture = nullptr;
}

bool FogState::create_texture(IDirect3DTexture9** out, i32, i32) {
  if (out) *out = nullptr;
  return false;
}

bool FogState::ensure_texture(IDirect3DTexture9*& texture, i32& width, i32& height, i32& filled, i32 want_width,
                              i32 want_height) {
  if (texture && width == want_width && height == want_height) return true;
  IDirect3DTexture9* made = nullptr;
  // The old texture is released only once the new one exists, so a failure leaves texture, size
  // and filled flag as they were.
  if (!create_texture(&made, want_width, want_height)) return false;
  if (texture) texture->Release();
  texture = made;
  width = want_width;
  height = want_height;
  filled = 0;
  return true;
}

bool FogState::ensure_ramp_texture(i32 width, i32 height) {
  return ensure_texture(ramp_texture, ramp_width, ramp_height, ramp_filled, width, height);
}

bool FogState::ensure_height_texture(i32 width, i32 height) {
  return ensure_texture(height_texture, height_columns, height_rows, height_filled, width, height);
}

u32 FogState::supported_modes() {
  const D3DCAPS9& caps = sys3d.caps;
  u32 modes = 0;
  if (caps.RasterCaps & D3DPRASTERCAPS_DITHER) modes |= kModeDevice;
  // The second byte of the version is the major number: 0xFFFE0101 is 1.1 and gives 1.
  if (((caps.VertexShaderVersion >> 8) & 0xFF) >= 1 && (caps.TextureCaps & D3DPTEXTURECAPS_PERSPECTIVE))
    modes |= kModeRamp | kModeHeight;
  return modes;
}

void FogState::set_fog_constant(float x, float y, float z, float w) {
  if (!sys3d.vertex_shaders) return;
  const float v[4] = {x, y, z, w};
  sys3d.vertex_shaders->set_constant(nullptr, VSC_FOG_CONSTANT, 0, 1, v);
}

void FogState::apply(i32 mode, i32 stage, float, float, float z) {
  Sys3D& d = sys3d;
  if (!(supported_modes() & u32(mode))) {
    // A mode of 0 also ends up here. Turning off both operations keeps the stage reserved for fog
    // from affecting the draw.
    if (mode != kModeDevice && stage != -1) {
      d.set_color_op(u32(stage), D3DTOP_DISABLE);
      d.set_alpha_op(u32(stage), D3DTOP_DISABLE);
    }
    return;
  }
  if (d.applied.flags & kFeatureShaderFog) {
    // This also resets device_fog_on, so the next device-mode draw without the feature bit
    // switches the fog on again.
    disable();
    return;
  }
  switch (mode) {
    case kModeDevice: {
      if (!device_fog_on) {
        d.set_fog_enable(1);
        device_fog_on = 1;
      }
      d.set_fog_color(colour);
      if (d.caps.RasterCaps & D3DPRASTERCAPS_DITHER) {
        d.set_fog_vertex_mode(d.used_vertex_shader ? D3DFOG_NONE : D3DFOG_LINEAR);
        d.set_fog_table_mode(D3DFOG_NONE);
      }
      // Render states take 32-bit integers, so the float's bits are passed unconverted: 1.0f goes
      // in as 0x3F800000.
      d.set_fog_start(std::bit_cast<u32>(start));
      d.set_fog_end(std::bit_cast<u32>(end));
      if (d.vertex_shaders) d.vertex_shaders->dirty |= VertexShaderBuilder::kDirtyFog;
      d.set_range_fog_enable((d.caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE) ? 1 : 0);
      constants_dirty = 0;
      break;
    }
    case kModeRamp:
      if (stage < 0) return;
      if (!ramp_texture) ensure_ramp_texture(ramp_width, ramp_height);
      if (ramp_texture && !ramp_filled) fill_ramp_texture();
      if (ramp_texture && ramp_filled) {
        d.set_texture(u32(stage), ramp_texture);
        set_fog_constant(start, end, start < end ? 1 / (end - start) : 0, 0);
      }
      break;
    case kModeHeight:
      if (stage < 0) return;
      if (!height_texture) ensure_height_texture(height_columns, height_rows);
      // The table is computed for one camera height, so any change of z means a refill.
      if (height_texture && (table_height != z || !height_filled)) fill_height_texture(z);
      if (height_texture && height_filled) {
        d.set_texture(u32(stage), height_texture);
        // These undo the row layout of the table: with zmin -10 and zmax 30, height 10 gives (10 +
        // 10) / 40 = 0.5, and row 128 of 256 was filled for height 10.
        set_fog_constant(-bounds_zmin, 1 / (bounds_zmax - bounds_zmin), 1 / bounds_diagonal, 0);
      }
      break;
    default:
      break;
  }
}

void FogState::disable() {
  if (!device_fog_on) return;
  sys3d.set_fog_enable(0);
  device_fog_on = 0;
}

void FogState::begin_frame() {
  constants_dirty = 1;
  sys3d.set_fog_enable(device_fog_on);
}

void FogState::set_linear_fog(D3DCOLOR fog_colour, float fog_start, float fog_end) {
  if (fog_colour != colour || fog_start != start || fog_end != end) constants_dirty = 1;
  // Only the colour is stored in the ramp texels. The range goes out as a constant, so changing it
  // needs no refill.
  if (fog_colour != colour) {
    ramp_filled = 0;
    colour = fog_colour;
  }
  start = fog_start;
  end = fog_end;
  sys3d.set_fog_start(std::bit_cast<u32>(start));
  sys3d.set_fog_end(std::bit_cast<u32>(end));
}

void FogState::set_height_fog(D3DCOLOR fog_colour, float fog_density, float bottom, float top, const D3DVECTOR& min,
                              const D3DVECTOR& max) {
  if (fog_colour == height_colour && fog_density == density && bottom == layer_bottom && top == layer_top) return;
  height_filled = 0;
  height_colour = fog_colour;
  density = fog_density;
  layer_bottom = bottom;
  layer_top = top;

  // For a stored diagonal of 100, a new one of 80 passes both ratio tests and 70 fails the first.
  // Before any bounds are stored the diagonal is 0, which fails the second, so the first bounds
  // are taken.
  const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
  const float diag = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The table is kept for bounds that changed by less than about a quarter
  // and stay inside the stored height range.
  const bool keep = diag / bounds_diagonal >= 0.75f && bounds_diagonal / diag >= 0.75f && min.z >= bounds_zmin &&
                    max.z <= bounds_zmax && dz / (bounds_zmax - bounds_zmin) >= 0.75f;
  if (keep) return;
  bounds_zmax = max.z;
  bounds_zmin = min.z;
  bounds_diagonal = diag;
}

bool FogState::fill_ramp_texture() {
  D3DLOCKED_RECT locked{};
  if (!lock_level0(ramp_texture, ramp_width, ramp_height, locked)) {
    ramp_filled = 0;
    return false;
  }
  // Column 64 of 128 gets alpha 127 and the last column 253, so the ramp stops just short of full
  // fog.
  for (i32 y = 0; y < ramp_height; ++y)
    for (i32 x = 0; x < ramp_width; ++x) put_texel(locked, x, y, with_amount(colour, float(x) / float(ramp_width)));
  ramp_texture->UnlockRect(0);
  ramp_filled = 1;
  return true;
}

bool FogState::fill_height_texture(float z) {
  D3DLOCKED_RECT locked{};
  if (!lock_level0(height_texture, height_columns, height_rows, locked)) {
    height_filled = 0;
    return false;
  }
  const float a = layer_bottom, b = layer_top;
  // A row spans the bounds diagonal. Density 0.01 and diagonal 512 over 256 columns give 0.02 per
  // column, full fog at about column 50.
  const float k = density * bounds_diagonal / float(height_columns);
  for (i32 r = 0; r < height_rows; ++r) {
    const float h = bounds_zmin + float(r) * (bounds_zmax - bounds_zmin) / float(height_rows);
    float s, t;
    height_row(z, h, a, b, k, s, t);
    for (i32 j = 0; j < height_columns; ++j) put_texel(locked, j, r, with_amount(height_colour, s + float(j) * t));
  }
  table_height = z;
  height_texture->UnlockRect(0);
  height_filled = 1;
  return true;
}
