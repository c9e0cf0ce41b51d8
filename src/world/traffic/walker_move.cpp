// Walkers on the street network: the per-frame move with its distance and
// turning budgets, the node window filled from a route or by random
// choice, waiting at crossings, the side offset with corner cutting, and
// the road piece lists.
#include <algorithm>
#include <cmath>

#include "app/sys.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/firm/firm.h"
#include "world/firm/item_door.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"

namespace {

constexpr double kTwoPi = 2.0 * M_PI;
// A frame's budget never covers more game time than this per game speed.
constexpr u32 kMaxStepMs = 1000;

// Brings an angle into 0 to two pi. fmod keeps the sign of its input, so -0.5 needs the full turn
// added and becomes about 5.78.
double wrap_turn(double d) {
  d = std::fmod(d, kTwoPi);
  return d < 0 ? d + kTwoPi : d;
}

}  // namespace

// Null when the city is gone or has no road system; the road moves then do nothing.
PathNodes* Walker::graph() const {
  const City* c = city_array[f.city];
  return c && c->road_system ? c->road_system->get_graph() : nullptr;
}

// The window stores node numbers, 0 for an empty slot. Slot 0 is the node left behind, 1 the
// current one, 2 the one walked to and 3 the one after it.
PathNode* Walker::node_in(i32 slot) const {
  PathNodes* g = graph();
  return g && f.nodes[slot] ? g->get_node(i32(f.nodes[slot])) : nullptr;
}

// Link slot i joins node slots i and i + 1, so slot 1 is the link being walked or about to be
// entered.
PathLink* Walker::link_in(i32 slot) const {
  PathNodes* g = graph();
  return g && f.links[slot] ? g->get_link(i32(f.links[slot])) : nullptr;
}

void Walker::process_move() {
  const u32 now = sys.game_ms;
  if (now - f.last_update < f.update_delay) return;
  // The budget covers the game time since this walker last moved, so
  // walkers updated less often still keep their speed.
  const i32 speed = std::max<i32>(sys.speed, 0);
  // At speed 2 a gap of 3000 ms is cut to 2000, and a walker of speed 1.5 gets a distance of 3.
  // Paused, the budget is 0 and only last_update moves on, so no time is saved up for later.
  const u32 elapsed = std::min<u32>(now - f.last_update, kMaxStepMs * u32(speed));
  float distance = float(elapsed) * f.speed * 0.001f;
  float turn = float(elapsed) * 0.001f * walker_array.turn_rate;
  // The step functions take both budgets by reference and use them up, so one frame can cross
  // several nodes. The step limit ends the loop when steps leave distance unspent.
  for (i32 step = 0; step < 10 * speed && distance > 0; ++step) {
    if (f.entering) {
      process_move_to_restaurant(distance, turn);
    } else if (f.flags & WalkerFields::kToWaiting) {
      process_move_from_restaurant_to_waiting_area(distance, turn);
    } else if (f.flags & WalkerFields::kToRoad) {
      process_move_from_waiting_area_to_road(distance, turn);
    } else {
      prepare_road_targets();
      process_move_on_road(distance, turn);
    }
  }
  f.last_update = now;
  const Visitor* v = get_visitor();
  if (v && v->f.target_firm && restaurant_of(v->f.target_firm)) {
    f.update_delay = kTargetDelay;
  } else {
    const bool shown = view_focus().city == f.city;
    // The delay grows a step per update until it reaches the limit for a shown or another city, so
    // it can pass the limit by less than one step.
    if (f.update_delay < (shown ? kShownDelayBelow : kOtherDelayBelow)) f.update_delay += kDelayStep;
  }
}

// Turns and moves towards the target, and answers true once it is reached, with the unused
// distance left for the next stretch. The two budgets are independent: the walker moves straight
// at the target even while its body is still turning.
bool Walker::move_to_target(float& distance, float& turn) {
  const double dir = std::atan2(double(f.target[1]) - y, double(f.target[0]) - x);
  // angle_x runs a quarter turn ahead of the walking direction; the waiting code in
  // process_move_on_road adds the same quarter.
  const double wanted = dir + M_PI / 2;
  if (turn > 0) {
    const double d = wrap_turn(wanted - angle_x);
    if (d != 0) {
      // Takes the shorter way round: up to half a turn the angle grows, beyond that it shrinks by
      // the rest. A difference of 270 degrees becomes 90 degrees back.
      if (d <= M_PI) {
        if (turn > d) {
          angle_x = float(wanted), turn -= float(d);
        } else {
          angle_x += turn, turn = 0;
        }
      } else if (turn > kTwoPi - d) {
        angle_x = float(wanted), turn -= float(kTwoPi - d);
      } else {
        angle_x -= turn, turn = 0;
      }
      set_angle_x(angle_x);
    }
  }
  if (distance <= 0) return false;
  const float rx = f.target[0] - x, ry = f.target[1] - y, rz = f.target[2] - z;
  const float dx = float(std::cos(dir) * distance), dy = float(std::sin(dir) * distance);
  float nx = x, ny = y, nz = z;
  // An axis advances only while its step is shorter than what remains, so neither coordinate
  // overshoots the target.
  if (dx * dx < rx * rx) nx += dx;
  if (dy * dy < ry * ry) ny += dy;
  const float flat = std::sqrt(rx * rx + ry * ry);
  // The height follows the slope to the target: 3 up over 4 flat with a distance of 1 rises by
  // 0.6. Distance itself is charged for the flat way only.
  if (rz != 0) nz += float(std::sin(std::atan(rz / flat)) * distance);
  if (dx * dx + dy * dy < rx * rx + ry * ry) {
    distance = 0;
    set_position(nx, ny, nz);
    return false;
  }
  // Landing exactly on the target keeps rounding errors from adding up over many nodes. With a
  // distance of 5 and 3 to go, 2 remain.
  distance -= flat;
  set_position(f.target[0], f.target[1], f.target[2]);
  return true;
}

void Walker::start_waiting() {
  if (!f.wait_start) {
    // A wait_start of 0 means not waiting, so a wait that begins at game time 0 is stored as 1.
    f.wait_start = sys.game_ms ? sys.game_ms : 1;
    set_anim_state(0);
    if (f.kind == kLeader) update_members();
  }
}

void Walker::process_move_on_road(float& distance, float& turn) {
  if (f.kind == kFollower) {
    // A follower does not walk by itself here; the zero ends the loop in process_move.
    distance = 0;
    return;
  }
  // With no next node the walker stands still. After kStuckMs it is marked stuck, which lets
  // choose_next_node take links against their direction.
  if (!f.nodes[1] || !f.nodes[2]) {
    if (!f.wait_start)
      start_waiting();
    else if (sys.game_ms - f.wait_start > kStuckMs)
      f.stuck = 1;
    distance = 0;
    return;
  }
  PathLink* l1 = link_in(1);
  if (!map_object || !graph() || !l1) {
    distance = 0;
    return;
  }
  if (!f.on_link) {
    const PathLink* l0 = link_in(0);
    // Tested only before stepping onto the link, so a walker already on it finishes crossing when
    // the state changes. State -1 holds it back only when it comes off a link in state 1.
    if (l1->pass_state == 0 || (l1->pass_state == -1 && l0 && l0->pass_state == 1)) {
      if (!f.wait_start) {
        // Turned at once instead of through the turn budget, and only as the wait begins;
        // start_waiting sets wait_start, so it has to come second.
        set_angle_x(float(std::atan2(double(f.target[1]) - y, double(f.target[0]) - x) + M_PI / 2));
        start_waiting();
      }
      distance = 0;
      return;
    }
    enter_link();
    set_anim_state(1);
  }
  f.wait_start = 0;
  if (move_to_target(distance, turn)) {
    // The node just reached moves to slot 1, which the restaurant check and the next target below
    // rely on.
    shift_window();
    if (node_in(1)) {
      if (const u16 firm = check_restaurant_node()) {
        if (firm_has_door(firm))
          if (Firm* arrived = restaurant_of(firm)) arrived->count_visitor();
        set_anim_state(1);
        if (f.kind == kLeader) update_members();
        return;
      }
    }
    // Slot 2 was filled earlier as slot 3, so prepare_road_targets will not report it as new and
    // its target must be set here. If it is empty, the next step fills it and sets the target.
    if (node_in(2)) {
      update_road_piece();
      const D3DVECTOR p = node_target_point(2, 1);
      f.target[0] = p.x, f.target[1] = p.y, f.target[2] = p.z;
    }
  }
  if (f.kind == kLeader) update_members();
}

void Walker::prepare_road_targets() {
  if (f.kind == kFollower) return;
  // fill_node_window answers a node only when it has just filled the slot, so targets are not
  // recomputed at every step.
  if (fill_node_window(2)) {
    update_road_piece();
    const D3DVECTOR p = node_target_point(2, 1);
    f.target[0] = p.x, f.target[1] = p.y, f.target[2] = p.z;
  }
  // Slot 3 is needed before the corner at slot 2 can be cut, since the cut depends on the link
  // after it. Without a side offset both links meet in the node itself and there is nothing to
  // cut.
  if (fill_node_window(3) && f.side_offset != 0) {
    const PathLink* l1 = link_in(1);
    const PathLink* l2 = link_in(2);
    if (!l1 || !l2) return;
    const double dot =
        double(l1->normal.x) * l2->normal.x + double(l1->normal.y) * l2->normal.y + double(l1->normal.z) * l2->normal.z;
    // Rounding can push the dot product of two unit normals just past 1, where acos gives no
    // number, hence the clamp.
    const double degrees = std::acos(std::clamp(dot, -1.0, 1.0)) * 180.0 / M_PI;
    if (degrees <= kCornerDegrees) return;
    const D3DVECTOR p1 = node_target_point(1, 1), p2 = node_target_point(2, 1), p3 = node_target_point(2, 2);
    const D3DVECTOR& n = l2->normal;
    // a and b are the signed distances of the start and end of this link's offset path from the
    // offset path of the next link. Opposite signs mean the paths cross before the node.
    const double a = (double(p1.x) - p3.x) * n.x + (double(p1.y) - p3.y) * n.y + (double(p1.z) - p3.z) * n.z;
    const double b = (double(p2.x) - p3.x) * n.x + (double(p2.y) - p3.y) * n.y + (double(p2.z) - p3.z) * n.z;
    D3DVECTOR hit = p2;
    if (a != b && ((a <= 0 && b >= 0) || (a >= 0 && b <= 0))) {
      // With a = 3 and b = -1, t is 0.75, so the walker turns three quarters of the way along.
      // Without a crossing, p2 remains the target.
      const double t = a / (a - b);
      hit = {float(p1.x + (p2.x - p1.x) * t), float(p1.y + (p2.y - p1.y) * t), float(p1.z + (p2.z - p1.z) * t)};
    }
    f.target[0] = hit.x, f.target[1] = hit.y, f.target[2] = hit.z;
  }
}

// Fills slot k from the node in slot k - 1, along the route if there is one and otherwise by
// chance. Answers 0 both when nothing can be chosen and when the slot is already filled.
u32 Walker::fill_node_window(i32 k) {
  if (!city_map || !map_object || !graph() || !f.nodes[k - 1] || f.nodes[k]) return 0;
  PathLink* link = nullptr;
  u32 node = 0;
  if (!route_) {
    PathLink *open_link = nullptr, *closed_link = nullptr;
    const u32 open = choose_next_node(k - 2, k - 1, 1, open_link);
    const u32 closed = choose_next_node(k - 2, k - 1, 0, closed_link);
    if (open && closed) {
      // When links of both states lead on, the closed one is taken about one time in three, so
      // some walkers do go and wait at a crossing.
      const bool take_closed = misc.random(3) == 0;
      node = take_closed ? closed : open, link = take_closed ? closed_link : open_link;
    } else if (open || closed) {
      node = open ? open : closed, link = open ? open_link : closed_link;
    } else {
      node = choose_next_node(k - 2, k - 1, -1, link);
    }
  } else {
    PathNode* at = route_->peek(f.route_pos);
    PathNode* next = route_->peek(f.route_pos + 1);
    for (i16 i = 0; at && next && i < at->link_count; ++i) {
      PathLink* l = at->link_list[i];
      if (l && l->a == at && at->neighbour_list[i] == next) {
        link = l;
        break;
      }
    }
    if (!link) {
      // A route whose next node is not joined by a forward link is dropped; later calls choose at
      // random.
      set_route(nullptr);
      return 0;
    }
    node = next->number;
    ++f.route_pos;
    // The route is freed as soon as no node follows. Its last node number has been copied by then,
    // and the walker wanders on from there.
    if (!route_->peek(f.route_pos + 1)) {
      delete route_;
      route_ = nullptr;
      f.route_pos = 0;
    }
  }
  if (!node) return 0;
  f.nodes[k] = node;
  f.links[k - 1] = link ? link->number : 0;
  return node;
}

// Picks at random among the links of one pass state that lead away from the node, leaving out the
// way back to the previous node. out_link stays null when 0 is answered.
u32 Walker::choose_next_node(i32 prev_slot, i32 cur_slot, i8 state, PathLink*& out_link) {
  out_link = nullptr;
  PathNode* n = cur_slot >= 0 ? node_in(cur_slot) : nullptr;
  if (!n) return 0;
  const u32 avoid = prev_slot >= 0 ? f.nodes[prev_slot] : 0;
  auto forward = [&](i16 i) {
    const PathLink* l = n->link_list[i];
    return l && l->pass_state == state && l->a == n && n->neighbour_list[i]->number != avoid;
  };
  // A single forward link of this state ends the stuck mode. Otherwise links ending at this node
  // are walked backwards, and here even the previous node is allowed.
  if (f.stuck) {
    for (i16 i = 0; i < n->link_count; ++i)
      if (forward(i)) {
        f.stuck = 0;
        break;
      }
  }
  std::vector<i16> candidates;
  for (i16 i = 0; i < n->link_count; ++i) {
    const PathLink* l = n->link_list[i];
    if (f.stuck ? (l && l->pass_state == state && l->b == n) : forward(i)) candidates.push_back(i);
  }
  if (candidates.empty()) return 0;
  const i16 pick = candidates[size_t(misc.random(i32(candidates.size())))];
  out_link = n->link_list[pick];
  return n->neighbour_list[pick]->number;
}

D3DVECTOR Walker::node_target_point(i32 node_slot, i32 link_slot) const {
  const PathNode* n = node_in(node_slot);
  if (!n) return {x, y, z};
  D3DVECTOR p{n->pos.x + f.shift[0], n->pos.y + f.shift[1], n->pos.z + f.shift[2]};
  const PathLink* l = link_in(link_slot);
  if (f.side_offset != 0 && l) {
    // side_offset is a percentage of the link's width: 25 on a link 8 wide shifts the point by 2
    // along the normal.
    const float k = float(f.side_offset) * l->width() / 100.0f;
    p.x += l->normal.x * k, p.y += l->normal.y * k, p.z += l->normal.z * k;
  }
  return p;
}

// Takes ownership of the route, freeing an empty one at once. The old route is deleted first, so
// the one already held must not be passed in again. The walker is placed directly on the first
// node.
void Walker::set_route(NodeStack* route) {
  delete route_;
  route_ = nullptr;
  f.route_pos = 0;
  if (!route) return;
  if (route->get_count() < 1) {
    delete route;
    return;
  }
  route_ = route;
  clear_windows();
  PathNode* first = route->peek(0);
  if (!first) return;
  f.nodes[1] = first->number;
  set_position(first->pos.x, first->pos.y, first->pos.z);
  City* c = city_array[f.city];
  if (c && c->road_system && first->owner[0] > 0) {
    if (RoadPiece* piece = c->road_system->get_piece(first->owner[0])) {
      if (f.road_piece && f.road_piece != u32(first->owner[0]))
        if (RoadPiece* old = c->road_system->get_piece(i32(f.road_piece))) old->remove_walker(f.record_no);
      f.road_piece = u32(first->owner[0]);
      piece->add_walker(f.record_no);
    }
  }
}

// Nodes 5, 6, 7, 8 become 6, 7, 8, 0. The emptied last slots let fill_node_window(3) choose again.
// leave_link must run first, as it reads the link from slot 1.
void Walker::shift_window() {
  if (f.on_link) leave_link();
  for (i32 i = 0; i < 3; ++i) f.nodes[i] = f.nodes[i + 1];
  f.nodes[3] = 0;
  for (i32 i = 0; i < 2; ++i) f.links[i] = f.links[i + 1];
  f.links[2] = 0;
}

void Walker::enter_link() {
  if (PathLink* l = link_in(1)) l->enter();
  // Set even when no link was found, so the pass state is not tested again before the window
  // shifts.
  f.on_link = 1;
}

void Walker::leave_link() {
  // The link left behind is the one between the current and next nodes
  // before the window moves.
  if (PathLink* l = link_in(1)) l->leave();
  f.on_link = 0;
}

// Moves the walker to the list of the piece it is now on. A walker without a known piece is left
// alone.
void Walker::update_road_piece() {
  City* c = city_array[f.city];
  if (!c || !c->road_system || !roads::piece_count(*c) || !graph()) return;
  RoadPieceArray& pieces = *c->road_system;
  RoadPiece* r = f.road_piece ? pieces.get_piece(i32(f.road_piece)) : nullptr;
  if (!r) return;
  const PathNode* prev = node_in(0);
  const PathNode* cur = node_in(1);
  i32 found = 0;
  if (!prev) {
    const PathLink* l = link_in(1);
    if (!l) return;
    found = l->common_owner();
    if (found <= 0 || u32(found) == f.road_piece) return;
  } else if (cur) {
    const auto usable = [&](i16 id) { return id > 0 && u32(id) != f.road_piece; };
    const auto on_prev = [&](i16 id) { return id == prev->owner[0] || id == prev->owner[1]; };
    // A piece shared by both nodes is preferred, as the walker is crossing it. On piece 4, going
    // from a node of 4 and 5 to one of 5 and 6, it moves to 5. Only then does any other piece of
    // the current node count.
    if (usable(cur->owner[0]) && on_prev(cur->owner[0]))
      found = cur->owner[0];
    else if (usable(cur->owner[1]) && on_prev(cur->owner[1]))
      found = cur->owner[1];
    else if (usable(cur->owner[0]))
      found = cur->owner[0];
    else if (usable(cur->owner[1]))
      found = cur->owner[1];
  }
  // The new piece is looked up before the old list is touched, so a missing one leaves the walker
  // listed where it was.
  RoadPiece* next = found > 0 ? pieces.get_piece(found) : nullptr;
  if (!next) return;
  const auto move = [&](Walker& w) {
    if (RoadPiece* old = pieces.get_piece(i32(w.f.road_piece))) old->remove_walker(w.f.record_no);
    w.f.road_piece = u32(found);
    next->add_walker(w.f.record_no);
  };
  move(*this);
  // Followers change with their leader. Each one's old piece is looked up separately, since it may
  // differ from the leader's.
  if (f.kind == kLeader)
    for (i32 i = 1; i <= follower_count(); ++i)
      if (Walker* m = get_follower(i)) move(*m);
}

bool Walker::is_on_scene_object(float px, float py, float pz) {
  // A walker that has a map object answers true without looking at the point.
  if (map_object) return true;
  return city_map && city_map->find_object_at(px, py, pz) != nullptr;
}
