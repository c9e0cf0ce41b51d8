/*
 * Flattens a waypoint graph into arrays: a pass over the nodes writes their leaving and entering
 * links into one shared list, then a pass over the links points each lane at the slices of its end
 * and start nodes. Stamps mark lanes during a walk, while the clock and generation tell whether a
 * kept result still holds.
 */
#include "world/traffic/lane_table.h"

#include <algorithm>

#include "world/traffic/road_res_2.h"

void LaneTable::clear() {
  graph_ = nullptr;
  revision_ = 0;
  lanes_.clear();
  links_.clear();
  entries_.clear();
  stamp_ = 0;
  changed_.clear();
  clock_ = 0;
  ++generation_;
}

void LaneTable::restart_clock() {
  // Ticks from before the wrap cannot be compared with new ones, so all are dropped and the new
  // generation makes older results stale.
  std::fill(changed_.begin(), changed_.end(), 0);
  clock_ = 1;
  ++generation_;
}

u32 LaneTable::next_stamp() const {
  if (++stamp_ == 0) {
    // Old marks could equal a stamp used again; 0 is skipped because it means unmarked.
    for (const Lane& l : lanes_) l.seen = 0;
    stamp_ = 1;
  }
  return stamp_;
}

void LaneTable::build(const PathNodes& g) {
  clear();
  const i32 link_count = g.get_link_count(), node_count = g.get_node_count();
  // Per node, where its leaving and entering links start in the entries.
  struct NodeLists {
    u32 first = 0;
    u16 leaving = 0, entering = 0;
  };
  std::vector<NodeLists> nodes(size_t(node_count) + 1);
  for (i32 n = 1; n <= node_count; ++n) {
    const PathNode* node = g.get_node(n);
    NodeLists& out = nodes[size_t(n)];
    out.first = u32(entries_.size());
    u16 leaving = 0, entering = 0;  // a node holds at most 32,767 links
    for (i32 i = 0; i < node->link_count; ++i)
      if (node->link_list[i]->a == node) entries_.push_back(node->link_list[i]->number), ++leaving;
    for (i32 i = 0; i < node->link_count; ++i) {
      const PathLink* l = node->link_list[i];
      if (l->a != node && l->b == node) entries_.push_back(l->number), ++entering;
    }
    out.leaving = leaving, out.entering = entering;
  }
  lanes_.resize(size_t(link_count) + 1);
  links_.assign(size_t(link_count) + 1, nullptr);
  changed_.assign(size_t(link_count) + 1, 0);
  for (i32 n = 1; n <= link_count; ++n) {
    PathLink* l = g.get_link(n);
    Lane& lane = lanes_[size_t(n)];
    lane.length = l->length;
    lane.owner = l->common_owner();
    lane.fixed = l->extra == RoadLaneSet::kAlwaysOn;
    lane.pass = l->pass_state;
    if (l->b) {
      const NodeLists& end = nodes[l->b->number];
      lane.ahead = end.first, lane.leaving = end.leaving, lane.entering = end.entering;
    }
    if (l->a) {
      const NodeLists& start = nodes[l->a->number];
      // The entering links follow the leaving ones: with a first entry of 10 and 3 leaving, they
      // start at 13.
      lane.feeding = start.first + start.leaving, lane.feeders = start.entering;
    }
    links_[size_t(n)] = l;
  }
  graph_ = &g;
  revision_ = g.revision();
}
