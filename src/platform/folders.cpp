/*
 * Works out the documents folder from the environment, then the XDG user-dirs file, then the home
 * folder, and can create it together with its parents.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace plat {

namespace {

std::string home_folder() {
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  // Reached when HOME is unset or empty.
  if (passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "";
  return {};
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
std::string xdg_documents(const std::string& home) {
  const char* env = std::getenv("XDG_DOCUMENTS_DIR");
  if (env && *env) return env;
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string file = (cfg && *cfg) ? std::string(cfg) : home + "/.config";
  file += "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // Quotes are stripped first, so that $HOME stands at the front and can be replaced.
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    // A relative value is passed over and the search goes on with later lines.
    if (!v.empty() && v[0] == '/') return v;
  }
  return {};
}

void make_dirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    // For "/a/b" this makes "/a", then "/a/b". Results are ignored because parents usually exist
    // already.
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

std::string documents_folder(bool create) {
  std::string home = home_folder();
  std::string docs = xdg_documents(home);
  if (docs.empty()) {
    if (home.empty()) return {};
    docs = home + "/Documents";
  }
  while (docs.size() > 1 && docs.back() == '/') docs.pop_back();
  if (create) make_dirs(docs);
  return docs;
}

}  // namespace plat
