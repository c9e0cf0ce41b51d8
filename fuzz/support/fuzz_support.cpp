/*
 * Keeps the list of fuzz targets, sets up the process they run in and builds the demo worlds they
 * read. Targets join the list during static initialisation; a driver then looks one up, calls
 * init_environment and hands inputs to run_input, which turns a FatalError into a result. The
 * world builders write files under relative names, so they rely on the working folder that
 * init_environment enters, and they fill process-wide objects such as game_set and city_res.
 * Builders that keep a function-local static do their work once, so whatever an input changes in
 * those objects is still there for the next.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/err.h"
#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/game_play_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/country_res.h"
#include "game/tables/city_res.h"
#include "game/tables/building_res.h"
#include "lib/content_build.h"
#include "lib/gameplay_source.h"
#include "lib/road_kit.h"
#include "lib/dbf_writer.h"
#include "lib/scene_map_source.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "platform/gfx/d3d9.h"
#include "platform/gfx/format.h"
#include "platform/image/image.h"
#include "platform/message_box.h"
#include "support/data_tables.h"
#include "support/silent_seams.h"
#include "game/tables/car_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"

namespace kvfuzz {

namespace {
// A function-local static is built on first use. add_target runs from static initialisers in other
// source files, whose order is not fixed, so a plain global vector might not be constructed yet.
std::vector<Target>& registry() {
  static std::vector<Target> list;
  return list;
}
}  // namespace

// Gives the new number of targets (1 for the first), so that a call can initialise a constant.
// Growing the vector can move its elements: take pointers from find_target only after registration
// has ended.
int add_target(const Target& target) {
  registry().push_back(target);
  return int(registry().size());
}

const std::vector<Target>& targets() { return registry(); }

// Compares the text of the names; if two targets share one, the first registered is found.
const Target* find_target(const std::string& name) {
  for (const Target& t : registry())
    if (name == t.name) return &t;
  return nullptr;
}

void init_environment() {
  static bool done = false;
  if (done) return;
  done = true;
  // The final 0 keeps a value the caller has already set, so another driver can be chosen from
  // outside; HOME below is replaced in any case.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  unsetenv("KELVORA_DEBUG_OUTPUT");
  // mkdtemp writes the real name over the X's in place, so tmpl has to be a writable string and
  // holds the folder's path afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvfuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
  setenv("HOME", tmpl.c_str(), 1);
  // The folder goes when the process ends normally.
  static const std::string dir = tmpl;
  // The process steps out of the folder before removing it, and the error_code form keeps a failed
  // removal from throwing inside an exit handler. An abort skips this and leaves the folder
  // behind.
  std::atexit([] {
    if (chdir("/") == 0) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  });
  // run_input depends on this handler: it recognises a fatal report by the FatalError thrown.
  Err::set_fatal_handler(Err::throwing_fatal_handler);
  plat::set_message_box_responder([](const plat::MessageBoxCall& call) { return plat::default_answer(call.style); });
  // The clocks of the device wrapper on its own (morphs, texture effects).
  static SilentGfxShellSeam gfx_shell;
  install_gfx_shell_seam(gfx_shell);
  // The game's questions about restaurants, from the message lists.
  static SilentGameFirmSeam game_firm;
  install_game_firm_seam(game_firm);
  kvtest::install_silent_view_seams();
  // Units and places release their scripts through the script interface.
  static SilentScriptApi script;
  install_script_api(script);
  kvtest::install_silent_panel_seams();
  // Places leaving the view stop the tile game through the mini-games.
  static SilentMinigameApi minigame;
  install_minigame_api(minigame);
}

bool run_input(const Target& target, const u8* data, size_t size) {
  try {
    target.run(data, size);
  } catch (const FatalError&) {
    return true;
  }
  return false;
}

namespace {
bool g_reached = false;
}  // namespace

void reached() { g_reached = true; }

// Reading clears the mark. The replay therefore calls this once before a seed, to drop an older
// mark, and once after it.
bool take_reached() {
  const bool r = g_reached;
  g_reached = false;
  return r;
}

// Truncation keeps the tail of a longer earlier input out of the file. Folders in the name must
// exist already, as opening the stream does not create them.
std::string write_input(const std::string& name, const u8* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return name;
}

std::string source_path(const std::string& relative) { return std::string(KV_FUZZ_SOURCE_DIR) + "/" + relative; }

void add_folder_seeds(Seeds& out, const std::string& relative, bool crlf) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(source_path(relative)))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory iteration has no fixed order; sorting gives the same seed order on each machine.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::string text = kvtools::read_text_file(p);
    if (crlf) text = kvtools::to_crlf(text);
    out.push_back({p.filename().string(), Bytes(text.begin(), text.end())});
  }
}

void open_demo_set(std::initializer_list<const char*> names) {
  namespace fs = std::filesystem;
  const fs::path folder = source_path("content/RESOURCE/STD.SET.d");
  std::vector<fs::path> files;
  if (names.size() == 0) {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".csv") files.push_back(e.path());
  } else {
    // Named tables keep the order given. "CITY" reads CITY.csv, and the file's stem becomes the
    // table's name in the package.
    for (const char* name : names) files.push_back(folder / (std::string(name) + ".csv"));
  }
  std::vector<kvtools::SetTable> tables;
  for (const fs::path& p : files)
    tables.push_back({p.stem().string(), kvtools::make_dbf(kvtools::parse_table_csv(kvtools::read_text_file(p)))});
  fs::create_directories("RESOURCE");
  kvtools::write_binary_file("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", tables));
  // Closing first lets one process call this again with another list of tables. The new package
  // must be on disk by now, since find_set looks for it by name.
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
}

void write_blank_scene_map(const std::string& name, int w, int h) {
  std::filesystem::create_directories("MAP/" + name);
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(kvtools::blank_scene_map(name, w, h)))
    write_input("MAP/" + name + "/" + file, bytes.data(), bytes.size());
}

// The extra text comes last, after the optional building section, so constants for another section
// have to bring their own header, as the {GVISITOR} text of open_road_row_world does.
void parse_city_constants(bool land_cost, const std::string& extra) {
  const std::string constants =
      "{CITY}\n[RENTINX]5\n{DEMAND}\n[AVEORAT]60\n[MULTIEF]2\n[MAXADDDE]10\n{MOUSELIM}\n[scoffset]128/512\n"
      "{GAMEPLAY}\n[MCOUNTER]10\n" +
      std::string(land_cost ? "{BUILDING}\n[LACOCON1]0.8\n[LACOCON2]0.2\n[AVLACORG]3\n[ACLACOCO]0.5\n" : "") + extra;
  game_play_res.parse(constants.c_str(), u32(constants.size()), "seed");
}

// The kit is turned into lane bytes, and write_input returns the name it wrote, which goes
// straight to the loader.
void load_demo_road_lanes() {
  const auto kit = kvtools::read_road_kit(source_path("content/RESOURCE/ROADLANE.RES.roadkit"));
  const Bytes lanes = kvtools::make_road_lane_res(kit);
  road_res_2.init(write_input("ROADLANE.RES", lanes.data(), lanes.size()).c_str());
}

void open_road_row_world() {
  static const bool opened = [] {
    open_demo_set({"COUNTRY", "CITY", "CAR"});
    kvtools::SceneMapSource map = kvtools::blank_scene_map("HARBOUR", 64, 64);
    kvtools::SceneMapNodeSource node;
    // The sizes agree with each other: 4096 is half of 8192, the sector spans 0 to 8192 both ways,
    // and 8192 over a grid of 64 gives 128 units a cell.
    node.node = {"WEST", 4096, 4096, 0, true, 8192, 8192};
    node.script.grid_width = 64;
    node.script.grid_height = 64;
    node.script.sectors = {{"Default scene sector", 0, 8192, 0, 8192, 0, 0}};
    map.nodes.push_back(node);
    std::filesystem::create_directories("MAP/HARBOUR");
    for (const auto& [file, bytes] : kvtools::make_scene_map_archives(map))
      write_input("MAP/HARBOUR/" + file, bytes.data(), bytes.size());
    // These come after open_demo_set, which has opened the package holding the COUNTRY, CITY and
    // CAR tables.
    country_res.init();
    city_res.init();
    car_res.init();
    // With what making visitors and walkers reads.
    parse_city_constants(false, "{GVISITOR}\n[will/go]80\n[script]5\n[script/f]2\n{WALKER}\n[speed]30-50\n");
    load_demo_road_lanes();
    return true;
  }();
  (void)opened;
}

City& road_row_city() {
  static City* city = [] {
    open_road_row_world();
    City& c = *city_array[city_array.add(64, 64, 1)];
    // Sets every option bit except kLoadTerrain, so the city is built from its map without loading
    // terrain.
    c.build_from_map(u32(-1) & ~u32(CityMapNode::kLoadTerrain));
    // The model is found by name, which needs the lane file that open_road_row_world has loaded.
    const u32 straight = u32(road_res_2.find_model("ROAD_STRAIGHT"));
    // Places the pieces at x = 2048, 2304 and 2560 on one line; join_all follows once all three
    // exist, so each can meet its neighbours.
    for (int i = 0; i < 3; ++i)
      roads::add_piece(c, Vector3{2048.0f + 256.0f * float(i), 2048, 0}, 0, 0, 0, 1, straight);
    roads::join_all(c);
    CarTuning& t = car_array.tuning;
    t.min_gap = 120, t.stuck_wait = 15000, t.stuck_speed = 1, t.lane_width = 100, t.default_length = 400;
    t.start_speed = 200, t.top_speed = 800, t.accel = 300, t.decel = -500, t.centripetal = 300;
    return &c;
  }();
  return *city;
}

// Keeps no static, unlike road_row_city: each call writes the package and map again and repeats
// the table loading.
void open_demo_harbourton(const std::string& extra_constants) {
  open_demo_set({"COUNTRY", "CITY", "RECIPE", "RECIPCLS", "RECIPTYP", "FIRM", "BUILDING", "PLACE"});
  write_blank_scene_map("HARBOUR", 6, 5);
  country_res.init();
  firm_res.init_code();
  building_res.init();
  city_res.init();
  parse_city_constants(true, extra_constants);
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
Bytes read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

IDirect3DDevice9* offscreen_device() {
  // The result is kept even when it is null, so a failed creation is not tried again.
  static IDirect3DDevice9* device = [] {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    IDirect3DDevice9* d = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &d)))
      return static_cast<IDirect3DDevice9*>(nullptr);
    return d;
  }();
  return device;
}

void check_image_levels(const plat::image::Image& image) {
  // The count is checked first so that the level lookups below stay in range: 6 faces of 3 levels
  // need 18 entries.
  if (image.data.size() != size_t(image.faces) * image.levels) std::abort();
  for (u32 face = 0; face < image.faces; ++face)
    for (u32 l = 0; l < image.levels; ++l) {
      u64 bytes = plat::gfx::format_level_size(image.format, plat::gfx::mip_size(image.width, l),
                                               plat::gfx::mip_size(image.height, l));
      // A computed size of zero is refused on its own, as an empty level would otherwise match it.
      if (bytes == 0 || image.level(face, l).size() != bytes) std::abort();
    }
}

void load_demo_game_tables() {
  static const bool made = [] {
    open_demo_set();
    kvtest::write_demo_models(source_path(""));
    kvtest::load_data_tables(false);
    // The demo's gameplay constants, as the game's data holds them.
    game_play_res.release();
    const auto records = kvtools::read_gameplay_folder(source_path("content/RESOURCE/GAMEPLAY.RES.gameplay"));
    // Records are parsed from last to first, each under its own name; the short city constants
    // follow after all of them.
    for (auto r = records.rbegin(); r != records.rend(); ++r)
      game_play_res.parse(r->text.data(), u32(r->text.size()), r->name.c_str());
    parse_city_constants();
    return true;
  }();
  (void)made;
}

}  // namespace kvfuzz
