#pragma once
// The references of the demo map item texts: every property text's model
// is a built file; the kind texts name rows of BUILDING, RESTNAME, ROADNAME,
// RECIPCLS and PLACNAME, and a street light type's base name a SLIGHT
// model; a restaurant's script word is a FSCRIPT.RES script. Place types
// and the restaurants' layouts belong to later tables and are reported as
// pending. Every restaurant type has
// the floor plans under FLX that its building and owner read, at the
// building's interior size, and every building a restaurant or building
// type names has a default ground-storey upgrade item of its footprint and
// restaurant kind, the body the city view draws.
#include <filesystem>
#include <set>
#include <string>

#include "lib/table_refs.h"

namespace kvtools {

TableCheck check_map_item_content(const std::filesystem::path& content, const std::filesystem::path& data);

// The type names (upper case, as the game keeps them) of every property
// text under content/ITEM.
std::set<std::string> demo_map_item_types(const std::filesystem::path& content);

}  // namespace kvtools
