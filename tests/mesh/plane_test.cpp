/*
 * Checks how a plane allocates, shares, copies and frees its geometry, materials and nodes,
 * without drawing anything. Most cases build a small plane with init() or fill_plane(), change it,
 * and compare counts, capacities and pointers. Ownership is the common thread: fake buffers,
 * texture counters and the block count of the global allocator show whether each reference and
 * block is given back. Several cases put planes in an inner scope, because the result can be read
 * only after their destructors have run.
 */
#include "mesh/plane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/mem.h"
#include "mesh_test_util.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

using meshtest::fill_plane;

// Capacity is the requested count plus fixed spare room: 31 vertices, 7 triangles and 1 material.
// For 10, 4 and 2 that gives 41, 11 and 3, and an empty plane still gets the spare room.
TEST(Plane, InitTakesCountsWithSpareRoom) {
  struct Case {
    i32 vertices, triangles, materials;
    i32 vertex_capacity, triangle_capacity, material_capacity;
  };
  for (const Case& c : {Case{0, 0, 0, 31, 7, 1}, Case{10, 4, 2, 41, 11, 3}}) {
    Plane p(1, 0);
    p.init(c.vertices, c.triangles, c.materials, 1);
    EXPECT_EQ(p.vertex_count, c.vertices);
    EXPECT_EQ(p.triangle_count, c.triangles);
    EXPECT_EQ(p.material_count, c.materials);
    EXPECT_EQ(p.vertex_capacity, c.vertex_capacity);
    EXPECT_EQ(p.triangle_capacity, c.triangle_capacity);
    EXPECT_EQ(p.material_capacity, c.material_capacity);
    EXPECT_EQ(p.node_count, 1);
    EXPECT_TRUE(p.owns_nodes);
    ASSERT_TRUE(p.bones && p.bone_adjust && p.bone_counter);
    EXPECT_EQ(p.bone_adjust[0].inherit_mode, 1);
    EXPECT_EQ(p.bone_counter[0].inherit_mode, 2);
    EXPECT_EQ(p.color, ColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(p.view_layers[0], 1u);

    // A material straight from init() is the reference, so the test does not depend on what the
    // default values are.
    PlaneMaterial fresh;
    fresh.init();
    for (i32 m = 0; m < c.materials; ++m) {
      EXPECT_TRUE(p.materials[m].equals(fresh));
      EXPECT_EQ(p.material_tags[m], -1);
      EXPECT_EQ(p.texture_matrices[m], identity_matrix);
    }
  }
}

// add_vertices returns the index of the first new vertex, which is the old count. Memory grows
// only when the request does not fit, and then the extra is added on top: 41 + 5 + 31 = 77.
TEST(Plane, VerticesGrowByRequestPlusExtraAndKeepContents) {
  Plane p(1, 0);
  p.init(10, 0, 0, 1);
  EXPECT_EQ(p.add_vertices(31, 31), 10);  // fills the room of 41 exactly
  ASSERT_EQ(p.vertex_capacity, 41);
  // Marks the very last vertex in the full array, so that a reallocation that copies too little
  // shows up below.
  p.vertex_records<PlaneVertex1>()[40].position.x = 40.0f;

  EXPECT_EQ(p.add_vertices(5, 31), 41);
  EXPECT_EQ(p.vertex_count, 46);
  EXPECT_EQ(p.vertex_capacity, 77);
  EXPECT_EQ(p.vertex_records<PlaneVertex1>()[40].position.x, 40.0f);
}

// The limit is 65535 vertices, so the highest index is 65534 and 0xFFFF stays free to mark an
// unused corner of an entry. 65530 + 5 just fits; one more is fatal and leaves the count as it
// was.
TEST(Plane, RefusesMoreVerticesThanSixteenBitIndicesReach) {
  Plane p(4, 0);
  p.init(65530, 0, 0, 1);
  EXPECT_EQ(p.add_vertices(5, 31), 65530);
  EXPECT_FATAL(p.add_vertices(1, 31), "vertex limit");
  EXPECT_EQ(p.vertex_count, 65535);
}

// An entry is three indices, and its type follows from how many of them are not 0xFFFF. The
// results are the Direct3D list types: 4 for triangles, 2 for lines, 1 for points.
TEST(Plane, PrimitiveTypeOfEntries) {
  const u16 list[] = {0, 1, 2, 0, 1, 0xFFFF, 0, 0xFFFF, 0xFFFF};
  EXPECT_EQ(Plane::primitive_type(list, 0), 4u);
  EXPECT_EQ(Plane::primitive_type(list, 1), 2u);
  EXPECT_EQ(Plane::primitive_type(list, 2), 1u);

  Plane p(1, 0);
  fill_plane(p, 3, 3);
  // Arguments are the entry, its material, then the vertices. A line among triangles sets
  // mixed_primitives, which tells that the entries are no longer of one type.
  p.set_line(1, 0, 0, 2);
  EXPECT_TRUE(p.mixed_primitives);
  p.set_point(2, 0, 1);
  EXPECT_EQ(Plane::primitive_type(p.triangles, 1), 2u);
  EXPECT_EQ(Plane::primitive_type(p.triangles, 2), 1u);
}

TEST(Plane, InvalidateDropsDerivedTablesOnlyForGrouping) {
  Plane p(1, 0);
  fill_plane(p, 4, 2, 2);
  p.set_triangle(1, 1, 1, 2, 3);
  p.group_triangles_by_material(true);
  ASSERT_NE(p.material_run_ends, nullptr);
  // Reset by hand, since the set-up above may have marked the geometry already; only then does the
  // later check show that invalidate() sets it.
  p.geometry_dirty = 0;
  p.invalidate(Plane::kChangedVertices);
  EXPECT_NE(p.material_run_ends, nullptr);
  EXPECT_NE(p.material_vertex_ranges, nullptr);
  EXPECT_TRUE(p.geometry_dirty);
  p.invalidate(Plane::kChangedGrouping);
  EXPECT_EQ(p.material_run_ends, nullptr);
  EXPECT_EQ(p.material_vertex_ranges, nullptr);
  EXPECT_EQ(p.change_flags, 5u);
}

// A sharing copy keeps counts of 0 but hands out its origin's vertex pointer and holds one
// reference on each buffer. The first edit copies the geometry, drops those references and only
// then changes the private entry, so the origin stays as it was.
TEST(Plane, FirstEditOfSharedCopyTakesPrivateGeometry) {
  meshtest::FakeVertexBuffer vb;
  meshtest::FakeIndexBuffer ib;
  Plane origin(1, 0);
  fill_plane(origin, 5, 3);
  origin.vertex_buffer = &vb;
  origin.index_buffer = &ib;

  {
    Plane copy(origin, true);
    EXPECT_TRUE(copy.shares_geometry);
    EXPECT_EQ(copy.vertex_count, 0);
    EXPECT_EQ(copy.triangle_count, 0);
    EXPECT_EQ(copy.get_vertex_data(), origin.get_vertex_data());
    EXPECT_EQ(copy.vertex_buffer, &vb);
    EXPECT_EQ(vb.refs, 2u);
    EXPECT_EQ(ib.refs, 2u);

    copy.set_triangle(0, 0, 4, 3, 2);
    EXPECT_FALSE(copy.shares_geometry);
    EXPECT_EQ(copy.vertex_buffer, nullptr);
    EXPECT_EQ(copy.index_buffer, nullptr);
    EXPECT_EQ(vb.refs, 1u);
    EXPECT_EQ(ib.refs, 1u);
    ASSERT_EQ(copy.vertex_count, 5);
    ASSERT_EQ(copy.triangle_count, 3);
    EXPECT_NE(copy.get_vertex_data(), origin.get_vertex_data());
    // Five vertices at 36 bytes each, the record size of format 1.
    EXPECT_EQ(std::memcmp(copy.get_vertex_data(), origin.get_vertex_data(), 5 * 36), 0);
    EXPECT_EQ(copy.triangles[0], 4);
    EXPECT_EQ(copy.triangles[3], 1);  // the other entries came along
    EXPECT_EQ(origin.triangles[0], 0);
  }
  // A copy that shares to the end gives its references back when freed.
  { Plane copy(origin, true); }
  EXPECT_EQ(vb.refs, 1u);
  // The fakes live on the stack, so they are taken off before origin is destroyed and its clean-up
  // never reaches them.
  origin.vertex_buffer = nullptr;
  origin.index_buffer = nullptr;
}

// Copying a sharing plane draws on two sources: vertices and triangles come from the origin, since
// the passed plane has none of its own, while materials come from the passed plane. The green
// diffuse tells the two apart.
TEST(Plane, CopyOfSharingPlaneTakesOriginGeometryAndPassedMaterials) {
  Plane origin(1, 0);
  fill_plane(origin, 4, 2, 2);
  origin.materials[0].diffuse = {0xFF, 0, 0, 0xFF};
  Plane shared(origin, true);
  shared.materials[0].diffuse = {0, 0xFF, 0, 0xFF};

  Plane copy(shared, false);
  EXPECT_FALSE(copy.shares_geometry);
  EXPECT_EQ(copy.geometry_source, &origin);
  ASSERT_EQ(copy.vertex_count, 4);
  EXPECT_EQ(std::memcmp(copy.get_vertex_data(), origin.get_vertex_data(), 4 * 36), 0);
  EXPECT_EQ(copy.triangle_count, 2);
  EXPECT_EQ(copy.materials[0].diffuse, ColorRGBA(0, 0xFF, 0, 0xFF));
  EXPECT_EQ(copy.material_count, 2);

  // A plane that never went through init() has no nodes or arrays, and copying it must cope with
  // that.
  Plane never(1, 0);
  Plane empty(never, false);
  EXPECT_EQ(empty.bones, nullptr);
  EXPECT_EQ(empty.vertex_count, 0);
}

// Parents inside the origin's three node sets are mapped to the matching node of the copy, even
// across sets; a parent outside them is kept. Otherwise the copy would point into nodes that die
// with the origin.
TEST(Plane, CopyRebuildsNodeLinksInsideItsOwnSet) {
  TransformNode outside;  // outlives the planes
  matrix_translation(outside.local, Vector3(100, 0, 0));
  outside.invalidate();
  {
    Plane origin(1, 0);
    origin.init(0, 0, 0, 3);
    matrix_translation(origin.bones[0].local, Vector3(1, 2, 3));
    origin.bones[1].set_parent(&origin.bones[0]);
    origin.bones[2].set_parent(&outside);
    origin.bone_counter[0].set_parent(&origin.bones[2]);
    origin.bone_adjust[1].set_parent(&origin.bone_counter[0]);

    Plane copy(origin, false);
    EXPECT_EQ(copy.bones[1].parent, &copy.bones[0]);
    EXPECT_EQ(copy.bones[2].parent, &outside);
    EXPECT_EQ(copy.bone_counter[0].parent, &copy.bones[2]);
    EXPECT_EQ(copy.bone_adjust[1].parent, &copy.bone_counter[0]);
    EXPECT_EQ(copy.bones[0].local, origin.bones[0].local);
    // The world matrices are read with no update call in between, so the copy must leave them
    // current: 1 comes from bone 0, and 100 from the outside node.
    EXPECT_EQ(copy.bones[1].world._41, 1.0f);
    EXPECT_EQ(copy.bones[2].world._41, 100.0f);
  }
  // Freed node sets leave nothing behind under an outside parent.
  EXPECT_EQ(outside.first_child, nullptr);
  EXPECT_EQ(outside.last_child, nullptr);
}

// A plane owns its sub-planes: filling an occupied slot deletes the old one, so first is dangling
// once second exists. Passing the plane already in the slot must not delete it.
TEST(Plane, LevelsOfDetailAreReplacedAndBorrowBones) {
  Plane p(8, 1);
  fill_plane(p, 3, 1);
  Plane* first = p.create_lod(2, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->lod_parent, &p);
  EXPECT_EQ(p.lod(2), first);
  EXPECT_EQ(first->vertex_format, 8);
  EXPECT_EQ(first->draw_from_memory, 1);
  // With a node count of 0 the sub-plane borrows its parent's bones and must not free them.
  first->init(0, 0, 0, 0);
  EXPECT_EQ(first->bones, p.bones);
  EXPECT_FALSE(first->owns_nodes);

  const u32 blocks = mem.block_count();
  Plane* second = p.create_lod(2, nullptr);
  EXPECT_EQ(p.lod(2), second);
  EXPECT_EQ(second->vertex_count, 0);
  EXPECT_LT(mem.block_count(), blocks);        // the old sub-plane's arrays went with it
  EXPECT_EQ(p.create_lod(2, second), second);  // the same plane again stays

  Plane* own = new Plane(1, 0);
  p.create_lod(3, own);
  delete own;  // deleted directly: the slot does not dangle
  EXPECT_EQ(p.lod(3), nullptr);
}

// Attached planes must come from new, because the holder deletes them. Deleting one directly
// clears the holder's slot through attach_owner, which prevents a second delete. A copied holder
// gets its own attached plane, bound to the copy's bones.
TEST(Plane, AttachedPlanesBelongToTheirHolder) {
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  Plane* a = new Plane(1, 0);
  Plane* b = new Plane(1, 0);
  p.set_attached_a(a);
  p.set_attached_b(b);
  EXPECT_EQ(a->attach_owner, &p);
  delete b;
  EXPECT_EQ(p.get_attached_b(), nullptr);

  Plane copy(p, false);
  ASSERT_NE(copy.get_attached_a(), nullptr);
  EXPECT_NE(copy.get_attached_a(), a);
  EXPECT_EQ(copy.get_attached_a()->bones, copy.bones);
  EXPECT_FALSE(copy.get_attached_a()->owns_nodes);

  p.free_all();  // deletes a
  EXPECT_EQ(p.get_attached_a(), nullptr);
}

// Gives the plane one of many kinds of allocation, so that a block forgotten by the clean-up
// leaves the count above its start. Textures sit in the first and the last material, which catches
// a release loop that stops early.
TEST(Plane, FreeingReturnsEveryBlockAndTextureReference) {
  meshtest::TextureCounter textures;
  const u32 blocks = mem.block_count();
  {
    Plane p(1, 0);
    fill_plane(p, 6, 4, 6);
    p.materials[0].set_texture(0, textures.texture(0));
    p.materials[5].set_texture(4, textures.texture(1));
    p.materials[2].set_stage_start_time(1, 7);
    p.add_strip_indices(1, 2);
    p.group_triangles_by_material(true);
    p.set_attached_a(new Plane(1, 0));
    p.create_lod(1, nullptr)->init(3, 1, 1, 0);
    p.shadow_data = MEM_ADD(16);
    Plane copy(p, false);
    EXPECT_EQ(textures.refs[textures.texture(0)], 2);
  }
  EXPECT_EQ(mem.block_count(), blocks);
  EXPECT_EQ(textures.refs[textures.texture(0)], 0);
  EXPECT_EQ(textures.refs[textures.texture(1)], 0);
}

TEST(Plane, ClearGeometryKeepsRoomAndNodes) {
  meshtest::TextureCounter textures;
  Plane p(1, 0);
  fill_plane(p, 6, 4, 2);
  p.materials[1].set_texture(0, textures.texture(0));
  p.clear_geometry();
  EXPECT_EQ(p.vertex_count, 0);
  EXPECT_EQ(p.triangle_count, 0);
  EXPECT_EQ(p.material_count, 0);
  // The room from init() stays: 6 + 31 = 37.
  EXPECT_EQ(p.vertex_capacity, 37);
  EXPECT_NE(p.bones, nullptr);
  EXPECT_EQ(p.change_flags, 0xFFFFFFFFu);
  EXPECT_EQ(textures.refs[textures.texture(0)], 0);
}

// Up to four words fit in the inline array. Going from 3 to 6 materials moves them to the heap:
// the old values keep their index and the new ones start at 0.
TEST(Plane, MaterialWordsMoveToTheHeapPastFourMaterials) {
  Plane p(1, 0);
  p.init(0, 0, 3, 1);
  p.has_material_words = 1;
  p.material_words_inline[0] = 11;
  p.material_words_inline[2] = 33;
  EXPECT_EQ(p.add_materials(3), 3);
  ASSERT_NE(p.material_words, nullptr);
  EXPECT_EQ(p.material_words[0], 11u);
  EXPECT_EQ(p.material_words[2], 33u);
  EXPECT_EQ(p.material_words[5], 0u);
}

TEST(Plane, SectorMembershipGoesThroughTheSceneSeam) {
  // Static, so the lambdas can reach it without a capture; cleared because it outlives a single
  // run of the test.
  static std::vector<std::pair<char, Plane*>> calls;
  calls.clear();
  RecordingMeshSceneSeam scene;
  scene.on_add_plane_to_sector = [](SceneSector*, Plane* p) { calls.push_back({'+', p}); };
  scene.on_remove_plane_from_sector = [](SceneSector*, Plane* p) { calls.push_back({'-', p}); };
  // Installed outside the plane's scope, so the removal made while p is destroyed still reaches
  // the recorder.
  SeamSwap<MeshSceneSeam> swap(mesh_scene_seam, install_mesh_scene_seam, scene);
  {
    Plane p(1, 0);
    p.init(0, 0, 0, 1);
    p.register_in_sector();  // no sector yet
    EXPECT_TRUE(calls.empty());
    // Any non-null address will do as a sector, because the recording functions ignore that
    // argument.
    p.set_sector(reinterpret_cast<SceneSector*>(&calls));
    p.register_in_sector();
    // Registering twice must call the scene once; in_sector keeps track of it, and unregistering
    // resets it so that the plane can enter again.
    p.register_in_sector();
    EXPECT_EQ(calls.size(), 1u);
    p.unregister_from_sector();
    EXPECT_EQ(p.in_sector, 0);
    p.register_in_sector();
    EXPECT_EQ(calls, (std::vector<std::pair<char, Plane*>>{{'+', &p}, {'-', &p}, {'+', &p}}));
    calls.clear();
  }
  EXPECT_EQ(calls.size(), 1u);  // freed planes leave their sector
}
