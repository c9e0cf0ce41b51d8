#pragma once
// The ingredient instances of the company recipes (global
// `ingredient_array`): each an `Ingredient` filed under a record number
// that stays the same for its life and is kept in the record itself.
#include "core/object_array.h"
#include "game/ingredient.h"

class ByteReader;
class ByteWriter;

class IngredientArray {
 public:
  IngredientArray() : slots_(388) {}
  ~IngredientArray() { deinit(); }
  IngredientArray(const IngredientArray&) = delete;
  IngredientArray& operator=(const IngredientArray&) = delete;

  // The record number of a new instance.
  i32 add(u16 ingredient, i32 quality, float amount, u8 in_use, u16 supplier);
  // A number outside the array or of a deleted instance does nothing.
  void del(i32 record);
  // Null for a deleted instance or a number outside the array.
  Ingredient* operator[](i32 record) const { return slots_.get(record); }
  bool is_deleted(i32 record) const { return slots_.is_deleted(record); }
  i32 size() const { return slots_.size(); }
  // Deletes every instance.
  void deinit();

  // A saved instance; false for an ingredient or a supplier outside the
  // loaded tables, so nothing indexes a table with it.
  static bool read_record(ByteReader& in, Ingredient& out);
  // The saved-game section: the slot frame (a u32 count) over the records;
  // false when the slots do not fit the count. The reader refuses a
  // damaged record or one filed under another number, the array left empty.
  bool write(ByteWriter& w) const;
  bool read(ByteReader& r);

 private:
  ObjectArray<Ingredient> slots_;
};

extern IngredientArray ingredient_array;
