#pragma once
// The full-screen effects on the shared scene device: the screen surfaces
// over the device's back buffer and depth surface, the settings the effects
// read put back after each test, and helpers that fill targets and read
// pixels back.
#include <string>

#include "core/game_config.h"
#include "gfx/dynamic_texture.h"
#include "scene_device.h"

namespace scenetest {

class EffectsTest : public ViewTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles the demo pixel shaders into a folder of the test's own and
  // makes it the working folder; false without the content folder.
  bool use_demo_shaders();

  // A render-target surface of the given size standing in for the back
  // buffer the effects measure (the device keeps drawing into its own).
  void fake_back_buffer_size(u32 w, u32 h);

  // Fills the rectangle of render target 0 (the whole target with null).
  void fill(IDirect3DSurface9* target, const D3DRECT* rect, D3DCOLOR colour);
  IDirect3DSurface9* real_back_buffer() const { return back_; }

  // The colour of level 0 of a texture at (x, y) as four floats (0 to 1
  // for byte formats).
  static void texel(DynamicTexture* t, u32 x, u32 y, float out[4]);

 private:
  GameConfig saved_config_{};
  u8 saved_ps20_ = 0, saved_hdr_ = 0;
  IDirect3DSurface9* back_ = nullptr;
  IDirect3DSurface9* fake_back_ = nullptr;
  std::string home_;
};

}  // namespace scenetest
