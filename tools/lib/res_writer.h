#pragma once
// Writers of the resource archive formats: ResX (8-character record names,
// i16 count), ResLx (33-character names, u32 count) and ResDb (records with
// a u32 byte count, addressed by file offset).
#include <cstdint>
#include <string>
#include <vector>

namespace kvtools {

using Bytes = std::vector<unsigned char>;

struct ResRecord {
  std::string name;
  Bytes data;
};

// Records are stored in the order given. Throws std::runtime_error for an
// empty, too long or repeated name, or too many records.
Bytes make_res_x(const std::vector<ResRecord>& records);
Bytes make_res_lx(const std::vector<ResRecord>& records);

class ResDbWriter {
 public:
  // Appends a record; returns the offset that addresses it.
  uint32_t add(const Bytes& data);
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Little-endian helpers shared by the writers.
void put_u16(Bytes& out, uint32_t v);
void put_u32(Bytes& out, uint32_t v);

}  // namespace kvtools
