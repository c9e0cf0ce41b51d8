/*
 * Indexes the records of the .RES archives found below registered folders and looks them up by
 * folder path and base name. The order of use is init, add_folder, rescan, then find_file, whose
 * entry leads to an archive through folder_archive. Entries refer to archives by folder index, so
 * folder records are only appended, not reordered or removed singly, until deinit drops them all.
 * Entry names live in the name pool and must go when it is reset.
 */
#include "gfx/model_dir.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/misc.h"
#include "gfx/path_split.h"
#include "platform/file_io.h"

constinit ModelDir model_dir;

namespace {

// Must order names exactly as the entries are sorted, since the binary search decides both hits
// and insertion points with it.
int compare_entry(const void* key, const void* entry) {
  return compare_nocase(static_cast<const char*>(key), static_cast<const ModelFileEntry*>(entry)->name);
}

std::string entry_key(const std::string& folder, const std::string& base) { return folder + "\\" + base; }

}  // namespace

void ModelDir::init() {
  deinit();
  initialised_ = 1;
  name_pool_ = new StrPool;
  // The unnamed group must come first: lookups and a null group name use index 0.
  add_group("");
  // The position in this list plus one is the kind number, so the order must match the Kind enum.
  for (const char* ext : {".smo", ".am1", ".am2", ".am3", ".amt", ".spr"}) add_extension(ext);
}

void ModelDir::deinit() {
  if (!initialised_) return;
  ext_count_ = 0;
  // Folder records hold plain pointers to their archives, so these are deleted before the array is
  // released.
  for (ModelGroup& group : groups_)
    for (ModelFolder& f : group.folders) delete f.archive;
  groups_.release();
  delete name_pool_;
  name_pool_ = nullptr;
  initialised_ = 0;
}

void ModelDir::add_extension(const char* ext) {
  if (!ext || std::strlen(ext) > size_t(kMaxExtLen) || find_extension(ext)) return;
  if (ext_count_ >= ModelFileEntry::kKinds) return;  // entries have no slot for it
  std::strcpy(extensions_[ext_count_++], ext);
}

int ModelDir::find_extension(const char* ext) const {
  if (!ext) return 0;
  for (int i = 0; i < ext_count_; ++i)
    if (compare_nocase(extensions_[i], ext) == 0) return i + 1;
  return 0;
}

void ModelDir::add_group(const char* name) {
  if (!name || std::strlen(name) > size_t(ModelGroup::kMaxName) || find_group(name) >= 0) return;
  const i32 index = groups_.size();
  ModelGroup& g = groups_.emplace_back();
  g.index = u32(index);
  std::strcpy(g.name, name);
}

i32 ModelDir::find_group(const char* name) const {
  if (!name) return -1;
  for (i32 i = 0; i < groups_.size(); ++i)
    if (compare_nocase(groups_[i].name, name) == 0) return i;
  return -1;
}

i32 ModelDir::add_folder(const char* path, u8 scan_subfolders, const char* group) {
  if (!path) return -1;
  i32 g = group ? find_group(group) : (groups_.empty() ? -1 : 0);
  if (g < 0) return -1;
  std::string p = path;
  // Without the trailing backslash, equal folders compare equal and scanning can append its own. A
  // lone backslash stays.
  if (p.size() >= 2 && p.back() == '\\') p.pop_back();
  return add_folder_record(p.c_str(), scan_subfolders, g, 0);
}

i32 ModelDir::add_folder_record(const char* path, u8 scan_subfolders, i32 g, u8 is_archive) {
  if (std::strlen(path) > size_t(ModelFolder::kMaxPath)) return -1;
  HeapArray<ModelFolder>& folders = groups_[g].folders;
  for (i32 i = 0; i < folders.size(); ++i) {
    if (compare_nocase(folders[i].path, path) == 0) {
      folders[i].scan_subfolders |= scan_subfolders;
      return i;
    }
  }
  ModelFolder& f = folders.emplace_back();
  std::strcpy(f.path, path);
  f.scan_subfolders = scan_subfolders;
  f.is_archive = is_archive;
  return folders.size() - 1;
}

void ModelDir::rescan(int reset) {
  if (reset) {
    for (ModelGroup& group : groups_) {
      // Archives stay allocated here; scan_archive replaces each one when it runs again.
      for (ModelFolder& f : group.folders) f.scan_state = f.expansion_state = 0;
      group.entries.clear();
    }
    if (name_pool_) name_pool_->reset();
  }
  // Sizes are read anew on each pass because scanning appends folders; those already handled
  // return at once by their state.
  for (i32 g = 0; g < groups_.size(); ++g)
    for (i32 f = 0; f < groups_[g].folders.size(); ++f) scan_folder(g, f);
}

void ModelDir::scan_folder(i32 g, i32 f) {
  // Registering subfolders may move the folder array: reach it by index.
  auto folder = [&]() -> ModelFolder& { return groups_[g].folders[f]; };
  if (folder().is_archive) {
    scan_archive(g, f);
    return;
  }
  if (folder().expansion_state != 0 && folder().scan_subfolders) return;
  if (!folder().scan_subfolders) return;  // only archives and subfolders are of interest

  // A copy, because the recursion below may move the record that holds the path.
  const std::string path = folder().path;
  std::vector<plat::FileInfo> items;
  plat::FindFile ff;
  plat::FileInfo info;
  // The listing is collected and the search closed before recursing, so searches do not nest.
  for (bool ok = ff.first((path + "\\*").c_str(), info); ok; ok = ff.next(info)) {
    if (info.is_dir()) {
      if (info.name != "." && info.name != "..") items.push_back(info);
    } else {
      PathSplit s = split_path(info.name.c_str());
      if (compare_nocase(s.ext.c_str(), ".RES") == 0 && s.base.size() <= size_t(kMaxKey)) items.push_back(info);
    }
  }
  ff.close();

  if (!items.empty()) {
    // State 1 marks the folder as under way, so a nested visit returns early.
    folder().expansion_state = 1;
    const u8 flag = folder().scan_subfolders;
    for (const plat::FileInfo& item : items) {
      std::string sub = path + "\\" + item.name;
      // Subfolders inherit the scan flag; archives get 0, and a path that is too long yields -1
      // and is skipped.
      i32 idx = item.is_dir() ? add_folder_record(sub.c_str(), flag, g, 0) : add_folder_record(sub.c_str(), 0, g, 1);
      if (idx >= 0) scan_folder(g, idx);
    }
  }
  folder().expansion_state = 2;
}

void ModelDir::scan_archive(i32 g, i32 f) {
  // This pointer stays valid because nothing in this method adds folders.
  ModelFolder* folder = &groups_[g].folders[f];
  if (folder->scan_state != 0) return;
  delete folder->archive;  // from a scan before a reset
  folder->archive = new ResLx;
  ResLx* archive = folder->archive;
  archive->open(folder->path, 0, 0);
  const std::string prefix = split_path(folder->path).folder;

  struct Indexed {
    std::string key;
    int kind;
    i32 record;
  };
  std::vector<Indexed> records;
  for (i32 n = 1; n <= archive->rec_count(); ++n) {
    PathSplit s = split_path(archive->index_entry(n)->name);
    int kind = find_extension(s.ext.c_str());
    if (!kind || s.ext.empty()) continue;
    std::string key = entry_key(prefix, s.base);
    if (key.size() <= size_t(kMaxKey)) records.push_back({key, kind, n});
  }
  if (records.empty()) {
    delete archive;
    folder->archive = nullptr;
    folder->scan_state = 2;
    return;
  }
  folder->scan_state = 1;
  ModelGroup& group = groups_[g];
  for (const Indexed& r : records) {
    int pos = 0;
    int hit = Misc::binary_search(r.key.c_str(), group.entries.data(), group.entries.size(), sizeof(ModelFileEntry),
                                  compare_entry, &pos);
    // Fetched anew for each record, since an insertion may move the entries.
    ModelFileEntry* e;
    if (hit) {
      e = &group.entries[hit - 1];
    } else {
      e = &group.entries.insert(pos - 1, ModelFileEntry{});  // the search gives 1-based positions
      e->name = name_pool_->add(r.key.c_str());
    }
    // A later archive overwrites an earlier one for the same key and kind.
    e->present[r.kind - 1] = 1;
    // Index 0 can mean "absent" because a group's first folder comes from add_folder and is a
    // plain one. For chef.smo as record 7 of folder 3, folder[0] becomes 3 and record[0] becomes
    // 7; chef.am1 fills slot 1 of the same entry.
    e->folder[r.kind - 1] = u32(f);
    e->record[r.kind - 1] = u32(r.record);
  }
  group.folders[f].scan_state = 2;
}

const ModelFileEntry* ModelDir::find_file(const char* path) const {
  if (!path || groups_.empty()) return nullptr;
  PathSplit s = split_path(path);
  int kind = 0;
  if (!s.ext.empty()) {
    kind = find_extension(s.ext.c_str());
    if (!kind) return nullptr;
  }
  const ModelGroup& group = groups_[0];
  std::string key = entry_key(s.folder, s.base);
  int hit = Misc::binary_search(key.c_str(), group.entries.data(), group.entries.size(), sizeof(ModelFileEntry),
                                compare_entry, nullptr);
  if (!hit) return nullptr;
  const ModelFileEntry* e = &group.entries[hit - 1];
  if (kind == 0) return e;
  return e->folder[kind - 1] != 0 ? e : nullptr;
}

// The directory keeps ownership: the pointer ends with deinit or when a reset rescan reaches the
// archive.
ResLx* ModelDir::folder_archive(i32 folder) const {
  if (groups_.empty() || folder < 0 || folder >= groups_[0].folders.size()) return nullptr;
  const ModelFolder& f = groups_[0].folders[folder];
  return f.is_archive ? f.archive : nullptr;
}
