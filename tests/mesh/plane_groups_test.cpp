#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/err.h"
#include "core/mem.h"
#include "mesh/plane.h"
#include "mesh_test_util.h"
#include "support/test_support.h"

using meshtest::fill_plane;

namespace {

// A plane of 8 vertices whose entry t has material materials[t] and the
// corners (t, t + 1, t + 2).
void plane_with_materials(Plane& p, const std::vector<u16>& materials, int material_count) {
  fill_plane(p, 8, int(materials.size()), material_count);
  for (size_t t = 0; t < materials.size(); ++t) p.set_triangle(int(t), materials[t], u16(t), u16(t + 1), u16(t + 2));
}

std::vector<u16> run_ends(const Plane& p) {
  return std::vector<u16>(p.material_run_ends, p.material_run_ends + p.material_count);
}

std::vector<u16> strips(const Plane& p) { return std::vector<u16>(p.strip_indices, p.strip_indices + p.strip_size); }

}  // namespace

TEST(PlaneGroups, UnsortedGroupingKeepsTheLastEntryOfEachMaterial) {
  Plane p(1, 0);
  plane_with_materials(p, {0, 1, 0}, 2);
  p.group_triangles_by_material(false);
  EXPECT_EQ(run_ends(p), (std::vector<u16>{3, 2}));
  EXPECT_EQ(p.triangles[3], 1);  // entries stay in place
}

TEST(PlaneGroups, SortedGroupingMakesContiguousRunsInMaterialOrder) {
  Plane p(1, 0);
  plane_with_materials(p, {1, 0, 1, 0}, 3);
  p.set_triangle(3, 0, 3, 0xFFFF, 0xFFFF);  // a point: its empty corners count for nothing
  p.group_triangles_by_material(true);
  EXPECT_EQ(run_ends(p), (std::vector<u16>{2, 4, 4}));
  EXPECT_EQ(std::vector<u16>(p.triangle_materials, p.triangle_materials + 4), (std::vector<u16>{0, 0, 1, 1}));
  // Within a material the order is kept: entries 1, 3, 0, 2.
  EXPECT_EQ(p.triangles[0], 1);
  EXPECT_EQ(p.triangles[3], 3);
  EXPECT_EQ(p.triangles[6], 0);
  EXPECT_EQ(p.triangles[9], 2);
  EXPECT_EQ(p.triangle_capacity, 4);

  const u16* r = p.material_vertex_ranges;
  EXPECT_EQ(r[0], 1);  // material 0: (1, 2, 3) and the point 3
  EXPECT_EQ(r[1], 3);
  EXPECT_EQ(r[2], 0);  // material 1: (0, 1, 2) and (2, 3, 4)
  EXPECT_EQ(r[3], 4);
  EXPECT_EQ(r[4], 7);  // material 2 has no entries: (vertex_count - 1, 0)
  EXPECT_EQ(r[5], 0);

  // Growing after a sort starts from the exact capacity.
  EXPECT_EQ(p.add_triangles(1, 7), 4);
  EXPECT_EQ(p.triangle_capacity, 12);
}

// Grouping as a plain walk of the entries: each material's last entry and
// its lowest and highest corner, empty corners left out.
struct PlainGroups {
  std::vector<u16> ends, ranges;
};
PlainGroups plain_groups(const Plane& p) {
  PlainGroups g;
  g.ends.assign(size_t(p.material_count), 0);
  for (i32 m = 0; m < p.material_count; ++m) g.ranges.insert(g.ranges.end(), {u16(p.vertex_count - 1), u16(0)});
  for (i32 t = 0; t < p.triangle_count; ++t) {
    const u16 m = p.triangle_materials[t];
    g.ends[m] = u16(t + 1);
    for (int k = 0; k < 3; ++k) {
      const u16 v = p.triangles[t * 3 + k];
      if (v == Plane::kNoCorner) continue;
      g.ranges[m * 2] = std::min(g.ranges[m * 2], v);
      g.ranges[m * 2 + 1] = std::max(g.ranges[m * 2 + 1], v);
    }
  }
  return g;
}

TEST(PlaneGroups, RunsAndCornerRangesAgreeWithAPlainWalk) {
  // Runs of one material long and short (past the eight corners a step
  // takes), materials that come back, empty corners, one material unused.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int materials = 2 + round % 5, entries = 2 + int(random() % 400);
    Plane p(1, 0);
    fill_plane(p, 3000, entries, materials + 1);
    for (int t = 0; t < entries;) {
      const u16 m = u16(random() % materials);
      for (int run = 1 + int(random() % (round % 2 ? 3 : 40)); run > 0 && t < entries; --run, ++t) {
        u16 c[3];
        for (u16& v : c) v = random() % 9 == 0 ? Plane::kNoCorner : u16(random() % 3000);
        p.set_triangle(t, m, c[0], c[1], c[2]);
      }
    }
    for (bool sort : {false, true}) {
      Plane q(p, false);
      q.group_triangles_by_material(sort);
      // The sorted plane's own entries, walked plainly, give its tables.
      const PlainGroups want = plain_groups(q);
      if (!sort) EXPECT_EQ(run_ends(q), want.ends) << "round " << round;
      EXPECT_EQ(std::vector<u16>(q.material_vertex_ranges, q.material_vertex_ranges + 2 * q.material_count),
                want.ranges)
          << "round " << round << (sort ? " sorted" : "");
    }
  }
}

TEST(PlaneGroups, OneMaterialOrOneEntryHasNoTables) {
  Plane one_material(1, 0);
  plane_with_materials(one_material, {0, 0, 0}, 1);
  Plane one_entry(1, 0);
  plane_with_materials(one_entry, {1}, 2);
  for (Plane* p : {&one_material, &one_entry}) {
    p->material_run_ends = static_cast<u16*>(MEM_ADD(8));  // left over from before
    p->group_triangles_by_material(true);
    EXPECT_EQ(p->material_run_ends, nullptr);
    EXPECT_EQ(p->material_vertex_ranges, nullptr);
  }
}

TEST(PlaneGroups, EntriesNamingMissingMaterialsAreRefused) {
  Plane p(1, 0);
  plane_with_materials(p, {0, 1, 2}, 2);
  EXPECT_FATAL(p.group_triangles_by_material(true), "uses material 2 of 2");
  EXPECT_FATAL(p.group_triangles_by_material(false), "uses material 2 of 2");
}

TEST(PlaneGroups, StripRegionsFollowOneAnotherInMaterialOrder) {
  Plane p(1, 0);
  fill_plane(p, 8, 1, 3);
  EXPECT_EQ(p.add_strip_indices(0, 3), 0u);
  for (u16 i = 0; i < 5; ++i) p.strip_indices[i] = i;
  EXPECT_EQ(p.add_strip_indices(2, 1), 5u);
  for (u16 i = 0; i < 3; ++i) p.strip_indices[5 + i] = u16(20 + i);

  // The material between them gets room, and material 2 moves up behind it.
  EXPECT_EQ(p.add_strip_indices(1, 4), 5u);
  EXPECT_EQ(p.strip_size, 14u);
  EXPECT_EQ(p.strip_index_total, 8);
  EXPECT_EQ(std::vector<u16>(p.strip_indices + 11, p.strip_indices + 14), (std::vector<u16>{20, 21, 22}));
  EXPECT_EQ(std::vector<u16>(p.strip_indices, p.strip_indices + 5), (std::vector<u16>{0, 1, 2, 3, 4}));
  EXPECT_EQ(p.strip_lengths[1], 4);
  EXPECT_GE(p.strip_capacity, 14u);

  // Extending a strip returns the place after its old triangles.
  EXPECT_EQ(p.add_strip_indices(0, 2), 3u);
  EXPECT_EQ(p.strip_size, 16u);
  EXPECT_EQ(p.strip_indices[13], 20);

  EXPECT_FATAL(p.add_strip_indices(0, 0xFFFF), "too long");
}

TEST(PlaneGroups, StripOfTheSecondMaterialAfterAShortFirst) {
  Plane p(1, 0);
  fill_plane(p, 8, 1, 2);
  p.add_strip_indices(0, 3);
  EXPECT_EQ(p.add_strip_indices(1, 4), 5u);
  EXPECT_EQ(p.strip_size, 11u);
}

TEST(PlaneGroups, StripSwitchesAndCopies) {
  Plane p(1, 0);
  fill_plane(p, 8, 1, 2);
  p.set_use_strips(true);  // refused: no strips yet
  EXPECT_FALSE(p.use_strips);
  p.add_strip_indices(1, 2);
  for (u16 i = 0; i < 4; ++i) p.strip_indices[i] = u16(i + 1);
  p.change_flags = 0;
  p.set_use_strips(true);
  EXPECT_TRUE(p.use_strips);
  EXPECT_EQ(p.change_flags, Plane::kChangedGrouping);

  Plane q(1, 0);
  fill_plane(q, 8, 1, 2);
  q.copy_strips(p);
  EXPECT_TRUE(q.has_strips && q.use_strips);
  EXPECT_EQ(q.strip_lengths[1], 2);
  EXPECT_EQ(strips(q), strips(p));

  // A copy of the plane takes its strips too; a shared copy gets them on its first edit.
  Plane copy(p, false);
  EXPECT_EQ(strips(copy), strips(p));
  Plane shared(p, true);
  EXPECT_EQ(shared.strip_size, 0u);
  shared.unshare();
  EXPECT_EQ(strips(shared), strips(p));
  EXPECT_EQ(shared.strip_lengths[1], 2);

  p.clear_strips(false);
  EXPECT_FALSE(p.has_strips || p.use_strips);
  EXPECT_EQ(p.strip_size, 0u);
  EXPECT_EQ(p.strip_lengths[1], 0);
  EXPECT_NE(p.strip_indices, nullptr);
  // Lengths kept after a clear still grow with the materials.
  p.add_materials(4);
  EXPECT_EQ(p.add_strip_indices(5, 1), 0u);
  p.clear_strips(true);
  EXPECT_EQ(p.strip_lengths, nullptr);
  EXPECT_EQ(p.strip_capacity, 0u);
}

TEST(PlaneGroups, BufferRefreshFollowsTheChangeBits) {
  Plane p(1, 1);  // drawn from memory: no buffers ever
  fill_plane(p, 4, 2, 2);
  matrix_translation(p.bones[0].local, Vector3(5, 0, 0));
  p.bones[0].invalidate();
  p.materials[1].pass = 2;

  p.change_flags = Plane::kChangedVertices;
  EXPECT_FALSE(p.update_hardware_buffers());
  EXPECT_EQ(p.bones[0].world._41, 5.0f);  // bones are brought up to date first
  EXPECT_EQ(p.opaque_state, -1);

  p.change_flags = Plane::kChangedVertices | Plane::kChangedTriangles;
  EXPECT_TRUE(p.update_hardware_buffers());
  EXPECT_EQ(p.change_flags, 0u);
  EXPECT_EQ(p.opaque_state, 0);
  EXPECT_EQ(p.vertex_buffer, nullptr);

  // A sharing plane draws from its source's buffers.
  Plane shared(p, true);
  EXPECT_FALSE(shared.update_hardware_buffers());
}

TEST(PlaneGroups, DeviceLossDropsTheBuffers) {
  meshtest::FakeVertexBuffer vb;
  meshtest::FakeIndexBuffer ib;
  Plane p(1, 0);
  fill_plane(p, 4, 2);
  p.vertex_buffer = &vb;
  p.index_buffer = &ib;
  vb.AddRef();
  ib.AddRef();
  p.on_device_event(0);
  EXPECT_EQ(p.vertex_buffer, nullptr);
  EXPECT_EQ(p.index_buffer, nullptr);
  EXPECT_EQ(vb.refs, 1u);
  EXPECT_EQ(ib.refs, 1u);
}

TEST(PlaneGroups, PassesOfThePlane) {
  Plane p(1, 0);
  fill_plane(p, 4, 2, 2);
  EXPECT_TRUE(p.uses_pass(1));
  EXPECT_FALSE(p.uses_pass(2));
  EXPECT_FALSE(p.uses_pass(3));
  p.materials[1].set_mat_flag_bit3(true);
  EXPECT_TRUE(p.uses_pass(3));
  p.update_opaque_state();
  EXPECT_EQ(p.opaque_state, 1);

  // Without materials only pass 1 draws, and only with entries.
  Plane bare(1, 0);
  fill_plane(bare, 4, 1, 0);
  EXPECT_TRUE(bare.uses_pass(1));
  EXPECT_FALSE(bare.uses_pass(2));
  Plane empty(1, 0);
  empty.init(0, 0, 0, 1);
  EXPECT_FALSE(empty.uses_pass(1));
}
