// The staff records' section of a saved game: the STAFF table's records as
// one word each, the records made in play whole, and the candidates' last
// refresh, read over the demo tables as a load reads them (models beyond
// the tables repaired), then written and read again.
#include <cstdlib>

#include "fuzz_target.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "platform/bytes.h"
#include "support/data_tables.h"

namespace {

void staff_records_tables() {
  if (staff_res.count() > 0) return;
  kvfuzz::open_demo_set();
  kvtest::write_demo_models(kvfuzz::source_path(""));
  kvtest::load_data_tables(false);
}

void staff_records_run(const u8* data, size_t size) {
  staff_records_tables();
  ByteReader r(data, size);
  if (staff_res.read(r)) {
    for (i32 id = 1; id <= staff_res.count(); ++id) {
      const StaffInfo& s = *staff_res[id];
      // Nothing left that indexes past a model table.
      const i32 bodies = s.head ? model_res.body_count() : model_res.unique_count();
      if (s.body < 0 || s.body > bodies || s.head < 0 || s.head > model_res.head_count()) std::abort();
    }
    ByteWriter w;
    if (!staff_res.write(w)) std::abort();
    ByteReader again(w.data(), w.size());
    if (!staff_res.read(again)) std::abort();
    kvfuzz::reached();
  }
  staff_res.truncate_to_table();
}

void staff_records_seeds(kvfuzz::Seeds& out) {
  staff_records_tables();
  const i32 table = staff_res.table_count();
  // Two records made in play, one of them with a model this build lacks,
  // and a table record changed in play.
  staff_res.set_count(table + 2);
  StaffInfo& grown = *staff_res[table + 1];
  grown.role = 2, grown.gender = 'M', grown.head = 1, grown.body = i16(model_res.body_count() + 9);
  staff_res[table + 2]->role = 7;
  if (table >= 1) staff_res[1]->salary += 10;
  ByteWriter w;
  staff_res.write(w);
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"grown.bin", bytes});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
  kvfuzz::Bytes fewer = bytes;
  fewer[4] = 0, fewer[5] = fewer[6] = fewer[7] = 0;  // fewer records than the table
  if (table > 0) out.push_back({"below_table.bin", fewer, true});
  kvfuzz::Bytes many = bytes;
  many[7] = 0x7f;  // far more records than the data holds
  out.push_back({"count_beyond_data.bin", many, true});
  staff_res.truncate_to_table();
  if (table >= 1) staff_res[1]->salary -= 10;
}

const int staff_records_registered =
    kvfuzz::add_target({"staff_records", staff_records_run, staff_records_seeds, nullptr});

}  // namespace
