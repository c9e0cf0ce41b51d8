// Entry of every test program: headless environment, a private temporary
// working folder, fatal reports that throw, and message boxes answered with
// their default instead of blocking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/err.h"
#include "platform/message_box.h"

namespace kvtest {
void set_work_dir(const std::string& dir);
void install_silent_seams();
}  // namespace kvtest

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);

  // A death test's child is this program started again and ends without
  // the clean-up below: its folder goes inside its parent's, which removes
  // the whole tree when it ends.
  const char* parent = std::getenv("KVTEST_PARENT_DIR");
  const std::filesystem::path base =
      parent && *parent ? std::filesystem::path(parent) : std::filesystem::temp_directory_path();
  std::string tmpl = (base / "kvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 2;
  if (!(parent && *parent)) setenv("KVTEST_PARENT_DIR", tmpl.c_str(), 1);
  if (chdir(tmpl.c_str()) != 0) return 2;
  kvtest::set_work_dir(tmpl);
  // Keep the user's real folders out of reach.
  setenv("HOME", tmpl.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  unsetenv("XDG_CONFIG_HOME");

  Err::set_fatal_handler(Err::throwing_fatal_handler);
  plat::set_message_box_responder([](const plat::MessageBoxCall& call) { return plat::default_answer(call.style); });

  kvtest::install_silent_seams();
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();

  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
  }
  return result;
}
