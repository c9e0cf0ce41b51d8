/*
 * Cuts a path at its last separator and the remaining name at its last dot; null gives three empty
 * parts.
 */
#include "gfx/path_split.h"

#include <cstring>

PathSplit split_path(const char* path) {
  PathSplit out;
  if (!path) return out;
  const size_t n = std::strlen(path);
  size_t name_start = 0;
  for (size_t i = 0; i < n; ++i)
    if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) name_start = i + 1;
  out.folder.assign(path, name_start);
  // One trailing separator goes, except for a folder part that is only one.
  if (out.folder.size() >= 2 && (out.folder.back() == '\\' || out.folder.back() == '/')) out.folder.pop_back();
  std::string name(path + name_start, n - name_start);
  // For a.b.smo the base is a.b; a name such as .smo has an empty base and is all extension.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    out.base = name;
  } else {
    out.base = name.substr(0, dot);
    out.ext = name.substr(dot);
  }
  return out;
}
