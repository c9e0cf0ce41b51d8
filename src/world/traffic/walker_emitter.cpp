#include "world/traffic/walker_emitter.h"

#include "api/view_api.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"

WalkerEmitterArray walker_emitter_array;

#define KV_EMITTER_LAYOUT(F, Z) \
  F(0, record_no) F(2, city) F(4, x) F(8, y) F(12, type) F(13, capacity_weight) F(17, flag)
KV_RECORD_DEFINE(WalkerEmitterFields, WalkerEmitterFields::kSize, KV_EMITTER_LAYOUT)

namespace {
constexpr u32 kWalkerSpawnKind = 2;
}

void WalkerEmitter::init(u16 city, float x, float y) {
  f.city = city;
  f.x = x;
  f.y = y;
  f.type = kResidential;
  f.capacity_weight = kDefaultWeight;
  f.flag = 0;
}

u8 WalkerEmitter::type_of_char(char c) {
  switch (c) {
    case 'c':
      return kCommercial;
    case 'f':
      return kFactory;
    case 's':
      return kShopping;
    case 't':
      return kTourist;
    default:
      return kResidential;
  }
}

void WalkerEmitter::remove_waiting(i32 position) {
  if (position >= 1 && position <= waiting_.size()) waiting_.remove(position);
}

u32 WalkerEmitter::waiting_no(i32 position) const {
  if (position < 1 || position > waiting_.size()) return 0;
  return *static_cast<const u32*>(waiting_.element_ptr(position));
}

Visitor* WalkerEmitter::get_waiting(i32 position) const { return visitor_array[i32(waiting_no(position))]; }

i32 WalkerEmitter::population_share() const {
  if (f.capacity_weight == 0) return 0;
  const City* c = city_array[f.city];
  if (!c) return 0;
  u64 total = 0;
  for (u16 no : c->walker_emitters)
    if (const WalkerEmitter* e = walker_emitter_array[no]) total += e->f.capacity_weight;
  if (total == 0) return 0;
  // 64 bits: a million people times a weight of thousands overflows 32.
  return i32(u64(c->population) * f.capacity_weight / total);
}

PathNode* WalkerEmitter::find_spawn_node() const {
  City* c = city_array[f.city];
  CityMap* map = c ? c->get_city_map() : nullptr;
  return map ? map->find_path_node(kWalkerSpawnKind, f.x, f.y, 0) : nullptr;
}

void WalkerEmitterArray::prepare_spawn_lookup(CityMap& map) {
  for (i32 i = 1; i <= map.node_count(); ++i)
    if (CityMapNode* node = map.get_node(i); node && node->path_nodes)
      node->path_nodes->prepare_spawn_lookup(kWalkerSpawnKind);
}

bool WalkerEmitter::spawn_hidden() const {
  City* c = city_array[f.city];
  if (!c) return false;
  const PathNode* node = find_spawn_node();
  if (!node || node->owner[0] <= 0) return false;
  for (i16 owner : node->owner) {
    if (owner <= 0) continue;
    const RoadPiece* piece = c->road_system ? c->road_system->get_piece(owner) : nullptr;
    if (piece && piece->actor && view_api().city_actor_in_view(piece->actor)) return false;
  }
  return true;
}

void WalkerEmitter::write_record(ByteWriter& w) const {
  f.write(w);
  waiting_.save(w);
}

bool WalkerEmitter::read_record(ByteReader& r) {
  WalkerEmitterFields in;
  if (!in.read(r) || in.type < kCommercial || in.type > kTourist) return false;
  DynArray list(sizeof(u32), kWaitingGrowth);
  if (!list.load(r) || list.element_size() != sizeof(u32)) return false;
  f = in;
  waiting_.clear(1);
  for (i32 i = 1; i <= list.size(); ++i) waiting_.add(list.element_ptr(i));
  return true;
}

u16 WalkerEmitterArray::add(u16 city, float x, float y) {
  WalkerEmitter* e = new WalkerEmitter();
  e->init(city, x, y);
  const u16 recno = u16(emitters_.add(e));
  e->f.record_no = recno;
  if (City* c = city_array[city]) c->add_walker_emitter(recno);
  return recno;
}

void WalkerEmitterArray::del(u16 recno) {
  WalkerEmitter* e = emitters_.get(recno);
  if (!e) return;
  if (City* c = city_array[e->f.city]) c->remove_walker_emitter(recno);
  // A re-used slot would otherwise be named by visitors of the old one.
  for (i32 i = 1; i <= e->waiting_count(); ++i)
    if (Visitor* v = e->get_waiting(i); v && v->f.emitter == recno) v->f.emitter = 0;
  e->clear_waiting();
  emitters_.remove(recno);
  delete e;
}

void WalkerEmitterArray::deinit() {
  for (i32 n = emitters_.size(); n >= 1; --n) {
    WalkerEmitter* e = emitters_.get(n);
    if (!e) continue;
    e->clear_waiting();
    emitters_.remove(n);
    delete e;
  }
  emitters_.slots().clear(1);
}
