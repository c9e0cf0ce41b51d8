#pragma once
// One fuzz target per reader of a user-replaceable file: its entry function,
// which hands one input to the reader, and its seeds, made by the project's
// own writers. A target registers itself from its source file; its names
// start with the target's, as the targets share unity batches:
//
//   namespace {
//   void bmp_run(const u8* data, size_t size) { if (load_bmp(...)) kvfuzz::reached(); }
//   void bmp_seeds(kvfuzz::Seeds& out) { out.push_back({"plain.bmp", ...}); }
//   const int bmp_registered = kvfuzz::add_target({"bmp", bmp_run, bmp_seeds, "bmp"});
//   }
//
// A fatal report (FatalError in these builds) is a correct outcome of `run`;
// anything else that escapes it, or a sanitizer report, is a finding.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/types.h"

class City;
struct IDirect3DDevice9;
namespace plat::image {
struct Image;
}

namespace kvfuzz {

using Bytes = std::vector<u8>;

struct Seed {
  std::string name;
  Bytes bytes;
  // A seed made to be refused (a cut file, say): it must not reach the reader.
  bool refused = false;
};
using Seeds = std::vector<Seed>;

struct Target {
  const char* name;
  void (*run)(const u8* data, size_t size);
  void (*seeds)(Seeds& out);
  // Subfolder of the shared corpus whose real files are inputs too (may be null).
  const char* corpus;
};

int add_target(const Target& target);
const std::vector<Target>& targets();
const Target* find_target(const std::string& name);

// Headless, quiet process state for running readers: a private temporary
// working folder, fatal reports that throw, message boxes that take their
// default answer without printing.
void init_environment();

// Runs one input; true when it ended in a fatal report.
bool run_input(const Target& target, const u8* data, size_t size);

// Called by an entry function once its reader has taken the input whole:
// opened it, parsed it and handed back what it holds. The replay fails a
// target when a seed does not get there (or a seed made to be refused does),
// so that a target whose inputs never reach its reader cannot pass unseen.
void reached();
// Whether reached() was called since the last call of this (for the replay).
bool take_reached();

// Writes the input as a file in the working folder, for readers that take a
// file name; gives the name.
std::string write_input(const std::string& name, const u8* data, size_t size);

// A file of the project's source tree (content sources that seeds start from).
std::string source_path(const std::string& relative);

// Every file of a folder of the source tree as a seed named after it, with
// CR LF line ends when `crlf` (as the content rules write text).
void add_folder_seeds(Seeds& out, const std::string& relative, bool crlf);

// The demo data-table package made from content/RESOURCE/STD.SET.d as
// RESOURCE\STD.SET in the working folder, and opened: the named tables, or
// every table when none are named.
void open_demo_set(std::initializer_list<const char*> names = {});

// The archives of a scene map without nodes whose world is w x h tiles,
// under MAP/NAME/ of the working folder: what adding a city of it reads.
void write_blank_scene_map(const std::string& name, int w, int h);

// The gameplay constants a city reads when it is made (with the land cost
// of its buildings when asked), `extra` appended, parsed as the game's
// constant text.
void parse_city_constants(bool land_cost = false, const std::string& extra = "");

// The demo's tables, models and gameplay constants as a running game reads
// them, loaded once: what the saved-game readers' targets start from.
void load_demo_game_tables();

// The demo road kit's lane file, written to the working folder and loaded.
void load_demo_road_lanes();

// A 64 x 64-tile Harbourton (made once, city record 1 of the process)
// whose one map node holds a graph with a row of three straight road
// pieces, the car table, a car tuning that drives and the visitor and
// walker constants: the traffic sections' world.
City& road_row_city();
// The same world without the city: its tables, constants, lane models and
// the map on disk, for a target that makes its own cities.
void open_road_row_world();

// The tables and constants a 6 x 5-tile demo Harbourton with buildings and
// restaurants reads, loaded, with `extra_constants` appended to the
// gameplay text; adding city record 1 then makes it.
void open_demo_harbourton(const std::string& extra_constants = "");

// The bytes of a file (of the working folder, say, after a writer made it).
Bytes read_file(const std::string& name);

// A small device on the offscreen driver, made the first time (null when
// none can be made).
IDirect3DDevice9* offscreen_device();

// Aborts unless a loaded image holds every level of every face whole, as
// the texture upload copies them.
void check_image_levels(const plat::image::Image& image);

}  // namespace kvfuzz
