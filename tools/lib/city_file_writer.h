#pragma once
// Writer of city files (CITY\*.MAP) of any version 1 to 33 from section
// records, in every section form the versions use. For bad-input fixtures
// it can write counts that do not match the records and stop at any byte.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "world/city/city_file.h"

namespace kvtools {

struct CityFileWriteOptions {
  // Counts written in place of the record counts, by section name
  // ("Road", "Decor", "Water", "Street Light", "City Box", "Dummy Building",
  // "Dummy Firm", "Empty Space", "Walker Emitter", "Place Building",
  // "Boundary Planes"; "Palette" for the land-texture palette size).
  std::map<std::string, long long> counts;
  // The file stops after this many bytes.
  size_t cut = static_cast<size_t>(-1);
};

// The file of `s.version` (its header form, width and height from `s`).
// Every list is written as it stands, first entry first.
std::vector<u8> write_city_file(const CityFileSections& s, const CityFileWriteOptions& options = {});

}  // namespace kvtools
