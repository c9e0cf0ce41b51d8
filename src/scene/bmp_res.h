#pragma once
// A named list of interface images: rectangles cut out of interface
// textures, each with its texture's name, texel rectangle, quarter-turn
// rotation and nominal size. A set is the table of its name in the package
// RESOURCE\INTERFAC.SET; a copy of it can be kept in the cache file
// RESOURCE\BMP_<set>.BIN, which loads much faster than the package.
//
// The records hold texture names only: the panels that draw from a set
// load and release its textures themselves.
#include "core/record_layout.h"
#include "platform/types.h"

class File;
class FileMem;

// One image, 56 bytes in memory and in the cache file alike.
struct BmpImage {
  static constexpr u32 kSize = 56;
  static constexpr int kNameSize = 9;      // 8 characters and a zero
  static constexpr int kTextureSize = 33;  // 32 characters and a zero

  char name[kNameSize];
  char texture[kTextureSize];
  i16 left;    // first texel column; -1 = 0
  i16 top;     // first texel row; -1 = 0
  i16 right;   // last texel column, inclusive; -1 = the texture's last
  i16 bottom;  // last texel row, inclusive; -1 = the texture's last
  i16 rotation;
  i16 width;  // nominal size; the frame corners take their size from it
  i16 height;

  KV_RECORD_MEMBERS
};
static_assert(sizeof(BmpImage) == BmpImage::kSize);

class BmpRes {
 public:
  static constexpr u32 kHeaderSize = 9;  // loaded byte, count, an unused word
  static constexpr int kMaxSetName = 8;

  // Field positions in a table record (after the deletion byte).
  static constexpr int kFieldName = 0;
  static constexpr int kFieldTexture = 8;
  static constexpr int kFieldLeft = 40;
  static constexpr int kFieldTop = 44;
  static constexpr int kFieldRight = 48;
  static constexpr int kFieldBottom = 52;
  static constexpr int kFieldRotation = 56;
  static constexpr int kFieldWidth = 57;
  static constexpr int kFieldHeight = 61;
  static constexpr int kRecordData = 65;

  BmpRes() = default;
  ~BmpRes() { release(); }
  BmpRes(const BmpRes&) = delete;
  BmpRes& operator=(const BmpRes&) = delete;

  // From the cache file when it is valid and whole, else from the package
  // (then written to the cache when "GENBIN.SYS" exists). A load on a
  // loaded set replaces its images.
  void load(const char* set);
  void release();

  // The first image of that name, ignoring case; null when none.
  const BmpImage* find(const char* name) const;
  // Image i counting from 1; null outside 1..count.
  const BmpImage* record(i32 i) const;

  // The cache exists, "REGENBIN.SYS" does not, and the cache is not older
  // than the package.
  static bool cache_is_valid(const char* set);
  // Fills the set from its table in RESOURCE\INTERFAC.SET.
  void build(const char* set);
  // The cache image: header, then the records. Returns the last write result.
  int write_cache(File& file) const;
  void write_cache(ByteWriter& out) const;
  // Reads a cache image; 0 (the set emptied) when it is damaged: shorter
  // than its header and records, a negative count or a loaded byte other
  // than 1.
  int read_cache(FileMem& file);
  int read_cache(ByteReader& in);
  // The cache holds the same images as this set.
  bool cache_matches(FileMem& file) const;

  bool is_loaded() const { return loaded != 0; }
  i32 size() const { return count; }

  u8 loaded = 0;
  i32 count = 0;
  BmpImage* images = nullptr;  // tagged-heap block, null when count is 0

 private:
  // Allocates n zeroed records (none for n < 1).
  void allocate(i32 n);
  bool write_cache_file(const char* path) const;
};

// "RESOURCE\BMP_<set>.BIN".
void bmp_cache_path(char* out, size_t size, const char* set);
