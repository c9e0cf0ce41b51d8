#pragma once
// Restaurant layout files FIRM\NAME.FRM: a furnished interior (rooms with
// their textures, and per storey its textures, item sets and items) that a
// new player restaurant, a map item, an event script or a scenario can be
// given. The game lists them at start-up in `firm_file_array`.
#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "world/firm/firm_file_records.h"
#include "world/firm/firm_types.h"

namespace firmfile {

struct LayoutRoom {
  RoomRecord room;
  TextureRef floor, wall;
  bool has_wall = true;
};

struct LayoutStorey {
  TextureRef floor, wall;
  std::vector<SetRecord> sets;
  std::vector<ItemRecord> items;
};

// A whole file in memory; storeys in file order, the top storey first.
struct Layout {
  u16 version = kVersion, has_body = 1, storey_count = 0, firm_storeys = 0;
  char building_name[kNameSize] = {};
  u16 building_width = 0, building_height = 0;
  std::vector<LayoutRoom> rooms;
  std::vector<LayoutStorey> storeys;
};

// The header of the file's version; false for another magic or a version
// other than 1, 2 or 3. Fields a version lacks stay 0.
bool read_header(ByteReader& r, Layout& out);
// The body after the header, every count bounded by what is left; false
// when it does not read to its end. `room_has_wall` answers for a room code.
bool read_body(ByteReader& r, Layout& out, bool (*room_has_wall)(const char* code));
// The header of `layout.version` and, when `has_body` is 1, the body.
void write(ByteWriter& w, const Layout& layout);

}  // namespace firmfile

class FirmFile {
 public:
  static constexpr u32 kPathSize = 262;

  // Reads the file again and applies its body to the restaurant; a body
  // that does not read whole applies nothing and is reported.
  void read(Firm& firm);
  // False for a file that is no layout file of a known version.
  bool read_header(ByteReader& r);
  void read_body(ByteReader& r, Firm& firm);
  void restore_firm(const firmfile::Layout& layout, Firm& firm);
  // Writes the restaurant as a version-3 file at `path`, creating FIRM\;
  // a failed write keeps the file that was there.
  bool write(const Firm& firm);

  u16 record_no = 0;
  u16 version = 0, has_body = 0, storey_count = 0, firm_storeys = 0;
  char building_name[firmfile::kNameSize] = {};
  u16 building_width = 0, building_height = 0;
  char path[kPathSize] = {};
};

class FirmFileArray {
 public:
  static constexpr const char* kPattern = "FIRM\\*.FRM";

  FirmFileArray() = default;
  ~FirmFileArray() { deinit(); }
  FirmFileArray(const FirmFileArray&) = delete;
  FirmFileArray& operator=(const FirmFileArray&) = delete;

  void init() { scan(); }
  // Deletes every entry, then lists FIRM\*.FRM, last found first. A file
  // without the magic or of an unknown version is fatal.
  void scan();
  // An entry for the file "FIRM\" + name; its record number.
  i32 add(const char* name);
  void del(i32 i);
  void deinit();
  i32 size() const { return i32(files_.size()); }
  FirmFile* operator[](i32 i) const { return i >= 1 && i <= size() ? files_[size_t(i - 1)].get() : nullptr; }
  // The last entry whose file name equals the name's, both without folder
  // and extension and without regard to case; 0 when none.
  i32 search(const char* name) const;

 private:
  std::vector<std::unique_ptr<FirmFile>> files_;
};

extern FirmFileArray firm_file_array;
