#pragma once
// FogState: turns a view's fog settings into device state. Each View3D owns
// one. Mode 2 is the device's linear fog, the one the game uses; mode 4 (a
// ramp texture) and mode 8 (a height-fog table texture) are kept, but their
// textures cannot be made, so in those modes nothing is bound and the device
// fog stays off. All device state goes through the device wrapper's caches,
// and `device_fog_on` mirrors what D3DRS_FOGENABLE was last asked to be, so
// repeated draws leave the device alone.
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class FogState {
 public:
  static constexpr i32 kModeDevice = 2;
  static constexpr i32 kModeRamp = 4;
  static constexpr i32 kModeHeight = 8;
  // Bit 0x800 of the applied feature word: the vertex program computes fog.
  static constexpr u32 kFeatureShaderFog = 0x800;

  FogState() = default;
  ~FogState() { release_textures(); }
  FogState(const FogState&) = delete;
  FogState& operator=(const FogState&) = delete;

  // Ramp 128 x 1, table 256 x 256, neither made nor filled (the creation is
  // tried); device fog off.
  void init();
  void release_textures();

  // The texture creation step. There is no format the fog shaders were
  // made for, so it always fails and leaves *out null.
  bool create_texture(IDirect3DTexture9** out, i32 width, i32 height);
  // True when the texture exists at that size; otherwise tries to make it.
  bool ensure_ramp_texture(i32 width, i32 height);
  bool ensure_height_texture(i32 width, i32 height);

  // Bit 2 with dithering in the raster caps; bits 4 and 8 with vertex
  // shaders and perspective-correct textures.
  static u32 supported_modes();

  // Before a draw, with the view's mode, the texture stage of the fog
  // texture (-1 none) and the camera target.
  void apply(i32 mode, i32 stage, float x, float y, float z);
  // Device fog off when this state had switched it on.
  void disable();
  // Start of a pass: parameters to be sent again; the device fog as kept.
  void begin_frame();

  // Stores the colour and range; start and end are sent at once.
  void set_linear_fog(D3DCOLOR fog_colour, float fog_start, float fog_end);
  // Stores the height-fog parameters; the table is made again for them, and
  // the bounds it is made for follow the scene's when those changed much.
  void set_height_fog(D3DCOLOR fog_colour, float fog_density, float bottom, float top, const D3DVECTOR& min,
                      const D3DVECTOR& max);

  // Fill the texture held (A8R8G8B8, at least the stored size). A failed
  // lock leaves the filled flag at 0 so the fill is tried again.
  bool fill_ramp_texture();
  bool fill_height_texture(float z);

  // Fields, in order.
  IDirect3DTexture9* height_texture = nullptr;
  i32 height_rows = 0;
  i32 height_columns = 0;
  i32 height_filled = 0;
  D3DCOLOR height_colour = 0;
  float layer_bottom = 0;
  float density = 0;
  float layer_top = 0;
  float bounds_zmin = 0, bounds_zmax = 0;
  float bounds_diagonal = 0;
  float table_height = 0;
  IDirect3DTexture9* ramp_texture = nullptr;
  i32 ramp_height = 0;
  i32 ramp_width = 0;
  i32 ramp_filled = 0;
  D3DCOLOR colour = 0;
  u8 constants_dirty = 0;
  u8 device_fog_on = 0;
  float start = 0, end = 0;

 private:
  bool ensure_texture(IDirect3DTexture9*& texture, i32& width, i32& height, i32& filled, i32 want_width,
                      i32 want_height);
  void set_fog_constant(float x, float y, float z, float w);
};
