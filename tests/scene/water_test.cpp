// Water surfaces: the grid mesh, names and tiles, the material by the water
// settings with the demo texture effects, shared reflection textures, the
// see-through window, emitters, and the manager's records.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/view_focus.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/particle_script_archive.h"
#include "lib/script_archive.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/light_sys.h"
#include "scene/particle_script_res.h"
#include "scene/scene.h"
#include "scene/scene_link.h"
#include "scene/scene_sector.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "scene_device.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

using namespace scenetest;

namespace {

// Fixture for water tests on a headless device. The settings, effect library, water manager and
// view focus it touches are globals that outlive a test, so SetUp prepares them and TearDown puts
// them back.
class WaterTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    saved_detail_ = game_config.water_detail;
    saved_reflect_ = game_config.water_reflect;
    const std::string source = kvtest::source_dir();
    kvtest::write_file("RESOURCE/texteff.res", kvtools::pack_script_folder(std::filesystem::path(source) /
                                                                           "content/RESOURCE/texteff.res.scripts"));
    // Loads the effects from the archive written just above, so the write has to come first. The
    // tests look effects up by name while they build their tables.
    tex_effect_res.init();
    water_sys.reset_reflections();
    scene.init();
  }
  // The water records go before the scene, because each surface points at a mesh that its sector
  // owns.
  void TearDown() override {
    reset_view_focus();
    water_sys.clear();
    scene.deinit();  // with the water meshes its sectors own
    tex_effect_res.deinit();
    game_config.water_detail = saved_detail_;
    game_config.water_reflect = saved_reflect_;
    DeviceTest::TearDown();
  }

  // Changes the configuration only. A surface picks its material when it is added, so call this
  // before add; a surface that already exists follows only after a refresh.
  void settings(u8 detail, u8 reflect) {
    game_config.water_detail = detail;
    game_config.water_reflect = reflect;
  }
  // A surface from (x1, y1) to (x2, y2) at height z.
  WaterSurface* add(float x1, float y1, float x2, float y2, float z, const char* bump = "WaterBump",
                    const char* env = "spheremap", i32 tile = 1024) {
    // Both corners get the same z, so the surface is flat. The single tile value serves both
    // texture directions, and 77 is a marker that a test reads back as creator_value.
    const i32 r = water_sys.add(x1, y1, z, x2, y2, z, 0, sector(), 0, 0, 1, 0, 0, env, bump, tile, tile, 77);
    return water_sys[r];
  }
  // A sector of its own for every surface: a sector holds one main mesh.
  SceneSector* sector() {
    SceneSector* s = scene.add_sector();
    const float box[6] = {-10000, -10000, -1000, 10000, 10000, 1000};
    s->init(box);
    return s;
  }
  static u32 effect(const char* name) { return u32(tex_effect_res.find_effect(name)) | WaterSurface::kEffectWord; }
  // Needs a surface with a mesh: one added without a sector has a null plane and a material index
  // of -1.
  static PlaneMaterial& material(WaterSurface* s) { return s->plane->materials[s->material]; }
  // The colour is packed with alpha in its top byte, so 0xFF415033 gives 255.
  static u8 alpha(WaterSurface* s, i32 vertex) {
    return u8(s->plane->vertex_records<PlaneVertex2>()[vertex].color >> 24);
  }

  // The city view shown, its camera looking at `target`; or another view.
  static void look_at(const Vector3& target, bool city = true) {
    // Only stores the focus. Windows move at the next water_sys.update(), and TearDown resets the
    // focus for the following test.
    ViewFocus focus;
    focus.view_mode = city ? ViewFocus::kCityView : ViewFocus::kPlaceView;
    focus.camera.x = target.x, focus.camera.y = target.y, focus.camera.z = target.z;
    set_view_focus(focus);
  }

  Scene scene;

 private:
  u8 saved_detail_ = 0, saved_reflect_ = 0;
};

// Lines per side are the whole 512-unit cells plus two, stretched to fit: 1024 holds two cells and
// gives 4 columns, 511 holds none and gives 2 rows. Even a surface of no size keeps 2 x 2
// vertices, and so two triangles.
TEST_F(WaterTest, TheGridHasOneLineMoreThanWhole512UnitCellsFit) {
  settings(0, 0);
  struct Case {
    float x1, y1, x2, y2;
    i32 cols, rows;
  } cases[] = {
      {0, 0, 300, 300, 2, 2},
      {0, 0, 1024, 511, 4, 2},
      {100, 100, 100, 100, 2, 2},
      {1024, 600, 0, 0, 4, 3},  // corners the other way round
  };
  for (const Case& c : cases) {
    // The bump name "none" matters here: with an ordinary name the tile of 256 would be replaced
    // by 1024 and the texture coordinates below would not match.
    WaterSurface* s = add(c.x1, c.y1, c.x2, c.y2, 50, "none", "env", 256);
    // The sector owns the mesh, with radius 0: never culled by the frustum.
    ASSERT_NE(s->sector, nullptr);
    EXPECT_EQ(s->sector->main_plane, s->plane);
    EXPECT_EQ(s->sector->sphere[3], 0.0f);
    const WaterSurface::Grid g = s->grid();
    EXPECT_EQ(g.cols, c.cols) << c.x2;
    EXPECT_EQ(g.rows, c.rows) << c.x2;
    Plane& p = *s->plane;
    ASSERT_EQ(p.vertex_count, g.cols * g.rows);
    EXPECT_EQ(p.triangle_count, 2 * (g.cols - 1) * (g.rows - 1));
    EXPECT_EQ(p.vertex_format, 2);
    EXPECT_EQ(p.owner_kind, 3u);
    EXPECT_EQ(p.owner, s);
    const auto* v = p.vertex_records<PlaneVertex2>();
    const PlaneVertex2& last = v[p.vertex_count - 1];
    // The last vertex lies at the larger corner even when the corners are given in reverse, as in
    // the fourth case.
    EXPECT_FLOAT_EQ(last.position.x, std::max(c.x1, c.x2));
    EXPECT_FLOAT_EQ(last.position.z, 50);
    // The texture repeats every tile units: a width of 300 at a tile of 256 ends at about 1.17.
    EXPECT_FLOAT_EQ(last.uv[0][0], s->grid().dx * float(g.cols - 1) / 256);
    EXPECT_FLOAT_EQ(last.uv[0][1], (s->box_max.y - s->box_min.y) / 256);
    EXPECT_EQ(v[0].normal.z, 1.0f);
  }
  // The offset moves the box and every vertex.
  const i32 r = water_sys.add(0, 0, 5, 600, 600, 5, 0, sector(), 1000, 2000, 0, 0, 0, "env", "none", 512, 512, 0);
  EXPECT_FLOAT_EQ(water_sys[r]->box_min.x, 1000);
  EXPECT_FLOAT_EQ(water_sys[r]->plane->vertex_records<PlaneVertex2>()[0].position.y, 2000);
  // A surface too large for 65,535 vertices takes the smallest cell that fits.
  WaterSurface* big = add(0, 0, 200000, 200000, 0);
  // At 512 units a side would take 390 + 2 = 392 lines, 153,664 vertices. A cell of 788 gives 253
  // + 2 = 255 lines and 65,025 vertices, while 787 gives 256 lines and 65,536, one too many.
  const WaterSurface::Grid g = big->grid();
  EXPECT_LE(g.cols * g.rows, Plane::kMaxVertices);
  EXPECT_GT(big->cell, 512);
  const i32 smaller = i32(200000 / i32(big->cell - 1) + 2);
  EXPECT_GT(smaller * smaller, Plane::kMaxVertices);
}

TEST_F(WaterTest, NamesAndTilesAreKeptOnlyForNoneAndSNames) {
  settings(0, 0);
  struct Case {
    const char* bump;
    const char* env;
    i32 tile;
  } cases[] = {
      {"none", "lake", 300},   {"NONE", "lake", 300},        {"s_Lake", "lake", 300},
      {"S_Lake", "lake", 300}, {"Ocean", "spheremap", 1024}, {"", "spheremap", 1024},
  };
  // Each surface is added with "lake" and 300. Those survive for "none" and for the "s_" prefix,
  // in either letter case; a name such as "Ocean" brings back the default names and tile.
  for (const Case& c : cases) {
    WaterSurface* s = add(0, 0, 100, 100, 0, c.bump, "lake", 300);
    EXPECT_STREQ(s->env_texture, c.env) << c.bump;
    // A tile of 1024 marks the rows that fall back to defaults, which works because 300 is what
    // was passed in.
    EXPECT_STREQ(s->bump_effect, c.tile == 1024 ? "WaterBump" : c.bump);
    EXPECT_EQ(s->tile_u, c.tile);
    EXPECT_EQ(s->tile_v, c.tile);
    EXPECT_EQ(s->active, 1);
    EXPECT_EQ(s->creator_value, 77u);
  }
}

TEST_F(WaterTest, TheMaterialFollowsTheWaterSettings) {
  const DWORD saved_caps = sys3d.caps.TextureCaps;
  const u32 saved_bump = sys3d.use_bump_env_map;
  // Both capabilities are forced on so that the table does not depend on the device running the
  // test. They are restored at the end, since sys3d outlives it.
  sys3d.use_bump_env_map = 1;
  sys3d.caps.TextureCaps |= D3DPTEXTURECAPS_CUBEMAP;
  struct Case {
    u8 detail, reflect;
    u32 shade_mode, blend;
    bool reflection;
    u32 mode;
    D3DCOLOR colour;
  } cases[] = {
      {0, 1, effect("WaterNormal"), 10, false, 0, 0xFF415033},
      {1, 0, effect("WaterNormal"), 10, false, 0, 0xFF415033},
      {1, 1, effect("WaterBump"), 10, false, 2, 0xFF415033},
      {2, 0, WaterSurface::kPlainReflectionWord, 15, true, 0, 0xFFFFFFFF},
      {2, 1, effect("WaterBumpR"), 15, true, 2, 0xFFFFFFFF},
      {3, 1, effect("WaterBumpRH"), 15, true, 2, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    settings(c.detail, c.reflect);
    WaterSurface* s = add(0, 0, 100, 100, 0);
    PlaneMaterial& m = material(s);
    EXPECT_EQ(m.shade_mode, c.shade_mode) << int(c.detail) << int(c.reflect);
    EXPECT_EQ(m.effect, c.blend) << int(c.detail) << int(c.reflect);
    EXPECT_EQ(m.pass, 2u);
    EXPECT_TRUE(m.flags & 0x100);
    EXPECT_EQ(s->reflection != nullptr, c.reflection) << int(c.detail) << int(c.reflect);
    EXPECT_EQ(m.reflection_level, c.reflection ? 1.0f : 0.0f);
    EXPECT_EQ(s->plane->surface_mode, c.mode) << int(c.detail) << int(c.reflect);
    EXPECT_EQ(s->plane->vertex_records<PlaneVertex2>()[3].color, c.colour);
    // The render texture goes to the stage its effect projects, here layer 2. The plain reflection
    // word names no effect and uses stage 0.
    if (c.detail == 2 && c.reflect) {
      EXPECT_EQ(m.textures[2], s->reflection);  // the projected stage
    }
    if (c.detail == 2 && !c.reflect) {
      EXPECT_EQ(m.textures[0], s->reflection);
    }
    // Every row puts its surface at height 0, so one left over would share its reflection slot
    // with the next row.
    water_sys.clear();
  }
  // Without cube maps and without a reflective variant the surface is plain.
  sys3d.caps.TextureCaps &= ~DWORD(D3DPTEXTURECAPS_CUBEMAP);
  settings(1, 1);
  WaterSurface* s = add(0, 0, 100, 100, 0);
  EXPECT_EQ(material(s).shade_mode, effect("WaterNormal"));
  // Changed settings reach the surfaces through refresh.
  settings(2, 1);
  // The count is 1 because the loop cleared its own surfaces. The same surface now gains a
  // reflection it was created without.
  EXPECT_EQ(water_sys.refresh_surfaces(), 1);
  EXPECT_EQ(material(s).shade_mode, effect("WaterBumpR"));
  EXPECT_NE(s->reflection, nullptr);
  sys3d.caps.TextureCaps = saved_caps;
  sys3d.use_bump_env_map = saved_bump;
}

TEST_F(WaterTest, SurfacesWithinTenUnitsOfTheFirstShareOneReflection) {
  settings(2, 0);
  // Heights are compared with the one stored in the slot, which is the first surface's. 109 is 9
  // away and joins; 111 is 11 away and opens slot 1, although it is only 2 from the second
  // surface.
  WaterSurface* a = add(0, 0, 100, 100, 100);
  WaterSurface* b = add(200, 0, 300, 100, 109);
  WaterSurface* c = add(400, 0, 500, 100, 111);
  EXPECT_EQ(a->reflection, b->reflection);
  EXPECT_NE(c->reflection, a->reflection);
  ASSERT_NE(water_sys.slot(0), nullptr);
  EXPECT_EQ(water_sys.slot(0)->users, 2);
  EXPECT_EQ(water_sys.slot(0)->height, 100.0f);
  EXPECT_EQ(water_sys.slot(1)->height, 111.0f);
  // Removing the surface that opened the slot leaves it to the other user; it is freed when the
  // last one goes.
  water_sys.remove(a->record);
  EXPECT_EQ(water_sys.slot(0)->users, 1);
  water_sys.remove(b->record);
  EXPECT_EQ(water_sys.slot(0), nullptr);

  // The 65th height finds every slot taken: plain water, no reflection.
  water_sys.clear();
  // Steps of 100 units are beyond the sharing distance, so each surface uses up a slot of its own.
  for (int i = 0; i < WaterSys::kSlots; ++i) add(0, 0, 10, 10, float(i * 100));
  WaterSurface* last = add(0, 0, 10, 10, 99999);
  EXPECT_EQ(last->reflection, nullptr);
  EXPECT_EQ(material(last).shade_mode, effect("WaterNormal"));
  EXPECT_EQ(material(last).reflection_level, 0.0f);
  water_sys.clear();
  for (int i = 0; i < WaterSys::kSlots; ++i) EXPECT_EQ(water_sys.slot(i), nullptr) << i;
}

TEST_F(WaterTest, EveryReflectionStageTakesAndGivesBackItsOwnReference) {
  // An effect of two projected stages.
  const std::string layer =
      "AlphaArg1 current\nAlphaArg2 current\nAlphaOp arg1\nColorArg1 texture\nColorArg2 current\nColorOp modulate\n"
      "ExtraArg current\nFrameDuration 0\nFrameCount 0\nTexture White_64x64\nUSpeed 0\nUWrap true\nVSpeed 0\n"
      "VWrap true\nBump false\nEnvMap false\nProjected true\nUOffset 0\nVOffset 0\nUScale 1\nVScale 1\n";
  // The library is closed, its archive replaced and then loaded again, so that s_twinR is the only
  // effect. The surface below asks for "s_twin", and the settings (2, 1) select the name with an R
  // added.
  tex_effect_res.deinit();
  kvtest::write_file("RESOURCE/texteff.res",
                     kvtools::make_script_archive({{"1",
                                                    "Effect 1.0\nVariants 1\nName s_twinR\nVariantKey 0\nLayers "
                                                    "2\nBaseAlpha 100\nVariantParam 0\n" +
                                                        layer + layer}}));
  tex_effect_res.init();
  settings(2, 1);
  WaterSurface* s = add(0, 0, 100, 100, 40, "s_twin");
  // Users count references, not surfaces: one surface with two projected layers holds two.
  EXPECT_EQ(s->reflection_refs, 2);
  EXPECT_EQ(water_sys.slot(0)->users, 2);
  EXPECT_EQ(material(s).shade_mode, u32(tex_effect_res.find_effect("s_twinR")) | WaterSurface::kEffectWord);
  // A refresh has to give back the old references before taking new ones; otherwise the count
  // would grow to 4 and the slot would never come free.
  s->refresh();
  EXPECT_EQ(water_sys.slot(0)->users, 2);
  water_sys.remove(s->record);
  EXPECT_EQ(water_sys.slot(0), nullptr);
}

TEST_F(WaterTest, TheWindowFollowsTheCameraTarget) {
  struct Case {
    float d2, r;
    u8 base, alpha;
  } cases[] = {{1000.0f * 1000.0f, 4000, 112, 112},
               {4000.0f * 4000.0f, 4000, 112, 255},
               {3000.0f * 3000.0f, 2000, 160, 255},
               {2500.0f * 2500.0f, 4000, 112, 112 + 143 / 2},
               {0, 2000, 176, 176}};
  // alpha_at takes the squared distance. At radius 4000, 2500 lies halfway between 1000, still at
  // the base, and 4000, fully opaque. Half of 255 - 112 = 143 is 71 in whole numbers, which gives
  // 183. Beyond the radius the result stays 255.
  for (const Case& c : cases) EXPECT_EQ(WaterSurface::alpha_at(c.d2, c.r, c.base), c.alpha) << c.d2;
  struct Base {
    u8 detail, reflect, alpha;
  } bases[] = {{0, 1, 160}, {1, 1, 176}, {1, 0, 160}, {2, 0, 112}, {3, 1, 112}};
  for (const Base& b : bases) {
    settings(b.detail, b.reflect);
    EXPECT_EQ(WaterSurface::window_alpha(), b.alpha) << int(b.detail) << int(b.reflect);
  }

  settings(2, 0);
  WaterSurface* s = add(0, 0, 10240, 10240, 0);  // 22 x 22 vertices
  // 10240 holds 20 cells, hence 22 lines spaced 10240 / 21 = 487.6 units apart. The grid is
  // square, so cols * cols is also the vertex count.
  const i32 cols = s->grid().cols;
  // Vertex (0, 0) 1000 units from a target on the ground: the base alpha.
  look_at(Vector3{1000, 0, 0});
  water_sys.update();
  EXPECT_EQ(alpha(s, 0), 112);
  EXPECT_EQ(s->window_active, 1);
  // High above the water the radius is 4000: a vertex 3000 away fades.
  look_at(Vector3{0, 0, 1000});
  water_sys.update();
  EXPECT_EQ(alpha(s, 0), 112);
  // Vertices run row by row, so this is the first one of row 6, at 6 x 487.6 units.
  const i32 v3000 = 6 * cols;  // (0, 2925.7)
  EXPECT_GT(alpha(s, v3000), 112);
  EXPECT_LT(alpha(s, v3000), 255);
  // Moving on undoes the old window.
  look_at(Vector3{10240, 10240, 0});
  water_sys.update();
  EXPECT_EQ(alpha(s, 0), 255);
  EXPECT_EQ(alpha(s, cols * cols - 1), 112);
  // 4000 beyond the edge still opens a window; 4000.5 does not, and the
  // last one is undone.
  look_at(Vector3{-4000, 0, 0});
  water_sys.update();
  // The flag tells that the target is in reach, not that a vertex has turned see-through: the
  // nearest corner is exactly 4000 away, where the alpha is already 255.
  EXPECT_EQ(s->window_active, 1);
  look_at(Vector3{-4000.5f, 0, 0});
  water_sys.update();
  EXPECT_EQ(s->window_active, 0);
  for (i32 i = 0; i < s->plane->vertex_count; ++i) ASSERT_EQ(alpha(s, i), 255) << i;
  // Outside the city view the target is the origin.
  look_at(Vector3{-4000.5f, 0, 0}, false);
  water_sys.update();
  // The origin lies on vertex 0. Had the camera's own target been used, it would be out of reach
  // and the alpha 255.
  EXPECT_EQ(alpha(s, 0), 112);

  // Water of no width has no spacing to divide by: its window still holds
  // to its two columns.
  WaterSurface* line = add(5000, 0, 5000, 10240, 0);
  // Exactly 4000 from the line at x = 5000: near enough to open the window, too far to lower any
  // alpha.
  look_at(Vector3{9000, 5000, 0});
  water_sys.update();
  EXPECT_EQ(line->window_active, 1);
  EXPECT_EQ(alpha(line, 0), 255);
}

TEST_F(WaterTest, EmittersRecordsAndSurfacesWithoutASector) {
  settings(0, 0);
  WaterSurface* s = add(0, 0, 100, 100, 0);
  // The particle library of two scripts numbers the emitters.
  const char* const kScript = "ParticleSystem \"p\" 1.00 { EventSequence \" p \" { Lifetime = 0.5 } }";
  kvtest::write_file("RESOURCE/PSCRIPT.RES",
                     kvtools::make_particle_script_archive({{"MIST.TXT", kScript}, {"SPRAY.TXT", kScript}}));
  particle_emitter_res.init();
  // Lookup ignores case and supplies the extension. "Fog" has no script, yet it still takes the
  // second place, with number 0.
  s->add_emitter("spray");
  s->add_emitter("Fog");
  s->add_emitter("MIST");  // a third is not kept
  EXPECT_EQ(s->emitter_count, 2u);
  EXPECT_EQ(s->emitters[0], u32(particle_emitter_res.find("SPRAY.TXT", false)));
  // An unknown name also yields 0, so without this check the comparison above could pass with both
  // lookups failing.
  EXPECT_NE(s->emitters[0], 0u);
  EXPECT_EQ(s->emitters[1], 0u);
  particle_emitter_res.release();

  WaterSurface* t = add(200, 200, 300, 300, 0);
  const i32 first = s->record;
  water_sys.remove(first);
  EXPECT_TRUE(water_sys.is_deleted(first));
  EXPECT_EQ(water_sys[t->record], t);
  EXPECT_EQ(water_sys.find_at(250, 250, 0), t);
  EXPECT_EQ(water_sys.find_at(200, 250, 0), nullptr);  // the low edge is outside
  EXPECT_EQ(water_sys.find_at(200, 250, 1), t);
  // The surface added here takes over the freed record, while the other one keeps its index
  // throughout.
  EXPECT_EQ(add(0, 0, 50, 50, 0)->record, first);  // the freed slot is taken again

  // Without a sector to take the mesh the surface keeps none and does
  // nothing.
  WaterSurface* bare = water_sys[water_sys.add(0, 0, 0, 100, 100, 0, 0, nullptr, 0, 0, 1, 0, 0, "spheremap",
                                               "WaterBump", 1024, 1024, 77)];
  EXPECT_EQ(bare->plane, nullptr);
  EXPECT_EQ(bare->material, -1);
  bare->update();
  bare->refresh();
  // The count includes the surface without a mesh, although its refresh changes nothing.
  EXPECT_EQ(water_sys.refresh_surfaces(), 3);
}

}  // namespace

namespace {

TEST_F(WaterTest, TheShellsSeamRunsTheWaterAndTheLights) {
  settings(0, 0);
  WaterSurface* s = add(0, 0, 10240, 10240, 0);
  // process_water has to reach the manager's update, which is what opens the window.
  scene_link.process_water();
  EXPECT_EQ(s->window_active, 1);
  scene_link.deinit_water();
  EXPECT_EQ(water_sys.size(), 0);
  scene_link.init_water();
  for (int i = 0; i < WaterSys::kSlots; ++i) EXPECT_EQ(water_sys.slot(i), nullptr);

  RecordingSceneClockSeam clock;
  clock.on_time_of_day = [] { return 700.0f; };
  // Declared after clock, so it is destroyed first, while the clock it refers to still exists.
  SeamSwap<SceneClockSeam> swap{scene_clock_seam, install_scene_clock_seam, clock};
  // Cleared first, so that the 700 below can only come from this update.
  light_sys.last_time = 0;
  scene_link.update_city_lights();
  EXPECT_EQ(light_sys.last_time, 700.0f);
}

}  // namespace
