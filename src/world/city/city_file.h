#pragma once
// City files (CITY\*.MAP): the static layout of a city map in versions 1 to
// 33. A file is parsed whole into its section records and applied to a city
// only when every section parsed, each section gated by a read flag; the
// writer always writes version 33. Lists written from a city go from the
// last entry to the first, so a read-write round trip reverses them.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "world/city/city_types.h"

namespace cityfile {

// Read flags: each lets one section take effect.
enum Flag : u32 {
  kTerrain = 0x1,
  kLandTexture = 0x2,
  kDecor = 0x8,
  kWater = 0x10,
  kStreetLight = 0x20,
  kCityBox = 0x40,
  kWalkerEmitter = 0x400,
  kBoundaryPlanes = 0x1000,
};
// What the city array passes: no terrain, land textures, water or planes.
inline constexpr u32 kGameFlags = ~u32(kTerrain | kLandTexture | kWater | kBoundaryPlanes);

inline constexpr u16 kVersion = 33;
inline constexpr u32 kPathSize = 261;
inline constexpr u32 kHeaderSize = 8;

// The form a section takes in a version; `none` when the version lacks it.
enum class Form : u8 { none, v33, t9, t10, t12, t14, r1, r7, d2, d3, d4, d5, d6, w8, s11, skip, e20, p23, p24, p26 };

struct Forms {
  Form land, road, decor, water, light, box, building, firm, space, emitter, place, planes;
  // Record sizes of the three occupier sections.
  u16 building_size, firm_size, space_size;
};
// The sections of a version 1..33.
Forms forms_of(u16 version);

// Record sizes of the version-33 occupier sections.
inline constexpr u16 kBuildingSize = 57, kFirmSize = 359, kSpaceSize = 10;

// Walker emitter type letters: c f s r t for types 1..5; any other letter
// reads as type 4.
u8 emitter_type_of(u8 letter);
u8 emitter_letter_of(u8 type);

}  // namespace cityfile

// A land texture: a palette entry of the version-33 form, or one layer of
// the older per-corner forms (T9 keeps two numbers).
struct CityFileLandTex {
  std::string name;
  u16 numbers[4] = {};
  bool operator==(const CityFileLandTex&) const = default;
};
struct CityFileOldLandTex {
  CityFileLandTex layer[2];
  u8 extra = 0;  // T14's trailing byte
  bool operator==(const CityFileOldLandTex&) const = default;
};
struct CityFileRoad {
  u32 a = 0;
  u16 b = 0, c = 0;
  u8 middle[9] = {};  // version-33 form only
  u16 flag = 0;       // R7 and later
  u32 extra[4] = {};  // when the flag is not 0
  bool operator==(const CityFileRoad&) const = default;
};
struct CityFileSwap {
  std::string texture, replacement;
  bool operator==(const CityFileSwap&) const = default;
};
struct CityFileDecor {
  std::string folder, model, shadow;
  float shadow_width = 0, shadow_height = 0;
  float x = 0, y = 0, z = 0, angle = 0, scale = 0;
  u16 word = 0;  // D2's leading word
  std::vector<CityFileSwap> swaps;
  bool operator==(const CityFileDecor&) const = default;
};
struct CityFileWater {
  u8 head[24] = {};
  u32 a = 0, b = 0;
  bool operator==(const CityFileWater&) const = default;
};
struct CityFileLight {
  float x = 0, y = 0, z = 0, heading = 0;
  std::string model;
  bool operator==(const CityFileLight&) const = default;
};
struct CityFileEmitter {
  float x = 0, y = 0;
  i32 weight = 0;
  u8 letter = 0;
  bool operator==(const CityFileEmitter&) const = default;
};
// A place building; P24's second flag and text are the running script's.
struct CityFilePlace {
  u16 x = 0, y = 0;
  u8 facing = 0, setting = 0;
  std::string type;
  u8 has_place = 0;
  std::string script;
  u8 has_name = 0;
  std::string name;
  u8 has_running = 0;
  std::string running;
  bool operator==(const CityFilePlace&) const = default;
};

// Every section a file of some version holds, as read or to be written.
struct CityFileSections {
  u16 form = 1, version = cityfile::kVersion, width = 0, height = 0;
  // Corner order: x from width down to 0, within it y from height down to 0.
  std::vector<float> heights;
  std::vector<CityFileLandTex> palette;
  std::vector<std::array<u8, 3>> corner_textures;
  std::vector<CityFileOldLandTex> old_textures;
  std::vector<CityFileRoad> roads;
  std::vector<CityFileDecor> decors;
  std::vector<CityFileWater> waters;
  std::vector<CityFileLight> lights;
  std::vector<std::array<float, 6>> boxes;
  // Occupier records are consumed whole, never interpreted.
  std::vector<std::vector<u8>> buildings, firms, spaces;
  std::vector<CityFileEmitter> emitters;
  std::vector<CityFilePlace> places;
  std::vector<std::array<float, 4>> planes;

  // 64-bit: a header of 65,535 x 65,535 tiles has 2^32 corners.
  u64 corner_count() const { return (u64(width) + 1) * (u64(height) + 1); }
  // Index in corner order of corner (x, y).
  size_t corner_index(u32 x, u32 y) const { return size_t(width - x) * (size_t(height) + 1) + (height - y); }
  bool operator==(const CityFileSections&) const = default;
};

// The open-file dialog the decor resolution may ask: given the model name,
// the starting folder, answers the picked path (relative to the working
// folder) or false for a cancel.
using CityFilePicker = std::function<bool(const char* model, const std::string& start_folder, std::string& picked)>;

class CityFile {
 public:
  u16 record_no = 0;
  u16 header_form = 0;
  u16 version = 0;
  char path[cityfile::kPathSize] = {};
  u16 width = 0, height = 0;

  // The header from the start of a file's bytes; false when they are
  // shorter than the header their form asks.
  bool read_header(ByteReader& r);
  // Reads the whole file and applies its sections with `flags` (decor is
  // never created: bit 0x8 is cleared). With a picker, missing decor
  // models may be asked for; without one each is skipped with one note.
  // A file of a version outside 1..33, or one whose sections do not fit
  // its bytes, is refused with one note: false, the city unchanged.
  bool read(City& city, u32 flags, const CityFilePicker* picker = nullptr);
  // The parse alone: the header into the record and every section of its
  // version into `out`; the reader stops after the last section.
  bool parse(ByteReader& r, CityFileSections& out);
  // Applies parsed sections to the city as the read does.
  void apply(City& city, const CityFileSections& s, u32 flags, const CityFilePicker* picker);

  // Writes the city in version 33 to the record's path, replacing the file
  // only when the whole file was written; false (one note) when not.
  bool write(City& city);
  // The city's sections as version 33 writes them.
  static CityFileSections collect(City& city);
  static void write_sections(ByteWriter& w, const CityFileSections& s);
  // The picker of the editor's load: the system's open-file dialog for a
  // model or building mesh file. A file outside the working folder counts
  // as a cancel.
  static CityFilePicker dialog_picker();
  // The decor dialog of each section form starts where its last pick was,
  // for the run; this sends every one back to the default folder.
  static void reset_dialog_folders();
};
