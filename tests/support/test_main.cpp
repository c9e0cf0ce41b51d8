// Entry of every test program: headless environment, a private temporary
// working folder, fatal reports that throw, and message boxes answered with
// their default instead of blocking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/err.h"
#include "platform/gfx/d3d9.h"
#include "platform/message_box.h"

namespace kvtest {
void set_work_dir(const std::string& dir);
}

namespace {

// The GL driver refuses new contexts after about 1,020 in one process, so a
// program whose tests each make a device fails when its tests are repeated.
// Suites share a device where a test does not need a fresh one.
class ContextBudget : public ::testing::Environment {
 public:
  static constexpr u32 kPerRun = 250;
  void TearDown() override {
    // Set up once for all repeats unless the environments are made anew.
    const int runs = GTEST_FLAG_GET(recreate_environments_when_repeating) ? 1 : GTEST_FLAG_GET(repeat);
    const u32 made = plat::gfx_contexts_made() - first_;
    first_ = plat::gfx_contexts_made();
    EXPECT_LE(made, kPerRun * u32(std::max(runs, 1))) << "a run of these tests made " << made / u32(std::max(runs, 1))
                                                      << " GL contexts; share a device across the tests of a suite";
  }

 private:
  u32 first_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);

  std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 2;
  if (chdir(tmpl.c_str()) != 0) return 2;
  kvtest::set_work_dir(tmpl);
  // Keep the user's real folders out of reach.
  setenv("HOME", tmpl.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  unsetenv("XDG_CONFIG_HOME");

  Err::set_fatal_handler(Err::throwing_fatal_handler);
  plat::set_message_box_responder([](const plat::MessageBoxCall& call) { return plat::default_answer(call.style); });

  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ContextBudget);
  int result = RUN_ALL_TESTS();

  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
  }
  return result;
}
