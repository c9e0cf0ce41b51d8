/*
 * Turns backslashed, case-blind game paths into paths spelled as on disk, and compares and matches
 * names with the same ASCII folding. host_path cleans up the separators, splits the path and
 * rebuilds it from left to right. A component that lstat cannot find as written is searched for by
 * scanning its directory, and once a component is missing the rest are appended as given.
 */
#include "platform/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "platform/ascii_text.h"

namespace plat {

namespace {

// lstat rather than stat, so a symbolic link counts as present even when its target is gone.
bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Finds the on-disk spelling of `name` inside `dir`; empty when absent.
std::string find_in_dir(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    // Without an exact match the last matching entry read wins, and readdir promises no order.
    if (names_equal_nocase(e->d_name, name)) {
      found = e->d_name;
      // Prefer an exact match when several spellings exist.
      if (found == name) break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

bool names_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

bool wildcard_match(std::string_view pat, std::string_view name) {
  if (pat == "*.*" || pat == "*") return true;
  // Iterative matcher with backtracking on the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || fold_ascii(pat[p]) == fold_ascii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      // The star stands for nothing at first; `mark` remembers where in the name its share ends.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star lets it swallow one more character and retries. With "*b" against
      // "ab", 'b' fails on 'a', mark becomes 1, and 'b' then matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  // What is left may only be '*'s, or a ".*" tail, which also matches a name
  // without an extension.
  while (p < pat.size() && pat[p] == '*') ++p;
  if (p < pat.size() && pat[p] == '.') {
    size_t q = p + 1;
    while (q < pat.size() && pat[q] == '*') ++q;
    // At least one '*' must follow the dot: "foo.*" matches "foo", while "foo." does not.
    if (q == pat.size() && q > p + 1) p = q;
  }
  return p == pat.size();
}

std::string host_path(std::string_view game_path) {
  std::string in(game_path);
  for (char& c : in)
    if (c == '\\') c = '/';
  if (in.size() >= 2 && std::isalpha(static_cast<unsigned char>(in[0])) && in[1] == ':') in.erase(0, 2);

  const bool absolute = !in.empty() && in[0] == '/';
  const bool trailing = !in.empty() && in.back() == '/';

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= in.size()) {
    size_t end = in.find('/', start);
    if (end == std::string::npos) end = in.size();
    // Empty pieces are dropped, so "a//b" becomes "a/b".
    if (end > start) parts.emplace_back(in.substr(start, end - start));
    start = end + 1;
  }

  std::string out = absolute ? "/" : "";
  bool matching = true;  // once a component is missing, the rest cannot exist
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string name = part;
    if (matching && part != "." && part != "..") {
      std::string candidate = out + part;
      if (!exists(candidate)) {
        std::string dir = out.empty() ? "." : out;
        // `out` ends in '/' after a component; the root "/" must keep its slash.
        if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        std::string found = find_in_dir(dir, part);
        if (found.empty())
          matching = false;
        else
          name = found;
      }
    }
    out += name;
    if (i + 1 < parts.size()) out += '/';
  }
  if (trailing && !out.empty() && out.back() != '/') out += '/';
  if (out.empty()) out = absolute ? "/" : (in.empty() ? "" : ".");
  return out;
}

}  // namespace plat
