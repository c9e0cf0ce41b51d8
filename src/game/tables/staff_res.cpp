/*
 * Loads the staff table, answers lookups and saves and restores the staff. Ids up to table_count_
 * are the table's people; generated ones follow behind them, and a record with a given id sits at
 * index id - 1. init() keeps an untouched copy of the table in loaded_, which lets write() store
 * an unchanged person as just the hired word and read() rebuild that person. Since init() resolves
 * roles, models, names and recipes to ids, those tables must be loaded before it.
 */
#include "game/tables/staff_res.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/unit_name_res.h"
#include "game/tables/unit_res.h"

StaffRes staff_res;

// clang-format off
#define KV_STAFF_SPECIALTY_(F, i) F(61 + 6 * (i), specialty_recipe[i]) F(63 + 6 * (i), specialty_skill[i])
// Byte offsets of the fields in the record's packed image, which as_loaded() compares. Specialty i
// takes six bytes from 61 + 6 * i: the last, 14, starts at 145 and ends where candidate_minute
// begins at 151. A field that changes size moves all offsets after it.
#define KV_STAFF_LAYOUT(F, Z) \
  F(0, id)                   \
  F(2, role)                 \
  F(4, hired)                \
  F(6, head)                 \
  F(8, body)                 \
  F(10, first_name)          \
  F(12, last_name)           \
  F(14, full_name)           \
  F(46, candidate)           \
  F(47, age)                 \
  F(48, gender)              \
  F(49, salary)              \
  F(53, skill)               \
  F(55, staff_flag)          \
  F(57, reputation)          \
  F(59, panel_value)         \
  KV_STAFF_SPECIALTY_(F, 0)  \
  KV_STAFF_SPECIALTY_(F, 1)  \
  KV_STAFF_SPECIALTY_(F, 2)  \
  KV_STAFF_SPECIALTY_(F, 3)  \
  KV_STAFF_SPECIALTY_(F, 4)  \
  KV_STAFF_SPECIALTY_(F, 5)  \
  KV_STAFF_SPECIALTY_(F, 6)  \
  KV_STAFF_SPECIALTY_(F, 7)  \
  KV_STAFF_SPECIALTY_(F, 8)  \
  KV_STAFF_SPECIALTY_(F, 9)  \
  KV_STAFF_SPECIALTY_(F, 10) \
  KV_STAFF_SPECIALTY_(F, 11) \
  KV_STAFF_SPECIALTY_(F, 12) \
  KV_STAFF_SPECIALTY_(F, 13) \
  KV_STAFF_SPECIALTY_(F, 14) \
  F(151, candidate_minute)   \
  F(155, active)             \
  F(156, city)               \
  F(158, recipe_class)
// clang-format on
KV_RECORD_DEFINE(StaffInfo, StaffInfo::kSize, KV_STAFF_LAYOUT)

namespace {

// Columns of a STAFF row.
constexpr int kSpecialtyColumn = 99;
// Each specialty is an 8-character recipe code followed by a 3-character skill, so the second one
// starts at column 110.
constexpr int kSpecialtyStride = 11;

const char* name_text(i16 id) { return unit_name_res.has_id(id) ? unit_name_res[id].display : ""; }

}  // namespace

void StaffInfo::clear() {
  *this = StaffInfo{};
  // A cleared record counts as active, so neither the table rows nor the generators have to set
  // this.
  active = 1;
}

void StaffRes::init() {
  deinit();
  load_rows(kTable, kColumns, [](StaffInfo& r, const TableRow& row, i16 id) {
    r.clear();
    r.id = id;
    r.role = role_of_code(row.key(0, 8));
    r.head = model_res.search_head(row.key(8, 20), 0);
    const TableKey body = row.key(28, 20);
    // Without a head, the body text names a unique model and is searched in that list. Later code
    // reads head 0 the same way, so the head must be resolved first.
    r.body = r.head ? model_res.search_body(body, 0) : model_res.search_unique(body, 0);
    r.first_name = unit_name_res.search(row.key(48, 15));
    r.last_name = unit_name_res.search(row.key(63, 15));
    std::snprintf(r.full_name, sizeof r.full_name, "%s %s", name_text(r.first_name), name_text(r.last_name));
    r.candidate = row.flag(78) ? row.letter(78) : 0;
    r.age = u8(row.number(79, 3));
    r.gender = row.letter(82);
    r.salary = row.number(83, 6);
    r.skill = i16(row.number(89, 3));
    r.staff_flag = i16(row.number(92, 1));
    r.reputation = i16(row.number(93, 3));
    r.panel_value = i16(row.number(96, 3));
    for (int i = 0; i < StaffInfo::kSpecialties; ++i) {
      const int column = kSpecialtyColumn + kSpecialtyStride * i;
      r.specialty_recipe[i] = recipe_res.search(row.key(column, 8));
      r.specialty_skill[i] = float(row.real(column + 8, 3));
    }
  });
  // Taken right after loading, while the list holds nothing but table rows. This number is the
  // border between table and generated people from here on.
  table_count_ = count();
  loaded_.assign(records_.begin(), records_.end());
  // The names of the chefs with unique models are collected for is_free_name(), which keeps
  // generated people from taking them.
  for (const StaffInfo& r : records_)
    if (r.role == 2 && r.head == 0) unique_chefs_.push_back({r.first_name, r.last_name});
}

void StaffRes::deinit() {
  unique_chefs_.release();
  clear_records();
  // set_count() refuses to go below this number, so it has to be reset along with the records.
  table_count_ = 0;
  loaded_.clear();
}

i16 StaffRes::find_by_name(i16 first_name, i16 last_name) const {
  return i16(first_id([&](const StaffInfo& r) { return r.first_name == first_name && r.last_name == last_name; }));
}

i16 StaffRes::first_of_role(i16 role) const {
  return i16(first_id([&](const StaffInfo& r) { return r.role == role; }));
}

// For callers that need a record to exist: a role nobody in the list has is a fatal error instead
// of a null result.
StaffInfo& StaffRes::get_staff_info_from_unit_id(i16 role) {
  const i16 id = first_of_role(role);
  if (!id) err.fatal("StaffRes::get_staff_info_from_unit_id");
  return records_[id - 1];
}

i16 StaffRes::role_of_code(const char* code) { return unit_res.search(code); }

bool StaffRes::is_free_name(i16 first_name, i16 last_name) const {
  for (const NamePair& p : unique_chefs_)
    if (p.first == first_name && p.last == last_name) return false;
  return true;
}

// Grows or shrinks the generated part; the table's records can't be cut off. With 40 table
// records, a count of 10 leaves 40. New records are cleared and get their id.
void StaffRes::set_count(i32 count) {
  const i32 old = this->count();
  records_.resize(std::max(count, table_count_));
  for (i32 id = old + 1; id <= this->count(); ++id) {
    records_[id - 1].clear();
    records_[id - 1].id = i16(id);
  }
}

void StaffRes::truncate_to_table() { records_.resize(table_count_); }

// Ends a game by dropping the generated people and releasing the table's people from their jobs.
void StaffRes::deinit_game() {
  truncate_to_table();
  for (StaffInfo& r : records_) r.hired = 0;
}

// ---- the saved section ----

namespace {

constexpr i32 kMaxSavedStaff = 32767;
constexpr u32 kTableRecord = 1, kWholeRecord = 0;

// Whether a record is the table's as loaded, its hired word aside.
bool as_loaded(const StaffInfo& now, const StaffInfo& loaded) {
  // Comparing packed images instead of the structs keeps padding bytes out of the result. `hired`
  // is made equal first because write() stores it separately.
  u8 a[StaffInfo::kSize], b[StaffInfo::kSize];
  StaffInfo plain = now;
  plain.hired = loaded.hired;
  plain.to_image(a);
  loaded.to_image(b);
  return std::memcmp(a, b, sizeof a) == 0;
}

// A number beyond its table: the first record of the role and class, else 1.
template <class Get>
i16 fit_staff_model(i16 number, i32 count, Get get, i16 role, i16 model_class) {
  // A saved number that still fits is kept, including 0. If 250 was saved and there are now 200
  // bodies, the first body of the same role and model class takes its place.
  if (number >= 0 && number <= count) return number;
  for (i32 i = 1; i <= count; ++i)
    if (get(i)->unit_kind == role && get(i)->model_class == model_class) return i16(i);
  return count >= 1 ? 1 : 0;
}

}  // namespace

bool StaffRes::write(ByteWriter& w) const {
  // Ids are stored as i16, so a larger list could not be numbered.
  if (count() > kMaxSavedStaff) return false;
  w.put_u32(u32(table_count_));
  w.put_u32(u32(count()));
  for (i32 id = 1; id <= count(); ++id) {
    const StaffInfo& r = records_[id - 1];
    // A table person changed in any field but `hired` is written whole, as are all generated
    // people.
    const bool short_form = id <= table_count_ && size_t(id) <= loaded_.size() && as_loaded(r, loaded_[size_t(id - 1)]);
    w.put_u32(short_form ? kTableRecord : kWholeRecord);
    if (short_form)
      w.put_i16(r.hired);
    else
      r.write(w);
  }
  w.put_f32(last_refresh);
  return true;
}

bool StaffRes::read(ByteReader& r) {
  r.take_u32();  // the saving build's table count: the running table decides
  // A count below the running table's is refused, since the list can't be shorter than the table.
  const u32 n = r.take_u32();
  // The least a record takes is its flag and the word.
  if (!r.ok() || n < u32(table_count_) || !r.check_count(i64(n), 6, kMaxSavedStaff)) return false;
  // Everything is read into a separate list first, so a damaged or cut-off save returns false with
  // the present records and last_refresh unchanged.
  std::vector<StaffInfo> read(n);
  for (u32 i = 0; i < n; ++i) {
    const u32 flag = r.take_u32();
    StaffInfo& rec = read[i];
    if (flag) {
      // A short record takes its fields from the running table. If the table has fewer rows than
      // when the game was saved, a blank record with the right id stands in.
      if (i < loaded_.size()) {
        rec = loaded_[i];
      } else {
        rec.clear();
        rec.id = i16(i + 1);
      }
      rec.hired = r.take_i16();
    } else if (!rec.read(r)) {
      return false;
    }
    if (!r.ok()) return false;
  }
  const float refresh = r.take_f32();
  if (!r.ok()) return false;
  for (StaffInfo& rec : read) {
    // The model class used to find a replacement follows from gender alone: 5 for 'M', 10 for any
    // other letter.
    const i16 model_class = rec.gender == 'M' ? 5 : 10;
    // Model numbers are fitted before the records go live, because the model tables may have
    // shrunk since the save. Head 0 sends the body to the unique models, as in init().
    if (rec.head == 0) {
      rec.body = fit_staff_model(
          rec.body, model_res.unique_count(), [](i32 i) { return model_res.get_unique(i); }, rec.role, model_class);
    } else {
      rec.body = fit_staff_model(
          rec.body, model_res.body_count(), [](i32 i) { return model_res.get_body(i); }, rec.role, model_class);
      rec.head = fit_staff_model(
          rec.head, model_res.head_count(), [](i32 i) { return model_res.get_head(i); }, rec.role, model_class);
    }
  }
  // n is at least table_count_ by the check above, so the list gets exactly n records and the copy
  // below stays inside it.
  set_count(i32(n));
  for (u32 i = 0; i < n; ++i) records_[i32(i)] = read[i];
  last_refresh = refresh;
  return true;
}
