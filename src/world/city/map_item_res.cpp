/*
 * Loads the map item types and finds them by number or name. init opens the kind archives, then
 * scan walks the folders and read_archive turns each record into a type through read_property.
 * That reads the common fields first, creates the object for the kind, and lets it read its own
 * text or look up its name. The kind archives are open only during init, while the types live
 * until deinit. Most texts are read by position, so the order of the read calls is part of the
 * format.
 */
#include "world/city/map_item_res.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/view_api.h"
#include "core/file_finder.h"
#include "core/file_txt.h"
#include "core/misc.h"
#include "core/res_lx.h"
#include "game/tables/building_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/road_name_res.h"
#include "game/tables/street_light_res.h"
#include "platform/ascii_text.h"
#include "world/traffic/road_res_2.h"

MapItemRes map_item_res;

namespace {

// Keys of by_name_ are folded here character by character; find must fold the same way or its
// lookups miss.
std::string folded_name(const char* name) {
  std::string key(name);
  for (char& ch : key) ch = plat::fold_ascii(ch);
  return key;
}

struct KindRow {
  const char* name;
  const char* archive;
};

// Indexed by kind number, so the rows must stay in the order of MapItemKind. A null archive means
// the kind has no text of its own.
constexpr KindRow kKindRows[MapItemRes::kKinds] = {
    {"None", nullptr},
    {"Normal Terrain Object", nullptr},
    {"Firm", "MAP_FIRM.RES"},
    {"Building", "MAP_BUILD.RES"},
    {"Empty Space", "MAP_SPACE.RES"},
    {"Place Building", "MAP_PLACE.RES"},
    {"Road", nullptr},
    {"Street Light", nullptr},
};

// A text that ends early reads empty words.
const char* word_of(FileTxt& txt) {
  const char* t = txt.get_token();
  return t ? t : "";
}

const char* rest_of_line(FileTxt& txt) {
  const char* t = txt.get_line_token();
  return t ? t : "";
}

// Copies at most `n` characters and the terminator.
void copy_cut(char* dest, const char* text, size_t n) {
  const size_t len = std::min(std::strlen(text), n);
  std::memcpy(dest, text, len);
  dest[len] = 0;
}

// A kept text, empty for "NONE".
void copy_unless_none(char* dest, const char* text, size_t n) {
  if (equal_nocase(text, "NONE"))
    dest[0] = 0;
  else
    copy_cut(dest, text, n);
}

// An unknown word keeps the value passed in, so callers hand over the field's present value.
u8 build_type_of(const char* w, u8 current) {
  if (equal_nocase(w, "SCENARIO")) return kBuildScenario;
  if (equal_nocase(w, "SANDBOX")) return kBuildSandbox;
  if (equal_nocase(w, "SCENARIO_SANDBOX")) return kBuildBoth;
  return current;
}

u8 sale_state_of(const char* w) {
  if (equal_nocase(w, "SALE_NOT_AVAILABLE")) return kSaleNotAvailable;
  if (equal_nocase(w, "FOR_LEASE")) return kForLease;
  if (equal_nocase(w, "FOR_SALES")) return kForSale;
  return 0;
}

// The value of a "key value" line.
const char* value_of(FileTxt& txt) {
  word_of(txt);
  return word_of(txt);
}

i16 int16_value(FileTxt& txt) { return i16(std::atoi(value_of(txt))); }

u8 street_of(FileTxt& txt) { return u8(road_name_res.search(value_of(txt))); }

// Each character adds its own bit and unknown ones are ignored: "25S" gives 1 | 8 | 0x100 = 0x109.
// The whole words are tested first, since their letters would otherwise be read one by one.
u32 load_levels_of(const char* w) {
  if (equal_nocase(w, "all")) return 0xFFF;
  if (equal_nocase(w, "none") || equal_nocase(w, "default")) return 0;
  u32 bits = 0;
  for (const char* c = w; *c; ++c) {
    switch (*c) {
      case '2':
        bits |= 1;
        break;
      case '3':
        bits |= 2;
        break;
      case '4':
        bits |= 4;
        break;
      case '5':
        bits |= 8;
        break;
      case 'S':
      case 's':
        bits |= 0x100;
        break;
      case 'V':
      case 'v':
        bits |= 0x200;
        break;
      default:
        break;
    }
  }
  return bits;
}

// Purely positional: labels are read and dropped without being checked, so adding or removing one
// read shifts all the fields after it.
void read_header(FileTxt& txt, MapItemInfo& info) {
  word_of(txt);  // a word and a number
  word_of(txt);
  for (int i = 0; i < 3; ++i) word_of(txt);
  char kind[33];
  copy_cut(kind, rest_of_line(txt), 32);
  info.kind = MapItemRes::kind_by_name(kind);

  word_of(txt);
  copy_cut(info.name, rest_of_line(txt), 64);
  for (char* c = info.name; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');

  word_of(txt);
  char path[257];
  copy_cut(path, rest_of_line(txt), 256);
  // Cuts the path down to the bare model name: "TREES\OAK.SMO" leaves base at "OAK.SMO", the dot
  // is 3 characters in, and "OAK" is kept. The flag looks only at the first letter of the
  // extension, so a name without an extension also counts as not SMO.
  const char* base = path;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/') base = c + 1;
  const char* dot = std::strrchr(base, '.');
  copy_cut(info.model_name, base, std::min<size_t>(64, dot ? size_t(dot - base) : std::strlen(base)));
  info.model_not_smo = !(dot && (dot[1] == 'S' || dot[1] == 's'));

  word_of(txt);
  rest_of_line(txt);
  word_of(txt);
}

// Runs to the end of the text and accepts the keywords in any order. An unknown word is skipped by
// itself, and its value is then tried as a keyword in turn.
void read_keywords(FileTxt& txt, MapItemInfo& info) {
  for (const char* t = txt.get_token(); t; t = txt.get_token()) {
    if (equal_nocase(t, "HasEmitter")) {
      // With a zero here, nothing more is consumed; any emitter lines that follow pass through the
      // loop as unknown words.
      if (std::atoi(word_of(txt)) == 0) continue;
      if (equal_nocase(word_of(txt), "EmitterName")) copy_unless_none(info.emitter_name, rest_of_line(txt), 20);
      // The emitter block has a fixed order: the name, four key and value pairs, the number's
      // pair, then one more word that is dropped.
      for (float& v : info.emitter_values) v = float(std::atof(value_of(txt)));
      info.emitter_number = u32(std::atoi(value_of(txt)));
      word_of(txt);
    } else if (equal_nocase(t, "EnlargeSceneSector")) {
      info.enlarge_scene_sector = std::atoi(word_of(txt)) != 0;
    } else if (equal_nocase(t, "ShadowMapCastingLevel")) {
      info.shadow_casting_level = u32(std::atoi(word_of(txt)));
    } else if (equal_nocase(t, "ShadowMapReceivingLevel")) {
      info.shadow_receiving_level = u32(std::atoi(word_of(txt)));
    } else if (equal_nocase(t, "LoadLod")) {
      const char* value = txt.get_token();
      if (!value) return;
      info.load_levels = load_levels_of(value);
    }
  }
}

MapItemInfo* make_of_kind(u32 kind) {
  switch (kind) {
    case kMapFirm:
      return new MapItemFirmInfo;
    case kMapBuilding:
      return new MapItemBuildingInfo;
    case kMapEmptySpace:
      return new MapItemEmptySpaceInfo;
    case kMapPlaceBuilding:
      return new MapItemPlaceInfo;
    case kMapRoad:
      return new MapItemRoadInfo;
    case kMapStreetLight:
      return new MapItemStreetLightInfo;
    default:
      return new MapItemInfo;
  }
}

}  // namespace

// The pairs come in a fixed order with unchecked keys, so these statements cannot be rearranged.
// An owner that matches neither word leaves owner_group at 0.
void MapItemFirmInfo::parse_kind_text(FileTxt& txt) {
  const char* owner = value_of(txt);
  if (equal_nocase(owner, "GROUP_PLAYER_RECNO")) owner_group = 1;
  if (equal_nocase(owner, "GROUP_AI_RECNO")) owner_group = 2;
  building_type = u8(building_res.search_by_name(value_of(txt)));
  // The firm type comes from the building's table entry, so the building must be looked up first;
  // with building 0 it stays 0.
  if (building_type) firm_type = u8(building_res[building_type].firm_type);
  recipe_class = u8(recipe_res.search_class(value_of(txt)));
  word_of(txt);
  const char* rest = rest_of_line(txt);
  restaurant_name = equal_nocase(rest, "NONE") ? 0 : u8(restaurant_name_res.search(rest));
  street_name = street_of(txt);
  build_type = build_type_of(value_of(txt), build_type);
  number_1 = int16_value(txt);
  number_2 = int16_value(txt);
  // Any other word leaves level at 0, the same value as HIGH.
  const char* lv = value_of(txt);
  if (equal_nocase(lv, "HIGH")) level = 0;
  if (equal_nocase(lv, "MEDIUM")) level = 1;
  if (equal_nocase(lv, "LOW")) level = 2;
  word_of(txt);
  copy_unless_none(text, rest_of_line(txt), 260);
  copy_unless_none(word, value_of(txt), 16);
}

void MapItemBuildingInfo::parse_kind_text(FileTxt& txt) {
  building_type = u8(building_res.search_by_name(value_of(txt)));
  // This text is not kept, but it must be consumed so that the street pair is read next.
  rest_of_line(txt);
  street_name = street_of(txt);
  sale_state = sale_state_of(value_of(txt));
  number_1 = int16_value(txt);
  number_2 = int16_value(txt);
  value = float(std::atof(value_of(txt)));
}

void MapItemEmptySpaceInfo::parse_kind_text(FileTxt& txt) {
  street_name = street_of(txt);
  number_1 = int16_value(txt);
  number_2 = int16_value(txt);
  sale_state = sale_state_of(value_of(txt));
  number_3 = int16_value(txt);
}

// Unlike the other kind texts, this one is driven by keywords, so lines may be missing or come in
// any order.
void MapItemPlaceInfo::parse_kind_text(FileTxt& txt) {
  for (const char* t = txt.get_token(); t; t = txt.get_token()) {
    if (equal_nocase(t, "PlaceCode")) {
      place_code = u8(view_api().search_place_type(word_of(txt)));
    } else if (equal_nocase(t, "PlaceNameCode")) {
      place_name_code = u8(place_name_res.search(rest_of_line(txt)));
    } else if (equal_nocase(t, "BuildType")) {
      build_type = build_type_of(word_of(txt), build_type);
    } else if (equal_nocase(t, "ScriptFileName")) {
      copy_cut(script_file, rest_of_line(txt), 260);
    }
  }
}

void MapItemRoadInfo::parse_kind_name(const char* base_name) {
  const i32 n = road_res_2.find_model(base_name);
  road_model = u32(n);
  // Links back from the road model to this type; acquire_road_actor later follows that number. It
  // needs `number` filled in, which read_property does before calling here.
  if (RoadLaneModel* model = road_res_2.get_model_lanes(n)) model->set_map_item_id(number);
}

void MapItemStreetLightInfo::parse_kind_name(const char* base_name) {
  // A negative search result becomes 0; cast directly to u32, -1 would turn into 4294967295.
  street_light_type = u32(std::max<i16>(street_light_res.search(base_name), 0));
}

u8 MapItemRes::kind_by_name(const char* name) {
  // Stops at 1 because an unsigned k could never drop below 0; "None" needs no test, as it gives 0
  // anyway.
  for (u8 k = kKinds - 1; k >= 1; --k)
    if (equal_nocase(name, kKindRows[k].name)) return k;
  return 0;
}

const char* MapItemRes::kind_name(u8 kind) { return kind < kKinds ? kKindRows[kind].name : ""; }

// The kind is known only after the header is read, so the common part goes into a temporary first.
// The caller owns the returned object.
MapItemInfo* MapItemRes::read_property(FileTxt& txt, u32 number, ResLx* const* kind_archives) {
  MapItemInfo common;
  common.number = number;
  read_header(txt, common);
  read_keywords(txt, common);

  MapItemInfo* info = make_of_kind(common.kind);
  // Assigns just the base class part: the common fields are filled in and the object keeps its
  // derived type.
  static_cast<MapItemInfo&>(*info) = common;
  // Kind archives and name lookups use the part after the last backslash, "BENCH" for
  // "PARK\BENCH", while info->name keeps the whole.
  const char* slash = std::strrchr(info->name, '\\');
  const char* base = slash ? slash + 1 : info->name;
  if (common.kind < kKinds && kKindRows[common.kind].archive && kind_archives[common.kind]) {
    ResLx& archive = *kind_archives[common.kind];
    // Record 0 means the archive has no entry of that name; the kind's own fields then keep their
    // defaults.
    if (const i32 rec = archive.find(base)) {
      const u32 size = archive.rec_size(rec);
      const u8* data = archive.read(rec);
      FileTxt kind_text(data, size);
      info->parse_kind_text(kind_text);
    }
  }
  if (common.kind == kMapRoad || common.kind == kMapStreetLight) info->parse_kind_name(base);
  return info;
}

// `folder` must end in a backslash, because scan appends file names to it directly.
void MapItemRes::init(const char* folder) {
  deinit();
  for (i32 k = kKinds - 1; k >= 1; --k) {
    if (!kKindRows[k].archive) continue;
    const std::string path = std::string("RESOURCE\\") + kKindRows[k].archive;
    if (!Misc::file_exists(path.c_str())) continue;  // its types keep their common fields
    kind_archives_[k] = new ResLx;
    kind_archives_[k]->open(path.c_str(), 1, 0);
  }
  scan(folder, 0);
  // Taken by reference so the member slots themselves become null; read_property needs the
  // archives only during the scan above.
  for (ResLx*& archive : kind_archives_) {
    delete archive;
    archive = nullptr;
  }
  loaded_ = 1;
}

// A folder's own archives are read before its subfolders, which fixes the numbering. The starting
// folder has depth 0, so folders down to depth 15 are read.
void MapItemRes::scan(const char* folder, int depth) {
  if (depth >= kMaxDepth) return;
  FileFinder archives;
  archives.find_files((std::string(folder) + "*_pro.res").c_str(), 0);
  for (i32 i = 1; i <= archives.size(); ++i) read_archive((std::string(folder) + archives[i]->name).c_str());

  FileFinder entries;
  entries.find_files((std::string(folder) + "*").c_str(), 0);
  for (i32 i = 1; i <= entries.size(); ++i) {
    const char* name = entries[i]->name;
    if (name[0] == '.') continue;  // ".", ".." and hidden entries
    const std::string sub = std::string(folder) + name;
    if (Misc::dir_exists(sub.c_str())) scan((sub + "\\").c_str(), depth + 1);
  }
}

void MapItemRes::read_archive(const char* path) {
  ResLx archive;
  archive.open(path, 1, 0);
  const i32 n = archive.rec_count();
  // Grows by at least 16: from empty, 5 records give capacity 16; 20 more make 25 >= 16, so it
  // becomes 36.
  if (count_ + n >= capacity_) capacity_ += std::max(n, 16);
  list_.reserve(size_t(capacity_));
  for (i32 i = 1; i <= n; ++i) {
    const u32 size = archive.rec_size(i);
    const u8* data = archive.read(i);
    FileTxt txt(data, size);
    // The number is one more than the index in list_, which operator[] relies on. count_ is raised
    // only after the loop, so count_ + i stays correct throughout.
    list_.push_back(read_property(txt, u32(count_ + i), kind_archives_));
    // Overwrites an earlier entry of the same name, so find returns the later type; the earlier
    // one is still reachable by number.
    by_name_[folded_name(list_.back()->name)] = count_ + i;
  }
  count_ += n;
  archive.close();
}

// Deletes the types, so pointers handed out by operator[] end here.
void MapItemRes::deinit() {
  for (MapItemInfo* info : list_) delete info;
  list_.clear();
  list_.shrink_to_fit();
  by_name_.clear();
  count_ = capacity_ = 0;
  loaded_ = 0;
}

MapItemInfo* MapItemRes::operator[](i32 number) const {
  return number >= 1 && number <= count_ ? list_[size_t(number - 1)] : nullptr;
}

i32 MapItemRes::find(const char* name) const {
  if (!name) return 0;
  // The key is folded into a local buffer and looked up as a string_view, which the transparent
  // hash allows without building a std::string.
  char key[sizeof(MapItemInfo::name)] = {};
  size_t n = 0;
  for (; name[n]; ++n) {
    if (n == sizeof key - 1) return 0;  // longer than any stored name
    key[n] = plat::fold_ascii(name[n]);
  }
  const auto it = by_name_.find(std::string_view(key, n));
  return it == by_name_.end() ? 0 : it->second;
}

ActorDef* acquire_road_actor(RoadLaneModel& model) {
  // A model whose number is 0 or outside the list gives null here.
  const MapItemInfo* info = map_item_res[i32(model.map_item_id)];
  return info ? model.acquire_actor(info->name, info->model_name) : nullptr;
}
