/*
 * Owns the heap-allocated ingredient instances and files each under a slot number that is also
 * written into the instance. Recipes keep these numbers, not pointers, and delete their instances
 * through del. Saving and loading run through the slot frame, which checks the stored number
 * against the slot.
 */
#include "world/food/ingredient_array.h"

#include <memory>

#include "game/tables/ingred_res.h"
#include "game/tables/supplier_res.h"
#include "platform/bytes.h"

IngredientArray ingredient_array;

i32 IngredientArray::add(u16 ingredient, i32 quality, float amount, u8 in_use, u16 supplier) {
  auto* in = new Ingredient;
  in->set(ingredient, quality, amount, in_use, supplier);
  const i32 record = slots_.add(in);
  in->record = u32(record);
  return record;
}

void IngredientArray::del(i32 record) {
  Ingredient* in = slots_.get(record);
  if (!in) return;
  // The slot is emptied before the instance is freed, so a later lookup finds null and not a
  // dangling pointer.
  slots_.remove(record);
  delete in;
}

void IngredientArray::deinit() {
  for (i32 record = 1; record <= slots_.size(); ++record) del(record);
  slots_.slots().clear(1);
}

bool IngredientArray::read_record(ByteReader& in, Ingredient& out) {
  if (!out.read(in)) return false;
  return ingred_res.has_id(out.ingredient) && (out.supplier == 0 || supplier_res.has_id(out.supplier));
}

namespace {
constexpr SlotFrame kIngredientArrayFrame{4};
}  // namespace

bool IngredientArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, kIngredientArrayFrame, [&](const Ingredient& in) { in.write(w); });
}

bool IngredientArray::read(ByteReader& r) {
  return slots_.read_frame_or_release(
      r, kIngredientArrayFrame,
      [&](i32, u16) -> Ingredient* {
        auto in = std::make_unique<Ingredient>();
        // Ownership passes to the slots on success; a refused instance is freed by the unique_ptr.
        return read_record(r, *in) ? in.release() : nullptr;
      },
      [](const Ingredient& in) { return i64(in.record); }, [](Ingredient* in) { delete in; });
}
