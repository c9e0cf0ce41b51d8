/*
 * Serialises records into byte buffers in memory. The two indexed formats share one routine that
 * differs only in name width, count width and record limit; it writes a count, a directory of
 * names and offsets, then the data in the same order. The offset-addressed format has no
 * directory, so the caller must keep the offset each append returns.
 */
#include "lib/res_writer.h"

#include <set>
#include <stdexcept>

#include "platform/bytes.h"

namespace kvtools {

namespace {

Bytes make_indexed(const std::vector<ResRecord>& records, size_t name_size, size_t count_size, uint64_t max_count) {
  if (records.size() > max_count) throw std::runtime_error("too many records for the archive");
  std::set<std::string> seen;
  for (const ResRecord& r : records) {
    // One byte of the name field stays free, so the padding done below leaves at least one NUL
    // after the name.
    if (r.name.empty() || r.name.size() > name_size - 1)
      throw std::runtime_error("record name \"" + r.name + "\" must have 1 to " + std::to_string(name_size - 1) +
                               " characters");
    if (r.name.find('\0') != std::string::npos) throw std::runtime_error("record name holds a NUL");
    if (!seen.insert(r.name).second) throw std::runtime_error("record name \"" + r.name + "\" is repeated");
  }
  const size_t n = records.size();
  // Data starts after the count and n + 1 directory entries: two records with 9-byte names and a
  // 2-byte count give 2 + 3 * 13 = 41.
  uint64_t offset = count_size + (n + 1) * (name_size + 4);
  Bytes out;
  if (count_size == 2)
    put_u16(out, uint32_t(n));
  else
    put_u32(out, uint32_t(n));
  // The extra last entry has an empty name and the end offset of the data, so a record's size is
  // the next entry's offset minus its own.
  for (size_t i = 0; i <= n; ++i) {
    std::string name = i < n ? records[i].name : std::string();
    name.resize(name_size, '\0');
    out.insert(out.end(), name.begin(), name.end());
    if (offset > 0xFFFFFFFFull) throw std::runtime_error("archive larger than 4 GiB");
    put_u32(out, uint32_t(offset));
    if (i < n) offset += records[i].data.size();
  }
  for (const ResRecord& r : records) out.insert(out.end(), r.data.begin(), r.data.end());
  return out;
}

}  // namespace

void put_u16(Bytes& out, uint32_t v) {
  out.resize(out.size() + 2);
  le::put(out.data() + out.size() - 2, u16(v));
}

void put_u32(Bytes& out, uint32_t v) {
  out.resize(out.size() + 4);
  le::put(out.data() + out.size() - 4, u32(v));
}

Bytes make_res_x(const std::vector<ResRecord>& records) { return make_indexed(records, 9, 2, 0x7FFF); }

Bytes make_res_lx(const std::vector<ResRecord>& records) { return make_indexed(records, 34, 4, 0x7FFFFFFF); }

uint32_t ResDbWriter::add(const Bytes& data) {
  if (bytes_.size() + 4 + data.size() > 0xFFFFFFFFull) throw std::runtime_error("archive larger than 4 GiB");
  // Taken before the count is written, so it addresses the count and not the data: after a first
  // record of 10 bytes at 0, the next is at 14.
  uint32_t offset = uint32_t(bytes_.size());
  put_u32(bytes_, uint32_t(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return offset;
}

}  // namespace kvtools
