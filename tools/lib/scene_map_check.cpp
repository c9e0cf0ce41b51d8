/*
 * Compares the scene maps named by the CITY table with both their sources and the built data. For
 * each distinct map it looks for the expected archives and records, then reads the source and
 * checks the item types its nodes place, the ground textures and the sky model. Problems are
 * gathered as errors and the check goes on, so one run reports as many as it can.
 */
#include <cctype>
#include <set>
#include <sstream>

#include "core/res_lx.h"
#include "lib/content_build.h"
#include "lib/light_file_writer.h"
#include "lib/map_item_refs.h"
#include "lib/scene_map_source.h"
#include "lib/table_csv.h"
#include "lib/table_refs.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

std::string scene_check_upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The entries an archive lacks, or the archive itself.
void scene_map_need(TableCheck& out, const fs::path& archive, const std::vector<std::vector<std::string>>& entries) {
  // A missing archive gives one error instead of one for each entry it should hold.
  if (!fs::exists(archive)) {
    out.errors.push_back(archive.string() + " is missing");
    return;
  }
  ResLx res;
  res.open(archive.string().c_str(), 0, 0);
  // Each inner list holds alternatives, of which one is enough; when none is found the first is
  // the one reported. A node model may be .GR2 or .GRI, and lacking both is reported as .GR2.
  for (const auto& any_of : entries) {
    bool found = false;
    for (const auto& e : any_of) found = found || res.find(e.c_str()) != 0;
    if (!found) out.errors.push_back(archive.string() + " has no " + any_of[0]);
  }
}

// A game path (any case, '\\' between folders) to a file under `data`: a
// loose file, or a record of an archive in its folder.
bool scene_map_model_built(const fs::path& data, const std::string& game_path) {
  fs::path at = data;
  std::istringstream parts(game_path);
  std::string part;
  std::vector<std::string> names;
  while (std::getline(parts, part, '\\'))
    if (!part.empty()) names.push_back(scene_check_upper(part));
  // Walks down one folder at a time, comparing names in capitals, since the game path may differ
  // in case from the names on disk.
  for (size_t i = 0; i < names.size(); ++i) {
    bool found = false;
    if (fs::is_directory(at))
      for (const auto& e : fs::directory_iterator(at))
        if (scene_check_upper(e.path().filename().string()) == names[i]) {
          at = e.path();
          found = true;
          break;
        }
    if (found) continue;
    // Only the last name may be absent on disk, and it is then sought among the archive records of
    // the folder reached so far. For A\B.GR2 with no such file, that is a record B.GR2 in folder
    // A; if A itself is absent the model counts as not built.
    return i + 1 == names.size() && !names[i].empty() && archive_records(at).count(names[i]) != 0;
  }
  // A path that is empty or ends at a folder is not a model.
  return !names.empty() && fs::is_regular_file(at);
}

}  // namespace

TableCheck check_scene_map_content(const fs::path& content, const fs::path& data) {
  TableCheck out;
  const fs::path csv = content / "RESOURCE/STD.SET.d/CITY.csv";
  if (!fs::exists(csv)) return out;
  const DbfTable cities = parse_table_csv(read_text_file(csv));
  size_t column = 0;
  while (column < cities.fields.size() && cities.fields[column].name != "SCENEMAP") ++column;
  const std::set<std::string> types = demo_map_item_types(content);
  // A set, so a map shared by several cities is checked and reported once.
  std::set<std::string> maps;
  const std::set<std::string> textures = texture_names(data);
  for (const DbfRecord& r : cities.records)
    if (column < r.values.size() && !r.values[column].empty()) maps.insert(r.values[column]);
  for (const std::string& name : maps) {
    // For a map M with a node N, the archives are M_11.res, M_M.res and M_N.res, all in MAP/M.
    const fs::path folder = data / "MAP" / name;
    scene_map_need(out, folder / (name + "_11.res"), {{"11.STG"}});
    scene_map_need(out, folder / (name + "_" + name + ".res"), {{name + ".WOR"}, {name + ".DAY"}});
    const fs::path source = content / "MAP" / (name + ".scenemap");
    // Must come before the source is read; the remaining checks all need it, so the map is left
    // here.
    if (!fs::is_directory(source)) {
      out.errors.push_back("CITY names the scene map " + name + ", which has no " + source.string());
      continue;
    }
    const SceneMapSource map = read_scene_map_source(source);
    for (const auto& node : map.nodes) {
      scene_map_need(out, folder / (name + "_" + node.node.name + ".res"),
                     {{node.node.name + ".STG"}, {node.node.name + ".GR2", node.node.name + ".GRI"}});
      for (const auto& o : node.script.objects) {
        // The game keeps type names upper case and finds them ignoring case.
        const std::string type = scene_check_upper(o.prefix + o.part);
        if (!types.count(type))
          out.errors.push_back(source.string() + ": node " + node.node.name + " places " + o.prefix + o.part +
                               ", which is no demo map item type");
      }
      if (!node.has_ground) continue;
      for (const std::string& texture : node.ground.textures)
        if (!textures.count(scene_check_upper(texture)))
          out.errors.push_back(name + " node " + node.node.name + ": the ground texture " + texture +
                               " is not in the data");
    }
    // Without a day text there is no sky model to look up.
    if (map.day_text.empty()) continue;
    const std::string sky = day_from_source(map.day_text).sky_model;
    if (scene_check_upper(sky) != "NONE" && !scene_map_model_built(data, sky))
      out.errors.push_back(name + ": the sky model " + sky + " is not in the data");
  }
  return out;
}

}  // namespace kvtools
