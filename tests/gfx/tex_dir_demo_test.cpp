/*
 * Builds the texture content into a fresh folder, makes that the working directory and indexes it
 * through the global tex_dir. Each listed name is then looked up, its bytes are read from an
 * archive record or a loose file, and the decoded image is compared with the expected size, mip
 * levels and faces. The directory change has to come before the folders are added, because their
 * paths are relative.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/res_lx.h"
#include "gfx/tex_dir.h"
#include "lib/content_build.h"
#include "lib/texture_source.h"
#include "platform/file_io.h"
#include "platform/image/image.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

// The demo texture folder, built as `make data` builds it, indexed as the
// texture manager sets the directory up for the medium detail level: every
// texture it names is found and decodes.
TEST(TexDirDemo, DemoTexturesAreFoundAndDecode) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "TEXTURE")) GTEST_SKIP() << "no content folder";
  std::string dir = kvtest::fresh_dir("demo_textures");
  for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
  kvtools::build_content(fs::path(source) / "content" / "TEXTURE", fs::path(dir) / "TEXTURE");
  ASSERT_EQ(chdir(dir.c_str()), 0);

  tex_dir.init();
  // Order matters: when a folder holds one name with several extensions, the one registered first
  // wins.
  for (const char* ext : {".DDS", ".TGA", ".BMP", ".JPG"}) tex_dir.add_extension(ext);
  tex_dir.add_category("INTERFACE");
  for (const char* sub : {"INTERFACE", "ITEM", "UNIT", "TERRAIN", "PARTICLE", "MISC"}) {
    std::string path = std::string("TEXTURE\\") + sub;
    if (plat::dir_exists(path.c_str())) tex_dir.add_folder(path.c_str(), 0, nullptr, 0);
  }
  // The root goes in last and recursively, so the folders named above take precedence for loose
  // files.
  tex_dir.add_folder("TEXTURE\\", 1, nullptr, 0);
  tex_dir.build_index(1);

  struct Case {
    const char* name;
    u32 width, height, levels, faces;
  };
  // A full mip chain counts down to 1x1: 64, 32, 16, 8, 4, 2, 1 gives 7 levels. Six faces mean a
  // cube map.
  const Case cases[] = {
      {"White_64x64", 64, 64, 7, 1},  {"env-reflection", 32, 32, 6, 6},    {"lightmap_default", 16, 16, 1, 1},
      {"LFlare", 64, 64, 1, 1},       {"waterpool", 64, 64, 1, 1},         {"gradient", 256, 256, 1, 1},
      {"FakeShadow", 256, 256, 1, 1}, {"shadowmap_falloff", 16, 64, 1, 1}, {"celshade", 16, 4, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each name, since find leaves both untouched for a loose file; record 0 then
    // selects the plain file read below.
    u32 record = 0;
    ResLx* archive = nullptr;
    const char* path = tex_dir.find(c.name, &record, &archive, 0);
    ASSERT_NE(path, nullptr);
    std::vector<u8> bytes;
    if (record) {
      ASSERT_NE(archive, nullptr);
      u8* data = archive->read(i32(record));
      ASSERT_NE(data, nullptr);
      bytes.assign(data, data + archive->rec_size(i32(record)));
    } else {
      ASSERT_TRUE(plat::read_whole_file(path, bytes)) << path;
    }
    plat::image::Image image;
    std::string error;
    ASSERT_TRUE(plat::image::load_image(bytes.data(), bytes.size(), image, error)) << error;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.levels, c.levels);
    EXPECT_EQ(image.faces, c.faces);
  }
  tex_dir.deinit();
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}
