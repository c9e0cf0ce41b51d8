#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/err.h"
#include "lib/content_build.h"
#include "fuzz_target.h"
#include "platform/message_box.h"

namespace kvfuzz {

namespace {
std::vector<Target>& registry() {
  static std::vector<Target> list;
  return list;
}
}  // namespace

int add_target(const Target& target) {
  registry().push_back(target);
  return int(registry().size());
}

const std::vector<Target>& targets() { return registry(); }

const Target* find_target(const std::string& name) {
  for (const Target& t : registry())
    if (name == t.name) return &t;
  return nullptr;
}

void init_environment() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  unsetenv("KELVORA_DEBUG_OUTPUT");
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvfuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
  setenv("HOME", tmpl.c_str(), 1);
  // The folder goes when the process ends normally.
  static const std::string dir = tmpl;
  std::atexit([] {
    if (chdir("/") == 0) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  });
  Err::set_fatal_handler(Err::throwing_fatal_handler);
  plat::set_message_box_responder([](const plat::MessageBoxCall& call) { return plat::default_answer(call.style); });
}

bool run_input(const Target& target, const u8* data, size_t size) {
  try {
    target.run(data, size);
  } catch (const FatalError&) {
    return true;
  }
  return false;
}

namespace {
bool g_reached = false;
}  // namespace

void reached() { g_reached = true; }

bool take_reached() {
  const bool r = g_reached;
  g_reached = false;
  return r;
}

std::string write_input(const std::string& name, const u8* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return name;
}

std::string source_path(const std::string& relative) { return std::string(KV_FUZZ_SOURCE_DIR) + "/" + relative; }

void add_folder_seeds(Seeds& out, const std::string& relative, bool crlf) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(source_path(relative)))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::string text = kvtools::read_text_file(p);
    if (crlf) text = kvtools::to_crlf(text);
    out.push_back({p.filename().string(), Bytes(text.begin(), text.end())});
  }
}

Bytes read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace kvfuzz
