// How the settings reach the device and the views: the texture filter, the
// terrain detail and GameConfig::apply.
#include <algorithm>

#include "app/seams/city_view_seam.h"
#include "app/seams/scene_seam.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "core/view_focus.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"
#include "gfx/video_config.h"

// Changes only the fields unless apply_now is set, so several settings can be changed before one
// later apply.
void GameConfig::set_texture_filter(u8 mode, u32 anisotropy, u8 apply_now) {
  texture_filter = mode;
  if (anisotropy != 0xFFFFFFFFu) {
    u32 device_max = sys3d.caps.MaxAnisotropy;
    u32 v = anisotropy < device_max ? anisotropy : device_max;
    // The field is one byte, so a larger device maximum is held at 255 instead of wrapping round.
    max_anisotropy = u8(v > 255 ? 255 : v);
  }
  if (apply_now) apply_texture_filter();
}

// The level is compared and stored as a byte, so -1 is kept as 255. The signed test for 1 to 3
// then leaves water_detail alone.
void GameConfig::set_terrain_detail(i8 level_asked, u8 refresh) {
  if (u8(level_asked) == terrain_detail) return;
  terrain_detail = u8(level_asked);
  if (level_asked >= 1 && level_asked <= 3) water_detail = 2;
  if (refresh) city_view_seam().refresh_terrain();
}

void GameConfig::apply_texture_filter() {
  u32 mag = D3DTEXF_LINEAR, min = D3DTEXF_LINEAR, mip = D3DTEXF_LINEAR, aniso = 1;
  if (texture_filter == 0) {
    mip = D3DTEXF_POINT;
  } else if (texture_filter == 2) {
    // Magnification and minification are separate capabilities, so a device with only one of them
    // gets anisotropic filtering for that one and linear for the other.
    u32 filter_caps = sys3d.caps.TextureFilterCaps;
    if (filter_caps & D3DPTFILTERCAPS_MAGFANISOTROPIC) mag = D3DTEXF_ANISOTROPIC;
    if (filter_caps & D3DPTFILTERCAPS_MINFANISOTROPIC) min = D3DTEXF_ANISOTROPIC;
    // Direct3D counts anisotropy from 1, so a stored 0 must be raised.
    aniso = max_anisotropy < 1 ? 1 : max_anisotropy;
  }
  // Preset 0 is the one the player's setting drives.
  for (u32 stage = 0; stage < 8; ++stage) sys3d.set_filter_preset_entry(stage, 0, mag, min, mip, aniso);
}

void GameConfig::apply() {
  CityViewSeam& city = city_view_seam();
  apply_texture_filter();

  // Presets 0 and 1 are rated for darker displays.
  float b = 0.0f, c = 1.0f, g = gamma;
  if (video_preset <= 1) {
    b = -0.2f;
    c = 1.3f;
    g = 1.2f + gamma - 1.0f;
  }
  sys3d.set_brightness(b);
  sys3d.set_contrast(c);
  sys3d.set_gamma(std::clamp(g, 0.5f, 2.0f));
  sys3d.apply_gamma();

  hdr_param2 = std::clamp(0.36f + hdr_param2_offset, 0.01f, 7.2f);
  // HDR overrides the multisample choice in video_config. Switching HDR off later does not bring
  // the old values back here.
  if (hdr_enabled) {
    video_config.multisample = 0;
    video_config.multisample_level = 0;
  }

  bool request = false;
  if (shader_level == 1) {
    shader_switch1 = 1, shader_switch2 = 0, shader_switch3 = 1;
    request = true;
  } else if (shader_level == 2) {
    shader_switch1 = shader_switch2 = shader_switch3 = 1;
    request = true;
  } else {
    // A shader_level other than 1 or 2 clears all three switches, though target_effects can still
    // raise the request below.
    shader_switch1 = shader_switch2 = shader_switch3 = 0;
  }
  if (target_effects > 0) request = true;
  sys3d.set_shader_request(request ? 1 : 0);

  bool view_3d = view_focus().city_3d_view;
  bool reflection_pass = false;
  if (view_3d) {
    static constexpr u8 kReflect[4] = {0, 1, 1, 1};
    static constexpr u8 kDetail[4] = {0, 1, 2, 3};
    // Limits the index to the four table rows. Quality 2 gives reflection 1, detail 2 and a
    // reflection pass; quality 1 gives reflection 1 and detail 1 without the pass.
    u8 q = water_quality > 3 ? 3 : water_quality;
    water_reflect = kReflect[q];
    water_detail = kDetail[q];
    reflection_pass = q >= 2;
    scene_seam().set_water_reflection_pass(reflection_pass);
    int surfaces = city.rebuild_water_surfaces();
    if (surfaces > 0) city.refresh();
  }

  bool in_restaurant = view_focus().restaurant_shown();
  // The shown view decides which detail counts, so apply has to run again after a switch between
  // restaurant and city for the other one to take effect.
  u8 detail = in_restaurant ? interior_detail : city_detail;
  set_quality_level(detail);
  if (view_3d) {
    static constexpr int kShadowMapSize[5] = {512, 512, 1024, 1024, 2048};
    // The size follows the detail asked for, not the level limited by max_quality_level. The index
    // is cut here because set_quality_level clamps only its own copy.
    scene_seam().set_shadow_map_size(kShadowMapSize[detail > 4 ? 4 : detail]);
  }

  if (view_3d) {
    bool terrain_pass = terrain_detail >= 1 && terrain_detail <= 3;
    city.set_terrain_pass(terrain_pass);
    // Terrain levels 1 to 3 force detail 2, even where water quality 3 had set 3.
    if (terrain_pass) water_detail = 2;
    if (!reflection_pass && !terrain_pass) water_detail = 0;
  }

  // The engine start's visibility of the interior extras.
  const u8 extras = in_restaurant ? (interior_extras >= 1 ? 1 : 0) : 1;
  // Outside the restaurant both kinds are shown whatever interior_extras says. This overwrites a
  // toggle made with the Ctrl+1 hotkey.
  kind_visible[40] = kind_visible[41] = extras;

  if (view_3d) {
    scene_seam().set_extra_pass(target_effects > 0);
    scene_seam().set_render_target_quality(target_effects == 2 ? 1 : 2);
  }

  if (sys3d.pixel_shaders) sys3d.pixel_shaders->take_settings();
  if (sys3d.vertex_shaders) sys3d.vertex_shaders->reset();
}
