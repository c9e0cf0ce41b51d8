#pragma once
// The data files the game reads, read through the game's own readers, so
// that a file that is there but damaged fails `kvdata check`: models
// (".SMO" static, ".AM1" skinned), animation sets (".AM2" with its ".AM3"
// or its compiled ".AMT", as the game picks) and images (".TGA", ".DDS",
// ".BMP", ".JPG", ".PNG"), loose or as records of an archive (".RES"), and
// the road lane file RESOURCE/ROADLANE.RES.
#include <filesystem>
#include <string>
#include <vector>

namespace kvtools {

// One line per file that a reader refuses or ends in a fatal report with,
// its path relative to `data` first. Fatal reports are taken, not shown.
std::vector<std::string> check_data_files(const std::filesystem::path& data);

}  // namespace kvtools
