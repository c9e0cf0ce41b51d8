/*
 * Builds a binary tree of bounding boxes over map nodes and collects those whose box meets a given
 * one. build takes one array for the whole tree and splits the node list recursively until each
 * leaf holds one node; query skips any branch whose box misses.
 */
#include "world/city/node_box_tree.h"

#include <algorithm>
#include <utility>

#include "world/city/city_map.h"

namespace {

float box_centre(const CityMapNode* node, u32 axis) { return (node->box[axis] + node->box[axis + 3]) * 0.5f; }

// Boxes hold three minimums, then three maximums. Touching faces count as meeting.
bool boxes_meet(const float* a, const float* b) {
  for (int k = 0; k < 3; ++k)
    if (a[k] > b[k + 3] || b[k] > a[k + 3]) return false;
  return true;
}

struct TreeBuilder {
  NodeBoxTree* pool;
  i32 next = 0;
  std::vector<CityMapNode*>& nodes;

  NodeBoxTree* build(NodeBoxTree* parent, i32 first, i32 end) {
    float lo[3], hi[3], clo[3], chi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = clo[k] = 3.4e38f;
      hi[k] = chi[k] = -3.4e38f;
    }
    for (i32 i = first; i < end; ++i)
      for (u32 k = 0; k < 3; ++k) {
        const float* b = nodes[size_t(i)]->box;
        lo[k] = std::min(lo[k], b[k]);
        hi[k] = std::max(hi[k], b[k + 3]);
        const float c = box_centre(nodes[size_t(i)], k);
        clo[k] = std::min(clo[k], c);
        chi[k] = std::max(chi[k], c);
      }
    const float ex = chi[0] - clo[0], ey = chi[1] - clo[1], ez = chi[2] - clo[2];
    NodeBoxTree* t = &pool[next++];
    t->parent = parent;
    t->axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
    for (int k = 0; k < 3; ++k) {
      t->box[k] = lo[k];
      t->box[k + 3] = hi[k];
      t->centre[k] = (clo[k] + chi[k]) * 0.5f;
    }
    if (end - first == 1) {
      t->node = nodes[size_t(first)];
      t->node->tree_leaf = t;
      return t;
    }
    i32 mid;
    if (ex == 0 && ey == 0 && ez == 0) {
      // With all centres equal, no node lies below the split value and the left side would stay
      // empty, so the range is halved by count instead.
      mid = (first + end) / 2;
    } else {
      // Nodes whose centre lies below the split value first; the others are
      // swapped to the back as they are met.
      i32 m = end - first;
      for (i32 i = 0; i < m;) {
        const float d = box_centre(nodes[size_t(first + i)], t->axis) - t->centre[t->axis];
        if (d < 0) {
          ++i;
          continue;
        }
        // The node swapped in is tested next, so i stays put. Centres 1, 5, 2 split at 3: 5 trades
        // places with 2, leaving 1, 2 on the left.
        if (i != m - 1) std::swap(nodes[size_t(first + i)], nodes[size_t(first + m - 1)]);
        --m;
      }
      mid = first + m;
    }
    t->left = build(t, first, mid);
    t->right = build(t, mid, end);
    return t;
  }
};

}  // namespace

NodeBoxTree::~NodeBoxTree() {
  // The node may already point to a leaf of a newer tree, which must be kept.
  if (node && node->tree_leaf == this) node->tree_leaf = nullptr;
}

NodeBoxTree* NodeBoxTree::build(std::vector<CityMapNode*> nodes) {
  if (nodes.empty()) return nullptr;
  // n leaves need n - 1 inner nodes: 5 nodes take 9 entries. The root is entry 0, so the returned
  // pointer is the one to release with delete[].
  auto* pool = new NodeBoxTree[2 * nodes.size() - 1];
  TreeBuilder builder{pool, 0, nodes};
  builder.build(nullptr, 0, i32(nodes.size()));
  return pool;
}

// Appends from `count` on without resetting it; `out` needs room for every match.
void NodeBoxTree::query(const float* query_box, CityMapNode** out, i32& count) const {
  if (!boxes_meet(box, query_box)) return;
  if (node) out[count++] = node;
  if (left) left->query(query_box, out, count);
  if (right) right->query(query_box, out, count);
}
