/*
 * Finds a model's file in the archive record named by the model directory, or else on disk, and
 * reads it whole, at once or in the background. One lookup serves the existence test and both ways
 * of reading, so they agree on which source comes first.
 */
#include "mesh/model_file.h"

#include <cstring>

#include "core/async_file.h"
#include "core/file.h"
#include "core/misc.h"
#include "core/res_lx.h"
#include "gfx/model_dir.h"
#include "gfx/path_split.h"

namespace {

// The archive and record the model directory names for the file, or false.
bool find_record(const char* path, ResLx*& archive, i32& record) {
  const ModelFileEntry* entry = model_dir.find_file(path);
  if (!entry) return false;
  const PathSplit split = split_path(path);
  // Extension kinds count from 1, so 0 stands for no extension and the arrays are indexed by kind
  // - 1. A folder of 0 means the entry has no file of that kind.
  const int kind = split.ext.empty() ? 0 : model_dir.find_extension(split.ext.c_str());
  if (kind < 1 || kind > ModelFileEntry::kKinds || !entry->folder[kind - 1]) return false;
  archive = model_dir.folder_archive(i32(entry->folder[kind - 1]));
  record = i32(entry->record[kind - 1]);
  return archive && record >= 1 && record <= archive->rec_count();
}

}  // namespace

bool read_model_file(const char* path, std::vector<u8>& out) {
  out.clear();
  ResLx* archive = nullptr;
  i32 record = 0;
  if (find_record(path, archive, record)) {
    // A record stays valid only until the archive's next read: copy it.
    if (const u8* bytes = archive->read(record)) {
      out.assign(bytes, bytes + archive->rec_size(record));
      return true;
    }
  }
  // Also reached when the archive read gave nothing, so the loose file still gets its turn.
  if (!Misc::file_exists(path)) return false;
  File file;
  file.open(path, 1, 0);
  const i32 size = file.size();
  if (size < 0) return false;
  out.resize(size_t(size));
  // An empty file counts as read, with out left empty.
  if (size > 0 && !file.read(out.data(), u32(size))) {
    out.clear();
    return false;
  }
  return true;
}

bool model_file_exists(const char* path) {
  ResLx* archive = nullptr;
  i32 record = 0;
  return find_record(path, archive, record) || Misc::file_exists(path);
}

AsyncFile* start_model_file_read(const char* path) {
  ResLx* archive = nullptr;
  i32 record = 0;
  auto* file = new AsyncFile;
  bool opened = false;
  if (find_record(path, archive, record))
    opened = file->file_open_from_res_index(archive, record) != 0;
  else if (Misc::file_exists(path))
    opened = file->file_open(path, 1) != 0;
  // On failure the object is deleted here; on success it passes to the caller.
  if (!opened || !file->file_read(nullptr, 0, -1, nullptr, 0)) {
    delete file;
    return nullptr;
  }
  return file;
}
