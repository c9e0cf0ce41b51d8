#pragma once
// The walker spawn search as first written, kept to check the search that
// leaves out repeated walks against: every path within the budget walked,
// back and forth through the pieces it passes over.
#include <algorithm>
#include <vector>

#include "path/path_nodes.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"

namespace roadtest {

inline void plain_spawn_nodes(std::vector<PathNode*>& list, float budget, const PathLink* link, u8 skip_visible,
                              const RoadPieceArray* pieces) {
  if (budget <= 0 || !link) return;
  PathNode* s = link->a;
  const float rest = budget - std::max(1.0f, link->length);
  for (i16 i = 0; i < s->link_count; ++i) {
    const PathLink* k = s->link_list[i];
    if (!k || k == link || k->b != s || k->a == s) continue;
    if (pieces) {
      const RoadPiece* piece = pieces->get_piece(k->common_owner());
      if (piece && (piece->is_intersection_model() || (skip_visible && piece->in_view()))) {
        plain_spawn_nodes(list, rest, k, skip_visible, pieces);
        continue;
      }
    }
    auto at = std::lower_bound(list.begin(), list.end(), k->a,
                               [](const PathNode* a, const PathNode* b) { return a->number < b->number; });
    if (at != list.end() && (*at)->number == k->a->number) continue;
    list.insert(at, k->a);
    plain_spawn_nodes(list, rest, k, skip_visible, pieces);
  }
}

}  // namespace roadtest
