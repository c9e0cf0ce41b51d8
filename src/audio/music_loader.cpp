/*
 * Resolves names against the search folder and shares each file's bytes through a cache keyed by
 * the full path.
 */
#include "audio/music_loader.h"

#include <algorithm>

#include "platform/file_io.h"
#include "platform/path.h"

void MusicLoader::set_search_directory(const char* folder) {
  folder_ = folder ? folder : "";
  // A separator is added only where missing, so "music" becomes "music\" and path_of() can simply
  // join the two strings.
  if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
}

std::string MusicLoader::path_of(const char* file) const { return folder_ + (file ? file : ""); }

MusicFile MusicLoader::load(const char* file) {
  if (!file || !*file) return nullptr;
  std::string path = path_of(file);
  for (const Entry& e : cache_)
    if (plat::names_equal_nocase(e.name, path)) return e.file;
  auto bytes = std::make_shared<std::vector<u8>>();
  if (!plat::read_whole_file(path.c_str(), *bytes)) return nullptr;
  cache_.push_back({path, bytes});
  return bytes;
}

void MusicLoader::release(const MusicFile& file) {
  std::erase_if(cache_, [&file](const Entry& e) { return e.file == file; });
}

void MusicLoader::collect_garbage() {
  // A count of 1 means the cache entry is the sole owner; files still held elsewhere stay.
  std::erase_if(cache_, [](const Entry& e) { return e.file.use_count() == 1; });
}

void MusicLoader::clear() { cache_.clear(); }
