// Interface bitmap sets: the input is one set's table in the package
// RESOURCE\INTERFAC.SET, built into the set as the panels load it, looked
// up by every name, and kept as the cache image, which the cache target
// reads back.
#include <cstdlib>
#include <filesystem>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "lib/bmpset_source.h"
#include "lib/set_writer.h"
#include "platform/bytes.h"
#include "scene/bmp_res.h"

namespace {

void bmp_set_run(const u8* data, size_t size) {
  std::filesystem::create_directories("RESOURCE");
  const kvtools::Bytes package =
      kvtools::make_set("INTERFAC", "Interface", {{"INPUT", kvtools::Bytes(data, data + size)}});
  kvfuzz::write_input("RESOURCE/INTERFAC.SET", package.data(), package.size());
  struct Release {
    ~Release() { game_set.deinit(); }
  } release;
  game_set.deinit();
  game_set.init();
  BmpRes set;
  set.build("INPUT");
  for (i32 i = 1; i <= set.size(); ++i)
    if (!set.find(set.record(i)->name)) std::abort();
  // Kept as its cache image and read back as the cache's own target reads it.
  ByteWriter out;
  set.write_cache(out);
  kvfuzz::find_target("bmp_cache")->run(out.bytes().data(), out.bytes().size());
  kvfuzz::reached();
}

void bmp_set_seeds(kvfuzz::Seeds& out) {
  std::vector<kvtools::BmpSetRow> rows = {
      {"OK", "INPUT", 0, 0, 63, 31, 0, 64, 32},
      {"FRAME0", "INPUT", 64, 0, 71, 7, 1, 8, 8},
      {"WHOLE", "PANELS\\BACKDROP.TGA", -1, -1, -1, -1, 0, 640, 480},
  };
  out.push_back({"three.dbf", kvtools::make_dbf(kvtools::make_bmpset_table(rows))});
  out.push_back({"empty.dbf", kvtools::make_dbf(kvtools::make_bmpset_table({}))});
}

const int bmp_set_registered = kvfuzz::add_target({"bmp_set", bmp_set_run, bmp_set_seeds, nullptr});

}  // namespace
