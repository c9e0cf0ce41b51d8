// The game-object base: its state, angles, saved block, the base answers
// of the drawing questions, and the actor's calls reaching them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/file.h"
#include "game/world_object.h"
#include "gfx/matrix4.h"
#include "mesh/actor_owner.h"
#include "mesh/actor_test_util.h"
#include "platform/math/mtk.h"
#include "scene/display_switch.h"
#include "scene/view3d.h"
#include "support/test_support.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(WorldObject, StartsAtZeroAndConvertsAngles) {
  WorldObject o;
  WorldObjectState s = o.state();
  EXPECT_EQ(s.type, 0u);
  for (float v : {s.x, s.y, s.z, s.angle_x, s.angle_y, s.angle_z, s.extra}) EXPECT_EQ(v, 0);
  // Angles are set in radians and converted only by the degree getters. The -180 below shows that
  // a half turn keeps its sign.
  o.set_angle_x(kPi / 2);
  o.set_angle_y(-kPi);
  o.set_angle_z(kPi / 4);
  EXPECT_NEAR(o.get_angle_x_degrees(), 90, 1e-4);
  EXPECT_NEAR(o.get_angle_y_degrees(), -180, 1e-4);
  EXPECT_NEAR(o.get_angle_z_degrees(), 45, 1e-4);
  Vector3 p;
  o.move_to(1, 2, 3);
  // The getter fills the vector it is given and returns that same one.
  EXPECT_EQ(&o.get_position(p), &p);
  EXPECT_EQ(p, Vector3(1, 2, 3));
}

TEST(WorldObject, AngleToIsRelativeToTheHeading) {
  WorldObject o;
  o.set_position(10, 20, 5);
  // Headings start at +x and turn towards +y. A target at (0, 20) lies at 180 degrees, so from a
  // heading of 90 it is 90 to the left; one at (30, 20) lies at 0, which gives -90.
  o.set_angle_x(kPi / 2);  // facing +y
  EXPECT_NEAR(o.angle_to(Vector3(10, 50, 0)), 0, 1e-5);
  // Straight behind may come out as plus or minus pi, so only the size is compared.
  EXPECT_NEAR(std::fabs(o.angle_to(Vector3(10, -50, 0))), kPi, 1e-5);
  EXPECT_NEAR(o.angle_to(Vector3(0, 20, 0)), kPi / 2, 1e-5);  // to the left
  EXPECT_NEAR(o.angle_to(Vector3(30, 20, 0)), -kPi / 2, 1e-5);
  // The target differs only in height and so has no direction. The answer is 0, not 0 minus the
  // heading.
  EXPECT_EQ(o.angle_to(Vector3(10, 20, 99)), 0);
}

TEST(WorldObject, WriteThenReadRestoresTheBlockExactly) {
  std::string path = kvtest::fresh_dir("world_object") + "/obj.bin";
  WorldObject a;
  // All bits set, so that a lost or altered byte of the type shows. The same bits read as a signed
  // number give the -1 below.
  a.set_type(0xFFFFFFFFu);
  a.set_position(1.5f, -2.25f, 1e30f);
  a.set_angle_x(0.1f), a.set_angle_y(-0.2f), a.set_angle_z(3.0f);
  a.set_extra(7.75f);
  {
    // This File goes out of scope before the path is read back.
    File f;
    ASSERT_TRUE(f.create(path.c_str(), 0));
    EXPECT_TRUE(a.write(f));
  }
  std::vector<unsigned char> bytes = kvtest::read_file(path);
  // The block is 4 bytes of type and seven 4-byte floats: position, three angles and the extra
  // value.
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 0xFF);   // the type word first, little-endian
  EXPECT_EQ(bytes[31], 0x40);  // 7.75f = 0x40F80000, last

  WorldObject b;
  File f;
  ASSERT_TRUE(f.open(path.c_str(), 0));
  EXPECT_TRUE(b.read(f));
  // Compares the bits of all seven floats at once, which relies on them lying together in the
  // object with x first.
  EXPECT_EQ(0, std::memcmp(&a.x, &b.x, sizeof(float) * 7));
  EXPECT_EQ(b.get_type(), 0xFFFFFFFFu);
  EXPECT_EQ(b.owner_type(), -1);  // the actor's real-time clock type
  // A short block fails and leaves the object as it was.
  WorldObject c;
  // The first read used up the whole file, so this one finds no bytes left.
  EXPECT_FALSE(c.read(f));
  EXPECT_EQ(c.state().x, 0);
}

TEST(WorldObject, BaseAnswersByType) {
  View3D view;
  // The three distances all differ, so the one that comes back shows where it was taken from.
  view.default_draw_distance = 1000;
  view.person_draw_distances[0] = 300;
  view.person_draw_distances[1] = 600;
  // Type 10 takes the 300 entry when the detail switch is on and the 600 entry when it is off.
  // Type 7 answers false but still reports the default distance.
  struct Case {
    u32 type;
    int kind;
    u8 detail;
    bool has_distance;
    float distance;
  } cases[] = {
      {0, 1, 0, true, 1000}, {2, 3, 0, true, 1000}, {19, 3, 0, true, 1000}, {10, 1, 1, true, 300},
      {10, 1, 0, true, 600}, {18, 1, 1, true, 300}, {7, 1, 0, false, 1000}, {48, 1, 0, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    WorldObject o;
    o.set_type(c.type);
    view.detail_switches[0] = c.detail;
    EXPECT_EQ(o.kind_code(), c.kind);
    // The -1 is none of the distances, so it would show if choose_variant left d unwritten.
    float d = -1;
    EXPECT_EQ(o.choose_variant(&view, &d), c.has_distance);
    EXPECT_EQ(d, c.distance);
    EXPECT_EQ(o.set_highlight(5), 5);
    EXPECT_TRUE(o.is_visible_in_view(&view, 1));
  }
}

TEST(WorldObject, ShownByTypeAndTheSceneSwitch) {
  // The switch is global, so its value is put back at the end for the tests that follow.
  u8 saved = scene_display_switch;
  WorldObject o;
  EXPECT_TRUE(o.is_shown());
  o.set_type(18);
  // Type 18 is hidden under the same switch value that lets type 0 be shown.
  EXPECT_FALSE(o.is_shown());
  o.set_type(7);
  // Type 7 follows the switch in both directions.
  scene_display_switch = 0;
  EXPECT_FALSE(o.is_shown());
  scene_display_switch = 1;
  EXPECT_TRUE(o.is_shown());
  scene_display_switch = saved;
}

// A family that overrides the operations, as the actor sees it.
class Watched : public WorldObject {
 public:
  // Logs the call and still stores the angle through the base, because the test reads it back.
  void set_angle_y(float r) override {
    log += "pitch ";
    WorldObject::set_angle_y(r);
  }
  bool is_shown() override {
    log += "shown ";
    return false;
  }
  void update() override { log += "update "; }
  i32 set_highlight(i32 flag) override {
    log += "highlight ";
    // The base returns the flag unchanged, so the added 1 proves that this override was asked.
    return flag + 1;
  }
  bool is_visible_in_view(View3D*, i32 arg) override {
    // No space follows, since this is the last call the test makes.
    log += "visible" + std::to_string(arg);
    return false;
  }
  std::string log;
};

TEST(WorldObject, TheActorsCallsReachTheOperations) {
  Watched w;
  w.set_type(10);
  // Calling through the base reference is the point here: the overrides are reached only by
  // virtual calls.
  ActorOwner& owner = w;
  EXPECT_EQ(owner.owner_type(), 10);
  // Heading, pitch and roll land in the x, y and z angles in that order. Only the y setter is
  // overridden, so the log shows only the pitch.
  owner.set_heading(0.5f);
  owner.set_pitch(0.25f);
  owner.set_roll(-0.5f);
  EXPECT_EQ(w.get_angle_x(), 0.5f);
  EXPECT_EQ(w.get_angle_y(), 0.25f);
  EXPECT_EQ(w.get_angle_z(), -0.5f);
  View3D view;
  // The detail switch is off in a new view, so type 10 takes entry 1.
  view.person_draw_distances[1] = 42;
  float d = 0;
  EXPECT_TRUE(owner.fade_distance(&view, &d));
  EXPECT_EQ(d, 42);
  EXPECT_FALSE(owner.may_draw());
  owner.drawn();
  EXPECT_EQ(owner.filter_visibility(1), 2);
  EXPECT_FALSE(owner.pre_test(&view, 1));
  // The log also fixes the pairing: may_draw asks is_shown, drawn calls update, filter_visibility
  // calls set_highlight and pre_test asks is_visible_in_view.
  EXPECT_EQ(w.log, "pitch shown update highlight visible1");
}

// A placed actor given a turn hands its angles to the object that owns it.
TEST(WorldObject, APlacedActorTurnsItsOwner) {
  ActorDef def;
  actortest::define(def, BoundSphere{{0, 0, 0}, 1}, 1);
  Actor actor;
  actor.def = &def;
  actor.init();
  WorldObject o;
  o.set_type(10);
  actor.owner = &o;
  Matrix4 m;
  // The three angles differ in size and sign, so a swapped axis or a lost sign would show. They
  // are recovered from the matrix, hence the tolerance.
  matrix_rotation_zyx(m, 0.4f, -0.3f, 0.2f);
  actor.set_matrix(m);
  EXPECT_NEAR(o.get_angle_x(), 0.4f, 1e-5);
  EXPECT_NEAR(o.get_angle_y(), -0.3f, 1e-5);
  EXPECT_NEAR(o.get_angle_z(), 0.2f, 1e-5);
  // With an owner set, the actor gives the owner's type as its own.
  EXPECT_EQ(actor.owner_type(), 10);
  // The object is a local variable, so the link to it is cut before the actor is taken down.
  actor.owner = nullptr;
  actor.deinit();
}

}  // namespace
