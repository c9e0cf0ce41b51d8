// The small scene of the menu mode, built over the demo textures and model.
#include "app/vga_buf.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/table_fixture.h"
#include "lib/model_source.h"
#include "lib/texture_source.h"
#include "mesh/plane.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/scene_sector.h"
#include "scene/sky_box.h"

namespace {

// The scene and its view are program-wide objects, so each test has to leave them as it found
// them. The fixture empties the scene, and the test body puts the view back itself.
class MenuSceneTest : public tabletest::TexturedTablesTest {
 protected:
  // The scene is emptied before the base class tears down, while the textures the base fixture
  // manages are still there for it to let go of.
  void TearDown() override {
    world_scene.clear(nullptr);
    TexturedTablesTest::TearDown();
  }
  // The last extension picks the builder: "TABLE-026.SMO.model" ends in ".model" and goes to the
  // model builder, while "TEST.TGA.texgen" goes to the texture builder.
  static void build_demo(const std::string& source, const std::string& out) {
    const auto path = gametest::source_dir() / "content" / source;
    kvtest::write_file(
        out, path.extension() == ".model" ? kvtools::build_model_source(path) : kvtools::build_texture_source(path));
  }
};

TEST_F(MenuSceneTest, LightsSkyFloorAndTable) {
  build_demo("TEXTURE/MISC/TEST.TGA.texgen", "TEXTURE/MISC/TEST.TGA");
  build_demo("TEXTURE/MISC/TRANS1.TGA.texgen", "TEXTURE/MISC/TRANS1.TGA");
  build_demo("TEXTURE/ITEM/wood.TGA.texgen", "TEXTURE/ITEM/wood.TGA");
  build_demo("MODEL/INTERIOR/ITEM/TABLE-026.SMO.model", "MODEL/INTERIOR/ITEM/TABLE-026.SMO");
  start_textures();
  // The world view is the program's; put back what the menu scene sets.
  struct ViewBack {
    // Must stay the first member: the initialisers below read through it, and members are
    // initialised in the order they are declared.
    View3D& v;
    VgaBuf *colour = v.colour_surface, *depth = v.depth_surface;
    i32 x1 = v.x1, y1 = v.y1, x2 = v.x2, y2 = v.y2;
    float near = v.near, far_persp = v.far_perspective, far_ortho = v.far_orthographic;
    // Runs when the test body is left, also when a failed ASSERT returns early, and so before
    // TearDown.
    ~ViewBack() {
      v.colour_surface = colour, v.depth_surface = depth;
      v.set_viewport(colour, depth, x1, y1, x2, y2);
      v.near = near, v.far_perspective = far_persp, v.far_orthographic = far_ortho;
      v.invalidate();
    }
  } view_back{world_view3d};

  world_scene.add_sector();  // whatever was there goes
  game.build_menu_scene();
  // The vectors compare exactly, without a tolerance; all three distances are whole numbers a
  // float holds exactly.
  const std::vector<float> projection{world_view3d.near, world_view3d.far_perspective, world_view3d.far_orthographic};
  EXPECT_EQ(projection, (std::vector<float>{1.0f, 2049.0f, 16385.0f}));
  EXPECT_EQ(world_view3d.colour_surface, &back_buffer);
  EXPECT_EQ(world_view3d.width, screen_layout.view_x2 - screen_layout.view_x1 + 1);
  ASSERT_EQ(world_scene.get_light_count(), 3);
  EXPECT_EQ(world_scene.get_light(0)->type, 2u);
  EXPECT_EQ(world_scene.get_light(1)->type, 4u);
  EXPECT_EQ(world_scene.get_light(2)->type, 1u);
  ASSERT_NE(world_scene.sky_box, nullptr);
  EXPECT_EQ(world_scene.sky_box->triangle_count, 12);
  EXPECT_FLOAT_EQ(world_scene.sky_box->half_size, 500);
  // Had the sector added before the build survived, the count would be 3. Sectors are numbered
  // from 1, lights from 0.
  ASSERT_EQ(world_scene.get_sector_count(), 2);
  const Plane* floor = world_scene.get_sector(1)->main_plane;
  ASSERT_NE(floor, nullptr);
  EXPECT_NE(floor->materials[0].textures[0], nullptr);
  EXPECT_NE(floor->materials[0].textures[1], nullptr);
  const Plane* table = world_scene.get_sector(2)->main_plane;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->material_count, 2);
  EXPECT_TRUE(world_scene.has_sector_tree());

  // Built again, the scene is replaced rather than added to.
  game.build_menu_scene();
  EXPECT_EQ(world_scene.get_light_count(), 3);
  EXPECT_EQ(world_scene.get_sector_count(), 2);
}

}  // namespace
