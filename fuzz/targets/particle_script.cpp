// Particle scripts: compiled as the library compiles an archive record, then
// particle_script_run for a few steps with and without a view, so that every event, fade
// and emission setting of a script that compiles is used.
#include <string>

#include "app/sys.h"
#include "fuzz_target.h"
#include "scene/particle_emitter.h"
#include "scene/view3d.h"

namespace {

void particle_script_run(const u8* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParticleEmitter e;
  e.init();
  if (!e.compile(text.c_str())) return;
  // A script may ask for any number of particles; running one that asks for
  // more than a scene could show only measures the machine's memory.
  for (i32 i = 1; i <= e.sequence_count(); ++i)
    if (e.sequence(i)->max_particles > 10000) return;
  View3D view;
  sys.game_ms = 100000;
  e.mode = u8(size % 5);
  e.start();
  for (int step = 0; step < 8; ++step) {
    sys.game_ms += 100;
    e.set_position(float(step), 0, 0);
    e.process(step % 3 == 0 ? 0.5f : 0.016f, step % 2 ? &view : nullptr);
  }
  e.stop();
  kvfuzz::reached();
}

void particle_script_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/PSCRIPT.RES.pscripts", true);
}

const int particle_script_registered =
    kvfuzz::add_target({"particle_script", particle_script_run, particle_script_seeds, nullptr});

}  // namespace
