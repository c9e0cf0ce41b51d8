// The whole-plane drawing path on the headless device: pixels read back,
// device calls recorded, the view faked behind the mesh scene seam.
#include <gtest/gtest.h>

#include "core/game_config.h"
#include "core/mem.h"
#include "mesh_device.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

constexpr u32 kPlaneRenderRed = 0xFF0000, kPlaneRenderGreen = 0x00FF00;

class PlaneRender : public MeshDeviceSuite {};

size_t indexed_draws(const fake3d::RecordingDevice* d) {
  size_t n = 0;
  for (const auto& draw : d->draws) n += draw.indexed;
  return n;
}

}  // namespace

TEST_F(PlaneRender, TwoMaterialsDrawTheirColoursInPassOneAndNothingInPassTwo) {
  for (u8 from_memory : {0, 1}) {
    SCOPED_TRACE(from_memory ? "from memory" : "from buffers");
    clear_screen();
    dev()->draws.clear();
    Plane p(1, from_memory);
    red_green(p, from_memory);
    p.render(view.handle(), 1);
    EXPECT_EQ(pixel(160, 240), kPlaneRenderRed);
    EXPECT_EQ(pixel(480, 240), kPlaneRenderGreen);
    ASSERT_EQ(indexed_draws(dev()), 2u);  // one run per material
    EXPECT_EQ(dev()->draws[0].primitives, 2u);
    EXPECT_EQ(dev()->draws[1].primitives, 2u);
    if (!from_memory) {
      EXPECT_EQ(dev()->draws[1].start, 6u);
      EXPECT_EQ(dev()->draws[1].min_index, 4u);  // the material's vertex range
      EXPECT_EQ(dev()->draws[1].vertex_count, 4u);
    }
    clear_screen();
    dev()->draws.clear();
    const size_t states = dev()->state_calls();
    p.render(view.handle(), 2);
    EXPECT_TRUE(dev()->draws.empty());
    EXPECT_EQ(dev()->state_calls(), states);
    EXPECT_EQ(pixel(160, 240), 0u);
  }
}

TEST_F(PlaneRender, AMaterialPastTheCountDrawsWithTheDefaultMaterial) {
  Plane p(1, 0);
  p.init(4, 2, 1, 1);
  put_quad(p, 0, 5, -1, -1, 1, 1, 0xFFFF0000u);
  show_vertex_colours(p.materials[0]);
  const u32 blocks = mem.block_count();
  p.render(view.handle(), 1);
  EXPECT_EQ(indexed_draws(dev()), 1u);
  D3DMATERIAL9 m{};
  sys3d.device->GetMaterial(&m);
  EXPECT_NEAR(m.Diffuse.r, 240 / 255.0f, 1e-4);
  EXPECT_EQ(sys3d.applied.blend_mode, 0u);  // the default material's, not material 0's
  EXPECT_EQ(mem.block_count(), blocks);     // nothing of it is kept
}

TEST_F(PlaneRender, StripsGiveWayToTheTriangleListAndItsRebuiltBuffer) {
  Plane p(1, 0);
  red_green(p, 0);
  p.update_hardware_buffers();
  ASSERT_NE(p.index_buffer, nullptr);
  p.has_strips = 1;
  p.use_strips = 1;
  p.render(view.handle(), 1);
  EXPECT_EQ(p.use_strips, 0);
  EXPECT_NE(p.index_buffer, nullptr);
  EXPECT_EQ(pixel(160, 240), kPlaneRenderRed);
  EXPECT_EQ(pixel(480, 240), kPlaneRenderGreen);
}

TEST_F(PlaneRender, LevelOfDetailDrawsItsSubPlaneWithoutTheCallersMaterials) {
  Plane p(1, 0);
  p.init(4, 2, 1, 1);
  put_quad(p, 0, 0, -1, -1, 1, 1, 0xFFFF0000u);
  show_vertex_colours(p.materials[0]);
  Plane* far = p.create_lod(1, nullptr);
  far->init(4, 2, 1, 0);
  put_quad(*far, 0, 0, -1, -1, 1, 1, 0xFF00FF00u);
  show_vertex_colours(far->materials[0]);
  p.set_lod_info(1, 10);
  view.data.lod_mode = 0;
  // Materials of another plane that would not draw in pass 1.
  Plane other(1, 0);
  fill_plane(other, 3, 1);
  other.materials[0].pass = 2;

  for (auto [distance, colour] : {std::pair{5.0f, kPlaneRenderRed}, {15.0f, kPlaneRenderGreen}}) {
    view.data.eye = Vector3(distance, 0, 0);
    clear_screen();
    p.render(view.handle(), 1, 0, distance > 10 ? &other.materials : nullptr);
    EXPECT_EQ(pixel(320, 240), colour) << distance;
  }
  view.data.lod_mode = 2;  // no level of detail
  clear_screen();
  p.render(view.handle(), 1);
  EXPECT_EQ(pixel(320, 240), kPlaneRenderRed);
}

TEST_F(PlaneRender, ASharingCopyDrawsTheSourceAndGivesBackWhatItBorrowed) {
  Plane p(1, 0);
  red_green(p, 0);
  Plane copy(p, true);
  u16* own = copy.triangles;
  copy.render(view.handle(), 1);
  EXPECT_EQ(pixel(160, 240), kPlaneRenderRed);
  EXPECT_EQ(pixel(480, 240), kPlaneRenderGreen);
  EXPECT_EQ(copy.vertex_count, 0);
  EXPECT_EQ(copy.triangle_count, 0);
  EXPECT_EQ(copy.triangles, own);
  EXPECT_EQ(copy.material_run_ends, nullptr);
  EXPECT_EQ(copy.vertex_buffer, p.vertex_buffer);  // the buffers stay borrowed
}

TEST_F(PlaneRender, ShadowMapPassesDrawOnlyDetailedPlanesWithTheLightsOff) {
  const u32 saved = game_config.lod_near;
  game_config.lod_near = 2;
  view.data.shadow_map_pass = 1;
  struct Case {
    i8 detail;
    bool drawn;
  } cases[] = {{0, false}, {3, false}, {2, true}};
  for (const Case& c : cases) {
    Plane p(1, 0);
    red_green(p, 0);
    p.detail_min_a = c.detail;
    seam.calls.clear();
    dev()->draws.clear();
    p.render(view.handle(), 1);
    EXPECT_EQ(!dev()->draws.empty(), c.drawn) << int(c.detail);
    const std::vector<std::string> lights = {"suspend", "resume"};
    std::vector<std::string> seen;
    for (const std::string& call : seam.calls)
      if (call == "suspend" || call == "resume") seen.push_back(call);
    EXPECT_EQ(seen, c.drawn ? lights : std::vector<std::string>{}) << int(c.detail);
    if (c.drawn) {
      // A repeat entry does the same around its draw.
      seam.calls.clear();
      p.redraw(view.handle(), 1, 0);
      EXPECT_EQ(seam.calls.front(), "suspend");
      EXPECT_EQ(seam.calls.back(), "resume");
    }
  }
  game_config.lod_near = saved;
}

TEST_F(PlaneRender, PlacementAndInterfaceSpace) {
  Plane p(1, 0);
  red_green(p, 0);
  p.bones[0].local._41 = 0.5f;  // half a screen to the right
  p.bones[0].invalidate();
  p.render(view.handle(), 1);
  EXPECT_EQ(sys3d.world_kind, 2u);
  EXPECT_EQ(dev()->transforms[D3DTS_WORLD]._41, 0.5f);
  EXPECT_EQ(pixel(100, 240), 0u);
  EXPECT_EQ(pixel(400, 240), kPlaneRenderRed);

  // Baked vertices: the identity world, set once.
  p.transform_baked = 1;
  p.render(view.handle(), 1);
  EXPECT_EQ(sys3d.world_kind, 1u);
  EXPECT_EQ(sys3d.object_world._41, 0.5f);
  const size_t sets = dev()->transform_sets;
  p.render(view.handle(), 1);
  EXPECT_EQ(dev()->transform_sets, sets);

  // An interface plane uses the interface view's scale for the draw and
  // puts the view's matrices back.
  p.transform_baked = 0;
  p.owner_kind = 6;
  seam.scale[0] = 0.5f, seam.scale[1] = 0.25f, seam.scale[2] = -1;
  view.projection._11 = 3;
  p.render(view.handle(), 1);
  EXPECT_EQ(sys3d.projection_matrix._11, 3.0f);
  EXPECT_EQ(dev()->transforms[D3DTS_PROJECTION]._11, 3.0f);
  EXPECT_EQ(dev()->transforms[D3DTS_VIEW]._22, 1.0f);
}

TEST_F(PlaneRender, ReflectionStageTintFogAndStencilOfARun) {
  const u8 saved_water = game_config.water_detail;
  game_config.water_detail = 2;
  Plane p(1, 0);
  red_green(p, 0);
  p.materials[0].reflection_level = 0.5f;
  p.material_tags[0] = 3;
  p.texture_matrices[0]._31 = 7;
  p.materials[1].reflection_level = 0.5f;
  p.material_tags[1] = 9;  // past the stages that take a matrix
  p.render(view.handle(), 1);
  // Stage 3 read camera-space positions through the matrix during the
  // draw, and is back to its own coordinates after it.
  EXPECT_EQ(dev()->transforms[D3DTS_TEXTURE0 + 3]._31, 0.0f);
  bool projected = false;
  for (const auto& s : dev()->stage_sets)
    projected |= s.stage == 3 && s.type == D3DTSS_TEXCOORDINDEX && s.value == (3 | 0x20000u);
  EXPECT_TRUE(projected);
  EXPECT_EQ(dev()->last_stage_state(3, D3DTSS_TEXCOORDINDEX), 3u);
  EXPECT_EQ(dev()->transforms.count(D3DTS_TEXTURE0 + 9), 0u);
  game_config.water_detail = saved_water;

  // The tint: the plane colour times the material's, only with the
  // plane's colour switch; otherwise the pending tint stays.
  Plane tinted(1, 0);
  red_green(tinted, 0);
  tinted.set_color(ColorRGBA(255, 128, 0, 255));
  tinted.set_flag_bit4(true);
  tinted.materials[0].tint = ColorRGBA(128, 255, 9, 255);
  tinted.materials[1].tint = ColorRGBA(128, 255, 9, 255);
  tinted.render(view.handle(), 1);
  EXPECT_EQ(sys3d.request.color, ColorRGBA(128, 128, 0, 255));
  p.render(view.handle(), 1);
  EXPECT_EQ(sys3d.request.color, ColorRGBA(128, 128, 0, 255));

  // Fog follows the applied options: none for these materials.
  seam.calls.clear();
  p.render(view.handle(), 1);
  EXPECT_EQ(seam.calls.back(), "no fog");
  view.data.render_options = 0x2;  // device fog
  p.render(view.handle(), 1);
  EXPECT_EQ(seam.calls.back(), "fog " + std::to_string(sys3d.get_caps_word()));
  EXPECT_GT(seam.clip_applies, 0u);

  // Stencil marking writes the plane's flag as the reference.
  if (sys3d.stencil_bits >= 4) {
    seam.marking = true;
    p.set_render_flag(1);
    p.render(view.handle(), 1);
    EXPECT_EQ(dev()->last_render_state(D3DRS_STENCILREF), 1u << (sys3d.stencil_bits - 1));
    p.set_render_flag(0);
    p.render(view.handle(), 1);
    EXPECT_EQ(dev()->last_render_state(D3DRS_STENCILREF), 0u);
  }
}

TEST_F(PlaneRender, LinesAndPointsDrawOneKindAtATime) {
  Plane p(1, 0);  // lines and points are drawn from memory whatever the plane says
  p.init(8, 6, 1, 1);
  put_quad(p, 0, 0, -1, -1, 0, 1, 0xFFFF0000u);
  p.set_point(2, 0, 4);
  p.set_point(3, 0, 5);
  p.set_line(4, 0, 6, 7);
  p.set_point(5, 0, 7);
  show_vertex_colours(p.materials[0]);
  p.render(view.handle(), 1);
  ASSERT_EQ(dev()->draws.size(), 4u);
  EXPECT_EQ(dev()->draws[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(dev()->draws[0].primitives, 2u);
  EXPECT_EQ(dev()->draws[1].type, D3DPT_POINTLIST);  // vertices 4 and 5 together
  EXPECT_EQ(dev()->draws[1].primitives, 2u);
  EXPECT_EQ(dev()->draws[2].type, D3DPT_LINELIST);
  EXPECT_EQ(dev()->draws[3].type, D3DPT_POINTLIST);
  EXPECT_EQ(pixel(160, 240), kPlaneRenderRed);
}
