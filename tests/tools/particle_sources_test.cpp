// The particle script archive of the data build: upper-case record names,
// the texts as written, and a script that does not compile stops the build
// with its name and the compiler's message.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/res_lx.h"
#include "lib/content_build.h"
#include "lib/particle_script_archive.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(ParticleSources, RecordsAreNamedInUpperCase) {
  const std::string script = "ParticleSystem \"a\" 1.00\n{\n}\n";
  kvtest::write_file("RESOURCE/PSCRIPT.RES", kvtools::make_particle_script_archive({{"smoke.txt", script}}));
  ResLx archive;
  archive.open("RESOURCE/PSCRIPT.RES", 0, 0);
  ASSERT_EQ(archive.rec_count(), 1);
  EXPECT_EQ(archive.find("SMOKE.TXT"), 1);
  const std::string crlf = kvtools::to_crlf(script);
  ASSERT_EQ(archive.rec_size(1), crlf.size());
  EXPECT_EQ(std::memcmp(archive.read(1), crlf.data(), crlf.size()), 0);
}

TEST(ParticleSources, ScriptThatDoesNotCompileStopsTheBuild) {
  const std::string dir = kvtest::fresh_dir("pscripts") + "/PSCRIPT.RES.pscripts";
  fs::create_directories(dir);
  kvtest::write_text(dir + "/GOOD.TXT", "ParticleSystem \"g\" 1.00 { }");
  kvtest::write_text(dir + "/BAD.TXT", "ParticleSystem \"b\" 1.0 { }");
  try {
    kvtools::pack_particle_script_folder(dir);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "BAD.TXT: Version number mismatched.  The program currently supports version 1.00.");
  }
}
