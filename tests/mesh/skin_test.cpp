/*
 * Tests how a skin's weighted bone records become mesh vertices, and who owns the skins attached
 * to it. A typical deform test sets up a mesh and its bones, adds records and influences, calls
 * deform and checks the vertices. Bone locals are written directly, so invalidate is called before
 * deform reads them. The ownership tests compare mem.block_count() before and after, so a skin
 * that is not freed shows as a difference.
 */
#include "mesh/skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/err.h"
#include "core/mem.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh_test_util.h"
#include "support/test_support.h"

namespace {

void skin_expect_vec(const D3DVECTOR& v, const D3DVECTOR& e, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

// Points are row vectors here, so r * t turns about the bone's own origin first and moves
// afterwards; t * r would swing the offset round as well.
Matrix4 pose(float angle_z, float x, float y, float z) {
  Matrix4 r, t;
  matrix_rotation_z(r, angle_z);
  matrix_translation(t, Vector3(x, y, z));
  return r * t;
}

// A skin of count records, record i bound to bone i % bones with the point
// (i, 1, 0), the normal (0, 0, 1) and weight 1.
void simple_skin(Skin& skin, int count, int bones) {
  skin.add_vertices(count);
  for (int i = 0; i < count; ++i) skin.add_influence(i, i % bones, {float(i), 1, 0}, {0, 0, 1}, 1.0f);
}

}  // namespace

TEST(Skin, RecordSetsGrowInSteps) {
  const u32 blocks = mem.block_count();
  Skin skin;
  EXPECT_EQ(skin.add_vertices(1), 0);
  EXPECT_EQ(skin.vertices.capacity(), 33);
  EXPECT_EQ(skin.vertices[0].influence_count, 0);
  // The return value is the index of the first new record. 1 + 32 records fill the capacity of 33
  // exactly, so the next single record, at index 33, is the one that makes the array grow to 66.
  EXPECT_EQ(skin.add_vertices(32), 1);
  EXPECT_EQ(skin.vertices.capacity(), 33);
  EXPECT_EQ(skin.add_vertices(1), 33);
  EXPECT_EQ(skin.vertices.capacity(), 66);
  EXPECT_EQ(skin.add_tangent_vertices(2), 0);
  EXPECT_EQ(skin.add_binormal_vertices(2), 0);
  EXPECT_EQ(skin.lod_skin(2), nullptr);
  EXPECT_EQ(skin.lod_skin(9), nullptr);
  skin.clear();
  EXPECT_EQ(skin.vertices.size(), 0);
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST(Skin, DeformMatchesTheMathLibrary) {
  Plane mesh(1, 0);
  mesh.init(3, 1, 1, 2);
  mesh.set_triangle(0, 0, 0, 1, 2);
  for (int i = 0; i < 3; ++i) mesh.vertex_records<PlaneVertex1>()[i] = PlaneVertex1{{}, {}, 0xFF102032u, 0, 0};
  mesh.bones[0].local = pose(0.3f, 1, 2, 3);
  mesh.bones[1].local = pose(-1.1f, 0, 4, 0);
  // Bone 1 hangs on bone 0, so its world matrix is its own local times that of bone 0. Record 0
  // tests this chain, record 1 the root alone and record 2 a blend of both.
  mesh.bones[1].set_parent(&mesh.bones[0]);
  mesh.bones[0].invalidate();

  Skin skin;
  skin.add_vertices(3);
  const D3DVECTOR p0{1, 2, 3}, n0{0, 1, 0}, p1{-2, 0, 5}, n1{1, 0, 0};
  skin.add_influence(0, 1, p0, n0, 1.0f);
  skin.add_influence(1, 0, p0, n0, 1.0f);
  skin.add_influence(2, 0, p0, n0, 0.25f);
  skin.add_influence(2, 1, p1, n1, 0.75f);
  mesh.geometry_dirty = 0;
  mesh.change_flags = 0;
  skin.deform(&mesh);

  // Bone matrices are taken after the nodes were brought up to date.
  const Matrix4 world1 = mesh.bones[1].local * mesh.bones[0].local;
  D3DVECTOR pa, pb, na, nb;
  const auto* v = mesh.vertex_records<PlaneVertex1>();
  point_transform(pa, p0, world1);
  vector_transform(na, n0, world1);
  skin_expect_vec(v[0].position, pa);
  skin_expect_vec(v[0].normal, na);
  point_transform(pb, p0, mesh.bones[0].local);
  skin_expect_vec(v[1].position, pb);
  point_transform(pa, p0, mesh.bones[0].local);
  point_transform(pb, p1, world1);
  vector_transform(na, n0, mesh.bones[0].local);
  vector_transform(nb, n1, world1);
  skin_expect_vec(v[2].position,
                  {0.25f * pa.x + 0.75f * pb.x, 0.25f * pa.y + 0.75f * pb.y, 0.25f * pa.z + 0.75f * pb.z});
  // The blended normal is expected as the plain weighted sum. The two normals point in different
  // directions, so the sum is shorter than 1, and a deform that normalised it would fail this
  // check.
  skin_expect_vec(v[2].normal, {0.25f * na.x + 0.75f * nb.x, 0.25f * na.y + 0.75f * nb.y, 0.25f * na.z + 0.75f * nb.z});
  EXPECT_EQ(v[2].color, 0xFF102032u);  // other fields stay

  EXPECT_EQ(mesh.transform_baked, 1u);
  EXPECT_EQ(mesh.change_flags, Plane::kChangedTriangles);
  EXPECT_EQ(mesh.geometry_dirty, 0);
}

TEST(Skin, DeformWritesPrivateGeometryAndOnlyWhereVerticesAre) {
  Plane origin(4, 0);  // no normals: they go nowhere
  origin.init(2, 0, 0, 1);
  origin.vertex_records<PlaneVertex4>()[1] = PlaneVertex4{};
  Plane shared(origin, true);
  Skin skin;
  simple_skin(skin, 5, 1);  // more records than the mesh has vertices
  skin.deform(&shared);
  EXPECT_FALSE(shared.shares_geometry);
  ASSERT_EQ(shared.vertex_count, 2);
  skin_expect_vec(shared.vertex_records<PlaneVertex4>()[1].position, {1, 1, 0});
  EXPECT_EQ(origin.vertex_records<PlaneVertex4>()[1].position.x, 0.0f);
}

TEST(Skin, BonesPastTheMeshAreRefused) {
  Plane mesh(1, 0);
  meshtest::fill_plane(mesh, 3, 1);
  Skin skin;
  simple_skin(skin, 3, 2);
  EXPECT_FATAL(skin.deform(&mesh), "bone 1");
}

TEST(Skin, TwoBoneFormatOnlyUpdatesTheBones) {
  Plane mesh(7, 0);
  mesh.init(0, 0, 0, 1);
  mesh.add_vertices(1, 31);
  mesh.vertex_records<PlaneVertex7>()[0] = PlaneVertex7{};
  mesh.bones[0].local = pose(0, 3, 0, 0);
  mesh.bones[0].invalidate();
  mesh.change_flags = 0;
  Skin skin;
  simple_skin(skin, 1, 1);
  skin.deform(&mesh);
  EXPECT_EQ(mesh.bones[0].world._41, 3.0f);
  // The record's point has x = 0 and the bone moves it by 3, so a vertex written by deform would
  // show 3 here; 0 means the vertex was left alone.
  EXPECT_EQ(mesh.vertex_records<PlaneVertex7>()[0].position_a.x, 0.0f);
  EXPECT_EQ(mesh.change_flags, 0u);
  EXPECT_EQ(mesh.transform_baked, 0u);
}

TEST(Skin, TwoBoneMeshBecomesTangentFramesDeformedWithTheSkin) {
  meshtest::DeviceCaps caps(true, false);
  Plane mesh(7, 0);
  mesh.init(0, 1, 1, 1);
  mesh.add_vertices(3, 31);
  auto* v7 = mesh.vertex_records<PlaneVertex7>();
  // u grows along +x of the triangle and v along +y. The tangent expected below is therefore +x,
  // while the binormal comes out as -y, against the growth of v.
  const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    v7[i] = PlaneVertex7{};
    v7[i].color = 0xFF00FF00u;
    v7[i].u = uv[i][0];
    v7[i].v = uv[i][1];
  }
  mesh.set_triangle(0, 0, 0, 1, 2);
  mesh.bones[0].local = pose(0, 10, 0, 0);
  mesh.bones[0].invalidate();

  // Bone-space positions of the right triangle.
  Skin skin;
  skin.add_vertices(3);
  const D3DVECTOR points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i) skin.add_influence(i, 0, points[i], {0, 0, 1}, 1.0f);

  // The new records are filled from the skin: point 1 at x = 1 lands at 11 through the bone's
  // offset of 10. v7 points to the old records, so v5 is fetched afresh afterwards.
  mesh.set_vertex_format(5, &skin);
  ASSERT_EQ(mesh.vertex_format, 5);
  EXPECT_EQ(mesh.vertices[6], nullptr);
  EXPECT_TRUE(mesh.flags & Plane::kFlagSkinnedTangents);
  EXPECT_EQ(skin.tangents.size(), 3);
  EXPECT_EQ(skin.binormals.size(), 3);
  const auto* v5 = mesh.vertex_records<PlaneVertex5>();
  skin_expect_vec(v5[1].position, {11, 0, 0});
  skin_expect_vec(v5[2].normal, {0, 0, 1});
  skin_expect_vec(v5[0].tangent, {1, 0, 0});
  skin_expect_vec(v5[0].binormal, {0, -1, 0});
  EXPECT_EQ(v5[2].color, 0xFF00FF00u);
  EXPECT_EQ(v5[2].v, 1.0f);

  // Turning the bone turns the frame with it.
  mesh.bones[0].local = pose(std::numbers::pi_v<float> / 2, 0, 0, 0);
  mesh.bones[0].invalidate();
  skin.deform(&mesh);
  // A quarter turn about z takes (x, y) to (-y, x): the tangent (1, 0) becomes (0, 1) and the
  // binormal (0, -1) becomes (1, 0). The new pose has no offset, so the 10 is gone.
  skin_expect_vec(v5[1].position, {0, 1, 0});
  skin_expect_vec(v5[0].tangent, {0, 1, 0});
  skin_expect_vec(v5[0].binormal, {1, 0, 0});
  EXPECT_EQ(mesh.apply_skin_to_tangents(&skin), 0);  // registered once
}

TEST(Skin, BoundsFromTheFarthestOffsetAndTheBoneCount) {
  struct Case {
    int bones;
    float radius;
  };
  // The farthest weighted point lies 4 from its bone. The expected radii are 4 times 0, 1 and 3,
  // the base-2 logarithms of 1, 2 and 8. In the last case just bones 0 and 7 carry weight, so the
  // highest weighted bone number plus one counts, not the number of bones in use.
  for (const Case& c : {Case{1, 0.0f}, Case{2, 4.0f}, Case{8, 12.0f}}) {
    Skin skin;
    skin.add_vertices(2);
    skin.add_influence(0, 0, {3, 0, 0}, {0, 0, 1}, 1);
    skin.add_influence(1, c.bones - 1, {0, 4, 0}, {0, 0, 1}, 1);
    skin.add_influence(1, 20, {100, 0, 0}, {0, 0, 1}, 0);  // no weight: ignored
    skin.compute_bounds();
    EXPECT_NEAR(skin.bound_radius, c.radius, 1e-5) << c.bones << " bones";
    EXPECT_EQ(skin.bound_center[0], 0.0f);
    // Unlike the bounds, these two do count the influence without weight: bone 20 gives 21, and
    // record 1 has two influences.
    EXPECT_EQ(skin.max_bone(), 21);
    EXPECT_EQ(skin.max_influences(), 2);
  }
}

TEST(Skin, LevelSkinsBelongToOneOwner) {
  const u32 blocks = mem.block_count();
  {
    Skin a, b;
    Skin* made = a.create_lod_skin(1, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->owner, &a);
    EXPECT_EQ(made->owner_level, 1);
    EXPECT_EQ(a.create_lod_skin(1, made), made);  // the same skin again stays

    // Adopted elsewhere, it leaves its old slot.
    EXPECT_EQ(b.create_lod_skin(3, made), made);
    EXPECT_EQ(a.lod_skin(1), nullptr);
    EXPECT_EQ(b.lod_skin(3), made);

    Skin* loose = new Skin;
    loose->add_vertices(4);
    b.create_lod_skin(2, loose);
    delete loose;  // destroyed directly: the slot is cleared
    EXPECT_EQ(b.lod_skin(2), nullptr);

    b.create_lod_skin(4, nullptr)->add_vertices(2);
    b.set_flag(5);
    // Releasing destroys the skins in levels 3 and 4, so made dangles from here on, and it also
    // resets the flag set just above.
    b.release_lod_skins();
    EXPECT_EQ(b.lod_skin(3), nullptr);
    EXPECT_EQ(b.lod_skin(4), nullptr);
    EXPECT_EQ(b.flag, 0);

    a.create_lod_skin(2, nullptr)->add_vertices(1);  // destroyed with a
  }
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST(Skin, ShadowSkinIsOwnedAndLinkedBack) {
  const u32 blocks = mem.block_count();
  Skin skin;
  Skin* shadow = new Skin;
  shadow->add_vertices(3);
  skin.set_shadow_skin(shadow);
  EXPECT_EQ(skin.get_shadow_skin(), shadow);
  EXPECT_EQ(shadow->shadow_owner, &skin);

  Skin* other = new Skin;
  // Replacing a shadow skin unlinks the old one without destroying it, so the test still has to
  // delete it. clear() below does destroy the shadow skin it finds, as the block count shows.
  skin.set_shadow_skin(other);
  EXPECT_EQ(shadow->shadow_owner, nullptr);
  delete shadow;
  delete other;  // destroyed directly: the owner forgets it
  EXPECT_EQ(skin.get_shadow_skin(), nullptr);

  skin.set_shadow_skin(new Skin);
  skin.bounds_set = 1;
  skin.clear();
  EXPECT_EQ(skin.get_shadow_skin(), nullptr);
  EXPECT_EQ(skin.bounds_set, 0u);
  EXPECT_EQ(mem.block_count(), blocks);
}
