#pragma once
// The texture directory: where the file of a texture name lies. Textures are
// loose image files in registered folders or records of ".RES" archives
// (ResLx) found in recursive folders. The index is built once into sorted
// tables per category, so a lookup is at most two binary searches; folders
// registered as on-demand are never indexed but searched on disk when a
// lookup asks for it. A name with a folder part ("INTERFACE\button") is
// looked up in the category of that folder name, a plain name in the
// default category (index 0, empty name). Names, extensions, category names
// and paths compare without regard to case.
//
// Precedence within a category: any archive record beats any loose file of
// the same base name; among archives the one registered (or found) first
// wins, and within one archive the record whose extension was registered
// first; among loose files the folder registered first wins, and within it
// the first registered extension present; on-demand folders come last.
#include "core/heap_array.h"
#include "core/res_lx.h"
#include "platform/types.h"

// The source name the directory's heap blocks carry, and their growth step.
inline constexpr const char* kTexDirSource = "engine-source\\gx3d\\texdir";
inline constexpr i32 kTexDirGrowth = 4;

struct TexDirExt {
  static constexpr int kMaxLen = 5;
  char ext[kMaxLen + 1];  // as registered, such as ".DDS"
  u16 bit;                // 1 << position in the extension list
};

struct TexDirEntry {
  static constexpr int kMaxName = 64;
  char name[kMaxName + 1];  // base name without extension
  u16 ext_mask;             // extensions present (archive entries: the one chosen)
  u32 folder;               // index of the winning folder in its category
  u32 record;               // 1-based record in the winning archive (archive entries)
};

struct TexDirFolder {
  static constexpr int kMaxPath = 260;
  char path[kMaxPath + 1];  // without trailing backslash
  ResLx* archive;           // the open archive of an archive folder, owned
  u8 recursive;             // index subfolders and archives below
  u8 file_scan;             // 0 not indexed, 1 indexing, 2 indexed
  u8 sub_scan;              // the same for what lies below
  u8 on_demand;             // never indexed, searched on disk at lookup time
  u8 is_archive;            // the path is a ".RES" archive file
};

struct TexDirCategory {
  static constexpr int kMaxName = 64;
  u32 index = 0;
  char name[kMaxName + 1] = {};
  // Loose files of all folders, sorted by name.
  HeapArray<TexDirEntry> files{kTexDirGrowth, kTexDirSource};
  // Archive records of all archives, sorted by name.
  HeapArray<TexDirEntry> archives{kTexDirGrowth, kTexDirSource};
  // In registration order; the position is the folder index.
  HeapArray<TexDirFolder> folders{kTexDirGrowth, kTexDirSource};
};

class TexDir {
 public:
  static constexpr int kMaxExtensions = 16;
  // Every result fits a path of this many characters; a file whose full path
  // would not fit is treated as absent rather than cut short.
  static constexpr int kResultSize = TexDirFolder::kMaxPath + 1;

  constexpr TexDir() = default;
  ~TexDir() { deinit(); }
  TexDir(const TexDir&) = delete;
  TexDir& operator=(const TexDir&) = delete;

  void init();
  void deinit();
  bool inited() const { return inited_ != 0; }

  // Registration. Extensions longer than 5 characters or past the 16th, and
  // category names longer than 64 characters, are not registered.
  void add_extension(const char* ext);
  void add_category(const char* name);
  // Registers a folder in the named category (null: the default one) and
  // returns its index, or -1 when the category does not exist or the path
  // is longer than 260 characters. A path already registered only widens
  // its recursive flag.
  i32 add_folder(const char* path, int recursive, const char* category, int on_demand);
  i32 add_folder_record(const char* path, int recursive, i32 category, int on_demand, int is_archive);

  // Indexes every folder of every category that is not on demand; with
  // `reset`, from scratch.
  void build_index(int reset);
  void scan_folder(i32 category, i32 folder);
  void scan_archive(i32 category, i32 folder);

  // The path of the file that holds the texture `name`, or null. The text
  // lies in one buffer shared by all lookups, valid until the next one. On
  // an archive hit the path is the archive's, and the record number and the
  // open archive are stored through the out arguments; on other hits these
  // are left as the caller set them.
  const char* find(const char* name, u32* record, ResLx** archive, int on_demand);
  i32 find_category(const char* name) const;
  // Searches `folder` (and, when recursive, its subfolders depth first) for
  // `name` with a registered extension; the path goes into `out`.
  char* search_on_disk(const char* name, const char* folder, char* out, int recursive, size_t out_size = kResultSize);

  i32 category_count() const { return categories_.size(); }
  const TexDirCategory* category(i32 i) const { return i >= 0 && i < categories_.size() ? &categories_[i] : nullptr; }
  i32 extension_count() const { return extensions_.size(); }
  const TexDirExt* extension(i32 i) const { return i >= 0 && i < extensions_.size() ? &extensions_[i] : nullptr; }

 private:
  // The bit of a registered extension (compared without regard to case), 0
  // when it is not registered.
  u16 ext_bit(const char* ext) const;
  const char* first_ext(u16 mask) const;

  u32 inited_ = 0;
  HeapArray<TexDirCategory> categories_{kTexDirGrowth, kTexDirSource};
  HeapArray<TexDirExt> extensions_{kTexDirGrowth, kTexDirSource};
  char result_[kResultSize] = {};
};

// Case-insensitive comparison of a name (key) with a TexDirEntry's name; the
// order of every binary search and sorted insertion of entries.
int tex_dir_compare_names(const void* key, const void* entry);

// The key of the second comparison: a name and a second word.
struct TexDirRecordKey {
  const char* name;
  u32 record;
};
// As tex_dir_compare_names for different names; for equal names 1 when the
// key's second word is below the entry's record, else 0. Nothing calls it.
int tex_dir_compare_name_record(const void* key, const void* entry);

extern TexDir tex_dir;
