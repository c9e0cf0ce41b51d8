/*
 * Holds a table of named bitmap rectangles, read from a database in the INTERFAC package or from a
 * binary cache of it. load tries the cache first and falls back to build, which parses the text
 * fields of every record; both fill the same images array, which find and record then search. The
 * array belongs to the object, and release empties it before each refill, so pointers handed out
 * earlier end there. Two flag files steer the cache: one forces a rebuild, the other has the
 * result written out.
 */
#include "scene/bmp_res.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/game_set.h"
#include "core/mem.h"
#include "core/misc.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/ascii_text.h"
#include "platform/path.h"

// The numbers are byte offsets in a cached record: name takes 0 to 8, texture 9 to 41, and the
// numbers follow two bytes apart. Moving one makes the cache files already written unreadable in
// the new form.
#define KV_BMP_IMAGE_LAYOUT(F, Z) \
  F(0, name)                      \
  F(9, texture)                   \
  F(42, left)                     \
  F(44, top)                      \
  F(46, right)                    \
  F(48, bottom)                   \
  F(50, rotation)                 \
  F(52, width)                    \
  F(54, height)
KV_RECORD_DEFINE(BmpImage, BmpImage::kSize, KV_BMP_IMAGE_LAYOUT)

namespace {

constexpr const char* kSource = "gx2d\\bmpres";
constexpr const char* kPackageCode = "INTERFAC";
constexpr const char* kPackagePath = "RESOURCE\\INTERFAC.SET";
constexpr const char* kRegenFlag = "REGENBIN.SYS";
constexpr const char* kGenFlag = "GENBIN.SYS";

// The package's place in the package list, looked up once; kept only while
// the list still names INTERFAC there.
i16 interfac_index = 0;

// Index 0 means both "not looked up yet" and "not found", so it leads to a fresh search, and a
// search that still gives 0 is fatal.
i16 interfac_package() {
  const GameSetEntry* e = game_set.entry(interfac_index);
  if (interfac_index != 0 && e && std::strcmp(e->code, kPackageCode) == 0) return interfac_index;
  interfac_index = game_set.find_set(kPackageCode);
  if (interfac_index == 0) err.fatal("Error Loading %s: the package is missing.", kPackagePath);
  return interfac_index;
}

// The widest number field has 4 characters, so a value is 9999 at most and fits 16 bits.
i16 field_number(const char* record, int offset, int width) { return i16(misc.field_to_int(record + offset, width)); }

// Names never run past their fields, whatever a file holds.
void terminate_names(BmpImage& image) {
  image.name[BmpImage::kNameSize - 1] = 0;
  image.texture[BmpImage::kTextureSize - 1] = 0;
}

}  // namespace

// "MENU" gives "RESOURCE\BMP_MENU.BIN"; a null set gives "RESOURCE\BMP_.BIN". A longer path is cut
// to the buffer.
void bmp_cache_path(char* out, size_t size, const char* set) {
  std::snprintf(out, size, "RESOURCE\\BMP_%s.BIN", set ? set : "");
}

// Overwrites the pointer without freeing, so callers release first. The records start zeroed, and
// a count below 1 gives no array.
void BmpRes::allocate(i32 n) {
  images = n >= 1 ? static_cast<BmpImage*>(mem.add_clear(u32(n) * BmpImage::kSize, kSource, __LINE__)) : nullptr;
}

void BmpRes::release() {
  if (images) mem.del(images, kSource, __LINE__);
  images = nullptr;
  loaded = 0;
  count = 0;
}

// Case is ignored, and of several records with the same name the first wins.
const BmpImage* BmpRes::find(const char* name) const {
  if (!name || !images) return nullptr;
  const std::string_view wanted(name);
  // Panels look names up many times a frame: the first letter turns most
  // records away before the whole name is compared.
  const char first = plat::fold_ascii(name[0]);
  for (i32 i = 0; i < count; ++i)
    if (plat::fold_ascii(images[i].name[0]) == first && plat::names_equal_nocase(images[i].name, wanted))
      return &images[i];
  return nullptr;
}

// Records count from 1 here, as in the database: record(1) is images[0], and 0 or anything past
// the count gives null.
const BmpImage* BmpRes::record(i32 i) const {
  if (!images || i < 1 || i > count) return nullptr;
  return &images[i - 1];
}

bool BmpRes::cache_is_valid(const char* set) {
  char path[64];
  bmp_cache_path(path, sizeof path, set);
  // While REGENBIN.SYS exists no cache is valid, so every load builds anew.
  if (!Misc::file_exists(path) || Misc::file_exists(kRegenFlag)) return false;
  plat::FileInfo cache, package;
  if (!plat::get_file_info(path, cache) || !plat::get_file_info(kPackagePath, package)) return false;
  // Equal times still count as valid. The cache is measured against the whole package, so a newer
  // package outdates the caches of all its sets.
  return plat::compare_file_time(cache.write_time, package.write_time) >= 0;
}

void BmpRes::build(const char* set) {
  release();
  const i16 package = interfac_package();
  const bool was_open = game_set.set_open();
  const i16 previous = game_set.active_set();
  // The open package is shared by the whole game. It is changed only when another one, or none, is
  // open, and the caller's is opened again at the end.
  const bool switched = !was_open || previous != package;
  if (switched) {
    if (was_open) game_set.close_set();
    game_set.open_set(package);
  }

  DataBase* db = game_set.open_db(set);
  const i32 n = db->rec_count();
  allocate(n);
  count = n > 0 ? n : 0;
  const i32 width = db->rec_data_size();
  for (i32 r = 1; r <= count; ++r) {
    // A record shorter than the fields reads as blanks past its end.
    char fields[kRecordData];
    std::memset(fields, ' ', sizeof fields);
    // A record that cannot be read stays all blanks but keeps its place, so the later records keep
    // their numbers.
    if (const u8* rec = db->read(r))
      std::memcpy(fields, rec, size_t(width < kRecordData ? (width > 0 ? width : 0) : kRecordData));
    BmpImage& image = images[r - 1];
    // Each text field ends where the next begins, so its width is the difference of the two
    // offsets.
    misc.copy_field(image.name, sizeof image.name, fields + kFieldName, kFieldTexture - kFieldName);
    misc.copy_field(image.texture, sizeof image.texture, fields + kFieldTexture, kFieldLeft - kFieldTexture);
    image.left = field_number(fields, kFieldLeft, 4);
    image.top = field_number(fields, kFieldTop, 4);
    image.right = field_number(fields, kFieldRight, 4);
    image.bottom = field_number(fields, kFieldBottom, 4);
    image.rotation = field_number(fields, kFieldRotation, 1);
    image.width = field_number(fields, kFieldWidth, 4);
    image.height = field_number(fields, kFieldHeight, 4);
  }
  db->close();

  // Undoes the switch: the previous package comes back, or none stays open if none was.
  if (switched) {
    game_set.close_set();
    if (was_open) game_set.open_set(previous);
  }
  loaded = 1;
}

// The header is 1 + 4 + 4 = 9 bytes, the loaded flag, the count and a zero word, and read_cache
// takes them in the same order.
void BmpRes::write_cache(ByteWriter& out) const {
  out.put_u8(loaded);
  out.put_i32(count);
  out.put_u32(0);  // the writer's record address in the stored form
  for (i32 i = 0; i < count && images; ++i) images[i].write(out);
}

int BmpRes::write_cache(File& file) const {
  ByteWriter w;
  write_cache(w);
  const std::vector<u8>& bytes = w.bytes();
  int result = file.write(bytes.data(), u32(kHeaderSize));
  if (bytes.size() > kHeaderSize) result = file.write(bytes.data() + kHeaderSize, u32(bytes.size() - kHeaderSize));
  return result;
}

int BmpRes::read_cache(ByteReader& in) {
  release();
  const u8 loaded_byte = in.take_u8();
  const i32 n = in.take_i32();
  in.skip(4);
  // The count is checked against the bytes left before allocate uses it, so a damaged file cannot
  // ask for records it does not hold. The old table is already released by then, so a failure
  // leaves the object empty.
  if (!in.ok() || loaded_byte != 1 || !in.check_count(n, BmpImage::kSize, 0x7FFFFFFF)) return 0;
  allocate(n);
  count = n;
  for (i32 i = 0; i < n; ++i) {
    images[i].read(in);
    terminate_names(images[i]);
  }
  loaded = loaded_byte;
  return 1;
}

int BmpRes::read_cache(FileMem& file) {
  const u8* image = file.image();
  if (!image) {
    release();
    return 0;
  }
  ByteReader in(image, size_t(file.size()));
  return read_cache(in);
}

// Both sides are compared in their stored form, so only what a cache file keeps can make them
// differ.
bool BmpRes::cache_matches(FileMem& file) const {
  BmpRes other;
  if (!other.read_cache(file) || other.count != count) return false;
  if (!images) return true;
  for (i32 i = 0; i < count; ++i) {
    u8 a[BmpImage::kSize], b[BmpImage::kSize];
    images[i].to_image(a);
    other.images[i].to_image(b);
    if (std::memcmp(a, b, sizeof a) != 0) return false;
  }
  return true;
}

bool BmpRes::write_cache_file(const char* path) const {
  ByteWriter w;
  write_cache(w);
  return plat::write_file_atomic(path, w.bytes().data(), w.bytes().size());
}

void BmpRes::load(const char* set) {
  char path[64];
  bmp_cache_path(path, sizeof path, set);
  // Failing to read the cache is not an error: build starts with its own release, so a half-done
  // attempt leaves nothing behind.
  if (cache_is_valid(set)) {
    std::vector<u8> bytes;
    if (plat::read_whole_file(path, bytes)) {
      ByteReader in(bytes.data(), bytes.size());
      if (read_cache(in)) return;
    }
    // A cache that cannot be read or is damaged counts as out of date.
  }
  build(set);
  // The cache is written only while GENBIN.SYS exists. A failed write just leaves a debug line,
  // since the table in memory is already complete.
  if (Misc::file_exists(kGenFlag) && !write_cache_file(path)) {
    char line[128];
    std::snprintf(line, sizeof line, "Cannot write the bitmap cache %s\n", path);
    plat::output_debug_string(line);
  }
}
