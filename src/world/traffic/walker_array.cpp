// The walker array: settings, adding and deleting, the per-frame pass,
// making the walkers of a visitor or a party, routing a party to a
// restaurant, the vanishing test and sending walkers home.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_map>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/tables/game_play_res.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/item_door.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace {

// City walker lists keep 16-bit counts.
constexpr size_t kCityWalkerLimit = 32767;

float walker_setting(const char* key, const char* format, float* second) {
  const char* text = game_play_res.value("WALKER", key);
  float a = 0, b = 0;
  const int want = second ? 2 : 1;
  if (!text || std::sscanf(text, format, &a, &b) != want) err.fatal("GAMEPLAY.RES: WALKER %s does not convert", key);
  if (second) *second = b;
  return a;
}

// The road piece both ends of `link` belong to, 0 for none.
i16 shared_piece(const PathLink& link) { return link.common_owner(); }

}  // namespace

Firm* restaurant_of(u32 occupier) {
  if (!occupier || occupier_array.is_deleted(i32(occupier))) return nullptr;
  Occupier* o = occupier_array[i32(occupier)];
  return o ? o->as_firm() : nullptr;
}

bool firm_accepts_walk_ins(u16 firm) {
  const Firm* f = restaurant_of(firm);
  return f && f->accepts_walk_ins();
}

// ---- door queue ----

void Walker::queue_at_door(u16 firm) {
  FirmDoorPlace door;
  if (!firm_door_place(firm, door)) return;
  firm_door_add_walker(firm, i32(f.record_no));
  f.door = u32(door.recno);
}

void Walker::leave_door_queue() {
  if (!f.door) return;
  // A walker queues on its way in or on its way out.
  firm_door_remove_walker(f.entering ? f.entering : f.waiting_at, i32(f.record_no));
  f.door = 0;
}

// ---- array ----

void WalkerArray::init() {
  speed_low = walker_setting("speed", "%f-%f", &speed_high);
  turn_rate = walker_setting("speedR", "%f", nullptr);
}

u32 WalkerArray::add(u16 city) {
  City* c = city_array[city];
  if (c && c->walkers.size() >= kCityWalkerLimit) return 0;
  Walker* w = new Walker();
  const u32 recno = u32(walkers_.add(w));
  forget_due(recno);
  w->f.record_no = recno;
  w->proxy.walker = recno;
  w->f.city = city;
  if (c) c->add_walker(recno);
  return recno;
}

void WalkerArray::destroy(u32 recno, bool unlist) {
  Walker* w = walkers_.get(i32(recno));
  if (!w) return;
  if (w->f.proxy_actor) view_api().release_city_actor(w->f.proxy_actor);
  if (w->f.actor) view_api().release_city_actor(w->f.actor);
  w->f.proxy_actor = w->f.actor = 0;
  if (unlist)
    if (City* c = city_array[w->f.city]) c->remove_walker(recno);
  w->leave_door_queue();
  w->deinit();
  walkers_.remove(i32(recno));
  forget_due(recno);
  delete w;
}

void WalkerArray::del(u32 recno) { destroy(recno, !bulk_removal_); }

void WalkerArray::end_bulk_removal(City& city) {
  bulk_removal_ = false;
  city.remove_walkers([this](u32 n) { return walkers_.get(i32(n)) == nullptr; });
}

void WalkerArray::deinit() {
  for (i32 n = walkers_.size(); n >= 1; --n) {
    Walker* w = walkers_.get(n);
    if (!w) continue;
    w->deinit();
    walkers_.remove(n);
    delete w;
  }
  walkers_.slots().clear(1);
  flagged_.clear();
  done_.clear();
  due_.clear();
}

void WalkerArray::process() {
  if (sys.speed == 0) return;
  // A walker is done once marked, and marked only before its turn here or
  // through note_done: the ones found done after their turn and the ones
  // noted are every walker a second pass over all would find.
  const bool kept = !visitor_array.plain_passes;
  const u32 now = sys.game_ms;
  if (kept && due_.size() <= size_t(walkers_.size())) due_.resize(size_t(walkers_.size()) + 1);
  for (i32 n = walkers_.size(); n >= 1; --n) {
    // Not due: its move would return at once, and it is not done.
    if (kept && due_[size_t(n)].delay && now - due_[size_t(n)].last < due_[size_t(n)].delay) continue;
    // The walkers lie apart in memory: the fields each turn reads first are
    // fetched a few walkers ahead.
    if (n > kFetchAhead)
      if (const Walker* later = walkers_.get(n - kFetchAhead)) {
        __builtin_prefetch(&later->f.flags);
        __builtin_prefetch(&later->f.update_delay);
      }
    Walker* w = walkers_.get(n);
    if (!w) continue;
    if (!w->is_done()) w->process_move();
    if (const Walker* after = walkers_.get(n); after && after->is_done())
      done_.push_back(u32(n));
    else if (kept && after && size_t(n) < due_.size())
      due_[size_t(n)] = {after->f.last_update, after->f.update_delay};
  }
  if (done_.empty()) return;
  // One compaction per city keeps the lists' order at linear cost.
  std::sort(done_.begin(), done_.end(), std::greater<>());
  done_.erase(std::unique(done_.begin(), done_.end()), done_.end());
  std::vector<u16> cities;
  for (const u32 n : done_) {
    Walker* w = walkers_.get(i32(n));
    if (!w || !w->is_done()) continue;
    if (std::find(cities.begin(), cities.end(), w->f.city) == cities.end()) cities.push_back(w->f.city);
    destroy(n, false);
  }
  done_.clear();
  for (u16 city : cities)
    if (City* c = city_array[city]) c->remove_walkers([this](u32 n) { return walkers_.get(i32(n)) == nullptr; });
}

u32 WalkerArray::create_for_visitor(PathNode* node, u32 visitor) {
  Visitor* v = visitor_array[i32(visitor)];
  if (!v) return 0;
  City* c = city_array[v->f.city];
  if (!c || roads::piece_count(*c) == 0 || v->f.unit || v->f.walker) return 0;
  VisitorParty* party = v->party;
  if (party) {
    for (u32 i = 0; i < party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
      const Visitor* m = visitor_array[i32(party->members[i].visitor)];
      if (m && (m->f.unit || m->f.walker)) return 0;
    }
  }
  const u32 lead_no = add(v->f.city);
  Walker* lead = walkers_.get(i32(lead_no));
  if (!lead) return 0;
  if (party) {
    if (!lead->init(Walker::kLeader, visitor, node)) {
      del(lead_no);
      v->f.walker = 0;
      return 0;
    }
    for (u32 i = 0; i < party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
      Visitor* m = visitor_array[i32(party->members[i].visitor)];
      if (!m || !m->f.follower) continue;
      const u32 n = add(v->f.city);
      Walker* w = walkers_.get(i32(n));
      if (!w) continue;
      w->init(Walker::kFollower, m->f.record_no, node);
      m->f.walker = n;
      lead->add_follower(n);
    }
    lead->centre_formation();
  } else if (!lead->init(Walker::kSingle, visitor, node)) {
    del(lead_no);
    v->f.walker = 0;
    return 0;
  }
  v->f.walker = lead_no;
  return lead_no;
}

u32 WalkerArray::create_at_emitter(u16 emitter, u32 visitor) {
  const WalkerEmitter* e = walker_emitter_array[emitter];
  if (!e || !e->spawn_hidden()) return 0;
  return create_for_visitor(e->find_spawn_node(), visitor);
}

void WalkerArray::collect_spawn_nodes(std::vector<PathNode*>& list, float budget, const PathLink* link, u8 skip_visible,
                                      const RoadPieceArray* pieces) {
  SpawnSearchDone done;
  collect_spawn_nodes_from(list, budget, link, skip_visible, pieces, done);
}

// Passing over crossings and visible pieces, the search walks every path
// within the budget, back and forth along two-way links: exponential in the
// budget. A search from a link adds nothing once one from that link with at
// least as much budget has run to its end (every node it could add was
// added then or earlier), so it is left out: the same list, in linear time.
void WalkerArray::collect_spawn_nodes_from(std::vector<PathNode*>& list, float budget, const PathLink* link,
                                           u8 skip_visible, const RoadPieceArray* pieces, SpawnSearchDone& done) {
  if (budget <= 0 || !link) return;
  if (const auto it = done.find(link); it != done.end() && it->second >= budget) return;
  PathNode* s = link->a;
  // Every step takes at least one unit, so zero-length links cannot loop.
  const float rest = budget - std::max(1.0f, link->length);
  for (i16 i = 0; i < s->link_count; ++i) {
    const PathLink* k = s->link_list[i];
    if (!k || k == link || k->b != s || k->a == s) continue;
    if (pieces) {
      const RoadPiece* piece = pieces->get_piece(shared_piece(*k));
      if (piece && (piece->is_intersection_model() || (skip_visible && piece->in_view()))) {
        collect_spawn_nodes_from(list, rest, k, skip_visible, pieces, done);
        continue;
      }
    }
    auto at = std::lower_bound(list.begin(), list.end(), k->a,
                               [](const PathNode* a, const PathNode* b) { return a->number < b->number; });
    if (at != list.end() && (*at)->number == k->a->number) continue;
    list.insert(at, k->a);
    collect_spawn_nodes_from(list, rest, k, skip_visible, pieces, done);
  }
  float& best = done.try_emplace(link, budget).first->second;
  best = std::max(best, budget);
}

u32 WalkerArray::send_to_restaurant(u16 firm, u32 visitor) {
  Visitor* v = visitor_array[i32(visitor)];
  if (!v) return 0;
  v->f.will_go = 1;
  if (v->party) {
    for (u32 i = 0; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
      Visitor* m = visitor_array[i32(v->party->members[i].visitor)];
      if (!m || m == v) continue;
      m->f.will_go = 1;
      m->f.target_firm = v->f.target_firm;
    }
  }
  // Every member may come as a special customer.
  bool leader_seen = false;
  for (u32 i = 0; v->party && i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
    Visitor* m = visitor_array[i32(v->party->members[i].visitor)];
    if (!m) continue;
    leader_seen = leader_seen || m == v;
    m->assign_special_customer();
  }
  if (!leader_seen) v->assign_special_customer();
  const Firm* f = restaurant_of(firm);
  City* c = city_array[v->f.city];
  PathNodes* graph = c && c->road_system ? c->road_system->get_graph() : nullptr;
  PathNode* entry = f && graph && f->street_entry_node ? graph->get_node(i32(f->street_entry_node)) : nullptr;
  if (!entry || entry->link_count < 1 || !entry->link_list[0]) return 0;
  const PathLink* first = entry->link_list[0];
  std::vector<PathNode*> nodes;
  collect_spawn_nodes(nodes, kSpawnReach, first, 1, c->road_system);
  PathNode* spawn = nullptr;
  if (!nodes.empty()) {
    spawn = nodes[size_t(misc.random(i32(nodes.size())))];
  } else {
    collect_spawn_nodes(nodes, kSpawnReach, first, 0, nullptr);
    const Camera3D& cam = view_focus().camera;
    float best = -1;
    for (PathNode* n : nodes) {
      const float dx = n->pos.x - cam.x, dy = n->pos.y - cam.y, dz = n->pos.z - cam.z;
      const float d = dx * dx + dy * dy + dz * dz;
      if (d > best) best = d, spawn = n;
    }
  }
  if (!spawn) return 0;
  auto route = std::make_unique<NodeStack>();
  PathNode* last = nullptr;
  graph->find_route(spawn->pos, entry->pos, *route, 0.0f, kRouteBudget, last);
  if (route->peek(0) != spawn || route->get_count() < 1 || route->peek(route->get_count()) != entry) return 0;
  const u32 lead = create_for_visitor(spawn, visitor);
  if (!lead) return 0;
  walkers_.get(i32(lead))->set_route(route.release());
  return lead;
}

bool WalkerArray::can_remove(u32 recno) const {
  // Every test is without effect, so the walker's own fields go first:
  // most walkers fail on them without a look at their visitor. A delay the
  // walker's last move left (the packed copy) fails without a look at it.
  if (recno < due_.size() && due_[recno].delay && due_[recno].delay <= kRemovableDelay) return false;
  const Walker* w = walkers_.get(i32(recno));
  if (!w || w->f.kind == Walker::kFollower || w->f.entering || w->f.update_delay <= kRemovableDelay) return false;
  if (!city_array[w->f.city]) return false;
  if ((w->f.actor && view_api().city_actor_in_view(w->f.actor)) ||
      (w->f.proxy_actor && view_api().city_actor_in_view(w->f.proxy_actor)))
    return false;
  const Visitor* v = w->get_visitor();
  if (w->f.kind == Walker::kLeader && v && v->party && v->party->member_count != u32(w->follower_count() + 1))
    return false;
  return !(v && v->f.target_firm && firm_accepts_walk_ins(v->f.target_firm));
}

namespace {

bool sent_home_unseen(const Visitor* v) { return v && (v->f.scripted || v->f.special_customer); }

}  // namespace

void WalkerArray::watch_flagged(u32 recno) {
  if (std::find(flagged_.begin(), flagged_.end(), recno) == flagged_.end()) flagged_.push_back(recno);
}

bool WalkerArray::flagged_removable(u16 city) {
  bool found = false;
  for (size_t i = flagged_.size(); i-- > 0;) {
    const u32 n = flagged_[i];
    const Walker* w = walkers_.get(i32(n));
    if (!w || !sent_home_unseen(w->get_visitor())) {
      flagged_[i] = flagged_.back();
      flagged_.pop_back();
      continue;
    }
    found = found || (w->f.city == city && can_remove(n));
  }
  return found;
}

void WalkerArray::refile_loaded() {
  flagged_.clear();
  for (i32 n = 1; n <= walkers_.size(); ++n)
    if (walkers_.get(n)) flagged_.push_back(u32(n));
}

void WalkerArray::home_or_delete(Visitor& v) {
  v.release_special_customer(0);
  const u32 walker = v.f.walker;
  v.f.walker = 0;
  if (!v.f.home_emitter || walker_emitter_array.is_deleted(v.f.home_emitter))
    visitor_array.del(v.f.record_no);
  else
    v.wait_at_emitter(v.f.home_emitter);
  if (walkers_.get(i32(walker))) del(walker);
}

void WalkerArray::send_home(u32 recno) {
  Walker* w = walkers_.get(i32(recno));
  if (!w) return;
  Visitor* v = w->get_visitor();
  if (!v) {
    del(recno);
    return;
  }
  if (v->party && v->f.in_party) {
    Visitor* leader = v->get_party_leader();
    if (!leader) leader = v;
    if (VisitorParty* party = leader->party) {
      for (i32 i = i32(std::min<u32>(party->member_count, VisitorParty::kMaxMembers)) - 1; i >= 0; --i) {
        Visitor* m = visitor_array[i32(party->members[i].visitor)];
        if (m && m != leader && m->f.follower) home_or_delete(*m);
      }
    }
    home_or_delete(*leader);
    if (walkers_.get(i32(recno))) del(recno);
    return;
  }
  v->f.walker = recno;
  home_or_delete(*v);
}
