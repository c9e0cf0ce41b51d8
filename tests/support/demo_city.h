#pragma once
// A demo city as the new game makes it, from the demo data `make data`
// builds (ctest builds it into the build folder first; KV_DEMO_DATA names
// another folder): the data copied into a fresh working folder, the tables,
// map item types, decor folders, road lane models and city file list
// loaded, and the city opened from its file under the seams the test has
// installed. The city view's part, its scene in `world_view3d`, is done as
// the view's enter does it.
#include <string>

#include "platform/types.h"

class City;
struct Camera3D;

namespace kvtest {

// The folder of the built demo data; empty when there is none.
std::string demo_data_dir();
// How a test's copy of the demo data holds its files: the sealed ones
// shared by hard links, or every file a writable copy of its own (for a
// test that damages files in place).
enum class DataCopy { share_sealed, copy_all };
// Copies the demo data into the folder `to` (made when missing).
void copy_demo_data(const std::string& to, DataCopy how);
// Copies the demo data into the fresh folder `name` and makes it the
// working folder; false when there is no demo data.
bool enter_demo_data(const std::string& name);
// Loads what a city's load reads: the set, the constants, the tables and
// the city file list.
void load_demo_tables();
// Loads what a city's load reads and opens the city file `file`
// ("Harbourton.MAP") as the new game does; the city's record.
i32 load_demo_city(const char* file);
// Releases the cities and what load_demo_city loaded.
void release_demo_city();
// The city's scene in `world_view3d`: fog mode 2 from 7,000 to 14,000, the
// scene map's lights and its sky, and the overview camera (the city's
// centre, angles pi and pi/2, distance 10,000) kept in `camera`.
void show_city_in_world_view(City& city, Camera3D& camera);

}  // namespace kvtest
