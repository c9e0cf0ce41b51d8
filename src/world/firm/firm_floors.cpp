// A restaurant's storeys from the floor plans under FLX\: one FLIC
// animation of palette frames, or one 24-bit bitmap per storey.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/flic_player.h"
#include "core/misc.h"
#include "game/tables/building_res.h"
#include "platform/bytes.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"

namespace {

// Together 54 bytes, the least a bitmap must hold before any of its header fields is read.
constexpr u32 kBmpFileHeader = 14, kBmpInfoHeader = 40;

std::string flx_name(const char* building, const char* tail) { return std::string("FLX\\") + building + tail; }

// The interior of the restaurant's building; false without a record.
template <class... A>
std::string floor_say(const char* format, A... a) {
  // Longer text is cut to 511 characters, as snprintf keeps the last byte for the closing zero.
  char text[512];
  std::snprintf(text, sizeof text, format, a...);
  return text;
}

// True only when both sides are above zero. On false, b may be null or may point at a record with
// no interior, so callers test the result and not b.
bool interior_of(const Firm& f, const BuildingInfo*& b) {
  b = building_res.has_id(f.building_type) ? &building_res[f.building_type] : nullptr;
  return b && b->number1 > 0 && b->number2 > 0;
}

// A file that can't be opened, has no size or fails to read gives an empty vector. The bitmap
// check then refuses it for want of a header, so no separate error path is needed.
std::vector<u8> floor_file_bytes(const std::string& path) {
  File file;
  std::vector<u8> bytes;
  if (file.open(path.c_str(), 0)) {
    bytes.resize(size_t(std::max(file.size(), 0)));
    if (!bytes.empty() && !file.read(bytes.data(), u32(bytes.size()))) bytes.clear();
  }
  return bytes;
}

// The problem with one plan the loading reads, animation or bitmap; empty
// when it would load.
std::string floor_plan_problem(const std::string& anim, const std::string& bitmap, const BuildingInfo& b) {
  // An animation wins over the bitmap: when it exists the bitmap is not looked at, even if the
  // animation turns out to be unusable.
  if (Misc::file_exists(anim.c_str())) {
    FlicPlayer player;
    if (player.open_file(anim.c_str()) == 0) return floor_say("Error opening file %s", anim.c_str());
    if (player.width() < b.number1 || player.height() < b.number2)
      return floor_say("The floor animation %s is smaller than building %s", anim.c_str(), b.name);
    return {};
  }
  if (!Misc::file_exists(bitmap.c_str()))
    return floor_say("The floor bitmap %s and %s not found", anim.c_str(), bitmap.c_str());
  const std::vector<u8> bytes = floor_file_bytes(bitmap);
  return Firm::floor_bitmap_problem(bytes.data(), bytes.size(), bitmap.c_str(), b.name, b.number1, b.number2);
}

}  // namespace

// A dry run of load_floors and load_alt_floor: it follows the same choice of files but builds no
// floor and returns the first problem as text, empty when there is none.
std::string Firm::floor_plans_problem(i32 building_type, i32 storeys, bool rival) {
  if (!building_res.has_id(building_type)) return floor_say("No building %d", building_type);
  const BuildingInfo& b = building_res[building_type];
  if (b.number1 <= 0 || b.number2 <= 0) return floor_say("The building %s has no interior", b.name);
  const std::string anim = floor_anim_name(b.name, storeys, rival);
  if (Misc::file_exists(anim.c_str())) {
    // The bitmap name can stay empty because the animation was just found, and floor_plan_problem
    // returns before it needs the other name.
    std::string why = floor_plan_problem(anim, "", b);
    if (!why.empty()) return why;
  } else {
    for (i32 n = 1; n <= storeys; ++n) {
      std::string why = floor_plan_problem(anim, floor_bitmap_name(b.name, storeys, rival, n), b);
      if (!why.empty()) return why;
    }
  }
  // A player's restaurant also has the storey its staff wait on.
  return rival ? std::string() : floor_plan_problem(alt_floor_anim_name(b.name), alt_floor_bitmap_name(b.name), b);
}

std::string Firm::floor_anim_name(const char* building, i32 storeys, bool rival) {
  // A player's restaurant with one storey uses the O file, the same one alt_floor_anim_name gives.
  // A rival's, or one with more storeys, uses the plain name.
  return flx_name(building, !rival && storeys == 1 ? "O.FLR" : ".FLR");
}

// Only a player's building with several storeys has a bitmap for each: storey 2 of 3 ends in
// "-22.BMR", a fixed 2 and then n. All storeys of a rival share one file.
std::string Firm::floor_bitmap_name(const char* building, i32 storeys, bool rival, i32 n) {
  if (rival) return flx_name(building, ".BMR");
  if (storeys == 1) return flx_name(building, "-1.BMR");
  return flx_name(building, ("-2" + std::to_string(n) + ".BMR").c_str());
}

std::string Firm::alt_floor_anim_name(const char* building) { return flx_name(building, "O.FLR"); }
std::string Firm::alt_floor_bitmap_name(const char* building) { return flx_name(building, "-1.BMR"); }

// The check has to come first: the offset read and the row copies below rely on a full header and
// on every row lying within size. On false, cells is left as it was.
bool Firm::read_floor_bitmap(const u8* data, size_t size, const char* path, const char* building, i32 width, i32 height,
                             std::vector<u8>& cells) {
  const std::string why = floor_bitmap_problem(data, size, path, building, width, height);
  if (!why.empty()) {
    err.message("%s", why.c_str());
    return false;
  }
  // Rows run bottom first and are padded to 4 bytes; the storey wants them
  // back to back, the first stored row as its row 0.
  const u32 offset = le::u32_at(data + 10);
  // Three bytes a pixel, rounded up to a multiple of 4. A width of 5 gives a row of 15 and a
  // stride of 16; a width of 4 gives 12 for both.
  const size_t row = size_t(width) * 3, stride = (row + 3) & ~size_t(3);
  cells.resize(row * size_t(height));
  for (i32 y = 0; y < height; ++y) std::memcpy(cells.data() + row * size_t(y), data + offset + stride * size_t(y), row);
  return true;
}

std::string Firm::floor_bitmap_problem(const u8* data, size_t size, const char* path, const char* building, i32 width,
                                       i32 height) {
  // For a file shorter than both headers head is null. The fields then read as 0 and the two
  // format tests are skipped, so the file ends in the size message.
  ByteReader r(data, size);
  const u8* head = r.take_span(kBmpFileHeader + kBmpInfoHeader);
  const u32 offset = head ? le::u32_at(head + 10) : 0;
  const i32 w = head ? le::i32_at(head + 18) : 0;
  const i32 h = head ? le::i32_at(head + 22) : 0;
  if (head && le::u16_at(head + 28) != 24) return floor_say("The floor bitmap %s is not in 24bits format", path);
  if (head && le::u32_at(head + 30) != 0) return floor_say("The floor bitmap %s must be in uncompressed format.", path);
  const size_t row = size_t(width) * 3, stride = (row + 3) & ~size_t(3);
  // The offset is compared with size before the subtraction, which would otherwise wrap around as
  // an unsigned value. A 5 by 4 interior needs 4 strides of 16, so 64 bytes from the offset on. A
  // bitmap stored top row first has a negative height and fails the height test.
  const bool fits = head && head[0] == 'B' && head[1] == 'M' && w == width && h == height && offset <= size &&
                    stride * size_t(height) <= size - offset;
  if (!fits) return floor_say("The floor bitmap %s does not match with the size of building %s", path, building);
  return {};
}

// The storey is 1 or more for the floors in storey_list and -1 for the alternative floor. The
// result is the record number in floor_array, which the caller must keep to find and delete the
// floor later.
u16 Firm::build_floor(i16 storey, const u8* image, Floor::ImageKind kind) {
  Floor* floor = new Floor;
  floor->init_for_firm(record_no, storey, image, kind);
  floor->floor_kind = Floor::kFloorStorey;
  return floor_array.add(floor);
}

// Returns 0, with nothing added to floor_array, when the building has no interior or the bitmap is
// unreadable or refused.
u16 Firm::build_floor_from_bitmap(const std::string& path, const char* building, i16 storey) {
  const BuildingInfo* b = nullptr;
  if (!interior_of(*this, b)) return 0;
  const std::vector<u8> bytes = floor_file_bytes(path);
  std::vector<u8> cells;
  if (!read_floor_bitmap(bytes.data(), bytes.size(), path.c_str(), building, b->number1, b->number2, cells)) return 0;
  return build_floor(storey, cells.data(), Floor::ImageKind::bmp);
}

bool Firm::floor_anim_fits(const FlicPlayer& player, const char* path, const char* building, i32 width, i32 height) {
  // The player would fill missing cells with index 0, open floor.
  if (player.width() >= width && player.height() >= height) return true;
  err.message("The floor animation %s is smaller than building %s", path, building);
  return false;
}

// Takes the top left part of the current frame, one palette index per cell, so a larger frame is
// cropped. The corner passed is the last cell, not one past it: 40 by 30 gives 1200 bytes and the
// corner 39, 29.
std::vector<u8> Firm::floor_anim_cells(const FlicPlayer& player, i32 width, i32 height) {
  std::vector<u8> cells(size_t(width) * size_t(height));
  player.copy_rect(cells.data(), 0, 0, width - 1, height - 1);
  return cells;
}

// Opens the animation (a failure ends the program) and checks its frames
// against the interior.
bool Firm::open_floor_anim(FlicPlayer& player, const std::string& path, const BuildingInfo& b) {
  if (player.open_file(path.c_str()) == 0) err.fatal("Error opening file %s", path.c_str());
  // A building without an interior gives false with no message, because the size check that would
  // report is skipped.
  return b.number1 > 0 && b.number2 > 0 && floor_anim_fits(player, path.c_str(), b.name, b.number1, b.number2);
}

// Appends the storeys in order, so that position n in storey_list is storey n. The list is not
// cleared here; free_floors does that.
void Firm::load_floors() {
  if (!building_res.has_id(building_type)) return;
  const BuildingInfo* b = &building_res[building_type];
  const i32 count = storeys;
  const bool rival = get_ai_group() != nullptr;
  const std::string anim = floor_anim_name(b->name, count, rival);
  if (Misc::file_exists(anim.c_str())) {
    FlicPlayer player;
    if (!open_floor_anim(player, anim, *b)) return;
    const i32 frames = player.info().frames, main = get_main_floor_index();
    for (i32 n = 1; n <= count; ++n) {
      // Storeys between the first and the main floor repeat the frame of storey 1, and storeys
      // past the last frame repeat the last one shown. With main at 3, four storeys and three
      // frames, storeys 1 and 2 show the first frame, and 3 and 4 the second.
      if (n == 1 || (n >= main && n <= frames)) player.next_frame();
      const std::vector<u8> cells = floor_anim_cells(player, b->number1, b->number2);
      if (const u16 recno = build_floor(i16(n), cells.data(), Floor::ImageKind::flc)) storey_list.add(&recno);
    }
    return;
  }
  for (i32 n = 1; n <= count; ++n) {
    const std::string bitmap = floor_bitmap_name(b->name, count, rival, n);
    if (!Misc::file_exists(bitmap.c_str())) {
      err.message("The floor bitmap %s and %s not found", anim.c_str(), bitmap.c_str());
      return;
    }
    // A refused bitmap ends the list too, so that position n stays storey n.
    const u16 recno = build_floor_from_bitmap(bitmap, b->name, i16(n));
    if (!recno) return;
    storey_list.add(&recno);
  }
}

// The early returns leave alt_floor_recno unchanged, while a missing or refused bitmap sets it to
// 0.
void Firm::load_alt_floor() {
  if (!building_res.has_id(building_type)) return;
  const BuildingInfo& b = building_res[building_type];
  const char* building = b.name;
  const std::string anim = alt_floor_anim_name(building), bitmap = alt_floor_bitmap_name(building);
  u16 recno = 0;
  if (Misc::file_exists(anim.c_str())) {
    FlicPlayer player;
    if (!open_floor_anim(player, anim, b)) return;
    player.next_frame();
    // The temporary vector lives until the whole statement ends, so its data stays valid during
    // build_floor.
    recno = build_floor(-1, floor_anim_cells(player, b.number1, b.number2).data(), Floor::ImageKind::flc);
  } else if (Misc::file_exists(bitmap.c_str())) {
    recno = build_floor_from_bitmap(bitmap, building, -1);
  } else {
    err.message("The floor bitmap %s and %s not found", anim.c_str(), bitmap.c_str());
  }
  alt_floor_recno = recno;
}

Floor* Firm::get_floor(i32 i) const { return floor_array[get_floor_recno(i)]; }

// Loads the floor at first use. The result is still null when loading fails, so callers test it,
// and the next call tries again.
Floor* Firm::get_alt_floor() {
  if (!floor_array[alt_floor_recno]) load_alt_floor();
  return floor_array[alt_floor_recno];
}

// Only looks and never loads, which lets open() ask whether staff can be waiting there without
// creating the floor.
Floor* Firm::find_alt_floor() const { return floor_array[alt_floor_recno]; }

void Firm::free_alt_floor() {
  if (alt_floor_recno) floor_array.del(alt_floor_recno);
  // Zero stands for no floor, the same value load_alt_floor stores when nothing was built.
  alt_floor_recno = 0;
}

void Firm::free_floors() {
  // The floors go while storey_list still holds their numbers, so the list is cleared afterwards.
  // The alternative floor is not in this list and needs free_alt_floor.
  for (i32 i = storey_list.size(); i >= 1; --i) floor_array.del(get_floor_recno(i));
  storey_list.clear(0);
  unit_list.clear(0);
  room_list.clear(0);
}
