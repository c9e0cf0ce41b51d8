// The sky of a city's scene from the light files' sky name: the model on a
// device with vertex shaders, the cube or six-faced box of the SKY1
// textures otherwise, and the cloud layer beside the model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/sys3d.h"
#include "gfx/tex_dir.h"
#include "gfx/texture.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/model_writer.h"
#include "lib/texture_source.h"
#include "mesh/plane_material.h"
#include "scene/light_keyframe.h"
#include "scene/scene.h"
#include "scene/sky_box.h"
#include "support/test_support.h"
#include "terrain_picture.h"
#include "world/city/city_map.h"

namespace {

// A static model of one quad per material, with `materials` materials.
std::vector<u8> sky_model(int materials) {
  kvtools::ModelDescription d;
  for (int m = 0; m < materials; ++m) {
    kvtools::ModelMaterial mat;
    mat.geometry.vertices.resize(4);
    const float corners[4][3] = {{-10, 5, -10}, {10, 5, -10}, {-10, 5, 10}, {10, 5, 10}};
    for (int v = 0; v < 4; ++v) std::memcpy(mat.geometry.vertices[size_t(v)].position, corners[v], sizeof corners[v]);
    mat.geometry.triangles = {{0, 1, 2}, {2, 1, 3}};
    d.materials.push_back(mat);
  }
  return kvtools::write_model(d);
}

// A texture of one colour, 2D or cube, in TEXTURE/.
void write_sky_texture(const std::string& name, const char* ext, int r, int g, int b, bool cube) {
  const std::string text = "size 8 8\nfill " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
                           " 255\nlevels 1\n" + (cube ? "cube\n" : "");
  kvtest::write_file("TEXTURE/" + name + ext, kvtools::encode_texture(kvtools::parse_texture_source(text), ext));
}

class SkySetupTest : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    dir_ = kvtest::fresh_dir("sky_setup");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    saved_caps_ = sys3d.caps;
    saved_shaders_ = sys3d.use_vertex_shaders;
    write_sky_texture("SKY1", ".dds", 40, 90, 200, true);
    for (int i = 1; i <= 6; ++i) write_sky_texture("SKY1" + std::to_string(i), ".tga", 10 * i, 0, 0, false);
    kvtest::write_file("SKY/CLEAR.smo", sky_model(2));
    kvtest::write_file("SKY/CLEARa.smo", sky_model(1));
    kvtest::write_file("SKY/BARE.smo", sky_model(1));
    tex_dir.init();
    texture_manager.init();
    scene_.init();
  }
  void TearDown() override {
    scene_.deinit();
    texture_manager.deinit();
    tex_dir.deinit();
    sys3d.caps = saved_caps_;
    sys3d.use_vertex_shaders = saved_shaders_;
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  static void device(bool shaders, bool cube) {
    sys3d.use_vertex_shaders = shaders ? 1 : 0;
    if (cube)
      sys3d.caps.TextureCaps |= D3DPTEXTURECAPS_CUBEMAP;
    else
      sys3d.caps.TextureCaps &= ~DWORD(D3DPTEXTURECAPS_CUBEMAP);
  }
  static const char* stage0(const PlaneMaterial& m) { return m.textures[0] ? m.textures[0]->name : ""; }

  std::string dir_;
  Scene scene_;
  CityMap map_;
  D3DCAPS9 saved_caps_{};
  u32 saved_shaders_ = 0;
};

}  // namespace

TEST_F(SkySetupTest, NoneRemovesTheSkyAndKeepsTheLayer) {
  device(false, true);
  map_.set_sky("SKY\\CLEAR.smo", &scene_);
  ASSERT_NE(scene_.sky_box, nullptr);
  SkyBox* layer = scene_.sky_layer;
  ASSERT_NE(layer, nullptr);
  for (const char* none : {"NONE", "none", "", static_cast<const char*>(nullptr)}) {
    map_.set_sky(none, &scene_);
    EXPECT_EQ(scene_.sky_box, nullptr);
    EXPECT_EQ(scene_.sky_layer, layer);
  }
}

// Without vertex shaders: one cube-mapped material of SKY1, and the layer
// of an existing X a.smo set but empty, half-transparent white, flag 16.
TEST_F(SkySetupTest, CubeSkyWithAnEmptyLayer) {
  device(false, true);
  map_.set_sky("SKY\\CLEAR.smo", &scene_);
  const SkyBox* sky = scene_.sky_box;
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->cube_mapped, 1);
  EXPECT_EQ(sky->vertex_count, 8);
  EXPECT_EQ(sky->triangle_count, 12);
  EXPECT_FLOAT_EQ(sky->half_size, 1000.0f);
  ASSERT_EQ(sky->material_count, 1);
  EXPECT_EQ(sky->materials[0].effect, 2u);
  EXPECT_EQ(sky->materials[0].pass, 1u);
  EXPECT_STREQ(stage0(sky->materials[0]), "SKY1");
  EXPECT_FALSE(sky->flag_bit3());

  const SkyBox* layer = scene_.sky_layer;
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->vertex_count, 0);
  EXPECT_TRUE(layer->flag_bit4());
  EXPECT_EQ(layer->color, ColorRGBA(255, 255, 255, 128));
}

TEST_F(SkySetupTest, SixFacesTakeSky11To16InOrder) {
  device(false, false);
  map_.set_sky("SKY\\BARE.smo", &scene_);
  const SkyBox* sky = scene_.sky_box;
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->cube_mapped, 0);
  ASSERT_EQ(sky->material_count, 6);
  EXPECT_EQ(sky->triangle_count, 12);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(stage0(sky->materials[i]), ("SKY1" + std::to_string(i + 1)).c_str());
    EXPECT_EQ(sky->materials[i].effect, 2u);
  }
  // Triangles grouped by material: face k uses material k.
  for (int t = 0; t < 12; ++t) EXPECT_EQ(sky->triangle_materials[t], t / 2);
  // BARE.smo has no BAREa.smo: no layer, and an earlier one goes.
  EXPECT_EQ(scene_.sky_layer, nullptr);
}

// With vertex shaders the sky is the model itself, and the layer model
// gets the layer's render mode and blend mode.
TEST_F(SkySetupTest, VertexShadersLoadTheModels) {
  device(true, true);
  map_.set_sky("SKY\\CLEAR.smo", &scene_);
  const SkyBox* sky = scene_.sky_box;
  ASSERT_NE(sky, nullptr);
  ASSERT_EQ(sky->material_count, 2);
  EXPECT_EQ(sky->triangle_count, 4);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(sky->materials[m].shade_mode, 23u);
    EXPECT_EQ(sky->materials[m].effect, 2u);
  }
  EXPECT_TRUE(sky->flag_bit3());
  const SkyBox* layer = scene_.sky_layer;
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->material_count, 1);
  EXPECT_EQ(layer->materials[0].shade_mode, 0x20022u);
  EXPECT_EQ(layer->materials[0].effect, 9u);
  EXPECT_TRUE(layer->flag_bit4());
  EXPECT_EQ(layer->color, ColorRGBA(255, 255, 255, 128));
}

// Names the layer search does not take: ".SMO" (the search counts case),
// no extension at all, a model that is missing, and a name that fills its
// whole field without an end.
TEST_F(SkySetupTest, NamesWithoutALayer) {
  device(true, true);
  map_.set_sky("SKY\\CLEAR.smo", &scene_);
  ASSERT_NE(scene_.sky_layer, nullptr);
  map_.set_sky("SKY\\CLEAR.SMO", &scene_);
  EXPECT_EQ(scene_.sky_layer, nullptr);
  EXPECT_NE(scene_.sky_box, nullptr);

  map_.set_sky("SKY\\CLEAR", &scene_);
  ASSERT_NE(scene_.sky_box, nullptr);
  EXPECT_EQ(scene_.sky_box->vertex_count, 0);  // no such file: an empty sky
  EXPECT_EQ(scene_.sky_layer, nullptr);

  char field[LightKeyframe::kNameSize + 8];
  std::memset(field, 'x', sizeof field);
  map_.set_sky(field, &scene_);
  ASSERT_NE(scene_.sky_box, nullptr);
  EXPECT_EQ(scene_.sky_box->vertex_count, 0);
  EXPECT_EQ(scene_.sky_layer, nullptr);
}

// Drawn by the scene's frame: the cube sky shows SKY1's colour straight
// ahead.
TEST_F(SkySetupTest, CubeSkyShowsItsColourAhead) {
  device(false, true);
  map_.set_sky("SKY\\BARE.smo", &scene_);
  citytest::PictureView picture;
  picture.start(scene_, 0xFF000000u);
  Camera3D c;
  c.dist = 0;
  picture.view.set_camera(&c);
  picture.view.render(1);
  const u32 v = citytest::PictureView::pixel(320, 240);
  picture.stop();
  EXPECT_NEAR(int(v >> 16 & 0xFF), 40, 6) << std::hex << v;
  EXPECT_NEAR(int(v >> 8 & 0xFF), 90, 6) << std::hex << v;
  EXPECT_NEAR(int(v & 0xFF), 200, 6) << std::hex << v;
}
