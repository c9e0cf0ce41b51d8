#pragma once
// The signal cycle of one crossing: one phase per signalled lane set of its
// road piece, and the graph links of all those sets. One phase has right of
// way for 7 s of game time, the others then stop within 3 s, and the next
// phase opens once no car is left on a closing link. Decisions go into the
// links' pass states, which cars obey, and into the phases' lights.
#include <vector>

#include "core/object_array.h"
#include "platform/bytes.h"
#include "world/traffic/traffic_types.h"

class PathNodes;
struct PathLink;

struct RoadPhase {
  u32 code = 0;  // the lane set's number in its model
  std::vector<u32> lights;
  u32 light_count() const { return u32(lights.size()); }
};

class RoadIntersect {
 public:
  static constexpr u32 kGoTime = 7000;
  static constexpr u32 kStopTime = 3000;
  static constexpr u8 kGo = 0, kStopping = 1, kClearing = 2;
  static constexpr u32 kLinkGrowth = 8;

  RoadIntersect() = default;
  ~RoadIntersect() { release(); }
  RoadIntersect(const RoadIntersect&) = delete;
  RoadIntersect& operator=(const RoadIntersect&) = delete;

  void init() {}
  void release();
  void alloc_phases(i32 n);
  void set_phase_code(u32 k, u32 code);
  void alloc_phase_lights(u32 k, i32 n);
  void set_phase_light(u32 k, i32 m, u32 light);
  void set_signal_id(u32 id) { signal_id = id; }
  u32 get_phase_count() const { return u32(phases.size()); }
  u32 get_current_phase() const { return current_phase; }
  void set_current_phase(u32 phase) { current_phase = phase; }
  void add_link(PathLink* link);
  // One step of the cycle at the game time.
  void process();
  void process_at(u32 now);
  // Every live light of the first phase of the code to the state.
  void set_lights(u32 code, u8 light_state);
  void set_link_state(PathLink* link, i8 value, bool propagate);
  // After a read: the governed links' pass states from the state.
  void derive_link_states();

  std::vector<RoadPhase> phases;
  u32 current_phase = 0;
  u32 number = 0;
  u32 signal_id = 0;
  u32 changed_at = 0;
  u8 state = kGo;
  std::vector<PathLink*> links;
  u32 link_capacity = 0;
};

// The saved state of one intersection.
struct RoadIntersectState {
  u32 number = 0;
  u32 current_phase = 0;
  u32 changed_at = 0;
  u8 state = 0;
};

class RoadIntersectArray {
 public:
  static constexpr i32 kGrowth = 16;
  static constexpr i32 kReuseDelay = 300000;

  RoadIntersectArray();
  ~RoadIntersectArray() { clear(); }
  RoadIntersectArray(const RoadIntersectArray&) = delete;
  RoadIntersectArray& operator=(const RoadIntersectArray&) = delete;

  void init() {}
  i32 add();
  RoadIntersect* get(i32 n) const { return items_.get(n); }
  bool is_deleted(i32 n) const { return items_.is_deleted(n); }
  i32 size() const { return items_.size(); }
  i32 live_count() const { return items_.live_count(); }
  // Deletes every intersection; numbering starts again at 1.
  void clear();
  void remove(i32 n);
  void process();
  // The intersections anew from the graph's signalled links.
  void rebuild(PathNodes& graph);
  // The lowest number with the signal id, 0 when none.
  i32 find_by_signal_id(u32 id) const;

  // The states, highest number first.
  void write(ByteWriter& w, bool prefixed) const;
  // Decodes the states (false when the bytes do not hold them).
  static bool decode(ByteReader& r, bool prefixed, std::vector<RoadIntersectState>& out);
  // Puts decoded states into the intersections and derives the links'
  // pass states; false, changing nothing, when a number names none, a
  // phase is not below its intersection's phase count or a state is above 2.
  bool apply(const std::vector<RoadIntersectState>& states);
  bool check(const std::vector<RoadIntersectState>& states) const;

 private:
  ObjectArray<RoadIntersect> items_;
};
