// What kvdata check wants of a scene map beyond its archives: every ground
// texture its nodes name and the sky model of its day schedule built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/scene_map_source.h"
#include "lib/table_refs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

bool scene_check_mentions(const std::vector<std::string>& lines, const std::string& what) {
  for (const std::string& l : lines)
    if (l.find(what) != std::string::npos) return true;
  return false;
}

TEST(SceneMapCheck, GroundTexturesAndSkyModelMustBeBuilt) {
  const fs::path root = kvtest::fresh_dir("scene_map_check");
  const fs::path content = root / "content", data = root / "data";
  kvtest::write_text((content / "RESOURCE/STD.SET.d/CITY.csv").string(), "SCENEMAP:C:8\nTOWN\n");
  const fs::path source = content / "MAP/TOWN.scenemap";
  kvtest::write_text((source / "map.txt").string(), "cell 128\nworld 1 1\nnode N 256 256 512 512\n");
  kvtest::write_text((source / "N.node").string(),
                     "grid 4 4\nsector 0 512 0 512 0 0 Default scene sector\nground gri 1\ntexture grass\n"
                     "texture rock\npaint 0 0 3 3 present 1 textures 1 2\n");
  kvtest::write_text((source / "TOWN.day.lights").string(), "sky MODEL\\SKY\\CLEAR.smo\nentry day 0 0\n");
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(kvtools::read_scene_map_source(source)))
    kvtest::write_file((data / "MAP/TOWN" / file).string(), bytes);
  kvtest::write_text((data / "TEXTURE/TERRAIN/GRASS.TGA").string(), "x");

  kvtools::TableCheck check = kvtools::check_scene_map_content(content, data);
  EXPECT_EQ(check.errors.size(), 2u);
  EXPECT_TRUE(scene_check_mentions(check.errors, "TOWN node N: the ground texture rock is not in the data"));
  EXPECT_TRUE(scene_check_mentions(check.errors, "TOWN: the sky model MODEL\\SKY\\CLEAR.smo is not in the data"));

  // Found in any case: a loose texture, the model as a loose file.
  kvtest::write_text((data / "TEXTURE/Rock.tga").string(), "x");
  kvtest::write_text((data / "model/Sky/CLEAR.SMO").string(), "x");
  check = kvtools::check_scene_map_content(content, data);
  EXPECT_TRUE(check.ok());

  // A sky of "none" wants no model.
  fs::remove(data / "model/Sky/CLEAR.SMO");
  kvtest::write_text((source / "TOWN.day.lights").string(), "sky NONE\nentry day 0 0\n");
  EXPECT_TRUE(kvtools::check_scene_map_content(content, data).ok());
  fs::remove_all(root);
}

}  // namespace
