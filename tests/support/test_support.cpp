#include "support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kvtest {

namespace {
std::string g_work_dir;
}

void set_work_dir(const std::string& dir) { g_work_dir = dir; }
const std::string& work_dir() { return g_work_dir; }

std::string fresh_dir(const std::string& name) {
  std::filesystem::path p = std::filesystem::path(g_work_dir) / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

std::string source_dir() {
  const char* env = std::getenv("KV_SOURCE_DIR");
  return env && *env ? env : KV_TEST_SOURCE_DIR;
}

std::string corpus_dir() {
  const char* env = std::getenv("KV_CORPUS_DIR");
  std::string dir = env && *env ? env : KV_TEST_CORPUS_DIR;
  struct stat st;
  if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return dir;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  // A file with other names (a hard link to the shared demo data, made by
  // enter_demo_data) is replaced by a new one and not written in place:
  // the shared one must not change. Any other file is written in place, as
  // tests that rewrite a file a reader holds open rely on.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
    const std::string temp = path + ".kvtest-new";
    write_file(temp, bytes);
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
  write_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

BoxRecorder::BoxRecorder(int a) : answer(a) {
  previous_ = plat::set_message_box_responder([this](const plat::MessageBoxCall& call) {
    calls.push_back(call);
    return answer ? answer : plat::default_answer(call.style);
  });
}

BoxRecorder::~BoxRecorder() { plat::set_message_box_responder(previous_); }

}  // namespace kvtest
