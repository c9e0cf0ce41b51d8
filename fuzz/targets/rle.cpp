// Run-length coded blocks, from a memory file and from a buffer.
#include <vector>

#include "core/file.h"
#include "core/rle.h"
#include "fuzz_target.h"

namespace {

void rle_run(const u8* data, size_t size) {
  std::vector<u8> dest(4096);
  FileMem fm;
  fm.open_mem(data, u32(size), 0, 0);
  Rle::decode_filemem(fm, dest.data(), u32(dest.size()), 0xFF);
  u32 used = 0;
  // The limit of 100 is far below the buffer's 4096 bytes, so the 607-byte seed does not fit and
  // the output bound is exercised.
  Rle::decode(data, u32(size), dest.data(), 100, 0x00, &used);
  kvfuzz::reached();
}

void rle_seeds(kvfuzz::Seeds& out) {
  std::vector<u8> plain = {1, 1, 2, 7, 7, 7, 0xFF};
  plain.insert(plain.end(), 600, 0);
  // The size is asked for with the same last argument as the encoding, so the buffer matches what
  // encode writes.
  kvfuzz::Bytes coded(Rle::encoded_size(plain.data(), u32(plain.size()), 0xFF));
  Rle::encode(plain.data(), u32(plain.size()), coded.data(), u32(coded.size()), 0xFF);
  out.push_back({"runs.rle", coded});
}

const int rle_registered = kvfuzz::add_target({"rle", rle_run, rle_seeds, nullptr});

}  // namespace
