#pragma once
// What the benchmarks of furnished demo restaurants share: a working folder
// holding the demo data beside a blank map of their city, and the tables
// loaded on a headless device (the tables' models are built on one).
#include <filesystem>

#include "platform/types.h"

namespace kvbench {

// A new folder under /tmp named from `prefix`, made the working folder,
// linking the demo data of the current one; its MAP/HARBOUR holds a blank
// map of `city_tiles` square. Gives the folder, for the caller to remove.
std::filesystem::path enter_demo_work_dir(const char* prefix, i32 city_tiles);
// The same with the demo data's own maps copied in, without the road
// caches the folder holds: a benchmark that loads the demo cities finds
// them as the data built them, whatever another wrote there.
std::filesystem::path enter_demo_map_dir(const char* prefix);
// On a headless device: load_set_and_tables and the restaurant constants.
void load_demo_tables();
// The standard set, the gameplay constants, the script archives, the model
// folders and the data tables.
void load_set_and_tables();
// In the reverse of the loading: the tables' models hold textures.
void release_set_and_tables();

}  // namespace kvbench
