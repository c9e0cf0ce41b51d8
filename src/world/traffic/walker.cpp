/*
 * Sets walkers up on the path graph, keeps a party in formation and saves them. A walker starts at
 * a path node, takes city and look from its visitor and signs on with the road piece there;
 * teardown signs it off again. The leading walker lists its followers by number and hands them its
 * angle, animation state and road piece, while a shared table gives each an offset from the
 * party's centre. Since walkers and visitors are linked by number, a lookup can give null. Reading
 * follows the exact order of writing and changes the walker only after its checks have passed.
 */
#include "world/traffic/walker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/sys.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "mesh/anim_def.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "scene/view3d.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"

WalkerArray walker_array;

// clang-format off
#define KV_WALKER_LAYOUT(F, Z) \
  F(0, record_no) F(4, visitor) F(8, city) F(10, flags) F(11, road_piece) F(15, reserved_1) \
  F(16, reserved_2) F(20, speed) F(24, queue) F(29, queue_count) F(30, entering) F(32, reserved_3) \
  F(34, waiting_since) F(38, anim_start) F(42, last_update) F(46, update_delay) F(50, reserved_4) \
  F(54, waiting_at) F(56, door) F(60, anim_set) KV_UNIT_LOOK_AT(F, 64, look.) Z(83, 4) Z(87, 4) F(91, nodes) \
  F(107, links) F(119, side_offset) F(123, shift) F(135, reserved_5) F(139, on_link) F(140, target) \
  F(152, wait_start) F(156, stuck) F(157, route_slot) F(161, route_pos) F(163, actor) \
  F(167, proxy_actor) F(171, kind) F(172, anim_state) F(173, anim_order) F(175, animation)
// clang-format on
KV_RECORD_DEFINE(WalkerFields, WalkerFields::kSize, KV_WALKER_LAYOUT)

namespace {

// Formation pairs (a, b) by party size, slot and variant; (9, 9) adds
// nothing.
constexpr i8 kFormation[4][4][3][2] = {
    {{{1, 0}, {1, 0}, {1, 0}}, {{9, 9}, {9, 9}, {9, 9}}, {{9, 9}, {9, 9}, {9, 9}}, {{9, 9}, {9, 9}, {9, 9}}},
    {{{1, 0}, {1, 0}, {1, 0}}, {{-1, 0}, {-1, 0}, {-1, 0}}, {{9, 9}, {9, 9}, {9, 9}}, {{9, 9}, {9, 9}, {9, 9}}},
    {{{1, 0}, {1, 0}, {1, 0}}, {{-1, 0}, {-1, 0}, {-1, 0}}, {{1, -1}, {0, -1}, {-1, -1}}, {{9, 9}, {9, 9}, {9, 9}}},
    {{{1, 0}, {1, 0}, {1, 0}},
     {{-1, 0}, {-1, 0}, {-1, 0}},
     {{1, -1}, {1, -1}, {1, -1}},
     {{-1, -1}, {-1, -1}, {-1, -1}}},
};

constexpr float kShadowDistance = 2500.0f;

// The two bounds of WALKER `speed` ("30-50").
void walker_speed_bounds(float& lo, float& hi) {
  const char* text = game_play_res.value("WALKER", "speed");
  lo = float(gameplay_real(text));
  const char* dash = text ? std::strchr(text + 1, '-') : nullptr;
  // A setting with a single number gives two equal bounds and so a fixed speed.
  hi = dash ? float(gameplay_real(dash + 1)) : lo;
}

// The qualified call always runs the base test. A virtual call would come back to the override
// that called this function and recurse.
bool walker_object_shown(WorldObject& object) { return object.WorldObject::is_shown(); }

// A missing view counts as an ordinary pass, in which walkers are drawn.
bool walker_shadow_pass(View3D* view) {
  return Walker::shadow_test(view && view->shadow_view != 0, i32(game_config.quality_level), view_focus().camera.dist);
}

}  // namespace

// ---- proxy ----

void WalkerProxy::write(ByteWriter& w) const {
  w.put_u32(walker);
  state().write(w);
}

bool WalkerProxy::read(ByteReader& r) {
  // Everything is read before anything is assigned, so a failed read leaves the proxy as it was.
  const u32 word = r.take_u32();
  WorldObjectState s;
  if (!r.ok() || !s.read(r)) return false;
  walker = word;
  set_state(s);
  return true;
}

bool WalkerProxy::is_shown() { return walker_object_shown(*this); }

bool WalkerProxy::is_visible_in_view(View3D* view, i32) { return walker_shadow_pass(view); }

// ---- walker ----

Walker::Walker() : followers_(sizeof(u32), kFollowerGrowth) {}

Walker::~Walker() { deinit(); }

Visitor* Walker::get_visitor() const { return visitor_array[i32(f.visitor)]; }

void Walker::clear_windows() {
  // A walker dropping its window while on a link gives the link up, or a
  // crossing would wait for it for ever.
  if (f.on_link) leave_link();
  std::fill(std::begin(f.nodes), std::end(f.nodes), 0u);
  std::fill(std::begin(f.links), std::end(f.links), 0u);
  f.reserved_5 = 0;
  f.on_link = 0;
}

// Returns false without a node, a city map or a map object under the node. The visitor and city
// numbers are set by then, but no road piece has been joined.
bool Walker::init(u8 kind, u32 visitor, PathNode* node) {
  f.visitor = visitor;
  Visitor* v = get_visitor();
  f.city = v ? v->f.city : 0;
  // Covers a visitor who had the role before it had a walker; play_special_customer covers the
  // other order.
  if (v && (v->f.scripted || v->f.special_customer)) walker_array.watch_flagged(f.record_no);
  City* c = city_array[f.city];
  city_map = c ? c->get_city_map() : nullptr;
  if (!node || !city_map) return false;
  CityMapNode* under = city_map->find_object_at(node->pos.x, node->pos.y, node->pos.z);
  if (!under) return false;
  map_object = under;
  clear_windows();
  f.nodes[1] = node->number;
  if (node->link_count > 0 && node->link_list && node->link_list[0]) {
    const PathLink* link = node->link_list[0];
    // The direction of the node's first link in radians, plus a quarter turn: a link along +x has
    // angle 0 and gives about 1.571.
    angle_x =
        float(std::atan2(double(link->b->pos.y) - link->a->pos.y, double(link->b->pos.x) - link->a->pos.x) + M_PI / 2);
  }
  set_position(node->pos.x, node->pos.y, node->pos.z);
  // The city needs no null check here, because city_map came from it and was tested above.
  if (node->owner[0] > 0 && c->road_system) {
    if (RoadPiece* piece = c->road_system->get_piece(node->owner[0])) {
      f.road_piece = u32(node->owner[0]);
      piece->add_walker(f.record_no);
    }
  }
  roll_speed();
  // The look must be in place before the animation set is chosen from it, and the set before
  // set_anim_state looks up a clip.
  copy_look();
  choose_anim_set();
  f.kind = kind;
  // Matches neither animation state, so the call below can't return early as unchanged.
  f.anim_state = 0xFF;
  set_anim_state(1);
  f.last_update = sys.game_ms;
  f.side_offset = misc.random_range(-50, 50);
  return true;
}

void Walker::choose_anim_set() {
  f.anim_set = 0;
  if (const ModelClassInfo* cls = model_res.get_model_class(f.look.model_class)) {
    const ModelBodyInfo* body = model_res.get_body(f.look.model);
    const bool user_made = body && body->source == kUserModel;
    // A user-made body takes its class's set for such models, if there is one, and the ordinary
    // set otherwise. 0 means no set.
    f.anim_set = u32(user_made && cls->user_anim_set != 0 ? cls->user_anim_set : cls->anim_set);
  }
}

// Can run again without harm, as the destructor may follow an explicit call: each field it acts on
// is cleared afterwards.
void Walker::deinit() {
  f.anim_set = 0;
  followers_.clear(1);
  clear_windows();
  delete route_;
  route_ = nullptr;
  if (City* c = city_array[f.city]) {
    // The error is reported only when a road piece number is set but no such piece is found; a
    // walker that never joined one passes quietly.
    RoadPiece* piece = c->road_system && f.road_piece ? c->road_system->get_piece(i32(f.road_piece)) : nullptr;
    if (piece)
      piece->remove_walker(f.record_no);
    else if (f.road_piece)
      err.message("Walker linkout error");
  }
  f.road_piece = 0;
}

// Takes ownership of the route. Attaching the one already held must not delete it, hence the
// comparison.
void Walker::attach_route(NodeStack* route) {
  if (route_ != route) delete route_;
  route_ = route;
}

void Walker::roll_speed() {
  float lo = 0, hi = 0;
  walker_speed_bounds(lo, hi);
  f.speed = misc.random_real(lo, hi);
}

void Walker::copy_look() {
  const Visitor* v = get_visitor();
  // A visitor with neither a body nor a unique model has no look yet, and the walker keeps its
  // own.
  if (v && (v->f.look.model || v->f.look.unique_model)) f.look = v->f.look;
}

// States 0 and 1 also choose a clip and restart its time. Higher values are only recorded, and the
// clip in use goes on.
void Walker::set_anim_state(u8 state) {
  if (state == f.anim_state) return;
  f.anim_state = state;
  if (state > 1) return;
  f.anim_order = state;
  f.animation = 0;
  if (f.anim_set && i32(f.anim_set) <= animation_res.count()) {
    const char* clip = animation_res.get_order_anim_name(state, i32(kWalkerType), this, nullptr);
    if (AnimDef* def = animation_res(i32(f.anim_set))) f.animation = i16(def->find_clip(clip));
  }
  // Starting a random time in the past keeps walkers created together from moving in step.
  f.anim_start = sys.game_ms - u32(misc.random(i32(kAnimSpreadMs)));
}

// ---- formation ----

void Walker::formation_entry(i32 size, i32 slot, i32 variant, i8& a, i8& b) {
  // Sizes, slots and variants outside the table get the pair that adds nothing.
  a = b = 9;
  if (size < 1 || size > 4 || slot < 0 || slot > 3 || variant < 0 || variant > 2) return;
  a = kFormation[size - 1][slot][variant][0];
  b = kFormation[size - 1][slot][variant][1];
}

i32 Walker::party_size() const {
  const Visitor* v = get_visitor();
  return v && v->party ? i32(v->party->member_count) : 1;
}

i32 Walker::formation_slot() {
  // The slot is kept in the flags as slot + 1, so 0 means not worked out yet. It is not recomputed
  // while those bits are set, even if the party changes.
  const u8 cached = u8((f.flags & WalkerFields::kSlotMask) >> WalkerFields::kSlotShift);
  if (cached) return cached - 1;
  i32 slot = 0;
  const Visitor* v = get_visitor();
  if (v && v->party && v->f.in_party && v->f.follower && v->party->member_count >= 2) {
    slot = 1;
    // Ranks followers by record number: of 12, 15 and 20, number 15 has one below it and gets slot
    // 2. Leaders and single walkers stay at 0.
    for (u32 i = 0; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
      const Visitor* m = visitor_array[i32(v->party->members[i].visitor)];
      if (m && m->f.follower && m->f.record_no < v->f.record_no) ++slot;
    }
    slot = std::min(slot, 3);
  }
  f.flags = u8((f.flags & ~WalkerFields::kSlotMask) | ((slot + 1) << WalkerFields::kSlotShift));
  return slot;
}

namespace {

// The party's leader as a walker's formation takes it: the visitor itself
// when it has none.
const Visitor* formation_leader(const Visitor* v) {
  const Visitor* leader = v ? v->get_party_leader() : nullptr;
  return leader ? leader : v;
}

}  // namespace

void Walker::formation_offset(float& out_x, float& out_y, float heading_degrees) {
  const Visitor* v = get_visitor();
  formation_offset_with(v, formation_leader(v), out_x, out_y, heading_degrees);
}

// Works out where a party member stands relative to the party's centre, for the given heading in
// degrees.
void Walker::formation_offset_with(const Visitor* v, const Visitor* leader, float& out_x, float& out_y,
                                   float heading_degrees) {
  const double h = double(heading_degrees) * M_PI / 180.0;
  // (u, w) is one spacing along the heading and (-w, u) one spacing at right angles to it.
  const float u = float(kSpacing * std::cos(h));
  const float w = float(kSpacing * std::sin(h));
  // Taken from the leader's number, so that the whole party uses the same table variant.
  const i32 variant = leader ? i32(leader->f.record_no % 3) : 0;
  i8 a = 9, b = 9;
  formation_entry(v && v->party ? i32(v->party->member_count) : 1, formation_slot(), variant, a, b);
  out_x = out_y = 0;
  // At heading 0 with spacing S, a = 1 moves x by -S/2 and a = -1 by +S/2, which puts a pair S
  // apart. b = -1 moves y by +S into a second row.
  if (a == -1) out_x += u / 2, out_y += w / 2;
  if (a == 1) out_x -= u / 2, out_y -= w / 2;
  if (b == -1) out_x += -w, out_y += u;
}

const Visitor* Walker::member_leader(const Visitor* own, const Visitor* party_leader, const Visitor* m) const {
  // get_party_leader walks the party it names: the same party, the same
  // leader.
  if (party_leader && m && m->f.in_party && m->party == own->party) return party_leader;
  return formation_leader(m);
}

// Copies the leading walker's state to its followers and places them around it; follower numbers
// that no longer lead to a walker are skipped.
void Walker::update_members() {
  const Visitor* own = get_visitor();
  const Visitor* party_leader = own ? own->get_party_leader() : nullptr;
  float lx = 0, ly = 0;
  formation_offset_with(own, party_leader ? party_leader : own, lx, ly, 0);
  for (i32 i = 1; i <= follower_count(); ++i) {
    Walker* m = get_follower(i);
    if (!m) continue;
    m->f.road_piece = f.road_piece;
    m->set_angle_x(angle_x);
    m->set_anim_state(f.anim_state);
    float fx = 0, fy = 0;
    const Visitor* mv = m->get_visitor();
    m->formation_offset_with(mv, member_leader(own, party_leader, mv), fx, fy, 0);
    // Taking off the leader's own offset gives the centre, to which the follower's is added. In a
    // pair with offsets -S/2 and +S/2 the follower stands at x + S.
    m->set_position(x - lx + fx, y - ly + fy, z);
    m->f.wait_start = f.wait_start;
  }
}

// Measures the box around all offsets and stores how far the leader stands from its middle. For a
// pair S apart that is -S/2; a walker alone gets 0, as the box is just its own point.
void Walker::centre_formation() {
  float lx = 0, ly = 0;
  formation_offset(lx, ly, 0);
  float min_x = lx, max_x = lx, min_y = ly, max_y = ly;
  for (i32 i = 1; i <= follower_count(); ++i) {
    Walker* m = get_follower(i);
    if (!m) continue;
    float fx = 0, fy = 0;
    m->formation_offset(fx, fy, 0);
    min_x = std::min(min_x, fx), max_x = std::max(max_x, fx);
    min_y = std::min(min_y, fy), max_y = std::max(max_y, fy);
  }
  f.shift[0] = lx - (min_x + max_x) / 2;
  f.shift[1] = ly - (min_y + max_y) / 2;
  f.shift[2] = 0;
}

// ---- followers ----

void Walker::add_follower(u32 walker) { followers_.add(&walker); }

// Positions count from 1, and one outside the list is ignored.
void Walker::remove_follower(i32 position) {
  if (position >= 1 && position <= followers_.size()) followers_.remove(position);
}

// Null for a position outside the list or a number that walker_array can't resolve, so callers
// must test the result.
Walker* Walker::get_follower(i32 position) const {
  if (position < 1 || position > followers_.size()) return nullptr;
  return walker_array[i32(*static_cast<const u32*>(followers_.element_ptr(position)))];
}

// ---- render tests ----

bool Walker::is_shown() { return walker_object_shown(*this); }

bool Walker::is_visible_in_view(View3D* view, i32) { return walker_shadow_pass(view); }

// Outside the shadow pass the answer is always yes. In it, setting 0 shows no shadows, 1 and 2
// show them up to a camera distance of 2500, and other values at any distance.
bool Walker::shadow_test(bool shadow_pass, i32 shadow_setting, float camera_distance) {
  if (!shadow_pass) return true;
  if (shadow_setting == 0) return false;
  if (shadow_setting == 1 || shadow_setting == 2) return camera_distance <= kShadowDistance;
  return true;
}

// ---- byte queue ----

void Walker::queue_push(u8 value) {
  // New values enter at index 0 and push the others back. With five held, the oldest falls off the
  // end.
  for (i32 i = 4; i > 0; --i) f.queue[i] = f.queue[i - 1];
  f.queue[0] = value;
  if (f.queue_count < 5) ++f.queue_count;
}

u8 Walker::queue_peek() const { return f.queue_count ? f.queue[0] : 0; }

// Takes from the same end as queue_push: after pushing 3 and then 7, the first call gives 7 and
// the next 3. An empty queue gives 0, which can't be told from a stored 0.
u8 Walker::queue_pop() {
  if (!f.queue_count) return 0;
  const u8 front = f.queue[0];
  for (i32 i = 0; i < 4; ++i) f.queue[i] = f.queue[i + 1];
  f.queue[4] = 0;
  --f.queue_count;
  return front;
}

// Gives 0 when there is no set, clip or definition, and anim_finished is then true at once.
u32 Walker::anim_duration() const {
  if (!f.anim_set || i32(f.anim_set) > animation_res.count() || f.animation <= 0) return 0;
  const AnimDef* def = animation_res(i32(f.anim_set));
  const AnimClip* clip = def ? def->get_animation(u32(f.animation), 0) : nullptr;
  return clip ? u32(clip->get_duration()) : 0;
}

// The unsigned difference stays right when the millisecond counter wraps round between start and
// now.
bool Walker::anim_finished(u32 now) const { return now - f.anim_start >= anim_duration(); }

// ---- saved form ----

void Walker::write_record(ByteWriter& w) const {
  state().write(w);
  proxy.write(w);
  // A copy, so that route_slot can tell the reader whether a route follows without changing the
  // live walker.
  WalkerFields out = f;
  out.route_slot = route_ ? 1 : 0;
  out.write(w);
  followers_.save(w);
  if (route_) route_->write(w);
}

bool Walker::read_record(ByteReader& r, const PathNodes* graph) {
  WorldObjectState s;
  WalkerProxy p;
  WalkerFields in;
  if (!s.read(r) || !p.read(r) || !in.read(r)) return false;
  const u8 slot = u8((in.flags & WalkerFields::kSlotMask) >> WalkerFields::kSlotShift);
  // Stored slots run from 0 for unknown to 4 for slot 3; anything higher can't have come from
  // formation_slot.
  if (in.kind < kSingle || in.kind > kFollower || slot > 4 || in.route_slot > 1) return false;
  DynArray list(sizeof(u32), kFollowerGrowth);
  // Read again into the walker's own list once all is read, capacity and
  // all, so that it saves again as it was.
  ByteReader followers_at = r;
  // This first pass checks the list and moves the reader on to the route.
  if (!list.load(r) || list.element_size() != sizeof(u32)) return false;
  NodeStack* stack = nullptr;
  if (in.route_slot) {
    // Routes are found on the city's road graph (a loaded city's may be
    // its own saved one, holding nodes the map's graph has not).
    if (const City* c = graph ? nullptr : city_array[in.city]; c && c->road_system) graph = c->road_system->get_graph();
    // Last resort when neither the caller nor the city's road system supplies a graph: the path
    // nodes of the map object under the saved position.
    if (!graph)
      if (const City* c = city_array[in.city]; c && c->get_city_map())
        if (const CityMapNode* under = c->get_city_map()->find_object_at(s.x, s.y, s.z)) graph = under->path_nodes;
    if (!graph) return false;
    stack = new NodeStack();
    if (!stack->read(r, *graph)) {
      // The new stack has no other owner yet, so it must be deleted here before giving up.
      delete stack;
      return false;
    }
  }
  set_state(s);
  proxy.walker = p.walker;
  proxy.set_state(p.state());
  f = in;
  // Only a marker in the saved form; in a live walker route_ itself tells whether there is a
  // route.
  f.route_slot = 0;
  // Pointers are not saved, and the old ones may belong to another place, so they have to be found
  // again after loading.
  map_object = nullptr;
  city_map = nullptr;
  followers_.load(followers_at);
  // Passing null is meant too: a walker saved without a route drops any it held before.
  attach_route(stack);
  return true;
}
