// scripts/check-layers.sh on a small tree of its own: the folder order of
// the build's list, the world rank, the program's own files, the system
// headers and the seam slots that still start with a stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    kvtest::write_text(root + "/CMakeLists.txt",
                       "set(KV_FOLDERS\n  platform core gfx\n  app audio game world view)\n"
                       "set(KV_PEER_FOLDERS world)\nset(KV_PEERS_world a b c)\n");
    put("src/platform/window.cpp", "#include <SDL.h>\n#include <unistd.h>\n");
    put("src/core/str.h", "#include \"platform/types.h\"\n#include <cstring>\n");
    put("src/app/sys.cpp", "#include \"gfx/sys3d.h\"\n#include \"app/sys.h\"\n");
    put("src/audio/sound.cpp", "#include <AL/al.h>\n");
    put("src/main.cpp", "#include \"audio/sound.h\"\n#include \"world/a/a.h\"\n");
    // A world header knows a peer by its types; its source includes what it uses.
    put("src/world/a/a.h",
        "#include \"world/b/b_types.h\"\n#include \"world/a/a_types.h\"\n#include \"game/clock.h\"\n");
    put("src/world/a/a.cpp", "#include \"world/a/a.h\"\n#include \"world/b/b.h\"\n");
    put("src/world/b/b.h", "#include \"world/a/a_types.h\"\n");
    put("src/view/view.h", "#include \"world/b/b.h\"\n");
    // Stand-ins for a folder without sources, a real default of the caller's
    // own folder, one of a lower folder, and a slot that is required.
    put("src/game/seams.cpp",
        "KV_SEAM(GameCSeam, game_c_seam, install_game_c_seam, NullGameCSeam, \"world/c\")\n"
        "KV_SEAM(GameViewSeam, game_view_seam,\n"
        "        install_game_view_seam, NullGameViewSeam, \"view\")\n"
        "KV_SEAM(PointerSeam, pointer_seam, install_pointer_seam, GamePointer, \"game\")\n"
        "KV_SEAM(WindowSeam, window_seam, install_window_seam, PlatformWindow, \"platform\")\n"
        "KV_REQUIRED_SEAM(GameASeam, game_a_seam, install_game_a_seam)\n");
  }
  void put(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(root + "/" + name).parent_path());
    kvtest::write_text(root + "/" + name, text);
  }
  // The exit status; `said` gets what the script wrote to standard error.
  int run(std::string* said = nullptr) {
    const std::string out = root + ".said";
    std::string command = "bash '" + script + "' '" + root + "' 2>'" + out + "'";
    const int status = std::system(command.c_str());
    if (said) {
      const std::vector<unsigned char> bytes = kvtest::read_file(out);
      said->assign(bytes.begin(), bytes.end());
    }
    return status;
  }

  std::string script, root;
};

}  // namespace

TEST_F(CheckLayersTest, PassesATreeInOrderAndFailsEachPlantedBreakByName) {
  std::string said;
  EXPECT_EQ(run(&said), 0) << said;

  struct Break {
    const char* file;
    const char* text;
    const char* says;
  } breaks[] = {
      // upward include, also spaced out
      {"src/core/str.cpp", "#include \"gfx/sys3d.h\"\n",
       "src/core/str.cpp:1: core includes a header of the later folder gfx"},
      {"src/gfx/sys3d.cpp", "\n  #  include \"app/sys.h\"\n", "src/gfx/sys3d.cpp:2: gfx includes"},
      {"src/game/clock.cpp", "#include \"world/b/b_types.h\"\n", "later folder world"},
      {"src/core/file.cpp", "#include <sys/stat.h>\n", "outside src/platform: #include <sys/stat.h>"},
      {"src/gfx/gl.cpp", "#include <GL/gl.h>\n", "outside src/platform"},
      {"src/app/sound.cpp", "#include <AL/al.h>\n", "outside src/platform"},
      {"src/unknown/thing.cpp", "#include \"core/str.h\"\n", "folder 'unknown' is not in KV_FOLDERS"},
      // a world header reaching past a peer's types
      {"src/world/a/b_user.h", "#include \"world/b/b.h\"\n", "src/world/a/b_user.h:1: a header of world/a includes"},
      {"src/world/b/deep/use.h", "#include \"world/a/a_detail/a_types.h\"\n", "world/a/a_types.h"},
      // the folder of a stand-in gets sources, at any depth
      {"src/world/c/c.cpp", "", "seam GameCSeam still starts with its stand-in NullGameCSeam while src/world/c"},
      {"src/world/c/parts/part.c", "", "src/game/seams.cpp:1: seam GameCSeam"},
      {"src/view/view.cpp", "", "src/game/seams.cpp:2: seam GameViewSeam"},
      // a stand-in slot that does not say what it calls, or a folder not listed
      {"src/app/seams.cpp", "KV_SEAM(AudioSeam, audio_seam, install_audio_seam, NullAudioSeam)\n", "seam AudioSeam"},
      {"src/app/seams.cpp", "KV_SEAM(AudioSeam, audio_seam, install_audio_seam, NullAudioSeam, audio)\n",
       "not a quoted path"},
      {"src/app/seams.cpp", "KV_SEAM(MenuSeam, menu_seam, install_menu_seam, NullMenuSeam, \"menus\")\n",
       "menus is not in KV_FOLDERS"},
  };
  for (const Break& b : breaks) {
    put(b.file, b.text);
    EXPECT_NE(run(&said), 0) << b.file;
    EXPECT_NE(said.find(b.says), std::string::npos) << said;
    fs::remove(root + "/" + b.file);
    EXPECT_EQ(run(&said), 0) << b.file << ": " << said;
  }
}
