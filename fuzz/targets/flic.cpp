// FLIC animations, decoded frame by frame (and around the loop) from memory.
#include "core/flic.h"
#include "fuzz_target.h"
#include "lib/flic_writer.h"

namespace {

// Opens the bytes as an animation, decodes it with looping on, then seeks, resets and decodes once
// more. If the buffers cannot be allocated, the animation is still deleted. The seeds are two
// small files that between them use several chunk kinds.
void flic_run(const u8* data, size_t size) {
  TFError_SetFunction([](const char*) {});
  TFAnimation* a = TFAnimation_NewMem(data, u32(size));
  if (!a) return;
  TFAnimationInfo info{};
  TFAnimation_GetInfo(a, &info);
  if (TFBuffers_Alloc(a)) {
    TFAnimation_SetLoop(a, true);
    // Three steps beyond the frame count go round the loop: 5 frames give up to 8 decodes. The cap
    // of 300 bounds a large count.
    for (int n = 0; n < info.frames + 3 && n < 300; ++n)
      if (!TFFrame_Decode(a)) break;
    TFFrame_Seek(a, 2);
    TFFrame_Reset(a);
    TFFrame_Decode(a);
    kvfuzz::reached();
  }
  TFAnimation_Delete(a);
}

kvtools::Bytes picture(int w, int h, int seed) {
  kvtools::Bytes p(size_t(w * h));
  // Seed 1 gives 11, 0, 33, 22 and repeats.
  for (size_t i = 0; i < p.size(); ++i) p[i] = u8((i * 7 + size_t(seed) * 13) % (seed + 3) * 11);
  return p;
}

void flic_seeds(kvfuzz::Seeds& out) {
  const int w = 24, h = 8;
  kvtools::Bytes pal(768);
  // Stays within 0 to 63 because flic_colour64 takes this palette too.
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = u8(i % 64);
  kvtools::Bytes a = picture(w, h, 1), b = picture(w, h, 2), c = picture(w, h, 3);
  kvtools::FlicWriter flc(w, h);
  flc.add_frame({kvtools::flic_colour256(pal), kvtools::flic_byte_run(a, w, h)});
  // Each delta starts from the picture before it, so frame order matters.
  flc.add_frame({kvtools::flic_byte_delta(a, b, w, h)});
  flc.add_frame(
      {kvtools::flic_word_delta(b, c, w, h), kvtools::flic_colour_packet(kvtools::kFlicColour64, 3, {1, 2, 3})});
  flc.add_frame({kvtools::flic_black()});
  flc.add_frame({kvtools::flic_copy(a)});
  out.push_back({"chunks.flc", flc.bytes()});
  kvtools::FlicWriter fli(w, h, 8, 0xAF11);
  fli.add_block(0xF100, kvtools::Bytes(6, 0));
  fli.add_frame({kvtools::flic_colour64(pal), kvtools::flic_copy(c)});
  out.push_back({"prefix.fli", fli.bytes()});
}

const int flic_registered = kvfuzz::add_target({"flic", flic_run, flic_seeds, "flic"});

}  // namespace
