// Texture control scripts.

#include "fuzz_target.h"
#include "gfx/tex_ctrl_res.h"

namespace {

// Reads the input into a zeroed control and asks for its visibility at the largest 32-bit value;
// the outcome of the read is not looked at, so reached is always called.
void tex_ctrl_run(const u8* data, size_t size) {
  TexCtrl control{};
  TexCtrlRes::read_script(control, data, u32(size));
  control.is_visible_at(1, 0xFFFFFFFFu);
  kvfuzz::reached();
}

void tex_ctrl_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/textctrl.res.scripts", true);
}

const int tex_ctrl_registered = kvfuzz::add_target({"tex_ctrl", tex_ctrl_run, tex_ctrl_seeds, nullptr});

}  // namespace
