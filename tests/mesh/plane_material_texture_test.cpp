// Materials count their stage textures through the texture manager.
#include <gtest/gtest.h>

#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane_material.h"

TEST(PlaneMaterialTextures, StagesHoldManagerReferences) {
  TextureManager m;
  m.parking = 0;
  Texture2D* t = m.new_texture2d();
  t->set_name("stone");
  PlaneMaterial a{}, b{};
  a.init();
  b.init();
  a.set_texture(0, t);
  a.set_texture(3, t);
  EXPECT_EQ(t->ref_count, 3);
  b.assign(a);
  EXPECT_EQ(t->ref_count, 5);
  a.release();
  b.release();
  EXPECT_EQ(t->ref_count, 1);
  // The last reference goes back through the manager, which frees it.
  m.release_texture(t);
  EXPECT_EQ(m.find_texture("stone"), nullptr);
  EXPECT_EQ(m.named.size(), 0);
}
