#pragma once
// Walker emitters, global `walker_emitter_array`: points of a city map where
// pedestrians come from and go back to (homes, offices, factories, shops,
// hotels), each with the visitors waiting there.
#include <vector>

#include "core/dyn_array.h"
#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/bytes.h"
#include "world/traffic/traffic_types.h"

class CityMap;
struct PathNode;

// The 18 bytes a saved emitter keeps before its waiting list.
struct WalkerEmitterFields {
  static constexpr u32 kSize = 18;
  u16 record_no = 0;
  u16 city = 0;
  float x = 0, y = 0;
  u8 type = 0;
  u32 capacity_weight = 0;
  u8 flag = 0;
  KV_RECORD_MEMBERS
};

// The waiting visitors in their order. A visitor who leaves leaves a hole
// in its slot rather than moving the later ones up, and a count tree over
// the slots finds the n-th waiting one: taking a visitor out of a long list
// costs a logarithm, not a shift of the list. Holes are squeezed out once
// they outnumber the entries.
class WaitingList {
 public:
  i32 size() const { return live_; }
  // The slot of the entry at `position` (1 = first), 0 outside.
  u32 slot_at(i32 position) const;
  // The visitor of a slot, 0 for a hole.
  u32 at_slot(u32 slot) const { return slot >= 1 && slot < slots_.size() && live_slot_[slot] ? slots_[slot] : 0; }
  // Appends and answers the entry's slot.
  u32 append(u32 visitor);
  void erase_slot(u32 slot);
  // The visitor numbers in order.
  std::vector<u32> entries() const;
  // Slots run 1..slot_end()-1.
  u32 slot_end() const { return u32(slots_.size()); }
  bool wants_squeeze() const { return slots_.size() > 64 && slots_.size() - 1 > 2 * size_t(live_); }
  void assign(const std::vector<u32>& visitors);
  void clear() { assign({}); }

 private:
  void rebuild(size_t capacity);
  std::vector<u32> slots_{0};  // slot 0 unused
  std::vector<u8> live_slot_{0};
  std::vector<i32> tree_{0};  // entries per slot range, over slots 1..capacity
  i32 live_ = 0;
};

class WalkerEmitter {
 public:
  enum Type : u8 { kCommercial = 1, kFactory = 2, kShopping = 3, kResidential = 4, kTourist = 5 };
  static constexpr i32 kWaitingGrowth = 40;
  static constexpr u32 kDefaultWeight = 100;

  void init(u16 city, float x, float y);
  // The type of a city file's type character ("c", "f", "s", "t"; any
  // other residential).
  static u8 type_of_char(char c);
  void add_waiting(u32 visitor);
  void remove_waiting(i32 position);
  // Takes out the last entry holding the visitor, if any.
  void remove_visitor(Visitor& v);
  Visitor* get_waiting(i32 position) const;
  u32 waiting_no(i32 position) const;
  i32 waiting_count() const { return waiting_.size(); }
  void clear_waiting();
  // The city's population x this weight / the weights of all its emitters.
  i32 population_share() const;
  PathNode* find_spawn_node() const;
  // Whether a walker may appear here without being seen.
  bool spawn_hidden() const;

  // The 18 bytes, then the waiting list's image. Reading refuses a type
  // outside 1..5 or a damaged list.
  void write_record(ByteWriter& w) const;
  bool read_record(ByteReader& r);

  WalkerEmitterFields f;

 private:
  void erase_slot(u32 slot);
  // Whether this is the emitter its record number names.
  bool filed() const;
  // Tells every waiting visitor its last slot here.
  void relink();

  WaitingList waiting_;
  // Whether every visitor listed here knows the slot of its last entry, so
  // that a visitor whose slot does not hold it is not waiting here. A list
  // read from a save, a duplicate entry or a missing visitor clears it
  // until the next relink.
  bool exact_ = true;
};

class WalkerEmitterArray {
 public:
  static constexpr i32 kGrowth = 20;

  WalkerEmitterArray() : emitters_(kGrowth) {}
  ~WalkerEmitterArray() { deinit(); }
  WalkerEmitterArray(const WalkerEmitterArray&) = delete;
  WalkerEmitterArray& operator=(const WalkerEmitterArray&) = delete;

  void init() {}
  // A residential emitter of weight 100, listed with its city.
  u16 add(u16 city, float x, float y);
  // Unlists it from its city; its waiting visitors are left with no
  // emitter.
  void del(u16 recno);
  void deinit();
  WalkerEmitter* operator[](i32 n) const { return emitters_.get(n); }
  bool is_deleted(i32 n) const { return emitters_.is_deleted(n); }
  i32 size() const { return emitters_.size(); }
  // The spawn lookups of every path graph of the map, built ahead of the
  // first departure.
  static void prepare_spawn_lookup(CityMap& map);

  // The saved section: the slot frame (i16 count) over write_record.
  bool write(ByteWriter& w) const;
  // Into an empty array; refuses an emitter under another record number or
  // of a city that is not live, keeping none of the section.
  bool read(ByteReader& r);

 private:
  ObjectArray<WalkerEmitter> emitters_;
};

extern WalkerEmitterArray walker_emitter_array;
