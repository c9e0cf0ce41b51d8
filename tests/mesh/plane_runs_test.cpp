// The single-run, filtered and repeat drawing entries on the headless
// device.
#include <gtest/gtest.h>

#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh_device.h"

using namespace meshtest;

namespace {

// Pixels read back from the screen carry no alpha, so these are plain 0xRRGGBB values, while the
// vertex colours below keep 0xFF in the top byte.
constexpr u32 kPlaneRunsRed = 0xFF0000, kPlaneRunsGreen = 0x00FF00;

class PlaneRuns : public MeshDeviceSuite {};

}  // namespace

// A filter picks runs by the shade mode of their material. A filter that matches no run has to
// return before it touches the device, so the number of state calls is compared as well as the
// number of draws.
TEST_F(PlaneRuns, FilteredRunsByShadeModeOrTextureEffect) {
  Plane p(1, 0);
  red_green(p, 0);
  p.materials[1].shade_mode = 0x01000001;  // a texture effect
  struct Case {
    u32 filter;
    size_t draws;
    u32 left, right;
  } cases[] = {
      {0, 2, kPlaneRunsRed, 0},
      {0x3000001, 2, kPlaneRunsRed, 0},  // every run
      {5, 0, 0, 0},                      // no material of that shade mode: nothing at all
      {0x10000, 1, 0, 0},                // the texture-effect run
  };
  for (const Case& c : cases) {
    clear_screen();
    dev()->draws.clear();
    const size_t states = dev()->state_calls();
    p.render_filtered(view.handle(), 1, c.filter);
    EXPECT_EQ(dev()->draws.size(), c.draws) << std::hex << c.filter;
    if (c.filter == 5) {
      EXPECT_EQ(dev()->state_calls(), states);
    }
    // A left colour of 0 in the table means that the left half is not sampled for that case.
    if (c.left) {
      EXPECT_EQ(pixel(160, 240), c.left);
    }
  }
  p.materials[1].shade_mode = 0;
  clear_screen();
  p.render_filtered(view.handle(), 1, 0);
  EXPECT_EQ(pixel(480, 240), kPlaneRunsGreen);
}

// The counter goes up once per full drawing call, not once per run: render() leaves it at 1
// although the plane has two runs. The filtered call and both redraws keep it at 1, then
// render_run and render_run_textures add one each to reach 3.
TEST_F(PlaneRuns, OnlyTheFullEntriesCountSecondPassPlanes) {
  Plane p(1, 0);
  red_green(p, 0);
  p.flags2 = Plane::kFlags2SecondPass;
  p.render(view.handle(), 1);
  EXPECT_EQ(view.second_pass_planes, 1);
  p.render_filtered(view.handle(), 1, 0);
  p.redraw(view.handle(), 1, 0);
  p.redraw_run(view.handle(), 1, 1, nullptr, 0);
  EXPECT_EQ(view.second_pass_planes, 1);
  p.render_run(view.handle(), 1, 0, nullptr, 1);
  p.render_run_textures(view.handle(), 1, 1, 1);
  EXPECT_EQ(view.second_pass_planes, 3);
}

TEST_F(PlaneRuns, OneRunAtATime) {
  Plane p(1, 0);
  red_green(p, 0);
  p.render_run(view.handle(), 1, 1, nullptr, 1);
  EXPECT_EQ(pixel(160, 240), 0u);
  EXPECT_EQ(pixel(480, 240), kPlaneRunsGreen);
  ASSERT_EQ(dev()->draws.size(), 1u);
  // Run 0 holds two triangles, so run 1 starts at index 2 * 3 = 6.
  EXPECT_EQ(dev()->draws[0].start, 6u);

  // Repeats: the run again with the state left, and the whole plane.
  clear_screen();
  p.redraw_run(view.handle(), 1, 0, nullptr, 0);
  EXPECT_EQ(pixel(160, 240), kPlaneRunsRed);
  clear_screen();
  p.redraw(view.handle(), 1, 0);
  EXPECT_EQ(pixel(160, 240), kPlaneRunsRed);
  EXPECT_EQ(pixel(480, 240), kPlaneRunsGreen);  // all entries in one draw
  clear_screen();
  p.render_run_textures(view.handle(), 1, 1, 1);
  EXPECT_EQ(pixel(480, 240), kPlaneRunsGreen);

  // An empty run table entry, or a run that is no material: nothing.
  dev()->draws.clear();
  // Run 1 begins at triangle 2, where run 0 ends, so an end of 0 leaves it no triangles. The run
  // numbers 2, -1 and 7 below fall outside the plane's two materials, 0 and 1.
  p.material_run_ends[1] = 0;
  p.render_run(view.handle(), 1, 1, nullptr, 1);
  p.redraw_run(view.handle(), 1, 1, nullptr, 0);
  p.render_run(view.handle(), 1, 2, nullptr, 1);
  p.redraw_run(view.handle(), 1, -1, nullptr, 0);
  p.render_run_textures(view.handle(), 1, 7, 1);
  EXPECT_TRUE(dev()->draws.empty());
}

TEST_F(PlaneRuns, UngroupedPlanesAreGroupedBeforeARunDraws) {
  Plane p(1, 0);
  p.init(8, 4, 2, 1);
  put_quad(p, 0, 0, -1, -1, 0, 1, 0xFFFF0000u);
  put_quad(p, 1, 1, 0, -1, 1, 1, 0xFF00FF00u);
  // Only the material numbers change places, so material 1 now owns triangles 1 and 3, which are
  // not adjacent and cannot go out as one index range.
  std::swap(p.triangle_materials[1], p.triangle_materials[2]);  // materials 0, 1, 0, 1
  show_vertex_colours(p.materials[0]);
  show_vertex_colours(p.materials[1]);
  p.render_run(view.handle(), 1, 1, nullptr, 1);
  ASSERT_NE(p.material_run_ends, nullptr);
  // Run ends count triangles and are exclusive: once sorted, material 0 has triangles 0 and 1, so
  // its run ends at 2.
  EXPECT_EQ(p.material_run_ends[0], 2);
  ASSERT_EQ(dev()->draws.size(), 1u);
  EXPECT_EQ(dev()->draws[0].primitives, 2u);
}

TEST_F(PlaneRuns, AnOverrideMaterialKeepsThePlanesTextures) {
  Texture2D* own = texture_manager.new_texture2d();
  own->set_name("own texture");
  Plane p(1, 0);
  red_green(p, 0);
  // The plane's material now refers to this texture, so free_all() has to run before the manager
  // is shut down; the destructor of p would come too late.
  p.materials[0].set_texture(0, own);
  PlaneMaterial look;
  look.init();
  show_vertex_colours(look);
  look.diffuse = ColorRGBA(255, 0, 0, 255);
  p.render_run(view.handle(), 1, 0, &look, 1);
  D3DMATERIAL9 m{};
  sys3d.device->GetMaterial(&m);
  EXPECT_FLOAT_EQ(m.Diffuse.g, 0.0f);  // the override's colours
  EXPECT_EQ(sys3d.textures[0], own->base_texture);
  // An override of another pass draws nothing.
  look.pass = 2;
  dev()->draws.clear();
  p.render_run(view.handle(), 1, 0, &look, 1);
  EXPECT_TRUE(dev()->draws.empty());
  p.free_all();
  texture_manager.deinit();
}

TEST_F(PlaneRuns, QueuedBufferRunsNameThePlanesBuffers) {
  Plane p(1, 0);
  red_green(p, 0);
  Plane copy(p, true);
  for (Plane* q : {&p, &copy}) {
    seam.runs.clear();
    q->queue(seam, view.handle(), 1);
    ASSERT_EQ(seam.runs.size(), 2u);
    EXPECT_EQ(seam.runs[0].kind, 'b');  // a sharing copy borrows its source's buffers
    EXPECT_EQ(seam.runs[1].run.first, 6);
    // The vertex range is half open: the second quad uses vertices 4 to 7, given as 4 and 8.
    EXPECT_EQ(seam.runs[1].run.min_vertex, 4);
    EXPECT_EQ(seam.runs[1].run.end_vertex, 8);
  }
  // Still zero after queueing, so the copy was drawn from its source's geometry without taking a
  // private one.
  EXPECT_EQ(copy.vertex_count, 0);
  EXPECT_TRUE(dev()->draws.empty());  // queueing draws nothing
}
