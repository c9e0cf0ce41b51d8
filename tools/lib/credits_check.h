#pragma once
// The check of the demo credits: RESOURCE/CREDITS.RES of the built data read
// with the game's reader, and every unique model, animation code, image and
// action name it names present in the content.
#include <filesystem>
#include <string>
#include <vector>

namespace kvtools {

std::vector<std::string> check_credits(const std::filesystem::path& content, const std::filesystem::path& data);

}  // namespace kvtools
