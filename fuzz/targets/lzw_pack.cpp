// Packs of LZW-compressed files, unpacked below a scratch folder.
#include <unistd.h>

#include <filesystem>

#include "core/lzw.h"
#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

// Unpacks the input inside an emptied "unpack" folder. The home path is taken before the directory
// changes, because every later relative path depends on it. The seed is made the other way round,
// by packing a small tree from inside its own folder.
void lzw_pack_run(const u8* data, size_t size) {
  std::error_code ec;
  fs::path home = fs::current_path();
  fs::remove_all("unpack", ec);
  fs::create_directory("unpack");
  if (chdir("unpack") != 0) return;
  kvfuzz::write_input("input.pak", data, size);
  // The destructor returns home on each way out, exceptions included; staying here would misplace
  // the next relative paths.
  struct Back {
    fs::path home;
    ~Back() {
      if (chdir(home.c_str()) != 0) std::abort();
    }
  } back{home};
  Lzw lzw;
  lzw.unpack("input.pak");
  kvfuzz::reached();
}

void lzw_pack_seeds(kvfuzz::Seeds& out) {
  std::error_code ec;
  fs::path home = fs::current_path();
  fs::remove_all("packing", ec);
  fs::create_directories("packing/SUB");
  kvfuzz::write_input("packing/A.TXT", reinterpret_cast<const u8*>("first file, first file"), 22);
  kvfuzz::write_input("packing/SUB/B.DAT", reinterpret_cast<const u8*>("\1\2\3\1\2\3\1\2\3"), 9);
  if (chdir("packing") != 0) return;
  Lzw lzw;
  lzw.pack_folder("ALL.PAK");
  // Read before leaving the folder, as the name is relative.
  kvfuzz::Bytes bytes = kvfuzz::read_file("ALL.PAK");
  if (chdir(home.c_str()) != 0) return;
  out.push_back({"two.pak", bytes});
}

const int lzw_pack_registered = kvfuzz::add_target({"lzw_pack", lzw_pack_run, lzw_pack_seeds, nullptr});

}  // namespace
