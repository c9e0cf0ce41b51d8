#pragma once
// Drawing tests on the global device wrapper, started once per test suite
// on a recording device over the headless one (the driver refuses new
// contexts after about a thousand in one process). Each test starts with
// empty recordings, every cached state invalid and no material applied,
// identity view and projection, a black screen and a fake view behind the
// mesh scene seam.
#include <gtest/gtest.h>

#include <vector>

#include "fake_view_seam.h"
#include "gfx/fake_d3d.h"
#include "gfx/sys3d.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

namespace meshtest {

class MeshDeviceSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  fake3d::RecordingDevice* dev();
  // The back buffer at (x, y) as 0xRRGGBB.
  u32 pixel(i32 x, i32 y);
  void clear_screen();

  FakeViewSeam seam;
  FakeView view;
};

// The back buffer of the global device at (x, y) as 0xRRGGBB (0 when it
// cannot be read), and all of it row by row.
u32 back_buffer_pixel(i32 x, i32 y);
std::vector<u32> back_buffer_pixels();

// Unlit materials that show their vertex colours, drawn from both sides:
// blend mode 14, stage mode 0 (the diffuse colour), cull code 2.
void show_vertex_colours(PlaneMaterial& m);

// A format-1 quad of clip-space corners (x0, y0) to (x1, y1) at depth 0.5
// and colour `argb` into vertices 4q..4q+3 and entries 2q, 2q+1.
void put_quad(Plane& p, i32 q, u16 material, float x0, float y0, float x1, float y1, u32 argb);

// The left half of the screen red (material 0) and the right half green
// (material 1), entries interleaved and then grouped.
void red_green(Plane& p, u8 from_memory);

}  // namespace meshtest
