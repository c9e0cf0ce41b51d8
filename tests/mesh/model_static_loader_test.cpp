// Static model streams: what each version builds, levels of detail, the
// step form against the blocking one, and malformed streams.
#include <gtest/gtest.h>

#include "model_test_util.h"

using namespace modeltest;

namespace {

// Loads static model streams into a Plane and checks the vertices, triangles, strips, materials
// and levels of detail that each version yields. Descriptions come from static_model, whose
// materials are quads of four vertices, so vertex i of material j ends up as plane vertex 4 * j +
// i; many expected numbers rest on that. Step loads go through run_steps, which opens a new memory
// file at the resume position for each call, and are compared with a blocking load of the same
// bytes. The fixture does not save the sys3d capabilities, so tests here must leave them alone.
class StaticLoader : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = mem.block_count(); }
  void TearDown() override { EXPECT_EQ(mem.block_count(), blocks_); }  // nothing leaked, no guard broken
  u32 blocks_ = 0;
};

// Casts without checking, so it is valid only for planes of vertex format 1.
const PlaneVertex1* records(const Plane& p) { return reinterpret_cast<const PlaneVertex1*>(p.get_vertex_data()); }

}  // namespace

TEST_F(StaticLoader, Version500BuildsStripsTrianglesAndStaticColours) {
  ModelDescription d = static_model(500);
  // An x found nowhere else in the model; it must turn up in record 6, the third vertex of
  // material 1.
  d.materials[1].geometry.vertices[2].position[0] = 7.0f;
  const Bytes bytes = kvtools::write_model(d);
  Plane p(1, 0);
  Stream s(bytes);
  ASSERT_EQ(p.load_static(s.file, 0), 1);
  EXPECT_EQ(s.file.tell(), i32(bytes.size()));
  EXPECT_EQ(p.node_count, 1);
  EXPECT_EQ(p.vertex_format, 1);
  EXPECT_EQ(p.owner_kind, 4u);
  ASSERT_EQ(p.material_count, 2);
  // Asserted, not just expected, because the checks below index records and materials up to these
  // counts.
  ASSERT_EQ(p.vertex_count, 8);
  // Indices in the stream count from each material's own first vertex. The loader adds the
  // vertices before it, so (0, 2, 3) of material 1 becomes (4, 6, 7).
  EXPECT_EQ(triangles_of(p), (std::vector<std::array<u16, 3>>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
  EXPECT_EQ(p.triangle_materials[2], 1);
  // Material 1's strip holds its indices plus its first vertex.
  EXPECT_EQ(p.use_strips, 1);
  EXPECT_EQ(p.strip_lengths[1], 6);
  // Strips get the same shift as triangles: vertex 0 of material 1 is plane vertex 4.
  EXPECT_EQ(p.strip_indices[8], 4);
  EXPECT_EQ(records(p)[6].position.x, 7.0f);
  // A fixed colour in version 500. The description's vertices are white, which would read
  // 0xFFFFFFFF had their colours been used.
  EXPECT_EQ(records(p)[6].color, 0xFFF0F0F0u);
  EXPECT_EQ(records(p)[6].u, 1.0f);
  // Static colours: default ambient and diffuse, fixed specular, colour 4
  // as emissive (red, green, blue, alpha 0.3, 0.4, 0.5, 0.6 here).
  const PlaneMaterial& m = p.materials[0];
  EXPECT_EQ(m.ambient, kDefaultMaterialColor);
  EXPECT_EQ(m.diffuse, kDefaultMaterialColor);
  EXPECT_EQ(m.specular, ColorRGBA(200, 200, 200, 200));
  EXPECT_EQ(m.power, 32.0f);
  // The fraction is dropped, not rounded: 0.3 * 255 = 76.5 gives 76.
  EXPECT_EQ(m.emissive, ColorRGBA(76, 102, 127, 153));
  EXPECT_EQ(p.lod_count, 0);
}

TEST_F(StaticLoader, VertexAndStripArraysAreSizedOnceForEveryMaterial) {
  // Grown material by material, each step would copy the arrays so far and
  // leave spare room behind.
  ModelDescription d = static_model(500, 3);
  // Only the vertices grow, by repeating the last one; each material keeps its two triangles.
  // Three materials of 40 make the 120 vertices checked below.
  for (ModelMaterial& m : d.materials) m.geometry.vertices.resize(40, m.geometry.vertices.back());
  Plane p(1, 0);
  ASSERT_EQ(load_static(p, kvtools::write_model(d)), 1);
  ASSERT_EQ(p.vertex_count, 120);
  EXPECT_EQ(p.vertex_capacity, 120);
  EXPECT_EQ(p.strip_capacity, p.strip_size);
  // Record 83 is vertex 3 of the third material (80 + 3) and record 119 the last of its copies, so
  // the data must reach the very end of the array.
  EXPECT_EQ(records(p)[119].position.x, records(p)[83].position.x);
}

TEST_F(StaticLoader, AReloadKeepsArraysWithRoomAndHoldsWhatAFreshPlaneHolds) {
  // 240 vertices against the 8 of the small model, so one order of loading leaves room to spare
  // and the other has to grow every array.
  ModelDescription large = static_model(500, 6);
  for (ModelMaterial& m : large.materials) m.geometry.vertices.resize(40, m.geometry.vertices.back());
  ModelDescription small = static_model(500);
  small.materials[1].geometry.vertices[2].position[0] = 7.0f;
  struct Case {
    const ModelDescription *first, *second;
    bool room;
  };
  for (const Case& c : {Case{&large, &small, true}, Case{&small, &large, false}}) {
    Plane fresh(1, 0), reloaded(1, 0);
    ASSERT_EQ(load_static(fresh, kvtools::write_model(*c.second)), 1);
    ASSERT_EQ(load_static(reloaded, kvtools::write_model(*c.first)), 1);
    // These addresses are only compared later and never read through, because the second load may
    // free the arrays they point to.
    const u8* vertices = reloaded.get_vertex_data();
    const u16* triangles = reloaded.triangles;
    const u16* strips = reloaded.strip_indices;
    ASSERT_EQ(load_static(reloaded, kvtools::write_model(*c.second)), 1);
    // After the large model, nothing left over in the bigger arrays may show through in counts,
    // strips or materials.
    expect_same_plane(reloaded, fresh);
    EXPECT_EQ(reloaded.get_vertex_data() == vertices, c.room);
    EXPECT_EQ(reloaded.triangles == triangles, c.room);
    EXPECT_EQ(reloaded.strip_indices == strips, c.room);
    reloaded.free_all();
    EXPECT_EQ(reloaded.get_vertex_data(), nullptr);
    EXPECT_EQ(reloaded.triangles, nullptr);
    EXPECT_EQ(reloaded.strip_indices, nullptr);
    // free_all must clear the capacities along with the pointers; a capacity left behind would
    // make the next load take a null array for one with room.
    EXPECT_EQ(reloaded.vertex_capacity + reloaded.triangle_capacity + i32(reloaded.strip_capacity), 0);
  }
}

TEST_F(StaticLoader, Version501VertexColoursDecideTheAmbientColour) {
  ModelDescription d = static_model(501, 3);
  // Material 0 all white, material 1 one red vertex, material 2 all grey.
  d.materials[1].geometry.vertices[3].color[1] = 0.0f;
  for (ModelVertex& v : d.materials[2].geometry.vertices) v.color[0] = v.color[1] = v.color[2] = 0.5f;
  d.lods = {{quad(0), quad(1), quad(2)}};
  const Bytes bytes = kvtools::write_model(d);
  Plane p(1, 0);
  ASSERT_EQ(load_static(p, bytes), 1);
  EXPECT_EQ(p.materials[0].flags & 0x1000, 0u);
  EXPECT_EQ(p.materials[0].ambient, kDefaultMaterialColor);
  EXPECT_EQ(p.materials[1].flags & 0x1000, 0x1000u);
  EXPECT_EQ(p.materials[2].flags & 0x1000, 0x1000u);
  EXPECT_EQ(records(p)[7].color, 0xFFFF00FFu);
  // 0.5 * 255 = 127.5 gives 0x7F in each channel, while alpha stays full.
  EXPECT_EQ(records(p)[8].color, 0xFF7F7F7Fu);
  // The level set's records carry no colour.
  ASSERT_NE(p.lod(1), nullptr);
  // Three quads of four vertices. A level set read with the record size of the main geometry would
  // not come out right.
  EXPECT_EQ(p.lod(1)->vertex_count, 12);
}

TEST_F(StaticLoader, LevelsOfDetailBorrowTheNodesAndNumberTheModelsMaterials) {
  ModelDescription d = static_model(500);
  d.bounds[3] = 10.0f;
  ModelGeometry coarse = quad(5);
  coarse.triangles = {{0, 1, 2}};
  // Each set holds one geometry per material, in material order. The empty one in the second set
  // still takes its place and adds no vertices, which leaves level 2 with 4.
  d.lods = {{quad(0), coarse}, {quad(0), ModelGeometry{}}};
  const Bytes bytes = kvtools::write_model(d);
  Plane p(1, 0);
  ASSERT_EQ(load_static(p, bytes), 1);
  EXPECT_EQ(p.lod_count, 2);
  // Twice the fourth bounds value: 2 * 10.
  EXPECT_EQ(p.lod_distance, 20.0f);
  // Levels count from 1, so lod(1) is the first set and lod(3) is past the two that exist.
  Plane* level = p.lod(1);
  ASSERT_NE(level, nullptr);
  // The same pointer, not a copy: the level borrows the nodes of its model, so only the model may
  // free them.
  EXPECT_EQ(level->bones, p.bones);
  EXPECT_EQ(level->material_count, 0);
  EXPECT_EQ(level->vertex_count, 8);
  EXPECT_EQ(triangles_of(*level), (std::vector<std::array<u16, 3>>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}));
  // A level has no materials of its own, and this number refers to the model's list.
  EXPECT_EQ(level->triangle_materials[2], 1);
  EXPECT_EQ(level->strip_indices[8], 4);
  EXPECT_EQ(level->use_strips, 1);
  EXPECT_EQ(p.lod(2)->vertex_count, 4);
  EXPECT_EQ(p.lod(3), nullptr);

  // No sets: no level information.
  d.lods.clear();
  // Loaded over the plane that still has two levels, so the reload must also remove old ones.
  ASSERT_EQ(load_static(p, kvtools::write_model(d)), 1);
  EXPECT_EQ(p.lod_count, 0);
}

TEST_F(StaticLoader, SurplusLevelSetsAreReadAndDropped) {
  ModelDescription d = static_model(500, 1);
  for (int k = 0; k < 6; ++k) d.lods.push_back({quad(float(k))});
  d.materials[0].blocks.transparency = 1;  // a block after the sets
  Plane p(1, 0);
  ASSERT_EQ(load_static(p, kvtools::write_model(d)), 1);
  // Four of the six sets are kept.
  EXPECT_EQ(p.lod_count, 4);
  EXPECT_NE(p.lod(4), nullptr);
  // The block comes after all six sets, so it is found only when the two dropped sets were read
  // through to their end.
  EXPECT_EQ(p.materials[0].effect, 1u);
  EXPECT_EQ(p.materials[0].transparency, 1);
}

TEST_F(StaticLoader, OldVersionsBuildTriangleListsAndStepOverTheirLevels) {
  for (i32 version : {0, 50}) {
    SCOPED_TRACE(version);
    ModelDescription d = static_model(version);
    d.materials[1].geometry.vertices[1].uv[1] = 0.75f;
    d.lods = {{quad(0), quad(1)}, {quad(2), quad(3)}};
    const Bytes bytes = kvtools::write_model(d);
    Plane p(1, 0);
    Stream s(bytes);
    ASSERT_EQ(p.load_static(s.file, 0), 1);
    EXPECT_EQ(s.file.tell(), i32(bytes.size()));  // just past the level sets
    EXPECT_EQ(p.vertex_count, 8);
    EXPECT_EQ(triangles_of(p), (std::vector<std::array<u16, 3>>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
    EXPECT_EQ(records(p)[5].v, 0.75f);
    EXPECT_EQ(records(p)[5].normal.y, 1.0f);
    EXPECT_EQ(p.has_strips, 0);
    // The two sets were stepped over, not built, although the file position has moved past them.
    EXPECT_EQ(p.lod_count, 0);
    // Versions 0 and 50 use colours 1 to 3 as ambient, diffuse and specular.
    EXPECT_EQ(p.materials[1].ambient, ColorRGBA(25, 51, 76, 255));
    // Alpha comes out as 255 even though the description holds 0.5 there, which would give 127.
    EXPECT_EQ(p.materials[1].diffuse, ColorRGBA(51, 76, 102, 255));
  }
}

TEST_F(StaticLoader, UnknownVersionsLeaveAResetPlane) {
  for (i32 version : {1, 100, 502}) {
    SCOPED_TRACE(version);
    ModelDescription d = static_model(500);
    d.version = version;
    Plane p(1, 0);
    // A good load first, so that the refused one has vertices and materials to clear.
    ASSERT_EQ(load_static(p, kvtools::write_model(static_model(500))), 1);
    EXPECT_EQ(load_static(p, kvtools::write_model(d)), 0);
    EXPECT_EQ(p.vertex_count, 0);
    EXPECT_EQ(p.material_count, 0);
    EXPECT_EQ(p.node_count, 1);
    EXPECT_EQ(p.owner_kind, 4u);

    StaticLoadState state;
    const Bytes bytes = kvtools::write_model(d);
    Stream s(bytes);
    // The refusal comes in the first call, with 0 and not the -1 of a load still under way.
    EXPECT_EQ(p.load_static_step(s.file, state, 0), 0);
    EXPECT_EQ(state.stage, 0);
    EXPECT_EQ(state.result, 0);
  }
}

TEST_F(StaticLoader, MalformedStreamsAreRefusedWithoutReadingOrWritingOutside) {
  struct Case {
    const char* what;
    void (*edit)(ModelDescription&);
    // 1 marks damage the loader gets past: a texture index that names no texture, and level sets
    // missing from the end of the stream.
    int result;
  };
  const Case cases[] = {
      {"negative material count", [](ModelDescription& d) { d.material_count = -1; }, 0},
      {"material count past the bytes", [](ModelDescription& d) { d.material_count = 1000; }, 0},
      {"strip index 9 in a 4-vertex material",
       [](ModelDescription& d) {
         d.materials[0].geometry.strip = std::vector<u16>{0, 1, 9};
       },
       0},
      {"negative strip length", [](ModelDescription& d) { d.materials[0].geometry.strip_length = -3; }, 0},
      {"vertex count past the bytes", [](ModelDescription& d) { d.materials[1].geometry.vertex_count = 500; }, 0},
      {"texture index 99", [](ModelDescription& d) { d.materials[0].texture_index = 99; }, 1},
      {"negative level count", [](ModelDescription& d) { d.lod_count = -1; }, 0},
      // Counts past the end read as 0: the sets come out empty.
      {"level sets cut short", [](ModelDescription& d) { d.lod_count = 3; }, 1},
      {"image size past the end",
       [](ModelDescription& d) {
         // Three bytes of image data under a stated size of 1000.
         d.textures = {{"wood", {1, 2, 3}, 1000}};
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelDescription d = static_model(500);
    c.edit(d);
    Plane p(1, 0);
    EXPECT_EQ(load_static(p, kvtools::write_model(d)), c.result);
  }
  // Old versions: indices outside the pool and the uv table.
  ModelDescription d0 = static_model(0);
  // The uv table is cut to 5 entries for a model of 8 vertices. The same plane then takes all
  // three failing loads, so a failure must leave it fit for another.
  d0.uv_count = 5;
  Plane p(1, 0);
  EXPECT_EQ(load_static(p, kvtools::write_model(d0)), 0);
  d0 = static_model(0);
  d0.materials[1].geometry.triangles[1][2] = 4;  // pool vertex 8 of 8
  EXPECT_EQ(load_static(p, kvtools::write_model(d0)), 0);
  ModelDescription d50 = static_model(50);
  // Plane vertex 4 does exist, as the first vertex of material 1, yet the load is refused: the
  // limit is the material's own 4 vertices.
  d50.materials[0].geometry.triangles[0][0] = 4;
  EXPECT_EQ(load_static(p, kvtools::write_model(d50)), 0);
}

TEST_F(StaticLoader, HugeLevelCountsEndAtOnce) {
  // Sets of models without materials hold nothing (versions 50 and 500);
  // other sets must fit in the stream.
  const struct {
    i32 version, materials;
    int result;
  } cases[] = {{0, 0, 0}, {50, 0, 1}, {500, 0, 1}, {0, 2, 0}, {50, 2, 0}, {500, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ModelDescription d = static_model(c.version, c.materials);
    // The largest i32. Nothing here measures time; a loader that walked through the empty sets one
    // by one would show up as a test that hardly ends.
    d.lod_count = 0x7FFFFFFF;
    Plane p(1, 0);
    EXPECT_EQ(load_static(p, kvtools::write_model(d)), c.result);
  }
}

TEST_F(StaticLoader, PlanesPastSixtyFiveThousandVerticesAreRefused) {
  ModelDescription d = static_model(500, 1);
  // Two materials of 40000 make 80000 vertices, more than the plane's 16-bit triangle indices can
  // address.
  d.materials[0].geometry.vertices.resize(40000);
  d.materials.push_back(d.materials[0]);
  Plane p(1, 0);
  EXPECT_EQ(load_static(p, kvtools::write_model(d)), 0);
  // The refusal comes at the second material, and the first one's vertices stay in the plane.
  EXPECT_EQ(p.vertex_count, 40000);
}

TEST_F(StaticLoader, StreamsCutShortInsideABlockReadFail) {
  ModelDescription d = static_model(500);
  d.materials[0].blocks.transparency = 1;
  const Bytes whole = kvtools::write_model(d);
  // The first material's colours start after the header (32 bytes) and
  // its two counts.
  Bytes cut(whole.begin(), whole.begin() + 32 + 8 + 30);
  Plane p(1, 0);
  EXPECT_EQ(load_static(p, cut), 0);
  StaticLoadState state;
  // A failed step load must go back to stage 0 as well, otherwise run_steps would keep calling
  // until its limit.
  run_steps(cut, state, [&](FileMem& f) { p.load_static_step(f, state, 0); });
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(state.result, 0);
  // Cut inside the block list, the zero read as the next id ends it.
  Bytes in_blocks(whole.begin(), whole.end() - 6);
  // Succeeds, unlike the cut inside the colours, because a short read here looks like the normal
  // end of the list.
  EXPECT_EQ(load_static(p, in_blocks), 1);
}

TEST_F(StaticLoader, StepsGiveTheBlockingFormsPlane) {
  Budget every_piece(-1);
  ModelDescription d = static_model(501, 3);
  d.materials[2].geometry.vertices[0].color[2] = 0.25f;
  d.lods = {{quad(0), quad(1), quad(2)}};
  d.materials[1].blocks.specular = kvtools::ModelBlocks::Specular{0, 1};
  // A texture with a name and no image, used by material 0, so that the texture stage has work to
  // do in both forms.
  d.textures = {{"missing.tga", {}, {}}};
  d.materials[0].texture_index = 0;
  const Bytes bytes = kvtools::write_model(d);

  Plane blocking(1, 0);
  ASSERT_EQ(load_static(blocking, bytes), 1);

  Plane stepped(1, 0);
  StaticLoadState state;
  {
    Stream s(bytes);
    EXPECT_EQ(stepped.load_static_step(s.file, state, 0), -1);
  }
  EXPECT_EQ(state.stage, 1);
  EXPECT_EQ(state.resume_position, 32u);  // the first material record
  // Three pieces per material, then textures, then the rest in one call.
  const int calls = run_steps(bytes, state, [&](FileMem& f) { stepped.load_static_step(f, state, 0); });
  // The call above that read the header is not counted. Three materials at three pieces each make
  // nine, and one more call does the rest.
  EXPECT_EQ(calls, 3 * 3 + 1);
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(state.result, 1);
  EXPECT_EQ(state.resume_position, u32(bytes.size()));
  // The table is needed only while loading, so a finished load must have released it.
  EXPECT_EQ(state.material_texture_index, nullptr);
  expect_same_plane(stepped, blocking);

  // Old versions finish in the first call.
  state.reset();
  const Bytes old = kvtools::write_model(static_model(50));
  Stream s(old);
  // Finishes at once even under the budget of -1, so these versions have no resume points.
  EXPECT_EQ(stepped.load_static_step(s.file, state, 0), 1);
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(state.result, 1);
  EXPECT_EQ(state.resume_position, u32(old.size()));
}
