// Clip lookup by name, the key search and pose evaluation into a mesh's
// bone nodes and materials.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "anim_test_util.h"
#include "lib/anim_writer.h"
#include "mesh/anim_def.h"
#include "mesh/plane.h"

using namespace animtest;
using kvtools::Am2File;
using kvtools::AnimBlockSpec;

namespace {

// Only _41, the x translation, differs from the identity, so a test can read a pose back as one
// number.
Matrix4 moved(float x) {
  Matrix4 m = identity_matrix;
  m._41 = x;
  return m;
}

// Node 0 moves along x (keys at 0, 500, 1000, 1050 and 1100 ms at x 0, 10,
// 20, 30, 40); node 1 turns about y from 0 to 90 degrees over 0 to 1000 ms.
Am2File motion_set(std::vector<kvtools::AnimClipSpec> clips) {
  Am2File f;
  // Clip bounds are times on the shared tracks, while pose times count from the clip's start: in a
  // clip of 500 to 1000 ms, time 250 reads the tracks at 750 and gives x 15.
  f.clips = std::move(clips);
  f.tracks = {matrix_track({{0, moved(0)}, {500, moved(10)}, {1000, moved(20)}, {1050, moved(30)}, {1100, moved(40)}}),
              matrix_track({{0, rotation_y(0)}, {1000, rotation_y(90)}})};
  return f;
}

// Fixture with a mesh of four materials and two bone nodes, posed through sets that are first
// written to disk and then loaded.
class AnimPose : public AnimFolderTest {
 protected:
  void SetUp() override {
    // The base records the heap block count here, so it has to run before the mesh allocates
    // anything.
    AnimFolderTest::SetUp();
    mesh.init(0, 0, 4, 2);
  }
  void TearDown() override {
    // The mesh must be freed before the base compares block counts, or its memory would be
    // reported as a leak.
    mesh.free_all();
    AnimFolderTest::TearDown();
  }
  void make(AnimDef& set, const char* name, const Am2File& f) {
    // The base has made the test's folder the working directory, so load finds this file with an
    // empty folder argument.
    put(std::string(name) + ".AM2", kvtools::write_am2(f));
    set.load("", name, false);
  }
  // Evaluates and gives node i's x translation.
  float x_at(AnimDef& set, u32 clip, float time, bool loop, BoneKey* blend = nullptr, float blend_time = 0) {
    // Clip numbers start at 1, and sub-definition 0 is the set itself. When no pose is evaluated,
    // the value read below is whatever the node held before, which the out-of-range checks rely
    // on.
    set.evaluate_pose(&mesh, clip, 0, time, loop, nullptr, blend, blend_time, nullptr, nullptr);
    return mesh.bones[0].local._41;
  }

  Plane mesh{1, 0};
};

std::vector<float> key_times(std::initializer_list<float> times) { return times; }

// Each key's x translation is its own index, so an interpolated translation tells which keys were
// used. The track points into the caller's vector: keep that alive, and drop older tracks once it
// is refilled.
BoneTrack track_of(std::vector<BoneKey>& keys, const std::vector<float>& times) {
  keys.clear();
  for (size_t i = 0; i < times.size(); ++i) keys.push_back(BoneKey{times[i], {0, 0, 0, 1}, {float(i), 0, 0}});
  return BoneTrack{i32(keys.size()), keys.data()};
}

}  // namespace

TEST_F(AnimPose, ClipsAreFoundByNameInTheSetThenItsSubDefinitions) {
  AnimDef set;
  make(set, "main",
       motion_set({{"walk", 0, 0, 1}, {"Run", 0, 0, 1}, {"aB", 0, 0, 1}, {"a_b", 0, 0, 1}, {"run", 0, 0, 1}}));
  // Lower-case folding puts "a_b" before "aB".
  ASSERT_EQ(set.clip_count, 5);
  // clip_order holds zero-based clip indexes sorted by folded name: a_b (3), aB (2), the two runs,
  // walk (0). The underscore sorts between upper and lower case letters, so folding to upper case
  // would swap the first two.
  EXPECT_EQ(set.clip_order[0], 3);
  EXPECT_EQ(set.clip_order[1], 2);
  EXPECT_EQ(set.clip_order[4], 0);
  // The result is the clip's index plus one, which leaves 0 free to mean not found.
  EXPECT_EQ(set.find_clip("WALK"), 1u);
  EXPECT_EQ(set.find_clip("a_b"), 4u);
  EXPECT_EQ(set.find_clip("AB"), 3u);
  // The misses cover a near match, a name past the last one, a bare prefix of existing names and
  // the empty string.
  EXPECT_EQ(set.find_clip("a-b"), 0u);
  EXPECT_EQ(set.find_clip("zzz"), 0u);
  EXPECT_EQ(set.find_clip("a"), 0u);
  EXPECT_EQ(set.find_clip(""), 0u);
  const u32 run = set.find_clip("RUN");
  EXPECT_TRUE(run == 2 || run == 5) << run;  // both kept, one found

  // This overwrites main.AM2 with a file without clips; walk still being found in the set itself
  // below shows that the second load replaced nothing.
  make(set, "main", {});  // already loaded: unchanged
  put("one.AM2", kvtools::write_am2(motion_set({{"jump", 0, 0, 1}, {"walk", 0, 0, 1}})));
  put("two.AM2", kvtools::write_am2(motion_set({{"swim", 0, 0, 1}, {"jump", 0, 0, 1}})));
  ASSERT_EQ(set.add_sub_definition("", "one", false), 1);
  ASSERT_EQ(set.add_sub_definition("", "two", false), 2);
  struct Case {
    const char* name;
    u16 number, sub;
  };
  // The set itself wins over its sub-definitions (walk is also in "one"), and the earlier
  // sub-definition wins over the later (jump is in both). A miss gives 0 for both numbers.
  const Case cases[] = {{"walk", 1, 0}, {"JUMP", 1, 1}, {"swim", 1, 2}, {"fly", 0, 0}};
  for (const Case& c : cases) {
    // Starting at 99 shows that both outputs are written, even for a name that is not found.
    u16 number = 99, sub = 99;
    set.find_animation(number, sub, c.name, 10, nullptr);
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_EQ(sub, c.sub) << c.name;
    EXPECT_EQ(set.find_animation_number(c.name, 10, nullptr), c.number);
  }
  EXPECT_STREQ(set.get_animation(2, 1)->name, "walk");
  EXPECT_STREQ(set.get_animation(1, 2)->name, "swim");
  EXPECT_STREQ(set.get_animation(5, 0)->name, "run");
  // Clip number 0, one past the last clip, and one past the last sub-definition all give null.
  EXPECT_EQ(set.get_animation(0, 0), nullptr);
  EXPECT_EQ(set.get_animation(6, 0), nullptr);
  EXPECT_EQ(set.get_animation(1, 3), nullptr);

  // A set without clips searches nothing, not even its sub-definitions.
  AnimDef empty;
  make(empty, "empty", Am2File{});
  empty.add_sub_definition("", "one", false);
  u16 number = 9, sub = 9;
  empty.find_animation(number, sub, "jump", 0, nullptr);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(sub, 0);
}

TEST(AnimKeySearch, FindsThePairAroundATimeWithAndWithoutAHint) {
  std::vector<BoneKey> keys;
  const BoneTrack track = track_of(keys, key_times({0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
  struct Case {
    float t;
    // A hint is the index of the earlier key of a previous result; -1 asks for a search without
    // one.
    i32 hint_in;
    i32 a, b;  // -1: none
    float f;
    i32 hint_out;
  };
  // The fraction is (t - a.time) / (b.time - a.time): 420 lies between keys 4 and 5 at 400 and
  // 500, giving 0.2. At or beyond either end there is a single key, no partner and fraction 0.
  const Case cases[] = {
      {-5, -1, 0, -1, 0, 0},    {0, -1, 0, -1, 0, 0},     {950, -1, 9, -1, 0, 9},
      {250, -1, 2, 3, 0.5f, 2}, {420, 2, 4, 5, 0.2f, 4},   // forward inside the window
      {310, 6, 3, 4, 0.1f, 3},                             // backward inside the window
      {850, 0, 8, 9, 0.5f, 8},                             // far from the hint
      {900, 9, 9, -1, 0, 9},    {130, 40, 1, 2, 0.3f, 1},  // a hint outside the track
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    i32 hint = c.hint_in;
    const KeyPair<BoneKey> p = AnimDef::find_keys(track, c.t, hint);
    ASSERT_NE(p.a, nullptr);
    EXPECT_EQ(p.a - keys.data(), c.a);
    EXPECT_EQ(p.b ? p.b - keys.data() : -1, c.b);
    EXPECT_NEAR(p.f, c.f, 1e-5f);
    EXPECT_EQ(hint, c.hint_out);
  }
  // On a key: whichever pair is chosen, the interpolation is that key.
  for (i32 hint : {-1, 1, 3, 7}) {
    const KeyPair<BoneKey> p = AnimDef::find_keys(track, 300, hint);
    BoneKey k = *p.a;
    // Time 300 is key 3, so the pair 2 and 3 at fraction 1, the pair 3 and 4 at fraction 0, or key
    // 3 alone are all right answers.
    if (p.b) k.interpolate(*p.a, *p.b, p.f);
    EXPECT_EQ(k.translation[0], 3.0f) << hint;
  }
}

TEST(AnimKeySearch, AgreesWithALinearScanOnUnevenTracks) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> gap(0.5f, 60.0f), spread(-50.0f, 3100.0f);
  std::vector<BoneKey> keys;
  for (int round = 0; round < 20; ++round) {
    std::vector<float> times;
    float t = float(round) * 3;
    const int n = 2 + round * 5;
    // Every seventh gap, from the first on, is 21 times longer, so a guess that assumes even
    // spacing lands far off. Gaps are at least 0.5, which keeps the times rising.
    for (int i = 0; i < n; ++i) times.push_back(t += gap(random) * float(1 + (i % 7 == 0) * 20));
    const BoneTrack track = track_of(keys, times);
    i32 hint = -1;
    for (int q = 0; q < 200; ++q) {
      // Every third query falls just after a key: 0.25 is less than the smallest gap, so it stays
      // in that key's interval, or past the end for the last key.
      const float at = q % 3 ? spread(random) : times[size_t(q) % times.size()] + 0.25f;
      const KeyPair<BoneKey> p = AnimDef::find_keys(track, at, hint);
      ASSERT_NE(p.a, nullptr);
      if (at <= times.front()) {
        EXPECT_EQ(p.a, &keys.front());
        EXPECT_EQ(p.b, nullptr);
      } else if (at >= times.back()) {
        EXPECT_EQ(p.a, &keys.back());
        EXPECT_EQ(p.b, nullptr);
      } else {
        // The times are sorted, so two neighbouring keys that enclose the time are the right
        // answer, and no second search is needed to compare with.
        ASSERT_NE(p.b, nullptr) << at;
        EXPECT_EQ(p.b, p.a + 1);
        EXPECT_LE(p.a->time, at);
        EXPECT_GE(p.b->time, at);
      }
      // The hint otherwise carries over to the next, unrelated time. In each run of five queries
      // one starts without a hint and four start from one that may be far away.
      if (q % 5 == 0) hint = -1;  // alternate general searches and hinted ones
    }
  }
}

TEST(AnimKeySearch, EqualTimesShortTracksAndBadTimes) {
  std::vector<BoneKey> keys;
  // A pair of equal times gives its earlier key.
  BoneTrack track = track_of(keys, key_times({0, 100, 100, 200}));
  // Keys 1 and 2 share time 100, so translation 1 means the earlier one, both with and without a
  // hint.
  for (i32 hint : {-1, 0}) {
    const KeyPair<BoneKey> p = AnimDef::find_keys(track, 100, hint);
    BoneKey k = *p.a;
    if (p.b) k.interpolate(*p.a, *p.b, p.f);
    EXPECT_EQ(k.translation[0], 1.0f) << hint;
  }
  // Not a number: some key, no trouble.
  for (i32 hint : {-1, 2}) {
    const KeyPair<BoneKey> p = AnimDef::find_keys(track, std::numeric_limits<float>::quiet_NaN(), hint);
    EXPECT_NE(p.a, nullptr);
    // Comparisons with NaN are false, so the search cannot rely on them to stay in range; the hint
    // must still index one of the four keys, since the next search starts from it.
    EXPECT_GE(hint, 0);
    EXPECT_LT(hint, 4);
  }
  // Times out of order still end in keys of the track.
  track = track_of(keys, key_times({0, 500, 100, 400, 50, 900}));
  for (float t : {10.0f, 75.0f, 450.0f, 800.0f}) {
    i32 hint = -1;
    const KeyPair<BoneKey> p = AnimDef::find_keys(track, t, hint);
    ASSERT_NE(p.a, nullptr);
    EXPECT_TRUE(p.a >= keys.data() && p.a < keys.data() + 6);
  }
  track = track_of(keys, key_times({40}));
  i32 hint = 5;
  EXPECT_EQ(AnimDef::find_keys(track, 10, hint).a, &keys[0]);
  // A hint too large for the track is replaced by a valid index.
  EXPECT_EQ(hint, 0);
  // An empty track is the case where the first key is null, so callers must check for it.
  EXPECT_EQ(AnimDef::find_keys(BoneTrack{0, nullptr}, 10, hint).a, nullptr);

  ColorKey colours[] = {{0, 0, 0, 0}, {100, 1, 1, 1}, {200, 0, 1, 0}};
  // The colour search takes no hint; 150 is halfway between the keys at 100 and 200.
  const KeyPair<ColorKey> c = AnimDef::find_color_keys(ColorTrack{3, colours}, 150);
  EXPECT_EQ(c.a, &colours[1]);
  EXPECT_FLOAT_EQ(c.f, 0.5f);
  EXPECT_EQ(AnimDef::find_color_keys(ColorTrack{3, colours}, 500).a, &colours[2]);
  AlphaKey alphas[] = {{10, 1}};
  EXPECT_EQ(AnimDef::find_alpha_keys(AlphaTrack{1, alphas}, -4).a, &alphas[0]);
}

TEST_F(AnimPose, PosesHoldLoopAndInterpolate) {
  AnimDef set;
  // The second clip starts and ends at 300 ms, where node 0 is at 300 / 500 * 10 = 6.
  make(set, "move", motion_set({{"loop", 0, 0, 1000}, {"still", 0, 300, 300}}));
  // Without loop: held at the first key before the start, the last after the end.
  EXPECT_FLOAT_EQ(x_at(set, 1, 250, false), 5);
  EXPECT_FLOAT_EQ(x_at(set, 1, -100, false), 0);
  // The hold is at the clip's end, 1000 ms, although the track itself goes on to x 40 at 1100.
  EXPECT_FLOAT_EQ(x_at(set, 1, 5000, false), 20);
  EXPECT_TRUE(near_matrix(mesh.bones[1].local, rotation_y(90)));
  // A time on a key gives that key.
  EXPECT_FLOAT_EQ(x_at(set, 1, 500, false), 10);
  EXPECT_TRUE(near_matrix(mesh.bones[1].local, rotation_y(45)));
  // Looping: the length plays the start again.
  EXPECT_FLOAT_EQ(x_at(set, 1, 1000, true), 0);
  // 2250 wraps to 250 in a clip of 1000 ms, halfway to the key at x 10.
  EXPECT_FLOAT_EQ(x_at(set, 1, 2250, true), 5);
  // A looping clip of length 0 plays its start.
  EXPECT_FLOAT_EQ(x_at(set, 2, 777, true), 6);
  // A floating-point remainder by a length of 0 is not a number, and that would spread into the
  // rotation.
  EXPECT_FALSE(std::isnan(mesh.bones[1].local._11));
  EXPECT_EQ(mesh.bones[0].dirty, 1u);

  // Clip and sub-definition numbers out of range leave the pose alone.
  mesh.bones[0].local = moved(-1);
  for (u32 clip : {0u, 3u}) EXPECT_FLOAT_EQ(x_at(set, clip, 250, false), -1);
  set.evaluate_pose(&mesh, 1, 1, 250, false, nullptr, nullptr, 0, nullptr, nullptr);
  set.evaluate_pose(nullptr, 1, 0, 250, false, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_FLOAT_EQ(mesh.bones[0].local._41, -1);

  // Through a sub-definition.
  put("sub.AM2", kvtools::write_am2(motion_set({{"late", 0, 500, 1000}})));
  // With true, only the headers are read here; the keys wait until a pose needs them.
  ASSERT_EQ(set.add_sub_definition("", "sub", true), 1);
  EXPECT_EQ(set.get_sub_definition(1)->state, AnimDef::kHeaders);
  set.evaluate_pose(&mesh, 1, 1, 250, false, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(set.get_sub_definition(1)->state, AnimDef::kLoaded);  // loaded for the pose
  EXPECT_FLOAT_EQ(mesh.bones[0].local._41, 15);
}

TEST_F(AnimPose, BoneMapsHintsAndTracksWithoutKeys) {
  AnimDef set, other;
  Am2File f = motion_set({{"loop", 0, 0, 1000}});
  f.tracks.push_back({});  // a third track without keys
  make(set, "move", f);
  make(other, "other", motion_set({{"loop", 0, 0, 1000}}));

  // Track 0 drives node 1; track 1 drives nothing; a node past the mesh is
  // skipped.
  mesh.bones[0].local = moved(-1);
  // The map is indexed by track and gives the node to drive. Track 2 points at node 0 but has no
  // keys.
  const i32 map[] = {1, kNoBone, 0};
  set.evaluate_pose(&mesh, 1, 0, 250, false, map, nullptr, 0, nullptr, nullptr);
  EXPECT_FLOAT_EQ(mesh.bones[1].local._41, 5);
  EXPECT_FLOAT_EQ(mesh.bones[0].local._41, -1);  // the track without keys leaves it
  // At 750 ms track 0 would write 15, so the 5 from the previous pose shows that nodes 7, -3 and 2
  // were all skipped.
  const i32 outside[] = {7, -3, 2};
  set.evaluate_pose(&mesh, 1, 0, 750, false, outside, nullptr, 0, nullptr, nullptr);
  EXPECT_FLOAT_EQ(mesh.bones[1].local._41, 5);

  // Hints belong to the set that wrote them.
  const AnimDef* owner = nullptr;
  i32 hints[2] = {-1, -1};
  set.evaluate_pose(&mesh, 1, 0, 600, false, nullptr, nullptr, 0, &owner, hints);
  EXPECT_EQ(owner, &set);
  // 600 ms lies between keys 1 and 2 of track 0, and between keys 0 and 1 of track 1.
  EXPECT_EQ(hints[0], 1);
  EXPECT_EQ(hints[1], 0);
  // The owner still names the first set, so the other one must not start from this index; it has
  // to find key 0 and x 100 / 50 = 2.
  hints[0] = 3;  // stale: another set's
  other.evaluate_pose(&mesh, 1, 0, 100, false, nullptr, nullptr, 0, &owner, hints);
  EXPECT_EQ(owner, &other);
  EXPECT_EQ(hints[0], 0);
  EXPECT_FLOAT_EQ(mesh.bones[0].local._41, 2);
  // Small forward steps pass each call's hints on to the next, as in playback; x rises by 10 every
  // 500 ms, hence t / 50.
  for (float t = 0; t < 1000; t += 16) {
    other.evaluate_pose(&mesh, 1, 0, t, false, nullptr, nullptr, 0, &owner, hints);
    EXPECT_NEAR(mesh.bones[0].local._41, t / 50, 1e-4f) << t;
  }
}

TEST_F(AnimPose, CrossFadingFromTheCapturedPose) {
  AnimDef set;
  make(set, "fade",
       motion_set({{"onkey", 0, 500, 1000},
                   {"between", 0, 250, 1000},
                   {"ends_on_key", 0, 1000, 1100},
                   {"ends_early", 0, 1000, 1060},
                   {"ends_late", 0, 1000, 1080}}));
  BoneKey blend[2];
  // Evaluation writes a time into the captured keys, so they are refilled before every case.
  auto captured = [&] {
    blend[0].from_matrix(0, moved(-100));
    blend[1].from_matrix(0, rotation_y(0));
  };
  struct Case {
    const char* what;
    u32 clip;
    float time, blend_time;
    bool loop;
    float x;
  };
  // A fade runs from the captured x -100 to a target key, by time elapsed over the time from clip
  // start to that key. "between" starts at 250, so its target is the key at 500: after 125 ms the
  // fraction is 125 / 250. A blend time of 400 reaches 650 and moves the target to 1000, giving
  // 125 / 750. When the blend outlasts the clip, the target is the key at its end or, in these
  // rows, the nearer one: 1050 for an end at 1060, 1100 for 1080.
  const Case cases[] = {
      {"starts on a key: no fade", 1, 100, 0, false, 12},
      {"starts between keys: fades to the later", 2, 125, 0, false, (-100 + 10) * 0.5f},
      {"past that key: the clip", 2, 300, 0, false, 11},
      {"blend time beyond the first key", 2, 125, 400, false, -100 + (20 + 100) * (125.0f / 750)},
      {"after the first cycle: no fade", 2, 750 + 125, 0, true, 7.5f},
      {"short clip ending on a key", 3, 50, 200, false, -100 + (40 + 100) * 0.5f},
      {"ending early in an interval: the key before", 4, 25, 200, false, -100 + (30 + 100) * 0.5f},
      {"ending later: the key after", 5, 40, 200, false, -100 + (40 + 100) * 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    captured();
    EXPECT_NEAR(x_at(set, c.clip, c.time, c.loop, blend, c.blend_time), c.x, 1e-4f);
  }
  // The captured keys take the clip's start as their time.
  EXPECT_FLOAT_EQ(blend[0].time, 1000);
}

TEST_F(AnimPose, MaterialTracksTintAndMoveBlendedMaterials) {
  Am2File f = motion_set({{"c", 0, 0, 1000}});
  AnimBlockSpec block;
  // One material gets colour keys only, one alpha keys only and one none; the mesh's fourth has no
  // counterpart in the set.
  block.materials.resize(3);
  block.materials[0].colors = {{0, 1, 0, 0}, {1000, 0, 0, 1}};
  block.materials[1].alphas = {{0, 1}, {1000, 0}};
  f.blocks = {block};
  AnimDef set;
  make(set, "tint", f);

  struct Case {
    u32 effect_in, effect_out;
  };
  // With animated alpha, effects 0, 14 and 20 change to 10, 15 and 21, while 7 stays as it is.
  for (const Case c : {Case{0, 10}, Case{14, 15}, Case{20, 21}, Case{7, 7}}) {
    SCOPED_TRACE(c.effect_in);
    for (i32 m = 0; m < 4; ++m) {
      // The pose changes these fields, so each case sets them again; otherwise it would start from
      // the previous case's effect and pass.
      mesh.materials[m].pass = 1;
      mesh.materials[m].flags = 0xFF00;
      mesh.materials[m].effect = c.effect_in;
      mesh.materials[m].tint = ColorRGBA(1, 2, 3, 4);
    }
    mesh.flags = 0;
    set.evaluate_pose(&mesh, 1, 0, 500, false, nullptr, nullptr, 0, nullptr, nullptr);
    // Halfway from red to blue each channel is 127.5, cut to 127. Colour keys alone leave alpha at
    // 255 and the material in pass 1.
    EXPECT_EQ(mesh.materials[0].tint, ColorRGBA(127, 0, 127, 255));
    EXPECT_EQ(mesh.materials[0].pass, 1u);
    EXPECT_EQ(mesh.materials[1].tint, ColorRGBA(255, 255, 255, 127));
    // Alpha keys move the material to pass 2, unlike the colour keys above.
    EXPECT_EQ(mesh.materials[1].pass, 2u);
    EXPECT_EQ(mesh.materials[1].flags, 0xF100u);  // bits 8 to 11 become 0001
    EXPECT_EQ(mesh.materials[1].effect, c.effect_out);
    EXPECT_EQ(mesh.materials[0].effect, c.effect_in);
    // Without keys: opaque white; beyond the set's materials: untouched.
    EXPECT_EQ(mesh.materials[2].tint, ColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(mesh.materials[3].tint, ColorRGBA(1, 2, 3, 4));
    EXPECT_TRUE(mesh.flag_bit4());
  }
  // Before the first key and after the last: the end keys.
  set.evaluate_pose(&mesh, 1, 0, 5000, false, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(mesh.materials[0].tint, ColorRGBA(0, 0, 255, 255));
  EXPECT_EQ(mesh.materials[1].tint.a, 0);

  // A mesh with fewer materials than the set: only its own are touched.
  Plane small(1, 0);
  small.init(0, 0, 1, 2);
  set.evaluate_pose(&small, 1, 0, 0, false, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(small.materials[0].tint, ColorRGBA(255, 0, 0, 255));
  // This mesh is local to the test and must be freed here, before TearDown compares the heap block
  // counts.
  small.free_all();
}
