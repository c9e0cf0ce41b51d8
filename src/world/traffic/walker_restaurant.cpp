// Walkers and restaurants: arriving at a restaurant's street entry node,
// the walk to the door queue and turning into customers, and customers
// stepping out again, waiting for their party and walking back to the road.
#include <cmath>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "gfx/matrix4.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item_door.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

// How long a party member stands outside before the party counts as out.
constexpr u32 kPartyGatherMs = 3000;
// How far round the cell it walked in at a customer may be placed.
constexpr i32 kEntrySearchRadius = 10;

// The point is multiplied as a row vector with storey 0's matrix. Its local z is taken as 0, so
// the third row drops out and only _41 to _43 add the shift.
D3DVECTOR firm_to_world(const Firm& firm, float lx, float ly) {
  Matrix4 m;
  firm.storey_matrix(m, 0);
  return {lx * m._11 + ly * m._21 + m._41, lx * m._12 + ly * m._22 + m._42, lx * m._13 + ly * m._23 + m._43};
}

// The building is only turned and moved, so its inverse is the transposed
// turn after the move back.
void world_to_firm(const Firm& firm, float wx, float wy, float& lx, float& ly) {
  Matrix4 m;
  firm.storey_matrix(m, 0);
  // World z is taken as 0, so dz is just the storey's own height with its sign turned.
  const float dx = wx - m._41, dy = wy - m._42, dz = -m._43;
  lx = dx * m._11 + dy * m._12 + dz * m._13;
  ly = dx * m._21 + dy * m._22 + dz * m._23;
}

// The centre of the door's footprint in restaurant units.
void door_centre(const FirmDoorPlace& door, float& cx, float& cy) {
  // Cells are 16 units wide and x2 is the last cell covered. Multiplying before halving keeps half
  // cells: a door from cell 3 to 3 gives 7 * 16 / 2 = 56, the middle of 48 to 64.
  cx = float(((door.x1 + 1 + door.x2) * 16) / 2);
  cy = float(((door.y1 + 1 + door.y2) * 16) / 2);
}

// The street node a restaurant's walkers go back to, in the graph of the
// walker's road piece.
PathNode* firm_road_node(const Walker& w, u16 firm) {
  // The road piece's own graph is used when it has one, otherwise the road system's. Null comes
  // back for a city without roads, a firm without nodes or a missing graph, so callers must test
  // it.
  const City* c = city_array[w.f.city];
  if (!c || !c->road_system) return nullptr;
  const RoadDoor* entry = c->road_system->find_firm_nodes(firm);
  const RoadPiece* piece = c->road_system->get_piece(i32(w.f.road_piece));
  PathNodes* graph = piece && piece->graph ? piece->graph : c->road_system->get_graph();
  return entry && graph ? graph->get_node(i32(entry->node_b)) : nullptr;
}

}  // namespace

// Tests whether the node in nodes[1] is the street entry of the visitor's target restaurant. If so
// it aims the walker at the door, queues it there and returns the firm. All refusals come before
// the first write, so a result of 0 leaves the walker as it was.
u16 Walker::check_restaurant_node() {
  City* c = city_array[f.city];
  if (!c || !f.nodes[1]) return 0;
  const Visitor* v = get_visitor();
  // Restaurants side by side may share their street node: the visitor's
  // own restaurant among them is the one it walks into, else its guests
  // would walk the streets for good whenever another stood later in the
  // city's list.
  u16 firm = 0;
  // With firms 4, 7 and 9, where 4 and 9 share this node and 4 is the target, the scan first notes
  // 9 and then replaces it with 4.
  for (size_t i = c->firms.size(); i-- > 0;) {
    const Firm* candidate = restaurant_of(c->firms[i]);
    if (!candidate || candidate->street_entry_node != f.nodes[1]) continue;
    if (!firm) firm = c->firms[i];
    if (v && c->firms[i] == v->f.target_firm) {
      firm = c->firms[i];
      break;
    }
  }
  if (!firm) return 0;
  // A firm noted only because it shares the node is dropped here, so a walker passes restaurants
  // that it is not bound for.
  if (!v || v->f.target_firm != firm || !firm_accepts_walk_ins(firm)) return 0;
  FirmDoorPlace door;
  if (!firm_door_place(firm, door)) return 0;
  float cx = 0, cy = 0;
  door_centre(door, cx, cy);
  // The 40 units are added along the building's own y before the turn into world space, so the
  // spot keeps its place relative to the door however the building stands.
  const D3DVECTOR p = firm_to_world(*restaurant_of(firm), cx, cy + 40);
  float ox = 0, oy = 0;
  formation_offset(ox, oy, 0);
  f.target[0] = p.x + ox, f.target[1] = p.y + oy, f.target[2] = p.z;
  f.entering = firm;
  queue_at_door(firm);
  // Followers only get the firm number. The target and the place in the queue belong to the
  // leader, whose update_members call brings them along.
  for (i32 i = 1; i <= follower_count(); ++i)
    if (Walker* m = get_follower(i)) m->f.entering = firm;
  return firm;
}

// Only a single walker or a leader steers itself to the target; followers report no distance of
// their own.
void Walker::process_move_to_restaurant(float& distance, float& turn) {
  if (f.kind == kFollower) {
    distance = 0;
    return;
  }
  if (move_to_target(distance, turn)) {
    distance = 0;
    // The walker is still used after this call, so enter_restaurant may mark it done but must not
    // delete it.
    enter_restaurant();
  }
  if (f.kind == kLeader) update_members();
}

// Makes customers on floor 1 out of this walker and its followers, then retires the walkers. If
// the restaurant is gone it returns before any change.
void Walker::enter_restaurant() {
  Firm* firm = restaurant_of(f.entering);
  if (!firm) return;
  Floor* ground = firm->get_floor(1);
  leave_door_queue();
  std::vector<u32> placeless;
  const auto enter_one = [&](Walker& w) {
    Visitor* v = w.get_visitor();
    if (!v) return;
    float lx = 0, ly = 0;
    world_to_firm(*firm, w.x, w.y, lx, ly);
    // Turns units into a cell by rounding and taking one off: lx = 100 gives 6.25, rounded 6, so
    // cell 5.
    const i32 cx = i32(std::lround(lx / 16.0f)) - 1, cy = i32(std::lround(ly / 16.0f)) - 1;
    i32 bx = 0, by = 0;
    // The unit number stays 0 when there is no ground floor, when no passable cell lies within the
    // search radius or when creation fails. All three make the visitor placeless.
    const u16 unit = ground && ground->get_best_passable_floor_location(cx, cy, bx, by, 0, kEntrySearchRadius, true)
                         ? ground->create_unit(kUnitCustomer, bx, by, nullptr, 0, v->f.record_no, 0)
                         : 0;
    if (!unit) {
      placeless.push_back(v->f.record_no);
      return;
    }
    v->f.unit = unit;
    if (v->party) v->party->meal_counter = 0;
    if (UnitCustomer* c = UnitCustomer::of(unit)) c->set_entry_road_piece(w.f.road_piece);
  };
  enter_one(*this);
  for (i32 i = 1; i <= follower_count() && i <= 3; ++i)
    if (Walker* m = get_follower(i)) enter_one(*m);
  // Counting down keeps the indexes still to come unaffected by each removal. The visitor's link
  // is cleared first, so it does not point at a retired walker.
  for (i32 i = follower_count(); i >= 1; --i) {
    if (Walker* m = get_follower(i)) {
      if (Visitor* mv = m->get_visitor()) mv->f.walker = 0;
      m->f.flags |= WalkerFields::kDone;
      walker_array.note_done(m->f.record_no);
    }
    remove_follower(i);
  }
  if (Visitor* v = get_visitor()) v->f.walker = 0;
  f.flags |= WalkerFields::kDone;
  walker_array.note_done(f.record_no);
  // Nothing would ever take back a visitor with neither walker nor unit.
  for (auto it = placeless.rbegin(); it != placeless.rend(); ++it) {
    // Deletion waits until the walkers are retired, because the steps above still look up these
    // visitors to clear their links.
    if (Visitor* v = visitor_array[i32(*it)]) {
      v->release_special_customer(0);
      visitor_array.del(*it);
    }
  }
}

// Returns the new walker's number, or 0 when the visitor is missing, still has a unit or walker,
// or no walker could be made. With at_door set it starts at the given position and walks to its
// waiting spot; otherwise it is put on that spot at once.
u32 WalkerArray::create_leaving_walker(u32 visitor, u16 firm, u16 road_piece, float px, float py, float pz,
                                       float heading, u8 at_door) {
  Visitor* v = visitor_array[i32(visitor)];
  if (!v) return 0;
  v->release_special_customer(1);
  if (v->f.unit || v->f.walker) return 0;
  const u32 n = add(v->f.city);
  Walker* w = walkers_.get(i32(n));
  if (!w) return 0;
  v->f.walker = n;
  // A visitor without a party, or in one of fewer than two members, needs nobody to wait for and
  // walks alone.
  const bool single = !v->party || !v->f.in_party || v->party->member_count < 2;
  const u8 kind = single ? Walker::kSingle : v->f.follower ? Walker::kFollower : Walker::kLeader;
  const Firm* building = restaurant_of(firm);
  const City* c = city_array[v->f.city];
  const RoadPiece* came_from = c && c->road_system ? c->road_system->get_piece(road_piece) : nullptr;
  PathNodes* graph = came_from && came_from->graph ? came_from->graph : nullptr;
  PathNode* exit = building && graph ? graph->get_node(i32(building->street_exit_node)) : nullptr;
  w->init(kind, visitor, exit);
  w->f.kind = kind;
  w->set_angle_x(heading);
  w->set_position(px, py, pz);
  w->f.waiting_at = firm;
  w->queue_at_door(firm);
  const float firm_heading = building ? building->angle_x : 0;
  Walker* other = nullptr;
  if (!single) {
    // Any other member who already has a walker serves as the reference point, so the search ends
    // at the first one found.
    for (u32 i = 0; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers) && !other; ++i) {
      const Visitor* m = visitor_array[i32(v->party->members[i].visitor)];
      if (m && m != v) other = walkers_.get(i32(m->f.walker));
    }
  }
  if (other) {
    float ax = 0, ay = 0, bx = 0, by = 0;
    w->formation_offset(ax, ay, firm_heading);
    other->formation_offset(bx, by, firm_heading);
    // Swaps the other's formation offset for this walker's own, so the party gathers round one
    // point: a target x of 500 with bx = 10 and ax = -10 gives 480.
    w->f.target[0] = other->f.target[0] + (ax - bx);
    w->f.target[1] = other->f.target[1] + (ay - by);
    w->f.target[2] = other->f.target[2];
  } else {
    float ox = 0, oy = 0;
    w->formation_offset(ox, oy, 0);
    PathNode* back = firm_road_node(*w, firm);
    FirmDoorPlace door;
    const bool has_door = building && firm_door_place(firm, door);
    // Only a single walker heads straight for the road node; the first of a party needs a spot
    // where the others can join it.
    if (back && single) {
      w->f.target[0] = back->pos.x + ox, w->f.target[1] = back->pos.y + oy, w->f.target[2] = back->pos.z;
    } else if (has_door) {
      // Without a road node the first one out still waits in front of the
      // door, as a party member would.
      float cx = 0, cy = 0;
      door_centre(door, cx, cy);
      const float sx = cx + 16 * misc.random_real(-2, 2) + ox;
      // A draw between -2 and 2 puts the spot 3.5 to 7.5 cells, or 56 to 120 units, towards lower
      // y from the door's centre, before the formation offset.
      const float sy = cy + 16 * (misc.random_real(-2, 2) - 5.5f) + oy;
      const D3DVECTOR p = firm_to_world(*building, sx, sy);
      w->f.target[0] = p.x, w->f.target[1] = p.y, w->f.target[2] = p.z;
    } else {
      w->f.target[0] = px, w->f.target[1] = py, w->f.target[2] = pz;
    }
  }
  v->f.will_go = 0;
  w->f.flags |= WalkerFields::kToWaiting;
  // A walker placed directly on its spot never goes through the arrival branch, so the queue is
  // left and the waiting time stamped here.
  if (!at_door) {
    w->set_position(w->f.target[0], w->f.target[1], w->f.target[2]);
    w->leave_door_queue();
    w->f.waiting_since = sys.game_ms;
  }
  return n;
}

// While anim_state is 1 the walker is still on its way to the spot. Once it stands, a single moves
// on at the next call, a follower stays passive and the leader checks the party at each call.
void Walker::process_move_from_restaurant_to_waiting_area(float& distance, float& turn) {
  const Firm* firm = restaurant_of(f.waiting_at);
  if (f.anim_state == 1) {
    if (move_to_target(distance, turn)) {
      leave_door_queue();
      f.waiting_since = sys.game_ms;
      if (firm) set_angle_x(firm->angle_x);
      set_anim_state(0);
    }
    return;
  }
  if (f.kind == kSingle) {
    leave_waiting_area();
    return;
  }
  distance = 0;
  if (f.kind == kFollower) return;
  const Visitor* v = get_visitor();
  // The limit must be passed, not just reached: a walker that arrived at 10000 counts from 13001.
  const auto stood = [&](const Walker& w) { return sys.game_ms - w.f.waiting_since > kPartyGatherMs; };
  if (!v || !v->party || !v->f.in_party) {
    if (stood(*this)) leave_waiting_area();
    return;
  }
  // Every member, the leader included, must have a walker standing long enough at the same
  // restaurant. One who is missing or still walking ends this call, and the leader asks again at
  // the next.
  for (u32 i = 0; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
    const Visitor* m = visitor_array[i32(v->party->members[i].visitor)];
    const Walker* w = m ? walker_array[i32(m->f.walker)] : nullptr;
    if (!w || !(w->f.flags & WalkerFields::kToWaiting) || w->f.waiting_at != f.waiting_at || w->f.anim_state != 0 ||
        !stood(*w))
      return;
  }
  for (i32 i = i32(std::min<u32>(v->party->member_count, VisitorParty::kMaxMembers)) - 1; i >= 0; --i) {
    const Visitor* m = visitor_array[i32(v->party->members[i].visitor)];
    if (m && m != v && m->f.walker) add_follower(m->f.walker);
  }
  centre_formation();
  leave_waiting_area();
}

void Walker::leave_waiting_area() {
  // The node is found through waiting_at, so this must come before that field is cleared.
  PathNode* node = firm_road_node(*this, f.waiting_at);
  if (node && is_on_scene_object(node->pos.x, node->pos.y, node->pos.z)) {
    clear_windows();
    f.nodes[1] = node->number;
    set_anim_state(1);
    float ox = 0, oy = 0;
    formation_offset(ox, oy, 0);
    f.target[0] = node->pos.x + ox, f.target[1] = node->pos.y + oy, f.target[2] = node->pos.z;
  }
  f.waiting_at = 0;
  f.flags = u8((f.flags & ~WalkerFields::kToWaiting) | WalkerFields::kToRoad);
  // Followers lose their waiting marks but do not get kToRoad, since only the leader walks that
  // stretch by itself.
  for (i32 i = 1; i <= follower_count(); ++i) {
    if (Walker* m = get_follower(i)) {
      m->f.waiting_at = 0;
      m->f.flags &= u8(~WalkerFields::kToWaiting);
    }
  }
}

// Clearing kToRoad on arrival is what ends this stage.
void Walker::process_move_from_waiting_area_to_road(float& distance, float& turn) {
  if (f.kind == kFollower) {
    distance = 0;
    return;
  }
  if (move_to_target(distance, turn)) f.flags &= u8(~WalkerFields::kToRoad);
  if (f.kind == kLeader) update_members();
}
