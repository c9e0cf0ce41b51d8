// The sky of a city's scene, from the sky model named by the light files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "gfx/color_rgba.h"
#include "gfx/sys3d.h"
#include "gfx/texture_manager.h"
#include "mesh/model_file.h"
#include "mesh/plane_material.h"
#include "platform/ascii_text.h"
#include "scene/light_keyframe.h"
#include "scene/scene.h"
#include "scene/sky_box.h"
#include "world/city/city_map.h"

namespace {

constexpr float kSkyHalf = 1000.0f;
constexpr u32 kAllFaces = 63;
constexpr u32 kSkyMode = 23, kSkyBlend = 2;
constexpr u32 kLayerMode = 0x20022, kLayerBlend = 9;

// Loads a static model into the sky mesh; a missing or refused file leaves
// it empty.
void load_sky_model(SkyBox& sky, const std::string& path, u32 shade_mode, u32 blend) {
  // The image is declared before the file that opens on its bytes, so it is destroyed after it.
  std::vector<u8> image;
  FileMem file;
  if (!read_model_file(path.c_str(), image) || image.empty() || !file.open_mem(image.data(), u32(image.size()), 0, 0) ||
      sky.load_static(file, 0) != 1) {
    sky.init(0);
    return;
  }
  for (i32 m = 0; m < sky.material_count; ++m) {
    sky.materials[m].shade_mode = shade_mode;
    sky.materials[m].effect = blend;
  }
}

// A texture that cannot be had leaves the material as it was. The reference from get_texture is
// given back once the material has been handed the texture.
void set_sky_texture(PlaneMaterial& m, const char* name, i32 kind) {
  Texture* t = texture_manager.get_texture(name, kind, 0, 0);
  if (!t) return;
  m.set_texture(0, t);
  texture_manager.release_texture(t);
}

}  // namespace

// Picks the best sky the device can show: the named model with vertex shaders, else one cube
// texture, else six flat textures. The last two use the SKY1 textures whatever model is named, so
// there the name only decides whether there is a sky and which cloud layer belongs to it.
void CityMap::set_sky(const char* sky_name, Scene* scene) {
  // The name comes from a fixed field and may fill it.
  const std::string name = sky_name ? std::string(sky_name, strnlen(sky_name, LightKeyframe::kNameSize)) : "";
  if (name.empty() || equal_nocase(name.c_str(), "none")) {
    scene->set_sky_box(nullptr);
    return;
  }

  auto* sky = new SkyBox;
  if (sys3d.use_vertex_shaders) {
    load_sky_model(*sky, name, kSkyMode, kSkyBlend);
    sky->set_flag_bit3(true);
  } else if (sys3d.can_cube_map()) {
    sky->init(1);
    const i32 m = sky->add_materials(1);
    sky->materials[m].effect = kSkyBlend;
    set_sky_texture(sky->materials[m], "SKY1", TextureManager::kKindCube);
    sky->build(kSkyHalf, u16(m), kAllFaces);
  } else {
    sky->init(0);
    const i32 first = sky->add_materials(6);
    for (i32 i = 0; i < 6; ++i) {
      char texture[8];
      // Runs from SKY11 for i = 0 to SKY16 for i = 5, five characters that fit the buffer with
      // their terminator. The six materials lie in a row from first, the index given to build.
      std::snprintf(texture, sizeof texture, "SKY1%d", int(i + 1));
      sky->materials[first + i].effect = kSkyBlend;
      set_sky_texture(sky->materials[first + i], texture, TextureManager::kKind2D);
    }
    sky->build(kSkyHalf, u16(first), kAllFaces);
  }
  sky->invalidate(Plane::kChangedAll);
  sky->group_triangles_by_material(true);
  scene->set_sky_box(sky);

  const size_t dot = name.find(".smo");
  std::string layer_name = name;
  // Turns day.smo into daya.smo. The search for .smo respects case, so a name ending in .SMO gets
  // no cloud layer.
  if (dot != std::string::npos) layer_name.replace(dot, 4, "a.smo");
  if (dot == std::string::npos || !model_file_exists(layer_name.c_str())) {
    scene->set_sky_layer(nullptr);
    return;
  }
  auto* layer = new SkyBox;
  if (sys3d.use_vertex_shaders) load_sky_model(*layer, layer_name, kLayerMode, kLayerBlend);
  layer->set_flag_bit4(true);
  // White with alpha 128 of 255, so about half opaque.
  const u8 white_half[4] = {255, 255, 255, 128};
  ColorRGBA colour(0, 0, 0, 0);
  colour.from_bgra(white_half);
  layer->set_color(colour);
  layer->invalidate(Plane::kChangedAll);
  layer->group_triangles_by_material(true);
  scene->set_sky_layer(layer);
}
