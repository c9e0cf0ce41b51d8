#pragma once
// Writers of the map item property texts (header lines, keyword section)
// and of the four kind texts that go with them, with CR LF line ends. The
// texts are stored one a record in ResLx archives (make_res_lx).
#include <filesystem>
#include <optional>
#include <string>

#include "lib/res_writer.h"

namespace kvtools {

struct MapItemEmitter {
  std::string name = "NONE";
  float values[4] = {};
  int number = 0;
};

struct MapItemText {
  std::string kind_name;                  // "Firm", "Normal Terrain Object" ...
  std::string type_name;                  // may carry a folder: "OBJECT\DECOR\TREE01"
  std::string model_path;                 // "ITEM\OBJECT\DECOR\TREE01.SMO"
  std::optional<MapItemEmitter> emitter;  // HasEmitter 0 when absent
  bool enlarge_scene_sector = false;
  int shadow_casting = 0, shadow_receiving = 0;
  std::string load_lod = "default";
};

std::string make_map_item_text(const MapItemText& t);

struct MapFirmText {
  std::string owner = "GROUP_PLAYER_RECNO";  // or GROUP_AI_RECNO
  std::string building, recipe_class;
  std::string restaurant_name = "NONE";
  std::string street;
  std::string build_type = "SCENARIO_SANDBOX";
  int number_1 = 0, number_2 = 0;
  std::string level = "MEDIUM";
  std::string text = "NONE", word = "NONE";
};

struct MapBuildingText {
  std::string building, street;
  std::string sale_state = "SALE_NOT_AVAILABLE";  // FOR_LEASE, FOR_SALES
  int number_1 = 0, number_2 = 0;
  float value = 0;
};

struct MapEmptySpaceText {
  std::string street;
  int number_1 = 0, number_2 = 0;
  std::string sale_state = "FOR_SALES";
  int number_3 = 0;
};

struct MapPlaceText {
  std::string place_code, place_name;
  std::string build_type = "SCENARIO_SANDBOX";
  std::string script_file;
};

std::string make_map_firm_text(const MapFirmText& t);
std::string make_map_building_text(const MapBuildingText& t);
std::string make_map_empty_space_text(const MapEmptySpaceText& t);
std::string make_map_place_text(const MapPlaceText& t);

// A folder of texts as a ResLx archive, one upper-case record per file, CR
// LF. Each text is read back with the game's reader: a property text must
// name a known kind, a type and a model; a kind text (a folder under
// RESOURCE) must give every line a key and a value. Throws naming the file.
Bytes make_map_text_archive(const std::filesystem::path& dir);

}  // namespace kvtools
