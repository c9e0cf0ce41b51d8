// Replays a target's seeds, its saved regression inputs and the shared
// corpus files meant for it, so that fixed faults stay fixed in every build:
//
//   fuzz_replay TARGET [FILE|FOLDER...]   runs seeds, then every file given;
//                                         fails when a seed does not reach
//                                         the reader (kvfuzz::reached)
//   fuzz_replay --write-seeds TARGET DIR  writes the seeds as files (for the fuzzer)
//   fuzz_replay --list                    names the targets
//   fuzz_replay --corpus-folder TARGET    names its shared corpus subfolder
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

kvfuzz::Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return kvfuzz::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int replay(const kvfuzz::Target& target, const std::string& label, const kvfuzz::Bytes& bytes) {
  bool fatal = kvfuzz::run_input(target, bytes.data(), bytes.size());
  std::printf("%-10s %s%s\n", target.name, label.c_str(), fatal ? " (fatal report)" : "");
  std::fflush(stdout);
  return 1;
}

int replay_path(const kvfuzz::Target& target, const fs::path& p) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(p, ec))
      if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int n = 0;
    for (const fs::path& f : files) n += replay(target, f.string(), read_bytes(f));
    return n;
  }
  if (fs::is_regular_file(p, ec)) return replay(target, p.string(), read_bytes(p));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--list") {
    for (const kvfuzz::Target& t : kvfuzz::targets()) std::printf("%s\n", t.name);
    return 0;
  }
  if (args.size() == 2 && args[0] == "--corpus-folder") {
    const kvfuzz::Target* t = kvfuzz::find_target(args[1]);
    if (!t) return 2;
    if (t->corpus) std::printf("%s\n", t->corpus);
    return 0;
  }
  bool write_seeds = !args.empty() && args[0] == "--write-seeds";
  if (write_seeds) args.erase(args.begin());
  const kvfuzz::Target* target = args.empty() ? nullptr : kvfuzz::find_target(args[0]);
  if (!target || (write_seeds && args.size() != 2)) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET [FILE|FOLDER...] | --write-seeds TARGET DIR | --list\n");
    return 2;
  }
  // Seeds are made before the working folder changes, so that output paths
  // given relative to the caller's folder hold.
  fs::path out_dir = write_seeds ? fs::absolute(args[1]) : fs::path();
  std::vector<fs::path> inputs;
  for (size_t i = 1; !write_seeds && i < args.size(); ++i) inputs.push_back(fs::absolute(args[i]));
  const char* corpus = std::getenv("KV_CORPUS_DIR");
  if (!write_seeds && corpus && target->corpus) inputs.push_back(fs::path(corpus) / target->corpus);

  kvfuzz::init_environment();
  kvfuzz::Seeds seeds;
  target->seeds(seeds);
  if (write_seeds) {
    fs::create_directories(out_dir);
    for (const kvfuzz::Seed& s : seeds) {
      std::ofstream out(out_dir / s.name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
    }
    return 0;
  }
  int n = 0;
  std::vector<std::string> astray;
  for (const kvfuzz::Seed& s : seeds) {
    kvfuzz::take_reached();
    n += replay(*target, "seed " + s.name, s.bytes);
    if (kvfuzz::take_reached() == s.refused)
      astray.push_back(s.name + (s.refused ? " is meant to be refused but reaches" : " does not reach"));
  }
  for (const fs::path& p : inputs) n += replay_path(*target, p);
  std::printf("%s: %d inputs replayed\n", target->name, n);
  // Seeds are whole files of the writers: one the reader does not take
  // leaves the fuzzer mutating inputs that never reach it.
  for (const std::string& what : astray) std::printf("%s: seed %s the reader\n", target->name, what.c_str());
  return n > 0 && astray.empty() ? 0 : 1;
}
