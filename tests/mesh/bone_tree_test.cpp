// Bone trees: the ".AM3" reader, relinking, name lookups and the matching of
// two skeletons; the bone name table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_test_util.h"
#include "core/mem.h"
#include "lib/anim_writer.h"
#include "mesh/bone_tree.h"

using animtest::BoneNames;
using kvtools::Am3File;
using kvtools::BoneRecordSpec;

namespace {

int load_tree(BoneTree& tree, const kvtools::Bytes& bytes) {
  ByteReader in(bytes.data(), bytes.size());
  return tree.load(in);
}

// The child list of a bone (the root node for -1), first to last.
std::vector<i32> bone_tree_children(const BoneTree& t, i32 bone) {
  std::vector<i32> out;
  for (i32 c = t.first_child(bone); c != kNoBone; c = t.next_sibling(bone, c)) out.push_back(c);
  return out;
}

// The same list walked backwards from its last child.
std::vector<i32> children_backwards(const BoneTree& t, i32 bone) {
  std::vector<i32> out;
  for (i32 c = t.last_child(bone); c != kNoBone; c = t.prev_sibling(bone, c)) out.insert(out.begin(), c);
  return out;
}

}  // namespace

TEST(BoneNameRes, BuiltInNamesAndLookupsIgnoringCase) {
  BoneNames names;
  EXPECT_EQ(bone_name_res.count(), 11);
  EXPECT_EQ(bone_name_res.find("BIP01 HEAD"), 1u);
  EXPECT_EQ(bone_name_res.find("bip01 r hand"), 3u);
  EXPECT_EQ(bone_name_res.find("Bone Jaw"), 11u);
  EXPECT_STREQ(bone_name_res.name_of(4), "bip01");
  EXPECT_STREQ(bone_name_res.name_of(0), "");
  EXPECT_STREQ(bone_name_res.name_of(12), "");
  EXPECT_EQ(bone_name_res.record(0), nullptr);
  ASSERT_NE(bone_name_res.record(7), nullptr);
  EXPECT_EQ(bone_name_res.record(7)->id, 7u);

  EXPECT_EQ(bone_name_res.find("tail"), 0u);
  EXPECT_EQ(bone_name_res.find_or_add("tail"), 12u);
  EXPECT_EQ(bone_name_res.find_or_add("TAIL"), 12u);
  EXPECT_EQ(bone_name_res.find_or_add(nullptr), 0u);
  // The empty name is a name like any other, registered once.
  EXPECT_EQ(bone_name_res.find_or_add(""), 13u);
  EXPECT_EQ(bone_name_res.find_or_add(""), 13u);
  // Names are kept to 50 characters, and found again by their long form.
  const std::string long_name(60, 'x');
  const u32 id = bone_name_res.find_or_add(long_name.c_str());
  EXPECT_EQ(std::string(bone_name_res.name_of(id)), std::string(50, 'x'));
  EXPECT_EQ(bone_name_res.find_or_add(long_name.c_str()), id);
  EXPECT_EQ(bone_name_res.count(), 14);

  // The index stays in name order (letters folded to lower case) after adds.
  for (const char* n : {"a_b", "aB", "Zed", "alpha"}) bone_name_res.add(n);
  for (const char* n : {"a_b", "aB", "Zed", "alpha", "bip01 L Hand"}) EXPECT_NE(bone_name_res.find(n), 0u) << n;
}

TEST(BoneNameRes, DeinitEmptiesAndInitStartsOver) {
  BoneNames names;
  bone_name_res.find_or_add("extra");
  bone_name_res.deinit();
  EXPECT_FALSE(bone_name_res.initialised());
  EXPECT_EQ(bone_name_res.find("bip01"), 0u);
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  EXPECT_EQ(bone_name_res.find("extra"), 0u);
  EXPECT_EQ(bone_name_res.find_or_add("extra"), 12u);
}

TEST(BoneTree, LoadsBonesNamedOnlyAsChildrenAndLinksNewestFirst) {
  BoneNames names;
  // Records: bone 0 "bip01" with children 1 and 2; bone 2 with child 7;
  // bone 1 "Pelvis" (twice named like bone 5) with no children.
  Am3File f;
  f.records = {{0, "bip01", {}, {1, 2}}, {2, "spine", {}, {7}}, {1, "Pelvis", {}, {}}, {5, "PELVIS", {}, {}}};
  BoneTree tree;
  ASSERT_EQ(load_tree(tree, kvtools::write_am3(f)), 1);
  ASSERT_EQ(tree.bone_count, 8);
  EXPECT_EQ(tree.parent(7), 2);
  EXPECT_EQ(tree.name_id(7), 0u);
  EXPECT_STREQ(tree.bone_name(7), "");
  for (i32 b : {3, 4, 5, 6}) EXPECT_EQ(tree.parent(b), kRootBone) << b;
  // Attached to the root in index order, so listed from the highest down.
  EXPECT_EQ(bone_tree_children(tree, kRootBone), (std::vector<i32>{6, 5, 4, 3, 0}));
  EXPECT_EQ(children_backwards(tree, kRootBone), bone_tree_children(tree, kRootBone));
  // Children in the reverse of the file's order.
  EXPECT_EQ(bone_tree_children(tree, 0), (std::vector<i32>{2, 1}));
  EXPECT_EQ(children_backwards(tree, 0), (std::vector<i32>{2, 1}));
  EXPECT_EQ(tree.parent(kRootBone), kNoBone);

  // Equal names (without regard to case) share an id; the lower bone wins.
  EXPECT_EQ(tree.name_id(1), tree.name_id(5));
  EXPECT_EQ(tree.find_bone(tree.name_id(5)), 1);
  EXPECT_EQ(tree.find_bone(kBoneRoot), 0);  // "bip01" is built in
  EXPECT_EQ(tree.find_bone(0), kNoBone);
  EXPECT_EQ(tree.find_bone_by_name("SPINE"), 2);
  const i32 known = bone_name_res.count();
  EXPECT_EQ(tree.find_bone_by_name("never seen"), kNoBone);
  EXPECT_EQ(bone_name_res.count(), known);                   // not registered by a lookup
  EXPECT_EQ(tree.find_bone_by_name("bip01 head"), kNoBone);  // registered, not in this tree

  // Out-of-range questions answer "no bone".
  EXPECT_EQ(tree.parent(8), kNoBone);
  EXPECT_EQ(tree.first_child(-2), kNoBone);
  EXPECT_STREQ(tree.bone_name(-1), "");
}

TEST(BoneTree, RelinkingKeepsEveryListConsistent) {
  BoneTree tree;
  tree.create(5);
  for (i32 b = 0; b < 5; ++b) EXPECT_EQ(tree.parent(b), kNoBone);
  for (i32 b : {1, 2, 3}) tree.set_parent(b, 0);
  EXPECT_EQ(bone_tree_children(tree, 0), (std::vector<i32>{3, 2, 1}));
  tree.set_parent(2, 4);  // from the middle
  EXPECT_EQ(bone_tree_children(tree, 0), (std::vector<i32>{3, 1}));
  EXPECT_EQ(children_backwards(tree, 0), (std::vector<i32>{3, 1}));
  EXPECT_EQ(bone_tree_children(tree, 4), (std::vector<i32>{2}));
  tree.set_parent(3, kNoBone);    // the first child
  tree.set_parent(1, kRootBone);  // the last child
  EXPECT_TRUE(bone_tree_children(tree, 0).empty());
  EXPECT_EQ(tree.last_child(0), kNoBone);
  EXPECT_EQ(tree.parent(3), kNoBone);
  EXPECT_EQ(tree.next_sibling(0, 3), kNoBone);
  EXPECT_EQ(bone_tree_children(tree, kRootBone), (std::vector<i32>{1}));
  tree.set_parent(9, 0);   // no such bone
  tree.set_parent(0, 17);  // no such parent
  EXPECT_EQ(tree.parent(0), kNoBone);

  const BoneTree copy(tree);
  EXPECT_EQ(copy.bone_count, 5);
  EXPECT_EQ(bone_tree_children(copy, 4), (std::vector<i32>{2}));
  EXPECT_NE(copy.storage, tree.storage);
}

TEST(BoneTree, MatchingAModelTreeWithASetTree) {
  BoneNames names;
  // Top-level bones; an empty name (not last) leaves the bone without a
  // record, so without a name (a record with an empty name registers "").
  auto named = [](std::vector<std::string> n) {
    Am3File f = kvtools::bone_tree_file(n, std::vector<i32>(n.size(), -1));
    std::erase_if(f.records, [](const BoneRecordSpec& r) { return r.name.empty(); });
    BoneTree t;
    EXPECT_EQ(load_tree(t, kvtools::write_am3(f)), 1);
    return t;
  };
  const BoneTree model = named({"bip01", "bip01 head", "arm", "leg"});
  const BoneTree set = named({"leg", "bip01", "", "bip01 head"});
  EXPECT_EQ(model.needs_map(set), 1);
  std::vector<i32> map(4);
  model.match_bones(map.data(), set);
  EXPECT_EQ(map, (std::vector<i32>{3, 0, kNoBone, 1}));
  // The same order needs no map; neither does a set whose named bones agree.
  EXPECT_EQ(model.needs_map(named({"bip01", "bip01 head", "arm", "leg"})), 0);
  EXPECT_EQ(model.needs_map(named({"bip01", "", "arm"})), 0);
  // A set with more bones always needs one.
  EXPECT_EQ(model.needs_map(named({"bip01", "bip01 head", "arm", "leg", "tail"})), 1);

  // An unnamed model tree needs no map and is driven bone for bone.
  BoneTree unnamed;
  unnamed.create(3);
  EXPECT_EQ(unnamed.needs_map(named({"x", "y"})), 0);
  std::vector<i32> straight(4);
  unnamed.match_bones(straight.data(), set);
  EXPECT_EQ(straight, (std::vector<i32>{0, 1, 2, kNoBone}));
}

TEST(BoneTree, MalformedFilesHoldNoTreeAndLeaveTheHeapWhole) {
  BoneNames names;
  const u32 blocks = mem.block_count();
  const i32 known = bone_name_res.count();
  auto with_records = [](std::vector<BoneRecordSpec> r, std::optional<i32> count = std::nullopt) {
    Am3File f;
    f.records = std::move(r);
    f.record_count = count;
    return kvtools::write_am3(f);
  };
  struct Case {
    const char* what;
    kvtools::Bytes bytes;
  };
  kvtools::Bytes cut = with_records({{0, "a", {}, {1, 2}}});
  cut.resize(cut.size() - 2);
  const Case cases[] = {
      {"negative bone", with_records({{-1, "new name", {}, {}}})},
      {"negative child", with_records({{0, "a", {}, {-3}}})},
      {"bone 1,000,000", with_records({{1000000, "a", {}, {}}})},
      {"child 65,536", with_records({{0, "a", {}, {65536}}})},
      {"child count beyond the data", with_records({{0, "a", 40, {1}}})},
      {"negative child count", with_records({{0, "a", -1, {}}})},
      {"record count beyond the data", with_records({{0, "a", {}, {}}}, 3)},
      {"negative record count", with_records({}, -1)},
      {"cut record", cut},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoneTree tree;
    tree.create(2);
    EXPECT_EQ(load_tree(tree, c.bytes), 0);
    EXPECT_EQ(tree.bone_count, 0);
    EXPECT_EQ(tree.nodes, nullptr);
  }
  EXPECT_EQ(mem.block_count(), blocks);
  EXPECT_EQ(bone_name_res.count(), known);  // nothing registered from a refused file
  // No records at all is a tree of no bones.
  BoneTree none;
  EXPECT_EQ(load_tree(none, with_records({})), 1);
  EXPECT_EQ(none.bone_count, 0);
}

TEST(BoneTree, ReadsFromAMemoryFileAndLeavesItAfterTheTree) {
  BoneNames names;
  kvtools::Bytes bytes = kvtools::write_am3(kvtools::bone_tree_file({"bip01", "Door"}, {-1, 0}));
  const size_t tree_size = bytes.size();
  bytes.push_back(0xAB);
  FileMem f;
  f.open_mem(bytes.data(), u32(bytes.size()));
  BoneTree tree;
  ASSERT_EQ(tree.load(f), 1);
  EXPECT_EQ(f.tell(), i32(tree_size));
  EXPECT_EQ(tree.parent(1), 0);
  EXPECT_STREQ(tree.bone_name(1), "Door");
}
