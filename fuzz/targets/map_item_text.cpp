// Map item texts: the first byte picks a kind (firm, building, empty space,
// place building); the rest is a property text, then after a zero byte the
// kind text of that kind. Both are read as the type table reads them.
#include <cstring>
#include <memory>
#include <string>

#include "core/file_txt.h"
#include "fuzz_target.h"
#include "lib/map_item_text_writer.h"
#include "world/city/map_item_res.h"

namespace {

// Splits the input into a pick byte, a property text and a kind text, and parses the two texts
// into separate objects. The property text gives the general item info, and the pick chooses which
// info class parses the kind text. The seeds build the same layout through joined(), so the
// numbers they pass must agree with the switch here. Names longer than the checked limits abort
// the run.
void map_item_text_run(const u8* data, size_t size) {
  if (size < 1) return;
  // The remainder maps any byte to one of the four kinds: 5 gives 1, a building.
  const u8 pick = data[0] % 4;
  const u8* text = data + 1;
  const size_t n = size - 1;
  const u8* zero = static_cast<const u8*>(std::memchr(text, 0, n));
  // Without a zero byte the property text takes all n bytes and no kind text is parsed.
  const size_t property_size = zero ? size_t(zero - text) : n;
  FileTxt property(text, u32(property_size));
  // Every kind gets a null resource, so the property text is read with no resource files behind
  // it.
  ResLx* none[MapItemRes::kKinds] = {};
  std::unique_ptr<MapItemInfo> info(MapItemRes::read_property(property, 1, none));
  std::unique_ptr<MapItemInfo> kind;
  switch (pick) {
    case 0:
      kind = std::make_unique<MapItemFirmInfo>();
      break;
    case 1:
      kind = std::make_unique<MapItemBuildingInfo>();
      break;
    case 2:
      kind = std::make_unique<MapItemEmptySpaceInfo>();
      break;
    default:
      kind = std::make_unique<MapItemPlaceInfo>();
      break;
  }
  if (zero) {
    // Skips the zero byte itself: with n = 10 and the zero at index 6, the property text has 6
    // bytes and the kind text 10 - 6 - 1 = 3.
    FileTxt kind_text(zero + 1, u32(n - property_size - 1));
    kind->parse_kind_text(kind_text);
  }
  if (std::strlen(info->name) > 64 || std::strlen(info->model_name) > 64 || std::strlen(info->emitter_name) > 20)
    std::abort();
  kvfuzz::reached();
}

// The first zero byte ends the property text when the input is split, so the property must not
// contain one; the kind text may.
kvfuzz::Bytes joined(u8 pick, const std::string& property, const std::string& kind) {
  kvfuzz::Bytes b{pick};
  b.insert(b.end(), property.begin(), property.end());
  b.push_back(0);
  b.insert(b.end(), kind.begin(), kind.end());
  return b;
}

kvtools::MapItemText seed_text(const char* kind, const char* name, const char* model) {
  kvtools::MapItemText t;
  t.kind_name = kind;
  t.type_name = name;
  t.model_path = model;
  return t;
}

void map_item_text_seeds(kvfuzz::Seeds& out) {
  kvtools::MapItemText firm = seed_text("Firm", "HB_FRENCH", "ITEM\\OBJECT\\BUILDING\\HALL.SMO");
  firm.emitter = kvtools::MapItemEmitter{"SMOKE", {1, 2, 3, 4}, 5};
  firm.load_lod = "24S";
  kvtools::MapFirmText firm_text;
  firm_text.building = "DEMOHALL";
  firm_text.restaurant_name = "The Copper Pot";
  firm_text.text = "DEMOHALL.FRM";
  out.push_back({"firm.txt", joined(0, kvtools::make_map_item_text(firm), kvtools::make_map_firm_text(firm_text))});
  kvtools::MapItemText building = seed_text("Building", "BLD_SALE", "BOX.SMO");
  building.enlarge_scene_sector = true;
  out.push_back({"building.txt", joined(1, kvtools::make_map_item_text(building),
                                        kvtools::make_map_building_text({"DEMOGRILL", "HARBST", "FOR_SALES"}))});
  out.push_back({"space.txt", joined(2, kvtools::make_map_item_text(seed_text("Empty Space", "LOT2X2", "BOX.SMO")),
                                     kvtools::make_map_empty_space_text({"QUAYRD"}))});
  out.push_back(
      {"place.txt", joined(3, kvtools::make_map_item_text(seed_text("Place Building", "OBJECT\\ARENA", "ARENA.X")),
                           kvtools::make_map_place_text({"ARENA", "Harbourton Arena", "SANDBOX", "ARENA.SCR"}))});
}

const int map_item_text_registered =
    kvfuzz::add_target({"map_item_text", map_item_text_run, map_item_text_seeds, nullptr});

}  // namespace
