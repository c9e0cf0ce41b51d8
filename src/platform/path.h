#pragma once
// Game paths use '\' and ignore case, as on the original platform. The host
// file system is case-sensitive, so every component is matched against what
// is on disk; components that do not exist keep the spelling given, which is
// how new files get their names.
#include <string>
#include <string_view>

namespace plat {

// Host path for a game path: '\' becomes '/', a leading drive letter ("C:") is
// dropped, and each existing component is replaced by its on-disk spelling.
std::string host_path(std::string_view game_path);

// Case-insensitive comparison of two names in the game's code page (ASCII
// letters fold, other bytes compare as they are).
bool names_equal_nocase(std::string_view a, std::string_view b);

// Windows-style wildcard match ('*' and '?'), without regard to case. As on the
// original platform, "*.*" also matches names that have no dot.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace plat
