#pragma once
// One ingredient as a recipe uses it: which ingredient, bought from which
// supplier (or none), at what quality and price factor. The 17-byte record
// is what saved games hold for each slot of the ingredient array.
//
// A supplier that is not in the supplier table, or that does not list the
// ingredient, counts as no supplier.
#include "core/record_layout.h"
#include "platform/types.h"

struct SupplierIngredient;

struct Ingredient {
  static constexpr u32 kSize = 17;

  // The array's add stores the record number afterwards.
  void set(u16 ingredient_id, i32 quality_value, float factor, u8 counted, u16 supplier_id);
  // The supplier's quality for the ingredient, or the record's own.
  i32 quality_percent() const;
  // Mode 1: the first price, mode 2: the second (the supplier's price, and
  // that price scaled as the second price is to the first); 0 otherwise.
  float base_price(i32 mode) const;
  // The base price; bought without a supplier it is scaled by quality
  // (60 percent: as it is, 100: five thirds).
  float value(i32 mode) const;
  // The value times the price factor, in whole cents (halves away from 0).
  float cost(i32 mode) const;

  // The supplier's entry for the ingredient, null when there is none.
  const SupplierIngredient* supplier_entry() const;

  u16 ingredient = 0;
  u32 record = 0;
  i32 quality = 0;
  float price_factor = 0;
  u16 supplier = 0;
  u8 costed = 0;

  KV_RECORD_MEMBERS
};
