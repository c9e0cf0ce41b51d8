/*
 * Loads the uniforms, then two link tables that append recipe classes and body models to them by
 * uniform name. The links can only be resolved once the uniforms exist, and a row naming no known
 * uniform is dropped.
 */
#include "game/tables/uniform_res.h"

#include "game/tables/recipe_res.h"
#include "game/tables/model_res.h"
#include "game/tables/unit_res.h"

UniformRes uniform_res;

i32 UniformInfo::has_class(i32 recipe_class) const {
  // The position returned is 1-based, so collect can use it directly as a yes or no.
  for (i32 i = classes.size(); i >= 1; --i)
    if (classes[i - 1] == recipe_class) return i;
  return 0;
}

i16 UniformInfo::find_model_for_gender(i32 gender) const {
  for (i32 i = models.size() - 1; i >= 0; --i)
    if (model_res.body_gender(models[i]) == gender) return models[i];
  return 0;
}

void UniformRes::init() {
  deinit();
  load_rows(kTable, 28, [&](UniformInfo& r, const TableRow& row, i16 id) {
    row.text(r.name, 0, 20);
    r.id = id;
    r.unit_kind = unit_res.search(row.key(20, 8));
  });
  each_row_from_last(kClassTable, 22, [&](const TableRow& row) {
    if (const i16 id = search(row.key(0, 20))) (*this)[id].classes.push_back(recipe_res.search_class(row.key(20, 2)));
  });
  each_row_from_last(kModelTable, 40, [&](const TableRow& row) {
    if (const i16 id = search(row.key(0, 20))) (*this)[id].models.push_back(model_res.search_body(row.key(20, 20), 0));
  });
}

void UniformRes::deinit() { clear_records(); }

i16 UniformRes::search(const char* name) const { return i16(last_nocase(&UniformInfo::name, name)); }

void UniformRes::collect(HeapArray<i16>& list, i32 unit_kind, i32 recipe_class) const {
  // The list isn't cleared first, so results of several calls add up. A uniform must pass both
  // filters, and 0, 0 takes them all.
  for (i32 id = count(); id >= 1; --id) {
    const UniformInfo& r = (*this)[id];
    if ((unit_kind == 0 || r.unit_kind == unit_kind) && (recipe_class == 0 || r.has_class(recipe_class)))
      list.push_back(r.id);
  }
}
