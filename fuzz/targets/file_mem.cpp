// Length-prefixed record reads from a memory file, as the saved-game
// loaders make them.
#include <vector>

#include "core/file.h"
#include "fuzz_target.h"

namespace {

void file_mem_run(const u8* data, size_t size) {
  FileMem fm;
  fm.open_mem(data, u32(size), 0, 1);
  std::vector<u8> dest(4096);
  for (int n = 0; n < 64 && fm.tell() < fm.size(); ++n) {
    u32 z = 1 + u32(n % 7) * 5;
    if (!fm.read_array(dest.data(), u32(dest.size() / z), z) && !fm.read(dest.data(), z)) break;
    fm.read_i16();
    fm.read_chunk(dest.data(), dest.data() + 2048);
  }
  FileMem window;
  fm.seek(0, 0);
  window.open_from_filemem(&fm, 16);
  window.read_i32();
  window.close();
  kvfuzz::reached();
}

void file_mem_seeds(kvfuzz::Seeds& out) {
  // A record of 2 x 3 bytes, a block with its u16 length, a chunk.
  out.push_back(
      {"records.bin", {2, 0, 3, 0, 1, 2, 3, 4, 5, 6, 4, 0, 9, 9, 9, 9, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xAA, 0xBB}});
  out.push_back({"wide.bin", {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 7, 7}});
}

const int file_mem_registered = kvfuzz::add_target({"file_mem", file_mem_run, file_mem_seeds, nullptr});

}  // namespace
