// scripts/check-layers.sh on a small tree of its own: the folder order of
// the build's list, the program's own files, and the system headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class CheckLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string source = kvtest::source_dir();
    if (!fs::exists(fs::path(source) / "scripts" / "check-layers.sh")) GTEST_SKIP() << "no source folder";
    script = (fs::path(source) / "scripts" / "check-layers.sh").string();
    root = kvtest::fresh_dir("layers");
    kvtest::write_text(root + "/CMakeLists.txt", "set(KV_FOLDERS\n  platform core gfx\n  app audio)\n");
    put("src/platform/window.cpp", "#include <SDL.h>\n#include <unistd.h>\n");
    put("src/core/str.h", "#include \"platform/types.h\"\n#include <cstring>\n");
    put("src/app/sys.cpp", "#include \"gfx/sys3d.h\"\n#include \"app/sys.h\"\n");
    put("src/audio/sound.cpp", "#include <AL/al.h>\n");
    put("src/main.cpp", "#include \"audio/sound.h\"\n");
  }
  void put(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(root + "/" + name).parent_path());
    kvtest::write_text(root + "/" + name, text);
  }
  int run() {
    std::string command = "bash '" + script + "' '" + root + "' 2>/dev/null";
    return std::system(command.c_str());
  }

  std::string script, root;
};

}  // namespace

TEST_F(CheckLayersTest, PassesATreeInOrderAndFailsEachPlantedBreak) {
  EXPECT_EQ(run(), 0);

  struct Break {
    const char* file;
    const char* text;
  } breaks[] = {
      {"src/core/str.cpp", "#include \"gfx/sys3d.h\"\n"},      // upward include
      {"src/gfx/sys3d.cpp", "  #  include \"app/sys.h\"\n"},   // spaced out
      {"src/core/file.cpp", "#include <sys/stat.h>\n"},        // POSIX outside platform
      {"src/gfx/gl.cpp", "#include <GL/gl.h>\n"},              // OpenGL outside platform
      {"src/app/sound.cpp", "#include <AL/al.h>\n"},           // OpenAL outside audio
      {"src/unknown/thing.cpp", "#include \"core/str.h\"\n"},  // folder not in the list
  };
  for (const Break& b : breaks) {
    put(b.file, b.text);
    EXPECT_NE(run(), 0) << b.file;
    fs::remove(root + "/" + b.file);
    EXPECT_EQ(run(), 0) << b.file;
  }
}
