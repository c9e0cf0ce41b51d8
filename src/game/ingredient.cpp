#include "game/ingredient.h"

#include "core/misc.h"
#include "game/seams/game_food_seam.h"
#include "game/supplier_res.h"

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
  GameFoodSeam& food = game_food_seam();
  if (mode != 1 && mode != 2) return 0;
  if (const SupplierIngredient* e = supplier_entry()) {
    if (mode == 1) return e->price;
    const float first = food.ingredient_first_price(ingredient);
    // Without a first price the second cannot be scaled to it.
    return first == 0 ? e->price : e->price * (food.ingredient_second_price(ingredient) / first);
  }
  return mode == 1 ? food.ingredient_first_price(ingredient) : food.ingredient_second_price(ingredient);
}

float Ingredient::value(i32 mode) const {
  if (supplier_entry()) return base_price(mode);
  return base_price(mode) * (float(quality_percent()) / 100.0f * 5.0f) / 3.0f;
}

float Ingredient::cost(i32 mode) const { return Misc::round_cents(value(mode) * price_factor); }
