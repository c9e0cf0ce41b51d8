#pragma once
// A city's 3D world: one scene and a list of scene nodes, each a rectangle
// of the world with its own scene archive MAP\<map>\<map>_<node>.res. A node
// reads its scene script for its sectors, lights, map objects and water and
// owns a path-node graph. A box tree over the nodes answers which node and
// sector lie under a point.
#include <vector>

#include "platform/types.h"
#include "world/city/map_item.h"
#include "world/city/scene_grid.h"

class ByteWriter;
class FileTxt;
class Plasma;
class ResLx;
struct PathNode;
class PathNodes;
class Plane;
class Scene;
class SceneSector;
class CityMap;
struct NodeBoxTree;

// A record of a node's second list: two words, its node and its links.
struct CityMapRecord {
  u32 word_a = 0;
  CityMapNode* owner = nullptr;
  u32 word_b = 0;
  CityMapRecord* newer = nullptr;
  CityMapRecord* older = nullptr;
};

class CityMapNode {
 public:
  static constexpr u32 kNameMax = 32;
  static constexpr u32 kSectorGrowth = 256;
  // Load flags.
  static constexpr i32 kLoadTerrain = 1, kLoadSecondPass = 2, kLoadLights = 4, kLoadObjects = 8, kLoadWater = 16;

  CityMapNode() = default;
  virtual ~CityMapNode() { release(); }
  CityMapNode(const CityMapNode&) = delete;
  CityMapNode& operator=(const CityMapNode&) = delete;

  // Opens the node's archive once, so that a missing one is fatal while the
  // map is initialised.
  virtual void init(const char* name, const float* box, i32 origin_x, i32 origin_y);
  virtual void release();

  // Loads on the first call only, until the contents are released.
  void load_once(i32 flags);
  i32 load(i32 flags);
  void release_contents();

  // ---- sectors (1-based) ----
  i32 add_sector();
  void remove_sector(i32 i);
  SceneSector* get_sector(i32 i) const;
  const char* sector_name(i32 i) const;
  void set_sector_name(i32 i, const char* name);
  SceneSector* find_sector(const char* name) const;
  i32 sector_count() const { return i32(sectors.size()); }

  // ---- map items, in the order attached ----
  void attach_item(MapItem& item);
  void detach_item(MapItem& item);
  MapItem* first_item() const;
  MapItem* last_item() const { return items.newest; }
  static MapItem* next_in_node(const MapItem& item) { return item.newer; }

  // ---- the second list (nothing fills it in the game) ----
  void attach_record(CityMapRecord& record);
  void detach_record(CityMapRecord& record);

  // ---- the scene script ----
  // Pass 1: the head into the grid size, then every scene sector.
  i32 read_sectors(FileTxt& txt);
  // Pass 2: lights, map objects and water as the flags allow.
  i32 run_script(FileTxt& txt, i32 flags);
  void create_scene_sector(FileTxt& txt);
  void create_light(FileTxt& txt);
  void create_object(FileTxt& txt);
  void create_water(FileTxt& txt);

  // ---- the ground grid (entry bytes) ----
  // 1, or 0 for a head that does not fit (nothing written, one message).
  i32 read_grid_gri(const u8* data, u32 size, Plasma& heights, Plasma& alphas, GridColumns<GridPointGri>& grid);
  i32 read_grid_gr2(const u8* data, u32 size, Plasma& heights, Plasma& alphas, GridColumns<GridPointGr2>& grid);
  // Only the texture repeat and the texture table.
  i32 scan_grid_gri(const u8* data, u32 size);
  i32 scan_grid_gr2(const u8* data, u32 size);

  // ---- the terrain cache ----
  // 1 when the cache was taken (however many meshes it gave), 0 when the
  // terrain must be built.
  i32 load_terrain_cache(const char* path);
  i32 load_terrain_cache(const u8* data, u32 size);
  // Sector s's block; 1 also when it has no mesh (nothing written).
  i32 write_sector_block(ByteWriter& out, i32 s) const;

  // ---- the terrain build ----
  // One mesh per sector that owns cells of the shared cell list, handed to
  // the sector, and the cache written at `cache_path` in one go. Without
  // cells: no mesh, no cache. A cache that cannot be written is noted and
  // skipped.
  void build_terrain_gri(const Plasma& heights, const Plasma& alphas, const GridColumns<GridPointGri>& grid,
                         const char* cache_path);
  // The same for layered grids: textures from the texture table, a blended
  // second layer and two overlays per cell.
  void build_terrain_gr2(const Plasma& heights, const Plasma& alphas, const GridColumns<GridPointGr2>& grid,
                         const char* cache_path);

  // The archive path of this node.
  void archive_path(char* out, u32 size) const;

  // ---- fields ----
  u32 loaded = 0;
  CityMap* map = nullptr;
  char name[kNameMax + 1] = {};
  float box[6] = {};
  NodeBoxTree* tree_leaf = nullptr;
  i32 origin_x = 0, origin_y = 0;
  std::vector<SceneSector*> sectors;
  std::vector<std::vector<char>> sector_names;
  std::vector<std::vector<char>> texture_table;
  i16 grid_width = 0, grid_height = 0;
  i32 texture_repeat = 1;
  PathNodes* path_nodes = nullptr;
  MapItemChain items;
  CityMapRecord* records_first = nullptr;  // oldest
  CityMapRecord* records_last = nullptr;   // newest
  // "object not found" is reported once per name per load.
  std::vector<std::vector<char>> unknown_names;

 private:
  void release_world();
  // The ground grid and the terrain: from a current cache, else read for
  // the terrain build.
  void load_ground(ResLx& res, const char* archive);
  void remove_own_water();
  i32 read_head(FileTxt& txt);
  // A fatal stop naming archive and entry.
  [[noreturn]] void missing_entry(const char* entry) const;
};

class CityMap {
 public:
  static constexpr u32 kNameMax = 32;
  static constexpr i16 kDefaultCellSize = 128;
  static constexpr i32 kMaxTiles = 4096;
  // World units a side of the largest world (tiles of 256 units).
  static constexpr i32 kMaxWorld = kMaxTiles * 256;
  static constexpr i32 kNodeGrowth = 16;

  CityMap() = default;
  virtual ~CityMap() { release(); }
  CityMap(const CityMap&) = delete;
  CityMap& operator=(const CityMap&) = delete;

  // Reads the cell size from scene 11 and, without a world box, the nodes
  // of the world file.
  void init(u32 id, const char* map_name, const char* display_name, const float* world_box);
  void create_scene();
  void release_scene();
  // Puts the sky of the named model ("none": no sky) into `scene`: the
  // model itself where the device renders with vertex shaders, else a cube
  // or six-faced box of the SKY1 textures; and the model's cloud layer
  // (X.smo's Xa.smo) when one exists.
  void set_sky(const char* sky_name, Scene* scene);
  void release();

  virtual i32 add_nodes(i32 n);
  void remove_node(i32 i);
  CityMapNode* get_node(i32 i) const;
  // The height of the drawn ground (the nodes' terrain meshes) under the
  // point; false where no terrain is drawn.
  bool drawn_ground_height(float x, float y, float& z) const;
  i32 node_count() const { return i32(nodes.size()); }
  i16 get_cell_size() const { return cell_size; }

  // ---- the node box tree ----
  void build_node_tree();
  void drop_node_tree();
  // Nodes whose boxes meet the box, valid until the next query; null
  // (count 0) without nodes.
  CityMapNode** query_nodes(const float* query_box, i32& count);
  CityMapNode* find_object_at(float x, float y, float z);
  // 1: the given node and sector still hold the point; 2: a sector was
  // found and set; 0: none, the node set to the fallback.
  i32 pick_object(CityMapNode*& node, SceneSector*& sector, const float* point);
  PathNode* find_path_node(u32 kind, float x, float y, float z);

  // Reads the world file's nodes (init's step past scene 11).
  void read_world(FileTxt& txt, const char* archive, const char* entry);
  void read_node(FileTxt& txt, const char* archive, const char* entry);

  // ---- fields ----
  u32 initialised = 0;
  u32 scene_created = 0;
  u32 world_reread = 0;
  u32 id = 0;
  char map_name[kNameMax + 1] = {};
  char display_name[kNameMax + 1] = {};
  float world_box[6] = {};
  Scene* scene = nullptr;
  i32 city_no = 0;
  std::vector<CityMapNode*> nodes;  // node i at i - 1
  NodeBoxTree* node_tree = nullptr;
  std::vector<CityMapNode*> query_buffer;
  i16 cell_size = -1;
};

// The device takes terrain lightmaps: three texture stages and four sets of
// texture coordinates. Terrain caches record the answer they were built for.
bool terrain_lightmap_capable();

// A sector without a lightmap of its own takes the default one, white all
// over: its materials then draw in the unlit mode, one texture stage fewer
// for every ground pixel and the same picture (the mesh, and the cache
// written from it, keep the lightmap). 0 draws them with it, as built.
extern u8 terrain_drops_white_lightmaps;
void drop_white_lightmaps(Plane& mesh);

// Scene 11's head: the cell size after "Width" (any case), else 128.
i16 read_cell_size(FileTxt& txt);
