// The optional render surfaces, the mirror flag and the display gamma ramp.
#include <cmath>

#include "core/err.h"
#include "gfx/sys3d.h"
#include "platform/gfx/d3dx9.h"

namespace {

float clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }
i32 clamp(i32 v, i32 low, i32 high) { return v < low ? low : v > high ? high : v; }

}  // namespace

// The new surface is created before the old one is released, so a failed call leaves the old
// surface and its recorded size as they were. The TRUE argument lets the driver discard the depth
// contents once another depth surface is set.
void Sys3D::create_shadow_depth_surface(u32 width, u32 height) {
  if (!device) return;
  IDirect3DSurface9* surface = nullptr;
  HRESULT hr =
      device->CreateDepthStencilSurface(width, height, depth_format, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr);
  if (FAILED(hr)) {
    err.message("CreateDepthStencilSurface fails (%s)", error_text(hr));
    return;
  }
  safe_release(shadow_depth_surface);
  shadow_depth_surface = surface;
  shadow_depth_width = width;
  shadow_depth_height = height;
}

void Sys3D::release_shadow_depth_surface() {
  safe_release(shadow_depth_surface);
  shadow_depth_width = shadow_depth_height = 0;
}

// Replaces the old texture only after success, as the depth surface functions do. The texture has
// one mip level and the back buffer's format. Being in D3DPOOL_DEFAULT, it has to be released
// before the device can be reset, and created again afterwards.
void Sys3D::create_render_texture(u32 width, u32 height) {
  if (!device) return;
  IDirect3DTexture9* texture = nullptr;
  HRESULT hr = D3DXCreateTexture(device, width, height, 1, D3DUSAGE_RENDERTARGET, present_params.BackBufferFormat,
                                 D3DPOOL_DEFAULT, &texture);
  if (FAILED(hr)) {
    err.message("CreateTexture fails (%s)", error_text(hr));
    return;
  }
  safe_release(render_texture);
  render_texture = texture;
  render_texture_width = width;
  render_texture_height = height;
}

void Sys3D::release_render_texture() {
  safe_release(render_texture);
  render_texture_width = render_texture_height = 0;
}

void Sys3D::create_shadow_map_depth_buffer(u32 width, u32 height) {
  if (!device) return;
  IDirect3DSurface9* surface = nullptr;
  HRESULT hr =
      device->CreateDepthStencilSurface(width, height, depth_format, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr);
  if (FAILED(hr)) {
    err.message("CreateDepthStencilSurface fails (%s) for shadow_map_render_depth_buffer", error_text(hr));
    return;
  }
  safe_release(shadow_map_depth);
  shadow_map_depth = surface;
  shadow_map_depth_width = width;
  shadow_map_depth_height = height;
}

void Sys3D::release_shadow_map_depth_buffer() {
  safe_release(shadow_map_depth);
  shadow_map_depth_width = shadow_map_depth_height = 0;
}

void Sys3D::set_mirrored(u32 flag) {
  if (flag == mirrored) return;
  mirrored = flag;
  i32 options = applied.draw_options;
  // With -1 only the flag is stored. Otherwise the low four bits choose the case: options of 0x21
  // give 1, which culls clockwise faces when mirrored and counter-clockwise ones when not.
  if (options == -1) return;
  // Mirroring turns the faces round: the two cull directions change places.
  switch (options & 0xF) {
    case 0:
      set_render_state(D3DRS_CULLMODE, mirrored ? D3DCULL_CCW : D3DCULL_CW);
      break;
    case 1:
      set_render_state(D3DRS_CULLMODE, mirrored ? D3DCULL_CW : D3DCULL_CCW);
      break;
    case 2:
      set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
      break;
    default:
      break;
  }
}

void Sys3D::set_brightness(float v) { brightness = clamp(v, -1.0f, 1.0f); }
void Sys3D::set_contrast(float v) { contrast = clamp(v, 0.01f, 3.0f); }
// The lower limit keeps the exponent 1 / gamma in build_gamma_ramp finite: 0.01 gives 100. Like
// the other setters, this only stores the value; apply_gamma sends it to the device.
void Sys3D::set_gamma(float v) { gamma = clamp(v, 0.01f, 6.0f); }

void Sys3D::set_color_offsets(i32 red, i32 green, i32 blue) {
  red_offset = clamp(red, -255, 255);
  green_offset = clamp(green, -255, 255);
  blue_offset = clamp(blue, -255, 255);
}

void Sys3D::build_gamma_ramp(D3DGAMMARAMP& ramp) const {
  WORD* channels[3] = {ramp.red, ramp.green, ramp.blue};
  const i32 offsets[3] = {red_offset, green_offset, blue_offset};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) {
      // The offset shifts the input level before contrast scales it, and brightness adds up to 128
      // levels either way. Level 128 with no offset, contrast 1 and brightness 0.5 gives 192,
      // which at gamma 1 ends near 49,344.
      double v = double(i + offsets[c]) * contrast + 128.0 * brightness;
      // A negative base with a fractional exponent would make pow return NaN, so this clamp has to
      // come first.
      if (v < 0) v = 0;
      v = std::pow(v / 255.0, 1.0 / gamma);
      v *= 65535.0;
      // Levels above 255 pass through pow and are cut here, before the conversion to WORD could
      // overflow.
      channels[c][i] = v < 0 ? 0 : v > 65535.0 ? 65535 : WORD(v);
    }
  }
}

void Sys3D::apply_gamma() {
  if (!device) return;
  D3DGAMMARAMP ramp;
  build_gamma_ramp(ramp);
  device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
}

void Sys3D::reset_gamma() {
  if (!device) return;
  D3DGAMMARAMP ramp;
  // 65535 / 255 is exactly 257, so this is a straight line without rounding: level 128 gives
  // 32,896 and level 255 gives 65,535.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 65535 / 255);
  device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
}
