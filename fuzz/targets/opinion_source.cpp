// The opinion compiler's input (the developer command "OPINION in out").
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "targets/fuzz_opinion.h"
#include "game/tables/opinion_res.h"
#include "platform/file_io.h"

namespace {

// Compiles the input as opinion source, and a source the compiler refuses simply ends the run. An
// accepted one is checked further: the output file must exist, and reading it back must give an
// image equal to it byte for byte.
void opinion_source_run(const u8* data, size_t size) {
  const std::string in = kvfuzz::write_input("opinion.txt", data, size);
  const std::string out = in + ".res";
  const char* words[] = {"kelvora", "OPINION", in.c_str(), out.c_str()};
  OpinionRes res;
  if (res.compile(4, words) != 0) return;
  kvfuzz::reached();
  // What the compiler wrote, the game reads.
  std::vector<u8> bytes;
  if (!plat::read_whole_file(out.c_str(), bytes)) std::abort();
  res.read_image(bytes.data(), bytes.size(), "compiled");
  if (res.image() != bytes) std::abort();
}

void opinion_source_seeds(kvfuzz::Seeds& out) {
  for (const std::string& source : kvfuzz::opinion_sources())
    out.push_back({"source.txt", std::vector<u8>(source.begin(), source.end())});
  // The condition opens a parenthesis, continues over the backslash to the next line and never
  // closes it. The type and seriousness fields are absent as well.
  const std::string bad = "[ID]1\r\n[CLASS]ENVIRON\r\n[STR]x\r\n[COND](1 + \\\r\n 2\r\n";
  out.push_back({"bad.txt", std::vector<u8>(bad.begin(), bad.end()), true});
}

const int opinion_source_registered =
    kvfuzz::add_target({"opinion_source", opinion_source_run, opinion_source_seeds, nullptr});

}  // namespace
