// Texture effect scripts, and their curves evaluated over the whole clock.
#include <memory>

#include "core/mem.h"
#include "fuzz_target.h"
#include "gfx/tex_effect_res.h"

namespace {

// Reads a script into a fresh heap-allocated effect, evaluates its two shifts and its alpha change
// for each variant and layer, then frees the frame times.
void tex_effect_run(const u8* data, size_t size) {
  auto effect = std::make_unique<TexEffect>();
  *effect = TexEffect{};
  TexEffectRes::read_script(*effect, data, u32(size));
  // The times include both ends of the signed range and -1, where arithmetic on the clock is most
  // likely to overflow or give a negative remainder.
  for (i32 time : {0, 1, 999, 1000, 123456, 0x7FFFFFFF, i32(0x80000000u), -1})
    for (i32 v = 0; v < TexEffect::kVariants; ++v)
      for (i32 l = 0; l < TexEffect::kLayers; ++l) {
        TexEffectRes::u_shift(*effect, time, v, l);
        TexEffectRes::v_shift(*effect, time, v, l);
        TexEffectRes::alpha_change(*effect, time, v, l);
      }
  // The frame time arrays are released by hand while the effect still exists; null entries are
  // skipped.
  for (auto& variant : effect->frame_times)
    for (float*& times : variant)
      if (times) MEM_DEL(times);
  kvfuzz::reached();
}

void tex_effect_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/texteff.res.scripts", true);
}

const int tex_effect_registered = kvfuzz::add_target({"tex_effect", tex_effect_run, tex_effect_seeds, nullptr});

}  // namespace
