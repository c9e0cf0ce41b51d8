// Morph files: the input read as a morph data file (".MDA") and as a weight
// animation (".MA") of a fixed object; the objects show, move to and weigh
// their targets and write themselves into meshes of the skinned, shader and
// plain kinds.
#include <cstring>

#include "core/err.h"
#include "fuzz_target.h"
#include "lib/morph_writer.h"
#include "mesh/morph_def.h"
#include "mesh/plane.h"
#include "mesh/skin.h"

namespace {

// Reads the input first as a morph data file and then as a weight animation on a known good face.
// After each reading the morph object goes through the same use: it changes targets and weights,
// applies itself to three kinds of plane, and is copied and appended. The face and weight builders
// serve the seeds, and the face is also the object that the animation drives. Files pass through
// the working folder because the loaders take names.
kvtools::MdaFile face() {
  kvtools::MdaFile f;
  f.sub_meshes = {{4, {}, {{1, {1, 0, 0}, {1, 0, 0}}, {3, {3, 0, 0}, {0, 1, 0}}}},
                  {3, {}, {{0, {0, 5, 0}, {0, 0, 1}}}}};
  f.targets = {
      {"smile", {{{1, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}}}, {}}, {}},
      {"frown",
       {{{3, {3, -2, 0}, {0, -1, 0}, {0, -2, 0}, {0, 0, 0}}}, {{0, {0, 6, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}}}},
       {}}};
  return f;
}

kvtools::MaFile weights() {
  kvtools::MaFile f;
  f.length = 200;
  // "other" has no target in face(), so the animation carries an entry that matches nothing there.
  f.entries = {{"smile", {}, {{0, 0}, {100, 1}}}, {"frown", {}, {{50, 1}}}, {"other", {}, {{0, 1}}}};
  return f;
}

// Zeroes the whole vertex buffer, n times the stride that init settled on, so that apply starts
// from known values.
void blank(Plane& p, i32 n, u8 nodes) {
  p.init(n, 0, 1, nodes);
  i32 stride = 0;
  u8* data = p.get_vertex_data(&stride);
  std::memset(data, 0, size_t(n) * size_t(stride));
}

void morph_use(MorphDef& m) {
  Plane plain(1, 0), shader(7, 0), skinned(1, 0);
  blank(plain, 6, 1);
  blank(shader, 6, 1);
  blank(skinned, 6, 2);
  Skin skin;
  skin.add_vertices(5);
  skin.add_influence(1, 1, {0, 0, 0}, {0, 1, 0}, 1);
  skin.add_influence(3, 9, {0, 0, 0}, {0, 1, 0}, 1);
  float w[300];
  for (i32 i = 0; i < 300; ++i) w[i] = float(i % 3) * 0.5f;
  // At most four targets are shown, which bounds the work for a file that declares many.
  for (i32 t = 0; t < m.target_count && t < 4; ++t) {
    m.set_target(m.targets[t].name);
    m.start_transition(m.targets[t].name, 30);
    m.start_transition_at(m.targets[t].name, 0, 40);
    m.apply(&plain, nullptr);
  }
  // The weights are passed without a length, so a morph with more than 300 targets would read
  // beyond w.
  if (m.target_count <= 300) {
    m.set_weights(w);
    m.start_weight_transition(w, 0, 50);
  }
  m.apply(&shader, nullptr);
  m.apply(&skinned, &skin);
  MorphDef copy;
  // Appending m to its own copy makes append meet target names that are already present.
  copy.copy_from(m, nullptr);
  copy.append(m, nullptr);
  for (Plane* p : {&plain, &shader, &skinned}) p->free_all();
}

void morph_run(const u8* data, size_t size) {
  // Only this reading is caught here, so that a damaged data file does not keep the bytes from
  // being read as an animation. A FatalError from the second reading goes to the caller.
  try {
    kvfuzz::write_input("in.MDA", data, size);
    MorphDef m;
    m.load("in", "", "in", nullptr);
    morph_use(m);
    kvfuzz::reached();
  } catch (const FatalError&) {
    // A damaged file ends in its report; the next reading goes on.
  }
  const kvtools::Bytes mda = kvtools::write_mda(face());
  kvfuzz::write_input("face.MDA", mda.data(), mda.size());
  kvfuzz::write_input("in.MA", data, size);
  MorphDef m;
  m.load("face", "", "face", nullptr);
  MorphAnim a;
  a.load("", "in", m);
  // For the seed of length 200, -5 lies before the start and 450 beyond the end, each tried with
  // and without looping.
  for (float t : {-5.0f, 0.0f, 60.0f, 150.0f, 450.0f})
    for (bool loop : {false, true}) a.update(m, t, loop);
  m.start_animation("", "in");
  morph_use(m);
  kvfuzz::reached();
}

void morph_seeds(kvfuzz::Seeds& out) {
  out.push_back({"face.mda", kvtools::write_mda(face())});
  kvtools::MdaFile bare = face();
  bare.targets.clear();
  out.push_back({"bare.mda", kvtools::write_mda(bare)});
  out.push_back({"weights.ma", kvtools::write_ma(weights())});
}

const int morph_registered = kvfuzz::add_target({"morph", morph_run, morph_seeds, nullptr});

}  // namespace
