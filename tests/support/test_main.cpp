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

  kvtest::install_silent_seams();
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();

  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
  }
  return result;
}
