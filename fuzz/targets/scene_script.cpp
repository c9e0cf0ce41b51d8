// City scene map texts: the input run as a node's script (both passes into
// a test map), read as scene 11's head and last as the world file, whose
// nodes may name archives that are not there (a fatal report).
#include <cstring>
#include <filesystem>
#include <string>

#include "core/file_txt.h"
#include "fuzz_target.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "scene/water_sys.h"
#include "world/city/city_map.h"
#include "world/city/map_item.h"

namespace {

void scene_script_run(const u8* data, size_t size) {
  std::filesystem::create_directories("MAP/FUZZ");
  // The input becomes the record N.STG of a well-formed archive, so the fuzzing falls on the
  // script text and not on the archive format.
  const auto archive = kvtools::make_res_lx({{"N.STG", kvtools::Bytes(data, data + size)}});
  kvfuzz::write_input("MAP/FUZZ/FUZZ_N.res", archive.data(), archive.size());
  {
    CityMap map;
    std::strcpy(map.map_name, "FUZZ");
    map.cell_size = 128;
    map.create_scene();
    CityMapNode* node = map.get_node(map.add_nodes(1));
    // The node's name has to match the file written above: map FUZZ and node N give FUZZ_N.res.
    node->init("N", map.world_box, 0, 0);
    node->load_once(-1);
    // Sectors are numbered from 1. The results here and in the item walk are dropped; the calls
    // only have to survive whatever the script built.
    for (i32 i = 1; i <= node->sector_count(); ++i) node->get_sector(i);
    for (MapItem* item = node->first_item(); item; item = CityMapNode::next_in_node(*item)) item->get_angle_x();
    const float p[3] = {10, 10, 0};
    CityMapNode* found = nullptr;
    SceneSector* sector = nullptr;
    // The node and sector found are outputs that nothing reads afterwards.
    map.pick_object(found, sector, p);
    map.release();
    kvfuzz::reached();
  }
  // The shared item array is emptied only after the map is released, and before the world file is
  // read.
  map_item_array.deinit();
  FileTxt head(data, u32(size));
  read_cell_size(head);
  CityMap world;
  world.cell_size = 128;
  std::strcpy(world.map_name, "FUZZ");
  // A second reader over the same bytes, since the first has already been read from by the cell
  // size step.
  FileTxt txt(data, u32(size));
  world.read_world(txt, "FUZZ_FUZZ.res", "FUZZ.WOR");
}

void scene_script_seeds(kvfuzz::Seeds& out) {
  auto add = [&out](const char* name, const std::string& text) {
    out.push_back({name, kvfuzz::Bytes(text.begin(), text.end())});
  };
  kvtools::SceneScriptDef s;
  s.grid_width = s.grid_height = 8;
  s.sectors = {{"Default scene sector", 0, 512, 0, 512, 0, 0}, {"Quay", 512, 1024, 0, 1024, 0, 50}};
  kvtools::SceneLightDef main_light, lamp;
  main_light.name = "Main scene";
  lamp.name = "Lamp";
  lamp.type = 1;
  lamp.x = lamp.y = 100;
  lamp.range = 200;
  s.lights = {main_light, lamp};
  kvtools::SceneObjectDef tree;
  tree.prefix = "TREE";
  tree.part = "01";
  tree.x = tree.y = 200;
  tree.sizes[1] = 64;
  tree.has_pitch = tree.has_roll = true;
  tree.scale = 1.5;
  s.objects = {tree};
  kvtools::SceneWaterDef water;
  water.first_texture = "waterpool";
  water.second_texture = "spheremap";
  water.texture_size = 1024;
  water.x = water.y = 600;
  water.size_x = water.size_y = 100;
  water.script1 = "FOUNTAIN";
  s.waters = {water};
  // One seed suits each of the three readings, though every input goes through all of them.
  add("node.stg", kvtools::make_scene_script(s));
  add("scene11.stg", kvtools::make_scene11_script(128));
  add("world.wor", kvtools::make_world_file(2, 2, {{"N", 1024, 1024, 90, true, 2048, 1024}}));
}

// The call in the initialiser registers the target during static initialisation; the constant only
// gives it a place to run.
const int scene_script_registered = kvfuzz::add_target({"scene_script", scene_script_run, scene_script_seeds, nullptr});

}  // namespace
