// Interface text files (.TXR), with every entry expanded by the formatter.
#include "core/txt_res.h"
#include "fuzz_target.h"
#include "lib/content_build.h"
#include "lib/txr_writer.h"

namespace {

// Loads the input as a text file and looks up its entries two ways, by key and number with
// formatting arguments and by id, discarding the results.
void txt_res_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("INPUT.TXR", data, size);
  TxtRes res;
  res.init(name.c_str());
  // The cap bounds the time one input can take when its count is large; entries past the first 512
  // are not expanded.
  for (i32 i = 0; i < res.count && i < 512; ++i) {
    const TxtEntry& e = res.entries[i];
    // The same four arguments go to each entry, whatever its placeholders ask for: an integer, a
    // text, a fraction and a negative integer.
    res.get_text(e.key, e.number, 12345, "text", 2.5, -7);
    res.get_by_id(e.id);
  }
  kvfuzz::reached();
}

void txt_res_seeds(kvfuzz::Seeds& out) {
  out.push_back({"small.txr", kvtools::write_txr("Texts", {{1, "DATE", 1, "%1d.%2d.%3d"},
                                                           {2, "MONEY", 1, "%1,2d and %2s %3f %4r"},
                                                           {3, "CHOICE", 2, "%1?{yes|no} %1p{one|many} %1q{0|1|n}"},
                                                           {4, "PLAIN", 1, "no placeholders %%"}})});
  out.push_back(
      {"zt.txr", kvtools::txr_from_source(kvtools::read_text_file(kvfuzz::source_path("content/RESOURCE/T_ZT.TXR")))});
}

const int txt_res_registered = kvfuzz::add_target({"txt_res", txt_res_run, txt_res_seeds, nullptr});

}  // namespace
