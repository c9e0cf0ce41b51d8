// Plane queries: picking by segment, merging, the level-of-detail choice,
// readiness, view layers, the option bits and baking the placement.
#include <gtest/gtest.h>

#include "core/game_config.h"
#include "gfx/tex_ctrl_res.h"
#include "gfx/tex_effect_res.h"
#include "fake_view_seam.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

// Format-1 triangles of the plane z = height over the unit corner, facing +z.
void add_floor(Plane& p, i32 entry, float height, u16 material = 0) {
  // Each entry gets three vertices of its own, so entry 1 uses vertices 3 to 5 and floors never
  // share a corner. The plane must already be initialised with room for them.
  const i32 v = entry * 3;
  auto* r = p.vertex_records<PlaneVertex1>();
  r[v + 0] = PlaneVertex1{{0, 0, height}, {0, 0, 1}, 0, 0, 0};
  r[v + 1] = PlaneVertex1{{1, 0, height}, {0, 0, 1}, 0, 0, 0};
  r[v + 2] = PlaneVertex1{{0, 1, height}, {0, 0, 1}, 0, 0, 0};
  p.set_triangle(entry, material, u16(v), u16(v + 1), u16(v + 2));
}

// Two floors, at z = `first` (entry 0) and z = `second` (entry 1).
void two_floors(Plane& p, float first, float second) {
  p.init(6, 2, 1, 1);
  add_floor(p, 0, first);
  add_floor(p, 1, second);
}

// A segment is its start point followed by its end point. This one falls from z = 10 to z = 0 at
// (0.2, 0.2), inside the unit corner since 0.2 + 0.2 < 1, so a floor at height h is hit at t = (10
// - h) / 10.
const float kDown[6] = {0.2f, 0.2f, 10, 0.2f, 0.2f, 0};

}  // namespace

TEST(PlaneQueries, SegmentHitsTheNearestTriangleWithinItsLength) {
  // Both orders are tried so that the nearest floor has to win by distance, not by its place in
  // the list. The floor at 5 gives t = 0.5 and the one at 2 gives 0.8. The result is the entry
  // plus one, which leaves 0 free to mean a miss.
  for (auto [first, second, entry] : {std::tuple{5.0f, 2.0f, 1}, {2.0f, 5.0f, 2}}) {
    Plane p(1, 0);
    two_floors(p, first, second);
    float t = -1;
    EXPECT_EQ(p.intersect_ray(&t, kDown, false), entry);
    EXPECT_FLOAT_EQ(t, 0.5f);
  }
  Plane p(1, 0);
  two_floors(p, 5, 2);
  float t = -1;
  const float short_segment[6] = {0.2f, 0.2f, 10, 0.2f, 0.2f, 6};
  EXPECT_EQ(p.intersect_ray(&t, short_segment, false), 0);  // t would be 1.25
  const float upward[6] = {0.2f, 0.2f, 0, 0.2f, 0.2f, 10};
  EXPECT_EQ(p.intersect_ray(&t, upward, false), 0);  // the back sides
  // With back sides allowed, the upward segment meets the floor at 2 before the one at 5, and that
  // floor is entry 1, hence 2.
  EXPECT_EQ(p.intersect_ray(&t, upward, true), 2);

  // The first bone places the plane: the floors move up by 3.
  p.bones[0].local._43 = 3;
  p.bones[0].invalidate();
  // The floors now stand at 8 and 5, so entry 0 is the nearer one at t = (10 - 8) / 10.
  EXPECT_EQ(p.intersect_ray(&t, kDown, false), 1);
  EXPECT_FLOAT_EQ(t, 0.2f);

  // A sharing copy answers like its source and keeps its own counts.
  Plane copy(p, true);
  float copy_t = -1;
  EXPECT_EQ(copy.intersect_ray(&copy_t, kDown, false), 1);
  EXPECT_FLOAT_EQ(copy_t, 0.2f);
  // The pick needed the source's counts to find anything, yet the copy's own must still read zero
  // after the call.
  EXPECT_EQ(copy.vertex_count, 0);
  EXPECT_EQ(copy.triangle_count, 0);
}

TEST(PlaneQueries, SkinnedPickingTakesBonesPastTheNodesAsTheIdentity) {
  Plane p(7, 1);
  p.init(3, 1, 1, 1);
  auto* v = p.vertex_records<PlaneVertex7>();
  const D3DVECTOR corners[3] = {{0, 0, 4}, {1, 0, 4}, {0, 1, 4}};
  // Bone references are stored as the bone number times three, so 0 is bone 0 and 3 * 9 is bone 9.
  // The two weights that follow start with everything on bone 0.
  for (int i = 0; i < 3; ++i) v[i] = PlaneVertex7{corners[i], corners[i], {}, {}, 0, 3 * 9, 1.0f, 0.0f, 0, 0, 0};
  p.set_triangle(0, 0, 0, 1, 2);
  p.bones[0].local._43 = 2;  // bone 0 lifts the first position
  p.bones[0].invalidate();
  float t = -1;
  // Bone 0 raises the triangle from 4 to 6, so t = (10 - 6) / 10.
  EXPECT_EQ(p.intersect_ray(&t, kDown, false), 1);
  EXPECT_FLOAT_EQ(t, 0.4f);
  // All weight on bone 9, which does not exist: the position stays at 4.
  for (int i = 0; i < 3; ++i) v[i].weight_a = 0, v[i].weight_b = 1;
  // Bone 0 is still lifted by 2, so 0.6 instead of 0.4 shows that it no longer has any part in the
  // position. The new weights count without another invalidate().
  EXPECT_EQ(p.intersect_ray(&t, kDown, false), 1);
  EXPECT_FLOAT_EQ(t, 0.6f);
}

TEST(PlaneQueries, LevelOfDetailByDistanceOrFixedLevel) {
  FakeViewSeam seam;
  FakeView view;
  view.data.lod_mode = 0;
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  EXPECT_EQ(p.select_lod(*view.handle()), 0);  // no levels
  p.set_lod_info(2, 10);
  // The samples fit bounds that double from 10: 10, 20, 40 and 80. The choice does not depend on
  // which sub-planes exist, as none has been created yet; find_lod() deals with missing levels.
  for (auto [distance, level] : {std::pair{85.0f, 4}, {45.0f, 3}, {25.0f, 2}, {12.0f, 1}, {9.0f, 0}}) {
    view.data.eye = Vector3(distance, 0, 0);
    EXPECT_EQ(p.select_lod(*view.handle()), level) << distance;
  }
  // The eye is still at distance 9, which gave level 0 above, so the 3 can only come from the
  // fixed level.
  view.data.lod_mode = 1;
  view.data.lod_level = 3;
  EXPECT_EQ(p.select_lod(*view.handle()), 3);

  Plane* second = p.create_lod(2, nullptr);
  // Only level 2 exists. An exact search for 3 finds nothing, while a search that may step down
  // settles on 2 and writes that level back. From 1 it runs down to 0, which has no sub-plane and
  // stands for the plane itself.
  i32 level = 3;
  EXPECT_EQ(p.find_lod(&level, false), nullptr);
  EXPECT_EQ(p.find_lod(&level, true), second);
  EXPECT_EQ(level, 2);
  level = 1;
  EXPECT_EQ(p.find_lod(&level, true), nullptr);
  EXPECT_EQ(level, 0);
}

TEST(PlaneQueries, MergeMapsMaterialsByModeAndMovesBetweenPlacements) {
  TextureCounter textures;
  // Builds a plane with two equal green materials, one per floor, so that a merge can show whether
  // it folds them together. The caller owns the result.
  auto source = [&] {
    auto* s = new Plane(1, 0);
    two_floors(*s, 1, 2);
    s->add_materials(1);
    for (int m = 0; m < 2; ++m) s->materials[m].set_ambient(ColorRGBA(0, 200, 0, 255));
    s->set_triangle(1, 1, 3, 4, 5);
    return s;
  };
  // The target starts with one red material that matches neither source material. Modes 0 and 1
  // append both, giving 1 + 2 = 3. Mode 2 also matches against what this merge has just appended,
  // so both source triangles share material 1 and the count is 2.
  struct Case {
    i32 mode;
    i32 materials;
    u16 first, second;
  } cases[] = {{0, 3, 1, 2}, {1, 3, 1, 2}, {2, 2, 1, 1}};
  for (const Case& c : cases) {
    Plane target(1, 0);
    fill_plane(target, 3, 1);
    target.materials[0].set_ambient(ColorRGBA(200, 0, 0, 255));
    Plane* s = source();
    ASSERT_TRUE(target.merge(*s, true, c.mode));
    EXPECT_EQ(target.material_count, c.materials) << c.mode;
    EXPECT_EQ(target.triangle_materials[1], c.first) << c.mode;
    EXPECT_EQ(target.triangle_materials[2], c.second) << c.mode;
    EXPECT_EQ(target.vertex_count, 9);
    // Entry 1 starts at index 3 of the list. Its source index 0 is shifted by the target's 3
    // earlier vertices.
    EXPECT_EQ(target.triangles[3], 3);  // indices follow the appended vertices
    delete s;
  }

  // Mode 1 reuses a material that was there before the merge.
  Plane target(1, 0);
  fill_plane(target, 3, 1);
  target.materials[0].set_ambient(ColorRGBA(0, 200, 0, 255));
  Plane* s = source();
  ASSERT_TRUE(target.merge(*s, true, 1));
  // Both source materials map to the target's green one, so nothing is appended.
  EXPECT_EQ(target.material_count, 1);
  delete s;

  // Equal placements leave positions as they are; a lifted source is
  // brought into the target's space.
  for (float lift : {0.0f, 5.0f}) {
    Plane t2(1, 0);
    fill_plane(t2, 3, 1);
    t2.bones[0].local._43 = 1;
    t2.bones[0].invalidate();
    Plane* s2 = source();
    s2->bones[0].local._43 = 1 + lift;
    s2->bones[0].invalidate();
    ASSERT_TRUE(t2.merge(*s2, false, 2));
    // Vertex 3 is the source's first, at local z = 1. Its world height is 1 + (1 + lift), and
    // taking off the target's own 1 leaves 1 + lift: 1 for no lift, 6 for a lift of 5.
    EXPECT_FLOAT_EQ(t2.vertex_records<PlaneVertex1>()[3].position.z, 1 + lift);
    delete s2;
  }
}

TEST(PlaneQueries, MergeRefusesPastSixteenBitIndices) {
  Plane big(4, 1);
  big.init(65000, 1, 1, 1);
  big.set_triangle(0, 0, 0, 1, 2);
  Plane small(4, 1);
  small.init(600, 1, 1, 1);
  small.set_triangle(0, 0, 0, 1, 2);
  // 65000 + 600 = 65600 vertices would not fit 16-bit indices. The refusal has to come before
  // anything is appended, so all three counts stay as they were.
  EXPECT_FALSE(big.merge(small, true, 2));
  EXPECT_EQ(big.vertex_count, 65000);
  EXPECT_EQ(big.triangle_count, 1);
  EXPECT_EQ(big.material_count, 1);
  small.init(535, 1, 1, 1);
  small.set_triangle(0, 0, 0, 1, 2);
  // 65000 + 535 = 65535 is the largest total accepted here, with 65534 as the highest index.
  EXPECT_TRUE(big.merge(small, true, 2));
  EXPECT_EQ(big.vertex_count, 65535);
}

TEST(PlaneQueries, ViewLayersNeedAPositiveThreshold) {
  FakeViewSeam seam;
  FakeView view;
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  // The first argument is the slot: 3 goes into slot 1, and slot 0 keeps the 1 it already had.
  p.set_view_layer(1, 3, false);  // layers (1, 3)
  // Either slot is enough. A threshold equal to its slot's layer lets the plane in, one above it
  // does not, and zero or a negative value leaves that slot out without blocking the other.
  struct Case {
    i32 first, second;
    bool in;
  } cases[] = {{0, 0, false}, {1, 0, true}, {2, 0, false}, {0, 3, true}, {0, 4, false}, {-1, 3, true}};
  for (const Case& c : cases) {
    view.data.layer_thresholds[0] = c.first;
    view.data.layer_thresholds[1] = c.second;
    EXPECT_EQ(p.in_view_layers(*view.handle()), c.in) << c.first << ", " << c.second;
  }
  // The last argument clears the slots before the new layer is set, so slot 0 loses its 1.
  p.set_view_layer(1, 7, true);
  EXPECT_EQ(p.view_layers[0], 0u);
  EXPECT_EQ(p.view_layers[1], 7u);
  p.set_reflection_layer(5, 9, true);  // no such layer: only the clearing
  EXPECT_EQ(p.reflection_layers[0], 0u);
  EXPECT_EQ(p.reflection_layers[1], 0u);
}

TEST(PlaneQueries, RenderOptionBits) {
  FakeViewSeam seam;
  FakeView view;
  // These settings are global and outlive the test, so they are saved here and put back at the
  // end. The checks are EXPECTs, which do not return early and skip that.
  const u32 saved_near = game_config.lod_near, saved_far = game_config.lod_far;
  game_config.lod_near = 2;
  game_config.lod_far = 1;
  // A detail counts when its switch is on and its minimum does not exceed the configured level, 2
  // for the first and 1 for the second. Flag 0x10 gives option 0x80 unless the first detail is
  // active. The bit 0x10000 needs both flags2 and target mode 2.
  struct Case {
    u8 switch_a, switch_b;
    i8 min_a, min_b;
    u8 flags, flags2;
    i32 target_mode;
    u32 bits;
  } cases[] = {
      {1, 1, 2, 1, 0x10, 0, 0, 0x2000},  // the first detail wins and holds back 0x80
      {1, 1, 3, 1, 0x10, 0, 0, 0x4080},  // beyond the near detail: the second
      {0, 1, 2, 2, 0, 0, 0, 0},          // beyond the far detail
      {0, 0, 0, 0, 0x7C, 0, 0, 0x1 | 0x40 | 0x80 | 0x200 | 0x800},
      {0, 0, 0, 0, 0, 1, 2, 0x10000},
      {0, 0, 0, 0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    Plane p(1, 0);
    fill_plane(p, 3, 1);
    view.data.detail_switches[0] = c.switch_a;
    view.data.detail_switches[1] = c.switch_b;
    p.detail_min_a = c.min_a, p.detail_min_b = c.min_b;
    p.flags = c.flags, p.flags2 = c.flags2;
    seam.target_mode = c.target_mode;
    EXPECT_EQ(p.render_options(*view.handle()), c.bits) << std::hex << c.bits;
  }
  game_config.lod_near = saved_near;
  game_config.lod_far = saved_far;
}

TEST(PlaneQueries, RenderableWhenItsEffectControlsShowIt) {
  TexEffect effects[1] = {};
  TexCtrl controls[1] = {};
  tex_effect_res.effects = effects;
  tex_effect_res.count = 1;
  tex_ctrl_res.controls = controls;
  tex_ctrl_res.count = 1;

  Plane empty(1, 0);
  EXPECT_FALSE(empty.is_renderable());
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  // Effects are numbered from 1 in the low part of the shade mode, so a table of one entry has 1
  // but not 2.
  p.materials[0].shade_mode = 0x01000002;  // an effect the table lacks
  p.materials[0].tex_effect_id = 1;
  EXPECT_TRUE(p.is_renderable());  // frames are not checked
  p.check_material_frames = 1;
  EXPECT_FALSE(p.is_renderable());
  p.materials[0].shade_mode = 0x01000001;
  EXPECT_TRUE(p.is_renderable());
  Plane copy(p, true);
  copy.check_material_frames = 0;
  EXPECT_TRUE(copy.is_renderable());  // the source's vertices count

  // The global tables point at arrays local to this test and would dangle once it returns.
  tex_effect_res.effects = nullptr;
  tex_effect_res.count = 0;
  tex_ctrl_res.controls = nullptr;
  tex_ctrl_res.count = 0;
}

TEST(PlaneQueries, BakingPutsThePlacementIntoVerticesOnce) {
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  p.bake_node_transform();
  EXPECT_EQ(p.transform_baked, 0u);  // an identity placement changes nothing
  Plane* sub = p.create_lod(1, nullptr);
  sub->init(3, 1, 1, 0);
  sub->vertex_records<PlaneVertex1>()[2].position = {1, 1, 1};
  p.bones[0].local._41 = 10;
  p.bones[0].invalidate();
  // The second call must find the baked mark and do nothing; otherwise x would move by 10 again
  // and end at 22.
  p.bake_node_transform();
  p.bake_node_transform();
  EXPECT_EQ(p.transform_baked, 1u);
  EXPECT_FLOAT_EQ(p.vertex_records<PlaneVertex1>()[2].position.x, 12);
  // The sub-plane was initialised without bones of its own, so it is baked with its parent's
  // placement: 1 + 10.
  EXPECT_FLOAT_EQ(sub->vertex_records<PlaneVertex1>()[2].position.x, 11);
  EXPECT_FLOAT_EQ(p.vertex_records<PlaneVertex1>()[2].normal.z, 1);  // a direction does not move
}
