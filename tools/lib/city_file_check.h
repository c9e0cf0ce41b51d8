#pragma once
// The check of the city files and the land-texture table: LAND_T's width,
// row limit and ground textures; a city file per CITY record; every city
// file read by the game's reader, of its scene map's size, with decor
// models that resolve; and the title and scenario cities naming listed
// city files that begin with a CITY record's name.
#include <filesystem>

#include "lib/table_refs.h"

namespace kvtools {

TableCheck check_city_file_content(const std::filesystem::path& content, const std::filesystem::path& data);

}  // namespace kvtools
