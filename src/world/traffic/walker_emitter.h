#pragma once
// Walker emitters, global `walker_emitter_array`: points of a city map where
// pedestrians come from and go back to (homes, offices, factories, shops,
// hotels), each with the visitors waiting there.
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

class WalkerEmitter {
 public:
  enum Type : u8 { kCommercial = 1, kFactory = 2, kShopping = 3, kResidential = 4, kTourist = 5 };
  static constexpr i32 kWaitingGrowth = 40;
  static constexpr u32 kDefaultWeight = 100;

  WalkerEmitter() : waiting_(sizeof(u32), kWaitingGrowth) {}

  void init(u16 city, float x, float y);
  // The type of a city file's type character ("c", "f", "s", "t"; any
  // other residential).
  static u8 type_of_char(char c);
  void add_waiting(u32 visitor) { waiting_.add(&visitor); }
  void remove_waiting(i32 position);
  Visitor* get_waiting(i32 position) const;
  u32 waiting_no(i32 position) const;
  i32 waiting_count() const { return waiting_.size(); }
  void clear_waiting() { waiting_.clear(1); }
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
  DynArray waiting_;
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

 private:
  ObjectArray<WalkerEmitter> emitters_;
};

extern WalkerEmitterArray walker_emitter_array;
