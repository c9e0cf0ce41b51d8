/*
 * Keeps the points where walkers enter and leave a city, with the visitors queued at each. An
 * emitter appends visitors to a slot list, and a visitor remembers its emitter and slot, so a
 * departure normally goes straight to its entry without a search. These back links hold emitter
 * record numbers, so they are kept only while the emitter stands in walker_emitter_array under its
 * own number. Whatever makes them doubtful clears exact_, and the next failed lookup then relinks
 * the whole list. Saving writes the entries without holes, so slots are numbered anew on loading.
 */
#include "world/traffic/walker_emitter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "api/view_api.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"

WalkerEmitterArray walker_emitter_array;

// The offsets are packed: the four-byte weight starts at 13, unaligned, and the flag at 17 ends
// the record at 18, which must stay equal to kSize.
#define KV_EMITTER_LAYOUT(F, Z) \
  F(0, record_no) F(2, city) F(4, x) F(8, y) F(12, type) F(13, capacity_weight) F(17, flag)
KV_RECORD_DEFINE(WalkerEmitterFields, WalkerEmitterFields::kSize, KV_EMITTER_LAYOUT)

namespace {
// The lookups prepared ahead and the later node search must use the same kind.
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

// ---- waiting list ----

u32 WaitingList::slot_at(i32 position) const {
  // The bounds check guarantees that the descent below ends on a live slot, and it also covers the
  // empty tree.
  if (position < 1 || position > live_) return 0;
  const size_t capacity = tree_.size() - 1;
  size_t at = 0, top = 1;
  while (top * 2 <= capacity) top *= 2;
  // Walks down the count tree, skipping each range that holds fewer entries than are still wanted.
  // With slots 1, 3 and 4 live and 2 a hole, position 2 skips slots 1-2 (one entry), leaves 1 to
  // find, does not skip slot 3 and answers 3.
  for (size_t step = top; step > 0; step /= 2)
    if (at + step <= capacity && tree_[at + step] < position) at += step, position -= tree_[at];
  return u32(at + 1);
}

u32 WaitingList::append(u32 visitor) {
  slots_.push_back(visitor);
  live_slot_.push_back(1);
  ++live_;
  const size_t slot = slots_.size() - 1;
  // The slot is already marked live, so a rebuild counts it by itself; only the other branch has
  // to add one to each range covering it. Doubling keeps rebuilds rare.
  if (slot >= tree_.size())
    rebuild(2 * slot);
  else
    for (size_t i = slot; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  return u32(slot);
}

void WaitingList::erase_slot(u32 slot) {
  // Refusing a hole keeps live_ and the tree from being counted down twice for one entry.
  if (slot < 1 || slot >= slots_.size() || !live_slot_[slot]) return;
  live_slot_[slot] = 0;
  --live_;
  for (size_t i = slot; i < tree_.size(); i += i & (~i + 1)) --tree_[i];
}

std::vector<u32> WaitingList::entries() const {
  std::vector<u32> out;
  out.reserve(size_t(live_));
  for (size_t i = 1; i < slots_.size(); ++i)
    if (live_slot_[i]) out.push_back(slots_[i]);
  return out;
}

void WaitingList::assign(const std::vector<u32>& visitors) {
  slots_.assign(1, 0);
  slots_.insert(slots_.end(), visitors.begin(), visitors.end());
  live_slot_.assign(slots_.size(), 1);
  live_slot_[0] = 0;
  live_ = i32(visitors.size());
  rebuild(std::max<size_t>(64, visitors.size()));
}

void WaitingList::rebuild(size_t capacity) {
  tree_.assign(capacity + 1, 0);
  for (size_t i = 1; i < slots_.size(); ++i) tree_[i] = live_slot_[i];
  // Each range passes its sum to the next larger one that contains it. Going upwards, a sum is
  // complete before it is passed on, so the build is linear.
  for (size_t i = 1; i <= capacity; ++i)
    if (const size_t up = i + (i & (~i + 1)); up <= capacity) tree_[up] += tree_[i];
}

// ---- the emitter's list ----

bool WalkerEmitter::filed() const { return f.record_no && walker_emitter_array[f.record_no] == this; }

// Appends first and links afterwards, so the visitor's link names its newest entry. An earlier
// entry stays in its list and is only marked through exact_.
void WalkerEmitter::add_waiting(u32 visitor) {
  const u32 slot = waiting_.append(visitor);
  Visitor* v = visitor_array[i32(visitor)];
  if (!v || !filed()) {
    exact_ = false;
    return;
  }
  // The entry it had (here or at another emitter) is no longer its last.
  if (WalkerEmitter* o = walker_emitter_array[v->waiting_emitter]; o && o->waiting_.at_slot(v->waiting_slot) == visitor)
    o->exact_ = false;
  v->waiting_emitter = f.record_no;
  v->waiting_slot = slot;
}

// Slots are visited in ascending order, so a visitor listed twice ends up linked to its last
// entry, and exact_ stays false for the sake of the earlier one.
void WalkerEmitter::relink() {
  if (!filed()) return;
  exact_ = true;
  for (u32 s = 1; s < waiting_.slot_end(); ++s) {
    const u32 no = waiting_.at_slot(s);
    if (!no) continue;
    Visitor* v = visitor_array[i32(no)];
    if (!v) {
      exact_ = false;
      continue;
    }
    if (WalkerEmitter* o = walker_emitter_array[v->waiting_emitter]; o && o->waiting_.at_slot(v->waiting_slot) == no) {
      if (o == this && v->waiting_slot < s) exact_ = false;  // a second entry
      if (o != this) o->exact_ = false;
    }
    v->waiting_emitter = f.record_no;
    v->waiting_slot = s;
  }
}

void WalkerEmitter::erase_slot(u32 slot) {
  waiting_.erase_slot(slot);
  if (!waiting_.wants_squeeze()) return;
  // Squeezing renumbers the slots but keeps the order, so positions stay valid while the visitors'
  // slots do not; relink has to follow at once.
  waiting_.assign(waiting_.entries());
  relink();
}

void WalkerEmitter::remove_waiting(i32 position) {
  if (const u32 slot = waiting_.slot_at(position)) erase_slot(slot);
}

void WalkerEmitter::remove_visitor(Visitor& v) {
  const u32 no = v.f.record_no;
  if (!filed()) {
    // Without a record number in the array there are no links to follow, so the list is searched
    // from its end, which finds the last entry first.
    for (i32 i = waiting_count(); i >= 1; --i)
      if (waiting_no(i) == no) return remove_waiting(i);
    return;
  }
  // The first attempt trusts the link. If it misses and exact_ is false, the links are rewritten
  // and the second attempt decides.
  for (i32 attempt = 0; attempt < 2; ++attempt) {
    if (v.waiting_emitter == f.record_no && waiting_.at_slot(v.waiting_slot) == no) {
      // Cleared before the erase, because a squeeze in there may relink the visitor to another
      // entry it still has.
      v.waiting_emitter = 0;
      return erase_slot(v.waiting_slot);
    }
    if (exact_) return;
    relink();
  }
}

void WalkerEmitter::clear_waiting() {
  waiting_.clear();
  exact_ = true;
}

u32 WalkerEmitter::waiting_no(i32 position) const { return waiting_.at_slot(waiting_.slot_at(position)); }

Visitor* WalkerEmitter::get_waiting(i32 position) const { return visitor_array[i32(waiting_no(position))]; }

i32 WalkerEmitter::population_share() const {
  if (f.capacity_weight == 0) return 0;
  const City* c = city_array[f.city];
  if (!c) return 0;
  u64 total = 0;
  for (u16 no : c->walker_emitters)
    if (const WalkerEmitter* e = walker_emitter_array[no]) total += e->f.capacity_weight;
  // This weight is not 0 here, so a zero total means the city does not list this emitter. Shares
  // round down: three equal emitters in a city of 1000 get 333 each.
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

// Needs a spawn node with an owning piece; one owner whose actor is in view is enough to refuse.
// An owner without a piece or actor does not count as visible.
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
  const std::vector<u32> waiting = waiting_.entries();
  DynArray list(sizeof(u32), kWaitingGrowth);
  list.reserve_steps(i32(waiting.size()));
  for (u32 no : waiting) list.add(&no);
  list.save(w);
}

bool WalkerEmitter::read_record(ByteReader& r) {
  WalkerEmitterFields in;
  if (!in.read(r) || in.type < kCommercial || in.type > kTourist) return false;
  DynArray list(sizeof(u32), kWaitingGrowth);
  if (!list.load(r) || list.element_size() != sizeof(u32)) return false;
  // The fields are taken over only after the list has loaded, so a refused record leaves the
  // emitter as it was.
  f = in;
  std::vector<u32> entries(size_t(list.size()));
  for (i32 i = 1; i <= list.size(); ++i) std::memcpy(&entries[size_t(i - 1)], list.element_ptr(i), sizeof(u32));
  waiting_.assign(entries);
  // The visitors learn their slots at the first departure.
  exact_ = false;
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
  // The loop above reads the list, so it can be emptied only now.
  e->clear_waiting();
  emitters_.remove(recno);
  delete e;
}

namespace {
constexpr SlotFrame kWalkerEmitterFrame{2};
}  // namespace

bool WalkerEmitterArray::write(ByteWriter& w) const {
  return emitters_.write_frame(w, kWalkerEmitterFrame, [&](const WalkerEmitter& e) { e.write_record(w); });
}

bool WalkerEmitterArray::read(ByteReader& r) {
  return emitters_.read_frame_or_release(
      r, kWalkerEmitterFrame,
      [&](i32, u16) -> WalkerEmitter* {
        auto e = std::make_unique<WalkerEmitter>();
        // Cities must be loaded before this section. A refused emitter is freed by the unique_ptr;
        // an accepted one passes to the array.
        return e->read_record(r) && city_array[e->f.city] ? e.release() : nullptr;
      },
      [](const WalkerEmitter& e) { return i32(e.f.record_no); }, [](WalkerEmitter* e) { delete e; });
}

// Unlike del, this leaves the cities' lists and the visitors' emitter numbers alone. The
// destructor runs it too.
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
