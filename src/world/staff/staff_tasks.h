#pragma once
// What the waiter, the kitchen porter and the receptionist share: the task
// record's extra bytes, the go-floor task, the carrying clips, the seat and
// desk score, the dish lists checked against reused food orders, and the
// guard that empties the unit array's scratch lists.
#include <vector>

#include "core/dyn_array.h"
#include "core/record_layout.h"
#include "platform/types.h"
#include "world/unit/unit_types.h"

struct FoodOrder;
class Firm;
class Floor;
class Item;
class UnitStaff;
struct UnitTaskTable;
class ByteReader;
class ByteWriter;

namespace staff_task {

// Bytes of the task record the staff classes keep.
inline constexpr i32 kStateAtDone = 0, kRetry = 1;
// An item the restaurant has switched off: no seat or desk counts while set.
inline constexpr u8 kItemDisabled = 0x01;
// The take-food place of a type-12 counter.
inline constexpr i32 kTakeFoodSlot = 1;
// Item kinds the three look for.
inline constexpr i16 kCounterType = 19, kPrepCounterType = 12, kSinkType = 21, kDishwasherType = 13;
// The opinion a guest forms of being served, watered or greeted.
inline constexpr i32 kServiceOpinion = 33;
inline constexpr i16 kLiftClass = 9, kStairClass = 17, kDeskClass = 15;
// Orders of their walks (the food-service ones are the orders' own).
inline constexpr i32 kOrderMove = 3, kOrderStairUp = 10, kOrderStairDown = 12, kOrderGreeting = 54, kOrderGreeted = 55;

u8& retry(Unit& u);
// A begin handler: the task's state and its state at order done.
void begin_at(Unit& u, i32 state);
// The class's order-done slot: the state kept, then the handler.
void order_done_step(Unit& u, const UnitTaskTable& table, i16 success);
// The class's process slot: nothing while the unit moves; a suspended task
// resumed when none runs; else the current task's handler.
void process_step(Unit& u, const UnitTaskTable& table);
// Suspends the current task and starts the go-floor task for the storey.
void start_go_floor(Unit& u, u32 go_floor_task, i32 storey_no);

// The go-floor task whose states are `first` and `first` + 1; its argument
// is the target storey number.
void go_floor_process(Unit& u, i32 first);
void go_floor_order_done(Unit& u, i32 first, i16 success);

// Minutes of the day since the minute, across midnight.
float minutes_since(float minute);
// Whether a load of the listed orders goes now: it fills the capacity, or
// the earliest was cooked at least `delay()` minutes ago (asked only then).
bool load_is_due(const DynArray& list, i32 capacity, float (*delay)());
// A walk with order 3 to a free spot of the storey (room -1: anywhere;
// kOpenFloor: in no room behind walls, or, asked to make way inside such a
// room, in that room first); order done with 0 when there is none.
inline constexpr i32 kOpenFloor = -2;
void walk_to_random_spot(Unit& u, i32 room);
// A free 2 x 2 block of the storey in no walled room: a room behind a door
// can be filled until nobody gets in or out, so the hall staff do not idle
// in one (the kitchen, the restrooms). Random tries, then a scan.
bool find_open_floor_spot(const Floor& fl, i32& out_x, i32& out_y);

// The customer forms opinion 33 of the staff member's service.
void form_service_opinion(Unit& staff, Unit* customer);

// ---- places ----
// The storey of the restaurant with that number; null when none.
Floor* floor_by_number(const Firm& firm, i32 storey_no);
i32 floor_number(u16 floor_recno);
// The first food-lift item of the storey; null when it has none.
Item* floor_lift_item(const Floor& floor);
// -256 x storeys apart - cells apart, measured from the unit on its own
// storey (or where the target's storey has no lift item), else from the
// lift item of the target's storey.
i32 place_score(const Unit& u, const Item& target);
bool item_disabled(const Item& item);
// The unit is live and not removed.
Unit* live_unit(i32 recno);

// The restaurant's dirty-dish count moved by n, kept within 16 bits.
void add_dirty_dishes(Firm& firm, i32 n);
// The i-th entry (1-based) of a scratch list of record numbers.
i32 scratch_at(const DynArray& list, i32 i);
void scratch_add(DynArray& list, i32 value);

// ---- carrying ----
// The second carried list holds a plate (item class 1 or 8, type 106 or 107).
bool carries_plate(const Unit& u);
// The carrying clip for an animation code; -1 when none replaces it.
i16 carry_anim_code(i16 code);
// The staff rule without a plate; with one, the carrying clip.
void update_carry_anim(UnitStaff& u);
// The item that shows the order: the dish's item, else the beverage's.
i32 order_item_kind(const FoodOrder& order);
// Without an order the right hand is emptied; with one, its item is held.
void show_dish_in_hand(Unit& u, const FoodOrder* order);

// trunc(pow(skill, p) x f + t) in 0..32,767; skill 0 with p not above 0
// gives f + t.
i16 capacity_of(float skill, float p, float f, float t);

// Empties the shared scratch lists when the step ends, however it ends.
struct ScratchGuard {
  ScratchGuard() = default;
  ScratchGuard(const ScratchGuard&) = delete;
  ScratchGuard& operator=(const ScratchGuard&) = delete;
  ~ScratchGuard();
};

// One dish taken on (10 bytes saved): the food order and its creation
// minute, which tells a reused order record apart.
struct DishRecord {
  static constexpr u32 kSize = 10;
  float stamp = 0;
  i16 order = 0;  // 0 once the order was found replaced
  i32 state = 0;  // 1 assigned, 2 being fetched, 3 in the hands, 4 being served
  // Null when the order is gone or was replaced (then `order` becomes 0).
  FoodOrder* get_order();
  KV_RECORD_MEMBERS
};

// A staff unit's dish list. `claim` is the order's field naming the unit.
class DishList {
 public:
  explicit DishList(u16 FoodOrder::*claim) : claim_(claim) {}
  // Records past a smaller capacity are removed; 0 leaves no list.
  void set_capacity(i16 n);
  i16 capacity() const { return capacity_; }
  i16 count() const { return count_; }
  bool exists() const { return !records_.empty(); }
  // False beyond the capacity.
  bool add(i32 order, float stamp, i32 unit);
  void remove(i32 i);
  // 1-based; null when out of range, gone or replaced, and with `check`
  // also when the order fails its validity test.
  DishRecord* get(i32 i, bool check);
  DishRecord* find(i32 state, bool check);
  // Its 1-based position, 0 when not held.
  i32 position(const DishRecord* d) const;
  void drop(bool stale_only);
  DishRecord& raw(i32 i) { return records_[size_t(i - 1)]; }
  DishRecord* records() { return records_.data(); }
  const DishRecord& raw(i32 i) const { return records_[size_t(i - 1)]; }
  // Reading a saved list: the records replace the list as they are.
  void assign(i16 capacity, const std::vector<DishRecord>& records);
  // The saved records after the block that names `count` and `capacity`.
  void write_records(ByteWriter& w) const;
  // Refuses a capacity below 0, more records than the capacity, records
  // without a list and a state outside 1..4; the list is left as it was.
  static bool read_records(ByteReader& r, u32 list_word, i16 count, i16 capacity, std::vector<DishRecord>& out);

 private:
  u16 FoodOrder::*claim_;
  std::vector<DishRecord> records_;
  i16 count_ = 0, capacity_ = 0;
};

}  // namespace staff_task
