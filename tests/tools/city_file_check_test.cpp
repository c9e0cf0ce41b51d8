// The data check of the city files: a data folder whose Harbourton file is
// of the wrong size with a missing decor model and whose Millbrook file is
// absent, against the demo content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/city_file_check.h"
#include "lib/city_file_writer.h"
#include "support/test_support.h"

namespace {

bool city_check_says(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(CityFileCheck, WrongSizeMissingModelsAndUnlistedCities) {
  const std::string data = kvtest::fresh_dir("city_file_check");
  CityFileSections s;
  s.width = 30;
  s.height = 32;
  s.heights.assign(s.corner_count(), 0);
  s.corner_textures.assign(s.corner_count(), {1, 1, 0});
  s.decors = {{"MODEL\\EXTERIOR\\DECOR\\", "NOSUCH", "", 0, 0, 0, 0, 0, 0, 1, 0, {}},
              {"MODEL\\EXTERIOR\\DECOR\\", "STATUE1", "", 0, 0, 0, 0, 0, 0, 1, 0, {}}};
  kvtest::write_file(data + "/CITY/HARBOURTON.MAP", kvtools::write_city_file(s));
  kvtest::write_file(data + "/CITY/BROKEN.MAP", {1, 0, 40, 0, 2, 0, 2, 0});
  const kvtools::TableCheck check =
      kvtools::check_city_file_content(std::filesystem::path(kvtest::source_dir()) / "content", data);
  EXPECT_TRUE(city_check_says(check.errors, "CITY Millbrook has no CITY\\Millbrook.MAP"));
  EXPECT_TRUE(city_check_says(check.errors, "CITY\\HARBOURTON.MAP is 30 x 32 tiles, its scene map 32 x 32"));
  EXPECT_TRUE(city_check_says(check.errors, "NOSUCH is not found"));
  EXPECT_FALSE(city_check_says(check.errors, "STATUE1"));  // found in its sub-folder
  EXPECT_TRUE(city_check_says(check.errors, "CITY\\BROKEN.MAP does not read"));
  EXPECT_TRUE(city_check_says(check.errors, "Millbrook.MAP is not listed"));
  EXPECT_FALSE(city_check_says(check.errors, "Harbourton.MAP is not listed"));
  EXPECT_EQ(check.errors.size(), 10u);  // campaign 2's six scenarios name Millbrook
}

}  // namespace
