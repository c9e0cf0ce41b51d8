// Queueing a plane's runs for ordered drawing, with a recording queue.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "fake_view_seam.h"
#include "mesh/plane.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

// n materials, one triangle each, grouped.
void per_material(Plane& p, i32 n) {
  p.init(3 * n, n, n, 1);
  auto* v = p.vertex_records<PlaneVertex1>();
  for (i32 i = 0; i < 3 * n; ++i) v[i] = PlaneVertex1{{float(i), 0, 0}, {0, 0, 1}, 0, 0, 0};
  for (i32 t = 0; t < n; ++t) {
    p.set_triangle(t, u16(t), u16(3 * t), u16(3 * t + 1), u16(3 * t + 2));
    p.materials[t].ambient = ColorRGBA(u8(t), 0, 0, 255);
  }
}

}  // namespace

TEST(PlaneQueue, RunsGoToTheGroupOfTheOwnerKind) {
  FakeViewSeam seam;
  FakeView view;
  Plane p(1, 1);
  per_material(p, 2);
  p.owner_kind = 4;
  p.queue(seam, view.handle(), 1);
  ASSERT_EQ(seam.calls.size(), 1u);
  EXPECT_EQ(seam.calls[0], "group 4");
  ASSERT_EQ(seam.items.size(), 2u);
  EXPECT_EQ(seam.items[0].vertex_format, 1);
  EXPECT_EQ(seam.items[0].primitive_type, 4u);
  EXPECT_EQ(seam.items[0].material_handle, 1u);
  EXPECT_EQ(seam.items[1].material_handle, 2u);
  ASSERT_EQ(seam.runs.size(), 2u);
  EXPECT_EQ(seam.runs[1].kind, 'm');
  EXPECT_EQ(seam.runs[1].run.first, 3);
  EXPECT_EQ(seam.runs[1].run.end, 6);
  EXPECT_EQ(seam.runs[1].run.min_vertex, 3);  // the material's vertex range
  EXPECT_EQ(seam.runs[1].run.end_vertex, 6);
  EXPECT_EQ(seam.runs[1].run.bones, p.bones);
  EXPECT_EQ(seam.runs[1].run.node_count, 1);

  // The handles are remembered: the next frame asks with them.
  const u32 interns = seam.interns;
  p.queue(seam, view.handle(), 1);
  EXPECT_EQ(seam.interns, interns + 2);
  EXPECT_EQ(seam.items[3].material_handle, 2u);

  // Baked vertices are in the world: no bone nodes.
  seam.runs.clear();
  p.transform_baked = 1;
  p.queue(seam, view.handle(), 1);
  EXPECT_EQ(seam.runs[0].run.bones, nullptr);
  EXPECT_EQ(seam.runs[0].run.node_count, 0);

  // Nothing of pass 2 here.
  seam.items.clear();
  p.queue(seam, view.handle(), 2);
  EXPECT_TRUE(seam.items.empty());
}

TEST(PlaneQueue, OneMaterialQueuesTheWholeVertexRange) {
  FakeViewSeam seam;
  FakeView view;
  Plane p(1, 1);
  fill_plane(p, 4, 2);
  p.queue(seam, view.handle(), 1);
  ASSERT_EQ(seam.runs.size(), 1u);
  EXPECT_EQ(seam.runs[0].run.first, 0);
  EXPECT_EQ(seam.runs[0].run.end, 6);
  EXPECT_EQ(seam.runs[0].run.primitive_count, 2);
  EXPECT_EQ(seam.runs[0].run.min_vertex, 0);
  EXPECT_EQ(seam.runs[0].run.end_vertex, 4);
}

TEST(PlaneQueue, PointsLinesAndTrianglesOfAMixedPlane) {
  FakeViewSeam seam;
  FakeView view;
  Plane p(1, 1);
  p.init(8, 6, 1, 1);
  p.set_triangle(0, 0, 0, 1, 2);
  p.set_point(1, 0, 3);
  p.set_point(2, 0, 4);
  p.set_point(3, 0, 5);
  p.set_line(4, 0, 6, 7);
  p.set_triangle(5, 0, 5, 6, 7);
  p.queue(seam, view.handle(), 1);
  std::string kinds;
  for (const auto& r : seam.runs) kinds += r.kind;
  EXPECT_EQ(kinds, "mpppmm");
  ASSERT_EQ(seam.items.size(), 4u);  // one item per stretch
  EXPECT_EQ(seam.items[1].primitive_type, 1u);
  EXPECT_EQ(seam.items[2].primitive_type, 2u);
  EXPECT_EQ(seam.runs[2].run.first, 4);
  EXPECT_EQ(seam.runs[2].run.end, 5);
  EXPECT_EQ(seam.runs[2].run.primitive_count, 1);
  // A line leaves its range to the queue.
  EXPECT_GT(seam.runs[4].run.min_vertex, seam.runs[4].run.end_vertex);
  EXPECT_EQ(seam.runs[4].run.first, 12);
  EXPECT_EQ(seam.runs[5].run.first, 15);
}

TEST(PlaneQueue, HandleWordsMoveToTheHeapAndFollowTheCapacity) {
  FakeViewSeam seam;
  FakeView view;
  Plane p(1, 1);
  per_material(p, 5);
  p.queue(seam, view.handle(), 1);
  ASSERT_NE(p.material_words, nullptr);
  EXPECT_EQ(p.has_material_words, 1u);
  const u32* words = p.material_words;
  const u32 blocks = mem.block_count();
  p.queue(seam, view.handle(), 1);
  EXPECT_EQ(p.material_words, words);
  EXPECT_EQ(mem.block_count(), blocks);
  EXPECT_EQ(p.material_words[4], 5u);

  // More materials than the words were made for: the words grow with them.
  p.add_materials(3);
  p.materials[7].ambient = ColorRGBA(7, 0, 0, 255);
  p.add_triangles(1, 0);
  p.set_triangle(5, 7, 0, 1, 2);
  p.invalidate(Plane::kChangedGrouping);
  p.queue(seam, view.handle(), 1);
  EXPECT_GE(mem.get_mem_size(p.material_words), u32(p.material_capacity) * 4);
  EXPECT_EQ(seam.items.back().material_handle, 6u);

  // A material past the count is interned as the default one.
  p.set_triangle(5, 30, 0, 1, 2);
  p.queue(seam, view.handle(), 1);
  EXPECT_NE(seam.items.back().material_handle, 0u);
}
