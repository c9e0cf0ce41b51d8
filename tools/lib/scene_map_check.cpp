#include <cctype>
#include <set>

#include "core/res_lx.h"
#include "lib/content_build.h"
#include "lib/map_item_refs.h"
#include "lib/scene_map_source.h"
#include "lib/table_csv.h"
#include "lib/table_refs.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

// The entries an archive lacks, or the archive itself.
void scene_map_need(TableCheck& out, const fs::path& archive, const std::vector<std::vector<std::string>>& entries) {
  if (!fs::exists(archive)) {
    out.errors.push_back(archive.string() + " is missing");
    return;
  }
  ResLx res;
  res.open(archive.string().c_str(), 0, 0);
  for (const auto& any_of : entries) {
    bool found = false;
    for (const auto& e : any_of) found = found || res.find(e.c_str()) != 0;
    if (!found) out.errors.push_back(archive.string() + " has no " + any_of[0]);
  }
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
  std::set<std::string> maps;
  for (const DbfRecord& r : cities.records)
    if (column < r.values.size() && !r.values[column].empty()) maps.insert(r.values[column]);
  for (const std::string& name : maps) {
    const fs::path folder = data / "MAP" / name;
    scene_map_need(out, folder / (name + "_11.res"), {{"11.STG"}});
    scene_map_need(out, folder / (name + "_" + name + ".res"), {{name + ".WOR"}, {name + ".DAY"}});
    const fs::path source = content / "MAP" / (name + ".scenemap");
    if (!fs::is_directory(source)) {
      out.errors.push_back("CITY names the scene map " + name + ", which has no " + source.string());
      continue;
    }
    for (const auto& node : read_scene_map_source(source).nodes) {
      scene_map_need(out, folder / (name + "_" + node.node.name + ".res"),
                     {{node.node.name + ".STG"}, {node.node.name + ".GR2", node.node.name + ".GRI"}});
      for (const auto& o : node.script.objects) {
        // The game keeps type names upper case and finds them ignoring case.
        std::string type = o.prefix + o.part;
        for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (!types.count(type))
          out.errors.push_back(source.string() + ": node " + node.node.name + " places " + o.prefix + o.part +
                               ", which is no demo map item type");
      }
    }
  }
  return out;
}

}  // namespace kvtools
