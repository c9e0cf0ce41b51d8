// The user's head-and-body combinations (USERDATA\HEADBODY\HEADBODY.RES)
// and their merge into the people models.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz_target.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "lib/content_build.h"
#include "lib/head_body_source.h"

namespace {

// Feeds arbitrary bytes to the user combination table through the same path its own init() reads,
// then holds the result to two promises: the image it saves reads back equal, and the merge into
// model_res leaves usable records. A broken promise calls abort(), which is how the fuzzer learns
// of a failure. Both tables are globals, so the run drops old contents before loading and releases
// both at the end, and no input sees the entries of the one before. The seed function supplies one
// good file and variations on it.
void head_body_res_run(const u8* data, size_t size) {
  std::filesystem::create_directories("USERDATA/HEADBODY");
  kvfuzz::write_input("USERDATA/HEADBODY/HEADBODY.RES", data, size);
  model_head_body_res.deinit();
  model_head_body_res.init();
  // The table must count as loaded whatever the file held, so a damaged file is no excuse for a
  // failure here.
  if (!model_head_body_res.loaded()) std::abort();
  kvfuzz::reached();
  // What was read saves and reads back the same.
  const std::vector<u8> image = model_head_body_res.image();
  ModelHeadBodyRes again;
  again.read_image(image.data(), image.size());
  if (again.count() != model_head_body_res.count()) std::abort();
  for (i32 i = 1; i <= again.count(); ++i) {
    const HeadBodyEntry& a = *model_head_body_res.get_entry(i);
    const HeadBodyEntry& b = *again.get_entry(i);
    if (std::strcmp(a.body, b.body) || std::strcmp(a.head, b.head) || std::strcmp(a.person, b.person)) std::abort();
    model_head_body_res.has_combination(a.body, a.head, a.unit_kind);
    // The answers are ignored; the calls only have to survive odd names. Entries 1, 2 and 3 pass
    // 1, 2 and 0 as the second argument.
    model_head_body_res.name_in_use(i8(i), i % 3, a.head);
  }
  // The merge gives every entry of a known kind its two records.
  model_res.add_user_combinations();
  for (i32 i = 1; i <= model_head_body_res.count(); ++i) {
    const HeadBodyEntry& e = *model_head_body_res.get_entry(i);
    // An entry whose body_number is 0 is passed over; a nonzero one must resolve to both a body
    // and a head.
    if (e.body_number && (!model_res.get_body(e.body_number) || !model_res.get_head(e.head_number))) std::abort();
  }
  model_res.deinit();
  model_head_body_res.deinit();
}

void head_body_res_seeds(kvfuzz::Seeds& out) {
  const kvtools::Bytes demo = kvtools::make_head_body_file(kvtools::parse_head_body_source(
      kvtools::read_text_file(kvfuzz::source_path("content/USERDATA/HEADBODY/HEADBODY.RES.headbody"))));
  out.push_back({"demo.res", demo});
  out.push_back({"empty_list.res", kvtools::make_head_body_file({})});
  out.push_back({"shared.res", kvtools::make_head_body_file(kvtools::parse_head_body_source(
                                   "B H UCHEF M Y N\nB H2 UCHEF M Y N\n../B H UCHEF F N N\n"
                                   "ABCDEFGHIJKLMNOPQRST HEAD UPORTER F Y Y \"" +
                                   std::string(31, 'n') + "\"\n"))});
  kvtools::Bytes cut = demo;
  // The size is unsigned, so the demo file must hold at least ten bytes or the subtraction wraps.
  cut.resize(cut.size() - 10);
  out.push_back({"cut.res", cut});
  kvtools::Bytes version = demo;
  version[4] = 2;
  out.push_back({"version2.res", version});
}

const int head_body_res_registered =
    kvfuzz::add_target({"head_body_res", head_body_res_run, head_body_res_seeds, nullptr});

}  // namespace
