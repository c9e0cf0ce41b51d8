// Texture control scripts.
#include <filesystem>

#include "fuzz_target.h"
#include "gfx/tex_ctrl_res.h"
#include "lib/content_build.h"

namespace {

void run(const u8* data, size_t size) {
  TexCtrl control{};
  TexCtrlRes::read_script(control, data, u32(size));
  control.is_visible_at(1, 0xFFFFFFFFu);
}

void seeds(kvfuzz::Seeds& out) {
  for (const auto& e :
       std::filesystem::directory_iterator(kvfuzz::source_path("content/RESOURCE/textctrl.res.scripts"))) {
    std::string text = kvtools::to_crlf(kvtools::read_text_file(e.path()));
    out.push_back({e.path().filename().string(), kvfuzz::Bytes(text.begin(), text.end())});
  }
}

const int registered = kvfuzz::add_target({"tex_ctrl", run, seeds, nullptr});

}  // namespace
