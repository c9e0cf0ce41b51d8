#pragma once
// The model directory: which ".RES" archive under the model folders holds a
// model, animation or sprite file. Loaders ask with the path they would open
// as a loose file (model\people\chef.smo); only archives are indexed, so a
// miss means "open the loose file". Entries are keyed by the archive's folder
// path, a backslash and the record's base name, compared without regard to
// case; each entry tells, per file kind, which archive folder and record
// hold it.
#include "core/heap_array.h"
#include "core/res_lx.h"
#include "core/str_pool.h"
#include "platform/types.h"

// The source name the directory's heap blocks carry, and their growth step.
inline constexpr const char* kModelDirSource = "engine-source\\uti3d\\modeldir";
inline constexpr i32 kModelDirGrowth = 8;

struct ModelFileEntry {
  static constexpr int kKinds = 6;
  const char* name;    // in the directory's name pool
  u8 present[kKinds];  // per kind 1..6 at [kind - 1]
  u32 folder[kKinds];  // folder index of the holding archive; 0 = the kind is absent
  u32 record[kKinds];  // 1-based record number in that archive
};

struct ModelFolder {
  static constexpr int kMaxPath = 260;
  char path[kMaxPath + 1];  // without trailing backslash
  ResLx* archive;           // set only for an archive holding an indexed record
  u8 scan_subfolders;
  u8 scan_state;       // archives: 0 not scanned, 1 scanning, 2 done
  u8 expansion_state;  // plain folders: 0 not expanded, 1 expanding, 2 done
  u8 is_archive;
};

struct ModelGroup {
  static constexpr int kMaxName = 256;
  u32 index = 0;
  char name[kMaxName + 1] = {};
  // Sorted by name without regard to case.
  HeapArray<ModelFileEntry> entries{kModelDirGrowth, kModelDirSource};
  // In order of registration.
  HeapArray<ModelFolder> folders{kModelDirGrowth, kModelDirSource};
};

class ModelDir {
 public:
  // File kinds, in the order init registers their extensions.
  enum Kind { kSmo = 1, kAm1 = 2, kAm2 = 3, kAm3 = 4, kAmt = 5, kSpr = 6 };
  static constexpr int kMaxExtLen = 5;
  static constexpr int kMaxKey = 256;  // longest entry name

  constexpr ModelDir() = default;
  ~ModelDir() { deinit(); }
  ModelDir(const ModelDir&) = delete;
  ModelDir& operator=(const ModelDir&) = delete;

  void init();
  void deinit();
  bool initialised() const { return initialised_ != 0; }

  // Up to six kinds can be indexed; extensions past the sixth or longer than
  // five characters are not registered.
  void add_extension(const char* ext);
  void add_group(const char* name);
  // Adds a folder to the group (null: the unnamed group) and returns its
  // index; -1 when the group does not exist or the path is longer than 260
  // characters. A path already present only gains the flag.
  i32 add_folder(const char* path, u8 scan_subfolders, const char* group);
  // Scans every folder of every group, including folders found on the way;
  // with `reset`, from scratch.
  void rescan(int reset);

  // The entry of the file at `path` in the unnamed group, or null. With an
  // extension, only an entry holding that kind; without, any entry.
  const ModelFileEntry* find_file(const char* path) const;
  // The open archive of folder `folder` of the unnamed group; null when it
  // is not an archive or holds no indexed record.
  ResLx* folder_archive(i32 folder) const;
  i32 find_group(const char* name) const;
  // The kind (1-based) of a registered extension, 0 when not registered.
  int find_extension(const char* ext) const;

  i32 group_count() const { return groups_.size(); }
  const ModelGroup* group(i32 i) const { return i >= 0 && i < groups_.size() ? &groups_[i] : nullptr; }

 private:
  i32 add_folder_record(const char* path, u8 scan_subfolders, i32 group, u8 is_archive);
  void scan_folder(i32 group, i32 folder);
  void scan_archive(i32 group, i32 folder);

  u32 initialised_ = 0;
  HeapArray<ModelGroup> groups_{kModelDirGrowth, kModelDirSource};
  i32 ext_count_ = 0;
  char extensions_[ModelFileEntry::kKinds][kMaxExtLen + 1] = {};
  StrPool* name_pool_ = nullptr;
};

extern ModelDir model_dir;
