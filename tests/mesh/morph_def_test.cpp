// Morph objects: their files, shown and timed targets, weighted shapes and
// weight animations, and the writing of the shape into meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim_test_util.h"
#include "core/err.h"
#include "fake_view_seam.h"
#include "lib/morph_writer.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/morph_def.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/skin.h"

using namespace animtest;
using kvtools::MaFile;
using kvtools::MdaFile;

namespace {

MorphRestVertexImage rest(i32 v, D3DVECTOR p, D3DVECTOR n) {
  return MorphRestVertexImage{v, {p.x, p.y, p.z}, {n.x, n.y, n.z}};
}

MorphTargetVertexImage shaped(i32 v, D3DVECTOR p, D3DVECTOR n, D3DVECTOR po, D3DVECTOR no = {0, 0, 0}) {
  return MorphTargetVertexImage{v, {p.x, p.y, p.z}, {n.x, n.y, n.z}, {po.x, po.y, po.z}, {no.x, no.y, no.z}};
}

// Sub-mesh 0 (4 vertices) moves vertices 1 and 3, sub-mesh 1 (3 vertices)
// its vertex 0, mesh vertex 4. "smile" lifts 1 and 3 and leaves sub-mesh 1
// at rest; "frown" lists 3 then 1 (out of the rest order, so 1 is not
// found), a vertex that does not move, and sub-mesh 1's vertex.
MdaFile face() {
  MdaFile f;
  f.sub_meshes = {{4, {}, {rest(1, {1, 0, 0}, {1, 0, 0}), rest(3, {3, 0, 0}, {0, 1, 0})}},
                  {3, {}, {rest(0, {0, 5, 0}, {0, 0, 1})}}};
  f.targets = {
      {"smile",
       {{shaped(1, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {-1, 1, 0}), shaped(3, {3, 2, 0}, {0, 1, 0}, {0, 2, 0})}, {}},
       {}},
      {"frown",
       {{shaped(3, {3, -2, 0}, {0, -1, 0}, {0, -2, 0}), shaped(2, {9, 9, 9}, {0, 1, 0}, {9, 9, 9}),
         shaped(1, {1, -1, 0}, {0, 1, 0}, {0, -1, 0})},
        {shaped(0, {0, 6, 0}, {0, 0, 1}, {0, 1, 0})}},
       {}}};
  return f;
}

MaFile weights() {
  MaFile f;
  f.length = 200;
  f.entries = {{"smile", {}, {{0, 0}, {100, 1}}}, {"nobody", {}, {{0, 5}}}, {"FROWN", {}, {{50, 1}}}};
  return f;
}

D3DVECTOR position_of(const Plane& p, i32 v) {
  return reinterpret_cast<const PlaneVertex1*>(p.get_vertex_data())[v].position;
}

// A plane of n zeroed vertices in `format`, with `nodes` bones.
void blank(Plane& p, i32 n, u8 nodes = 1) {
  p.init(n, 0, 1, nodes);
  i32 stride = 0;
  u8* data = p.get_vertex_data(&stride);
  std::memset(data, 0, size_t(n) * size_t(stride));
}

class Morphs : public AnimFolderTest {
 protected:
  void SetUp() override {
    AnimFolderTest::SetUp();
    put("face.MDA", kvtools::write_mda(face()));
    put("face.MA", kvtools::write_ma(weights()));
  }
  // The y of morph vertex k's current position.
  static float y(const MorphDef& m, i32 k) { return m.cur_positions[k].y; }

  TestClock clock;
};

}  // namespace

TEST_F(Morphs, LoadsTargetsPerSubMeshAndShowsTheFirst) {
  MorphDef m;
  m.load("face", "", "face", nullptr);
  EXPECT_EQ(m.state, 1);
  EXPECT_STREQ(m.key, "face");
  EXPECT_EQ(m.vertex_total, 7);
  ASSERT_EQ(m.morph_vertex_count, 3);
  EXPECT_EQ(std::vector<u32>(m.vertex_indices, m.vertex_indices + 3), (std::vector<u32>{1, 3, 4}));
  ASSERT_EQ(m.target_count, 2);
  EXPECT_EQ(m.find_target("FROWN"), 2);
  EXPECT_EQ(m.find_target("grin"), 0);
  EXPECT_EQ(m.current_target, 1);
  EXPECT_TRUE(same_point(m.cur_positions[0], {1, 1, 0}));
  EXPECT_TRUE(same_point(m.cur_positions[2], {0, 5, 0}));  // not listed: at rest
  const MorphTarget& frown = m.targets[1];
  EXPECT_TRUE(same_point(frown.positions[0], {1, 0, 0}));  // listed after 3: not found
  EXPECT_TRUE(same_point(frown.positions[1], {3, -2, 0}));
  EXPECT_TRUE(same_point(frown.position_offsets[2], {0, 1, 0}));
  EXPECT_TRUE(same_point(frown.position_offsets[0], {0, 0, 0}));

  // With a transform: positions move, directions turn.
  Matrix4 turn = rotation_y(90, 10, 0, 0);
  MorphDef moved;
  moved.load("face", "", "face", &turn);
  D3DVECTOR expect_pos, expect_dir;
  point_transform(expect_pos, D3DVECTOR{1, 1, 0}, turn);
  vector_transform(expect_dir, D3DVECTOR{-1, 1, 0}, turn);
  EXPECT_TRUE(same_point(moved.cur_positions[0], expect_pos));
  EXPECT_TRUE(same_point(moved.targets[0].normal_offsets[0], expect_dir));
  moved.load("other", "", "nothing", nullptr);  // loaded: nothing happens
  EXPECT_STREQ(moved.key, "face");
}

TEST_F(Morphs, ATimedChangeMovesAThirdPerStepAndSnapsAtTheEnd) {
  MorphDef m;
  m.load("face", "", "face", nullptr);
  Plane mesh(1, 0);
  blank(mesh, 5);
  m.apply(&mesh, nullptr);
  m.start_transition("frown", 300);
  EXPECT_EQ(m.current_target, 0);
  EXPECT_EQ(m.next_target, 2);
  // The same change again in the same tick does not start over.
  const D3DVECTOR steps = m.position_steps[1];
  m.cur_positions[1].y = 50;
  m.start_transition("frown", 300);
  EXPECT_TRUE(same_point(m.position_steps[1], steps));
  m.cur_positions[1].y = 2;

  const float expected[] = {2 - 4.0f / 3, 2 - 8.0f / 3};
  for (float want : expected) {
    clock.now += 100;
    m.apply(&mesh, nullptr);
    EXPECT_NEAR(y(m, 1), want, 1e-5f);
    EXPECT_NEAR(position_of(mesh, 3).y, want, 1e-5f);
  }
  clock.now += 100;
  m.apply(&mesh, nullptr);
  EXPECT_EQ(y(m, 1), -2.0f);  // exactly the target
  EXPECT_EQ(m.current_target, 2);
  EXPECT_EQ(y(m, 0), 0.0f);  // vertex 1 is at rest in "frown"

  // To the shown target, or with no length: at once or nothing.
  m.start_transition("frown", 500);
  EXPECT_EQ(m.current_target, 2);
  m.start_transition("smile", 0);
  EXPECT_EQ(m.current_target, 1);
  EXPECT_EQ(y(m, 1), 2.0f);
  m.start_transition("nobody", 100);
  EXPECT_EQ(m.current_target, 1);
  mesh.free_all();
}

TEST_F(Morphs, StartingAtAGivenTime) {
  MorphDef m;
  m.load("face", "", "face", nullptr);
  // A change that would have ended by now shows its target at once.
  m.start_transition_at("frown", clock.now - 500, 300);
  EXPECT_EQ(m.current_target, 2);
  // A change started in the past is part way at the next apply.
  Plane mesh(1, 0);
  blank(mesh, 5);
  m.start_transition_at("smile", clock.now - 100, 300);
  clock.now += 50;
  m.apply(&mesh, nullptr);
  EXPECT_NEAR(y(m, 1), -2 + 4 * 0.5f, 1e-5f);
  // Restarting in the middle: the running change is applied up to the new
  // start, then the new one runs from there.
  clock.now = 5000;
  m.set_target("frown");
  m.apply(&mesh, nullptr);
  m.start_transition("smile", 400);           // from 5000 to 5400
  m.start_transition_at("frown", 5200, 100);  // half of the first first
  EXPECT_NEAR(y(m, 1), 0, 1e-5f);
  clock.now = 5250;
  m.apply(&mesh, nullptr);
  EXPECT_NEAR(y(m, 1), -1, 1e-5f);
  clock.now = 5300;
  m.apply(&mesh, nullptr);
  EXPECT_EQ(y(m, 1), -2.0f);
  mesh.free_all();
}

TEST_F(Morphs, WeightedShapesAtOnceAndOverTime) {
  MorphDef m;
  m.load("face", "", "face", nullptr);
  const float w[] = {0.5f, 1.0f};
  m.set_weights(w);
  EXPECT_TRUE(same_point(m.cur_positions[1], {3, -1, 0}));
  EXPECT_TRUE(same_point(m.cur_positions[0], {1, 0.5f, 0}));
  EXPECT_TRUE(same_point(m.cur_normals[0], {0.5f, 0.5f, 0}));
  EXPECT_TRUE(same_point(m.cur_positions[2], {0, 6, 0}));

  Plane mesh(1, 0);
  blank(mesh, 5);
  m.apply(&mesh, nullptr);
  const float none[] = {0, 0};
  m.start_weight_transition(none, clock.now, 200);
  clock.now += 100;
  m.apply(&mesh, nullptr);
  EXPECT_NEAR(y(m, 1), -0.5f, 1e-5f);
  for (int step = 0; step < 3; ++step) {
    clock.now += 70;
    m.apply(&mesh, nullptr);
  }
  EXPECT_NEAR(y(m, 1), 0, 1e-5f);  // all the way, and no further
  EXPECT_NEAR(y(m, 0), 0, 1e-5f);
  mesh.free_all();
}

TEST_F(Morphs, WeightAnimationsHoldOrLoopPastTheirEnd) {
  MorphDef m;
  m.load("face", "", "face", nullptr);
  MorphAnim a;
  a.load("", "face", m);
  ASSERT_EQ(a.state, 1);
  EXPECT_EQ(a.track_count, 2);
  EXPECT_EQ(a.tracks[0].key_count, 2);
  EXPECT_EQ(a.tracks[1].key_count, 1);  // matched without regard to case
  struct Case {
    float time;
    bool loop;
    float smile, frown;
  };
  const Case cases[] = {
      {25, false, 0.25f, 0}, {50, false, 0.5f, 1}, {150, true, 1, 1},
      {300, false, 1, 1},    {250, true, 0.5f, 1}, {-10, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    a.update(m, c.time, c.loop);
    EXPECT_NEAR(y(m, 0), c.smile, 1e-5f);  // vertex 1 moves with "smile" only
    EXPECT_NEAR(y(m, 1), 2 * c.smile - 2 * c.frown, 1e-5f);
  }
  a.length = 0;  // plays its start
  a.update(m, 75, true);
  EXPECT_NEAR(y(m, 0), 0, 1e-5f);

  // Run from the object: its clock, looping.
  m.start_animation("", "face");
  Plane mesh(1, 0);
  blank(mesh, 5);
  clock.now += 250;
  m.apply(&mesh, nullptr);
  EXPECT_NEAR(position_of(mesh, 1).y, 0.5f, 1e-5f);
  mesh.free_all();
}

TEST_F(Morphs, WritingTheShapeIntoMeshesOfEachKind) {
  MorphDef m;
  m.load("face", "", "face", nullptr);
  // Format 1, shared with another plane: made private first; a vertex past
  // the mesh is skipped; once per clock value.
  Plane source(1, 0);
  blank(source, 4);
  Plane mesh(source, true);
  ASSERT_TRUE(mesh.shares_geometry);
  m.apply(&mesh, nullptr);
  EXPECT_FALSE(mesh.shares_geometry);
  EXPECT_TRUE(same_point(position_of(mesh, 1), {1, 1, 0}));
  EXPECT_TRUE(same_point(mesh.vertex_records<PlaneVertex1>()[1].normal, {0, 1, 0}));
  EXPECT_TRUE(same_point(position_of(source, 1), {0, 0, 0}));
  EXPECT_TRUE(mesh.change_flags & Plane::kChangedTriangles);
  m.cur_positions[0].x = 7;
  m.apply(&mesh, nullptr);
  EXPECT_EQ(position_of(mesh, 1).x, 1);
  clock.now += 1;
  m.apply(&mesh, nullptr);
  EXPECT_EQ(position_of(mesh, 1).x, 7);

  // Format 7: the first position, and its direction as the normal.
  Plane shader(7, 0);
  blank(shader, 5);
  clock.now += 1;  // an object writes once per clock value
  m.apply(&shader, nullptr);
  const PlaneVertex7& r = shader.vertex_records<PlaneVertex7>()[3];
  EXPECT_TRUE(same_point(r.position_a, {3, 2, 0}));
  EXPECT_TRUE(same_point(r.normal_a, {3 / std::sqrt(13.0f), 2 / std::sqrt(13.0f), 0}));

  // Skinned: through the first influence's bone; bones past the nodes and
  // vertices past the skin are skipped.
  Plane skinned(1, 0);
  blank(skinned, 5, 2);
  skinned.bones[1].local = rotation_y(0, 0, 0, 10);
  skinned.bones[1].invalidate();
  Skin skin;
  skin.add_vertices(4);
  skin.add_influence(1, 1, {0, 0, 0}, {0, 1, 0}, 1);
  skin.add_influence(3, 7, {0, 0, 0}, {0, 1, 0}, 1);
  clock.now += 1;
  m.apply(&skinned, &skin);
  EXPECT_TRUE(same_point(position_of(skinned, 1), {7, 1, 10}));
  const D3DVECTOR n = skinned.vertex_records<PlaneVertex1>()[1].normal;
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1, 1e-5f);
  EXPECT_TRUE(same_point(position_of(skinned, 3), {0, 0, 0}));
  EXPECT_TRUE(same_point(position_of(skinned, 4), {0, 0, 0}));

  for (Plane* p : {&skinned, &shader, &mesh, &source}) p->free_all();
}

TEST_F(Morphs, CopiesAndAppendedObjects) {
  MorphDef m;
  m.load("face", "", "face", nullptr);
  m.start_animation("", "face");
  Matrix4 up = rotation_y(0, 0, 100, 0);
  MorphDef copy;
  copy.copy_from(m, &up);
  EXPECT_STREQ(copy.key, "face");
  EXPECT_EQ(copy.target_count, 2);
  EXPECT_EQ(copy.morph_vertex_count, 3);
  EXPECT_TRUE(same_point(copy.targets[0].positions[0], {1, 101, 0}));
  EXPECT_TRUE(same_point(copy.targets[0].position_offsets[0], {0, 1, 0}));
  ASSERT_NE(copy.anim, nullptr);
  EXPECT_EQ(copy.anim_active, 1u);
  EXPECT_EQ(copy.anim_start, clock.now);
  EXPECT_EQ(copy.anim->tracks[0].key_count, 2);

  MorphDef plain;
  plain.load("face", "", "face", nullptr);
  MorphDef shown;
  shown.copy_from(plain, nullptr);
  EXPECT_EQ(shown.current_target, 1);

  // Appending: the other's vertices numbered after this object's.
  plain.append(shown, nullptr);
  ASSERT_EQ(plain.morph_vertex_count, 6);
  EXPECT_EQ(std::vector<u32>(plain.vertex_indices, plain.vertex_indices + 6), (std::vector<u32>{1, 3, 4, 8, 10, 11}));
  EXPECT_EQ(plain.vertex_total, 14);
  EXPECT_TRUE(same_point(plain.targets[1].positions[4], {3, -2, 0}));
  EXPECT_TRUE(same_point(plain.cur_positions[3], {1, 1, 0}));  // shows "smile" there too
  plain.append_file("", "face", nullptr);
  EXPECT_EQ(plain.morph_vertex_count, 9);
  EXPECT_EQ(plain.vertex_indices[8], 18u);

  MorphDef empty;
  empty.append(shown, nullptr);
  EXPECT_EQ(empty.morph_vertex_count, 3);
  EXPECT_EQ(empty.target_count, 2);
}

TEST_F(Morphs, MissingAndDamagedFilesAreFatal) {
  MorphDef m;
  EXPECT_FATAL(m.load("x", "", "nothing", nullptr), "Error loading Morph Data : nothing.MDA");
  m.load("face", "", "face", nullptr);
  MorphAnim a;
  EXPECT_FATAL(a.load("", "nothing", m), "Error loading Morph Animation : nothing.MA");

  std::vector<kvtools::Bytes> bad_data;
  for (int i = 0; i < 5; ++i) {
    MdaFile f = face();
    if (i == 0) f.sub_mesh_count = 5000;
    if (i == 1) f.sub_meshes[0].moving_count = -1;
    if (i == 2) f.sub_meshes[1].moving_count = 400;
    if (i == 3) f.target_count = 100;
    if (i == 4) f.targets[1].counts = {std::nullopt, 90};
    bad_data.push_back(kvtools::write_mda(f));
  }
  for (size_t i = 0; i < bad_data.size(); ++i) {
    SCOPED_TRACE(i);
    put("bad.MDA", bad_data[i]);
    MorphDef bad;
    EXPECT_FATAL(bad.load("bad", "", "bad", nullptr), "Damaged morph file : bad.MDA");
  }
  for (int i = 0; i < 3; ++i) {
    MaFile f = weights();
    if (i == 0) f.entry_count = 100;
    if (i == 1) f.entries[0].key_count = -2;
    if (i == 2) f.entries[2].key_count = 2;
    put("bad.MA", kvtools::write_ma(f));
    MorphAnim bad;
    EXPECT_FATAL(bad.load("", "bad", m), "Damaged morph file : bad.MA");
  }
}

TEST_F(Morphs, AnObjectWithoutTargetsShowsNothing) {
  MdaFile f = face();
  f.targets.clear();
  put("bare.MDA", kvtools::write_mda(f));
  MorphDef m;
  m.load("bare", "", "bare", nullptr);
  EXPECT_EQ(m.state, 1);
  EXPECT_EQ(m.morph_vertex_count, 0);
  EXPECT_EQ(m.vertex_total, 7);
  Plane mesh(1, 0);
  blank(mesh, 5);
  m.apply(&mesh, nullptr);
  EXPECT_TRUE(same_point(position_of(mesh, 1), {0, 0, 0}));
  m.set_target("smile");
  m.start_transition("smile", 100);
  mesh.free_all();
}

TEST_F(Morphs, AnActorFindsItsMorphsByKeyAndWritesThemAfterThePose) {
  meshtest::FakeViewSeam views;
  meshtest::FakeView view;
  auto* model = new Plane(1, 0);
  blank(*model, 7);
  const BoundSphere sphere{{0, 0, 0}, 1};
  ActorDef def;
  def.create_from_plane(model, &sphere);
  Actor a;
  a.def = &def;
  a.init();
  MorphDef* face = a.add_morph("face", "", "face");
  EXPECT_EQ(a.find_morph("FACE"), face);
  {
    // The list grows past its first block and keeps what it held.
    Actor copies;
    copies.def = &def;
    copies.init();
    for (int i = 0; i < 5; ++i) copies.add_morph_copy(*face);
    ASSERT_EQ(copies.get_morph_count(), 5);
    EXPECT_STREQ(copies.morphs[0]->key, "face");
    EXPECT_EQ(copies.morphs[4]->target_count, 2);
  }
  EXPECT_EQ(a.find_morph("nose"), nullptr);
  EXPECT_FALSE(a.show_morph_target("face", "grin"));
  EXPECT_FALSE(a.show_morph_target("nose", "smile"));
  EXPECT_FALSE(a.move_morph_to("face", "grin", 100));
  EXPECT_FALSE(a.start_morph_animation("nose", "", "face"));

  Plane** list = nullptr;
  i32 count = 0;
  auto draw = [&] { a.prepare_draw(view.handle(), 1, &list, &count, nullptr); };
  ASSERT_TRUE(a.show_morph_target("face", "frown"));
  draw();
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(same_point(position_of(*list[0], 3), {3, -2, 0}));
  EXPECT_TRUE(same_point(position_of(*model, 3), {0, 0, 0}));  // the model keeps its shape

  // The weight animation: half way up the smile, the frown held at 1.
  ASSERT_TRUE(a.start_morph_animation("face", "", "face"));
  clock.now += 50;
  draw();
  EXPECT_NEAR(position_of(*list[0], 3).y, -1, 1e-5f);
  EXPECT_NEAR(position_of(*list[0], 1).y, 0.5f, 1e-5f);
}
