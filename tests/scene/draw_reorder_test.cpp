// The draw reorder buffer: key order, batches shared by equal keys, what
// is dropped after four unused frames, the pass filter of a flush, light
// sets, the call-record pools, and the image it draws against the plain
// sector drawing.
#include <cstring>
#include <memory>
#include <vector>

#include "app/sys.h"
#include "core/err.h"
#include "gfx/texture.h"
#include "gfx/transform_node.h"
#include "gfx/vertex_shader_builder.h"
#include "frame_fixture.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "scene/draw_reorder.h"
#include "scene/light3d.h"
#include "scene/mesh_scene_link.h"
#include "scene_device.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

using namespace scenetest;

namespace {

class ReorderTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    saved_frame = sys.draw_count;
    sys.draw_count = 1000;
    reorder.attach_pools();
    look_along_x(view);
  }
  void TearDown() override {
    reorder.clear();
    scene.deinit();
    sys.draw_count = saved_frame;
    ViewTest::TearDown();
  }
  // Queues a box into the reorder as a sector's mesh of the given pass.
  Plane* queued_box(float x, u8 from_memory = 0, u32 pass = 1) {
    boxes.emplace_back(box_plane({x, -10, -10}, {x + 20, 10, 10}, 0xFFFF0000u, from_memory, pass));
    boxes.back()->queue(reorder, &view, i32(pass));
    return boxes.back().get();
  }
  // Draws the flush of a pass inside a device scene; the draw calls made.
  size_t flush(i32 pass) {
    const size_t before = dev->draws.size();
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    reorder.flush(&scene, &view, pass);
    dev->EndScene();
    return dev->draws.size() - before;
  }
  i32 batches(i32 group) const {
    const DrawGroup* g = reorder.get_group(group);
    return g ? g->batch_count : 0;
  }

  u32 saved_frame = 0;
  DrawReorder reorder;
  std::vector<std::unique_ptr<Plane>> boxes;
  SeamSwap<MeshSceneSeam> link{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
};

// A directional light of the sector whose colour tells it apart.
Light3D* add_light(SceneSector& s, u8 tag) {
  Light3D* l = s.add_light();
  l->set_type(Light3D::kDirectional);
  l->color = ColorRGBA(tag, 0, 0, 255);
  return l;
}

// Every eighth pixel of every eighth row of the back buffer, as 0xRRGGBB.
std::vector<u32> every_eighth_pixel() {
  std::vector<u32> out;
  IDirect3DSurface9* bb = nullptr;
  if (sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return out;
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    for (i32 y = 0; y < 480; y += 8)
      for (i32 x = 0; x < 640; x += 8) {
        u32 v;
        std::memcpy(&v, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
        out.push_back(v & 0xFFFFFF);
      }
    bb->UnlockRect();
  }
  bb->Release();
  return out;
}

u32 light_set_of(DrawReorder& r, SceneSector& s) {
  for (i32 i = 0; i < s.get_light_count(); ++i) {
    Light3D* l = s.get_light(i);
    l->reorder_light = r.cache_light(l->reorder_light, *l);
  }
  return r.cache_light_set(0, s);
}

}  // namespace

TEST(DrawKeyTest, KeysCompareAsLittleEndianBytes) {
  struct Case {
    DrawKey a, b;
    i32 order;
  } cases[] = {
      {{0x100, 0, 0, 0, 0}, {0x1, 0, 0, 0, 0}, -1},  // low bytes first: 00 01 before 01 00
      {{1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0},
      {{1, 7, 0, 0, 0}, {1, 5, 0, 0, 0}, 1},
      {{1, 0, 0, 0x01000000, 0}, {1, 0, 0, 2, 0}, -1},
      {{2, 0, 0, 0, 0}, {1, 9, 9, 9, 9}, 1},  // the first field decides
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_draw_keys(c.a, c.b), c.order);
    EXPECT_EQ(compare_draw_keys(c.b, c.a), -c.order);
  }
}

TEST_F(ReorderTest, BatchesStaySortedAndEqualKeysShareOne) {
  const u32 sets[] = {0x100, 3, 0x200, 1, 3, 0x100};
  reorder.set_group(2);
  for (u32 ls : sets) {
    reorder.key() = DrawKey{ls, 1, 0, 0, 4};
    reorder.select_batch();
  }
  ASSERT_EQ(reorder.get_group_count(), 3);
  const DrawGroup* g = reorder.get_group(2);
  ASSERT_EQ(g->batch_count, 4);
  for (i32 i = 1; i < g->batch_count; ++i) EXPECT_LT(compare_draw_keys(g->batches[i - 1].key, g->batches[i].key), 0);
  EXPECT_EQ(batches(0), 0);
  reorder.set_group(-5);
  EXPECT_EQ(reorder.current_group, 0);
}

TEST_F(ReorderTest, EqualMeshesDrawFromOneBatchWithoutStateChanges) {
  // From the same other state, the device is sent as much for two meshes of
  // one material as for one: the second draw adds nothing but itself.
  // Round 0 warms the device up.
  size_t calls[3] = {};
  u64 gl_calls[3] = {};
  for (int round = 0; round < 3; ++round) {
    const int n = round < 2 ? 1 : 2;
    reorder.begin_frame();
    for (int i = 0; i < n; ++i) queued_box(100.0f + 40 * i, 1);
    ASSERT_EQ(reorder.get_group_count(), 1);
    EXPECT_EQ(batches(0), 1);
    sys3d.set_blend_mode(3);
    sys3d.apply_material();
    const size_t before = dev->state_calls() + dev->texture_sets;
    const u64 gl_before = plat::gfx_stats(dev->inner).gl_state_calls;
    EXPECT_EQ(flush(1), size_t(n));
    calls[round] = dev->state_calls() + dev->texture_sets - before;
    gl_calls[round] = plat::gfx_stats(dev->inner).gl_state_calls - gl_before;
  }
  EXPECT_GT(calls[1], 0u);
  EXPECT_EQ(calls[2], calls[1]);
  EXPECT_EQ(gl_calls[2], gl_calls[1]);
}

TEST_F(ReorderTest, BatchesAndMaterialsGoAfterFourUnusedFrames) {
  queued_box(100, 1);
  ASSERT_EQ(batches(0), 1);
  ASSERT_EQ(reorder.material_entry_count(), 1);
  for (u32 age = 1; age <= 4; ++age) {
    sys.draw_count = 1000 + age;
    reorder.begin_frame();
    reorder.drop_stale();
    const bool kept = age < 4;
    EXPECT_EQ(batches(0), kept ? 1 : 0) << age;
    EXPECT_EQ(reorder.material_entry_count(), kept ? 1 : 0) << age;
  }
  // Every record went back to the pool.
  EXPECT_GE(DrawReorder::pooled_indexed_calls(), 1);
}

TEST_F(ReorderTest, AReleasedMaterialGivesBackItsTextures) {
  auto* texture = new Texture;  // our reference
  Plane* box = box_plane({100, -10, -10}, {120, 10, 10}, 0xFFFFFFFF);
  box->materials[0].set_texture(0, texture);
  box->queue(reorder, &view, 1);
  delete box;
  EXPECT_EQ(texture->ref_count, 2);  // ours and the cached copy's
  sys.draw_count += 4;
  reorder.drop_stale();
  EXPECT_EQ(texture->ref_count, 1);
  texture->release();
}

TEST_F(ReorderTest, AFlushDrawsOnlyItsPassAndFilledBatches) {
  queued_box(100, 0, 2);
  EXPECT_EQ(flush(1), 0u);
  EXPECT_EQ(flush(2), 1u);
  // A new frame with nothing queued draws nothing, though the batch stays.
  reorder.begin_frame();
  EXPECT_EQ(flush(2), 0u);
  EXPECT_EQ(batches(0), 1);
}

TEST_F(ReorderTest, LightSetsFollowTheLightsInOrder) {
  SceneSector* ab = box_sector(scene, {0, 0, 0}, {1, 1, 1}, 0);
  SceneSector* ba = box_sector(scene, {0, 0, 0}, {1, 1, 1}, 0);
  SceneSector* ab2 = box_sector(scene, {0, 0, 0}, {1, 1, 1}, 0);
  for (auto [s, first, second] : {std::tuple{ab, 1, 2}, {ba, 2, 1}, {ab2, 1, 2}}) {
    add_light(*s, u8(first));
    add_light(*s, u8(second));
  }
  const u32 set_ab = light_set_of(reorder, *ab);
  EXPECT_NE(light_set_of(reorder, *ba), set_ab);
  EXPECT_EQ(light_set_of(reorder, *ab2), set_ab);
  EXPECT_EQ(reorder.light_entry_count(), 2);
  // The unlit flag is part of the set.
  ab2->set_unlit(0);
  EXPECT_NE(light_set_of(reorder, *ab2), set_ab);

  // Forty lights: the first 32 decide.
  SceneSector* many = box_sector(scene, {0, 0, 0}, {1, 1, 1}, 0);
  SceneSector* other_tail = box_sector(scene, {0, 0, 0}, {1, 1, 1}, 0);
  for (int i = 0; i < 40; ++i) {
    add_light(*many, u8(10 + i));
    add_light(*other_tail, u8(i < 32 ? 10 + i : 100 + i));
  }
  const u32 set_many = light_set_of(reorder, *many);
  EXPECT_EQ(reorder.get_light_set(set_many)->light_count, 32u);
  EXPECT_EQ(light_set_of(reorder, *other_tail), set_many);
}

TEST_F(ReorderTest, ASectorsLightsAreOnOnlyForItsBatches) {
  SceneSector* s = box_sector(scene, {100, -10, -10}, {120, 10, 10}, 0xFFFFFFFF);
  s->set_unlit(0);
  add_light(*s, 7);
  scene.update_visibility(&view);
  ASSERT_EQ(scene.get_visible_sector_count(), 1);
  Scene::visibility_pass(&scene, &reorder, &view);
  const LightSetEntry* set = reorder.get_light_set(s->light_set);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->light_count, 1u);
  // The flush switched the cached copy on and off again (the fixture
  // checks that no device slot is left taken).
  EXPECT_EQ(reorder.get_light(set->lights[0])->light.on_device, 0);
  scene.disable_lights();
}

TEST_F(ReorderTest, PoolsKeepFortyRecordsWhileABufferIsAttached) {
  reorder.set_group(0);
  reorder.key() = DrawKey{0, 1, 0, 0, 4};
  reorder.select_batch();
  static const u8 vertices[100 * sizeof(PlaneVertex1)] = {};
  for (int i = 0; i < 100; ++i) reorder.add_draw(vertices, 0, 3, 1, nullptr, 0);
  {
    DrawReorder second;
    second.attach_pools();
    EXPECT_EQ(DrawReorder::attached_count(), 2);
    sys.draw_count += 10;
    reorder.drop_stale();
    EXPECT_EQ(DrawReorder::pooled_calls(), DrawReorder::kPoolLimit);
    reorder.detach_pools();
    EXPECT_EQ(DrawReorder::pooled_calls(), DrawReorder::kPoolLimit);
  }
  // The last buffer detached: the pools are freed.
  EXPECT_EQ(DrawReorder::attached_count(), 0);
  EXPECT_EQ(DrawReorder::pooled_calls(), 0);

  // A view's own buffer is attached while the view has it.
  view.enable_draw_reorder(1);
  ASSERT_NE(view.reorder, nullptr);
  EXPECT_EQ(DrawReorder::attached_count(), 1);
  view.deinit();
  EXPECT_EQ(view.reorder, nullptr);
  EXPECT_EQ(DrawReorder::attached_count(), 0);
}

TEST_F(ReorderTest, IndexedDrawsFindTheirRangeFromTheIndices) {
  reorder.set_group(0);
  reorder.key() = DrawKey{0, 1, 0, 0, 4};
  reorder.select_batch();
  static const u16 indices[] = {9, 4, 7, 5, 6, 8};
  static const u8 vertices[10 * sizeof(PlaneVertex1)] = {};
  reorder.add_indexed_draw(vertices, 10, 10, 0, indices, 0, 6, 2, nullptr, 0);
  const IndexedDrawCall* r = reorder.get_current_batch()->first_indexed;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->min_vertex, 4u);
  EXPECT_EQ(r->vertex_count, 6u);  // 4 .. 9
  EXPECT_EQ(r->index_count, 6u);
}

// The same two-sector scene drawn through the reorder buffer and through
// the sectors' own drawing.
TEST_F(ReorderTest, ReorderedAndPlainFramesLookTheSame) {
  box_sector(scene, {300, -60, -40}, {340, -10, 40}, 0xFF2080E0u, 0);
  box_sector(scene, {200, 10, -30}, {260, 70, 30}, 0xFFE04010u, 1);
  view.set_clear(0, 0, 0);
  auto frame = [&](bool reordered) {
    view.enable_draw_reorder(reordered ? 1 : 0);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    if (reordered) {
      scene.update_visibility(&view);
      EXPECT_EQ(dev->BeginScene(), D3D_OK);
      view.pre_render();
      dev->EndScene();
    }
    view.render(1);
    return every_eighth_pixel();
  };
  const std::vector<u32> plain = frame(false);
  const std::vector<u32> reordered = frame(true);
  size_t covered = 0;
  for (u32 p : plain) covered += p != 0;
  EXPECT_GT(covered, 50u);
  EXPECT_EQ(reordered, plain);
  view.enable_draw_reorder(0);
}

TEST_F(ReorderTest, ThirtyBonesUploadInRunsOfTwentyFour) {
  std::unique_ptr<VertexShaderBuilder> own;
  VertexShaderBuilder* builder = sys3d.vertex_shaders;
  if (!builder) own = std::make_unique<VertexShaderBuilder>(sys3d), builder = own.get();
  if (vertex_shader_constants[VSC_HARDWARE_BONE_MATRIX].count < 90) GTEST_SKIP() << "a palette of fewer bones";
  VertexShaderEntry entry;
  entry.format = vertex_format_info(7);
  std::fill(std::begin(entry.registers), std::end(entry.registers), -1);
  entry.registers[VSC_HARDWARE_BONE_MATRIX] = 10;
  VertexShaderEntry* saved_current = builder->current;
  VertexShaderBuilder* saved_builder = sys3d.vertex_shaders;
  builder->current = &entry;
  sys3d.vertex_shaders = builder;

  TransformNode bones[30];
  for (int k = 0; k < 30; ++k) {
    bones[k].local._41 = float(k);
    bones[k].invalidate();
  }
  DrawReorder::upload_bones(bones, 30);
  // Bone k's first row (its transposed x column) at row 3k: its w is the
  // bone's x translation. Rows 0 to 71 are the first run, 72 on the second.
  for (int k = 0; k < 30; ++k) {
    float row[4] = {};
    ASSERT_EQ(dev->GetVertexShaderConstantF(UINT(10 + 3 * k), row, 1), D3D_OK);
    EXPECT_EQ(row[3], float(k)) << k;
  }
  builder->current = saved_current;
  sys3d.vertex_shaders = saved_builder;
}

TEST_F(ReorderTest, ABufferTheDeviceRefusesIsFatal) {
  for (bool vertices : {true, false}) {
    reorder.begin_frame();
    queued_box(100);
    dev->fail_stream_source = vertices;
    dev->fail_indices = !vertices;
    EXPECT_FATAL(flush(1), vertices ? "Cannot set vertex buffer (" : "Cannot set index buffer (");
    dev->fail_stream_source = dev->fail_indices = false;
    dev->EndScene();
  }
  scene.disable_lights();
}

TEST_F(ReorderTest, LargeMeshesAreSplitIntoDevicePieces) {
  // Triangle t uses vertices step * t .. step * t + 2, so the used range
  // grows by `step` a triangle.
  struct Case {
    u32 vertices, triangles, step;
    size_t pieces;
  } cases[] = {
      {100, 100, 0, 1},
      {100, 13333, 0, 3},   // by indices: 5461 + 5461 + 2411 triangles
      {20000, 4500, 4, 2},  // by vertices: ranges below 12,288
      {20000, 9000, 2, 2},  // by vertices, each run also within the index limit
  };
  static std::vector<u8> vertices(20000 * sizeof(PlaneVertex1));
  for (const Case& c : cases) {
    std::vector<u16> idx(c.triangles * 3);
    for (u32 i = 0; i < idx.size(); ++i) idx[i] = u16(std::min<u32>(c.vertices - 1, i / 3 * c.step + i % 3));
    reorder.clear();
    reorder.attach_pools();
    reorder.set_group(0);
    reorder.key() = DrawKey{0, 1, 0, 0, 4};
    reorder.select_batch();
    reorder.submit_split(vertices.data(), c.vertices, idx.data(), u32(idx.size()), c.triangles, nullptr);
    size_t pieces = 0;
    u32 covered = 0;
    for (const IndexedDrawCall* r = reorder.get_current_batch()->first_indexed; r; r = r->next) {
      ++pieces;
      covered += r->index_count;
      EXPECT_LE(r->index_count, DrawReorder::kSplitIndices);
      EXPECT_LT(r->vertex_count, DrawReorder::kSplitVertices);
      EXPECT_EQ(r->index_count % 3, 0u);
    }
    EXPECT_EQ(pieces, c.pieces) << c.vertices << " " << c.triangles;
    EXPECT_EQ(covered, idx.size());
  }
}

TEST_F(ReorderTest, PlainDrawsFromMemoryAndBuffers) {
  Plane* b = queued_box(100);  // leaves its device buffers made
  ASSERT_NE(b->vertex_buffer, nullptr);
  reorder.begin_frame();
  reorder.set_group(1);
  reorder.key() = DrawKey{0, 1, 0, reorder.cache_material(0, b->materials[0]), 4};
  reorder.select_batch();
  reorder.add_draw(b->get_vertex_data(), 0, 6, 2, nullptr, 0);
  reorder.add_buffer_draw(b->vertex_buffer, 3, 6, 1, nullptr, 0);
  const size_t first = dev->draws.size();
  EXPECT_EQ(flush(1), 2u);
  const auto& memory = dev->draws[first];
  const auto& buffer = dev->draws[first + 1];
  EXPECT_FALSE(memory.indexed);
  EXPECT_EQ(memory.primitives, 2u);
  EXPECT_FALSE(buffer.indexed);
  EXPECT_EQ(buffer.start, 3u);
  EXPECT_EQ(buffer.primitives, 1u);
}
