#pragma once
// The check of the tile-game levels of content/ (RESOURCE/TILEGAME.RES.scripts/
// *.level): each written as the game reads it and validated by the game's own
// validation over the ingredients of the built data, and every ingredient code
// it names present.
#include <filesystem>

#include "lib/table_refs.h"

namespace kvtools {

TableCheck check_tile_level_content(const std::filesystem::path& content, const std::filesystem::path& data);

}  // namespace kvtools
