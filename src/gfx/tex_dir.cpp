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

constexpr const char* kSource = "engine-source\\gx3d\\texdir";
constexpr int kGrowth = 4;

// Makes room for `needed` elements, growing to needed + 4.
template <class T>
void reserve(T*& array, i32& capacity, i32 needed) {
  if (needed <= capacity) return;
  capacity = needed + kGrowth;
  array = static_cast<T*>(mem.resize(array, u32(capacity) * u32(sizeof(T)), kSource, __LINE__));
}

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

void TexDir::init() {
  deinit();
  inited_ = 1;
  add_category("");
}

void TexDir::deinit() {
  if (!inited_) return;
  if (extensions_) mem.del(extensions_, kSource, __LINE__);
  extensions_ = nullptr;
  ext_count_ = ext_capacity_ = 0;
  for (i32 c = category_count_ - 1; c >= 0; --c) {
    TexDirCategory& cat = categories_[c];
    for (i32 f = cat.folder_count - 1; f >= 0; --f) {
      delete cat.folders[f].archive;
      cat.folders[f].archive = nullptr;
    }
    if (cat.files) mem.del(cat.files, kSource, __LINE__);
    if (cat.archives) mem.del(cat.archives, kSource, __LINE__);
    if (cat.folders) mem.del(cat.folders, kSource, __LINE__);
  }
  if (categories_) mem.del(categories_, kSource, __LINE__);
  categories_ = nullptr;
  category_count_ = category_capacity_ = 0;
  inited_ = 0;
}

void TexDir::add_extension(const char* ext) {
  if (!ext || std::strlen(ext) > size_t(TexDirExt::kMaxLen) || ext_bit(ext)) return;
  if (ext_count_ >= kMaxExtensions) return;  // no bit left for it
  reserve(extensions_, ext_capacity_, ext_count_ + 1);
  TexDirExt& e = extensions_[ext_count_];
  std::strcpy(e.ext, ext);
  e.bit = u16(1u << ext_count_);
  ++ext_count_;
}

void TexDir::add_category(const char* name) {
  if (!name || std::strlen(name) > size_t(TexDirCategory::kMaxName) || find_category(name) >= 0) return;
  reserve(categories_, category_capacity_, category_count_ + 1);
  TexDirCategory& c = categories_[category_count_];
  std::memset(&c, 0, sizeof c);
  c.index = u32(category_count_);
  std::strcpy(c.name, name);
  ++category_count_;
}

i32 TexDir::find_category(const char* name) const {
  if (!name) return -1;
  for (i32 i = 0; i < category_count_; ++i)
    if (compare_nocase(categories_[i].name, name) == 0) return i;
  return -1;
}

i32 TexDir::add_folder(const char* path, int recursive, const char* category, int on_demand) {
  if (!path) return -1;
  i32 c = category ? find_category(category) : (category_count_ > 0 ? 0 : -1);
  if (c < 0) return -1;
  std::string p = path;
  if (p.size() >= 2 && p.back() == '\\') p.pop_back();
  return add_folder_record(p.c_str(), recursive, c, on_demand, 0);
}

i32 TexDir::add_folder_record(const char* path, int recursive, i32 category, int on_demand, int is_archive) {
  if (!path || category < 0 || category >= category_count_) return -1;
  if (std::strlen(path) > size_t(TexDirFolder::kMaxPath)) return -1;
  TexDirCategory& cat = categories_[category];
  for (i32 i = 0; i < cat.folder_count; ++i) {
    if (compare_nocase(cat.folders[i].path, path) == 0) {
      cat.folders[i].recursive |= u8(recursive != 0);
      return i;
    }
  }
  reserve(cat.folders, cat.folder_capacity, cat.folder_count + 1);
  TexDirFolder& f = cat.folders[cat.folder_count];
  std::memset(&f, 0, sizeof f);
  std::strcpy(f.path, path);
  f.recursive = u8(recursive != 0);
  f.on_demand = u8(on_demand != 0);
  f.is_archive = u8(is_archive != 0);
  return cat.folder_count++;
}

u16 TexDir::ext_bit(const char* ext) const {
  for (i32 i = 0; i < ext_count_; ++i)
    if (compare_nocase(extensions_[i].ext, ext) == 0) return extensions_[i].bit;
  return 0;
}

const char* TexDir::first_ext(u16 mask) const {
  for (i32 i = 0; i < ext_count_; ++i)
    if (mask & extensions_[i].bit) return extensions_[i].ext;
  return "";
}

TexDirEntry* TexDir::insert_entry(TexDirEntry*& array, i32& count, i32& capacity, i32 pos, const TexDirEntry& e) {
  reserve(array, capacity, count + 1);
  auto* slot = static_cast<TexDirEntry*>(Misc::array_insert(array, count, sizeof(TexDirEntry), pos, &e));
  ++count;
  return slot;
}

void TexDir::build_index(int reset) {
  for (i32 c = 0; c < category_count_; ++c) {
    if (reset) {
      TexDirCategory& cat = categories_[c];
      for (i32 f = 0; f < cat.folder_count; ++f) cat.folders[f].file_scan = cat.folders[f].sub_scan = 0;
      cat.file_count = cat.archive_count = 0;
    }
    // Folders found during the scan are appended and met here in turn.
    for (i32 f = 0; f < categories_[c].folder_count; ++f) scan_folder(c, f);
  }
}

void TexDir::scan_folder(i32 c, i32 f) {
  if (c < 0 || c >= category_count_ || f < 0 || f >= categories_[c].folder_count) return;
  // The category's folder array may move while subfolders are registered,
  // so the folder is always reached through its index.
  auto folder = [&]() -> TexDirFolder& { return categories_[c].folders[f]; };
  if (folder().is_archive) {
    scan_archive(c, f);
    return;
  }
  if (folder().on_demand) return;
  if (folder().file_scan != 0 && !(folder().recursive && folder().sub_scan == 0)) return;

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
      below.push_back(&info);
    }
  }

  if (folder().file_scan == 0) {
    if (!files.empty()) {
      folder().file_scan = 1;
      TexDirCategory& cat = categories_[c];
      reserve(cat.files, cat.file_capacity, cat.file_count + i32(files.size()));
      for (const Indexable& file : files) {
        int pos = 0;
        int hit = Misc::binary_search(file.base.c_str(), cat.files, cat.file_count, sizeof(TexDirEntry),
                                      tex_dir_compare_names, &pos);
        if (hit) {
          TexDirEntry& e = cat.files[hit - 1];
          if (e.folder == u32(f)) {
            e.ext_mask |= file.bit;
          } else if (u32(f) < e.folder) {
            e.folder = u32(f);
            e.ext_mask = file.bit;
          }
        } else {
          TexDirEntry e{};
          std::strcpy(e.name, file.base.c_str());
          e.ext_mask = file.bit;
          e.folder = u32(f);
          insert_entry(cat.files, cat.file_count, cat.file_capacity, pos, e);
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
        i32 idx = item->is_dir() ? add_folder_record(sub.c_str(), recursive, c, on_demand, 0)
                                 : add_folder_record(sub.c_str(), 0, c, on_demand, 1);
        if (idx >= 0) scan_folder(c, idx);
      }
    }
    folder().sub_scan = 2;
  }
}

void TexDir::scan_archive(i32 c, i32 f) {
  if (c < 0 || c >= category_count_ || f < 0 || f >= categories_[c].folder_count) return;
  TexDirFolder* folder = &categories_[c].folders[f];
  if (folder->file_scan != 0 || folder->on_demand) return;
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
    if (bit && !s.base.empty() && s.base.size() <= size_t(TexDirEntry::kMaxName)) records.push_back({s.base, bit, n});
  }
  if (records.empty()) {
    delete archive;
    folder->archive = nullptr;
    folder->file_scan = 2;
    return;
  }
  folder->file_scan = 1;
  TexDirCategory& cat = categories_[c];
  reserve(cat.archives, cat.archive_capacity, cat.archive_count + i32(records.size()));
  for (const Indexable& r : records) {
    int pos = 0;
    int hit = Misc::binary_search(r.base.c_str(), cat.archives, cat.archive_count, sizeof(TexDirEntry),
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
        e.ext_mask = r.bit;
        e.record = u32(r.record);
      }
    } else {
      TexDirEntry e{};
      std::strcpy(e.name, r.base.c_str());
      e.ext_mask = r.bit;
      e.folder = u32(f);
      e.record = u32(r.record);
      insert_entry(cat.archives, cat.archive_count, cat.archive_capacity, pos, e);
    }
  }
  cat.folders[f].file_scan = 2;
}

const char* TexDir::find(const char* name, u32* record, ResLx** archive, int on_demand) {
  if (!name) return nullptr;
  PathSplit s = split_path(name);
  i32 c = find_category(s.folder.c_str());
  if (c < 0) return nullptr;
  const TexDirCategory& cat = categories_[c];

  int hit = Misc::binary_search(s.base.c_str(), cat.archives, cat.archive_count, sizeof(TexDirEntry),
                                tex_dir_compare_names, nullptr);
  if (hit) {
    const TexDirEntry& e = cat.archives[hit - 1];
    const TexDirFolder& folder = cat.folders[e.folder];
    std::strcpy(result_, folder.path);
    if (record) *record = e.record;
    if (archive) *archive = folder.archive;
    return result_;
  }

  hit = Misc::binary_search(s.base.c_str(), cat.files, cat.file_count, sizeof(TexDirEntry), tex_dir_compare_names,
                            nullptr);
  if (hit) {
    const TexDirEntry& e = cat.files[hit - 1];
    int n =
        std::snprintf(result_, sizeof result_, "%s\\%s%s", cat.folders[e.folder].path, e.name, first_ext(e.ext_mask));
    return n >= 0 && size_t(n) < sizeof result_ ? result_ : nullptr;
  }

  if (on_demand) {
    for (i32 f = 0; f < cat.folder_count; ++f) {
      const TexDirFolder& folder = cat.folders[f];
      if (folder.on_demand && search_on_disk(s.base.c_str(), folder.path, result_, folder.recursive)) return result_;
    }
  }
  return nullptr;
}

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
    if (sub.size() > size_t(TexDirFolder::kMaxPath)) continue;
    if (search_on_disk(name, sub.c_str(), out, 1, out_size)) return out;
  }
  return nullptr;
}
