/*
 * Maps texture names to loose files and archive records. Folders are registered in categories, and
 * build_index scans them through scan_folder and scan_archive into two tables per category, both
 * kept sorted by name for the binary searches in find. A folder's index within its category is its
 * priority: when two folders hold the same name, the lower index wins. Extensions have to be
 * registered before build_index, because the scans skip names whose extension has no bit. Folders
 * marked on demand are left out of the tables, and find looks through them on disk when asked.
 */
#include "gfx/tex_dir.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/misc.h"
#include "gfx/path_split.h"
#include "platform/file_io.h"

constinit TexDir tex_dir;

namespace {

// A folder's listing; "." and ".." are left out.
std::vector<plat::FileInfo> list_folder(const std::string& pattern) {
  std::vector<plat::FileInfo> out;
  plat::FindFile ff;
  plat::FileInfo info;
  for (bool ok = ff.first(pattern.c_str(), info); ok; ok = ff.next(info))
    if (info.name != "." && info.name != "..") out.push_back(info);
  ff.close();
  return out;
}

bool is_res(const std::string& ext) { return compare_nocase(ext.c_str(), ".RES") == 0; }

}  // namespace

int tex_dir_compare_names(const void* key, const void* entry) {
  return compare_nocase(static_cast<const char*>(key), static_cast<const TexDirEntry*>(entry)->name);
}

int tex_dir_compare_name_record(const void* key, const void* entry) {
  const TexDirRecordKey* k = static_cast<const TexDirRecordKey*>(key);
  const TexDirEntry* e = static_cast<const TexDirEntry*>(entry);
  int c = compare_nocase(k->name, e->name);
  if (c != 0) return c;
  return k->record < e->record ? 1 : 0;
}

// Starts from a clean state and creates the category at index 0, which add_folder uses when it
// gets a null category name. Extensions and folders added before this call are lost if the
// directory was already set up.
void TexDir::init() {
  deinit();
  inited_ = 1;
  add_category("");
}

void TexDir::deinit() {
  if (!inited_) return;
  extensions_.release();
  // The folders own their archives through plain pointers, so these have to be deleted before the
  // category array is released.
  for (i32 c = categories_.size() - 1; c >= 0; --c) {
    HeapArray<TexDirFolder>& folders = categories_[c].folders;
    for (i32 f = folders.size() - 1; f >= 0; --f) {
      delete folders[f].archive;
      folders[f].archive = nullptr;
    }
  }
  categories_.release();
  inited_ = 0;
}

// Null, overlong and already registered extensions are ignored. The text has to include the dot,
// since it is compared with the extension from split_path and joined directly to the base name in
// find.
void TexDir::add_extension(const char* ext) {
  if (!ext || std::strlen(ext) > size_t(TexDirExt::kMaxLen) || ext_bit(ext)) return;
  if (extensions_.size() >= kMaxExtensions) return;  // no bit left for it
  TexDirExt e{};
  std::strcpy(e.ext, ext);
  // Bits follow the order of registration: the first extension gets 1, the second 2, the third 4.
  // That order is also the preference when one name exists with several extensions.
  e.bit = u16(1u << extensions_.size());
  extensions_.push_back(e);
}

// A name already present in any letter case is ignored, so a category's index stays fixed once
// given.
void TexDir::add_category(const char* name) {
  if (!name || std::strlen(name) > size_t(TexDirCategory::kMaxName) || find_category(name) >= 0) return;
  const i32 index = categories_.size();
  TexDirCategory& c = categories_.emplace_back();
  c.index = u32(index);
  std::strcpy(c.name, name);
}

i32 TexDir::find_category(const char* name) const {
  if (!name) return -1;
  for (i32 i = 0; i < categories_.size(); ++i)
    if (compare_nocase(categories_[i].name, name) == 0) return i;
  return -1;
}

// Returns the folder's index in its category, or -1 for a null path, an unknown category or a path
// that is too long. Only registers the folder; build_index does the scanning.
i32 TexDir::add_folder(const char* path, int recursive, const char* category, int on_demand) {
  if (!path) return -1;
  i32 c = category ? find_category(category) : (categories_.empty() ? -1 : 0);
  if (c < 0) return -1;
  std::string p = path;
  // Paths are later joined with a backslash, so a trailing one is dropped. It also lets both
  // spellings of a folder match as duplicates.
  if (p.size() >= 2 && p.back() == '\\') p.pop_back();
  return add_folder_record(p.c_str(), recursive, c, on_demand, 0);
}

i32 TexDir::add_folder_record(const char* path, int recursive, i32 category, int on_demand, int is_archive) {
  if (!path || category < 0 || category >= categories_.size()) return -1;
  if (std::strlen(path) > size_t(TexDirFolder::kMaxPath)) return -1;
  HeapArray<TexDirFolder>& folders = categories_[category].folders;
  for (i32 i = 0; i < folders.size(); ++i) {
    if (compare_nocase(folders[i].path, path) == 0) {
      // Registering a known folder again can switch recursion on but never off, and leaves its
      // other flags alone. If its files were already scanned, scan_folder will then go through
      // just its subfolders.
      folders[i].recursive |= u8(recursive != 0);
      return i;
    }
  }
  TexDirFolder& f = folders.emplace_back();
  std::strcpy(f.path, path);
  f.recursive = u8(recursive != 0);
  f.on_demand = u8(on_demand != 0);
  f.is_archive = u8(is_archive != 0);
  return folders.size() - 1;
}

u16 TexDir::ext_bit(const char* ext) const {
  for (const TexDirExt& e : extensions_)
    if (compare_nocase(e.ext, ext) == 0) return e.bit;
  return 0;
}

// Returns the earliest registered extension in the mask: 6 holds the second and third, so the
// second is returned.
const char* TexDir::first_ext(u16 mask) const {
  for (const TexDirExt& e : extensions_)
    if (mask & e.bit) return e.ext;
  return "";
}

// Without reset, folders already scanned are skipped and only new work is added to the tables.
// With reset, the scan marks and both tables are cleared, but registered folders stay, including
// those found by earlier scans.
void TexDir::build_index(int reset) {
  for (i32 c = 0; c < categories_.size(); ++c) {
    if (reset) {
      TexDirCategory& cat = categories_[c];
      for (TexDirFolder& f : cat.folders) f.file_scan = f.sub_scan = 0;
      cat.files.clear();
      cat.archives.clear();
    }
    // Folders found during the scan are appended and met here in turn.
    for (i32 f = 0; f < categories_[c].folders.size(); ++f) scan_folder(c, f);
  }
}

// Fills the file table from one folder, then registers and scans what lies below it. In both scan
// marks 0 means not started, 1 in progress and 2 finished. The marks are separate because a folder
// may become recursive after its files were indexed.
void TexDir::scan_folder(i32 c, i32 f) {
  if (c < 0 || c >= categories_.size() || f < 0 || f >= categories_[c].folders.size()) return;
  // The category's folder array may move while subfolders are registered,
  // so the folder is always reached through its index.
  auto folder = [&]() -> TexDirFolder& { return categories_[c].folders[f]; };
  if (folder().is_archive) {
    scan_archive(c, f);
    return;
  }
  if (folder().on_demand) return;
  if (folder().file_scan != 0 && !(folder().recursive && folder().sub_scan == 0)) return;

  // The path is copied because registering subfolders may move the array that holds it. The
  // pointers in below stay valid because the listing is not changed.
  const std::string path = folder().path;
  const std::vector<plat::FileInfo> listing = list_folder(path + "\\*");
  struct Indexable {
    std::string base;
    u16 bit;
  };
  std::vector<Indexable> files;
  std::vector<const plat::FileInfo*> below;
  for (const plat::FileInfo& info : listing) {
    if (info.is_dir()) {
      if (folder().recursive) below.push_back(&info);
      continue;
    }
    PathSplit s = split_path(info.name.c_str());
    u16 bit = ext_bit(s.ext.c_str());
    if (bit) {
      if (!s.base.empty() && s.base.size() <= size_t(TexDirEntry::kMaxName)) files.push_back({s.base, bit});
    } else if (is_res(s.ext)) {
      // Archives are gathered like subfolders and so are opened only for a recursive folder. If
      // the archive extension is itself registered, the branch above takes the file as an ordinary
      // texture file instead.
      below.push_back(&info);
    }
  }

  if (folder().file_scan == 0) {
    if (!files.empty()) {
      folder().file_scan = 1;
      TexDirCategory& cat = categories_[c];
      cat.files.reserve(cat.files.size() + i32(files.size()));
      for (const Indexable& file : files) {
        int pos = 0;
        int hit = Misc::binary_search(file.base.c_str(), cat.files.data(), cat.files.size(), sizeof(TexDirEntry),
                                      tex_dir_compare_names, &pos);
        if (hit) {
          TexDirEntry& e = cat.files[hit - 1];
          // Files of one name in one folder share an entry: bits 1 and 2 make mask 3, and
          // first_ext then prefers bit 1.
          if (e.folder == u32(f)) {
            e.ext_mask |= file.bit;
          } else if (u32(f) < e.folder) {
            // The mask is replaced, not merged, since the other folder's extensions need not exist
            // in this one. If the entry belongs to folder 3 and folder 1 has the name too, folder
            // 1 takes it over.
            e.folder = u32(f);
            e.ext_mask = file.bit;
          }
        } else {
          TexDirEntry e{};
          std::strcpy(e.name, file.base.c_str());
          e.ext_mask = file.bit;
          e.folder = u32(f);
          cat.files.insert(pos - 1, e);  // the search gives 1-based positions
        }
      }
    }
    folder().file_scan = 2;
  }

  if (folder().recursive && folder().sub_scan == 0) {
    if (!below.empty()) {
      folder().sub_scan = 1;
      const int recursive = folder().recursive;
      const int on_demand = folder().on_demand;
      for (const plat::FileInfo* item : below) {
        std::string sub = path + "\\" + item->name;
        // Subfolders inherit recursion, while an archive is registered as a folder of its own with
        // recursion off. A path already known returns its old index, and its scan marks keep it
        // from being indexed twice.
        i32 idx = item->is_dir() ? add_folder_record(sub.c_str(), recursive, c, on_demand, 0)
                                 : add_folder_record(sub.c_str(), 0, c, on_demand, 1);
        // Scanning at once goes depth first, but priority still follows the index given at
        // registration.
        if (idx >= 0) scan_folder(c, idx);
      }
    }
    folder().sub_scan = 2;
  }
}

void TexDir::scan_archive(i32 c, i32 f) {
  if (c < 0 || c >= categories_.size() || f < 0 || f >= categories_[c].folders.size()) return;
  // A plain pointer is enough here because this function registers no folders, so the array cannot
  // move.
  TexDirFolder* folder = &categories_[c].folders[f];
  if (folder->file_scan != 0 || folder->on_demand) return;
  // A reset clears the marks but keeps archives open, so the old object has to go before a new one
  // replaces it.
  delete folder->archive;  // from an earlier index
  folder->archive = new ResLx;
  ResLx* archive = folder->archive;
  archive->open(folder->path, 0, 0);

  struct Indexable {
    std::string base;
    u16 bit;
    i32 record;
  };
  std::vector<Indexable> records;
  for (i32 n = 1; n <= archive->rec_count(); ++n) {
    PathSplit s = split_path(archive->index_entry(n)->name);
    u16 bit = ext_bit(s.ext.c_str());
    // The 1-based record number is kept with the name, since find hands it to the caller for
    // reading from the archive.
    if (bit && !s.base.empty() && s.base.size() <= size_t(TexDirEntry::kMaxName)) records.push_back({s.base, bit, n});
  }
  // An archive without usable textures is closed again but marked finished, so it is not reopened
  // until a reset. An archive with entries stays open for find to hand out.
  if (records.empty()) {
    delete archive;
    folder->archive = nullptr;
    folder->file_scan = 2;
    return;
  }
  folder->file_scan = 1;
  TexDirCategory& cat = categories_[c];
  cat.archives.reserve(cat.archives.size() + i32(records.size()));
  for (const Indexable& r : records) {
    int pos = 0;
    int hit = Misc::binary_search(r.base.c_str(), cat.archives.data(), cat.archives.size(), sizeof(TexDirEntry),
                                  tex_dir_compare_names, &pos);
    if (hit) {
      TexDirEntry& e = cat.archives[hit - 1];
      if (e.folder != u32(f)) {
        if (u32(f) < e.folder) {
          e.folder = u32(f);
          e.ext_mask = r.bit;
          e.record = u32(r.record);
        }
      } else if (r.bit < e.ext_mask) {
        // An entry can hold just one record, so within an archive the earlier registered extension
        // wins: bit 2 at record 5 gives way to bit 1 at record 9. With equal bits the first record
        // stays.
        e.ext_mask = r.bit;
        e.record = u32(r.record);
      }
    } else {
      TexDirEntry e{};
      std::strcpy(e.name, r.base.c_str());
      e.ext_mask = r.bit;
      e.folder = u32(f);
      e.record = u32(r.record);
      cat.archives.insert(pos - 1, e);
    }
  }
  cat.folders[f].file_scan = 2;
}

// The folder part of the name selects the category and the extension is ignored. Archive records
// take precedence over loose files, and disk searches come last. The result points into a buffer
// shared by all calls, so it has to be copied if it is needed after the next one.
const char* TexDir::find(const char* name, u32* record, ResLx** archive, int on_demand) {
  if (!name) return nullptr;
  PathSplit s = split_path(name);
  i32 c = find_category(s.folder.c_str());
  if (c < 0) return nullptr;
  const TexDirCategory& cat = categories_[c];

  int hit = Misc::binary_search(s.base.c_str(), cat.archives.data(), cat.archives.size(), sizeof(TexDirEntry),
                                tex_dir_compare_names, nullptr);
  if (hit) {
    const TexDirEntry& e = cat.archives[hit - 1];
    const TexDirFolder& folder = cat.folders[e.folder];
    std::strcpy(result_, folder.path);
    // These outputs are written only for an archive hit. For a loose file they keep their old
    // values, so a caller that tells the two apart has to clear them first.
    if (record) *record = e.record;
    if (archive) *archive = folder.archive;
    return result_;
  }

  hit = Misc::binary_search(s.base.c_str(), cat.files.data(), cat.files.size(), sizeof(TexDirEntry),
                            tex_dir_compare_names, nullptr);
  if (hit) {
    const TexDirEntry& e = cat.files[hit - 1];
    int n =
        std::snprintf(result_, sizeof result_, "%s\\%s%s", cat.folders[e.folder].path, e.name, first_ext(e.ext_mask));
    // A path cut short by the buffer counts as not found, so no wrong file name is returned.
    return n >= 0 && size_t(n) < sizeof result_ ? result_ : nullptr;
  }

  if (on_demand) {
    // On-demand folders are tried in order of registration and nothing is remembered, so each such
    // lookup lists the disk again.
    for (const TexDirFolder& folder : cat.folders) {
      if (folder.on_demand && search_on_disk(s.base.c_str(), folder.path, result_, folder.recursive)) return result_;
    }
  }
  return nullptr;
}

// Looks in the folder itself before going below it, so the match nearest the top of a branch wins.
// All matching extensions are gathered first, which lets first_ext choose by registration order
// and not by the order of the listing.
char* TexDir::search_on_disk(const char* name, const char* folder, char* out, int recursive, size_t out_size) {
  if (!name || !folder || !out || !*name) return nullptr;
  u16 mask = 0;
  for (const plat::FileInfo& info : list_folder(std::string(folder) + "\\" + name + ".*")) {
    if (info.is_dir()) continue;
    PathSplit s = split_path(info.name.c_str());
    // The pattern also matches longer names ("name.old.bmp"); only the name
    // itself counts.
    if (s.base.size() <= size_t(TexDirEntry::kMaxName) && compare_nocase(s.base.c_str(), name) == 0)
      mask |= ext_bit(s.ext.c_str());
  }
  if (mask) {
    int n = std::snprintf(out, out_size, "%s\\%s%s", folder, name, first_ext(mask));
    return n >= 0 && size_t(n) < out_size ? out : nullptr;
  }
  if (!recursive) return nullptr;
  for (const plat::FileInfo& info : list_folder(std::string(folder) + "\\*")) {
    if (!info.is_dir()) continue;
    std::string sub = std::string(folder) + "\\" + info.name;
    // Leaves out branches whose path is longer than a registered folder's could be.
    if (sub.size() > size_t(TexDirFolder::kMaxPath)) continue;
    // The first branch with a match ends the search. A failed branch may have written to out, so
    // its contents count only when the function returns it.
    if (search_on_disk(name, sub.c_str(), out, 1, out_size)) return out;
  }
  return nullptr;
}
