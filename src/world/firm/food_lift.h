#pragma once
// A food lift: one shaft through every storey of a restaurant, with one
// food-lift item per storey. The kitchen porter puts dishes in on one
// storey and the waiter takes them out on another; `maxOrder` caps the
// dishes waiting in one lift.
#include "core/dyn_array.h"
#include "core/object_array.h"
#include "world/firm/firm_types.h"
#include "world/firm/item.h"

class ByteReader;
class ByteWriter;
class Plane;

// While set, a food-lift item asks its lift whether it is in use; the lift
// clears it while it asks its own items, so that the two do not ask each
// other without end.
extern bool food_lift_in_use_guard;
// Dishes that may wait in one lift (FOODLIFT maxOrder).
extern u16 food_lift_max_order;
void load_food_lift_settings();

// The storey part of a food lift (item class 9).
class ItemFoodLift : public Item {
 public:
  static constexpr i16 kGroundType = 66, kUpperType = 67;

  ItemFoodLift* as_food_lift() override { return this; }
  // With a mesh: its "DUMBWALL" materials take the wall texture of the
  // item's room, else of its storey; nothing when neither names a texture
  // of the wall table.
  void apply_wall_texture(Plane* mesh);
  // The item's image, then the lift's record number.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  u16 food_lift = 0;
};

class FoodLift {
 public:
  static constexpr i32 kItemStep = 2;

  void add_item(i32 item) { items.add(&item); }
  void remove_item(i32 i) { items.remove(i); }
  i32 item_count() const { return items.size(); }
  i32 item_recno(i32 i) const;
  // The food-lift item at position i (1-based); null when it is gone.
  ItemFoodLift* get_item(i32 i) const;
  void set_firm(u16 occupier) { firm_recno = occupier; }
  // Orders of the restaurant that wait in this lift (states 2 and 3).
  i16 count_waiting_orders() const;
  // Busy while a dish waits in it or a unit uses any of its items.
  bool is_busy() const;
  void deinit() {}

  // The two words, then the item list's image.
  void write(ByteWriter& w) const;
  bool read(ByteReader& r);

  u16 recno = 0;
  u16 firm_recno = 0;  // the restaurant's occupier record
  DynArray items{4, kItemStep};
};

class FoodLiftArray {
 public:
  static constexpr i32 kGrowthStep = 10;
  // The most lifts the saved section can number.
  static constexpr i32 kMaxLifts = 32767;

  FoodLiftArray() = default;
  ~FoodLiftArray() { deinit(); }
  FoodLiftArray(const FoodLiftArray&) = delete;
  FoodLiftArray& operator=(const FoodLiftArray&) = delete;

  // A new lift listed with the restaurant; its record number, 0 when the
  // array is full.
  i32 add(u16 firm_occupier);
  // Takes the lift off its restaurant's list and deletes it.
  void del(i32 recno);
  FoodLift* operator[](i32 recno) const { return slots_.get(recno); }
  bool is_deleted(i32 recno) const { return slots_.is_deleted(recno); }
  i32 size() const { return slots_.size(); }
  void init() {}
  // Deletes every lift, last first, and forgets the freed slots.
  void deinit();

  // The slot frame (i16 count) over the lifts; its trailer keeps the free
  // slots' order.
  bool write(ByteWriter& w) const;
  // Replaces the array, all or nothing; refuses a lift whose record number
  // is not its slot and more slots than the section can number.
  bool read(ByteReader& r);

 private:
  ObjectArray<FoodLift> slots_{kGrowthStep};
};

extern FoodLiftArray food_lift_array;
