#include "game/tables/car_res.h"

#include <cstdio>

#include "game/tables/table_model.h"
#include "gfx/texture_manager.h"

CarRes car_res;

void CarRes::init() {
  deinit();
  i32 weight = 0;
  load_rows(kTable, 240, [&](CarInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.model_name, 0, 32);
    for (int i = 0; i < 3; ++i) row.text(r.names[i], 32 + 32 * i, 32);
    weight += row.number(128, 4);
    r.cumulative_weight = weight;
    for (int i = 0; i < CarInfo::kColumns; ++i)
      for (int j = 0; j < CarInfo::kRows; ++j) r.numbers[j][i] = i16(row.number(132 + 12 * i + 4 * j, 4));
  });
  row_count_ = i16(count());
  add_variants();
}

void CarRes::add_variants() {
  const i32 n = row_count_;
  // Without cars there is nothing to repeat (and no share of the weight).
  if (n == 0) return;
  const i32 step = (*this)[n].cumulative_weight / n + 1;
  for (int k = kFirstGroup; k <= kLastGroup && count() + n <= TableReader::kMaxRecords; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", kGroupTexture, k);
    // Asked for in the background: only whether the name is known counts.
    Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 1, 0);
    if (!t) return;
    texture_manager.release_texture(t);
    const i32 first = count() - n + 1;
    for (i32 i = 0; i < n; ++i) {
      CarInfo copy = (*this)[first + i];
      copy.model = nullptr;
      copy.id = i16(count() + 1);
      copy.cumulative_weight = (*this)[count()].cumulative_weight + step;
      records_.push_back(copy);
    }
  }
}

void CarRes::deinit() {
  for (CarInfo& r : records_) {
    table_model::release(r.model);
    r.model = nullptr;
  }
  clear_records();
  row_count_ = 0;
}

const CarInfo* CarRes::search(const char* model_name) const {
  const i32 id = first_exact(&CarInfo::model_name, model_name);
  return id ? &(*this)[id] : nullptr;
}
