/*
 * Works out what one recipe ingredient costs. cost calls value, which calls base_price, and value
 * and base_price both ask supplier_entry whether the record's supplier lists the ingredient: if so
 * the supplier's price counts and quality no longer scales it, else the ingredient table's price
 * does. Nothing is cached, so a changed field or table shows in the next call.
 */
#include "game/ingredient.h"

#include "core/misc.h"
#include "game/tables/ingred_res.h"
#include "game/tables/supplier_res.h"

// The fields follow each other without gaps; the one-byte `costed` at 16 ends the 17 bytes.
#define KV_INGREDIENT_LAYOUT(F, Z) \
  F(0, ingredient)                 \
  F(2, record)                     \
  F(6, quality)                    \
  F(10, price_factor)              \
  F(14, supplier)                  \
  F(16, costed)
KV_RECORD_DEFINE(Ingredient, Ingredient::kSize, KV_INGREDIENT_LAYOUT)

void Ingredient::set(u16 ingredient_id, i32 quality_value, float factor, u8 counted, u16 supplier_id) {
  ingredient = ingredient_id;
  quality = quality_value;
  price_factor = factor;
  costed = counted;
  supplier = supplier_id;
}

const SupplierIngredient* Ingredient::supplier_entry() const {
  if (supplier < 1 || supplier > supplier_res.count()) return nullptr;
  const SupplierInfo& s = supplier_res[supplier];
  const i32 at = s.find_ingredient(ingredient);
  return at ? &s.get_ingredient(at) : nullptr;
}

i32 Ingredient::quality_percent() const {
  const SupplierIngredient* e = supplier_entry();
  return e ? e->quality : quality;
}

float Ingredient::base_price(i32 mode) const {
  if (mode != 1 && mode != 2) return 0;
  // A saved game may name an ingredient the table no longer has: no price.
  const bool known = ingred_res.has_id(ingredient);
  const float first = known ? ingred_res[ingredient].purchase_price : 0;
  const float second = known ? ingred_res[ingredient].portion_price : 0;
  if (const SupplierIngredient* e = supplier_entry()) {
    // With table prices 2.00 and 0.50 and a supplier price of 3.00, mode 1 gives 3.00 and mode 2
    // gives 3.00 * 0.25 = 0.75.
    if (mode == 1) return e->price;
    // Without a first price the second cannot be scaled to it.
    return first == 0 ? e->price : e->price * (second / first);
  }
  return mode == 1 ? first : second;
}

float Ingredient::value(i32 mode) const {
  if (supplier_entry()) return base_price(mode);
  // A price of 3.00 at quality 80 becomes 3.00 * 4 / 3 = 4.00.
  return base_price(mode) * (float(quality_percent()) / 100.0f * 5.0f) / 3.0f;
}

float Ingredient::cost(i32 mode) const { return Misc::round_cents(value(mode) * price_factor); }
