#pragma once
// The music player's loader: reads files from its search folder through the
// game's file layer (case-insensitive names) and keeps each loaded file,
// shared by whoever uses it, until garbage collection finds it unused.
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

using MusicFile = std::shared_ptr<const std::vector<u8>>;

class MusicLoader {
 public:
  void set_search_directory(const char* folder);
  const std::string& search_directory() const { return folder_; }
  // The game path of a file in the search folder.
  std::string path_of(const char* file) const;
  // The file's bytes, from the cache or the folder; null when it cannot be
  // read.
  MusicFile load(const char* file);
  // Forgets a file (its users keep their copy).
  void release(const MusicFile& file);
  // Forgets every file nobody else holds.
  void collect_garbage();
  size_t cached() const { return cache_.size(); }
  void clear();

 private:
  struct Entry {
    std::string name;
    MusicFile file;
  };
  std::string folder_;
  std::vector<Entry> cache_;
};
