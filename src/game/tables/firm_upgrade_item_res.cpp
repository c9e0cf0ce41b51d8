/*
 * Fills the table of exterior upgrade items from a binary cache or, failing that, from the table
 * file, and loads their models on demand. Both routes check or resolve names against the FIRM
 * codes and the texture effects, so those tables come first. Each route starts with deinit and
 * ends with the records, the rating totals per restaurant kind and the loaded flag in place.
 * Models hang on the records by pointer and stay until a release method or deinit frees them.
 */
#include "game/tables/firm_upgrade_item_res.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/frame_timer.h"
#include "core/misc.h"
#include "game/tables/firm_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/table_cache.h"
#include "game/tables/table_model.h"
#include "game/tables/table_records.h"
#include "gfx/model_dir.h"
#include "gfx/tex_effect_res.h"

// Each number is a byte offset in the cached record: code starts at 2 and takes 13 bytes, so
// model_name starts at 15. The last 12 bytes, 118 to 129, fill the record up to the 130 of kSize.
// The model pointer and the two time stamps are not listed, so they are not restored from the
// file.
#define KV_UPGRADE_ITEM_LAYOUT(F, Z) \
  F(0, id)                           \
  F(2, code)                         \
  F(15, model_name)                  \
  F(36, description)                 \
  F(85, firm_kind)                   \
  F(87, storey)                      \
  F(89, draw_flag)                   \
  F(90, default_digit)               \
  F(92, base_value)                  \
  F(96, style1)                      \
  F(98, style2)                      \
  F(100, rating)                     \
  F(102, replaced)                   \
  F(104, related)                    \
  F(114, tex_effect)                 \
  Z(118, 12)
KV_RECORD_DEFINE(FirmUpgradeItem, FirmUpgradeItem::kSize, KV_UPGRADE_ITEM_LAYOUT)

FirmUpgradeItemRes firm_upgrade_item_res;

namespace {

// MAINTAIN's MAINCON2, read on first use and forgotten with the table.
struct MaintenanceFactor {
  // Kept apart from the value so that a factor of 0 also counts as read.
  bool read = false;
  float value = 0;
};
MaintenanceFactor maintenance;

float maintenance_factor() {
  if (!maintenance.read) {
    maintenance.value = float(gameplay_real(game_play_res.value("MAINTAIN", "MAINCON2")));
    maintenance.read = true;
  }
  return maintenance.value;
}

u16 storey_of(const char* text) {
  if (equal_nocase(text, "gf")) return 1;
  if (equal_nocase(text, "ff")) return 2;
  if (equal_nocase(text, "rf")) return 3;
  return 0;
}

// A blank or a letter counts as 0, so a row with no default digit reads the same as one with '0'.
i16 digit(char c) { return c >= '0' && c <= '9' ? i16(c - '0') : 0; }

}  // namespace

ActorDef* FirmUpgradeItem::get_model() {
  // Stamped before the early return, so that asking for a model already loaded also restarts its
  // idle time.
  used_at = frame_timer.last_time();
  if (model) return model;
  const std::string path = std::string(FirmUpgradeItemRes::kModelFolder) + model_name + ".smo";
  // Looks for a loose file first, then in the model directory. A miss is not remembered, so the
  // next call searches again.
  if (!Misc::file_exists(path.c_str()) && !model_dir.find_file(path.c_str())) return nullptr;
  model = table_model::load(FirmUpgradeItemRes::kModelFolder, model_name);
  return model;
}

void FirmUpgradeItem::touch() { touched_at = frame_timer.last_time(); }

void FirmUpgradeItem::release_model() {
  table_model::release(model);
  model = nullptr;
}

bool FirmUpgradeItem::release_idle_model() {
  const u32 now = frame_timer.last_time();
  // A stamp of 0 means never used. The unsigned difference holds when the clock wraps: a stamp of
  // 4294967290 and a present time of 5 give 11 ms.
  const auto recent = [now](u32 stamp) { return stamp != 0 && now - stamp < 10000; };
  if (!model || recent(used_at) || recent(touched_at)) return false;
  release_model();
  used_at = touched_at = 0;
  return true;
}

float FirmUpgradeItem::maintenance_cost() const { return maintenance_factor() * base_value; }

void FirmUpgradeItemRes::init() {
  deinit();
  if (table_cache::is_current(kCacheFile)) {
    std::vector<u8> bytes;
    if (table_cache::read(kCacheFile, bytes)) {
      ByteReader in(bytes.data(), bytes.size());
      // A rejected image leaves the table empty, and control falls through to the table file.
      if (read_cache(in)) return;
    }
  }
  load_table();
  ByteWriter w;
  write_cache(w);
  table_cache::write_if_asked(kCacheFile, w.bytes());
}

void FirmUpgradeItemRes::load_table() {
  deinit();
  TableReader reader(kTable, 322);
  records_.resize(reader.count());
  // Pass 1: the columns; pass 2 resolves names against every record.
  for (i32 n = 1; n <= reader.count(); ++n) {
    const TableRow row = reader.row(n);
    FirmUpgradeItem& r = records_[n - 1];
    r = {};
    r.id = u16(n);
    row.text(r.code, 0, 12);
    row.text(r.model_name, 12, 20);
    row.display_text(r.description, 128, 48);
    // An empty description is copied from the first record of the same code. This row's own code
    // is already stored, so the search can return n itself, which first < n rules out.
    if (!r.description[0])
      if (const i16 first = search_by_code(r.code); first && first < n && (*this)[first].description[0])
        std::memcpy(r.description, (*this)[first].description, sizeof r.description);
    r.firm_kind = firm_res.search(row.key(176, 8));
    r.storey = storey_of(row.key(184, 2));
    r.draw_flag = row.letter(186) == 'Y' ? 1 : 0;
    r.default_digit = digit(row.letter(188));
    r.base_value = float(row.real(189, 8));
    r.style1 = digit(row.letter(197));
    r.style2 = digit(row.letter(198));
    r.rating = i16(row.number(199, 3));
  }
  float largest = 0;
  for (i32 n = 1; n <= reader.count(); ++n) {
    const TableRow row = reader.row(n);
    FirmUpgradeItem& r = records_[n - 1];
    // Waits for the second pass because the item named may stand further down the table. An
    // unknown name gives 0, no item.
    r.replaced = u16(search_by_model_name(row.key(202, 20)));
    for (int k = 0; k < FirmUpgradeItem::kRelated; ++k)
      r.related[k] = u16(search_by_model_name(row.key(222 + 20 * k, 20)));
    r.tex_effect = u32(tex_effect_res.find_effect(r.model_name));
    largest = std::max(largest, r.base_value);
  }
  totals_.assign(size_t(firm_res.count()), 0);
  for (FirmUpgradeItem& r : records_) {
    // Replaces the rating read from the row, which survives only when no base value is above 0.
    // With a largest value of 400, an item of 150 gets 37.5, cut to 37; a negative value is raised
    // to 0.
    if (largest != 0) r.rating = i16(std::clamp(std::trunc(r.base_value * 100 / largest), 0.0f, 100.0f));
    if (r.firm_kind >= 0 && r.firm_kind < i32(totals_.size())) totals_[size_t(r.firm_kind)] += r.rating;
  }
  loaded_ = 1;
}

void FirmUpgradeItemRes::deinit() {
  // The records hold bare pointers, so the models must go before the records do.
  for (FirmUpgradeItem& r : records_) r.release_model();
  records_.release();
  totals_.clear();
  loaded_ = 0;
  maintenance = {};
  model_cursor_ = 0;
}

i16 FirmUpgradeItemRes::search_by_model_name(const char* name) const {
  return i16(first_nocase(records_, &FirmUpgradeItem::model_name, name));
}

i16 FirmUpgradeItemRes::search_by_code(const char* code) const {
  return i16(first_nocase(records_, &FirmUpgradeItem::code, code));
}

void FirmUpgradeItemRes::process_models() {
  const i32 n = record_count();
  // A cursor of 0, as deinit leaves it, becomes 1. With 50 records and the cursor at 41, the step
  // below gives (40 + 30) % 50 + 1 = 21; with 30 records or fewer it returns to where it was.
  if (model_cursor_ < 1 || model_cursor_ > n) model_cursor_ = 1;
  // The visit itself changes nothing: models stay until released, so the
  // cursor moves 30 records in one step.
  if (n > 0) model_cursor_ = (model_cursor_ - 1 + std::min(30, n)) % n + 1;
}

void FirmUpgradeItemRes::write_cache(ByteWriter& out) const {
  // The header takes 4 + 2 + 4 + 1 + 4 + 4 = 19 bytes, as kHeaderSize says. read_cache takes the
  // fields in the same order and skips the three zero words, so the two must change together.
  out.put_u32(0);
  out.put_i16(i16(record_count()));
  out.put_u32(0);
  out.put_u8(1);
  out.put_u32(0);
  out.put_i32(model_cursor_);
  for (const FirmUpgradeItem& r : records_) r.write(out);
  if (totals_.empty()) return;
  out.put_i32(i32(totals_.size()));
  for (const i32 t : totals_) out.put_i32(t);
}

bool FirmUpgradeItemRes::read_cache(ByteReader& in) {
  deinit();
  in.skip(4);
  const i16 n = in.take_i16();
  in.skip(4);
  const u8 loaded_flag = in.take_u8();
  in.skip(4);
  const i32 cursor = in.take_i32();
  bool ok = loaded_flag == 1 && in.check_count(n, FirmUpgradeItem::kSize, TableReader::kMaxRecords);
  if (ok) records_.resize(n);
  for (i32 i = 0; ok && i < n; ++i) {
    FirmUpgradeItem& r = records_[i];
    r = {};
    // Ids must run 1, 2, 3 and so on, since an id doubles as the record's position. References may
    // be 0 for none but not above n, so that indexing by them stays inside the table.
    ok = r.read(in) && r.id == i + 1 && r.firm_kind >= -1 && r.firm_kind < firm_res.count() && r.replaced <= n &&
         std::all_of(std::begin(r.related), std::end(r.related), [n](u16 id) { return id <= n; }) &&
         r.tex_effect <= u32(std::max<i16>(tex_effect_res.count, 0));
    // Forces an end on each text, as the bytes in the file may fill the whole array.
    r.code[sizeof r.code - 1] = r.model_name[sizeof r.model_name - 1] = r.description[sizeof r.description - 1] = 0;
  }
  // The totals, one per FIRM record, follow only when FIRM has records.
  if (ok && firm_res.count() > 0) {
    const i32 totals = in.take_i32();
    ok = in.ok() && totals == firm_res.count() && in.check_count(totals, 4, TableReader::kMaxRecords);
    if (ok) totals_.resize(size_t(totals));
    for (i32& t : totals_) t = in.take_i32();
  }
  // Asks the reader once more because the totals may have run past the end of the data; deinit
  // then drops whatever was filled so far.
  if (!ok || !in.ok()) {
    deinit();
    return false;
  }
  // Taken without a range check, as process_models sets a cursor outside the table back to 1.
  model_cursor_ = cursor;
  loaded_ = 1;
  return true;
}

bool FirmUpgradeItemRes::verify_cache(const char* path) const {
  std::vector<u8> bytes;
  if (!table_cache::read(path, bytes)) return false;
  // A second table takes the image, so this one keeps its records and models. Its deinit also
  // forgets the shared maintenance factor, which is read again on next use.
  FirmUpgradeItemRes other;
  ByteReader in(bytes.data(), bytes.size());
  return other.read_cache(in) && other.record_count() == record_count() && other.totals_ == totals_;
}
