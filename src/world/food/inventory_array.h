#pragma once
// Ingredient stock held by units (global `inventory_array`): each
// `InventoryRecord` a quantity of one ingredient at one quality and price,
// filed under a record number that stays the same for its life.
#include <vector>

#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

struct InventoryRecord {
  static constexpr u32 kSize = 20;

  // The id goes to `other_id` for kind 0 and to `ingredient` for kind 1.
  void init(i16 kind_value, u16 id, float amount_value, u16 quality_value, float price, u16 holder_unit);

  u16 other_id = 0;
  u16 ingredient = 0;
  i16 kind = 0;
  float amount = 0;  // in purchase units
  u16 quality = 0;
  float unit_price = 0;  // paid per purchase unit
  u16 record = 0;
  u16 holder = 0;  // the unit's record number

  KV_RECORD_MEMBERS
};

class InventoryArray {
 public:
  // The most records one unit holds.
  static constexpr i32 kMaxHeld = 100;

  InventoryArray() : slots_(100) {}
  ~InventoryArray() { deinit(); }
  InventoryArray(const InventoryArray&) = delete;
  InventoryArray& operator=(const InventoryArray&) = delete;

  i32 add(i16 kind, u16 id, float amount, u16 quality, float unit_price, u16 holder);
  void del(i32 record);
  // The caller checks that the record holds the amount.
  void consume(i32 record, float amount);
  // Stock a unit receives into `held`, its own list: merged into the last
  // listed record of the same kind, id, quality and holder at the
  // amount-weighted mean price, else a new record appended to the list.
  // Returns the record, 0 when none matches and the list is full.
  i32 receive(std::vector<u16>& held, i16 kind, u16 id, float amount, u16 quality, float unit_price, u16 holder);

  InventoryRecord* operator[](i32 record) const { return slots_.get(record); }
  bool is_deleted(i32 record) const { return slots_.is_deleted(record); }
  i32 size() const { return slots_.size(); }
  void deinit();

  // A saved record; false for a kind other than 0 and 1 or an ingredient
  // outside the loaded table.
  static bool read_record(ByteReader& in, InventoryRecord& out);
  // The saved-game section: the slot frame (a i16 count) over the records;
  // false when the slots do not fit the count. The reader refuses a
  // damaged record or one filed under another number, the array left empty.
  bool write(ByteWriter& w) const;
  bool read(ByteReader& r);

 private:
  ObjectArray<InventoryRecord> slots_;
};

extern InventoryArray inventory_array;
