#include "game/tables/model_res.h"

#include "game/tables/animation_res.h"
#include "game/tables/unit_res.h"

ModelRes model_res;

namespace {

template <class Record, size_t N>
i16 search_in_class(const HeapArray<Record>& records, char (Record::*name)[N], const char* text, i32 model_class) {
  if (!text) return 0;
  return i16(first_match(records, [&](const Record& r) {
    return equal_nocase(r.*name, text) && (model_class == 0 || r.model_class == model_class);
  }));
}

}  // namespace

void ModelRes::init() {
  deinit();
  read_records(classes_, kClassTable, 63, [](ModelClassInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.name, 0, 20);
    r.gender = row.letter(20);
    r.letters[0] = row.letter(21);
    r.letters[1] = row.letter(22);
    r.anim_set = animation_res.search(row.key(23, 20));
    r.user_anim_set = animation_res.search(row.key(43, 20));
  });
  read_records(uniques_, kUniqueTable, 114, [this](ModelUniqueInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    r.model_class = search_class(row.key(0, 20));
    r.unit_kind = unit_res.search(row.key(20, 8));
    row.text(r.name, 28, 20);
    r.heavy = row.flag(49);
    r.idle_break_ms = row.number(90, 4) * 1000;
  });
  read_records(bodies_, kBodyTable, 117, [this](ModelBodyInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    r.model_class = search_class(row.key(0, 20));
    r.unit_kind = unit_res.search(row.key(20, 8));
    row.text(r.name, 28, 20);
    r.quality = quality_from_text(row.key(48, 8));
    r.textured = row.flag(56);
    if (r.textured)
      for (int g = 0; g < ModelBodyInfo::kGroups; ++g) row.text(r.texture_groups[g], 57 + 20 * g, 20);
  });
  loaded_ = 1;
}

void ModelRes::deinit() {
  bodies_.release();
  uniques_.release();
  classes_.release();
  loaded_ = 0;
}

i16 ModelRes::search_class(const char* name) const { return i16(first_nocase(classes_, &ModelClassInfo::name, name)); }

i16 ModelRes::search_unique(const char* name, i32 model_class) const {
  return search_in_class(uniques_, &ModelUniqueInfo::name, name, model_class);
}

i16 ModelRes::search_body(const char* name, i32 model_class) const {
  return search_in_class(bodies_, &ModelBodyInfo::name, name, model_class);
}

i16 ModelRes::quality_from_text(const char* text) {
  if (equal_nocase(text, "LOW")) return 1;
  if (equal_nocase(text, "MEDIUM")) return 2;
  if (equal_nocase(text, "HIGH")) return 3;
  return 0;
}
