// dBASE tables: from a file (one record at a time or whole), from an image
// in memory, and the writers that rewrite a loaded table.
#include "core/data_base.h"
#include "fuzz_target.h"
#include "lib/dbf_writer.h"

namespace {

void data_base_use(DataBase& db) {
  // The cap of 256 keeps a header that claims a huge record count from stretching the run.
  for (i32 n = 1; n <= db.rec_count() && n <= 256; ++n) db.read(n);
  for (i32 i = 0; i < db.field_count(); ++i) {
    const char* name = reinterpret_cast<const char*>(db.descriptor(i));
    // Up to 11 name bytes are copied into 12 zeroed ones, so the name is terminated even when it
    // fills all 11.
    char field[12] = {};
    for (int k = 0; k < 11 && name[k]; ++k) field[k] = name[k];
    db.field_type(field);
    db.field_offset(field);
    db.field_length(field);
    db.field_decimals(field);
  }
}

void data_base_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("input.dbf", data, size);
  {
    DataBase db;
    db.open(name.c_str(), 0, 1);
    data_base_use(db);
  }
  {
    DataBase db;
    if (db.open_mem(data, u32(size), 1)) {
      data_base_use(db);
      kvfuzz::reached();
    }
  }
  DataBase db;
  // The result of open is not tested, so the lookups and writers below also run on a table whose
  // file was refused.
  db.open(name.c_str(), 1, 1);
  data_base_use(db);
  db.save("out.dbf");
  db.save_append(nullptr, "out.dbf");
  db.save_without(1, "out.dbf");
  db.add_field("EXTRA", 'C', 4, "out.dbf");
  // A null descriptor means there is no first field, and so no name to leave out.
  if (const u8* d = db.descriptor(0)) {
    char field[12] = {};
    for (int k = 0; k < 11 && d[k]; ++k) field[k] = char(d[k]);
    db.save_without_field(field, "out.dbf");
  }
}

void data_base_seeds(kvfuzz::Seeds& out) {
  kvtools::DbfTable t;
  t.fields = {{"NAME", 'C', 8}, {"PRICE", 'N', 6, 2}, {"WHEN", 'D', 8}};
  t.records = {{{"soup", "1.50", "20240101"}}, {{"bread", "0.80", ""}, true}, {{"", "", ""}}};
  out.push_back({"three.dbf", kvtools::make_dbf(t)});
  kvtools::DbfTable empty;
  // One field and no records: the read loop is skipped while the field lookups still run.
  empty.fields = {{"ONLY", 'C', 1}};
  out.push_back({"empty.dbf", kvtools::make_dbf(empty)});
}

const int data_base_registered = kvfuzz::add_target({"data_base", data_base_run, data_base_seeds, "dbf"});

}  // namespace
