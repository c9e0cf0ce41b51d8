// Bone trees (".AM3"): read, walked through every link, matched against
// trees of their own and as the tree of an animation set whose keys are
// then made relative by it.
#include "core/err.h"
#include "core/file.h"
#include "fuzz_target.h"
#include "lib/anim_writer.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"

#include <vector>

namespace {

void walk(const BoneTree& tree) {
  // Every list is walked at most as far as the tree has bones.
  for (i32 b = -1; b < tree.bone_count; ++b) {
    i32 steps = 0;
    for (i32 c = tree.first_child(b); c != kNoBone && steps <= tree.bone_count; c = tree.next_sibling(b, c)) ++steps;
    for (i32 c = tree.last_child(b); c != kNoBone && steps <= 2 * tree.bone_count; c = tree.prev_sibling(b, c)) ++steps;
    tree.parent(b);
    tree.bone_name(b);
    tree.find_bone(tree.name_id(b));
  }
}

void bone_tree_run(const u8* data, size_t size) {
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  {
    BoneTree tree;
    FileMem f;
    f.open_mem(data, u32(size));
    if (tree.load(f)) {
      walk(tree);
      const BoneTree copy(tree);
      BoneTree small;
      small.create(3);
      for (const BoneTree* other : std::initializer_list<const BoneTree*>{&copy, &small}) {
        tree.needs_map(*other);
        std::vector<i32> map(size_t(other->bone_count) + 1);
        tree.match_bones(map.data(), *other);
        other->needs_map(tree);
        std::vector<i32> back(size_t(tree.bone_count) + 1);
        other->match_bones(back.data(), tree);
      }
      tree.find_bone_by_name("bip01 head");
      kvfuzz::reached();
    }
    // The same tree under a set of five tracks.
    kvtools::Am2File set_file;
    set_file.clips = {{"c", 0, 0, 100}};
    Matrix4 m = identity_matrix;
    for (int t = 0; t < 5; ++t) {
      kvtools::AnimMatrixTrack track;
      for (int k = 0; k <= t % 3; ++k) {
        m._41 = float(t + k);
        track.keys.push_back(kvtools::matrix_key(float(k) * 50, m));
      }
      set_file.tracks.push_back(track);
    }
    const kvtools::Bytes am2 = kvtools::write_am2(set_file);
    FileMem a, b;
    a.open_mem(am2.data(), u32(am2.size()));
    b.open_mem(data, u32(size));
    AnimDef set;
    set.load_from_streams(a, &b, "no-such-folder/", "t", false);
  }
  bone_name_res.deinit();
}

void bone_tree_seeds(kvfuzz::Seeds& out) {
  out.push_back({"chain.am3", kvtools::write_am3(kvtools::bone_tree_file({"bip01", "bip01 head", "hat"}, {-1, 0, 1}))});
  kvtools::Am3File sparse;
  sparse.records = {{0, "bip01", {}, {1, 2}}, {2, "spine", {}, {7}}, {5, "PELVIS", {}, {}}};
  out.push_back({"sparse.am3", kvtools::write_am3(sparse)});
  out.push_back({"wide.am3", kvtools::write_am3(kvtools::bone_tree_file({"a", "b", "c", "d", "e"}, {-1, 0, 0, 0, 1}))});
}

const int bone_tree_registered = kvfuzz::add_target({"bone_tree", bone_tree_run, bone_tree_seeds, nullptr});

}  // namespace
