#pragma once
// The special random customers' definitions of the content
// (RESOURCE/RANDCUST.RES.scripts/RANDCUST<n>.TXT, 0 for free play, n for
// campaign n), read line by line as the game reads them: lines the game
// would ignore, keys before any offer, codes that name no row of the
// standard tables, offers of an action without dialogue scripts, and
// campaign shares that do not give every stage its part. The dialogue
// scripts themselves are event scripts and are reported as pending.
#include <filesystem>

#include "lib/table_refs.h"

namespace kvtools {

TableCheck check_rand_cust_content(const std::filesystem::path& content);

}  // namespace kvtools
