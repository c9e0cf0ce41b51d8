#pragma once
// The cars' compact copy of a waypoint graph's shape: per link its length,
// the road piece both ends share and the lists the look-ahead follows (the
// links leaving its end, those entering its end and those entering its
// start from another node, each in the node's attachment order). The
// look-ahead walks these arrays instead of the graph's node and link
// records, which are large and scattered: every car's step missed the cache
// on them. A link's pass state is copied in: the crossings pass every change
// of a signalled one on (note_pass); a link's direction is read from the
// link itself. Built anew when the graph's revision changes.
#include <span>
#include <vector>

#include "path/path_nodes.h"
#include "platform/types.h"

// One link of the table.
struct TrafficLane {
  float length = 0;
  u32 ahead = 0;  // entries: the links leaving the end, then those entering it
  u16 leaving = 0, entering = 0;
  u32 feeding = 0;  // entries: the links entering the start from another node
  u16 feeders = 0;
  i16 owner = 0;  // PathLink::common_owner
  // The car array's filing (CarArray::file_on_link): whether some car is
  // filed on the link, and the car when it is the only one.
  u32 sole = 0;
  u8 occupied = 0;
  // A lane that is always on: no crossing changes its pass state.
  u8 fixed = 0;
  i8 pass = 0;  // the link's pass state
  // The look-ahead's mark, in the line it reads anyway.
  mutable u32 seen = 0;
};
static_assert(sizeof(TrafficLane) == 32);

class LaneTable {
 public:
  using Lane = TrafficLane;

  // Whether the table is a copy of the graph as it is now.
  bool covers(const PathNodes* g) const { return g && g == graph_ && g->revision() == revision_; }
  void build(const PathNodes& g);
  void clear();

  // Whether the number names a link of the table.
  bool has_lane(u32 link) const { return link != 0 && link < lanes_.size(); }
  const Lane& lane(u32 link) const { return lanes_[link]; }
  const Lane* lane_address(u32 link) const { return has_lane(link) ? &lanes_[link] : nullptr; }
  PathLink* link(u32 link) const { return links_[link]; }
  const PathLink* const* link_address(u32 link) const { return has_lane(link) ? &links_[link] : nullptr; }
  // The filing of a link changed; numbers the table does not hold (another
  // graph's) are left.
  void set_occupants(u32 link, bool occupied, u32 sole) {
    if (!has_lane(link)) return;
    lanes_[link].occupied = occupied, lanes_[link].sole = sole;
    note_change(link);
  }
  i8 pass_state(const Lane& l) const { return l.pass; }
  // A crossing changed the link's pass state; another graph's link is left.
  void note_pass(const PathLink& link) {
    if (has_lane(link.number) && links_[link.number] == &link) {
      lanes_[link.number].pass = link.pass_state;
      note_change(link.number);
    }
  }

  // ---- what a look-ahead read, for keeping its result ----
  // Something a look-ahead reads of the lane changed: its pass state, who
  // is filed on it or where one of them stands. Each change takes the next
  // tick of a clock, so a result kept at tick T still holds while every
  // lane it read is unchanged since T.
  void note_change(u32 link) {
    if (!has_lane(link)) return;
    if (++clock_ == 0) restart_clock();
    changed_[link] = clock_;
  }
  u32 clock() const { return clock_; }
  u32 changed_at(u32 link) const { return changed_[link]; }
  // Changes with every build and every restart of the clock: results kept
  // under another are stale.
  u32 generation() const { return generation_; }

  // The links that run from the lane's end, as its node lists them (a link
  // from a node to itself twice, as it is listed twice).
  std::span<const u32> leaving(const Lane& l) const { return {entries_.data() + l.ahead, l.leaving}; }
  // Where the lists at the lane's end begin, to fetch them ahead.
  const u32* ahead_address(const Lane& l) const { return entries_.data() + l.ahead; }
  // The links that run into the lane's end from another node.
  std::span<const u32> entering(const Lane& l) const { return {entries_.data() + l.ahead + l.leaving, l.entering}; }
  // The links that run into the lane's start from another node.
  std::span<const u32> feeding(const Lane& l) const { return {entries_.data() + l.feeding, l.feeders}; }

  // A new mark for one walk (every lane's cleared when the count wraps).
  u32 next_stamp() const;

 private:
  const PathNodes* graph_ = nullptr;
  u64 revision_ = 0;
  std::vector<Lane> lanes_;  // by link number, 0 unused
  std::vector<PathLink*> links_;
  std::vector<u32> entries_;
  mutable u32 stamp_ = 0;
  std::vector<u32> changed_;  // by link number: the clock at its last change
  u32 clock_ = 0;
  u32 generation_ = 1;
  void restart_clock();
};
