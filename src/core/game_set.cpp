/*
 * Lists the data packages of the resource folder and opens tables from one of them at a time. A
 * single archive and a single view serve both the scan in init and later use, so opening anything
 * replaces what was open before. The usual order is init, find_set for a number, open_set with it,
 * then open_db for each table; deinit closes the set and frees the list.
 */
#include "core/game_set.h"

#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "core/file_finder.h"
#include "core/mem.h"
#include "core/misc.h"

constinit GameSet game_set;

namespace {
constexpr const char* kGameSetSource = "ilib\\gameset";
constexpr const char* kFolder = "RESOURCE\\";
constexpr int kCodeWidth = 8;
constexpr int kDescriptionWidth = 60;
}  // namespace

void GameSet::open_view(const char* table, const char* package) {
  u8* rec = archive_.read_by_name(table);
  // The checks here and in init rely on fatal not returning, since the code after them uses the
  // pointer.
  if (!rec) {
    if (std::strcmp(table, "RELEASE") == 0) err.fatal("Open Beta Version Resource Incompatible !");
    err.fatal("Error Loading %s", table);
  }
  if (!view_.open_mem(rec, archive_.rec_size(archive_.find(table)), 0))
    err.fatal("Error Loading %s: the table in %s is damaged.", table, package);
}

void GameSet::init() {
  open_ = 0;
  FileFinder finder;
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "%s*.SET", kFolder);
  i32 found = finder.find_files(pattern, 1);
  // Package numbers are i16, so the list stops at 32767 entries.
  if (found > 0x7FFF) found = 0x7FFF;
  if (list_) mem.del(list_, kGameSetSource, __LINE__);
  list_ =
      found
          ? static_cast<GameSetEntry*>(mem.add_clear(u32(found) * u32(sizeof(GameSetEntry)), kGameSetSource, __LINE__))
          : nullptr;
  count_ = i16(found);
  for (i32 i = 1; i <= found; ++i) {
    char path[File::kMaxName + 16];
    std::snprintf(path, sizeof path, "%s%s", kFolder, finder[i]->name);
    archive_.open(path, 0, 0);
    if (!archive_.read_by_name("HEADER")) err.fatal("Error Loading HEADER of %s", path);
    open_view("HEADER", path);
    const u8* rec = view_.read(1);
    if (!rec) err.fatal("Error Loading HEADER of %s: it has no record.", path);
    // A short record reads as blanks past its end.
    char fields[kCodeWidth + kDescriptionWidth];
    std::memset(fields, ' ', sizeof fields);
    i32 width = view_.rec_data_size();
    // Copies at most 68 bytes: a 40-byte record fills the code and 32 characters of the
    // description.
    std::memcpy(fields, rec, size_t(width < i32(sizeof fields) ? width : i32(sizeof fields)));
    GameSetEntry& e = list_[i - 1];
    misc.copy_field(e.code, sizeof e.code, fields, kCodeWidth);
    misc.copy_field(e.description, sizeof e.description, fields + kCodeWidth, kDescriptionWidth);
  }
  view_.close();
  initialised_ = 1;
}

void GameSet::deinit() {
  // Makes a second call harmless, as when the destructor follows an explicit deinit.
  if (!initialised_) return;
  close_set();
  if (list_) mem.del(list_, kGameSetSource, __LINE__);
  list_ = nullptr;
  count_ = 0;
  active_ = 0;
  initialised_ = 0;
}

i16 GameSet::find_set(const char* code) const {
  if (!code) return 0;
  for (i16 i = 0; i < count_; ++i)
    if (std::strcmp(list_[i].code, code) == 0) return i16(i + 1);
  return 0;
}

void GameSet::open_set(i16 n) {
  if (n < 1 || n > count_) err.fatal("Error Loading data set %d: there is no such package.", n);
  char path[64];
  // The path comes from the HEADER code, not the file name found by init, so a package's file must
  // be named after its code.
  std::snprintf(path, sizeof path, "%s%s.SET", kFolder, list_[n - 1].code);
  // The view stands over a record of the previous package, so it closes before the archive moves
  // on.
  view_.close();
  archive_.open(path, 0, 0);
  active_ = n;
  open_ = 1;
}

void GameSet::close_set() {
  view_.close();
  archive_.close();
  open_ = 0;
}

DataBase* GameSet::open_db(const char* table) {
  if (!table) table = "";
  open_view(table, archive_.name());
  return &view_;
}
