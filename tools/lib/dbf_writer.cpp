/*
 * Turns a table held in memory into the bytes of a dBASE file. make_dbf checks the field
 * definitions and the 16-bit size limits before it emits anything, then appends header,
 * descriptors and records in file order to one buffer. Cells go through dbf_field_bytes, so each
 * row gets exactly the width that dbf_record_length put in the header. A broken rule throws, and
 * no partial buffer is returned.
 */
#include "lib/dbf_writer.h"

#include <stdexcept>

#include "platform/bytes.h"

namespace kvtools {

namespace {

void check_field(const DbfField& f) {
  if (f.name.empty() || f.name.size() > 10)
    throw std::runtime_error("field name \"" + f.name + "\" must have 1 to 10 characters");
  if (f.type < 'A' || f.type > 'Z') throw std::runtime_error("field " + f.name + ": type must be a capital letter");
  if (f.length == 0) throw std::runtime_error("field " + f.name + ": length 0");
  // A number field's length is stored in one byte, with the decimals in the byte after it, so 255
  // is its limit; other types use both bytes for the length.
  if (f.type == 'N' && (f.length > 255 || f.decimals >= f.length))
    throw std::runtime_error("field " + f.name + ": a number field needs length 1-255 and fewer decimals");
}

}  // namespace

uint32_t dbf_record_length(const std::vector<DbfField>& fields) {
  uint32_t r = 1;
  for (const DbfField& f : fields) r += f.length;
  return r;
}

std::string dbf_field_bytes(const DbfField& field, const std::string& value) {
  if (value.size() > field.length)
    throw std::runtime_error("value \"" + value + "\" is longer than field " + field.name + " (" +
                             std::to_string(field.length) + ")");
  // The length check above keeps this subtraction from wrapping. "42" in a number field of length
  // 5 becomes three blanks and 42; in a text field the blanks follow.
  std::string pad(field.length - value.size(), ' ');
  return field.type == 'N' ? pad + value : value + pad;
}

Bytes make_dbf(const DbfTable& table) {
  for (const DbfField& f : table.fields) check_field(f);
  const uint32_t r = dbf_record_length(table.fields);
  // Three fields give 32 + 96 + 1 = 129, the last byte being the 0x0D that ends the descriptors.
  const uint64_t h = 32 + 32 * uint64_t(table.fields.size()) + 1;
  if (r > 0xFFFF || h > 0xFFFF) throw std::runtime_error("table too wide");
  Bytes out;
  out.push_back(0x03);  // plain table, no memo
  out.push_back(100);   // last change 2000-01-01: fixed so builds repeat
  out.push_back(1);
  out.push_back(1);
  put_u32(out, uint32_t(table.records.size()));
  put_u16(out, uint32_t(h));
  put_u16(out, r);
  out.resize(32, 0);

  // Field offsets start at 1 because byte 0 of a record is its deletion flag.
  uint32_t offset = 1;
  for (const DbfField& f : table.fields) {
    Bytes d(32, 0);
    for (size_t i = 0; i < f.name.size(); ++i) d[i] = uint8_t(f.name[i]);
    d[11] = uint8_t(f.type);
    le::put(&d[12], u32(offset));
    if (f.type == 'N') {
      d[16] = uint8_t(f.length);
      d[17] = f.decimals;
    } else {
      le::put(&d[16], u16(f.length));
    }
    out.insert(out.end(), d.begin(), d.end());
    offset += f.length;
  }
  out.push_back(0x0D);

  for (size_t n = 0; n < table.records.size(); ++n) {
    const DbfRecord& rec = table.records[n];
    if (rec.values.size() > table.fields.size())
      throw std::runtime_error("record " + std::to_string(n + 1) + " has more values than fields");
    out.push_back(rec.deleted ? '*' : ' ');
    for (size_t i = 0; i < table.fields.size(); ++i) {
      std::string b = dbf_field_bytes(table.fields[i], i < rec.values.size() ? rec.values[i] : std::string());
      out.insert(out.end(), b.begin(), b.end());
    }
  }
  out.push_back(0x1A);
  return out;
}

}  // namespace kvtools
