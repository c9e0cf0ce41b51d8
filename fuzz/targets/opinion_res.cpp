// The opinion catalogue (RESOURCE\OPINION.RES).
#include <cstdlib>
#include <cstring>

#include "core/file.h"
#include "fuzz_target.h"
#include "game/tables/opinion_res.h"
#include "targets/fuzz_opinion.h"

namespace kvfuzz {

// Provides opinion sources as text, compiles them into catalogues, and walks whatever the
// catalogue reader makes of an input. The sources and the compile helper have external linkage
// because other targets seed themselves from them. The demo catalogue must stay first in the list,
// since the recorded-opinions target takes the front entry.
std::vector<std::string> opinion_sources() {
  const Bytes demo = read_file(source_path("content/RESOURCE/OPINION.RES.opinion"));
  return {
      std::string(demo.begin(), demo.end()),
      "/ every operator, a continued line, CR LF endings\r\n"
      "[ID]2\r\n[CLASS]PRICE\r\n[TYPE]PRICE\r\n"
      "[STR]Rather   dear.\r\n[SERIOUS]4\r\n[COND]CUR_FOOD_PRICE * 2 > customer_total_cash_on_hand\r\n"
      "[STR]Far too dear for %s.\r\n[SERIOUS]9\r\n[COND](CUR_FOOD_PRICE - 1.5) / 2 ^ 2 >= 10 && \\\r\n"
      "FIRM_RATING <= 50 || STAFF_SKILL == 3 || STAFF_SKILL != 4 && 1 < 2 + 3\r\n"
      "[ID]1\r\n[CLASS]ENVIRON\r\n[TYPE]ENVIRON_MUSIC_AND_ENT\r\n"
      "[STR]Noisy.\r\n[SERIOUS]2\r\n[COND]FIRM_NOISE_LEVEL > 60\r\n",
      "[ID]1\n[CLASS]FOOD_QUALITY\n[TYPE]FOOD_QUALITY\n[STR]Fine.\n[SERIOUS]1\n[COND]0",
  };
}

// Goes through the developer command's four words, with the two paths last, so the source is first
// written to a file. A nonzero result aborts, which means each source listed above has to compile.
Bytes compiled_opinions(const std::string& source) {
  const std::string in = write_input("opinion_seed.txt", reinterpret_cast<const u8*>(source.data()), source.size());
  const std::string out = in + ".res";
  const char* words[] = {"kelvora", "OPINION", in.c_str(), out.c_str()};
  OpinionRes res;
  if (res.compile(4, words) != 0) std::abort();
  return read_file(out);
}

}  // namespace kvfuzz

namespace {

void opinion_res_run(const u8* data, size_t size) {
  const std::string name = kvfuzz::write_input("OPINION.RES", data, size);
  OpinionRes res;
  File file;
  file.open(name.c_str(), 1);
  res.read(file);
  file.close();
  kvfuzz::reached();
  // Every variant and item, as the evaluator and the recorder read them.
  u32 sum = 0;
  // Opinions and their variants are numbered from 1, but the conditions inside a variant from 0.
  // An empty catalogue skips the loop.
  for (i16 id = 1; id <= res.count; ++id)
    for (i8 s = 1; s <= res[id].sub_count; ++s) {
      const SubOpinionInfo& sub = res[id].sub_opinion(s);
      // Measuring the text reads it up to its terminator, so text without one would run on into
      // other memory.
      sum += u32(std::strlen(sub.text)) + u32(sub.seriousness);
      for (i8 k = 0; k < sub.cond_count; ++k) sum += sub.cond[k].code();
    }
  // The image held after reading must never outgrow the input it was read from.
  if (res.image().size() > size) std::abort();
  (void)sum;
}

void opinion_res_seeds(kvfuzz::Seeds& out) {
  for (const std::string& source : kvfuzz::opinion_sources())
    out.push_back({"compiled.res", kvfuzz::compiled_opinions(source)});
  // A copy of the first seed loses its last three bytes, so the data ends early while everything
  // before the cut is intact.
  kvfuzz::Bytes cut = out.front().bytes;
  cut.resize(cut.size() - 3);
  out.push_back({"cut.res", cut, true});
}

const int opinion_res_registered = kvfuzz::add_target({"opinion_res", opinion_res_run, opinion_res_seeds, nullptr});

}  // namespace
