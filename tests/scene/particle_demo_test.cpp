// The demo particle scripts, packed as the data build packs them: every one
// compiles and runs, and together they use every keyword but the model
// particles' and every facing.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "lib/content_build.h"
#include "lib/particle_script_archive.h"
#include "particle_fixture.h"
#include "scene/particle_script_res.h"
#include "scene/particle_tokenizer.h"
#include "scene/view3d.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace particletest;

// The loop runs each script and gathers its keywords and facings; coverage is checked only after
// the last one, because no single script has to use them all.
TEST(ParticleDemo, DemoScriptsCompileRunAndCoverTheLanguage) {
  const std::string source = kvtest::source_dir();
  const fs::path dir = fs::path(source) / "content/RESOURCE/PSCRIPT.RES.pscripts";
  // Without the content folder the test is skipped, not failed.
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no content folder";
  kvtest::write_file("RESOURCE/PSCRIPT.RES", kvtools::pack_particle_script_folder(dir));
  particle_emitter_res.init();
  ClockScope clock(1000, 16);
  View3D view;
  std::set<std::string> words;
  std::set<int> facings;
  for (const char* name : {"smoke.txt", "STEAM.TXT", "Sparkle.txt", "FOUNTAIN.TXT", "FIREWORK.TXT"}) {
    const i32 recno = particle_emitter_res.find(name, true);
    ASSERT_GT(recno, 0) << name;
    ParticleEmitter* lib = particle_emitter_res[recno]->emitter;
    ASSERT_GT(lib->sequence_count(), 0) << name << ": " << ParticleEmitter::message();
    // The tokenizer is shared, so its tokens must be read before the next script is looked up and
    // compiled.
    for (i32 i = 1; i <= particle_tokenizer.count(); ++i)
      if (particle_tokenizer.at(i)->kind >= ptok::kParticleSystem) {
        std::string w = particle_tokenizer.at(i)->text;
        // Upper case makes the words comparable with the keyword table, whatever case a script
        // uses.
        for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
        words.insert(w);
      }
    for (i32 i = 1; i <= lib->sequence_count(); ++i) facings.insert(lib->sequence(i)->facing);
    ParticleEmitter e;
    e.init();
    // The emitter borrows the library's sequences and goes out of scope on each pass, before the
    // release below.
    e.share_sequences(lib);
    e.mode = 1;
    e.start();
    // 120 steps of 16 ms make 1.92 seconds, and the 0.016 passed to process matches the clock's
    // tick.
    for (int step = 0; step < 120; ++step) {
      clock.tick(16);
      e.process(0.016f, &view);
    }
    EXPECT_GT(e.plane->vertex_count, 0) << name;
  }
  particle_emitter_res.release();
  for (const ParticleKeyword& k : particle_keywords)
    if (k.kind >= ptok::kParticleSystem && std::strcmp(k.text, "MODEL") && std::strcmp(k.text, "ISSMO")) {
      EXPECT_TRUE(words.count(k.text)) << k.text;
    }
  for (const char* op :
       {"COLOR_MODULATE", "COLOR_VERTEX", "COLOR_TEXTURE", "ALPHA_MODULATE", "ALPHA_VERTEX", "ALPHA_TEXTURE"})
    EXPECT_TRUE(words.count(op)) << op;
  EXPECT_EQ(facings, (std::set<int>{0, 1, 2, 3, 4}));
}
