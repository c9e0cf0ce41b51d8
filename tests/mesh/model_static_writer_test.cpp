// A plane written back as a static model stream: what is kept, in which
// order, and what the loader makes of it.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/model_test_util.h"
#include "platform/bytes.h"

namespace {

// Six vertices (x = index, y = 10 x index), three materials; the two
// triangles use material 2 (vertices 5, 3, 4) and material 0 (0, 5, 1), so
// material 1 and vertex 2 go unused.
void make_plane(Plane& p) {
  p.init(0, 0, 0, 1);
  p.set_vertex_format(1, nullptr);
  const i32 first = p.add_materials(3);
  for (i32 m = 0; m < 3; ++m) {
    PlaneMaterial& mat = p.materials[first + m];
    mat.init();
    mat.set_ambient(ColorRGBA(u8(10 * m), 20, 30, 255));
    mat.diffuse = ColorRGBA(40, u8(50 + m), 60, 255);
    mat.set_specular(ColorRGBA(70, 80, u8(90 + m), 255), 32.0f);
    mat.pass = 2;
  }
  p.materials[2].pass = 1;
  p.add_vertices(6, 0);
  auto* v = p.vertex_records<PlaneVertex1>();
  for (i32 i = 0; i < 6; ++i) {
    v[i] = PlaneVertex1{};
    v[i].position = {float(i), float(10 * i), 0};
    v[i].normal = {1, 0, 0};
    v[i].u = 0.5f * float(i);
    v[i].v = 1;
  }
  p.add_triangles(2, 0);
  p.set_triangle(0, 2, 5, 3, 4);
  p.set_triangle(1, 0, 0, 5, 1);
  p.invalidate(Plane::kChangedAll);
}

std::vector<u8> written(const Plane& p) {
  ByteWriter out;
  EXPECT_TRUE(p.write_static_v50(out));
  return out.take();
}

TEST(StaticModelWriter, KeepsUsedMaterialsAndVerticesInFirstUseOrderWithTheNodeBakedIn) {
  modeltest::Caps caps;
  TextureManager textures;
  textures.parking = 0;
  Texture2D* stone = textures.new_texture2d();
  stone->set_name("STONE");
  Plane p(1, 0);
  make_plane(p);
  p.materials[0].set_texture(0, stone);
  // A quarter turn about z, then 100 along x.
  Matrix4 m;
  matrix_rotation_z(m, 1.5707963f);
  matrix_set_translation(m, D3DVECTOR{100, 0, 0});
  p.bones[0].local = m;
  p.bones[0].invalidate();
  const std::vector<u8> bytes = written(p);

  ByteReader in(bytes.data(), bytes.size());
  EXPECT_EQ(in.take_i32(), 50);
  EXPECT_EQ(in.take_i32(), 2);  // materials
  EXPECT_EQ(in.take_i32(), 1);  // textures
  EXPECT_EQ(in.take_i32(), 0);  // levels
  // First the material the first triangle uses: the plane's material 2.
  EXPECT_EQ(in.take_i32(), 1);
  EXPECT_EQ(in.take_i32(), 3);
  float c[9];
  for (float& f : c) f = in.take_f32();
  EXPECT_FLOAT_EQ(c[0], 20.0f / 255);  // ambient red of material 2
  EXPECT_FLOAT_EQ(c[4], 52.0f / 255);  // diffuse green
  EXPECT_FLOAT_EQ(c[8], 92.0f / 255);  // specular blue
  EXPECT_EQ(in.take_u32(), 0xFFFFFFFFu) << "no texture, drawn in pass 1";
  for (u16 want : {0, 1, 2}) EXPECT_EQ(in.take_u16(), want);
  // Its vertices in first use: 5, 3, 4, turned and moved.
  const float firsts[3] = {5, 3, 4};
  for (float i : firsts) {
    const float n[3] = {in.take_f32(), in.take_f32(), in.take_f32()};
    const float pos[3] = {in.take_f32(), in.take_f32(), in.take_f32()};
    EXPECT_NEAR(n[0], 0, 1e-5f);
    EXPECT_NEAR(n[1], 1, 1e-5f);
    EXPECT_NEAR(pos[0], 100 - 10 * i, 1e-3f);
    EXPECT_NEAR(pos[1], i, 1e-3f);
    EXPECT_FLOAT_EQ(in.take_f32(), 0.5f * i);
    EXPECT_FLOAT_EQ(in.take_f32(), 1.0f);
  }
  // Then material 0 with vertices 0, 5, 1, textured, no pass-1 bit.
  EXPECT_EQ(in.take_i32(), 1);
  EXPECT_EQ(in.take_i32(), 3);
  for (float& f : c) f = in.take_f32();
  EXPECT_EQ(in.take_u32(), 0u);
  in.skip(6 + 3 * 32);
  std::string name(20, '\0');
  for (char& ch : name) ch = char(in.take_u8());
  EXPECT_EQ(name.substr(0, 5), "STONE");
  EXPECT_EQ(in.take_i32(), 0) << "names only, no image";
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.remaining(), 0u);

  // The loader takes it back: two materials, six vertices.
  Plane back(1, 0);
  ASSERT_EQ(modeltest::load_static(back, bytes), 1);
  EXPECT_EQ(back.material_count, 2);
  EXPECT_EQ(back.vertex_count, 6);
  EXPECT_EQ(back.triangle_count, 2);
  EXPECT_EQ(back.materials[1].diffuse.g, 50);
  p.materials[0].release();
}

TEST(StaticModelWriter, ABakedPlaneKeepsItsCoordinatesAndASkinnedFormatIsRefused) {
  Plane p(1, 0);
  make_plane(p);
  matrix_translation(p.bones[0].local, D3DVECTOR{100, 0, 0});
  p.bones[0].invalidate();
  p.transform_baked = 1;
  Plane back(1, 0);
  ASSERT_EQ(modeltest::load_static(back, written(p)), 1);
  const auto* v = back.vertex_records<PlaneVertex1>();
  EXPECT_FLOAT_EQ(v[0].position.x, 5);
  EXPECT_FLOAT_EQ(v[0].position.y, 50);

  Plane skinned(7, 0);
  skinned.init(0, 0, 0, 1);
  skinned.set_vertex_format(7, nullptr);
  skinned.add_vertices(3, 0);
  ByteWriter out;
  EXPECT_FALSE(skinned.write_static_v50(out));
  EXPECT_EQ(out.size(), 0u);
}

}  // namespace
