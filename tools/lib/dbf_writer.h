#pragma once
// Writer of dBASE tables as the game reads them: a 32-byte header, 32-byte
// field descriptors ended by 0x0D, fixed-length records each led by a
// deletion flag (' ' or '*'), and a closing 0x1A. Text is kept as bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/res_writer.h"

namespace kvtools {

struct DbfField {
  std::string name;  // up to 10 characters
  char type = 'C';   // 'N' numbers are right-aligned, others left-aligned
  uint16_t length = 1;
  uint8_t decimals = 0;  // 'N' only
};

struct DbfRecord {
  std::vector<std::string> values;  // missing trailing values are blank
  bool deleted = false;
};

struct DbfTable {
  std::vector<DbfField> fields;
  std::vector<DbfRecord> records;
};

// Throws std::runtime_error for a bad field or a value longer than its field.
Bytes make_dbf(const DbfTable& table);
// The fixed-width bytes of one value in its field.
std::string dbf_field_bytes(const DbfField& field, const std::string& value);
// Record length, with the deletion-flag byte.
uint32_t dbf_record_length(const std::vector<DbfField>& fields);

}  // namespace kvtools
