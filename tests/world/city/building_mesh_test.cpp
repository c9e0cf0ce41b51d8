// Building mesh files: reading every version, refusing damaged files, the
// quads a build makes with their merged strips, splitting and the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "lib/bdm_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "support/test_support.h"
#include "world/city/building_mesh.h"

namespace {

// A wall facing -y from x0 to x1, between heights z0 (bottom) and z1 (top).
BuildingMeshPart wall(float x0, float x1, float z0, float z1, u8 kind, u8 variant, i16 columns, i16 rows,
                      const char* texture = "BDM01", i8 atlas = 2) {
  // Corners go top then bottom at x0, then top and bottom at x1, all at y = 0. The split and build
  // tests index corners by this order, so corners[0].x is the left edge and corners[2].x the right
  // one.
  BuildingMeshPart p;
  p.corners[0] = {x0, 0, z1};
  p.corners[1] = {x0, 0, z0};
  p.corners[2] = {x1, 0, z1};
  p.corners[3] = {x1, 0, z0};
  p.kind = kind;
  p.variant = variant;
  p.columns = columns;
  p.rows = rows;
  // The copy is unchecked, so the name and its terminator must fit in the part's texture array.
  std::strcpy(p.texture, texture);
  p.atlas_column = atlas;
  return p;
}

// Colours are not passed on. A test that needs them must write them into the stored part
// afterwards or load the part from a file.
void add(BuildingMesh& mesh, const BuildingMeshPart& p) {
  mesh.add_part(p.corners, p.kind, p.variant, p.columns, p.rows, p.texture, p.atlas_column, p.selected);
}

u32 load_bytes(BuildingMesh& mesh, const std::vector<u8>& bytes) {
  return mesh.load(bytes.data(), bytes.size(), "TEST.BDM");
}

// Returns a copy of the plane's vertices, so a pointer into it is good only while the returned
// vector lives. The plane must hold PlaneVertex1 records.
std::vector<PlaneVertex1> vertices(Plane& plane) {
  auto* v = plane.vertex_records<PlaneVertex1>();
  return {v, v + plane.vertex_count};
}

// A stack of one-row bottom, three-row middle and one-row top strip.
std::vector<BuildingMeshPart> stack(i16 columns, u8 bottom_variant = 1) {
  // The strips touch at heights 100 and 400 and share width, columns and texture, so only the
  // variant or a selection can keep them apart.
  return {wall(0, 200, 0, 100, 1, bottom_variant, columns, 1), wall(0, 200, 100, 400, 2, 1, columns, 3),
          wall(0, 200, 400, 500, 3, 1, columns, 1)};
}

TEST(BuildingMeshFile, DamagedFilesAreRefusedWithTheirMessages) {
  const auto good = kvtools::make_bdm({wall(0, 1, 0, 1, 1, 1, 1, 1)}, 2);
  // Overwrites bytes of a copy from offset at, leaving the length alone. The replacement must fit
  // inside the good file, since nothing here grows the copy.
  auto with = [&](size_t at, std::vector<u8> bytes) {
    auto b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  BuildingMeshPart no_end = wall(0, 1, 0, 1, 1, 1, 1, 1);
  // Fills the whole array so that no terminator is left, which a reader must notice before using
  // the name as a string.
  std::memset(no_end.texture, 'A', sizeof no_end.texture);
  const struct {
    const char* what;
    std::vector<u8> bytes;
    const char* message;
  } cases[] = {
      {"magic BDM0", with(0, {'B', 'D', 'M', '0'}), "is not a valid Building Mesh file"},
      {"version 0", with(4, {0, 0}), "invalid version number \"0\""},
      {"version 4", with(4, {4, 0}), "invalid version number \"4\""},
      {"count past the end", with(6, {2, 0}), nullptr},
      {"no columns", with(58, {0, 0}), nullptr},
      {"no rows", with(60, {0, 0}), nullptr},
      {"name without its end", kvtools::make_bdm({no_end}, 3), nullptr},
      {"cut version", kvtools::make_bdm({}, 3, 5), "invalid version number"},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case keeps the count of boxes below from including those of
    // earlier cases.
    kvtest::BoxRecorder boxes;
    BuildingMesh mesh;
    EXPECT_EQ(load_bytes(mesh, c.bytes), 0u) << c.what;
    EXPECT_EQ(mesh.slot_count(), 0) << c.what;
    // Cases with a null message check only that the load returns 0 and leaves no slots; whether a
    // box appears is left open.
    if (c.message) {
      ASSERT_EQ(boxes.calls.size(), 1u) << c.what;
      EXPECT_NE(boxes.calls[0].text.find(c.message), std::string::npos) << boxes.calls[0].text;
      EXPECT_NE(boxes.calls[0].text.find("TEST.BDM"), std::string::npos) << c.what;
    }
  }
  // Every shorter cut of a good file is refused too.
  for (size_t n = 0; n < good.size(); ++n) {
    kvtest::BoxRecorder boxes;
    BuildingMesh mesh;
    // The last argument cuts the file to n bytes, from an empty file up to one byte short of the
    // whole.
    EXPECT_EQ(load_bytes(mesh, kvtools::make_bdm({wall(0, 1, 0, 1, 1, 1, 1, 1)}, 2, n)), 0u) << n;
  }
}

TEST(BuildingMeshFile, VersionOneNamesTheAtlasColumnInTheTexture) {
  // Only the exact prefix WALL_ is replaced by BDM01, and the number after it becomes the atlas
  // column: " -3x" gives -3 because the space is skipped and reading stops at x, while no digits
  // give 0. Other names, lower case included, stay as they are with column 1.
  const struct {
    const char* name;
    const char* texture;
    i8 atlas;
  } cases[] = {{"WALL_4", "BDM01", 4}, {"WALL_ -3x", "BDM01", -3}, {"WALL_", "BDM01", 0},
               {"WALLX", "WALLX", 1},  {"wall_4", "wall_4", 1},    {"BRICK", "BRICK", 1}};
  for (const auto& c : cases) {
    BuildingMesh mesh;
    // The atlas column 7 and the colour set here must not show up after a version 1 load: the
    // column comes from the name, and the colour reads back as white.
    BuildingMeshPart p = wall(0, 1, 0, 1, 1, 2, 3, 4, c.name, 7);
    p.colours[0] = {1, 2, 3, 4};
    ASSERT_EQ(load_bytes(mesh, kvtools::make_bdm({p}, 1)), 1u);
    EXPECT_STREQ(mesh.part(1)->texture, c.texture) << c.name;
    EXPECT_EQ(mesh.part(1)->atlas_column, c.atlas) << c.name;
    EXPECT_EQ(mesh.part(1)->colours[0].value(), 0xFFFFFFFFu);
    EXPECT_EQ(mesh.part(1)->columns, 3);
  }
}

TEST(BuildingMeshFile, VersionThreeRoundTripReversesThePartsAndKeepsColours) {
  BuildingMesh mesh;
  for (int i = 0; i < 3; ++i) {
    BuildingMeshPart p = wall(float(i) * 100 + 50, float(i) * 100 + 150, 0, 100, 1, u8(i + 1), i16(i + 1), 1);
    p.colours[2] = {10, 20, u8(30 + i), 40};
    add(mesh, p);
    // Slots count from 1, so part i sits in slot i + 1. The colours are copied in separately
    // because add leaves them out.
    std::memcpy(mesh.part(i + 1)->colours, p.colours, sizeof p.colours);
  }
  // Selection is editing state: slot 2 is selected before writing but must read back unselected.
  mesh.part(2)->selected = 1;
  mesh.delete_part(1);
  ByteWriter out;
  // The vector is subtracted from the corners on writing: the last part starts at x = 250 and
  // reads back at 200.
  mesh.write(out, Vector3(50, 0, 0));
  BuildingMesh back;
  ASSERT_EQ(back.load(out.bytes().data(), out.bytes().size(), "BACK.BDM"), 1u);
  ASSERT_EQ(back.part_count(), 2);
  EXPECT_EQ(back.part(1)->variant, 3);  // the highest slot first
  EXPECT_EQ(back.part(2)->variant, 2);
  EXPECT_FLOAT_EQ(back.part(1)->corners[0].x, 200);
  EXPECT_EQ(back.part(1)->colours[2].b, 32);
  EXPECT_EQ(back.part(2)->selected, 0);
}

TEST(BuildingMeshBuild, StackedStripsMergeIntoOneQuadPerColumn) {
  BuildingMesh mesh;
  for (const auto& p : stack(2)) add(mesh, p);
  Plane plane(1, 0);
  mesh.build_plane(plane);
  ASSERT_EQ(plane.vertex_count, 8);
  EXPECT_EQ(plane.triangle_count, 4);
  EXPECT_EQ(plane.material_count, 1);
  EXPECT_EQ(plane.materials[0].shade_mode, 0x00020010u);
  // Two columns give two quads of four vertices, each spanning the full height from 0 to 500. Both
  // expect the same u range, as every column starts the texture afresh.
  for (size_t q = 0; q < 2; ++q) {
    const auto v = vertices(plane);
    const PlaneVertex1* quad = &v[q * 4];
    EXPECT_FLOAT_EQ(quad[0].position.z, 500);
    EXPECT_FLOAT_EQ(quad[1].position.z, 0);
    // The half added to each texel position, before dividing by the texture size of 1024, puts the
    // coordinate at a texel's centre. The merged top edge lies 85.33 texels, a third of 256, above
    // texel 256.
    EXPECT_FLOAT_EQ(quad[0].v, (256 - 85.333336f + 0.5f) / 1024);
    EXPECT_FLOAT_EQ(quad[1].v, 591.5f / 1024);
    EXPECT_FLOAT_EQ(quad[0].u, (256 + 0.5f) / 1024);
    EXPECT_FLOAT_EQ(quad[2].u, (383 + 0.5f) / 1024);
    EXPECT_FLOAT_EQ(quad[0].normal.y, -1);
    EXPECT_EQ(quad[0].color, 0xFFFFFFFFu);
  }
}

TEST(BuildingMeshBuild, SelectedPartsAndOtherVariantsNeverMerge) {
  // A strip that cannot merge stands alone while the others still may. With the bottom apart,
  // middle and top join, giving 2 quads; with the middle selected, neither neighbour can reach
  // past it, giving 3.
  const struct {
    const char* what;
    int selected;  // index of the selected part, -1 none
    u8 bottom_variant;
    i32 quads;
  } cases[] = {{"bottom selected", 0, 1, 2},
               {"middle selected", 1, 1, 3},
               {"bottom variant 2", -1, 2, 2},
               {"bottom variant 3", -1, 3, 2}};
  for (const auto& c : cases) {
    BuildingMesh mesh;
    auto parts = stack(1, c.bottom_variant);
    if (c.selected >= 0) parts[size_t(c.selected)].selected = 1;
    for (const auto& p : parts) add(mesh, p);
    Plane plane(1, 0);
    mesh.build_plane(plane);
    EXPECT_EQ(plane.vertex_count, c.quads * 4) << c.what;
    if (c.selected >= 0) {
      const auto v = vertices(plane);
      // Selected parts are drawn in this translucent blue instead of their corner colours; one
      // such vertex is enough to pass.
      const bool blue = std::any_of(v.begin(), v.end(), [](const PlaneVertex1& x) { return x.color == 0x880000FFu; });
      EXPECT_TRUE(blue) << c.what;
    }
  }
}

TEST(BuildingMeshBuild, UnknownVariantLeavesThePlaneAndTopBlocksTakeTheirRows) {
  BuildingMesh bad;
  for (const auto& p : stack(1)) add(bad, p);
  // Kind 2 has no variant 2. The three good strips added before it must not be built either, so
  // the plane stays wholly empty.
  add(bad, wall(0, 10, 0, 10, 2, 2, 1, 1));
  Plane fresh(1, 0);
  bad.build_plane(fresh);
  EXPECT_EQ(fresh.vertex_count, 0);
  EXPECT_EQ(fresh.material_count, 0);

  BuildingMesh top;
  // Four rows of 100 split into a lower block of three rows, 0 to 300, and an upper block of one,
  // 300 to 400, hence two quads.
  add(top, wall(0, 100, 0, 400, 3, 1, 1, 4));
  Plane plane(1, 0);
  top.build_plane(plane);
  ASSERT_EQ(plane.vertex_count, 8);
  const auto v = vertices(plane);
  // Quads in build order: the upper block (plain) and the lower one (top class).
  const PlaneVertex1* lower = v[0].position.z < 350 ? &v[0] : &v[4];
  // The first vertex of a quad is on its top edge, at 300 or 400, so comparing with 350 tells the
  // blocks apart whichever was built first.
  const PlaneVertex1* upper = lower == &v[0] ? &v[4] : &v[0];
  EXPECT_FLOAT_EQ(lower[0].position.z, 300);
  EXPECT_FLOAT_EQ(lower[1].position.z, 0);
  EXPECT_FLOAT_EQ(lower[0].v, 0.5f / 1024);
  EXPECT_FLOAT_EQ(upper[0].position.z, 400);
  EXPECT_FLOAT_EQ(upper[0].v, (256 - 85.333336f + 0.5f) / 1024);
  EXPECT_FLOAT_EQ(lower[1].v, 255.5f / 1024);
  EXPECT_FLOAT_EQ(upper[1].v, 255.5f / 1024);

  // More quads than 16-bit vertex numbers reach build nothing.
  BuildingMesh huge;
  // Even at three rows to a quad, 1000 columns by 300 rows make 100,000 quads and 400,000
  // vertices, while 16-bit numbers reach only 65,536.
  add(huge, wall(0, 100, 0, 100, 1, 1, 1000, 300));
  Plane untouched(1, 0);
  huge.build_plane(untouched);
  EXPECT_EQ(untouched.vertex_count, 0);

  BuildingMesh empty;
  Plane none(1, 0);
  empty.build_plane(none);
  EXPECT_EQ(none.vertex_count, 0);
}

TEST(BuildingMeshBuild, CornerColoursReachTheVerticesInDeviceOrder) {
  BuildingMesh mesh;
  BuildingMeshPart p = wall(0, 100, 0, 100, 1, 1, 1, 1);
  for (auto& c : p.colours) c = {10, 20, 30, 255};
  // Loading a version 3 file is what carries the colours in here, since add would drop them.
  ASSERT_EQ(load_bytes(mesh, kvtools::make_bdm({p}, 3)), 1u);
  Plane plane(1, 0);
  mesh.build_plane(plane);
  ASSERT_EQ(plane.vertex_count, 4);
  // Alpha takes the top byte, then red, green and blue: 255, 10, 20, 30 become FF, 0A, 14, 1E.
  EXPECT_EQ(vertices(plane)[0].color, 0xFF0A141Eu);
}

TEST(BuildingMeshEdit, SplitsAtTheFirstMiddleAndLastColumn) {
  // The wall has four columns of 100, so x = 130 falls in the second and leaves pieces of 1, 1 and
  // 2 columns. The column that was hit gets variant 2 and the rest keep 1; a hit in an end column
  // leaves only two pieces.
  const struct {
    float x;
    std::vector<i16> columns;  // of the new parts, in slot order
    std::vector<u8> variants;
  } cases[] = {{10, {1, 3}, {2, 1}}, {130, {1, 1, 2}, {1, 2, 1}}, {390, {3, 1}, {1, 2}}};
  for (const auto& c : cases) {
    BuildingMesh mesh;
    add(mesh, wall(0, 400, 0, 100, 1, 1, 4, 1));
    ASSERT_EQ(mesh.split_part(1, Vector3(c.x, 0, 0)), 1u);
    std::vector<i16> columns;
    std::vector<u8> variants;
    // The slot count includes emptied slots, for which part returns null. The split wall's own
    // slot 1 is one of them, so the pieces start at slot 2.
    for (i32 s = 1; s <= mesh.slot_count(); ++s)
      if (const BuildingMeshPart* p = mesh.part(s)) columns.push_back(p->columns), variants.push_back(p->variant);
    EXPECT_EQ(columns, c.columns) << c.x;
    EXPECT_EQ(variants, c.variants) << c.x;
  }
  BuildingMesh mesh;
  add(mesh, wall(0, 400, 0, 100, 1, 1, 4, 1));
  mesh.split_part(1, Vector3(130, 0, 0));
  EXPECT_FLOAT_EQ(mesh.part(2)->corners[2].x, 100);  // the first piece ends at the first cut
  EXPECT_FLOAT_EQ(mesh.part(3)->corners[0].x, 100);
  EXPECT_FLOAT_EQ(mesh.part(3)->corners[1].z, 0);
  EXPECT_FLOAT_EQ(mesh.part(3)->corners[0].z, 100);

  BuildingMesh single;
  // A single column has nothing to cut off, so the split returns 0 and the part stays.
  add(single, wall(0, 100, 0, 100, 2, 1, 1, 1));
  EXPECT_EQ(single.split_part(1, Vector3(50, 0, 0)), 0u);
  EXPECT_EQ(single.part_count(), 1);
}

TEST(BuildingMeshEdit, VariantsCycleAndSlotsAreReusedNewestFirst) {
  // Kind 1 runs 1, 2, 3 and back to 1, kind 2 swaps 1 and 3, and kind 3 stays put. A variant
  // outside its kind's cycle is left unchanged.
  const struct {
    u8 kind, from, to;
  } cycles[] = {{1, 1, 2}, {1, 2, 3}, {1, 3, 1}, {2, 1, 3}, {2, 3, 1}, {2, 2, 2}, {3, 1, 1}, {1, 4, 4}};
  for (const auto& c : cycles) {
    BuildingMeshPart p = wall(0, 1, 0, 1, c.kind, c.from, 1, 1);
    p.cycle_variant();
    EXPECT_EQ(p.variant, c.to) << int(c.kind) << " " << int(c.from);
  }
  BuildingMesh mesh;
  for (int i = 0; i < 4; ++i) add(mesh, wall(float(i), float(i) + 1, 0, 1, 1, 1, 1, 1));
  mesh.part(2)->selected = mesh.part(3)->selected = 1;
  mesh.delete_selected();
  EXPECT_EQ(mesh.part_count(), 2);
  add(mesh, wall(9, 10, 0, 1, 1, 1, 1, 1));
  EXPECT_FLOAT_EQ(mesh.part(2)->corners[0].x, 9);  // slot 2 went last
  float box[6];
  // The box holds the lowest x at index 0 and the highest at index 3. The live parts cover 0 to 1,
  // 9 to 10 and 3 to 4, hence 0 and 10.
  mesh.bounds(box);
  EXPECT_FLOAT_EQ(box[0], 0);
  EXPECT_FLOAT_EQ(box[3], 10);
  mesh.toggle_selection();
  EXPECT_EQ(mesh.part(1)->selected, 1);
  mesh.remove_part(mesh.part(4));
  EXPECT_TRUE(mesh.is_deleted(4));
}

TEST(BuildingMeshFile, SourceTextListsParts) {
  // A part line gives four corners as twelve numbers, then four counts and kinds with the columns
  // third, the texture, the atlas column and any colours. Here only the first corner has a colour,
  // so the others default to white.
  const auto src =
      kvtools::parse_bdm_source("version 2\n# facade\n0 0 10 0 0 0 5 0 10 5 0 0 1 1 2 1 BDM01 3 255 0 0 255\n");
  EXPECT_EQ(src.version, 2);
  ASSERT_EQ(src.parts.size(), 1u);
  EXPECT_EQ(src.parts[0].columns, 2);
  EXPECT_EQ(src.parts[0].atlas_column, 3);
  EXPECT_EQ(src.parts[0].colours[0].value(), 0xFF0000FFu);
  EXPECT_EQ(src.parts[0].colours[1].value(), 0xFFFFFFFFu);
  // This text has no version line and too few numbers for a part; the next has a version above 3.
  // Both must throw instead of returning a partial result.
  EXPECT_THROW(kvtools::parse_bdm_source("0 0 1\n"), std::runtime_error);
  EXPECT_THROW(kvtools::parse_bdm_source("version 4\n"), std::runtime_error);
}

}  // namespace
