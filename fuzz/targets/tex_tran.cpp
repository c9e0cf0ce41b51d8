// Texture transform descriptions (textran.res records and .TTI files), with
// every curve they define evaluated.

#include "fuzz_target.h"
#include "gfx/tex_curve.h"
#include "gfx/tex_tran_res.h"

namespace {

// Loads the input into the shared transform table, builds its indices, then evaluates each curve
// and looks each model up again by its own name and kind. The table is global, so it is emptied
// both before and after a run.
void tex_tran_run(const u8* data, size_t size) {
  // The destructor empties the table on any way out of the function, including an exception.
  struct Clear {
    ~Clear() { tex_tran_res.deinit(); }
  } clear;
  tex_tran_res.deinit();
  tex_tran_res.read_description(data, u32(size), "INPUT.TTI");
  tex_tran_res.build_indices();
  // Models are numbered from 1, their curves from 0.
  for (i32 m = 1; m <= tex_tran_res.models.size(); ++m) {
    const TexTranModel* model = tex_tran_res.model(m);
    for (i32 c = 0; c < model->curves.size(); ++c)
      for (u32 t : {0u, 1u, 500u, 1000u, 99999u, 0xFFFFFFFFu}) model->curves[c]->value(t);
    tex_tran_res.find_anim(model->name, model->kind, nullptr);
  }
  kvfuzz::reached();
}

void tex_tran_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/TEXTRAN", true);
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/textran.res.scripts", true);
}

const int tex_tran_registered = kvfuzz::add_target({"tex_tran", tex_tran_run, tex_tran_seeds, nullptr});

}  // namespace
