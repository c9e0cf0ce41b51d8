// Animation sets: the input read as an authored ".AM2" (without a tree and
// with a three-bone tree, so its keys are made relative) and as a compiled
// ".AMT" beside an older ".AM2"; each set is then looked up, posed with and
// without bone maps, hints and blending, tinted, written back and thinned.
#include <chrono>
#include <filesystem>

#include "core/err.h"
#include "core/file.h"
#include "fuzz_target.h"
#include "lib/anim_writer.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/plane.h"
#include "platform/bytes.h"

namespace {

namespace fs = std::filesystem;

// Builds a small authored set of three clips and three tracks; with materials it also carries two
// blocks, one of them empty but for its tag.
kvtools::Am2File sample(bool materials) {
  kvtools::Am2File f;
  f.clips = {{"walk", 1, 0, 1000}, {"idle", 0, 1000, 1000}, {"Back", 0, 1500, 900}};
  Matrix4 m = identity_matrix;
  for (int t = 0; t < 3; ++t) {
    kvtools::AnimMatrixTrack track;
    // Track t gets 3t + 1 keys, so the tracks hold 1, 4 and 7. Keys lie 200 apart: the first track
    // has a single key at 0, and the last runs to 1200.
    for (int k = 0; k <= t * 3; ++k) {
      matrix_rotation_y(m, float(k) * 0.3f);
      m._41 = float(t), m._42 = float(k);
      track.keys.push_back(kvtools::matrix_key(float(k) * 200, m));
    }
    f.tracks.push_back(track);
  }
  if (materials) {
    kvtools::AnimBlockSpec block;
    block.materials.resize(2);
    block.materials[0].colors = {{0, 1, 0, 0}, {500, 0, 1, 1}};
    block.materials[1].alphas = {{100, 0.5f}};
    block.extras = {{3, -1, "tag", 1}};
    kvtools::AnimBlockSpec other;
    other.tag = 5;
    // The nearly empty block goes first, so a reader meets it before the one with materials.
    f.blocks = {other, block};
  }
  return f;
}

void anim_set_use(AnimDef& set) {
  Plane mesh(1, 0);
  mesh.init(0, 0, 3, 4);
  BoneKey blend[4] = {};
  i32 hints[4] = {-1, -1, -1, -1};
  const AnimDef* owner = nullptr;
  // Mixes reordered bones, a missing one and index 9, which lies beyond the sample's three tracks.
  const i32 map[] = {3, kNoBone, 0, 1, 2, 9};
  for (i32 c = 0; c < set.clip_count; ++c) set.find_clip(set.clips[c].name);
  u16 number = 0, sub = 0;
  set.find_animation(number, sub, "walk", 10, nullptr);
  // Goes two numbers past the last clip: with 3 clips it tries 0 to 4, where 3 and 4 name none.
  // The times likewise start below zero and end beyond the sample's clips.
  for (u32 clip = 0; clip <= u32(set.clip_count) + 1; ++clip)
    for (float t : {-50.0f, 0.0f, 137.5f, 999.0f, 2500.0f})
      for (bool loop : {false, true}) {
        set.evaluate_pose(&mesh, clip, 0, t, loop, nullptr, blend, 300, &owner, hints);
        // The map has six entries, so it is passed only to sets of at most six tracks. Owner and
        // hints carry over from the call before, so later calls start from used hints.
        set.evaluate_pose(&mesh, clip, 0, t + 16, loop, set.track_count <= 6 ? map : nullptr, nullptr, 0, &owner,
                          hints);
      }
  ByteWriter out;
  // Written before reduce_keys, so the writer sees the keys as loaded.
  set.write_compiled(out);
  set.key_bytes();
  set.reduce_keys();
  // The second release meets a set that has already been released once.
  set.release(true);
  set.release(false);
  mesh.free_all();
}

// Catches the report here, so run_input does not see it. The mark is set only after the set has
// also been used; one successful reading out of the three is enough for a seed.
void load_and_use(const char* name) {
  try {
    AnimDef set;
    set.load("", name, false);
    anim_set_use(set);
    kvfuzz::reached();
  } catch (const FatalError&) {
    // A damaged file ends in its report; the next reading goes on.
  }
}

void anim_set_run(const u8* data, size_t size) {
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  // Inputs share one working folder, and a file left by the last one could change which form is
  // loaded.
  for (const char* f : {"a.AM2", "a.AM3", "a.AMT", "b.AM2", "b.AMT", "c.AM2", "c.AM3"}) fs::remove(f);
  kvfuzz::write_input("a.AM2", data, size);
  load_and_use("a");
  kvfuzz::write_input("c.AM2", data, size);
  // The parents form a chain: a is the root, b hangs from a and c from b. The seeds use a fork
  // instead, with b and c both under a.
  const kvtools::Bytes tree = kvtools::write_am3(kvtools::bone_tree_file({"a", "b", "c"}, {-1, 0, 1}));
  kvfuzz::write_input("c.AM3", tree.data(), tree.size());
  load_and_use("c");
  const kvtools::Bytes authored = kvtools::write_am2(sample(false));
  kvfuzz::write_input("b.AM2", authored.data(), authored.size());
  // Dated an hour back so that the .AMT written next is clearly the newer file; written moments
  // apart, the two could carry nearly equal times.
  fs::last_write_time("b.AM2", fs::file_time_type::clock::now() - std::chrono::hours(1));
  kvfuzz::write_input("b.AMT", data, size);
  load_and_use("b");
  bone_name_res.deinit();
}

void anim_set_seeds(kvfuzz::Seeds& out) {
  out.push_back({"plain.am2", kvtools::write_am2(sample(false))});
  out.push_back({"materials.am2", kvtools::write_am2(sample(true))});
  // The compiled forms, as the loader writes them.
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  for (bool materials : {false, true}) {
    const kvtools::Bytes am2 = kvtools::write_am2(sample(materials));
    const kvtools::Bytes am3 = kvtools::write_am3(kvtools::bone_tree_file({"a", "b", "c"}, {-1, 0, 0}));
    FileMem a, b;
    a.open_mem(am2.data(), u32(am2.size()));
    b.open_mem(am3.data(), u32(am3.size()));
    AnimDef set;
    // Both streams are in memory, and the folder named does not exist, so no file beside them can
    // take part.
    set.load_from_streams(a, &b, "seed-folder-that-is-not-there/", "s", false);
    ByteWriter w;
    set.write_compiled(w);
    out.push_back({materials ? "materials.amt" : "plain.amt", w.take()});
  }
  bone_name_res.deinit();
}

const int anim_set_registered = kvfuzz::add_target({"anim_set", anim_set_run, anim_set_seeds, nullptr});

}  // namespace
