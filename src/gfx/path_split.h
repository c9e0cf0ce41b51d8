#pragma once
// Splitting a game path into folder, base name and extension, as the
// directories of textures and models need it; they sort by compare_nocase.
#include <string>

#include "platform/ascii_text.h"

struct PathSplit {
  std::string folder;  // without its trailing separator ("" when none; "\" for the root)
  std::string base;
  std::string ext;  // with its dot, "" when none
};

// Both '\' and '/' separate folders; a leading drive ("C:") belongs to the
// folder part. The extension starts at the last dot of the last component.
PathSplit split_path(const char* path);
