// City file headers: the input listed as the only file of CITY\, as the
// city file list reads it, then looked up by name.
#include <filesystem>

#include "fuzz_target.h"
#include "lib/city_file_writer.h"
#include "world/city/city_file_array.h"

namespace {

void city_file_header_run(const u8* data, size_t size) {
  std::filesystem::remove_all("CITY");
  std::filesystem::create_directories("CITY");
  kvfuzz::write_input("CITY/ONE.MAP", data, size);
  city_file_array.rescan();
  if (city_file_array.size() == 1 && city_file_array.find_file("one.map") == 1) kvfuzz::reached();
  city_file_array.deinit();
}

void city_file_header_seeds(kvfuzz::Seeds& out) {
  for (u16 version = 1; version <= cityfile::kVersion; ++version) {
    CityFileSections s;
    s.version = version;
    s.width = u16(version);
    s.height = 2;
    s.heights.assign(s.corner_count(), 0);
    out.push_back({"v" + std::to_string(version) + ".map", kvtools::write_city_file(s, {{}, 16})});
  }
  CityFileSections s;
  s.form = 0;
  out.push_back({"form0.map", kvtools::write_city_file(s, {{}, 4})});
  out.push_back({"short.map", kvtools::write_city_file(CityFileSections{}, {{}, 6}), true});
}

const int city_file_header_registered =
    kvfuzz::add_target({"city_file_header", city_file_header_run, city_file_header_seeds, nullptr});

}  // namespace
