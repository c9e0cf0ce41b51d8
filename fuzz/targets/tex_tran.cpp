// Texture transform descriptions (textran.res records and .TTI files), with
// every curve they define evaluated.
#include <filesystem>

#include "fuzz_target.h"
#include "gfx/tex_curve.h"
#include "gfx/tex_tran_res.h"
#include "lib/content_build.h"

namespace {

void run(const u8* data, size_t size) {
  struct Clear {
    ~Clear() { tex_tran_res.deinit(); }
  } clear;
  tex_tran_res.deinit();
  tex_tran_res.read_description(data, u32(size), "INPUT.TTI");
  tex_tran_res.build_indices();
  for (i32 m = 1; m <= tex_tran_res.model_count; ++m) {
    const TexTranModel* model = tex_tran_res.model(m);
    for (i32 c = 0; c < model->curve_count; ++c)
      for (u32 t : {0u, 1u, 500u, 1000u, 99999u, 0xFFFFFFFFu}) model->curves[c]->value(t);
    tex_tran_res.find_anim(model->name, model->kind, nullptr);
  }
}

void seeds(kvfuzz::Seeds& out) {
  auto add = [&](const std::filesystem::path& p) {
    std::string text = kvtools::to_crlf(kvtools::read_text_file(p));
    out.push_back({p.filename().string(), kvfuzz::Bytes(text.begin(), text.end())});
  };
  add(kvfuzz::source_path("content/RESOURCE/TEXTRAN/fan.TTI"));
  for (const auto& e : std::filesystem::directory_iterator(kvfuzz::source_path("content/RESOURCE/textran.res.scripts")))
    add(e.path());
}

const int registered = kvfuzz::add_target({"tex_tran", run, seeds, nullptr});

}  // namespace
