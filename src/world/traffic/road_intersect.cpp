/*
 * Runs the signal cycle of road crossings and keeps a city's list of them. A rebuild groups the
 * signalled links of the path graph into crossings with blank phases, and the road pieces then
 * supply the phase codes and lights. Each processing step moves a crossing through go, stopping
 * and clearing, and writes the outcome to its links and lights. A saved state holds just the
 * phase, the time and the stage; the links' pass states are worked out again from these. Crossings
 * point straight into the graph, so the list must be cleared or rebuilt whenever the links go.
 */
#include "world/traffic/road_intersect.h"

#include <algorithm>

#include "app/sys.h"
#include "core/prefixed_field.h"
#include "path/path_nodes.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/traffic_light.h"

namespace {

u32 intersect_clock() { return sys.game_ms; }

}  // namespace

// The links belong to the graph, so they are forgotten here and not deleted.
void RoadIntersect::release() {
  links.clear();
  link_capacity = 0;
  phases.clear();
}

void RoadIntersect::alloc_phases(i32 n) {
  // Clearing first keeps old codes and lights out of the new phases. A count of 0 or less leaves
  // no phases, and process_at then does nothing.
  phases.clear();
  if (n > 0) phases.resize(size_t(n));
}

void RoadIntersect::set_phase_code(u32 k, u32 code) {
  if (k < phases.size()) phases[k].code = code;
}

void RoadIntersect::alloc_phase_lights(u32 k, i32 n) {
  if (k >= phases.size()) return;
  phases[k].lights.assign(n < 1 ? 0 : size_t(n), 0);
}

void RoadIntersect::set_phase_light(u32 k, i32 m, u32 light) {
  if (k < phases.size() && m >= 0 && size_t(m) < phases[k].lights.size()) phases[k].lights[size_t(m)] = light;
}

void RoadIntersect::add_link(PathLink* link) {
  // Room grows by 8 links at a time: the first link reserves 8, the ninth raises that to 16.
  if (links.size() == link_capacity) {
    link_capacity += kLinkGrowth;
    links.reserve(link_capacity);
  }
  links.push_back(link);
}

void RoadIntersect::process() { process_at(sys.game_ms); }

namespace {

// The light state each phase code gets in one step, in the order first
// marked; a slot per code the phases carry, so codes above 5 light too.
struct LightSlots {
  std::vector<std::pair<u32, u8>> slots;
  void mark(u32 code, u8 light) {
    for (auto& s : slots)
      if (s.first == code) {
        // A later mark replaces an earlier one, so a code marked stop and then caution ends with
        // one slot that says caution.
        s.second = light;
        return;
      }
    slots.push_back({code, light});
  }
};

bool governed_other(const PathLink* l, u32 current) {
  return l->extra != RoadLaneSet::kAlwaysOn && l->extra != current;
}

}  // namespace

// Go falls straight through into stopping in the same call. With changed_at 1000, a call at 7999
// returns, one at 8000 picks the next phase and closes the others, and one at 11000 starts
// clearing and may open the phase at once.
void RoadIntersect::process_at(u32 now) {
  if (phases.empty()) return;
  if (state == kGo) {
    // The unsigned difference stays right when the clock wraps past its top value.
    if (now - changed_at < kGoTime) return;
    if (++current_phase >= phases.size()) current_phase = 0;
    changed_at = now;
    state = kStopping;
  } else if (state == kStopping) {
    if (now - changed_at < kStopTime) return;
    changed_at = now;
    state = kClearing;
  }
  const u32 current = phases[current_phase].code;
  LightSlots lights;
  if (state == kStopping) {
    for (PathLink* l : links)
      if (governed_other(l, current)) {
        lights.mark(l->extra, TrafficLight::kCaution);
        set_link_state(l, -1, false);
      }
  } else {
    bool go = true;
    for (PathLink* l : links)
      if (governed_other(l, current)) {
        lights.mark(l->extra, TrafficLight::kStop);
        set_link_state(l, 0, false);
      }
    // This needs its own pass after all the others are set to 0. Done in one loop, a link closed
    // later in the list would lose the -1 that a link before it had passed on.
    for (PathLink* l : links)
      if (governed_other(l, current) && l->occupancy != 0) {
        lights.mark(l->extra, TrafficLight::kCaution);
        set_link_state(l, -1, true);
        go = false;
      }
    if (go) {
      for (PathLink* l : links)
        if (l->extra == current) {
          lights.mark(current, TrafficLight::kGo);
          set_link_state(l, 1, false);
        }
      // The 7 seconds count from the actual opening, however long the clearing took.
      changed_at = now;
      state = kGo;
    }
  }
  // Lights are set once per code, after the marks are final, so none is switched to stop and then
  // to caution in one step.
  for (const auto& s : lights.slots) set_lights(s.first, s.second);
}

void RoadIntersect::set_lights(u32 code, u8 light_state) {
  for (const RoadPhase& p : phases) {
    if (p.code != code) continue;
    for (u32 n : p.lights)
      if (TrafficLight* light = traffic_light_array[i32(n)]) light->set_state(i8(light_state));
    return;
  }
}

// With propagate, the value runs on to links of the same code that start where this one ends: from
// 5-6 to 6-7 and so on. Links that already have the value are skipped, which ends the recursion on
// a ring, so the value must be stored before the loop.
void RoadIntersect::set_link_state(PathLink* link, i8 value, bool propagate) {
  link->pass_state = value;
  car_array.note_pass_state(*link);
  if (!propagate) return;
  for (PathLink* m : links)
    if (m->extra != RoadLaneSet::kAlwaysOn && m->extra == link->extra && m->a == link->b && m->pass_state != value)
      set_link_state(m, value, true);
}

void RoadIntersect::derive_link_states() {
  if (phases.empty()) return;
  // set_current_phase takes any number, so the index is held to the last phase.
  const u32 current = phases[std::min<size_t>(current_phase, phases.size() - 1)].code;
  for (PathLink* l : links) {
    if (l->extra == RoadLaneSet::kAlwaysOn) continue;
    const bool own = l->extra == current;
    if (state == kGo)
      l->pass_state = own ? 1 : 0;
    else if (state == kStopping)
      l->pass_state = own ? 0 : -1;
    else
      l->pass_state = 0;
    car_array.note_pass_state(*l);
  }
  // Clearing: a closed link that a car is still on, and those after it,
  // are closing, as the cycle's own step has them.
  if (state == kClearing)
    for (PathLink* l : links)
      if (l->extra != RoadLaneSet::kAlwaysOn && l->extra != current && l->occupancy != 0) set_link_state(l, -1, true);
}

// ---- the array --------------------------------------------------------------

RoadIntersectArray::RoadIntersectArray() : items_(kGrowth, kReuseDelay) {
  items_.slots().set_clock_fn_u32(intersect_clock);
}

i32 RoadIntersectArray::add() {
  auto* in = new RoadIntersect;
  const i32 n = items_.add(in);
  in->number = u32(n);
  in->init();
  return n;
}

void RoadIntersectArray::clear() {
  for (i32 n = items_.size(); n >= 1; --n)
    if (RoadIntersect* in = items_.get(n)) {
      delete in;
      items_.slots().remove(n);
    }
  // Numbers must start at 1 again, since saved pieces name their crossings by the numbers a fresh
  // rebuild gives.
  items_.slots().clear(1);
}

void RoadIntersectArray::remove(i32 n) {
  if (RoadIntersect* in = items_.get(n)) {
    delete in;
    items_.remove(n);
  }
}

void RoadIntersectArray::process() {
  for (i32 n = items_.size(); n >= 1; --n)
    if (RoadIntersect* in = items_.get(n)) in->process();
}

// Signalled links of one crossing must follow each other in the graph: ids 5, 5, 7 make two
// crossings, but 5, 7, 5 make three.
void RoadIntersectArray::rebuild(PathNodes& graph) {
  clear();
  RoadIntersect* current = nullptr;
  for (i32 n = 1; n <= graph.get_link_count(); ++n) {
    PathLink* l = graph.get_link(n);
    if (!l || !l->signal_id) continue;
    if (l->extra != RoadLaneSet::kAlwaysOn) l->pass_state = 0, car_array.note_pass_state(*l);
    if (!current || current->signal_id != l->signal_id) {
      current = get(add());
      current->set_signal_id(l->signal_id);
      // The count is taken as a signed byte, so 200 becomes -56 and gives no phases.
      // rebuilt_phase_counts predicts the result of this loop and has to change with it.
      current->alloc_phases(i8(l->signal_phase_count));
    }
    current->add_link(l);
  }
}

i32 RoadIntersectArray::find_by_signal_id(u32 id) const {
  for (i32 n = 1; n <= items_.size(); ++n)
    if (RoadIntersect* in = items_.get(n); in && in->signal_id == id) return n;
  return 0;
}

// ---- the states -------------------------------------------------------------

namespace {

template <class Io>
void intersect_state_fields(Io& io, RoadIntersectState& s) {
  io(s.number);
  io(s.current_phase);
  io(s.changed_at);
  io(s.state);
}

}  // namespace

void RoadIntersectArray::write(ByteWriter& w, bool prefixed) const {
  put_prefixed_field(w, i32(items_.live_count()), prefixed);
  for (i32 n = items_.size(); n >= 1; --n) {
    const RoadIntersect* in = items_.get(n);
    if (!in) continue;
    RoadIntersectState s{in->number, in->current_phase, in->changed_at, in->state};
    auto put = [&](auto& v) { put_prefixed_field(w, v, prefixed); };
    intersect_state_fields(put, s);
  }
}

bool RoadIntersectArray::decode(ByteReader& r, bool prefixed, std::vector<RoadIntersectState>& out) {
  i32 count = 0;
  take_prefixed_field(r, count, prefixed);
  // A state takes 4 + 4 + 4 + 1 = 13 bytes, and 21 with a 2-byte length before each of its four
  // fields.
  if (!r.check_count(count, prefixed ? 21 : 13, 0x7FFFFFFF)) return false;
  out.resize(size_t(count));
  for (auto& s : out) {
    auto take = [&](auto& v) { take_prefixed_field(r, v, prefixed); };
    intersect_state_fields(take, s);
  }
  return r.ok();
}

bool RoadIntersectArray::check(const std::vector<RoadIntersectState>& states) const {
  for (const auto& s : states) {
    const RoadIntersect* in = get(i32(s.number));
    if (!in || s.current_phase >= in->get_phase_count() || s.state > RoadIntersect::kClearing) return false;
  }
  return true;
}

bool RoadIntersectArray::apply(const std::vector<RoadIntersectState>& states) {
  if (!check(states)) return false;
  for (const auto& s : states) {
    RoadIntersect* in = get(i32(s.number));
    in->current_phase = s.current_phase;
    in->changed_at = s.changed_at;
    in->state = s.state;
    // The links are compared with the phase codes, so the codes must be filled in before the
    // states are applied.
    in->derive_link_states();
  }
  return true;
}
