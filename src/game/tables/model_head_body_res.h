#pragma once
// The head-and-body combinations the user made (global
// `model_head_body_res`), kept in USERDATA\HEADBODY\HEADBODY.RES beside
// their model files: "MHBR", version 1 (16-bit), the entry count (signed
// 16-bit), then 82-byte entries. `model_res` gives each entry a body and a
// head record when it loads.
//
// The file is the user's: a count it cannot hold gives no entries, and an
// entry whose body or head name is empty or could leave the folder (a path
// separator, ':' or "..") is skipped, since the names become file paths.
#include <vector>

#include "core/heap_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

// One entry as stored.
struct HeadBodyRecord {
  static constexpr u32 kSize = 82;
  char body[20] = {};
  char head[20] = {};
  char unit_code[8] = {};  // blank padding is ignored on reading
  char gender = 0;
  char person[31] = {};
  u8 campaign = 0;
  u8 free_play = 0;
  KV_RECORD_MEMBERS
};

struct HeadBodyEntry {
  i16 id;
  char body[21];
  char head[21];
  i16 unit_kind;  // UNIT record, 0 when the code is unknown
  char gender;
  char person[32];
  u8 campaign;
  u8 free_play;
  // The records `model_res` gave the entry, 0 before and when skipped.
  i16 body_number;
  i16 head_number;
};

class ModelHeadBodyRes {
 public:
  static constexpr const char* kFile = "USERDATA\\HEADBODY\\HEADBODY.RES";
  static constexpr const char kMagic[4] = {'M', 'H', 'B', 'R'};
  static constexpr u16 kVersion = 1;
  static constexpr u32 kHeaderSize = 8;
  // Which name name_in_use compares.
  static constexpr i32 kHeadName = 1;
  static constexpr i32 kBodyName = 2;

  ModelHeadBodyRes() : entries_(16, "ModelHeadBodyRes") {}
  ~ModelHeadBodyRes() { deinit(); }
  ModelHeadBodyRes(const ModelHeadBodyRes&) = delete;
  ModelHeadBodyRes& operator=(const ModelHeadBodyRes&) = delete;

  // Reads the file when there is one; loaded in every case. Needs the unit
  // kinds.
  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }
  // The file exists as a file, not a folder.
  static bool file_exists();

  i32 count() const { return entries_.size(); }
  // By 1-based number; null outside 1 .. count.
  HeadBodyEntry* get_entry(i32 i) { return i >= 1 && i <= count() ? &entries_[i - 1] : nullptr; }

  // The entries of a file image (replacing any held); a wrong magic or
  // version gives none without a word, a bad count none and one log line.
  void read_image(const u8* data, size_t size);
  // The file image `save` writes.
  std::vector<u8> image() const;
  // Writes the entries over the file (through a temporary file, so a
  // failed write keeps the old one); the folder must exist.
  bool save() const;
  // The header of a file of `count` entries.
  static void write_header(ByteWriter& w, i16 count);

  // Editing in memory. add_entry gives the new entry's number; unit kind 2
  // never keeps the campaign flag.
  i32 add_entry(const char* body, const char* head, const char* person, i16 unit_kind, u8 campaign, u8 free_play,
                char gender);
  // Later entries move up; removing the last entry deletes the file.
  void remove_entry(i32 i);
  bool has_combination(const char* body, const char* head, i16 unit_kind) const;
  // Whether an entry other than `except` has the name as its head name
  // (`which` kHeadName) or body name (kBodyName); false for other `which`.
  bool name_in_use(i8 except, i32 which, const char* name) const;

 private:
  void read();

  HeapArray<HeadBodyEntry> entries_;
  u8 loaded_ = 0;
};

extern ModelHeadBodyRes model_head_body_res;
