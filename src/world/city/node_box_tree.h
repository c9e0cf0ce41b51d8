#pragma once
// A bounding-volume tree over a city map's scene nodes: 2m - 1 tree nodes in
// one array, the root first; each leaf holds one scene node.
#include <vector>

#include "platform/types.h"

class CityMapNode;

struct NodeBoxTree {
  NodeBoxTree* parent = nullptr;
  NodeBoxTree* left = nullptr;
  NodeBoxTree* right = nullptr;
  u32 axis = 3;
  float box[6] = {};
  float centre[3] = {};
  CityMapNode* node = nullptr;

  NodeBoxTree() = default;
  // Clears the back pointer of its scene node.
  ~NodeBoxTree();
  NodeBoxTree(const NodeBoxTree&) = delete;
  NodeBoxTree& operator=(const NodeBoxTree&) = delete;

  // The tree over the nodes (their order in `nodes` is changed); null for
  // none. Deleting the root (delete[]) frees the whole tree.
  static NodeBoxTree* build(std::vector<CityMapNode*> nodes);
  // Appends the scene nodes whose tree nodes' boxes meet the box, depth
  // first, left before right.
  void query(const float* query_box, CityMapNode** out, i32& count) const;
};
