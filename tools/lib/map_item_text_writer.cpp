/*
 * Turns map item structs into the CR LF texts of the demo content, and packs a folder of such
 * texts into one ResLx archive. The make functions for single texts only join lines in a fixed
 * order and check nothing. Checking happens in make_map_text_archive, which reads each file back
 * through the game's FileTxt reader before adding it as a record. The two halves meet only through
 * files on disk, so a bad field shows up when its folder is packed.
 */
#include "lib/map_item_text_writer.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "core/file_txt.h"
#include "lib/content_build.h"
#include "world/city/map_item_res.h"

namespace kvtools {

namespace {

std::string crlf_line(const std::string& text) { return text + "\r\n"; }

// Six significant digits with trailing zeros dropped: 2.0f gives 2, 0.5f gives 0.5, and 1234567
// gives 1.23457e+06.
std::string real_text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// Only a to z change, whatever the locale; other bytes of a file name stay as they are.
std::string upper_name(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

void check_property_text(const std::string& text) {
  FileTxt txt(text.data(), u32(text.size()));
  // All kind archives are null, so the property text is read on its own, without its kind text.
  ResLx* none[MapItemRes::kKinds] = {};
  std::unique_ptr<MapItemInfo> info(MapItemRes::read_property(txt, 1, none));
  if (info->kind == 0) throw std::runtime_error("the kind line names no kind");
  if (!info->name[0] || !info->model_name[0]) throw std::runtime_error("no type name or no model");
}

void check_kind_text(const std::string& text) {
  size_t line_no = 0, start = 0;
  while (start < text.size()) {
    // A last line without a line feed ends at the text's size; start then passes the size and the
    // loop stops.
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    ++line_no;
    start = end + 1;
    // Each line gets a reader of its own, so a missing value cannot be filled by the next line's
    // key. A line without any token passes.
    FileTxt txt(line.data(), u32(line.size()));
    const char* key = txt.get_token();
    if (key && !txt.get_token()) throw std::runtime_error("line " + std::to_string(line_no) + " has no value");
  }
}

}  // namespace

std::string make_map_item_text(const MapItemText& t) {
  std::string s;
  s += crlf_line("Version 1");
  s += crlf_line("Map Item Kind: " + t.kind_name);
  s += crlf_line("Name: " + t.type_name);
  s += crlf_line("Model: " + t.model_path);
  s += crlf_line("Comment: none");
  s += crlf_line("Properties");
  // The flag decides whether the block down to EndEmitter follows; without an emitter the text
  // goes straight on to EnlargeSceneSector.
  s += crlf_line("HasEmitter " + std::string(t.emitter ? "1" : "0"));
  if (t.emitter) {
    s += crlf_line("EmitterName " + t.emitter->name);
    const char* keys[4] = {"Rate", "Speed", "Spread", "Life"};
    for (int i = 0; i < 4; ++i) s += crlf_line(std::string(keys[i]) + " " + real_text(t.emitter->values[i]));
    s += crlf_line("Number " + std::to_string(t.emitter->number));
    s += crlf_line("EndEmitter");
  }
  s += crlf_line("EnlargeSceneSector " + std::string(t.enlarge_scene_sector ? "1" : "0"));
  s += crlf_line("ShadowMapCastingLevel " + std::to_string(t.shadow_casting));
  s += crlf_line("ShadowMapReceivingLevel " + std::to_string(t.shadow_receiving));
  s += crlf_line("LoadLod " + t.load_lod);
  return s;
}

// An empty field leaves its key alone on the line, the case check_kind_text looks for.
std::string make_map_firm_text(const MapFirmText& t) {
  return crlf_line("Owner " + t.owner) + crlf_line("Building " + t.building) +
         crlf_line("RecipeClass " + t.recipe_class) + crlf_line("RestaurantName " + t.restaurant_name) +
         crlf_line("Street " + t.street) + crlf_line("BuildType " + t.build_type) +
         crlf_line("Number1 " + std::to_string(t.number_1)) + crlf_line("Number2 " + std::to_string(t.number_2)) +
         crlf_line("Level " + t.level) + crlf_line("Text " + t.text) + crlf_line("Word " + t.word);
}

std::string make_map_building_text(const MapBuildingText& t) {
  return crlf_line("Building " + t.building) + crlf_line("Comment none") + crlf_line("Street " + t.street) +
         crlf_line("SaleState " + t.sale_state) + crlf_line("Number1 " + std::to_string(t.number_1)) +
         crlf_line("Number2 " + std::to_string(t.number_2)) + crlf_line("Value " + real_text(t.value));
}

std::string make_map_empty_space_text(const MapEmptySpaceText& t) {
  return crlf_line("Street " + t.street) + crlf_line("Number1 " + std::to_string(t.number_1)) +
         crlf_line("Number2 " + std::to_string(t.number_2)) + crlf_line("SaleState " + t.sale_state) +
         crlf_line("Number3 " + std::to_string(t.number_3));
}

std::string make_map_place_text(const MapPlaceText& t) {
  return crlf_line("PlaceCode " + t.place_code) + crlf_line("PlaceNameCode " + t.place_name) +
         crlf_line("BuildType " + t.build_type) + crlf_line("ScriptFileName " + t.script_file);
}

Bytes make_map_text_archive(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  // The parent folder picks the check: RESOURCE/MAP_FIRM.RES.maptext holds kind texts, a folder
  // under ITEM property texts.
  const bool kind_texts = dir.parent_path().filename() == "RESOURCE";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
  // Directory order is unspecified; sorting keeps the record order the same from build to build.
  std::sort(files.begin(), files.end());
  std::vector<ResRecord> records;
  for (const fs::path& f : files) {
    // Converted before the check, so the bytes checked are the bytes stored.
    const std::string text = to_crlf(read_text_file(f));
    try {
      kind_texts ? check_kind_text(text) : check_property_text(text);
    } catch (const std::exception& e) {
      // One bad text stops the whole archive.
      throw std::runtime_error(f.filename().string() + ": " + e.what());
    }
    records.push_back({upper_name(f.filename().string()), {text.begin(), text.end()}});
  }
  return make_res_lx(records);
}

}  // namespace kvtools
